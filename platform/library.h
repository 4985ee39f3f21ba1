// Loading a shared library at run time: dlopen here, LoadLibraryW on Windows.
#pragma once

#include <string>
#include <string_view>

namespace halvora::platform {

// The library's handle; throws std::runtime_error with the loader's reason.
// The library stays loaded for the life of the process.
void* load_library(std::string_view utf8_path);

// nullptr when the library has no such exported symbol.
void* find_symbol(void* library, const char* name);

// The running program's own file, as UTF-8.
std::string program_path();

// The folder of the file this code is linked into (the loadable module when
// it is in one, otherwise the program), spelt for a C library's fopen: on
// Windows in the ANSI code page, as its short name where a letter does not fit.
std::string own_folder_for_fopen();

}  // namespace halvora::platform
