#!/usr/bin/env bash
# A rest that ends by itself while its early-end box is open: the period's end brings the window to
# the front, and the box must stay above it (on a screen without a window manager too) and stay
# answerable; once answered, the window takes clicks again.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init early_end_box
e2e_start_display
e2e_start_tray

# Work of 0 minutes ends at its first tick; the rest lasts 15 seconds.
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=0\r\n休息时间=0.25\r\n' | iconv -f UTF-8 -t GBK \
  >"$(e2e_settings_file)"
e2e_start_program
e2e_wait_window
e2e_wait_window_height 507
PROMPT=(232 30 472 73)
RUN=(364 272)
# typed_text_settles: waits until a text has started and then ended typing into the prompt box.
typed_text_settles() {
  e2e_wait_region_differs 40
  e2e_wait_region_stable "${PROMPT[@]}" 2 60
}

e2e_wait_region_stable "${PROMPT[@]}" 2 60  # the ready text
e2e_remember_region "${PROMPT[@]}"
e2e_click "${RUN[@]}"                       # work starts, and ends a second later
typed_text_settles                          # the work-over text: ready to rest
e2e_remember_region "${PROMPT[@]}"
e2e_click "${RUN[@]}"                       # the rest starts
typed_text_settles

# The early-end box, while the rest runs on.
e2e_remember_region "${PROMPT[@]}"
e2e_click "${RUN[@]}"
e2e_wait_dialog 10
e2e_hover 5 5 # the pointer off the box's buttons
sleep 0.3
box_alone="$(e2e_grab_window box-alone "$E2E_DIALOG")"
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/BOX_/')"

# The rest ends by itself: the ready text is typed, and the window has been brought to the front.
typed_text_settles
screen="$(e2e_screenshot rest-ended)"
convert "$screen" -crop "${BOX_WIDTH}x${BOX_HEIGHT}+${BOX_X}+${BOX_Y}" +repage \
  "$E2E_ARTIFACTS/early_end_box-box-on-screen.png" || e2e_fail "crop failed"
differing="$(compare -metric AE -fuzz 10% "$box_alone" "$E2E_ARTIFACTS/early_end_box-box-on-screen.png" \
  null: 2>&1 >/dev/null | awk '{ print int($1) }')"
e2e_log "the box's place on the screen differs from the box in $differing of $((BOX_WIDTH * BOX_HEIGHT)) pixels"
[ "$differing" -lt $((BOX_WIDTH * BOX_HEIGHT / 20)) ] ||
  e2e_fail "the box is no longer on top after the rest ended ($differing pixels differ)"

# "不要" (bottom right) answers it; the window then takes a click on the run button.
e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 38)) $((BOX_HEIGHT - 28))
e2e_wait_dialog_gone 10
e2e_remember_region 24 152 680 240
e2e_click "${RUN[@]}"
e2e_wait_region_differs 10
e2e_log "ok"
