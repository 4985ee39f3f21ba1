#include "host/loader.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace halvora::host {

LoadedModule load_module(const std::string& path) {
    LoadedModule loaded;
#ifdef _WIN32
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) throw std::runtime_error("Cannot load the module " + path + ": error " + std::to_string(GetLastError()));
    auto init = reinterpret_cast<halvora_module_init_fn>(GetProcAddress(handle, HALVORA_MODULE_INIT_SYMBOL));
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("Cannot load the module " + path + ": " + dlerror());
    auto init = reinterpret_cast<halvora_module_init_fn>(dlsym(handle, HALVORA_MODULE_INIT_SYMBOL));
#endif
    if (!init)
        throw std::runtime_error("The module " + path + " has no entry " + HALVORA_MODULE_INIT_SYMBOL);
    const halvora_module* module = init();
    if (!module || module->abi != HALVORA_MODULE_ABI || !module->main)
        throw std::runtime_error("The module " + path + " does not match this host");
    loaded.handle = reinterpret_cast<void*>(handle);
    loaded.module = module;
    return loaded;
}

std::string default_module_path() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string self(buffer, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + "halvora13_GUI.dll";
#else
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    std::string self = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("./halvora13");
    return self.substr(0, self.find_last_of('/') + 1) + "halvora13_GUI.so";
#endif
}

}  // namespace halvora::host
