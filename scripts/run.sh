#!/usr/bin/env bash
# From a fresh clone: installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/app/duty_pause "$@"
