#!/usr/bin/env bash
# Peak memory of the two processes of a whole conversion: tervano-standin and
# convert-cli running every stage on one ETABS file with the examples' ground
# workbook. Prints the model's size, each process's peak resident memory and
# the time of each stage.
#   bench/e2e/peak_memory.sh BUILD_DIR [ETABS_FILE]   (default: a generated 100 MB model)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: peak_memory.sh BUILD_DIR [ETABS_FILE]}" && pwd)
work=$(mktemp -d)
trap 'kill "$standin_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
model="${2:-}"
if [ -z "$model" ]; then
  model="$work/generated.e2k"
  "$build/tools/gen-e2k/gen-e2k" "$model"
elif ! grep -q 'MATERIAL  *"C70"' "$model"; then
  # Real exports lack the material the openings' plates need, as the tests add it.
  cp "$model" "$work/model.e2k"
  printf '\n  MATERIAL  "C70"    TYPE "Concrete"    WEIGHTPERVOLUME 25\n  MATERIAL  "C70"    SYMTYPE "Isotropic"  E 41000000  U 0.2  A 1E-05\n' >>"$work/model.e2k"
  model="$work/model.e2k"
fi
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "$password" >"$work/pw"

"$build/standin/tervano-standin" --port 0 --password-file "$work/pw" >"$work/standin.out" 2>&1 &
standin_pid=$!
for _ in $(seq 100); do grep -q listening "$work/standin.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/standin.out")

# The working folder is the run's own: output.xlsx lands there.
(cd "$work" && /usr/bin/time -f "%M %e" -o "$work/cli.time" "$build/tools/convert-cli/convert-cli" \
  --etabs "$model" --ground "$root/examples/ground.xlsx" --port "$port" --password-file "$work/pw" \
  --no-pause >"$work/pane.txt" 2>"$work/stages.txt") || true
standin_peak=$(awk '/VmHWM/ {print $2}' "/proc/$standin_pid/status")
read -r cli_peak cli_seconds < <(tail -n 1 "$work/cli.time")

echo "model: $(stat -c %s "$model") bytes ($model)"
echo "convert-cli peak: $((cli_peak / 1024)) MiB, $cli_seconds s"
echo "tervano-standin peak: $((standin_peak / 1024)) MiB"
grep '^stage ' "$work/stages.txt"
grep -E '^Error in |^Conversion process completed' "$work/pane.txt" | head -5
