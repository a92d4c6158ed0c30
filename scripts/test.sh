#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for pkg in cmake g++ libgtest-dev libbenchmark-dev libgmp-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}"
fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test -j"$(nproc)" --output-on-failure
