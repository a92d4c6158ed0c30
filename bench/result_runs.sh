#!/usr/bin/env bash
# Runs a fixed set of runs of every program and field and keeps, per run, every file the run
# leaves, its console output (elapsed times masked), its standard error and its exit status.
# Two builds give identical directories when their results are identical:
#   bench/result_runs.sh BUILD_A/bin /tmp/a && bench/result_runs.sh BUILD_B/bin /tmp/b && diff -r /tmp/a /tmp/b
# Runs: length runs of GF(2)..GF(5) (plain, dual distance 3, column caps), dimension runs of
# GF(2)..GF(5) from those results, and tools runs over GF(2)..GF(16) (classification, real
# automorphisms, general invariant 4, weights) of random codes from fixed seeds and of the
# textbook codes.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd); out=$2; rm -rf "$out"; mkdir -p "$out"
run=$(cd "$bin/../run" && pwd)
random_codes() {  # count k n q seed
  awk -v count="$1" -v k="$2" -v n="$3" -v q="$4" -v seed="$5" 'BEGIN { srand(seed)
    for (c = 1; c <= count; ++c) { printf "?%d %d %d r%d\n", k, n, q, c
      for (r = 1; r <= k; ++r) { row = ""; for (t = 1; t <= n; ++t) { v = int(rand() * q); row = row sprintf("%c", 48 + v) } print row } } }'
}
one() {  # name program answers [setup-cmd]
  local name=$1 prog=$2 ans=$3 setup=${4:-}
  local d=$out/$name; mkdir -p "$d"; cp "$run/tabbin.pas" "$d/"
  [ -n "$setup" ] && (cd "$d" && eval "$setup")
  (cd "$d" && printf "$ans" | timeout 600 "$bin/$prog" >console.txt 2>stderr.txt; echo "rc=$?" >rc.txt)
  sed -i 's/Computational time is .*/TIME/; s/[0-9]*\.[0-9]* *sec.*/TIME/' "$d/console.txt"
}
cp_from() { cp "$out/$1/$2" .; }
tools_setup() { printf 'codes.txt\ncodes.txt_m\n?\n' >conf0.TTT; }
# length runs of every field
one len2 lengthext2 '4\n4 4 1\n12 4 4\n1\ny\ny\n16\n'
one len2dd lengthext2 '4\n4 4 1\n11 4 4\n5\n3\n1\ny\ny\n16\n'
one len3 lengthext3 '4\n3 3 1\n8 3 4\n1\ny\ny\n13\n'
one len3c lengthext3 '4\n3 3 1\n8 3 2\n3\n2\n1\n1\ny\ny\n13\n'
one len4 lengthext4 '4\n3 3 1\n9 3 6\n1\ny\ny\n13\n'
one len4c lengthext4 '4\n5 5 1\n8 5 2\n3\n2\n1\n1\n1\n1\ny\ny\n13\n'
one len5 lengthext5 '4\n3 3 1\n8 3 4\n1\ny\ny\n13\n'
one len5c lengthext5 '4\n6 4 2\n9 5 2\n3\n2\n1\n2\n9\n1\ny\ny\n13\n' "printf '?4 6 5 c\n100033\n010000\n001023\n000123\n' > 6_4_2.5"
# dimension runs from the length results
one dim2 dimext2 '4\n12 4 4\n13 5 4\n1\ny\ny\n13\n' "cp '$out/len2/12_4_4.2' ."
one dim3 dimext3 '4\n8 3 4\n9 4 4\n1\ny\ny\n10\n' "cp '$out/len3/8_3_4.3' ."
one dim4 dimext4 '4\n9 3 6\n10 4 6\n1\ny\ny\n10\n' "cp '$out/len4/9_3_6.4' ."
one dim5 dimext5 '4\n8 3 4\n9 4 4\n1\ny\ny\n10\n' "cp '$out/len5/8_3_4.5' ."
# tools: classification, real automorphisms, weights over several fields
for q in 2 3 4 5 7 9 16; do
  one tools$q codetools '3\n1\n\n15\n11\n' "random_codes 120 3 7 $q 7$q > codes.txt; tools_setup"
  one toolsreal$q codetools '3\n9\n1\n\n15\n11\n' "random_codes 40 3 6 $q 8$q > codes.txt; tools_setup"
done
for q in 2 3 4 5 7; do
  one weight$q codetools '1\n1\n\n2\ny\n\n12\n11\n' "random_codes 30 4 10 $q 9$q > codes.txt; tools_setup"
done
one textbook codetools '3\n1\n\n15\n11\n' "grep -v '^#' $root/tests/fixtures/textbook-codes.txt > codes.txt; tools_setup"
one textbookinv codetools '3\n6\n2\n9\n1\n\n15\n11\n' "grep -v '^#' $root/tests/fixtures/textbook-codes.txt > codes.txt; tools_setup"
for q in 4 5 9 16; do
  one toolsinv$q codetools '3\n6\n4\n9\n1\n\n15\n11\n' "random_codes 6 3 8 $q 6$q > codes.txt; tools_setup"
done
rm -f "$out"/*/tabbin.pas
