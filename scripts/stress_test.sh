#!/usr/bin/env bash
# Runs the whole test suite several times in a row while every core is kept busy, as on a loaded CI
# machine: tests of the real window must wait for what they look for, never for a while.
#
#   scripts/stress_test.sh [ROUNDS]     (default 5)
#
# Installs what is missing (stress-ng among it), builds with one job per core, starts
# `stress-ng --cpu <cores>`, runs ctest ROUNDS times and stops at the first failing round, whose
# number it reports; the load is ended however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-5}"
cores="$(nproc)"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$cores"

stress_pid=""
stop_load() {
  if [ -n "$stress_pid" ] && kill -0 "$stress_pid" 2>/dev/null; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

stress-ng --cpu "$cores" --quiet &
stress_pid=$!
echo "stress-ng --cpu $cores running (pid $stress_pid); $rounds rounds of the suite"

for round in $(seq 1 "$rounds"); do
  started=$SECONDS
  if ! ctest --test-dir build --output-on-failure -j "$cores" --timeout 600 \
    >"build/stress-round-$round.log" 2>&1; then
    grep -E "tests passed|\(Failed\)|\(Timeout\)|\*\*\*" "build/stress-round-$round.log" || true
    echo "round $round of $rounds FAILED under load (log: build/stress-round-$round.log)"
    exit 1
  fi
  echo "round $round of $rounds passed in $((SECONDS - started)) s: $(grep -E 'tests passed' "build/stress-round-$round.log")"
done
echo "all $rounds rounds passed under load"
