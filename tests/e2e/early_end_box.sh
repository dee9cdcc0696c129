#!/usr/bin/env bash
# A rest that ends by itself while its early-end box is open: the period's end brings the window to
# the front, and the box must stay above it (on a screen without a window manager too) and stay
# answerable; once answered, the window takes clicks again.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init early_end_box
e2e_require xev xprop
e2e_start_display
e2e_start_tray

# Bringing the window to the front asks for it to be kept above others and then not: two or three
# _NET_WM_STATE requests sent to the screen's root, which a watcher there records. So the test
# waits for a period's end by those requests, however slowly the machine runs.
ROOT_EVENTS="$E2E_TMP/root-events.txt"
xev -root -event substructure -event property >"$ROOT_EVENTS" 2>/dev/null &
E2E_PIDS+=("$!")
for _ in $(seq 1 100); do
  xprop -root -f E2E_WATCHING 8s -set E2E_WATCHING yes
  grep -q '^PropertyNotify' "$ROOT_EVENTS" && break
  sleep 0.1
done
# front_requests_since LINE: the _NET_WM_STATE requests recorded after that line of the record.
front_requests_since() { tail -n +"$(($1 + 1))" "$ROOT_EVENTS" | grep -c '(_NET_WM_STATE)'; }
# wait_brought_to_front LINE: waits until the window has been brought to the front after LINE.
wait_brought_to_front() {
  local end=$((SECONDS + 90))
  until [ "$(front_requests_since "$1")" -ge 3 ]; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window was not brought to the front (a period did not end)"
    sleep 0.1
  done
}

# Work of 0 minutes ends at its first tick; the rest lasts 30 seconds.
e2e_start_ready_program 工作时间=0 休息时间=0.5
PROMPT=(232 30 472 73)
RUN=(364 272)
e2e_wait_region_stable "${PROMPT[@]}" 1 60 # the ready text has been typed: ready to work

mark="$(wc -l <"$ROOT_EVENTS")"
e2e_click "${RUN[@]}" # work starts, and ends at its first tick
wait_brought_to_front "$mark"
e2e_remember_region "${PROMPT[@]}"
e2e_click "${RUN[@]}" # the rest starts: its text is being typed
e2e_wait_region_differs 30
sleep 0.6 # the next click is not a double click

# The early-end box, while the rest runs on.
e2e_click "${RUN[@]}"
e2e_wait_dialog 20
mark="$(wc -l <"$ROOT_EVENTS")"
e2e_hover 5 5 # the pointer off the box's buttons
box_alone="$(e2e_wait_drawn box-alone "$E2E_DIALOG" 0.05)"
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/BOX_/')"

# The rest ends by itself and brings the window to the front. The box must be seen on top of it.
wait_brought_to_front "$mark"
on_screen="$E2E_ARTIFACTS/early_end_box-box-on-screen.png"
end=$((SECONDS + 20))
while true; do
  import -window root -crop "${BOX_WIDTH}x${BOX_HEIGHT}+${BOX_X}+${BOX_Y}" +repage "$on_screen" 2>/dev/null
  differing="$(compare -metric AE -fuzz 10% "$box_alone" "$on_screen" null: 2>&1 >/dev/null |
    awk '{ print int($1) }')"
  [ "${differing:-0}" -lt $((BOX_WIDTH * BOX_HEIGHT / 20)) ] && break
  [ "$SECONDS" -le "$end" ] ||
    e2e_fail "the box is not on top after the rest ended ($differing of $((BOX_WIDTH * BOX_HEIGHT)) pixels differ)"
  sleep 0.2
done
e2e_screenshot rest-ended >/dev/null
e2e_log "the box is on top after the rest ended"

# "不要" (bottom right) answers it; the window then takes a click on the run button.
e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 38)) $((BOX_HEIGHT - 28))
e2e_wait_dialog_gone 10
e2e_remember_region 24 152 680 240
e2e_click "${RUN[@]}"
e2e_wait_region_differs 20
e2e_log "ok"
