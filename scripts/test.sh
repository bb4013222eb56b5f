#!/usr/bin/env bash
# Installs what is missing, builds Corvane and runs every test: the normal
# build, then the core tests under the address+undefined and the thread
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

run_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
  ctest --preset "$preset"
}

run_preset default
# Benchmarks are built above; the sanitizer builds need only the tests.
run_preset asan
run_preset tsan
