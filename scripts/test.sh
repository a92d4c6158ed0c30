#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks) and runs every test; then builds the programs
# and tests again with the sanitizers and runs every test once more.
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
# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, at the
# optimisation level of the release build, where the checks see the most (the sanitizer flags
# keep debug information for readable reports). A fault aborts the process (SIGABRT), so a
# program's own status 1 is never taken for it.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DMORVANE_SANITIZE=ON -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j"$(nproc)" --output-on-failure
