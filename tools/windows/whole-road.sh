#!/usr/bin/env bash
# The whole road on Windows, checked against the same road on Linux: a full
# conversion of examples/ through convert-cli.exe, and through the window that
# host_road.exe opens by loading halvora13_GUI.dll as halvora13.exe does (under
# wine, on a fresh Xvfb display), each against a Linux stand-in and a Windows
# one. Every output.xlsx must hold the same sheets and the same cells, byte for
# byte, as the Linux build's, and one image on each contour sheet.
#
#   tools/windows/whole-road.sh    (after cross.sh build, with the Linux build in build/)
#
# HALVORA_LINUX_BUILD and HALVORA_WINDOWS_BUILD name the two builds. The window
# talks to port 10000, as the converter does: it must be free.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/windows"
linux=${HALVORA_LINUX_BUILD:-$root/build}
win=${HALVORA_WINDOWS_BUILD:-$root/build-windows}
examples="$root/examples"
password="road-$RANDOM$RANDOM"
work=$(mktemp -d)
standin_pid=""
xvfb_pid=""
failures=0

log() { printf '[road %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
stop_standin() {
    [ -n "$standin_pid" ] || return 0
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    standin_pid=""
}
trap 'stop_standin; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT

for program in "$linux/bin/host_road" "$linux/tools/convert-cli/convert-cli" "$win/bin/host_road.exe"; do
    [ -x "$program" ] || { echo "road: $program is missing: make both builds first" >&2; exit 1; }
done

# Qt's DLLs for the Windows programs: the bin folder of the Qt the build used.
qt_dir=$(sed -n 's/^Qt6_DIR:PATH=//p' "$win/CMakeCache.txt")
[ -n "$qt_dir" ] || { echo "road: $win was built without the window" >&2; exit 1; }
export WINEPATH="Z:$(cd "$qt_dir/../../../bin" && pwd)"
export HALVORA_WINEPREFIX=${HALVORA_WINEPREFIX:-${HALVORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvora/windows}/wine}

# start_standin PORT COMMAND...: the stand-in with the password in its
# environment; returns once it listens, its port in standin_port.
start_standin() {
    local want=$1 out="$work/standin.out"
    shift
    TERVANO_STANDIN_PASSWORD="$password" "$@" --port "$want" >"$out" 2>&1 9>&- &
    standin_pid=$!
    standin_port=""
    for _ in $(seq 1 300); do
        standin_port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$out")
        [ -n "$standin_port" ] && return 0
        kill -0 "$standin_pid" 2>/dev/null || break
        sleep 0.2
    done
    cat "$out" >&2
    echo "road: the stand-in did not start on port $want" >&2
    return 1
}

# same_workbook REFERENCE OTHER NAME: the same sheets, cells and strings byte
# for byte, and as many contour images, each in its sheet's drawing.
same_workbook() {
    local ref=$1 got=$2 name=$3 problem="" sheets=0 images=0
    [ -f "$got" ] || problem="no output.xlsx"
    if [ -z "$problem" ]; then
        local parts
        parts=$(unzip -Z1 "$ref" | grep -E '^xl/(worksheets/sheet[0-9]+\.xml|sharedStrings\.xml|workbook\.xml)$' | sort)
        [ "$parts" = "$(unzip -Z1 "$got" | grep -E '^xl/(worksheets/sheet[0-9]+\.xml|sharedStrings\.xml|workbook\.xml)$' | sort)" ] ||
            problem="other sheets"
        for part in $parts; do
            cmp -s <(unzip -p "$ref" "$part") <(unzip -p "$got" "$part") || problem="$problem $part differs"
        done
        local drawn
        sheets=$(unzip -Z1 "$got" | grep -cE '^xl/worksheets/sheet[0-9]+\.xml$' || true)
        images=$(unzip -Z1 "$got" | grep -cE '^xl/media/.*\.png$' || true)
        drawn=0
        for d in $(unzip -Z1 "$got" | grep -E '^xl/drawings/drawing[0-9]+\.xml$'); do
            unzip -p "$got" "$d" | grep -q 'r:embed' && drawn=$((drawn + 1))
        done
        [ "$images" -eq $((sheets - 1)) ] && [ "$drawn" -eq "$images" ] ||
            problem="$problem $images images in $drawn drawings for $sheets sheets"
    fi
    if [ -n "$problem" ]; then
        # What the run printed tells a missing workbook's cause.
        [ -f "$got" ] || tail -n 20 "$(dirname "$got")/run.log" 2>/dev/null || true
        log "$name: FAILED:$problem"
        failures=$((failures + 1))
    else
        log "$name: the same workbook as on Linux ($sheets sheets, $images images)"
    fi
}

# One X display for the Windows window runs. Xvfb picks a free display itself
# and names it once it is ready: xvfb-run -a can pick one that another run on
# the machine is taking at the same moment.
start_display() {
    local fd_file="$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >"$work/xvfb.log" 2>&1 9>&- &
    xvfb_pid=$!
    display=""
    for _ in $(seq 1 100); do
        display=$(tr -dc 0-9 <"$fd_file" 2>/dev/null || true)
        [ -n "$display" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/xvfb.log" >&2
    echo "road: Xvfb did not start" >&2
    return 1
}

# The window talks to port 10000: a stand-in of an earlier run that is still
# closing, or any other program there, would take its calls. Runs of this
# script on one machine (two CI runs at once) take turns; for anything else
# there, wait until nothing listens: a line with local port 2710 (hex) in
# state 0A.
lock=/tmp/halvora-port-10000.lock
# Every program started here closes the lock's descriptor: a wineserver
# outliving the run would keep the lock.
if { exec 9>>"$lock"; } 2>/dev/null; then
    flock -w 1200 9 || { echo "road: another run held port 10000 for 20 minutes" >&2; exit 1; }
fi
port_free() {
    for _ in $(seq 1 150); do
        awk '$2 ~ /:2710$/ && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp /proc/net/tcp6 || return 0
        sleep 0.2
    done
    echo "road: port 10000 is taken by another program; the window needs it" >&2
    return 1
}

# convert_cli DIR PROGRAM...: one run of every stage into DIR/output.xlsx.
convert_cli() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && TERVANO_PASSWORD="$password" "$@" --etabs "$examples/tower.e2k" \
        --ground "$examples/ground.xlsx" --no-pause --port "$standin_port" >run.log 2>&1 9>&-) ||
        { tail -n 20 "$dir/run.log"; log "$(basename "$dir"): the run failed"; failures=$((failures + 1)); }
}

# window DIR PROGRAM...: host_road's conversion in the window, into DIR/output.xlsx.
window() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && TERVANO_PASSWORD="$password" timeout 480 "$@" "$examples/tower.e2k" "$examples/ground.xlsx" >run.log 2>&1 9>&-) ||
        { tail -n 20 "$dir/run.log"; log "$(basename "$dir"): the window's run failed"; failures=$((failures + 1)); }
}

linux_standin="$linux/standin/tervano-standin"
win_standin=("$here/wine-run" "$win/standin/tervano-standin.exe")

start_display
log "the Linux references"
start_standin 0 "$linux_standin"
convert_cli "$work/linux-cli" "$linux/tools/convert-cli/convert-cli"
stop_standin
port_free
start_standin 10000 "$linux_standin"
window "$work/linux-window" env QT_QPA_PLATFORM=offscreen "$linux/bin/host_road" "$linux/bin/halvora13_GUI.so"
stop_standin

for server in linux windows; do
    log "convert-cli.exe and the window against the $server stand-in"
    if [ $server = linux ]; then start_standin 0 "$linux_standin"; else start_standin 0 "${win_standin[@]}"; fi
    convert_cli "$work/cli-$server" "$here/wine-run" "$win/tools/convert-cli/convert-cli.exe"
    stop_standin
    same_workbook "$work/linux-cli/output.xlsx" "$work/cli-$server/output.xlsx" "convert-cli.exe, $server stand-in"
    port_free
    if [ $server = linux ]; then start_standin 10000 "$linux_standin"; else start_standin 10000 "${win_standin[@]}"; fi
    window "$work/window-$server" env DISPLAY=":$display" QT_QPA_PLATFORM=windows "$here/wine-run" \
        "$win/bin/host_road.exe" "$win/bin/halvora13_GUI.dll"
    stop_standin
    same_workbook "$work/linux-window/output.xlsx" "$work/window-$server/output.xlsx" "the window, $server stand-in"
done

((failures == 0)) || { log "$failures failed"; exit 1; }
log "passed"
