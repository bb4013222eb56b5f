#!/usr/bin/env bash
# The desktop program's own load on a real X server (Xvfb): the main view,
# the chart, the needle, the distribution and both report windows open,
# connected to the virtual meter on a pseudo-terminal that writes RATE
# readings a second, one line a write. Prints the program's CPU use over
# SECONDS after a 10-second warm-up (user + system time from /proc), its
# resident memory at the end, and the readings the meter sent against those
# the program received.
#
#   bench/desktop-load.sh [RATE] [SECONDS]     # defaults: 10 readings/s, 60 s
#   CORVANE_BENCH_WINDOWS=needle,status bench/desktop-load.sh   # only these windows
#   CORVANE_BIN=build-mine/bin bench/desktop-load.sh            # the programs of another build
#
# Needs a built tree (scripts/run.sh or scripts/test.sh builds one; the
# programs are taken from CORVANE_BIN, build/bin unless set, a path from the
# repository's top or absolute) and Xvfb, which it installs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh
rate=${1:-10}
seconds=${2:-60}
warmup=10
bin=${CORVANE_BIN:-build/bin}

bench_need_xvfb
bench_need_programs "$bin" corvane corvane-sim

bench_work

bench_start_xvfb

bench_start_sim "$bin/corvane-sim" "$rate"
port=$sim_port

quit_after_ms=$(((warmup + seconds + 3) * 1000))
DISPLAY="$display" "$bin/corvane" "$port" --start-statistics \
  --open "${CORVANE_BENCH_WINDOWS:-histogram,needle,distribution,statistics,status}" \
  --quit-after "$quit_after_ms" >"$work/corvane.out" 2>"$work/corvane.err" &
corvane=$!
pids+=("$corvane")

sleep "$warmup"
start=$(bench_ticks "$corvane")
sleep "$seconds"
end=$(bench_ticks "$corvane")
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$corvane/status")
wait "$corvane" || true
kill -INT "$sim"
wait "$sim" || true

hz=$(getconf CLK_TCK)
received=$(sed -n 's/^readings received: //p' "$work/corvane.out")
sent=$(sed -n 's/^readings sent: //p' "$work/sim.err")
awk -v used=$((end - start)) -v hz="$hz" -v s="$seconds" -v rate="$rate" -v rss="$rss_kb" \
    -v sent="${sent:-?}" -v received="${received:-?}" 'BEGIN {
  printf "rate %d readings/s, %d s measured after a 10 s warm-up\n", rate, s
  printf "cpu %.2f %% of a core\n", 100 * used / hz / s
  printf "resident memory %.1f MB\n", rss / 1024
  printf "readings sent %s, received %s\n", sent, received
}'
