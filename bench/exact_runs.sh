#!/usr/bin/env bash
# Times the classification runs over GF(4), GF(5) and GF(7) of two builds side by side, the
# two alternating run by run, and prints per run the median CPU seconds (user + sys) of each
# build and the median of the pairwise ratios A/B (above 1: B needs less):
#   len4-10     lengthext4 [3,3,1] -> [10,3,6] (45 codes)
#   len4-11     lengthext4 [3,3,1] -> [11,3,6] (286 codes)
#   len5-8      lengthext5 [3,3,1] -> [8,3,4] (108 codes)
#   dim4        dimext4, the 45 [10,3,6] codes -> [11,4,6]
#   dim5        dimext5, the 108 [8,3,4] codes -> [9,4,4]
#   tools5      codetools isomorphism classes of 2000 random [10,5] codes over GF(5)
#   tools7      the same over GF(7)
#
# Usage: bench/exact_runs.sh BIN_A BIN_B [REPEATS [RUN ...]]
#   BIN_A, BIN_B  directories holding the deliverables of the two builds
#   REPEATS       timed runs of each build per run (default 3)
#   RUN           the runs to time (default all of the list above)
# The inputs of the dimension runs are made once by BIN_B's length runs; the random codes
# come from a fixed seed, so every call times the same work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin_a=$(cd "${1:?directory of build A}" && pwd)
bin_b=$(cd "${2:?directory of build B}" && pwd)
repeats=${3:-3}
shift $(($# < 3 ? $# : 3))
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(len4-10 len4-11 len5-8 dim4 dim5 tools5 tools7)

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-exact-XXXXXX")
trap 'rm -rf "$work"' EXIT
tabbin=$bin_b/../run/tabbin.pas
[ -f "$tabbin" ] || tabbin=$root/build/run/tabbin.pas

# Program and console answers of each run.
program_of() {
  case $1 in
    len4-10 | len4-11) echo lengthext4 ;;
    len5-8) echo lengthext5 ;;
    dim4) echo dimext4 ;;
    dim5) echo dimext5 ;;
    tools5 | tools7) echo codetools ;;
    *) echo "unknown run: $1" >&2; exit 2 ;;
  esac
}
answers_of() {
  case $1 in
    len4-10) printf '4\n3 3 1\n10 3 6\n1\ny\ny\n13\n' ;;
    len4-11) printf '4\n3 3 1\n11 3 6\n1\ny\ny\n13\n' ;;
    len5-8) printf '4\n3 3 1\n8 3 4\n1\ny\ny\n13\n' ;;
    dim4) printf '4\n10 3 6\n11 4 6\n1\ny\ny\n10\n' ;;
    dim5) printf '4\n8 3 4\n9 4 4\n1\ny\ny\n10\n' ;;
    tools5 | tools7) printf '3\n1\n\n15\n11\n' ;;
  esac
}

# count random [n,k] codes over GF(q) as code records, from a fixed seed.
random_codes() {
  awk -v count="$1" -v k="$2" -v n="$3" -v q="$4" 'BEGIN {
    srand(20261212)
    for (c = 1; c <= count; ++c) {
      printf "?%d %d %d r%d\n", k, n, q, c
      for (r = 1; r <= k; ++r) {
        row = ""
        for (t = 1; t <= n; ++t) row = row int(rand() * q)
        print row
      }
    }
  }'
}

# A directory per run and build with what the run reads at start.
prepare() {
  local run=$1 dir=$2
  mkdir -p "$dir"
  cp "$tabbin" "$dir/"
  case $run in
    dim4) cp "$work/input/10_3_6.4" "$dir/" ;;
    dim5) cp "$work/input/8_3_4.5" "$dir/" ;;
    tools5 | tools7)
      random_codes 2000 5 10 "${run#tools}" >"$dir/codes.txt"
      printf 'codes.txt\ncodes.txt_m\n?\n' >"$dir/conf0.TTT" ;;
  esac
}

one_run() {
  local run=$1 dir=$2 bin=$3
  rm -f "$dir/codes.txt_m"
  (cd "$dir" && answers_of "$run" | "$bin/$(program_of "$run")" >/dev/null 2>&1) || true
}

# CPU seconds (user + sys) of one run of the program.
timed_run() {
  local run=$1 dir=$2 bin=$3
  rm -f "$dir/codes.txt_m"
  answers_of "$run" >"$work/answers"
  (cd "$dir" && /usr/bin/time -f '%U %S' -o "$work/time" "$bin/$(program_of "$run")" <"$work/answers" \
    >/dev/null 2>&1) || true
  awk '{printf "%.3f\n", $1 + $2}' "$work/time"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# The inputs of the dimension runs.
mkdir -p "$work/input"
cp "$tabbin" "$work/input/"
for run in "${runs[@]}"; do
  case $run in
    dim4) [ -f "$work/input/10_3_6.4" ] || one_run len4-10 "$work/input" "$bin_b" ;;
    dim5) [ -f "$work/input/8_3_4.5" ] || one_run len5-8 "$work/input" "$bin_b" ;;
  esac
done

printf '%-8s %10s %10s %10s\n' run A_cpu_s B_cpu_s A/B
for run in "${runs[@]}"; do
  prepare "$run" "$work/$run-a"
  prepare "$run" "$work/$run-b"
  one_run "$run" "$work/$run-a" "$bin_a"  # warm-up of both
  one_run "$run" "$work/$run-b" "$bin_b"
  times_a=(); times_b=(); ratios=()
  for ((i = 0; i < repeats; i++)); do
    a=$(timed_run "$run" "$work/$run-a" "$bin_a")
    b=$(timed_run "$run" "$work/$run-b" "$bin_b")
    times_a+=("$a"); times_b+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.4f", (b > 0 ? a / b : 0)}')")
  done
  printf '%-8s %10s %10s %10s\n' "$run" "$(printf '%s\n' "${times_a[@]}" | median)" \
    "$(printf '%s\n' "${times_b[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
done
