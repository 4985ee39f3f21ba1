#!/usr/bin/env bash
# What a flood of invalid login shares costs a client that is logged in: the
# time of convert-cli's stages after the login (a whole conversion of the
# examples) without and with 16 connections sending shares that are no points
# of the curve, as fast as the stand-in answers. Loopback only. When run as
# root the flood comes from the user nobody, as another local user's would.
#   bench/e2e/login_flood.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: login_flood.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'kill "$standin_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'pw-%s\n' "$RANDOM$RANDOM" >"$work/pw"
"$build/standin/tervano-standin" --port 0 --password-file "$work/pw" >"$work/standin.out" 2>"$work/standin.err" &
standin_pid=$!
for _ in $(seq 100); do grep -q listening "$work/standin.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/standin.out")
user=()
[ "$(id -u)" = 0 ] && user=(--user 65534)

run() {
  local start=$SECONDS
  (cd "$work" && /usr/bin/time -f "%e" -o "$work/time" "$build/tools/convert-cli/convert-cli" \
    --etabs "$root/examples/tower.e2k" --ground "$root/examples/ground.xlsx" --port "$port" \
    --password-file "$work/pw" --no-pause >"$work/pane.txt" 2>/dev/null) || true
  echo "$1: $(cat "$work/time") s, $(grep -c 'completed successfully' "$work/pane.txt") tasks completed"
}
run "quiet"
"$build/tools/login-flood/login-flood" --port "$port" --per-second 0 --invalid-shares 16 --seconds 30 "${user[@]}" \
  >"$work/flood.out" 2>&1 &
sleep 1
run "under the flood"
wait
tail -n 1 "$work/flood.out"
