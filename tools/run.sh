#!/usr/bin/env bash
# Installs what is missing, builds the converter, starts the stand-in TERVANO
# server on 127.0.0.1:10000 and opens the window. Closing the window stops the
# stand-in. The stand-in's password is asked once without echo, or taken from
# TERVANO_STANDIN_PASSWORD; it is handed over through a pipe, never printed,
# put on a command line or written to a file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${HALVORA_APP_BUILD_DIR:-$root/build-app}"

"$root/tools/setup.sh"
# A build of its own without tests, so a half-written test never blocks the app.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVORA_BUILD_TESTS=OFF -DHALVORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target halvora13 halvora13_GUI tervano-standin

standin=$(find "$build" -type f -name tervano-standin -perm -u+x | head -n 1)
host="$build/bin/halvora13"
[ -n "$standin" ] || { echo "run.sh: tervano-standin was not built" >&2; exit 1; }

password="${TERVANO_STANDIN_PASSWORD:-}"
unset TERVANO_STANDIN_PASSWORD
if [ -z "$password" ]; then
  # A closed or empty input must reach the message below, not end the script silently.
  read -r -s -p "Password for the stand-in TERVANO server: " password || true
  echo
fi
[ -n "$password" ] || { echo "run.sh: no password given" >&2; exit 1; }

# The password file is a pipe from a shell builtin: nothing on disk, nothing in ps.
coproc STANDIN { exec "$standin" --port 10000 --password-file <(printf '%s\n' "$password"); }
standin_pid=$STANDIN_PID
password=""
stop_standin() {
  if kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
}
trap stop_standin EXIT INT TERM HUP

if ! read -r -t 20 line <&"${STANDIN[0]}"; then
  echo "run.sh: the stand-in TERVANO server did not start (is port 10000 in use?)" >&2
  exit 1
fi
echo "$line"

"$host"
