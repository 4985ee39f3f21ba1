#!/usr/bin/env bash
# The Windows build, made and tried on Debian: mingw-w64 cross-compiles the
# dependencies from Debian's source packages and then the project; wine64 runs
# the tests.
#
#   tools/windows/cross.sh deps    every dependency into the cache (once; kept), Qt's base
#                                  and QtKeychain included
#   tools/windows/cross.sh qt      Qt's base and QtKeychain alone
#   tools/windows/cross.sh build   the project, window and module included
#   tools/windows/cross.sh test    its tests under wine
#   tools/windows/cross.sh interop a stand-in for Windows serves the Linux client,
#                                  a Linux stand-in the Windows client
#   tools/windows/cross.sh road    the whole road on Windows, checked against the Linux
#                                  build in build/ (tools/test.sh makes it): whole-road.sh
#   tools/windows/cross.sh package the folder a Windows user copies, as an archive,
#                                  then tried in a fresh wine prefix without drive Z:
#   tools/windows/cross.sh all     all of the above in that order (what CI runs)
#
# HALVORA_WINDOWS_CACHE (default ~/.cache/halvora/windows, outside the clone,
# so a second CI run on the machine builds only the project) holds sources,
# the dependency prefix, Qt and the wine prefix; HALVORA_WINDOWS_BUILD
# (default build-windows/) the project's build. Each dependency carries a
# stamp with its Debian version, so a second run builds nothing again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/windows"
cache=${HALVORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvora/windows}
build=${HALVORA_WINDOWS_BUILD:-$root/build-windows}
jobs=${HALVORA_JOBS:-$(nproc)}
prefix="$cache/prefix"
qt_prefix="$cache/qt/prefix"
mingw=x86_64-w64-mingw32
toolchain="$here/toolchain-mingw64.cmake"
export HALVORA_WINEPREFIX=${HALVORA_WINEPREFIX:-$cache/wine}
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
        wine64 dpkg-dev perl make cmake ninja-build pkg-config libboost-dev meson libglib2.0-dev-bin
        fonts-wine zip unzip xvfb xauth x11-utils "$@")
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

release=$(. /etc/os-release && echo "$VERSION_CODENAME")
next_release=trixie

# Source packages through a private source list: the system's lists stay
# untouched. A second list, of the next suite alone, supplies the few sources
# this release lacks; apt's Default-Release pin cannot keep every other package
# on this release (apt 2.6 then finds no source for googletest at all).
apt_private() {
    local lists=$1
    shift
    apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt/$lists/sources" \
        -o Dir::State::Lists="$cache/apt/$lists/lists" -o Debug::NoDropPrivs=true "$@"
}

fetch_lists() {
    [ -f "$cache/apt/ready" ] && return
    rm -rf "$cache/apt" && mkdir -p "$cache/apt/system/sources" "$cache/apt/next/sources" \
        "$cache/apt/system/lists/partial" "$cache/apt/next/lists/partial"
    local src
    for src in /etc/apt/sources.list.d/*.sources; do
        [ -e "$src" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$src" >"$cache/apt/system/sources/$(basename "$src")"
    done
    if [ -s /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$cache/apt/system/sources/system.list"
    fi
    # The same mirror and keyring as the system's main suite.
    local uri="" key=""
    read -r uri key < <(cat "$cache/apt/system/sources"/*.sources 2>/dev/null | awk -v rel="$release" '
        /^URIs:/ {u = $2} /^Signed-By:/ {k = $2}
        /^Suites:/ {for (i = 2; i <= NF; i++) if ($i == rel) main = 1}
        /^$/ {if (main && u != "") {print u, k; exit} main = 0}
        END {if (main && u != "") print u, k}') || true
    if [ -z "$uri" ]; then
        uri=$(awk '$1 == "deb-src" && $2 !~ /^\[/ {print $2; exit}' "$cache/apt/system/sources/system.list" 2>/dev/null || true)
        key=/usr/share/keyrings/debian-archive-keyring.gpg
    fi
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
        "$uri" "$next_release" "$key" >"$cache/apt/next/sources/next.sources"
    apt_private system update >/dev/null 2>&1
    apt_private next update >/dev/null 2>&1
    touch "$cache/apt/ready"
}

# Unpacks Debian's source package NAME (patches applied) and prints its folder;
# SUITE, when it is the next release, is where it comes from instead.
source_dir() {
    local name=$1 suite=${2:-} dir="$cache/src/$1"
    if [ ! -f "$dir/.unpacked" ]; then
        fetch_lists
        rm -rf "$dir" && mkdir -p "$dir"
        # A security update's source can be missing from a mirror: fall back to the release.
        (cd "$dir" && if [ "$suite" = "$next_release" ]; then
            apt_private next source --download-only "$name" >/dev/null 2>&1
        else
            apt_private system source --download-only "$name" >/dev/null 2>&1 ||
                apt_private system source --download-only "$name/$release" >/dev/null 2>&1
        fi)
        local dsc
        dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -n 1)
        [ -n "$dsc" ] || { echo "cross: no source package $name${suite:+/$suite}" >&2; return 1; }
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

# zlib as Debian builds it for mingw-w64, its static library only: the
# programs then need no zlib1.dll, which a plain Windows lacks.
zlib_dep() {
    local version
    version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
    [ "$(cat "$prefix/.stamps/zlib" 2>/dev/null)" = "$version" ] && return
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/.stamps"
    cp /usr/$mingw/include/zlib.h /usr/$mingw/include/zconf.h "$prefix/include/"
    cp /usr/$mingw/lib/libz.a "$prefix/lib/"
    cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: ${version%%[-+]*}
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
    echo "$version" >"$prefix/.stamps/zlib"
}

deps() {
    install_tools
    mkdir -p "$prefix/include" "$cache/work"
    # Header-only and the same on every target: Boost from the system's headers.
    [ -e "$prefix/include/boost" ] || ln -s /usr/include/boost "$prefix/include/boost"
    zlib_dep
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
    # Written when it changes only: a newer one starts the project's CMake cache afresh.
    cat >"$cache/work/cpp-httplib.pc" <<PC
prefix=$prefix
Name: cpp-httplib
Description: cpp-httplib for the target
Version: $(debian_version cpp-httplib)
Libs: -L\${prefix}/lib -lhttplib -lws2_32
Cflags: -I\${prefix}/include
PC
    cmp -s "$cache/work/cpp-httplib.pc" "$prefix/lib/pkgconfig/cpp-httplib.pc" ||
        cp "$cache/work/cpp-httplib.pc" "$prefix/lib/pkgconfig/cpp-httplib.pc"
    cmake_dep qhull -DBUILD_APPLICATIONS=OFF -DBUILD_SHARED_LIBS=OFF
    openssl_dep
    # Its own MD5 would clash with OpenSSL's in one link.
    cmake_dep libxlsxwriter -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=ON
    # CMake reads the plain Libs and Cflags: fold in what a static link needs,
    # and the defines without which the headers declare DLL imports.
    static_pc libzip -DZIP_STATIC
    static_pc libpcre2-8 -DPCRE2_STATIC
    static_pc xlsxwriter
    # Its MD5 is OpenSSL's now.
    static_pc libcrypto
    grep -q '^Requires:.*libcrypto' "$prefix/lib/pkgconfig/xlsxwriter.pc" ||
        echo 'Requires: libcrypto' >>"$prefix/lib/pkgconfig/xlsxwriter.pc"
    plot_chain
}

static_pc() {
    local pc="$prefix/lib/pkgconfig/$1.pc" define=${2:-}
    [ -f "$pc" ] || return 0
    grep -q '^# static' "$pc" && return
    local private requires
    private=$(sed -n 's/^Libs.private://p' "$pc")
    requires=$(sed -n 's/^Requires.private://p' "$pc")
    sed -i -e "s|^Libs:.*|& $private|" -e "s|^Cflags:.*|& $define|" "$pc"
    if [ -n "$requires" ]; then
        if grep -q '^Requires:' "$pc"; then
            sed -i "s|^Requires:.*|&, $requires|; s|^Requires: *,|Requires:|" "$pc"
        else
            echo "Requires: $requires" >>"$pc"
        fi
    fi
    echo '# static' >>"$pc"
}

# The contour images' chain, all static on cairo's and pango's win32 backends
# (no fontconfig, no freetype): every library in the one prefix.
meson_cross() {
    local file="$cache/work/meson-cross.ini"
    mkdir -p "$cache/work"
    cat >"$file" <<INI
[binaries]
c = '$mingw-gcc-posix'
cpp = '$mingw-g++-posix'
ar = '$mingw-ar'
strip = '$mingw-strip'
windres = '$mingw-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig']

[built-in options]
c_args = ['-I$prefix/include']
cpp_args = ['-I$prefix/include']
c_link_args = ['-L$prefix/lib']
cpp_link_args = ['-L$prefix/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
INI
    echo "$file"
}

# NAME [SUITE] -- meson options
meson_dep() {
    local name=$1 suite="" src work
    shift
    [ "$1" = "--" ] || { suite=$1; shift; }
    shift
    src=$(source_dir "$name" "$suite")
    stamp_ok "$name" && return
    log "building $name $(debian_version "$name")"
    work="$cache/work/$name"
    rm -rf "$work" && mkdir -p "$work"
    {
        meson setup "$work/build" "$src" --cross-file "$(meson_cross)" --prefix="$prefix" --libdir=lib \
            --buildtype=release --default-library=static --wrap-mode=nodownload "$@" &&
            ninja -C "$work/build" -j "$jobs" && ninja -C "$work/build" install
    } >"$work.log" 2>&1 || { tail -n 30 "$work.log"; return 1; }
    stamp "$name"
}

# NAME -- configure options: an autotools source, built out of its tree;
# make_dir, when set, is the one folder of it that is built and installed.
autotools_dep() {
    local name=$1 src work
    shift 2
    src=$(source_dir "$name")
    stamp_ok "$name" && return
    log "building $name $(debian_version "$name")"
    work="$cache/work/$name"
    rm -rf "$work" && mkdir -p "$work"
    (
        cd "$work"
        PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" CPPFLAGS="-I$prefix/include" \
            LDFLAGS="-L$prefix/lib" "$src/configure" --host=$mingw --prefix="$prefix" --libdir="$prefix/lib" \
            --enable-static --disable-shared "$@" &&
            make -C "${make_dir:-.}" -j "$jobs" && make -C "${make_dir:-.}" install
    ) >"$work.log" 2>&1 || { tail -n 30 "$work.log"; return 1; }
    stamp "$name"
}

# glib asks for gettext; the module ships no catalogues, so messages stay as written.
intl_shim() {
    [ -f "$prefix/lib/libintl.a" ] && cat "$here/intl/"* | cmp -s - "$prefix/.stamps/intl" && return
    mkdir -p "$cache/work/intl" "$prefix/.stamps"
    $mingw-gcc-posix -O2 -c "$here/intl/intl.c" -o "$cache/work/intl/intl.o"
    rm -f "$prefix/lib/libintl.a"
    $mingw-ar rcs "$prefix/lib/libintl.a" "$cache/work/intl/intl.o"
    cp "$here/intl/libintl.h" "$prefix/include/"
    cat "$here/intl/"* >"$prefix/.stamps/intl"
}

cairo_dep() {
    local src
    src=$(source_dir cairo)
    stamp_ok cairo && return
    # Debian's patches touch configure.ac and Makefile.am: date every input
    # before the generated files, or make runs automake again.
    find "$src" -type f -exec touch -d '3 minutes ago' {} +
    touch -d '2 minutes ago' "$src/aclocal.m4"
    find "$src" \( -name configure -o -name Makefile.in -o -name config.h.in \) -exec touch -d '1 minute ago' {} +
    # mingw-w64 has no __memcpy_chk and friends to link against.
    sed -i 's/-D_FORTIFY_SOURCE=2//g' "$src/configure"
    # The library alone: its tests and tools want freetype.
    make_dir=src autotools_dep cairo -- --enable-win32 --enable-win32-font --enable-png --disable-xlib --disable-xcb \
        --disable-ft --disable-fc --disable-ps --disable-pdf --disable-svg --disable-script --disable-gobject \
        --disable-trace --disable-interpreter --disable-symbol-lookup --disable-gtk-doc --disable-valgrind \
        --disable-full-testing --enable-pthread=no
}

# PLplot runs three of its own programs while it builds: build them for this
# machine first, then let the cross build import them.
plplot_dep() {
    local src work
    src=$(source_dir plplot "$next_release")
    stamp_ok plplot && return
    log "building plplot $(debian_version plplot)"
    work="$cache/work/plplot"
    rm -rf "$work" && mkdir -p "$work"
    local common=(-DBUILD_SHARED_LIBS=OFF -DENABLE_DYNDRIVERS=OFF -DDEFAULT_NO_BINDINGS=ON
        -DDEFAULT_NO_QT_DEVICES=ON -DDEFAULT_NO_CAIRO_DEVICES=ON -DDEFAULT_NO_DEVICES=ON
        -DENABLE_qt=OFF -DENABLE_cxx=OFF -DENABLE_tcl=OFF -DENABLE_tk=OFF -DENABLE_wxwidgets=OFF
        -DENABLE_python=OFF -DENABLE_lua=OFF -DENABLE_ocaml=OFF -DENABLE_octave=OFF -DENABLE_java=OFF
        -DENABLE_fortran=OFF -DENABLE_d=OFF -DENABLE_ada=OFF -DENABLE_pyqt5=OFF
        -DPL_HAVE_QHULL=OFF -DWITH_CSA=OFF -DPL_HAVE_PTHREAD=OFF -DBUILD_TEST=OFF -DBUILD_DOC=OFF
        -DPLD_pngcairo=ON)
    {
        cmake -S "$src" -B "$work/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEFAULT_NO_DEVICES=ON \
            -DPLD_pngcairo=OFF -DPLD_null=ON "${common[@]:0:2}" &&
            cmake --build "$work/native" -j "$jobs" --target tai-utc-gen deltaT-gen plhershey-unicode-gen &&
            cmake -S "$src" -B "$work/cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
                -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= \
                -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_NATIVE_BINARY_DIR="$work/native" "${common[@]}" &&
            cmake --build "$work/cross" -j "$jobs" && cmake --install "$work/cross"
    } >"$work.log" 2>&1 || { tail -n 40 "$work.log"; return 1; }
    stamp plplot
}

# PLplot's own plplot.pc quotes its -L paths and names -lpthread.dll and
# -lz.dll: write one for the static libraries in the prefix instead.
plplot_pc() {
    local libs="" lib requires=""
    for lib in plplot qsastime csirocsa csironn; do
        [ -f "$prefix/lib/lib$lib.a" ] && libs+=" -l$lib"
    done
    for lib in pangocairo pangowin32 cairo-win32; do
        [ -f "$prefix/lib/pkgconfig/$lib.pc" ] && requires+=" $lib"
    done
    local version
    version=$(debian_version plplot)
    cat >"$prefix/lib/pkgconfig/plplot.pc" <<PC
prefix=$prefix
Name: PLplot
Description: Scientific plotting library, static, with its cairo devices
Version: ${version%%+*}
Requires:$requires
Libs: -L\${prefix}/lib$libs
Cflags: -I\${prefix}/include/plplot
PC
}

plot_chain() {
    cmake_dep libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
    static_pc libpng16
    autotools_dep libffi -- --disable-docs --disable-multi-os-directory
    static_pc libffi -DFFI_STATIC_BUILD
    intl_shim
    meson_dep glib2.0 -- -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dlibmount=disabled \
        -Dselinux=disabled -Dxattr=false -Dman=false -Dgtk_doc=false -Dsysprof=disabled -Dlibelf=disabled
    static_pc glib-2.0
    static_pc gobject-2.0
    meson_dep fribidi -- -Ddocs=false
    static_pc fribidi -DFRIBIDI_LIB_STATIC
    meson_dep harfbuzz -- -Dglib=enabled -Dgobject=disabled -Dcairo=disabled -Dicu=disabled \
        -Dgraphite=disabled -Dfreetype=disabled -Dgdi=enabled -Ddirectwrite=disabled -Dtests=disabled \
        -Dintrospection=disabled -Ddocs=disabled -Dbenchmark=disabled -Dchafa=disabled
    static_pc harfbuzz
    meson_dep pixman "$next_release" -- -Dtests=disabled -Ddemos=disabled -Dgtk=disabled -Dlibpng=disabled \
        -Dopenmp=disabled -Dtimers=false -Dgnuplot=false
    static_pc pixman-1
    cairo_dep
    static_pc cairo -DCAIRO_WIN32_STATIC_BUILD
    static_pc cairo-win32 -DCAIRO_WIN32_STATIC_BUILD
    meson_dep pango1.0 -- -Dintrospection=disabled -Dfontconfig=disabled -Dfreetype=disabled \
        -Dcairo=enabled -Dlibthai=disabled -Dxft=disabled -Dgtk_doc=false -Dinstall-tests=false \
        -Dsysprof=disabled
    static_pc pango
    static_pc pangocairo
    static_pc pangowin32
    plplot_dep
    plplot_pc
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
    # The credential store's Windows backend; bookworm's source lacks its tarball.
    src=$(source_dir qtkeychain "$next_release")
    if [ "$(cat "$qt_prefix/.stamps/qtkeychain" 2>/dev/null)" != "$(debian_version qtkeychain)" ]; then
        log "building qtkeychain $(debian_version qtkeychain)"
        # /utf-8 is MSVC's; mingw's g++ takes it for a file name.
        sed -i 's|^\( *\)add_definitions( /utf-8 -DUNICODE )|\1if(MSVC)\n\1    add_definitions( /utf-8 )\n\1endif()\n\1add_definitions( -DUNICODE )|' \
            "$src/qtkeychain/CMakeLists.txt"
        rm -rf "$cache/qt/keychain"
        cmake -S "$src" -B "$cache/qt/keychain" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" \
            -DHALVORA_WINDOWS_QT_PREFIX="$qt_prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= \
            -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DBUILD_SHARED_LIBS=ON \
            >"$cache/qt/keychain.log" 2>&1 &&
            cmake --build "$cache/qt/keychain" -j "$jobs" >>"$cache/qt/keychain.log" 2>&1 &&
            cmake --install "$cache/qt/keychain" >>"$cache/qt/keychain.log" 2>&1 ||
            { tail -n 40 "$cache/qt/keychain.log"; return 1; }
        debian_version qtkeychain >"$qt_prefix/.stamps/qtkeychain"
    fi
}

# Makes a wine prefix in DIR. Qt asks for "MS Shell Dlg", which wine maps to
# Tahoma: without it in the prefix wine falls back to any host font, even a
# symbol font.
new_wine_prefix() {
    local dir=$1
    mkdir -p "$dir"
    WINEPREFIX="$dir" "$here/wine-run" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$dir" /usr/lib/wine/wineserver -w || true
    mkdir -p "$dir/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$dir/drive_c/windows/Fonts/"
}

wine_prefix() {
    # The first start builds the prefix; do it once, before tests start in parallel.
    if [ ! -f "$HALVORA_WINEPREFIX/.ready" ]; then
        log "creating the wine prefix"
        new_wine_prefix "$HALVORA_WINEPREFIX"
        touch "$HALVORA_WINEPREFIX/.ready"
    fi
}

project() {
    wine_prefix
    # CMake keeps what pkg-config said: dependencies built since, start afresh.
    if [ -f "$build/CMakeCache.txt" ] &&
        [ -n "$(find "$prefix/.stamps" "$qt_prefix/.stamps" "$prefix/lib/pkgconfig" -newer "$build/CMakeCache.txt" 2>/dev/null)" ]; then
        rm -f "$build/CMakeCache.txt"
    fi
    # CI fails on any compiler warning; elsewhere a warning stays a warning.
    local werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHALVORA_WINDOWS_PREFIX="$prefix" \
        -DHALVORA_WINDOWS_QT_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DHALVORA_BUILD_BENCH=OFF \
        -DHALVORA_WARNINGS_AS_ERRORS="$werror" >/dev/null
    cmake --build "$build" -j "$jobs"
}

tests() {
    wine_prefix
    if (($#)); then
        ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
        return
    fi
    # Keep one wineserver up for the whole run instead of one per test.
    "$here/wine-run" cmd /c exit >/dev/null 2>&1 || true
    # The screenshot draws on an X display of its own; a wineserver that tests
    # started without one keeps its desktop on none, so it runs last, alone,
    # on a wineserver of its own.
    local window='^shell_screenshot_not_blank$' status=0
    ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$window" || status=$?
    WINEPREFIX="$HALVORA_WINEPREFIX" /usr/lib/wine/wineserver -k || true
    WINEPREFIX="$HALVORA_WINEPREFIX" /usr/lib/wine/wineserver -w || true
    ctest --test-dir "$build" --output-on-failure -R "$window" || status=$?
    return "$status"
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

stop_standin() {
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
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
    stop_standin
    log "Windows stand-in, Linux client: passed"
    start_standin "$linux_build/standin/tervano-standin"
    client_against "$standin_port" "$here/wine-run" "$build/tests/tervano/tervano_test.exe"
    stop_standin
    log "Linux stand-in, Windows client: passed"
}

# The folder a Windows user copies: the programs, the DLLs they import from
# the build (found by reading their imports), the Qt plugins, PLplot's data
# files and the icon; then the same as an archive.
shipped="halvora13-windows"
system_dlls=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d11 d3d12 d3d9 dnsapi dwmapi dwrite dxgi gdi32 imm32
    iphlpapi kernel32 mpr msimg32 msvcrt netapi32 ntdll ole32 oleaut32 opengl32 rpcrt4 secur32 setupapi shcore
    shell32 shlwapi user32 userenv usp10 uxtheme version winmm winspool.drv ws2_32 wtsapi32)

imports() { $mingw-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r'; }

is_system_dll() {
    local lower=${1,,}
    [[ $lower == api-ms-win-* || $lower == ext-ms-win-* ]] && return 0
    local name
    for name in "${system_dlls[@]}"; do
        [ "${lower%.dll}" = "$name" ] && return 0
    done
    return 1
}

package() {
    local out="$build/$shipped"
    rm -rf "$out" "$out.zip" && mkdir -p "$out/platforms" "$out/styles" "$out/imageformats"
    cp "$build/bin/halvora13.exe" "$build/bin/halvora13_GUI.dll" "$build/tools/convert-cli/convert-cli.exe" "$out/"
    cp "$qt_prefix/plugins/platforms/qwindows.dll" "$out/platforms/"
    cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
    # The window's icon is an .ico file.
    cp "$qt_prefix/plugins/imageformats/qico.dll" "$out/imageformats/"
    local data
    data=$(dirname "$(find "$prefix/share" -name plstnd5.fnt | head -n 1)")
    cp "$data/plstnd5.fnt" "$data/plxtnd5.fnt" "$data/cmap0_default.pal" "$data/cmap1_default.pal" "$out/"
    if [ -f "$root/logo_kelvarn_32x32.ico" ]; then
        cp "$root/logo_kelvarn_32x32.ico" "$out/"
    else
        log "package: logo_kelvarn_32x32.ico is not in the repository yet; left out"
    fi
    # Every DLL the shipped files import from the build, until nothing new is named.
    local changed=1 file dll found
    while ((changed)); do
        changed=0
        while read -r file; do
            while read -r dll; do
                is_system_dll "$dll" && continue
                [ -n "$(find "$out" -maxdepth 1 -iname "$dll")" ] && continue
                found=$(find "$qt_prefix/bin" "$prefix/bin" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n 1)
                [ -n "$found" ] || continue
                cp "$found" "$out/"
                changed=1
            done < <(imports "$file")
        done < <(find "$out" -iname '*.exe' -o -iname '*.dll')
    done
    check_imports "$out"
    (cd "$build" && zip -qr "$shipped.zip" "$shipped")
    log "package: $build/$shipped.zip"
}

# Each import of every shipped .exe and .dll lies in the folder or is a DLL
# that every Windows system has.
check_imports() {
    local out=$1 file dll bad=0
    while read -r file; do
        while read -r dll; do
            is_system_dll "$dll" && continue
            [ -n "$(find "$out" -maxdepth 1 -iname "$dll")" ] && continue
            echo "cross: ${file#"$out"/} imports $dll, which is neither in the folder nor on every Windows" >&2
            bad=1
        done < <(imports "$file")
    done < <(find "$out" -iname '*.exe' -o -iname '*.dll')
    return $bad
}

# The folder in a fresh wine prefix without drive Z:, so that nothing of this
# machine's file system is reachable: convert-cli.exe converts the examples
# against a Linux stand-in, and halvora13.exe opens its window.
package_try() {
    local linux_build=${HALVORA_LINUX_BUILD:-$root/build}
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux_build" -j "$jobs" --target tervano-standin >/dev/null
    local plain="$cache/work/wine-plain"
    rm -rf "$plain"
    new_wine_prefix "$plain"
    rm -f "$plain/dosdevices/z:"
    cp -r "$build/$shipped" "$plain/drive_c/$shipped"
    mkdir -p "$plain/drive_c/work"
    cp "$root/examples/tower.e2k" "$root/examples/ground.xlsx" "$plain/drive_c/work/"
    password="plain-$RANDOM$RANDOM"
    start_standin "$linux_build/standin/tervano-standin"
    local status=0
    (cd "$plain/drive_c/work" && WINEPREFIX="$plain" TERVANO_PASSWORD="$password" "$here/wine-run" \
        "C:\\$shipped\\convert-cli.exe" --etabs 'C:\work\tower.e2k' --ground 'C:\work\ground.xlsx' \
        --port "$standin_port" --no-pause >"$cache/work/plain-convert.log" 2>&1) || status=$?
    if ((status)) || ! unzip -l "$plain/drive_c/work/output.xlsx" | grep -q 'xl/media/'; then
        tail -n 20 "$cache/work/plain-convert.log"
        echo "cross: convert-cli.exe from the folder failed (status $status)" >&2
        stop_standin
        return 1
    fi
    log "package: convert-cli.exe from the folder wrote output.xlsx with its images"
    window_opens "$plain" || { stop_standin; return 1; }
    stop_standin
    WINEPREFIX="$plain" /usr/lib/wine/wineserver -k || true
}

# halvora13.exe from the folder, under Xvfb, until its window is mapped.
window_opens() {
    local plain=$1 display="" fd_file="$cache/work/plain-display"
    # A wineserver left from a program started without a display keeps its
    # desktop there: the window would open on none.
    WINEPREFIX="$plain" /usr/lib/wine/wineserver -k || true
    WINEPREFIX="$plain" /usr/lib/wine/wineserver -w || true
    # Xvfb picks a free display and names it once it is ready.
    rm -f "$fd_file"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    local xvfb=$!
    for _ in $(seq 1 100); do
        display=$(tr -dc 0-9 <"$fd_file" 2>/dev/null || true)
        [ -n "$display" ] && break
        sleep 0.1
    done
    [ -n "$display" ] || { echo "cross: Xvfb did not start" >&2; return 1; }
    display=":$display"
    (cd "$plain/drive_c/work" && DISPLAY=$display WINEPREFIX="$plain" "$here/wine-run" \
        "C:\\$shipped\\halvora13.exe" >"$cache/work/plain-window.log" 2>&1) &
    local program=$! opened=0
    for _ in $(seq 1 600); do
        # Whole, not piped into grep -q: under pipefail its early exit fails the test.
        if [[ $(DISPLAY=$display xwininfo -root -tree 2>/dev/null) == *'"ETABS to TERVANO Converter"'* ]]; then
            opened=1
            break
        fi
        kill -0 "$program" 2>/dev/null || break
        sleep 0.2
    done
    WINEPREFIX="$plain" /usr/lib/wine/wineserver -k || true
    wait "$program" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    if ((opened)); then
        log "package: halvora13.exe from the folder opened its window"
        return 0
    fi
    tail -n 20 "$cache/work/plain-window.log"
    echo "cross: halvora13.exe from the folder opened no window" >&2
    return 1
}

# convert-cli.exe and the window, each against a Linux and a Windows stand-in,
# give the same workbooks as the Linux build.
road() {
    wine_prefix
    HALVORA_LINUX_BUILD=${HALVORA_BUILD_DIR:-$root/build} HALVORA_WINDOWS_BUILD="$build" bash "$here/whole-road.sh"
}

# One step after another, each on its own line: a failing step then stops the run.
# The last line runs it, so the file can change on disk while a step runs.
main() {
    case "${1:-all}" in
        deps)
            timed deps deps
            timed qt qt
            ;;
        qt) timed qt qt ;;
        build) timed build project ;;
        test) shift; timed test tests "$@" ;;
        interop) timed interop interop ;;
        road) timed road road ;;
        package)
            timed package package
            timed "package tried" package_try
            ;;
        all)
            timed deps deps
            timed qt qt
            timed build project
            timed test tests
            timed interop interop
            timed road road
            timed package package
            timed "package tried" package_try
            ;;
        *) echo "usage: $0 deps|qt|build|test|interop|road|package|all" >&2; exit 2 ;;
    esac
}
main "$@"; exit $?
