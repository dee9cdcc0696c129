#!/usr/bin/env bash
# Settings survive a restart of the real program: the work minutes typed into their box and a
# check box clicked in the settings panel are in the settings file at once, and after quitting and
# starting again the panel shows them.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init settings_panel
e2e_start_display

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
# The settings file's lines in UTF-8, CR LF turned into LF.
settings_lines() { iconv -f GBK -t UTF-8 <"$(e2e_settings_file)" | tr -d '\r'; }
# wait_for_line LINE WHAT: the settings file holds the line within a few seconds, or the test fails.
wait_for_line() {
  local _
  for _ in $(seq 1 50); do
    settings_lines | grep -qx "$1" && return 0
    sleep 0.1
  done
  e2e_fail "$2: no line '$1' in the settings file: $(settings_lines)"
}

# Places in the window (the panel's controls are placed relative to the panel at 24,368).
PANEL_TOGGLE=(683 467)
WORK_EDIT=(167 421)       # work_minutes_edit: 115,40 in the panel, 56 x 26
REST_EDIT=(167 453)       # rest_minutes_edit: 115,72 in the panel
AUTO_SCREEN_OFF=(432 453) # auto_screen_off_check: 398,72 in the panel, 144 x 26; its box
# The parts of a screenshot compared between runs: the work box's inside and the check box.
WORK_EDIT_INSIDE="46x18+144+412"
AUTO_SCREEN_OFF_AREA="144x26+422+440"

# Opens the panel, moves the pointer off it and photographs the window; prints the picture's path.
panel_picture() {
  e2e_hover 5 5
  e2e_wait_region_stable 24 368 680 112 0.4
  e2e_crop_window "$(e2e_screenshot "$1-screen")" "$1"
}

# Pixels that differ in one part of two pictures.
pixels_differing() {
  compare -metric AE -fuzz 8% -extract "$3" "$1" "$2" null: 2>&1 >/dev/null | awk '{ print int($1) }'
}

start_and_open_panel() {
  e2e_start_program
  e2e_wait_window
  e2e_wait_window_height 507
  e2e_wait_region_stable 24 368 680 112 0.3
  e2e_remember_region 24 368 680 112
  e2e_click "${PANEL_TOGGLE[@]}"
  e2e_wait_region_differs
}

# Start without the introduction, so the window grows at once.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"

start_and_open_panel
design="$(panel_picture design)"

# Replace the work minutes with 30: each keystroke is in the file at once.
e2e_click "${WORK_EDIT[@]}"
xdotool key ctrl+a BackSpace
wait_for_line '工作时间=' "emptying the box"
xdotool type --delay 150 3
wait_for_line '工作时间=3' "the first keystroke"
xdotool type --delay 150 0
wait_for_line '工作时间=30' "the second keystroke"

e2e_click "${AUTO_SCREEN_OFF[@]}"
wait_for_line '开始休息时自动关屏=真' "the check box"
# The caret leaves the work box, so the pictures compare the box's text alone.
e2e_click "${REST_EDIT[@]}"

expected="$(printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=30\r\n开始休息时自动关屏=真' | iconv -f UTF-8 -t GBK | od -An -tx1)"
actual="$(od -An -tx1 <"$(e2e_settings_file)")"
[ "$actual" = "$expected" ] || e2e_fail "settings file differs: $(settings_lines)"
changed="$(panel_picture changed)"

# Quit through the window's close control.
geometry=($(e2e_window_geometry))
e2e_click $((geometry[2] - 16)) 13
e2e_wait_program_exit 15
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_APP_STATUS"
[ "$(od -An -tx1 <"$(e2e_settings_file)")" = "$expected" ] || e2e_fail "quitting changed the file"

# The second start shows the stored values.
start_and_open_panel
restored="$(panel_picture restored)"
[ "$(od -An -tx1 <"$(e2e_settings_file)")" = "$expected" ] || e2e_fail "the restore wrote to the file"

for part in "$WORK_EDIT_INSIDE" "$AUTO_SCREEN_OFF_AREA"; do
  same="$(pixels_differing "$changed" "$restored" "$part")"
  other="$(pixels_differing "$design" "$restored" "$part")"
  e2e_log "$part: $same pixels differ from before the restart, $other from the design state"
  [ "$same" -le 4 ] || e2e_fail "after the restart $part differs from before it ($same pixels)"
  [ "$other" -ge 20 ] || e2e_fail "$part still shows the design state ($other pixels differ)"
done
e2e_log "ok"
