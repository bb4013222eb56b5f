#!/usr/bin/env bash
# The whole reading path for the equivalent of a day: the virtual meter on a
# pseudo-terminal writes RATE power readings a second to corvane-cli, which
# records PERIODS periods of 10 minutes into one data file (raw readings with
# time stamps, and a statistics block after every period). The engine counts
# a power head's time in readings (ten a second), so a day is 864,000
# readings (144 periods of 6,000) however fast they come: at 1000 readings a
# second, 15 minutes (longer on a busy machine, where the virtual meter keeps
# a slower pace).
#
# Then it checks and prints:
#   memory   the recording process's resident memory, sampled every 5 s,
#            stays within +-1 MiB of its value at the end of a 60 s warm-up;
#   link     no reading lost or doubled between the meter and the program:
#            the program received no more than the meter sent, and at most
#            half a second of readings fewer (those sent between its last
#            count and "*CSU"). Also printed: the rate the program received
#            at. The virtual meter skips a reading it is late for without
#            counting it, so on a busy machine that rate is below RATE; a
#            program that falls behind leaves readings sent but not counted
#            at its end;
#   file     every reading the engine took during the recording is in the
#            file exactly once: PERIODS x 6,000 raw lines whose time stamps
#            run 0.1, 0.2, ... without a gap or a repeat, and nothing else but
#            the statistics blocks;
#   blocks   PERIODS statistics blocks, each after exactly 6,000 raw lines,
#            with the maximum, minimum and average of those lines.
# Exits 1 when a check fails.
#
#   bench/soak.sh [RATE] [PERIODS]     # defaults: 1000 readings/s, 144 periods (a day)
#   CORVANE_BUILD_DIR=build-soak bench/soak.sh 1000 2   # another build, a short try
#
# Needs corvane-cli and corvane-sim built (scripts/run.sh or scripts/test.sh
# builds them in build/). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh
rate=${1:-1000}
periods=${2:-144}
build=${CORVANE_BUILD_DIR:-build}
readings_per_period=6000  # 10 minutes at ten readings a second
warmup=60
sample_every=5

bench_need_programs "$build/bin" corvane-cli corvane-sim

bench_work

bench_start_sim "$build/bin/corvane-sim" "$rate"
port=$sim_port

data="$work/soak.dat"
echo "recording $((periods * readings_per_period)) readings at $rate readings/s into $data"
start=$(date +%s.%N)
"$build/bin/corvane-cli" record "$port" "$data" --both --timestamps --rate 0 --period 10 --unit min \
  --periods "$periods" >"$work/cli.out" 2>"$work/cli.err" &
cli=$!
pids+=("$cli")

# Every few seconds: the time, the recording process's resident memory in
# KiB and the readings it has counted (its progress line), until it has
# ended (an ended process not yet waited for has no VmRSS).
: >"$work/samples"
(
  while rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$cli/status" 2>/dev/null) && [ -n "$rss" ]; do
    count=$(sed -n 's/^period .*, \([0-9]*\) readings, .*/\1/p' "$work/cli.out" | tail -n 1)
    echo "$(date +%s.%N) $rss ${count:-0}" >>"$work/samples"
    sleep "$sample_every"
  done
) &
sampler=$!
pids+=("$sampler")
cli_status=0
wait "$cli" || cli_status=$?
end=$(date +%s.%N)
kill "$sampler" 2>/dev/null || true
kill -INT "$sim"
wait "$sim" || true

sent=$(sed -n 's/^readings sent: //p' "$work/sim.err")
received=$(sed -n 's/^period .*, \([0-9]*\) readings, .*/\1/p' "$work/cli.out" | tail -n 1)
failures=0
verdict() {  # name, ok (1 or 0), text
  local mark=ok
  [ "$2" -eq 1 ] || { mark=FAILED; failures=$((failures + 1)); }
  printf '%-7s %-6s %s\n' "$1" "$mark" "$3"
}

echo "duration $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }') s; corvane-cli exited with $cli_status"
[ "$cli_status" -eq 0 ] || { echo "corvane-cli:"; cat "$work/cli.err"; failures=$((failures + 1)); }

read -r rss_ok rss_text < <(awk -v t0="$start" -v warm="$warmup" '
  $1 - t0 >= warm {
    if (n++ == 0) { base = $2; lo = $2; hi = $2 }
    if ($2 < lo) lo = $2
    if ($2 > hi) hi = $2
  }
  END {
    if (n == 0) { print 0, "no sample after the warm-up: the run was too short"; exit }
    ok = hi - base <= 1024 && base - lo <= 1024
    printf "%d %d samples after a %d s warm-up: RSS %.2f MiB at first, min %.2f MiB, max %.2f MiB (+-1 MiB allowed)\n",
           ok, n, warm, base / 1024, lo / 1024, hi / 1024 }' "$work/samples")
verdict memory "$rss_ok" "$rss_text"

# The rate the program received at, between the first and the last sample
# that had counted readings.
measured=$(awk '$3 > 0 { if (!n++) { t0 = $1; c0 = $3 } t1 = $1; c1 = $3 }
                END { print (t1 > t0) ? (c1 - c0) / (t1 - t0) : 0 }' "$work/samples")
read -r link_ok link_text < <(awk -v sent="${sent:-0}" -v received="${received:-0}" -v rate="$rate" -v got="$measured" '
  BEGIN {
    after = sent - received
    ok = sent > 0 && after >= 0 && after <= rate / 2
    printf "%d meter sent %d, program counted %d (%d sent after its last count); received %.1f readings/s, %.1f %% of the %d asked for\n",
           ok, sent, received, after, got, 100 * got / rate, rate }')
verdict link "$link_ok" "$link_text"

# The data file: raw lines "seconds<TAB>value", then a block of six lines.
{ read -r file_ok; read -r file_text; read -r blocks_ok; read -r blocks_text; } < <(tr -d '\r' <"$data" |
  awk -F'\t' -v per="$readings_per_period" -v want="$periods" '
  function file_fault(text) { if (file_problem == "") file_problem = text }
  function block_fault(text) { if (block_problem == "") block_problem = text }
  function differ(a, b) { return (a > b ? a - b : b - a) > 1e-9 * (b < 0 ? -b : b) }
  NF == 2 {
    raw++
    if ($1 != sprintf("%.3f", raw / 10)) file_fault("raw line " raw " is stamped " $1)
    v = $2 + 0
    if (count == 0 || v > max) max = v
    if (count == 0 || v < min) min = v
    count++; sum += v; next
  }
  /^Maximum: / {
    blocks++
    if (count != per) block_fault("block " blocks " follows " count " raw lines")
    if ($0 != "Maximum: " sprintf("%.12f", max)) block_fault("block " blocks ": " $0 ", its lines say " max)
    next
  }
  /^Minimum: / { if ($0 != "Minimum: " sprintf("%.12f", min)) block_fault("block " blocks ": " $0 ", its lines say " min); next }
  /^Average: / { if (differ(substr($0, 10) + 0, sum / count)) block_fault("block " blocks ": " $0 ", its lines say " sum / count); next }
  /^(STD deviation|RMS stability): / { next }
  /^PTP stability: / { count = 0; sum = 0; next }
  { file_fault("an unexpected line: " $0) }
  END {
    if (raw != want * per) file_fault(raw " raw lines, not " want * per)
    if (count != 0) file_fault(count " raw lines after the last block")
    if (blocks != want) block_fault(blocks + 0 " blocks, not " want)
    print file_problem == ""
    print file_problem == "" ? raw " raw lines, stamped 0.1 s to " sprintf("%.1f", raw / 10) " s in steps of 0.1 s" : file_problem
    print block_problem == ""
    print block_problem == "" ? blocks " blocks, each after " per " raw lines; maximum, minimum and average agree with them" : block_problem
  }')
verdict file "$file_ok" "$file_text"
verdict blocks "$blocks_ok" "$blocks_text"

[ "$failures" -eq 0 ] || { echo "soak: $failures check(s) failed" >&2; exit 1; }
echo "soak: every check passed"
