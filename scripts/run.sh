#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts the desktop program.
# With no argument it starts the virtual meter and connects to it; with a
# port name or path (ttyUSB0, /dev/serial/by-id/...) it connects to the
# meter there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ $# -eq 0 ]; then
  exec build/bin/corvane --simulate
fi
exec build/bin/corvane "$@"
