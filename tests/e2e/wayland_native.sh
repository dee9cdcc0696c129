#!/usr/bin/env bash
# The program on a Wayland session without XWayland, as a native Wayland window: weston inside a
# virtual X screen that stands for the monitor and its mouse. The compositor places the window and
# tells it nothing of where; so the window is found on pictures of the screen by its title band.
# It grows whole onto the screen, is dragged by its title band, comes back restored and in front
# at the end of a period during which it was minimised, and is raised above a window that covers
# it when the next period ends.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/weston_lib.sh"

e2e_init wayland_native
e2e_require weston weston-terminal

weston_start

# No X server for the program: Wayland alone.
unset DISPLAY
export QT_QPA_PLATFORM=wayland

# band_place: "X Y" of the window as the screen shows it: the bounds of the title band's middle
# colour (the run button below shares it), or "" when no window shows that band in front.
BAND="srgb(83,174,230)"
band_place() {
  local box
  box="$(DISPLAY="$OUTER" import -window root png:- 2>/dev/null |
    convert png:- -fuzz 4% -fill black +opaque "$BAND" -format '%@' info: 2>/dev/null)"
  # WxH+X+Y; the band shows whole only when the window is in front across its width.
  awk -v b="$box" 'BEGIN {
    if (split(b, f, /[x+]/) != 4 || f[1] < 700 || f[2] < 300) exit
    print f[3] - 1, f[4] - 5 }'
}

# wait_shown_whole [TIMEOUT]: waits until the window shows whole on the screen and in front;
# sets PLACE_X and PLACE_Y.
wait_shown_whole() {
  local end=$((SECONDS + ${1:-60})) place
  while true; do
    e2e_program_running || e2e_fail "the program ended"
    place=($(band_place))
    if [ ${#place[@]} -eq 2 ] && [ "${place[1]}" -ge 0 ] && [ $((place[1] + 507)) -le "$SCREEN_H" ]; then
      PLACE_X="${place[0]}"
      PLACE_Y="${place[1]}"
      return 0
    fi
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window is not shown whole and in front (seen at: ${place[*]:-none})"
    sleep 0.2
  done
}

# wait_settled QUIET [TIMEOUT]: waits until the window has shown whole at one place for QUIET
# seconds (a grown window is shown anew, somewhere else, once its size has settled); sets PLACE_X
# and PLACE_Y.
wait_settled() {
  local quiet="$1" end=$((SECONDS + ${2:-60})) since="$SECONDS" last=""
  while true; do
    wait_shown_whole $((end - SECONDS))
    if [ "$PLACE_X $PLACE_Y" != "$last" ]; then
      last="$PLACE_X $PLACE_Y"
      since="$SECONDS"
    elif [ $((SECONDS - since)) -ge "$quiet" ]; then
      return 0
    fi
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window did not settle at one place"
    sleep 0.2
  done
}

# wait_gone [TIMEOUT]: waits until the window's title band shows nowhere.
wait_gone() {
  local end=$((SECONDS + ${1:-30}))
  while [ -n "$(band_place)" ]; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window still shows"
    sleep 0.2
  done
}

# Work and rest of 15 seconds each: time enough to minimise or cover the window first.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=0.25\r\n休息时间=0.25' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
e2e_start_program
wait_settled 3 90
snap grown
e2e_log "grown, whole on the screen at $PLACE_X,$PLACE_Y"

# Dragged by its title band, it moves with the pointer.
from_x="$PLACE_X"
from_y="$PLACE_Y"
point $((from_x + 200)) $((from_y + 12)) mousedown 1 sleep 0.2 \
  mousemove_relative -- 20 20 sleep 0.1 mousemove_relative -- 40 40 sleep 0.1 \
  mousemove_relative -- 40 40 sleep 0.3 mouseup 1
end=$((SECONDS + 30))
while true; do
  place=($(band_place))
  [ ${#place[@]} -eq 2 ] && [ $((place[0] - from_x)) -ge 80 ] && [ $((place[1] - from_y)) -ge 80 ] && break
  [ "$SECONDS" -le "$end" ] || e2e_fail "the drag did not move the window (from $from_x,$from_y to ${place[*]:-none})"
  sleep 0.2
done
snap dragged
PLACE_X="${place[0]}"
PLACE_Y="${place[1]}"
e2e_log "dragged from $from_x,$from_y to $PLACE_X,$PLACE_Y"

# Work starts; the window is minimised at once and comes back, restored and in front, at its end.
point $((PLACE_X + 364)) $((PLACE_Y + 272)) click 1
sleep 0.6
point $((PLACE_X + 729 - 2 * 24 - 8 + 12)) $((PLACE_Y + 13)) click 1
wait_gone 10
snap minimised
e2e_log "minimised while working"
wait_shown_whole 90
snap work-ended
e2e_log "back at the end of work, at $PLACE_X,$PLACE_Y"

# The rest starts; another window covers the program's, which is raised above it at the rest's end.
point $((PLACE_X + 364)) $((PLACE_Y + 272)) click 1
DISPLAY="$OUTER" xdotool mousemove $((SCREEN_W + 20)) 10
weston-terminal --maximized >"$E2E_TMP/cover.log" 2>&1 &
E2E_PIDS+=("$!")
wait_gone 20
snap covered
e2e_log "covered while resting"
wait_shown_whole 90
snap rest-ended
e2e_log "raised above the covering window at the end of the rest"
e2e_program_running || e2e_fail "the program ended"
e2e_log "ok"
