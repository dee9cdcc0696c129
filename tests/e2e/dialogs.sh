#!/usr/bin/env bash
# The runtime's dialogs on a real X screen: the plain message box (answered with the keyboard),
# the skinned two-button box (each button clicked, and closed with Escape) and the open-file
# dialog filtered to "*.mp3" (a file opened with a double click, and cancelled).
set -u
. "$(dirname "$0")/lib.sh"

e2e_init dialogs
e2e_require_probe --windows
e2e_start_display

# probe_start ARGS...: runs the probe in the background; probe_answer waits for its last line.
probe_start() {
  "$E2E_PROBE" "$@" >"$E2E_TMP/probe.out" 2>"$E2E_TMP/probe.err" &
  PROBE_PID=$!
  E2E_PIDS+=("$PROBE_PID")
}
probe_answer() {
  local i
  for i in $(seq 1 300); do
    kill -0 "$PROBE_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$PROBE_PID" 2>/dev/null && e2e_fail "the dialog did not return"
  # The X server drops the ended probe's windows a moment later; the next probe's windows may
  # even get the same ids, so wait until they are gone.
  for i in $(seq 1 50); do
    [ -z "$(e2e_program_windows all)" ] && break
    sleep 0.05
  done
  tail -n 1 "$E2E_TMP/probe.out"
}

# The system-modal warning box: Return presses its one button, 确定 (1).
probe_start message $((48 + 4096))
e2e_wait_dialog 10
e2e_wait_drawn message-box "$E2E_DIALOG" 0.05 >/dev/null
e2e_key_in "$E2E_DIALOG" Return
[ "$(probe_answer)" = "answer: 1" ] || e2e_fail "the message box answered $(cat "$E2E_TMP/probe.out")"

# The skinned box: the buttons sit at its bottom right, "不要" last.
for case in "second:2" "first:1" "escape:0"; do
  probe_start ask
  e2e_wait_dialog 10
  e2e_wait_drawn skinned-box "$E2E_DIALOG" 0.05 >/dev/null
  eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/BOX_/')"
  case "${case%%:*}" in
    second) e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 38)) $((BOX_HEIGHT - 28)) ;;
    first) e2e_click_in "$E2E_DIALOG" $((BOX_WIDTH - 18 - 76 - 10 - 38)) $((BOX_HEIGHT - 28)) ;;
    escape) e2e_key_in "$E2E_DIALOG" Escape ;;
  esac
  answer="$(probe_answer)"
  [ "$answer" = "answer: ${case##*:}" ] || e2e_fail "the skinned box (${case%%:*}) answered '$answer'"
done

# The open-file dialog lists only the MP3 files of its folder; a double click opens one.
music="$E2E_TMP/music"
mkdir -p "$music"
touch "$music/ring.mp3" "$music/notes.txt"
probe_start open "$music"
e2e_wait_dialog 10
e2e_wait_drawn open-file "$E2E_DIALOG" 0.05 >/dev/null
# The folder is listed by a worker of the dialog: its picture settles once the rows are in (the
# caret blinking in the file name line aside).
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/DLG_/')"
E2E_WINDOW="$E2E_DIALOG" e2e_wait_region_stable 0 0 "$DLG_WIDTH" "$DLG_HEIGHT" 1 30 40
# The file list's first row, right of the places panel.
xdotool mousemove --window "$E2E_DIALOG" 160 76 sleep 0.1 click --repeat 2 --delay 80 1
answer="$(probe_answer)"
[ "$answer" = "path: $music/ring.mp3" ] || e2e_fail "the dialog returned '$answer'"

# 取消 (bottom right) returns nothing.
probe_start open "$music"
e2e_wait_dialog 10
e2e_wait_drawn open-file-again "$E2E_DIALOG" 0.05 >/dev/null
eval "$(xdotool getwindowgeometry --shell "$E2E_DIALOG" | sed 's/^/DLG_/')"
e2e_click_in "$E2E_DIALOG" $((DLG_WIDTH - 52)) $((DLG_HEIGHT - 25))
answer="$(probe_answer)"
[ "$answer" = "path: " ] || e2e_fail "a cancelled dialog returned '$answer'"
e2e_log "ok"
