# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads, so
# std::thread works) against the dependencies that tools/windows/cross.sh
# builds into HALVORA_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(HALVORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HALVORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HALVORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HALVORA_MINGW}-windres)

# try_compile projects read this file again without the cache: keep the
# prefixes in the environment too. Qt for Windows has one of its own (cross.sh qt).
foreach(var HALVORA_WINDOWS_PREFIX HALVORA_WINDOWS_QT_PREFIX)
  if(${var})
    set(ENV{${var}} "${${var}}")
  else()
    set(${var} "$ENV{${var}}")
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${var})
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/${HALVORA_MINGW} ${HALVORA_WINDOWS_PREFIX} ${HALVORA_WINDOWS_QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${HALVORA_WINDOWS_PREFIX}/lib/pkgconfig:${HALVORA_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Everything static: the programs then run from any folder, and under wine,
# without a runtime DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

# Test discovery and ctest start the Windows programs through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
