#!/usr/bin/env bash
# The plain message box's title on a real X screen: a title left out reads 信息：, a title given
# stands as it is, and an empty one stays empty (the X platform would otherwise show the program's
# name there).
set -u
. "$(dirname "$0")/lib.sh"

e2e_init message_titles
e2e_require_probe --windows
e2e_start_display

for case in "--no-title:信息：" ":" "澄枫：:澄枫："; do
  given="${case%%:*}"
  expected="${case#*:}"
  "$E2E_PROBE" message 0 "$given" >"$E2E_TMP/probe.out" 2>"$E2E_TMP/probe.err" &
  probe=$!
  E2E_PIDS+=("$probe")
  e2e_wait_dialog 10
  # The title is set before the box is mapped, so the shown box already has its final one.
  shown="$(xdotool getwindowname "$E2E_DIALOG")"
  e2e_key_in "$E2E_DIALOG" Return
  for _ in $(seq 1 100); do
    kill -0 "$probe" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$probe" 2>/dev/null && e2e_fail "the box given '$given' did not close"
  [ "$shown" = "$expected" ] || e2e_fail "the box given '$given' is titled '$shown', not '$expected'"
  # The next probe's windows may get the same ids: wait until this one's are gone.
  for _ in $(seq 1 50); do
    [ -z "$(e2e_program_windows all)" ] && break
    sleep 0.05
  done
done
e2e_log "titles as given"
