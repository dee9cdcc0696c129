#!/usr/bin/env bash
# The real program starts on a virtual screen: its skinned window appears and grows to full height,
# the panel toggle opens the settings panel, the tray icon hides and shows the window, and the
# close control ends the program, which leaves its settings file behind.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init window_start
e2e_require xev xprop
e2e_start_display
e2e_start_tray

# Start without the introduction, so the window grows at once.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"

# The X server reports every move and resize of a top-level window to a watcher of the screen's
# root: started before the program, it records each step of the growth, however busy the machine.
xev -root -event substructure -event property >"$E2E_TMP/root-events.txt" 2>/dev/null &
E2E_PIDS+=("$!")
for _ in $(seq 1 100); do  # the watcher is listening once it reports a change of the root
  xprop -root -f E2E_WATCHING 8s -set E2E_WATCHING yes
  grep -q '^PropertyNotify' "$E2E_TMP/root-events.txt" && break
  sleep 0.1
done
e2e_start_program
e2e_wait_window
e2e_wait_window_height 507 30

# The growth is smooth and even about the window's middle: it went through many sizes, and every
# one was centred where the first was (the height and the top moved together).
window_hex="$(printf '0x%x' "$E2E_WINDOW")"
awk -v id="$window_hex" '
  /^ConfigureNotify/ { want = 1; next }
  want && index($0, "window " id ",") {
    if (match($0, /\(-?[0-9]+,-?[0-9]+\), width [0-9]+, height [0-9]+/)) {
      split(substr($0, RSTART + 1, RLENGTH - 1), f, /[,) ]+/)
      print f[2] ":" f[6]
    }
  }
  { want = 0 }' "$E2E_TMP/root-events.txt" >"$E2E_TMP/growth-steps.txt"
sort -u "$E2E_TMP/growth-steps.txt" | awk -F: '
  { top[NR] = $1; height[NR] = $2; if ($2 == 507) middle = $1 + $2 / 2 }
  $2 > 117 && $2 < 507 { steps++ }
  END {
    if (middle == "") { print "the window never was 507 pixels high"; exit 1 }
    for (i = 1; i <= NR; i++) {
      if (height[i] > 117 && (top[i] + height[i] / 2 - middle > 6 || middle - (top[i] + height[i] / 2) > 6)) {
        off = off " " top[i] ":" height[i]
      }
    }
    if (steps < 6) { print "the window took only " steps + 0 " sizes on the way to 507"; exit 1 }
    if (off != "") { print "not centred:" off; exit 1 }
  }' >"$E2E_TMP/growth.txt" || e2e_fail "$(cat "$E2E_TMP/growth.txt")"
e2e_log "growth: $(sort -u "$E2E_TMP/growth-steps.txt" | wc -l) sizes taken"
e2e_wait_region_stable 232 30 472 73 1 30  # the ready text has been typed
shot="$(e2e_screenshot grown)"
e2e_assert_not_blank "$shot"
closed="$(e2e_crop_window "$shot" grown-window)"
e2e_assert_not_blank "$closed" 0.05

# The title band carries the light-blue skin (its gradient runs from #7FCBF5 to #2A93D8).
read -r r g b <<<"$(e2e_pixel "$closed" 300 14)"
[ "$b" -gt 180 ] && [ "$r" -lt 150 ] || e2e_fail "title band is not the light-blue skin ($r $g $b)"

# The panel toggle (bottom right, 664,455 39x24) opens the settings panel over the share strip.
e2e_remember_region 24 368 680 112
e2e_click 683 467
e2e_wait_region_differs 10
e2e_wait_region_stable 24 368 680 112 0.5 20
opened="$(e2e_crop_window "$(e2e_screenshot panel-open)" panel-open-window)"
difference="$(compare -metric AE -crop 680x112+24+368 "$closed" "$opened" null: 2>&1 || true)"
[ "${difference%% *}" -gt 2000 ] 2>/dev/null || e2e_fail "the panel did not open ($difference pixels changed)"

# A left click on the tray icon hides the window; the next one shows it again.
e2e_wait_tray_icon
e2e_click_tray
e2e_wait_window_hidden 5
sleep 0.6  # not a double click
e2e_click_tray
e2e_wait_window 5

# The close control (top right) ends the program.
geometry=($(e2e_window_geometry))
closing_started=$(date +%s%N)
e2e_click $((geometry[2] - 16)) 13
e2e_wait_program_exit 15
closing_ms=$((($(date +%s%N) - closing_started) / 1000000))
e2e_log "the program ended ${closing_ms} ms after the close click"
# Workers' sleeps end at once when the window is gone; the bounded wait for them is 3 s.
[ "$closing_ms" -lt 3000 ] || e2e_fail "ending took ${closing_ms} ms"
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_APP_STATUS"
grep -q "$(printf '软件主旨不再提示' | iconv -f UTF-8 -t GBK)" "$(e2e_settings_file)" ||
  e2e_fail "the settings file lost its contents"
e2e_log "ok"
