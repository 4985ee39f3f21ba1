#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (g++)
# in a build folder of its own and runs the whole test suite once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${HALVORA_SANITIZE_BUILD_DIR:-$root/build-asan}"
"$root/tools/setup.sh"
# CI fails on any compiler warning; elsewhere a warning stays a warning.
werror=$([ "${CI:-}" = true ] && echo ON || echo OFF)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORA_SANITIZE=ON \
  -DHALVORA_BUILD_BENCH=OFF -DHALVORA_WARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# Process-lifetime caches of Qt, fontconfig, PLplot and the like are not ours to free.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
