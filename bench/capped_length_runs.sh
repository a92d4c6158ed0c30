#!/usr/bin/env bash
# Times whole length runs over GF(3), GF(4), GF(5) with column caps below the last dimension,
# where partial codes are joined only by maps that keep what the caps count:
#   trivial4   lengthext4 [7,7,1] -> [9,8,1], caps 1 1 1 1 1 (7 codes)
#   trivial4b  lengthext4 [9,9,1] -> [11,10,1], caps 1 1 1 1 1 (9 codes)
#   rows4      lengthext4 [5,5,1] -> [8,5,2], caps 2 1 1 1 (101 codes)
#   ternary    lengthext3 [3,3,1] -> [8,3,2], caps 2 1
#   input5     lengthext5, a [6,4] code -> [9,5,2], caps 2 1 2 9 (480 codes; its input
#              columns tie its rows together, so only a scalar of all rows joins partial codes)
#
# Usage: bench/capped_length_runs.sh [BIN_DIR [OTHER_BIN_DIR [REPEATS]]]
#   BIN_DIR        the deliverables (default build/bin beside this script's repository)
#   OTHER_BIN_DIR  a second build to compare with: the runs alternate and the ratio of the
#                  median CPU times (other / this) is printed
#   REPEATS        timed runs of each (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
other=${2:-}
[ -n "$other" ] && other=$(cd "$other" && pwd)
repeats=${3:-5}

runs=(
  "trivial4|4|4\n7 7 1\n9 8 1\n3\n1\n1\n1\n1\n1\n1\ny\ny\n13\n"
  "trivial4b|4|4\n9 9 1\n11 10 1\n3\n1\n1\n1\n1\n1\n1\ny\ny\n13\n"
  "rows4|4|4\n5 5 1\n8 5 2\n3\n2\n1\n1\n1\n1\ny\ny\n13\n"
  "ternary|3|4\n3 3 1\n8 3 2\n3\n2\n1\n1\ny\ny\n13\n"
  "input5|5|4\n6 4 2\n9 5 2\n3\n2\n1\n2\n9\n1\ny\ny\n13\n"
)
input5_code=$'?4 6 5 c\n100033\n010000\n001023\n000123\n'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the user+sys seconds of one run of program $1 in directory $2 on input $3.
cpu_of_run() {
  local TIMEFORMAT='%U %S'
  { time (cd "$2" && printf "$3" | "$1" >/dev/null 2>&1); } 2>&1 | awk '{printf "%.3f\n", $1 + $2}'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

printf '%-10s %10s %10s %8s\n' run cpu_s other_s ratio
for entry in "${runs[@]}"; do
  IFS='|' read -r name q input <<<"$entry"
  for side in this other; do
    mkdir -p "$work/$side"
    cp "$bin/../run/tabbin.pas" "$work/$side/"
    printf '%s' "$input5_code" >"$work/$side/6_4_2.5"
  done
  this=() that=()
  for ((i = 0; i < repeats; i++)); do
    this+=("$(cpu_of_run "$bin/lengthext$q" "$work/this" "$input")")
    [ -n "$other" ] && that+=("$(cpu_of_run "$other/lengthext$q" "$work/other" "$input")")
  done
  a=$(printf '%s\n' "${this[@]}" | median)
  b=-; r=-
  if [ -n "$other" ]; then
    b=$(printf '%s\n' "${that[@]}" | median)
    r=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (a > 0 ? b / a : 0)}')
  fi
  printf '%-10s %10s %10s %8s\n' "$name" "$a" "$b" "$r"
done
