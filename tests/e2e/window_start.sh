#!/usr/bin/env bash
# The real program starts on a virtual screen: its skinned window appears and grows to full height,
# the panel toggle opens the settings panel, the tray icon hides and shows the window, and the
# close control ends the program, which leaves its settings file behind.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init window_start
e2e_start_display
e2e_start_tray

# Start without the introduction, so the window grows at once.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"

e2e_start_program
e2e_wait_window
e2e_wait_window_height 507
sleep 0.5  # the ready state's caption and text
shot="$(e2e_screenshot grown)"
e2e_assert_not_blank "$shot"
closed="$(e2e_crop_window "$shot" grown-window)"
e2e_assert_not_blank "$closed" 0.05

# The title band carries the light-blue skin (its gradient runs from #7FCBF5 to #2A93D8).
read -r r g b <<<"$(e2e_pixel "$closed" 300 14)"
[ "$b" -gt 180 ] && [ "$r" -lt 150 ] || e2e_fail "title band is not the light-blue skin ($r $g $b)"

# The panel toggle (bottom right, 664,455 39x24) opens the settings panel over the share strip.
e2e_click 683 467
sleep 0.6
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
e2e_click $((geometry[2] - 16)) 13
e2e_wait_program_exit 15
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_APP_STATUS"
grep -q "$(printf '软件主旨不再提示' | iconv -f UTF-8 -t GBK)" "$(e2e_settings_file)" ||
  e2e_fail "the settings file lost its contents"
e2e_log "ok"
