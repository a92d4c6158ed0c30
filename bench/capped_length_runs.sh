#!/usr/bin/env bash
# Times whole length runs over GF(3), GF(4), GF(5) with column caps below the last dimension,
# where partial codes are joined only by maps that keep what the caps count:
#   trivial4   lengthext4 [7,7,1] -> [9,8,1], caps 1 1 1 1 1 (7 codes)
#   trivial4b  lengthext4 [9,9,1] -> [11,10,1], caps 1 1 1 1 1 (9 codes)
#   rows4      lengthext4 [5,5,1] -> [8,5,2], caps 2 1 1 1 (101 codes)
#   ternary    lengthext3 [3,3,1] -> [8,3,2], caps 2 1
#   input5     lengthext5, a [6,4] code -> [9,5,2], caps 2 1 2 9 (480 codes; its input
#              columns tie its rows together: partial codes are joined by the row maps of the
#              input code)
#   input5b    the same -> [10,5,2], caps 2 1 2 10
#   tied3n9    lengthext3, I5 | c -> [9,6,2], caps 2 1 2 9 9 (rows tied by the last column c)
#   tied3n10   lengthext3, I6 | c -> [10,7,2], caps 2 1 2 10 10
#   tied4n9, tied4n10, tied5n9, tied5n10: the same shapes over GF(4) and GF(5)
#   ones3, ones4, ones5: I8 | all-ones -> [11,9,2], caps 2 1 2 11 11 over GF(3), GF(4), GF(5)
#              (the input's row maps, all 8! row permutations, are too many to list)
#
# Usage: bench/capped_length_runs.sh [BIN_DIR [OTHER_BIN_DIR [REPEATS]]]
#   BIN_DIR        the deliverables (default build/bin beside this script's repository)
#   OTHER_BIN_DIR  a second build to compare with: the runs alternate and the ratio of the
#                  median CPU times (other / this) is printed
#   REPEATS        timed runs of each (default 5)
# Environment:
#   RUNS="a b"         the runs to time (default all)
#   BUSY_DISK=1        another process writes to the disk of the work directory meanwhile: a
#                      writer loop (64 MiB with fsync, again and again) started in the work
#                      directory and stopped at the end (at most an hour)
#   WORK_DIR=DIR       the work directory is made inside DIR (default: mktemp's), e.g. a
#                      memory directory such as /dev/shm
#   KEEP_RESULTS=DIR   the result file of each run (the last of its repeats) is kept in
#                      DIR/this and DIR/other; the column "results" says whether both builds
#                      wrote the same one
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
other=${2:-}
[ -n "$other" ] && other=$(cd "$other" && pwd)
repeats=${3:-5}

# name|q|answers|input file|input code (the last two empty for the trivial starts)
runs=(
  "trivial4|4|4\n7 7 1\n9 8 1\n3\n1\n1\n1\n1\n1\n1\ny\ny\n13\n||"
  "trivial4b|4|4\n9 9 1\n11 10 1\n3\n1\n1\n1\n1\n1\n1\ny\ny\n13\n||"
  "rows4|4|4\n5 5 1\n8 5 2\n3\n2\n1\n1\n1\n1\ny\ny\n13\n||"
  "ternary|3|4\n3 3 1\n8 3 2\n3\n2\n1\n1\ny\ny\n13\n||"
  "input5|5|4\n6 4 2\n9 5 2\n3\n2\n1\n2\n9\n1\ny\ny\n13\n|6_4_2.5|?4 6 5 c\n100033\n010000\n001023\n000123\n"
  "input5b|5|4\n6 4 2\n10 5 2\n3\n2\n1\n2\n10\n1\ny\ny\n13\n|6_4_2.5|?4 6 5 c\n100033\n010000\n001023\n000123\n"
  "tied3n9|3|4\n6 5 2\n9 6 2\n3\n2\n1\n2\n9\n9\n1\ny\ny\n13\n|6_5_2.3|?5 6 3 c\n100001\n010002\n001001\n000102\n000011\n"
  "tied3n10|3|4\n7 6 2\n10 7 2\n3\n2\n1\n2\n10\n10\n1\ny\ny\n13\n|7_6_2.3|?6 7 3 c\n1000001\n0100001\n0010002\n0001001\n0000102\n0000012\n"
  "tied4n9|4|4\n6 5 2\n9 6 2\n3\n2\n1\n2\n9\n9\n1\ny\ny\n13\n|6_5_2.4|?5 6 4 c\n100001\n010002\n001003\n000101\n000012\n"
  "tied4n10|4|4\n7 6 2\n10 7 2\n3\n2\n1\n2\n10\n10\n1\ny\ny\n13\n|7_6_2.4|?6 7 4 c\n1000001\n0100002\n0010003\n0001001\n0000102\n0000013\n"
  "tied5n9|5|4\n6 5 2\n9 6 2\n3\n2\n1\n2\n9\n9\n1\ny\ny\n13\n|6_5_2.5|?5 6 5 c\n100001\n010002\n001003\n000104\n000012\n"
  "ones3|3|4\n9 8 2\n11 9 2\n3\n2\n1\n2\n11\n11\n1\ny\ny\n13\n|9_8_2.3|?8 9 3 c\n100000001\n010000001\n001000001\n000100001\n000010001\n000001001\n000000101\n000000011\n"
  "ones4|4|4\n9 8 2\n11 9 2\n3\n2\n1\n2\n11\n11\n1\ny\ny\n13\n|9_8_2.4|?8 9 4 c\n100000001\n010000001\n001000001\n000100001\n000010001\n000001001\n000000101\n000000011\n"
  "ones5|5|4\n9 8 2\n11 9 2\n3\n2\n1\n2\n11\n11\n1\ny\ny\n13\n|9_8_2.5|?8 9 5 c\n100000001\n010000001\n001000001\n000100001\n000010001\n000001001\n000000101\n000000011\n"
  "tied5n10|5|4\n7 6 2\n10 7 2\n3\n2\n1\n2\n10\n10\n1\ny\ny\n13\n|7_6_2.5|?6 7 5 c\n1000001\n0100002\n0010003\n0001004\n0000101\n0000012\n"
)
# RUNS: names of the runs to time (default all), e.g. RUNS="tied3n9 tied3n10"
selected=" ${RUNS:-} "

work=$(mktemp -d ${WORK_DIR:+-p "$WORK_DIR"})
busy_pid=
stop() {
  [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null && wait "$busy_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
if [ "${BUSY_DISK:-0}" = 1 ]; then
  mkdir -p "$work/busy"
  timeout 3600 bash -c 'while :; do dd if=/dev/zero of="$1/load" bs=1M count=64 conv=fsync status=none; rm -f "$1/load"; done' \
    busy "$work/busy" &
  busy_pid=$!
fi
keep=${KEEP_RESULTS:-}
[ -n "$keep" ] && mkdir -p "$keep/this" "$keep/other"

# Prints the user+sys seconds of one run of program $1 in directory $2 on input $3.
cpu_of_run() {
  local TIMEFORMAT='%U %S'
  { time (cd "$2" && printf "$3" | "$1" >/dev/null 2>&1); } 2>&1 | awk '{printf "%.3f\n", $1 + $2}'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

printf '%-10s %10s %10s %8s %8s\n' run cpu_s other_s ratio results
for entry in "${runs[@]}"; do
  IFS='|' read -r name q input file code <<<"$entry"
  result=$(printf "$input" | sed -n 3p | awk -v q="$q" '{print $1 "_" $2 "_" $3 "." q}')
  [ "$selected" != "  " ] && [[ "$selected" != *" $name "* ]] && continue
  for side in this other; do
    rm -rf "${work:?}/$side"
    mkdir -p "$work/$side"
    cp "$bin/../run/tabbin.pas" "$work/$side/"
    [ -n "$file" ] && printf "$code" >"$work/$side/$file"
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
  same=-
  if [ -n "$other" ]; then
    same=differ
    cmp -s "$work/this/$result" "$work/other/$result" && same=same
  fi
  if [ -n "$keep" ]; then
    cp "$work/this/$result" "$keep/this/$name.$result"
    [ -n "$other" ] && cp "$work/other/$result" "$keep/other/$name.$result"
  fi
  printf '%-10s %10s %10s %8s %8s\n' "$name" "$a" "$b" "$r" "$same"
done
