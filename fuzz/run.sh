#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 20) from its seed corpus
# (fuzz/corpus/<target>/, the regression inputs included; data_file_text
# starts from data_file's, whose inputs it reads alike); what it finds on
# the way goes to a scratch folder, not into the seeds. A crash, a sanitizer
# report or a broken invariant fails the run: the input that caused it is kept
# in build-fuzz/fuzz-findings/ and named in the output.
#
#   cmake --preset fuzz && cmake --build --preset fuzz
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bin=build-fuzz/bin
findings=build-fuzz/fuzz-findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in link_input layout_record data_file data_file_text; do
  corpus=${target%_text}
  if [ ! -x "$bin/fuzz_$target" ]; then
    echo "fuzz_$target is not built (the fuzz preset's targets)" >&2
    status=1
    continue
  fi
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  if "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$findings/$target-" \
      "$scratch/$target" "fuzz/corpus/$corpus" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1)"
  else
    echo "fuzz_$target found a fault; its input is in $findings/:" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit "$status"
