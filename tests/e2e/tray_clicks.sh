#!/usr/bin/env bash
# The tray icon under real X button events: a left click hides the shown window and the next one
# shows it again, the same native window every time (five rounds); a left double click leaves a
# shown window shown (release, double click, release: hide, nothing, show).
set -u
. "$(dirname "$0")/lib.sh"

e2e_init tray_clicks
e2e_require xev
e2e_start_display
e2e_start_tray

e2e_start_ready_program
first_id="$E2E_WINDOW"
e2e_wait_tray_icon

# Five hide and show rounds by single clicks. Each click waits for its effect; the pause between
# the clicks keeps them from counting as a double click (the X server's timestamps decide).
for round in 1 2 3 4 5; do
  sleep 0.6
  e2e_click_tray
  e2e_wait_window_hidden 10
  sleep 0.6
  e2e_click_tray
  e2e_wait_window 10
  [ "$E2E_WINDOW" = "$first_id" ] ||
    e2e_fail "round $round: the window came back as X window $E2E_WINDOW, not $first_id"
done
e2e_log "five hide/show rounds kept X window $first_id"

# A double click: the first release hides the window, the double click does nothing, the second
# release shows it again. The X server reports the window's unmapping and mapping to a watcher, so
# the test waits for those events rather than for a while.
sleep 0.6
xev -id "$first_id" -event structure >"$E2E_TMP/structure.txt" 2>/dev/null &
E2E_PIDS+=("$!")
sleep 0.3  # the watcher has selected the window's events
X="" Y="" WIDTH="" HEIGHT=""
eval "$(xdotool getwindowgeometry --shell "$E2E_TRAY_ICON")"
xdotool mousemove --window "$E2E_TRAY_ICON" $((WIDTH / 2)) $((HEIGHT / 2)) sleep 0.05 \
  click --repeat 2 --delay 80 1 || e2e_fail "could not double-click the tray icon"
for _ in $(seq 1 200); do
  grep -o '^\(Unmap\|Map\)Notify' "$E2E_TMP/structure.txt" | tr '\n' ' ' | grep -q 'UnmapNotify MapNotify' &&
    break
  sleep 0.1
done
events="$(grep -o '^\(Unmap\|Map\)Notify' "$E2E_TMP/structure.txt" | tr '\n' ' ')"
e2e_log "the double click: $events"
[ "$events" = "UnmapNotify MapNotify " ] ||
  e2e_fail "a double click on the tray icon gave '$events', not a hide and a show"
[ "$(e2e_main_window)" = "$first_id" ] || e2e_fail "after the double click the window is $(e2e_main_window)"
e2e_log "ok"
