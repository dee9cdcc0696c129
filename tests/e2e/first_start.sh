#!/usr/bin/env bash
# A first start with no settings file: the introduction is typed, then "不再提示" and "进入使用！"
# appear; ticking the one is stored, clicking the other grows the window. The run button starts
# work. A right click on the tray icon opens the skinned exit box: "不要" keeps the program, "是的"
# ends it.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init first_start
e2e_start_display
e2e_start_tray
e2e_start_program
e2e_wait_window
e2e_remember_region 232 30 472 73
geometry=($(e2e_window_geometry))
[ "${geometry[3]}" -eq 117 ] || e2e_fail "the window did not start 117 pixels high (${geometry[*]})"

# The introduction is typed into the prompt box (232,30 472x73); half a second after its end the
# check box and the enter button appear on the box's lower right.
e2e_wait_region_differs 10
e2e_wait_region_stable 232 30 472 73 2 30
e2e_assert_not_blank "$(e2e_grab_window intro)" 0.05

e2e_click 556 88  # "不再提示"
e2e_click 662 88  # "进入使用！"
e2e_wait_window_height 507
dont_show="$(printf '软件主旨不再提示=真' | iconv -f UTF-8 -t GBK)"
grep -q "$dont_show" "$(e2e_settings_file)" || e2e_fail "ticking 不再提示 was not stored"

# The run button (24,152 680x240) starts work: its picture and caption change.
e2e_wait_region_stable 24 152 680 240 0.5 30
e2e_remember_region 24 152 680 240
e2e_click 364 272
e2e_wait_region_differs 5
sleep 1.5
e2e_assert_not_blank "$(e2e_grab_window working)" 0.05

# Right click on the tray icon: the exit box.
e2e_click_tray 3
e2e_wait_dialog 5
e2e_wait_drawn exit-box "$E2E_DIALOG" 0.05 >/dev/null
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/BOX_/')"
# The buttons sit at the bottom right: "不要" last, "是的" before it.
e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 38)) $((BOX_HEIGHT - 14 - 14))
e2e_wait_dialog_gone 5
sleep 0.5
e2e_program_running || e2e_fail "不要 ended the program"

e2e_click_tray 3
e2e_wait_dialog 5
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/BOX_/')"
e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 76 - 10 - 38)) $((BOX_HEIGHT - 14 - 14))
e2e_wait_program_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_APP_STATUS"
# Quitting from the tray leaves the settings file as the run wrote it.
grep -q "$dont_show" "$(e2e_settings_file)" || e2e_fail "the settings file lost its contents at exit"
e2e_log "ok"
