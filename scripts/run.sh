#!/usr/bin/env bash
# Builds the suite and starts one deliverable (dimext2..5, lengthext2..5, codetools) in the
# ready working directory build/run, which holds the files the programs need at start.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/run.sh DELIVERABLE (dimext2..5, lengthext2..5, codetools)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target "$name" run_dir >/dev/null
cd build/run
exec ../bin/"$name"
