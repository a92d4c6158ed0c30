#!/usr/bin/env bash
# Times the tools program's classification of random codes (isomorphism menu, entry 1 "Codes"),
# by default 2000 random [10,5] codes over GF(5) and over GF(7). The codes come from a fixed
# seed, so every call and every build classifies the same files. With two build directories the
# runs alternate, A B A B ..., and the median CPU time of each and the median of the ratios
# A/B pair by pair are printed (a ratio above 1 means B is faster).
#
# Usage: bench/tools_classification_runs.sh [BIN_A [BIN_B [REPEATS [COUNT]]]]
#   BIN_A, BIN_B  directories holding codetools (default BIN_A: build/bin beside this script's
#                 repository; no BIN_B: BIN_A alone)
#   REPEATS       timed runs of each build and field after one warm-up (default 5)
#   COUNT         codes per file (default 2000)
# Environment: FIELDS (default "5 7"), N and K (default 10 and 5), SEED (default 1), TABBIN
# (the bit-count table; default run/tabbin.pas beside a given build directory or one of the
# repository's build*/bin directories), SETTINGS (answers typed in the isomorphism menu before
# entry 1, as printf text, e.g. '6\n4\n' for general invariant 4; default none).
# One run in a single directory, for an outside timer:
#   bench/tools_classification_runs.sh --one Q DIR [BIN]
#   (DIR is prepared on the first call; later calls repeat the run in it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${N:-10}
k=${K:-5}
seed=${SEED:-1}

# count random k x n matrices over GF(q) as records of a tools matrix file, entries drawn from
# a linear congruential generator (bits 16..30 of each step) and written as the character
# '0' + entry.
write_codes() {
  awk -v seed="$seed" -v count="$1" -v n="$n" -v k="$k" -v q="$2" 'BEGIN {
    s = seed + q
    for (i = 1; i <= count; i++) {
      printf "?%d %d %d random %d\n", k, n, q, i
      for (r = 1; r <= k; r++) {
        line = ""
        for (c = 1; c <= n; c++) { s = (s * 1103515245 + 12345) % 2147483648; line = line sprintf("%c", 48 + int(s / 65536) % q) }
        print line
      }
    }
  }'
}

# The bit-count table: TABBIN, else run/tabbin.pas beside one of the given directories.
find_table() {
  local d
  if [ -n "${TABBIN:-}" ]; then echo "$TABBIN"; return; fi
  for d in "$@" "$root"/build*/bin; do
    [ -f "$d/../run/tabbin.pas" ] && { echo "$d/../run/tabbin.pas"; return; }
  done
  echo "no tabbin.pas found: set TABBIN" >&2
  exit 2
}

# The bit-count table, the codes and conf0.TTT naming them (output "codes.txt_m").
prepare() {
  local dir=$1 q=$2 count=$3 bin=$4
  mkdir -p "$dir"
  [ -f "$dir/tabbin.pas" ] || cp "$(find_table "$bin")" "$dir/"
  [ -f "$dir/codes.txt" ] || write_codes "$count" "$q" >"$dir/codes.txt"
  printf 'codes.txt\ncodes.txt_m\n?\n' >"$dir/conf0.TTT"
}

# Main menu 3, the settings, entry 1, Enter after the time line, back and Exit; a fresh output
# each time.
one_run() {
  local dir=$1 bin=$2
  (cd "$dir" && rm -f codes.txt_m conf1.TTT && printf "3\\n${SETTINGS:-}1\\n\\n15\\n11\\n" | "$bin/codetools" >/dev/null)
}

if [ "${1:-}" = "--one" ]; then
  q=${2:?field size}; dir=${3:?directory}; bin=$(cd "${4:-$root/build/bin}" && pwd)
  prepare "$dir" "$q" 2000 "$bin"
  one_run "$dir" "$bin"
  exit 0
fi

bin_a=$(cd "${1:-$root/build/bin}" && pwd)
bin_b=${2:-}
[ -n "$bin_b" ] && bin_b=$(cd "$bin_b" && pwd)
TABBIN=$(find_table "$bin_a" ${bin_b:+"$bin_b"})
repeats=${3:-5}
count=${4:-2000}
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-classify-XXXXXX")
trap 'rm -rf "$work"' EXIT

# CPU seconds (user + sys) of one run.
timed_run() {
  local TIMEFORMAT='%U %S'
  { time one_run "$1" "$2" 2>/dev/null; } 2>&1 | awk '{printf "%.3f\n", $1 + $2}'
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

printf '%-8s %6s %10s %10s %10s\n' field codes cpu_A_s cpu_B_s A/B
for q in ${FIELDS:-5 7}; do
  prepare "$work/a$q" "$q" "$count" "$bin_a"
  one_run "$work/a$q" "$bin_a"
  if [ -n "$bin_b" ]; then
    prepare "$work/b$q" "$q" "$count" "$bin_b"
    one_run "$work/b$q" "$bin_b"
  fi
  cpus_a=(); cpus_b=(); ratios=()
  for ((i = 0; i < repeats; i++)); do
    a=$(timed_run "$work/a$q" "$bin_a"); cpus_a+=("$a")
    if [ -n "$bin_b" ]; then
      b=$(timed_run "$work/b$q" "$bin_b"); cpus_b+=("$b")
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.4f", (b > 0 ? a / b : 0)}')")
    fi
  done
  med_a=$(printf '%s\n' "${cpus_a[@]}" | median)
  if [ -n "$bin_b" ]; then
    med_b=$(printf '%s\n' "${cpus_b[@]}" | median)
    med_r=$(printf '%s\n' "${ratios[@]}" | median)
  else
    med_b=-; med_r=-
  fi
  printf '%-8s %6s %10s %10s %10s\n' "GF($q)" "$count" "$med_a" "$med_b" "$med_r"
done
