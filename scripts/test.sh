#!/usr/bin/env bash
# Installs what is missing, builds Corvane and runs every test: the normal
# build (core, command-line and desktop program), then the core tests under
# the address+undefined and the thread sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

core_tests=(base_tests serial_tests protocol_tests files_tests measure_tests ui_tests sim_tests cli_tests)

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default

# The sanitizers watch our own code: the core and its programs. The Qt
# libraries are not built with them, so the desktop program's tests run in
# the normal build only.
for preset in asan tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target "${core_tests[@]}"
  ctest --preset "$preset" --label-exclude gui
done
