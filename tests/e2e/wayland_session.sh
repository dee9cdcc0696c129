#!/usr/bin/env bash
# The program on a Wayland session: weston, with XWayland, inside a virtual X screen that stands for
# the monitor and its mouse. The program is started as a user of that session starts it (Qt asked
# for Wayland); it comes up on XWayland, grows whole onto the screen, is dragged by its title band
# and is raised above a window that covers it when a period ends. Every look at the window is a
# picture of what the compositor shows.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/weston_lib.sh"

e2e_init wayland_session
e2e_require weston Xwayland xwininfo

weston_start --xwayland

# The session as the program sees it: Wayland, with XWayland beside it, and Qt asked for Wayland.
export DISPLAY="$XW" QT_QPA_PLATFORM=wayland

# shown_place: "X Y HEIGHT" of the program's main window on the screen (its X window on XWayland),
# or "".
shown_place() {
  local id
  id="$(e2e_main_window)"
  [ -n "$id" ] || return 0
  xwininfo -id "$id" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Height:/ { h = $NF }
    END { if (x != "") print x, y, h }'
}

# band_shown X Y: the screen shows the window's light-blue title band at that window place.
band_shown() {
  local shot="$E2E_TMP/screen.png" r g b
  DISPLAY="$OUTER" import -window root "$shot" 2>/dev/null || return 1
  read -r r g b <<<"$(e2e_pixel "$shot" $(($1 + 300)) $(($2 + 14)))"
  [ "${b:-0}" -gt 180 ] && [ "${r:-255}" -lt 150 ]
}

# wait_shown_whole [TIMEOUT]: waits until the window is on the screen whole and seen there, in
# front of everything at its title band; sets PLACE_X and PLACE_Y.
wait_shown_whole() {
  local end=$((SECONDS + ${1:-60})) place
  while true; do
    place=($(shown_place))
    if [ ${#place[@]} -eq 3 ] && [ "${place[2]}" -ge 507 ] && [ "${place[1]}" -ge 0 ] && [ "${place[0]}" -ge 0 ] &&
      [ $((place[1] + 507)) -le "$SCREEN_H" ] && [ $((place[0] + 729)) -le "$SCREEN_W" ] &&
      band_shown "${place[0]}" "${place[1]}"; then
      PLACE_X="${place[0]}"
      PLACE_Y="${place[1]}"
      E2E_WINDOW="$(e2e_main_window)" # mapped anew, it may be a new X window
      return 0
    fi
    e2e_program_running || e2e_fail "the program ended"
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window is not shown whole and in front (place: ${place[*]:-none})"
    sleep 0.2
  done
}

# wait_band_gone X Y [TIMEOUT]: waits until the screen no longer shows the title band there.
wait_band_gone() {
  local end=$((SECONDS + ${3:-30}))
  while band_shown "$1" "$2"; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window still shows at $1,$2"
    sleep 0.2
  done
}

# Work of 15 seconds: time enough to cover the window first.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=0.25' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
e2e_start_program
e2e_wait_window 30
e2e_log "the program came up on XWayland ($XW): window $E2E_WINDOW"
wait_shown_whole 60
e2e_log "grown, whole on the screen at $PLACE_X,$PLACE_Y"
snap grown
e2e_wait_region_stable 232 30 472 73 1 60 # the ready text has been typed

# Dragged by its title band, it moves with the pointer.
from_x="$PLACE_X"
from_y="$PLACE_Y"
point $((from_x + 200)) $((from_y + 12)) mousedown 1 sleep 0.2 \
  mousemove_relative -- -20 20 sleep 0.1 mousemove_relative -- -40 40 sleep 0.1 \
  mousemove_relative -- -40 40 sleep 0.3 mouseup 1
end=$((SECONDS + 30))
while true; do
  place=($(shown_place))
  if [ ${#place[@]} -eq 3 ] && [ $((from_x - place[0])) -ge 80 ] && [ $((place[1] - from_y)) -ge 80 ] &&
    band_shown "${place[0]}" "${place[1]}"; then
    break
  fi
  [ "$SECONDS" -le "$end" ] || e2e_fail "the drag did not move the window (from $from_x,$from_y to ${place[*]:-none})"
  sleep 0.2
done
snap dragged
e2e_log "dragged from $from_x,$from_y to ${place[0]},${place[1]}"
PLACE_X="${place[0]}"
PLACE_Y="${place[1]}"

# Work starts; another window covers the program's, which is raised above it at the work's end.
# (weston keeps an X window from being minimised; the native test shows the way back from that.)
point $((PLACE_X + 364)) $((PLACE_Y + 272)) click 1
DISPLAY="$OUTER" xdotool mousemove $((SCREEN_W + 20)) 10
xmessage -geometry "${SCREEN_W}x$((SCREEN_H - 40))+0+0" -bg black -fg black "cover" \
  >"$E2E_TMP/cover.log" 2>&1 &
E2E_PIDS+=("$!")
wait_band_gone "$PLACE_X" "$PLACE_Y" 20
snap covered
e2e_log "covered while working"
wait_shown_whole 90
snap work-ended
e2e_log "raised above the covering window at the end of work, at $PLACE_X,$PLACE_Y"
e2e_program_running || e2e_fail "the program ended"
e2e_log "ok"
