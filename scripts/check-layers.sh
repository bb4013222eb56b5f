#!/usr/bin/env bash
# Keeps includes flowing one way. Each folder of the core has a rank; a file
# may include files of its own folder and of folders with a lower rank, never
# a higher or an equal one of another folder. Only gui/ (and the desktop
# program and its tests) may include Qt. And the window never waits on the
# meter: the program's code runs no nested event loop (processEvents,
# QEventLoop; a modal dialog's own exec() aside) and reaches no engine it may
# change from outside the session (EngineForTests is the tests' own). Prints
# every offending line and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A rank=(
  [base]=0 [sim]=0
  [serial]=1
  [protocol]=2
  [files]=3
  [measure]=4
  [presentation]=5 [session]=5 [report]=5
  [automation]=6
  [gui]=7
  [apps]=8
)

layer_of() {   # the folder that ranks a path: "apps" for apps/*, else the first part
  local path=$1
  echo "${path%%/*}"
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  from=$(layer_of "$file")
  [ -n "${rank[$from]+set}" ] || continue
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ \#include[[:space:]]*\<(Q[A-Za-z]*|Qt[A-Za-z]*/[A-Za-z]*)\> ]]; then
      if [ "$from" != gui ] && [[ $file != apps/corvane/* ]]; then
        fail "$file:$number: Qt is included outside gui/: $text"
      fi
      continue
    fi
    [[ $text =~ \#include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    to=$(layer_of "$target")
    [ "$to" = "$from" ] && continue
    if [ -z "${rank[$to]+set}" ]; then
      fail "$file:$number: includes $target, which is outside the layers"
    elif [ "$from" = sim ] || [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      fail "$file:$number: $from/ may not include $to/ ($target)"
    fi
  done < <(grep -n '#include' "$file" || true)
done < <(git ls-files -- '*.h' '*.cpp' | grep -v -e '^tests/' -e '^bench/')

# Waits that would nest an event loop, and the engine reached for changing.
while IFS= read -r hit; do
  fail "${hit%%:*}:$(cut -d: -f2 <<<"$hit"): a nested event loop: $(cut -d: -f3- <<<"$hit")"
done < <(git ls-files -- '*.h' '*.cpp' | grep -v -e '^tests/' -e '^bench/' |
  xargs grep -n -E 'processEvents|QEventLoop|sendPostedEvents' || true)
while IFS= read -r hit; do
  fail "${hit%%:*}:$(cut -d: -f2 <<<"$hit"): the engine changed from outside the session: $(cut -d: -f3- <<<"$hit")"
done < <(git ls-files -- 'apps/*' 'automation/*' 'gui/*' 'presentation/*' 'report/*' | grep -E '\.(h|cpp)$' |
  xargs grep -n -P 'EngineForTests|(?<!const )AcquisitionEngine\s*&' || true)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures problem(s): includes the wrong way, nested event loops or a changed engine" >&2
  exit 1
fi
echo "check-layers: every include goes one way; no nested event loop; the engine changes only in the session"
