#!/usr/bin/env bash
# The Windows build, made and tried on Debian: mingw-w64 cross-compiles the
# dependencies from Debian's source packages and then the project; wine64 runs
# the tests.
#
#   tools/windows/cross.sh deps    dependencies into the cache (once; kept)
#   tools/windows/cross.sh build   the project without the window
#   tools/windows/cross.sh test    its tests under wine
#   tools/windows/cross.sh all     the three above (what CI runs)
#   tools/windows/cross.sh qt      Qt base for Windows, into a cache of its own
#   tools/windows/cross.sh interop a stand-in for Windows serves the Linux client,
#                                  a Linux stand-in the Windows client
#
# HALVORA_WINDOWS_CACHE (default build-windows-cache/) holds sources, the
# dependency prefix and the wine prefix; HALVORA_WINDOWS_BUILD (default
# build-windows/) the project's build. Each dependency carries a stamp with
# its Debian version, so a second run builds nothing again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/windows"
cache=${HALVORA_WINDOWS_CACHE:-$root/build-windows-cache}
build=${HALVORA_WINDOWS_BUILD:-$root/build-windows}
jobs=${HALVORA_JOBS:-$(nproc)}
prefix="$cache/prefix"
qt_prefix="$cache/qt/prefix"
mingw=x86_64-w64-mingw32
toolchain="$here/toolchain-mingw64.cmake"
export HALVORA_WINEPREFIX="$cache/wine"
export HALVORA_WINDOWS_PREFIX="$prefix"

log() { printf '[cross %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
timed() {
    local what=$1 start=$SECONDS
    shift
    "$@"
    log "$what: $((SECONDS - start)) s"
}

# Debian packages, once: the cross compiler, wine and the tools to unpack sources.
install_tools() {
    local need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
        wine64 dpkg-dev perl make cmake ninja-build pkg-config libboost-dev "$@")
    local missing=()
    for p in "${need[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# Source packages through a private source list: the system's lists stay untouched.
apt_private() {
    apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt/sources" \
        -o Dir::State::Lists="$cache/apt/lists" -o Debug::NoDropPrivs=true "$@"
}

fetch_lists() {
    [ -f "$cache/apt/lists.stamp" ] && return
    mkdir -p "$cache/apt/sources" "$cache/apt/lists/partial"
    local src
    for src in /etc/apt/sources.list.d/*.sources; do
        [ -e "$src" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$src" >"$cache/apt/sources/$(basename "$src")"
    done
    if [ -s /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$cache/apt/sources/system.list"
    fi
    apt_private update >/dev/null
    touch "$cache/apt/lists.stamp"
}

# Unpacks Debian's source package NAME (patches applied) and prints its folder.
source_dir() {
    local name=$1 dir="$cache/src/$1"
    if [ ! -f "$dir/.unpacked" ]; then
        fetch_lists
        rm -rf "$dir" && mkdir -p "$dir"
        # A security update's source can be missing from a mirror: fall back to the release.
        (cd "$dir" && { apt_private source --download-only "$name" >/dev/null 2>&1 ||
            apt_private source --download-only "$name/$(. /etc/os-release && echo "$VERSION_CODENAME")" >/dev/null 2>&1; })
        local dsc
        dsc=$(ls "$dir"/*.dsc | head -n 1)
        (cd "$dir" && dpkg-source --no-check -x "$(basename "$dsc")" tree >/dev/null 2>&1) || return 1
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}

debian_version() { sed -n 's/^Version: //p' "$cache/src/$1"/*.dsc | head -n 1; }

stamp_ok() { [ -f "$prefix/.stamps/$1" ] && [ "$(cat "$prefix/.stamps/$1")" = "$(debian_version "$1")" ]; }
stamp() { mkdir -p "$prefix/.stamps" && debian_version "$1" >"$prefix/.stamps/$1"; }

cmake_dep() {
    local name=$1
    shift
    local src
    src=$(source_dir "$name")
    stamp_ok "$name" && return
    log "building $name $(debian_version "$name")"
    rm -rf "$cache/work/$name" && mkdir -p "$cache/work"
    cmake -S "$src" -B "$cache/work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >"$cache/work/$name.log" 2>&1 ||
        { tail -n 30 "$cache/work/$name.log"; return 1; }
    cmake --build "$cache/work/$name" -j "$jobs" >>"$cache/work/$name.log" 2>&1 &&
        cmake --install "$cache/work/$name" >>"$cache/work/$name.log" 2>&1 ||
        { tail -n 30 "$cache/work/$name.log"; return 1; }
    stamp "$name"
}

openssl_dep() {
    local src
    src=$(source_dir openssl)
    stamp_ok openssl && return
    log "building openssl $(debian_version openssl)"
    rm -rf "$cache/work/openssl" && mkdir -p "$cache/work/openssl"
    (
        cd "$cache/work/openssl"
        "$src/Configure" mingw64 no-shared no-tests no-engine no-module \
            --cross-compile-prefix=$mingw- --prefix="$prefix" --libdir=lib >../openssl.log 2>&1
        make -j "$jobs" build_libs >>../openssl.log 2>&1
        make install_dev >>../openssl.log 2>&1
    ) || { tail -n 30 "$cache/work/openssl.log"; return 1; }
    stamp openssl
}

deps() {
    install_tools
    mkdir -p "$prefix/include"
    # Header-only and the same on every target: Boost from the system's headers.
    [ -e "$prefix/include/boost" ] || ln -s /usr/include/boost "$prefix/include/boost"
    cmake_dep pcre2 -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
    cmake_dep pugixml -DPUGIXML_BUILD_TESTS=OFF
    cmake_dep fmtlib -DFMT_TEST=OFF -DFMT_DOC=OFF
    cmake_dep nlohmann-json3 -DJSON_BuildTests=OFF
    cmake_dep googletest -Dgtest_disable_pthreads=OFF
    cmake_dep libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    # The tests' fake servers only.
    cmake_dep cpp-httplib -DHTTPLIB_COMPILE=ON -DHTTPLIB_REQUIRE_OPENSSL=OFF -DHTTPLIB_USE_OPENSSL_IF_AVAILABLE=OFF \
        -DHTTPLIB_USE_ZLIB_IF_AVAILABLE=OFF -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF
    # Debian's meson build writes this file; upstream's CMake build does not.
    cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$prefix
Name: cpp-httplib
Description: cpp-httplib for the target
Version: $(debian_version cpp-httplib)
Libs: -L\${prefix}/lib -lhttplib -lws2_32
Cflags: -I\${prefix}/include
PC
    cmake_dep qhull -DBUILD_APPLICATIONS=OFF -DBUILD_SHARED_LIBS=OFF
    cmake_dep libxlsxwriter -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF
    openssl_dep
    # CMake reads the plain Libs and Cflags: fold in what a static link needs,
    # and the defines without which the headers declare DLL imports.
    static_pc libzip -DZIP_STATIC
    static_pc libpcre2-8 -DPCRE2_STATIC
    static_pc xlsxwriter
}

static_pc() {
    local pc="$prefix/lib/pkgconfig/$1.pc" define=${2:-}
    grep -q '^# static' "$pc" && return
    local private
    private=$(sed -n 's/^Libs.private://p' "$pc")
    sed -i -e "s|^Libs:.*|& $private|" -e "s|^Cflags:.*|& $define|" "$pc"
    echo '# static' >>"$pc"
}

# Qt base for Windows from Debian's qt6-base, with the host's own Qt tools
# (moc, rcc, uic of qt6-base-dev-tools, the same version); only what the
# window needs, as DLLs beside the programs. Then QtKeychain over it.
qt() {
    install_tools qt6-base-dev qt6-base-dev-tools
    local src
    src=$(source_dir qt6-base)
    if [ ! -f "$qt_prefix/.stamps/qt6-base" ] || [ "$(cat "$qt_prefix/.stamps/qt6-base")" != "$(debian_version qt6-base)" ]; then
        log "building qt6-base $(debian_version qt6-base)"
        rm -rf "$cache/qt/work" && mkdir -p "$cache/qt"
        cmake -S "$src" -B "$cache/qt/work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= \
            -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
            -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=desktop \
            -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
            -DFEATURE_testlib=ON -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
            -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF \
            -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
            >"$cache/qt/configure.log" 2>&1 || { tail -n 40 "$cache/qt/configure.log"; return 1; }
        timed "qt6-base compile" cmake --build "$cache/qt/work" -j "$jobs" >"$cache/qt/build.log" 2>&1 ||
            { tail -n 40 "$cache/qt/build.log"; return 1; }
        cmake --install "$cache/qt/work" >>"$cache/qt/build.log" 2>&1
        mkdir -p "$qt_prefix/.stamps" && debian_version qt6-base >"$qt_prefix/.stamps/qt6-base"
    fi
    # The credential store's Windows backend. This machine's mirror lacks the
    # source tarball of Debian's qtkeychain; then it is left out.
    if ! src=$(source_dir qtkeychain); then
        log "qtkeychain: its source package cannot be fetched; left out"
    elif [ ! -f "$qt_prefix/.stamps/qtkeychain" ]; then
        log "building qtkeychain $(debian_version qtkeychain)"
        rm -rf "$cache/qt/keychain"
        cmake -S "$src" -B "$cache/qt/keychain" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= \
            -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$prefix;/usr/$mingw" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DBUILD_SHARED_LIBS=ON \
            >"$cache/qt/keychain.log" 2>&1 &&
            cmake --build "$cache/qt/keychain" -j "$jobs" >>"$cache/qt/keychain.log" 2>&1 &&
            cmake --install "$cache/qt/keychain" >>"$cache/qt/keychain.log" 2>&1 ||
            { tail -n 40 "$cache/qt/keychain.log"; return 1; }
        debian_version qtkeychain >"$qt_prefix/.stamps/qtkeychain"
    fi
}

wine_prefix() {
    # The first start builds the prefix; do it once, before tests start in parallel.
    if [ ! -f "$HALVORA_WINEPREFIX/.ready" ]; then
        log "creating the wine prefix"
        mkdir -p "$HALVORA_WINEPREFIX"
        "$here/wine-run" wineboot -i >/dev/null 2>&1 || true
        /usr/lib/wine/wineserver -w || true
        touch "$HALVORA_WINEPREFIX/.ready"
    fi
}

project() {
    wine_prefix
    # CI fails on any compiler warning; elsewhere a warning stays a warning.
    local werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" \
        -DHALVORA_BUILD_GUI=OFF -DHALVORA_BUILD_BENCH=OFF -DHALVORA_WARNINGS_AS_ERRORS="$werror" >/dev/null
    cmake --build "$build" -j "$jobs"
}

tests() {
    wine_prefix
    # Keep one wineserver up for the whole run instead of one per test.
    "$here/wine-run" cmd /c exit >/dev/null 2>&1 || true
    ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
}

# Starts a stand-in (the command and its arguments) with the password in its
# environment; its port is in standin_port once it listens, its pid in standin_pid.
start_standin() {
    local out="$cache/standin.$$.out"
    TERVANO_STANDIN_PASSWORD="$password" "$@" --port 0 >"$out" 2>&1 &
    standin_pid=$!
    local port=""
    for _ in $(seq 1 100); do
        port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$out")
        [ -n "$port" ] && break
        sleep 0.2
    done
    rm -f "$out"
    [ -n "$port" ] || { echo "cross: the stand-in did not start" >&2; return 1; }
    standin_port=$port
}

# Runs the client's tests against that port; they must run, not skip.
client_against() {
    local port=$1
    shift
    local out
    out=$(HALVORA_EXTERNAL_STANDIN_PORT=$port HALVORA_EXTERNAL_STANDIN_PASSWORD="$password" \
        "$@" --gtest_filter='ExternalServer.*' 2>&1) || { echo "$out"; return 1; }
    grep -q '\[  PASSED  \] 2 tests' <<<"$out" || { echo "$out"; return 1; }
}

# A stand-in built for Windows serves the Linux client, and the other way round.
interop() {
    local linux_build=${HALVORA_LINUX_BUILD:-$root/build}
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux_build" -j "$jobs" --target tervano-standin tervano_test >/dev/null
    wine_prefix
    password="interop-$RANDOM$RANDOM"
    start_standin "$here/wine-run" "$build/standin/tervano-standin.exe"
    client_against "$standin_port" "$linux_build/tests/tervano/tervano_test"
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    log "Windows stand-in, Linux client: passed"
    start_standin "$linux_build/standin/tervano-standin"
    client_against "$standin_port" "$here/wine-run" "$build/tests/tervano/tervano_test.exe"
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    log "Linux stand-in, Windows client: passed"
}

case "${1:-all}" in
    deps) timed deps deps ;;
    build) timed build project ;;
    test) shift; timed test tests "$@" ;;
    qt) timed deps deps && timed qt qt ;;
    interop) timed interop interop ;;
    all) timed deps deps && timed build project && timed test tests && timed interop interop ;;
    *) echo "usage: $0 deps|build|test|all|qt|interop" >&2; exit 2 ;;
esac
