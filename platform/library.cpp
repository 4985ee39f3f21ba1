#include "platform/library.h"

#include <stdexcept>

#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace halvora::platform {

#ifdef _WIN32

void* load_library(std::string_view utf8_path) {
    // No error dialog box: the caller reports the failure.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryW(native_path(utf8_path).c_str());
    DWORD error = GetLastError();
    SetErrorMode(old_mode);
    if (!handle) throw std::runtime_error("error " + std::to_string(error));
    return reinterpret_cast<void*>(handle);
}

void* find_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string program_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return utf8_name(std::filesystem::path(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

#else

void* load_library(std::string_view utf8_path) {
    void* handle = dlopen(std::string(utf8_path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    return handle;
}

void* find_symbol(void* library, const char* name) { return dlsym(library, name); }

std::string program_path() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

#endif

}  // namespace halvora::platform
