#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts the desktop program.
# With no argument it starts the virtual meter and connects to it; with
# port names or paths (ttyUSB0, /dev/serial/by-id/...) it connects to the
# meters there, one panel each. Every argument goes to the program as it
# stands (--simulate 2: two virtual meters).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ $# -eq 0 ]; then
  exec build/bin/corvane --simulate
fi
exec build/bin/corvane "$@"
