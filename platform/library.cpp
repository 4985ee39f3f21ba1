/*
 * Loads shared libraries, looks up their symbols and finds where the program and this code lie on
 * disk, with a Windows and a POSIX version of each function. Names go into Windows through
 * native_path as wide text, and module paths come back as UTF-8 or, for fopen, in the ANSI code
 * page. The handle that load_library returns is what find_symbol takes; no state is kept between
 * calls.
 */
#include "platform/library.h"

#include <stdexcept>

#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#endif

namespace halvora::platform {

#ifdef _WIN32

void* load_library(std::string_view utf8_path) {
    // No error dialog box: the caller reports the failure.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryW(native_path(utf8_path).c_str());
    // Read before SetErrorMode runs again, since a later system call may overwrite the thread's
    // last error.
    DWORD error = GetLastError();
    SetErrorMode(old_mode);
    if (!handle) throw std::runtime_error("error " + std::to_string(error));
    return reinterpret_cast<void*>(handle);
}

void* find_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {

// The file of a loaded module (nullptr: the program); empty on failure.
std::wstring module_file(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats: 260 characters, then 520, then 1040. A smaller result is the length
        // without the terminator.
        DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// WC_NO_BEST_FIT_CHARS makes a letter without an exact counterpart count as lost; otherwise a
// lookalike could replace it unnoticed and name a different file.
std::string ansi(const std::wstring& w, bool& lossy) {
    BOOL used_default = FALSE;
    // With no output buffer the call only measures; an empty name gives 0 and so an empty string.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, &used_default);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        &used_default);
    lossy = used_default != FALSE;
    return out;
}

}  // namespace

std::string program_path() { return utf8_name(std::filesystem::path(module_file(nullptr))); }

std::string own_folder_for_fopen() {
    HMODULE self = nullptr;
    // This function's own address identifies the module it is linked into. The reference count
    // stays unchanged, so there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&own_folder_for_fopen), &self))
        return {};
    std::wstring path = module_file(self);
    if (path.empty()) return {};
    std::wstring folder = std::filesystem::path(path).parent_path().native();
    bool lossy = false;
    std::string out = ansi(folder, lossy);
    if (!lossy) return out;
    std::wstring short_name(folder.size() + 1, L'\0');
    DWORD n = GetShortPathNameW(folder.c_str(), short_name.data(), static_cast<DWORD>(short_name.size()));
    // A result at or above the buffer size is the size needed, not a length; then, as on failure,
    // the first spelling is returned.
    if (n == 0 || n >= short_name.size()) return out;
    short_name.resize(n);
    return ansi(short_name, lossy);
}

#else

void* load_library(std::string_view utf8_path) {
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call. The
    // copy supplies the terminator that a string_view may lack.
    void* handle = dlopen(std::string(utf8_path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    return handle;
}

void* find_symbol(void* library, const char* name) { return dlsym(library, name); }

std::string program_path() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length it returns.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string own_folder_for_fopen() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&own_folder_for_fopen), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 || !map)
        return {};
    // The program's own entry has no name.
    std::string file = map->l_name && *map->l_name ? map->l_name : program_path();
    return std::filesystem::path(file).parent_path().native();
}

#endif

}  // namespace halvora::platform
