#!/usr/bin/env bash
# Monitor off and on through the real runtime on an X server without the DPMS extension (Xvfb has
# none): the runtime finds the X display, sees no DPMS, does nothing and returns at once.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init monitor
e2e_require_probe
e2e_start_display
start=$SECONDS
out="$(timeout 20 "$E2E_PROBE" monitor 2>&1)" || e2e_fail "the probe failed: $out"
grep -q "X display: yes" <<<"$out" || e2e_fail "the runtime did not find the X display: $out"
grep -q "DPMS: no" <<<"$out" || e2e_fail "DPMS reported on a server without it: $out"
[ $((SECONDS - start)) -lt 10 ] || e2e_fail "switching the monitor took $((SECONDS - start)) s"
e2e_log "ok"
