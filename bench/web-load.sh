#!/usr/bin/env bash
# The web server's cost per client: corvane-cli serves the virtual meter,
# which writes RATE readings a second on a pseudo-terminal, on a web server
# (--http on loopback). Its CPU use (user + system time from /proc, in % of
# one core) is measured over SECONDS with no web client, then again with
# CLIENTS clients on the event stream (/api/events, every reading as an
# "event: reading"), each after a 5 s warm-up. Prints a table of both, with
# the readings the program took a second, its resident memory at the end of
# each, and the reading events each client received over its life (warm-up,
# measurement and 2 s); then the check of the streams. A stream that would
# lose an event is ended by the server, so each client says whether its
# stream lasted to the end, and counts the reading events between the first
# and the last meter state its stream told (every second, with the meter's
# count of readings) against that count; a stream may miss a few at its end,
# readings counted in its last state and sent in the batch after it. The
# clients (curl and awk) run on the same machine.
#
#   bench/web-load.sh [CLIENTS] [SECONDS] [RATE]   # defaults: 50 clients, 30 s, 720 readings/s
#   CORVANE_BIN=build-mine/bin bench/web-load.sh   # the programs of another build
#
# The server takes 64 connections at once (WebLimits): beyond 63 clients the
# rest are refused. Needs corvane-cli and corvane-sim built (scripts/run.sh
# or scripts/test.sh builds them; taken from CORVANE_BIN, build/bin unless
# set) and curl. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh
clients=${1:-50}
seconds=${2:-30}
rate=${3:-720}
warmup=5
bin=${CORVANE_BIN:-build/bin}

bench_need_programs "$bin" corvane-cli corvane-sim
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 1; }

bench_work
# Ctrl-C or kill ends the script at once through bench_work's exit trap: the
# long waits are sleeps in the background, which a trapped signal interrupts.
trap 'exit 130' INT TERM
pause() {
  sleep "$1" &
  pids+=($!)
  wait $!
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# The readings the program has taken, from its Prometheus counter.
readings() { curl -s "$url/metrics" | sed -n 's/^corvane_readings_total{.*} //p'; }
# A port on loopback nobody listens on.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  echo "no free port found" >&2
  exit 1
}

bench_start_sim "$bin/corvane-sim" "$rate"
pty=$sim_port

port=$(free_port)
url="http://127.0.0.1:$port"
"$bin/corvane-cli" serve "$pty" --http "127.0.0.1:$port" >"$work/cli.out" 2>"$work/cli.err" &
cli=$!
pids+=("$cli")
for _ in $(seq 200); do
  curl -s "$url/api/meters" | grep -q '"connected":true' && break
  kill -0 "$cli" 2>/dev/null || { echo "corvane-cli ended: $(cat "$work/cli.err")" >&2; exit 1; }
  sleep 0.1
done
curl -s "$url/api/meters" | grep -q '"connected":true' || { echo "no meter served at $url" >&2; exit 1; }

hz=$(getconf CLK_TCK)
# Measures over $seconds after the warm-up; appends "clients ticks readings rss_kb" to $work/results.
measure() {
  pause "$warmup"
  local t0 r0 t1 r1
  t0=$(bench_ticks "$cli")
  r0=$(readings)
  pause "$seconds"
  t1=$(bench_ticks "$cli")
  r1=$(readings)
  echo "$1 $((t1 - t0)) $((r1 - r0)) $(rss_kb "$cli")" >>"$work/results"
}

measure 0

# Each client follows the stream for the warm-up and the measurement, then
# prints: its reading events, those between its first and last meter state,
# the readings the meter took between those states, and curl's exit status
# (28: it stopped on its own time, so the server kept the stream to the end).
mkdir "$work/clients"
readers=()
for ((i = 0; i < clients; i++)); do
  { curl -sN --max-time $((warmup + seconds + 2)) "$url/api/events" && echo "end 0" || echo "end $?"; } | awk '
    /^event: / { kind = substr($0, 8); next }
    /^data: / && kind == "reading" { n++ }
    /^data: / && kind == "meter" && match($0, /"readings":[0-9]+/) {
      r = substr($0, RSTART + 11, RLENGTH - 11)
      if (first == "") { first = r; n0 = n }
      last = r; n1 = n
    }
    /^end / { status = $2 }
    END { printf "%d %d %d %s\n", n, n1 - n0, last - first, status }' >"$work/clients/$i" &
  pids+=($!)
  readers+=($!)
done
measure "$clients"
for reader in "${readers[@]}"; do wait "$reader" || true; done

read -r events inside taken early < <(cat "$work"/clients/* 2>/dev/null |
  awk '{ e += $1; i += $2; t += $3; if ($4 != 28) x++ } END { print e + 0, i + 0, t + 0, x + 0 }')
echo "$rate readings/s asked, $seconds s measured after a $warmup s warm-up each, on $(nproc) cores"
awk -v hz="$hz" -v s="$seconds" -v events="$events" '
  NR == 1 { print "| clients | readings/s | CPU (% of a core) | difference | resident memory (MB) | events per client |"
            print "|---|---|---|---|---|---|" }
  { cpu = 100 * $2 / hz / s
    if (NR == 1) base = cpu
    printf "| %d | %.0f | %.2f | %s | %.1f | %s |\n", $1, $3 / s, cpu,
      NR == 1 ? "-" : sprintf("%+.2f", cpu - base), $4 / 1024, $1 == 0 ? "-" : sprintf("%.0f", events / $1) }' "$work/results"
echo "reading events received: $events in all; between each stream's first and last meter state $inside" \
  "of the $taken readings the meter took ($((taken - inside)) missing; a stream may miss a few at its end, counted in its last state, sent after it)"
echo "streams the server ended early (dropped, refused or failed): $early of $clients"
