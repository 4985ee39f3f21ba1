#!/usr/bin/env bash
# The real client is not locked out by a churn of connections that ask for a
# login challenge and never log in (100 a second, each held 3 s), loopback
# only:
#  1. from another local user (when run as root; the flood drops to nobody),
#     during five runs of the first stages and one whole conversion;
#  2. from the same user, started during a whole conversion: its logins of
#     the results stage (Input again, then Output) come from a client that
#     holds a session already.
#   tools/check-lockout.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: check-lockout.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # the flood's user only needs to run the program

password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "$password" >"$work/pw"
"$build/standin/tervano-standin" --port 0 --password-file "$work/pw" >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$work/standin.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/standin.out")
[ -n "$port" ] || { echo "check-lockout: the stand-in did not start"; exit 1; }

convert() {  # name, then convert-cli's stage options
  local name=$1
  shift
  if ! (cd "$work" && "$build/tools/convert-cli/convert-cli" --etabs "$root/examples/tower.e2k" \
        --ground "$root/examples/ground.xlsx" --port "$port" --password-file "$work/pw" --no-pause "$@" \
        >"$work/$name.txt" 2>"$work/$name.err"); then
    echo "check-lockout: $name failed:"
    grep -E '^Error' "$work/$name.txt" | head -5
    return 1
  fi
  echo "check-lockout: $name succeeded"
}

flood() {  # seconds, then login-flood's options
  local seconds=$1
  shift
  "$build/tools/login-flood/login-flood" --port "$port" --seconds "$seconds" --per-second 100 --hold-ms 3000 "$@" \
    >"$work/flood.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q flooding "$work/flood.out" && break; sleep 0.1; done
}

failed=0
if [ "$(id -u)" = 0 ]; then
  flood 120 --user 65534
  sleep 1  # its budget is empty and its connections wait in every slot
  for run in 1 2 3 4 5; do
    convert "another-user-$run" --stages parse_etabs,read_pile_data,-SOIL_LAYERS- || failed=1
  done
  convert another-user-whole || failed=1
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
else
  echo "check-lockout: not root, so no flood from another user (part 1 skipped)"
fi

# Part 2: the same user's flood starts once the first login is done.
(cd "$work" && "$build/tools/convert-cli/convert-cli" --etabs "$root/examples/tower.e2k" \
   --ground "$root/examples/ground.xlsx" --port "$port" --password-file "$work/pw" --no-pause \
   >"$work/same-user.txt" 2>"$work/same-user.err") &
cli=$!
pids+=($cli)
for _ in $(seq 200); do grep -q 'TERVANO connection established' "$work/same-user.txt" 2>/dev/null && break; sleep 0.05; done
flood 60
if wait "$cli" && grep -q '^get_your_output completed successfully!' "$work/same-user.txt"; then
  echo "check-lockout: same-user flood during a whole conversion: succeeded"
else
  echo "check-lockout: same-user flood during a whole conversion failed:"
  grep -E '^Error' "$work/same-user.txt" | head -5
  failed=1
fi
grep -c 'failed login' "$work/standin.err" | sed 's/^/check-lockout: lines of failed logins in the log: /'
exit "$failed"
