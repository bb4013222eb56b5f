#!/usr/bin/env bash
# The desktop program's own load with several meters in one window, on a real
# X server (Xvfb): N virtual meters, each a corvane-sim process on a
# pseudo-terminal of its own with a serial number of its own (--index),
# writing 10 readings a second; the program shows their main views, the ratio
# of the second to the first and the "All Meters" graph, records every meter
# into the combined file and each into its own data file (--record). Prints
# the program's CPU use over SECONDS after a warm-up (user + system time from
# /proc), its resident memory at the end, the readings the meters sent
# against those the program received, and the combined file's rows. The
# graph's drawing grows with the history it holds, so with it open the
# warm-up lasts until the graph holds its whole span (200 s, 210 s of
# warm-up), and 10 s without it; CORVANE_BENCH_WARMUP sets another.
#
#   bench/meters-load.sh                    # 1, 2, 4 and 8 meters, 60 s each, and a table (about 18 min)
#   bench/meters-load.sh all 30             # the same, 30 s each
#   bench/meters-load.sh 4 [SECONDS]        # 4 meters only
#   bench/meters-load.sh "1 8"              # 1 and 8 meters: the cost per meter added
#   CORVANE_BENCH_WINDOWS= bench/meters-load.sh       # without the "All Meters" graph (--open's list)
#   CORVANE_BENCH_WARMUP=10 bench/meters-load.sh      # a quick look, before the graph holds much history
#   CORVANE_BIN=build-mine/bin bench/meters-load.sh   # the programs of another build
#
# The table ends with the cost of each meter added: the slope of the CPU use
# and of the resident memory from one meter to eight. Needs a built tree
# (scripts/run.sh or scripts/test.sh builds one; the programs are taken from
# CORVANE_BIN, build/bin unless set) and Xvfb, which it installs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh
counts=${1:-all}
seconds=${2:-60}
rate=10
bin=${CORVANE_BIN:-build/bin}
[ "$counts" = all ] && counts="1 2 4 8"
windows=${CORVANE_BENCH_WINDOWS-all-meters}
case ",$windows," in
  *,all-meters,*) warmup=${CORVANE_BENCH_WARMUP:-210} ;;
  *) warmup=${CORVANE_BENCH_WARMUP:-10} ;;
esac

bench_need_xvfb
bench_need_programs "$bin" corvane corvane-sim

bench_work

bench_start_xvfb

hz=$(getconf CLK_TCK)

# One run with $1 meters; appends "meters cpu rss_mb sent received rows" to $work/results.
run_meters() {
  local meters=$1 run="$work/$1" sims=() ports=() i
  mkdir -p "$run"
  for ((i = 0; i < meters; i++)); do
    "$bin/corvane-sim" --rate "$rate" --index "$i" >"$run/sim$i.out" 2>"$run/sim$i.err" &
    sims+=($!)
    pids+=($!)
  done
  for ((i = 0; i < meters; i++)); do
    for _ in $(seq 100); do
      [ -s "$run/sim$i.out" ] && break
      sleep 0.1
    done
    ports+=("$(head -n 1 "$run/sim$i.out")")
    [ -n "${ports[$i]}" ] || { echo "virtual meter $i did not start: $(cat "$run/sim$i.err")" >&2; exit 1; }
  done

  local derive=() open=()
  [ "$meters" -gt 1 ] && derive=(--derive ratio)
  [ -n "$windows" ] && open=(--open "$windows")
  local quit_after_ms=$(((warmup + seconds + 3) * 1000))
  DISPLAY="$display" "$bin/corvane" "${ports[@]}" "${open[@]}" "${derive[@]}" \
    --combined "$run/all.csv" --record "$run/run.dat" \
    --quit-after "$quit_after_ms" >"$run/corvane.out" 2>"$run/corvane.err" &
  local corvane=$!
  pids+=("$corvane")

  sleep "$warmup"
  local start end rss_kb
  start=$(bench_ticks "$corvane")
  sleep "$seconds"
  end=$(bench_ticks "$corvane")
  rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$corvane/status")
  local status=0
  wait "$corvane" || status=$?
  for sim in "${sims[@]}"; do kill -INT "$sim"; done
  for sim in "${sims[@]}"; do wait "$sim" || true; done
  [ "$status" -eq 0 ] || { echo "corvane with $meters meters ended with $status: $(cat "$run/corvane.err")" >&2; exit 1; }

  local sent=0 received rows own
  for ((i = 0; i < meters; i++)); do
    sent=$((sent + $(sed -n 's/^readings sent: //p' "$run/sim$i.err")))
  done
  received=$(sed -n 's/^readings received: //p' "$run/corvane.out")
  rows=$(($(wc -l <"$run/all.csv") - 1))
  own=$(find "$run" -name 'run*.dat' -size +0 | wc -l)
  [ "$own" -eq "$meters" ] || echo "only $own of $meters meters' own data files were written" >&2
  awk -v m="$meters" -v used=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss_kb" \
      -v sent="$sent" -v received="${received:-0}" -v rows="$rows" 'BEGIN {
    printf "%d meters: cpu %.2f %% of a core, resident memory %.1f MB, readings sent %d, received %d, combined rows %d\n",
      m, 100 * used / hz / s, rss / 1024, sent, received, rows > "/dev/stderr"
    printf "%d %.3f %.1f %d %d %d\n", m, 100 * used / hz / s, rss / 1024, sent, received, rows
  }' >>"$work/results"
}

for meters in $counts; do run_meters "$meters"; done

echo "${rate} readings/s per meter, ${seconds} s measured after a ${warmup} s warm-up, windows: ${windows:-none}"
awk 'BEGIN {
  printf "| meters | CPU (%% of a core) | resident memory (MB) | readings sent | received | combined rows |\n"
  printf "|---|---|---|---|---|---|\n"
}
{
  printf "| %d | %.2f | %.1f | %d | %d | %d |\n", $1, $2, $3, $4, $5, $6
  cpu[$1] = $2; rss[$1] = $3
}
END {
  if ((1 in cpu) && (8 in cpu)) {
    printf "each meter added (1 to 8): cpu %+.3f %% of a core, resident memory %+.2f MB\n",
      (cpu[8] - cpu[1]) / 7, (rss[8] - rss[1]) / 7
  }
}' "$work/results"
