#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) in a build folder of
# their own and runs each for a bounded time, side by side, from a corpus of
# the small cases in fuzz/corpus, examples/ and the real exports. A crash
# leaves its input in $build/artifacts and fails the run: turn it into a
# regression test in the normal suite.
#   HALVORA_FUZZ_SECONDS  time per target (default 45)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${HALVORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${HALVORA_FUZZ_SECONDS:-45}"
fixtures="$root/../shared/fixtures/e2k"
"$root/tools/setup.sh"

# CI fails on any compiler warning; elsewhere a warning stays a warning.
werror=$([ "${CI:-}" = true ] && echo ON || echo OFF)
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVORA_FUZZ=ON -DHALVORA_BUILD_TESTS=OFF -DHALVORA_BUILD_BENCH=OFF -DHALVORA_WARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzz_all

# target  seed folders and files  dictionary
seeds() {
  case "$1" in
    etabs_reader|etabs_scan) echo "$root/fuzz/corpus/etabs $root/examples/tower.e2k $fixtures" ;;
    xlsx_reader|ground_workbook) echo "$root/fuzz/corpus/xlsx $root/examples/ground.xlsx" ;;
    value_decoder) echo "$root/fuzz/corpus/value" ;;
    standin_http) echo "$root/fuzz/corpus/http" ;;
    standin_call) echo "$root/fuzz/corpus/call" ;;
    cut_dump) echo "$root/fuzz/corpus/cuts" ;;
    proximity_report) echo "$root/fuzz/corpus/proximity" ;;
  esac
}
dict() {
  case "$1" in
    etabs_*) echo "-dict=$root/fuzz/etabs.dict" ;;
    value_decoder|standin_call) echo "-dict=$root/fuzz/json.dict" ;;
  esac
}

targets=()
for exe in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
mkdir -p "$build/artifacts"
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  for s in $(seeds "$t"); do
    [ -e "$s" ] || continue
    if [ -d "$s" ]; then find "$s" -maxdepth 1 -type f ! -name '*.md' -exec cp -f {} "$corpus/" \; ; else cp -f "$s" "$corpus/"; fi
  done
  # shellcheck disable=SC2046
  "$build/fuzz/fuzz_$t" "$corpus" $(dict "$t") -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 >"$build/fuzz_$t.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -m1 '^Done' "$build/fuzz_$t.log" || echo done)"
  else
    failed=1
    echo "fuzz $t: FAILED, see $build/fuzz_$t.log and $build/artifacts/$t-*" >&2
    grep -A20 -m1 'ERROR' "$build/fuzz_$t.log" >&2 || tail -20 "$build/fuzz_$t.log" >&2
  fi
done
exit "$failed"
