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

}  // namespace halvora::platform
