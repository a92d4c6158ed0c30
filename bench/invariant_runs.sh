#!/usr/bin/env bash
# Times the tools program's classification with the invariants a user can choose in the
# isomorphism menu: two random [10,3] codes over GF(16) with general invariant 4 and with 5,
# and three random [13,4] codes over GF(9) with real automorphisms and general invariant 4.
# With two build directories the runs alternate and the median ratio A/B is printed (above 1
# means B is faster); see tools_classification_runs.sh, which does each run.
#
# Usage: bench/invariant_runs.sh [BIN_A [BIN_B [REPEATS]]]   (REPEATS default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run() {
  echo "$1"
  FIELDS=$2 N=$3 K=$4 SETTINGS=$5 "$here/tools_classification_runs.sh" "${A:-}" "${B:-}" "$repeats" "$6"
}
A=${1:-}
B=${2:-}
repeats=${3:-3}
run "general invariant 4" 16 10 3 '6\n4\n' 2
run "general invariant 5" 16 10 3 '6\n5\n' 2
run "real automorphisms, general invariant 4" 9 13 4 '6\n4\n9\n' 3
