#!/usr/bin/env bash
# Writes the gzipped manual page of a program from its own --help and
# --version, with help2man. A program whose --help lists "Subcommands:"
# (corvane-cli) gets a COMMANDS section holding every subcommand's --help, so
# that the page names them all. The build runs it (packaging/CMakeLists.txt):
#
#   make-man-page.sh PROGRAM SUMMARY OUTPUT.1.gz
#
# HELP2MAN names help2man if it is not on the PATH.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM SUMMARY OUTPUT.1.gz" >&2
  exit 2
fi
program=$1
summary=$2
output=$3
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Qt's notes on stderr (such as about XDG_RUNTIME_DIR) are shown only if the
# program fails.
if ! "$program" --help >"$work/help.txt" 2>"$work/help.err"; then
  cat "$work/help.err" >&2
  exit 1
fi

# The subcommands, in the order --help lists them.
mapfile -t subcommands < <(awk '/^Subcommands:$/ {inside = 1; next}
                                inside && /^$/ {exit}
                                inside && NF {print $1}' "$work/help.txt")

# One subcommand's --help (CLI11's layout) as a subsection of roff: its usage
# as the heading, its description, then each positional and option as a
# tagged paragraph, the name in bold.
subcommand_to_roff() {
  awk '
    function escape(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      if (text ~ /^[.\047]/) text = "\\&" text
      return text
    }
    function tag(text,   space) {
      space = index(text, " ")
      if (space == 0) return "\\fB" escape(text) "\\fR"
      return "\\fB" escape(substr(text, 1, space - 1)) "\\fR" escape(substr(text, space))
    }
    function trim(text) {
      sub(/^ +/, "", text)
      sub(/ +$/, "", text)
      return text
    }
    !usage && /^Usage: / {
      usage = substr($0, 8)
      sub(/^[^ ]*\//, "", usage)  # the program by its name, not its path
      print ".SS \"" escape(usage) "\""
      if (description != "") print escape(description)
      next
    }
    !usage && NF { description = description (description == "" ? "" : " ") trim($0); next }
    /^[A-Z][A-Za-z ]*:$/ || !NF { next }  # "Positionals:", "Options:", blank lines
    /^  [^ ]/ {
      item = substr($0, 3)
      gap = index(item, "  ")
      print ".TP"
      if (gap == 0) { print tag(item); next }
      print tag(substr(item, 1, gap - 1))
      print escape(trim(substr(item, gap)))
      next
    }
    { print escape(trim($0)) }  # the description of the item above, on its own line
  '
}

see_also=""
for page in corvane corvane-cli corvane-sim; do
  [ "$page" = "$name" ] && continue
  see_also+="${see_also:+,\n}.BR $page (1)"
done

{
  if [ ${#subcommands[@]} -gt 0 ]; then
    echo "[COMMANDS]"
    printf '%s\n' 'Each command takes \fB\-\-help\fR for its own options.'
    for subcommand in "${subcommands[@]}"; do
      "$program" "$subcommand" --help | subcommand_to_roff
    done
  fi
  echo "[SEE ALSO]"
  printf '%b\n' "$see_also"
} >"$work/include.h2m"

"${HELP2MAN:-help2man}" --no-info --name "$summary" --include "$work/include.h2m" \
  --output "$work/$name.1" "$program"
mkdir -p "$(dirname "$output")"
gzip -9n --stdout "$work/$name.1" >"$output.part"
mv "$output.part" "$output"
