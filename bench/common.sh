# shellcheck shell=bash
# What the scripts of bench/ share; sourced by them, not run.
#
#   bench_need_programs DIR PROGRAM...   fails unless each program is built in DIR
#   bench_work                           a temporary folder in $work; $pids, the
#                                        processes to stop; both cleaned up at exit
#   bench_need_xvfb                      installs Xvfb when it is missing
#   bench_start_xvfb                     an X server on a display of its own, in $display
#   bench_start_sim CORVANE-SIM RATE     the virtual meter at RATE readings a second:
#                                        its pid in $sim, its pseudo-terminal in $sim_port
#   bench_ticks PID                      the CPU time (user + system) a process has used, in ticks

bench_need_programs() {
  local dir=$1 program
  shift
  for program in "$@"; do
    [ -x "$dir/$program" ] || { echo "$dir/$program is missing: build first (scripts/run.sh)" >&2; exit 1; }
  done
}

bench_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

bench_work() {
  work=$(mktemp -d)
  pids=()
  trap bench_cleanup EXIT
}

bench_need_xvfb() {
  command -v Xvfb >/dev/null && return
  local as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends xvfb
}

bench_start_xvfb() {
  display=":$((50 + RANDOM % 200))"
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
}

bench_start_sim() {
  "$1" --rate "$2" >"$work/sim.out" 2>"$work/sim.err" &
  sim=$!
  pids+=("$sim")
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  sim_port=$(head -n 1 "$work/sim.out")
  [ -n "$sim_port" ] || { echo "the virtual meter did not start: $(cat "$work/sim.err")" >&2; exit 1; }
}

bench_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
