#!/usr/bin/env bash
# Times two whole extension runs, each in a fresh directory on the disk and in a memory
# directory, to show how much of a run's wall time goes to waiting on its work files:
#   length:    lengthext2, [4,4,1] -> [16,4,6] (742 codes)
#   dimension: dimext2, the 206 [12,4,4] codes -> [14,5,4]
#
# Usage: bench/extension_runs.sh [BIN_DIR [DISK_BASE [MEMORY_BASE [REPEATS]]]]
#   BIN_DIR      the deliverables (default build/bin beside this script's repository)
#   DISK_BASE    where the disk directory is made (default the repository's directory)
#   MEMORY_BASE  where the memory directory is made (default /dev/shm)
#   REPEATS      timed runs of each kind (default 3; the median is printed)
# One run in a single directory, for an outside timer:
#   bench/extension_runs.sh --one length|dimension DIR [BIN_DIR]
#   (DIR is prepared on the first call; later calls repeat the run in it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

length_input=$'4\n4 4 1\n16 4 6\n1\ny\ny\n16\n'
dimension_input=$'4\n12 4 4\n14 5 4\n1\ny\ny\n13\n'
seed_input=$'4\n4 4 1\n12 4 4\n1\ny\ny\n16\n'

# The files a run needs at start: the bit-count table and, for the dimension run, its input.
prepare() {
  local dir=$1 bin=$2
  mkdir -p "$dir"
  [ -f "$dir/tabbin.pas" ] || cp "$bin/../run/tabbin.pas" "$dir/"
  if [ ! -f "$dir/12_4_4.2" ]; then
    (cd "$dir" && printf '%s' "$seed_input" | "$bin/lengthext2" >/dev/null)
  fi
}

one_run() {
  local kind=$1 dir=$2 bin=$3
  case $kind in
    length) (cd "$dir" && printf '%s' "$length_input" | "$bin/lengthext2" >/dev/null) ;;
    dimension) (cd "$dir" && printf '%s' "$dimension_input" | "$bin/dimext2" >/dev/null) ;;
    *) echo "unknown run: $kind" >&2; exit 2 ;;
  esac
}

if [ "${1:-}" = "--one" ]; then
  kind=${2:?run kind}; dir=${3:?directory}; bin=${4:-$root/build/bin}
  prepare "$dir" "$bin"
  one_run "$kind" "$dir" "$bin"
  exit 0
fi

bin=${1:-$root/build/bin}
disk_base=${2:-$root}
memory_base=${3:-/dev/shm}
repeats=${4:-3}
bin=$(cd "$bin" && pwd)

disk_dir=$(mktemp -d "$disk_base/morvane-bench-XXXXXX")
memory_dir=$(mktemp -d "$memory_base/morvane-bench-XXXXXX")
trap 'rm -rf "$disk_dir" "$memory_dir"' EXIT

# Prints "wall user+sys" in seconds of one run (the program's children included).
timed_run() {
  local TIMEFORMAT='%R %U %S'
  { time one_run "$1" "$2" "$bin" 2>/dev/null; } 2>&1 | awk '{printf "%.3f %.3f\n", $1, $2 + $3}'
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

printf '%-10s %-7s %10s %10s\n' run place wall_s cpu_s
for kind in length dimension; do
  declare -A wall=()
  for place in disk memory; do
    dir=$disk_dir/$kind; [ $place = memory ] && dir=$memory_dir/$kind
    prepare "$dir" "$bin"
    one_run "$kind" "$dir" "$bin"  # warm-up: the work files of an earlier run are there, as in use
    walls=(); cpus=()
    for ((i = 0; i < repeats; i++)); do
      read -r w c < <(timed_run "$kind" "$dir")
      walls+=("$w"); cpus+=("$c")
    done
    wall[$place]=$(printf '%s\n' "${walls[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    printf '%-10s %-7s %10s %10s\n' "$kind" "$place" "${wall[$place]}" "$cpu"
  done
  awk -v d="${wall[disk]}" -v m="${wall[memory]}" -v k="$kind" \
    'BEGIN {printf "%-10s disk/memory wall ratio %.2f\n", k, (m > 0 ? d / m : 0)}'
  unset wall
done
