#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
build="${HALVORA_BUILD_DIR:-$root/build}"
# CI fails on any compiler warning; elsewhere a warning stays a warning.
werror=$([ "${CI:-}" = true ] && echo ON || echo OFF)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORA_WARNINGS_AS_ERRORS="$werror"
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
