#!/usr/bin/env bash
# A recording across a meter that goes away and comes back, timed: the
# virtual meter is reached through a link (as udev's /dev/serial/by-id links
# reach a meter), stopped, and started again on a new pseudo-terminal that
# the link is moved to, GAPS times. It prints
#   cpu     the share of one core corvane-cli used while the meter was away
#           (user and system time over AWAY seconds), to show the wait is
#           not a busy loop;
#   return  for each gap, the time from the link leading to the meter again
#           to the first reading after the gap line in the data file, and
#           the longest of them.
#
#   bench/reconnect.sh [GAPS] [AWAY]     # defaults: 5 gaps, 10 s away each
#
# Needs corvane-cli and corvane-sim built in build/ (scripts/run.sh or
# scripts/test.sh builds them). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh
gaps=${1:-5}
away=${2:-10}
build=${CORVANE_BUILD_DIR:-build}
for program in corvane-cli corvane-sim; do
  [ -x "$build/bin/$program" ] || { echo "$build/bin/$program is missing: build first" >&2; exit 1; }
done

work=$(mktemp -d)
sim=""
cli=""
cleanup() {
  [ -n "$cli" ] && kill "$cli" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a virtual meter and moves the link to it in one step.
plug() {
  : >"$work/sim.out"
  "$build/bin/corvane-sim" >"$work/sim.out" 2>/dev/null &
  sim=$!
  for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
  ln -sfn "$(head -n 1 "$work/sim.out")" "$work/meter.new"
  mv -T "$work/meter.new" "$work/meter"
}
lines_after_gap() { awk -v n="$1" '/^# meter lost/ { g++ ; next } g == n && NF == 2 { c++ } END { print c + 0 }' "$work/data.dat"; }

plug
"$build/bin/corvane-cli" record "$work/meter" "$work/data.dat" --raw --timestamps >"$work/cli.out" 2>"$work/cli.err" &
cli=$!
sleep 3
hz=$(getconf CLK_TCK)
worst=0
for gap in $(seq "$gaps"); do
  kill -INT "$sim"; wait "$sim" 2>/dev/null || true
  sleep 1  # the loss is noticed
  before=$(bench_ticks "$cli")
  sleep "$away"
  after=$(bench_ticks "$cli")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$away" 'BEGIN { printf "cpu     gap %d: %.2f %% of a core while the meter was away (%d ticks in %d s)\n", '"$gap"', 100 * t / hz / s, t, s }'
  plug
  start=$(date +%s%N)
  while [ "$(lines_after_gap "$gap")" -eq 0 ]; do
    sleep 0.01
    [ $(( $(date +%s%N) - start )) -lt 10000000000 ] || { echo "no reading within 10 s of the return" >&2; cat "$work/cli.err" >&2; exit 1; }
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$ms" -gt "$worst" ] && worst=$ms
  echo "return  gap $gap: first reading recorded $ms ms after the meter was back"
  sleep 1
done
kill -INT "$cli"
wait "$cli" || true
cli=""
echo "return  longest: $worst ms over $gaps gaps"
echo "gap lines in the file: $(grep -c '^# meter lost' "$work/data.dat")"
