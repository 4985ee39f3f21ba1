#!/usr/bin/env bash
# The password setting through a real Secret Service keyring, stored with the
# README's command. Exit 77 (skipped) when the keyring tools are not installed.
set -u
probe=$1
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
# No store reachable: the setting is empty.
env -u DBUS_SESSION_BUS_ADDRESS "$probe" "" || exit 1
# A keyring of its own, created unlocked, in a folder removed afterwards.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export probe HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  eval "$(printf "%s" unlock | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || exit 77
  "$probe" "" || exit 1   # a keyring without the entry
  printf "%s" "stored-pw" | secret-tool store --label="halvora scripting_password" \
    xdg:schema org.qt.keychain server halvora user scripting_password type plaintext || exit 77
  # A keyring that stops answering: the setting is empty once the wait is over,
  # and the answer that comes after it must not take the program down.
  # Only the keyring processes of this session, found by its runtime folder.
  kpids=()
  for p in $(pgrep gnome-keyring-d); do
    cat "/proc/$p/environ" 2>/dev/null | tr "\0" "\n" | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && kpids+=("$p")
  done
  [ "${#kpids[@]}" -gt 0 ] || exit 77
  kill -STOP "${kpids[@]}"
  ( sleep 1; kill -CONT "${kpids[@]}" ) &
  "$probe" "" 300 2500 || exit 1
  "$probe" "stored-pw"
' 2>&1 | grep -v -E "Failed to set fd limit|SystemPrompter|cannot open display|^$"
exit "${PIPESTATUS[0]}"
