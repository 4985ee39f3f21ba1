#!/usr/bin/env bash
# Runs a program on a fresh Xvfb display; exit 77 (skipped) when no X server can start.
command -v xvfb-run >/dev/null || { echo "xvfb-run not installed: skipped"; exit 77; }
args=(-a -s "-screen 0 1280x1024x24")
xvfb-run "${args[@]}" true >/dev/null 2>&1 || { echo "Xvfb cannot start here: skipped"; exit 77; }
export QT_QPA_PLATFORM=${XVFB_QT_PLATFORM:-xcb}
exec xvfb-run "${args[@]}" "$@"
