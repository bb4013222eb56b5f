#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts the virtual meter on a
# pseudo-terminal (its device path is the first line printed). Extra
# arguments go to corvane-sim; Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/bin/corvane-sim "$@"
