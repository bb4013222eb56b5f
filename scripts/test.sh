#!/usr/bin/env bash
# Checks the include layers, installs what is missing, builds Corvane and runs
# every test: the normal build (core, command-line and desktop program), then
# everything again under the address and undefined-behaviour sanitizers, then
# the core under the thread sanitizer. A compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-layers.sh
scripts/install-deps.sh

# Warnings are errors here, on a developer's machine as in CI: the same
# command gives the same verdict everywhere.
strict=(-DCORVANE_WARNINGS_AS_ERRORS=ON)

# A compiler cache, when the machine has one: the five builds below then
# compile again only what changed, also in another clone of the project
# (paths are taken relative to it). Without one, everything is compiled.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

core_tests=(base_tests serial_tests protocol_tests files_tests measure_tests report_tests presentation_tests session_tests sim_tests automation_tests cli_tests cli_alarm_tests report_cli_tests)

cmake --preset default "${strict[@]}" >/dev/null
cmake --build --preset default
ctest --preset default

# Address and undefined behaviour: every program and every test, the desktop
# program's too (offscreen). Qt is not built with the sanitizers, but it runs
# on their allocator, so our widgets' memory is checked all the same.
cmake --preset asan "${strict[@]}" >/dev/null
cmake --build --preset asan
ctest --preset asan

# Threads: the core and its programs. Qt's own threads are not instrumented,
# so the thread sanitizer would report races inside Qt that are not ours.
cmake --preset tsan "${strict[@]}" >/dev/null
cmake --build --preset tsan --target "${core_tests[@]}"
# The fault suite times the program's own guards and time-outs (half a
# second and less) against a meter in the same process; the sanitizer's
# slowdown stretches those and makes it measure the machine, not the code.
# It runs in the two builds above; the command line's threads are checked
# here by cli_tests.
ctest --preset tsan --exclude-regex 'FaultSuite|fault_suite_tests'

# Fuzzing with libFuzzer (clang): each fuzz target for 20 seconds from its
# seeds and regression inputs (fuzz/README.md).
cmake --preset fuzz "${strict[@]}" >/dev/null
cmake --build --preset fuzz
fuzz/run.sh 20

# The Debian package, built in build-package: its files, metadata and versions.
scripts/check-package.sh
