/*
 * Turns a path into a checked module: load the library, look up its init function, call it, and
 * compare the description it returns with this host. Each failed step throws with the path in the
 * message.
 */
#include "host/loader.h"

#include <stdexcept>

#include "platform/library.h"

namespace halvora::host {

LoadedModule load_module(const std::string& path) {
    LoadedModule loaded;
    void* handle = nullptr;
    try {
        handle = platform::load_library(path);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Cannot load the module " + path + ": " + e.what());
    }
    auto init = reinterpret_cast<halvora_module_init_fn>(platform::find_symbol(handle, HALVORA_MODULE_INIT_SYMBOL));
    if (!init)
        throw std::runtime_error("The module " + path + " has no entry " + HALVORA_MODULE_INIT_SYMBOL);
    const halvora_module* module = init();
    // The null test must come first, and main is required because the host calls it without a
    // further check.
    if (!module || module->abi != HALVORA_MODULE_ABI || !module->main)
        throw std::runtime_error("The module " + path + " does not match this host");
    loaded.handle = handle;
    loaded.module = module;
    return loaded;
}

std::string default_module_path() {
#ifdef _WIN32
    const char* name = "halvora13_GUI.dll";
#else
    const char* name = "halvora13_GUI.so";
#endif
    std::string self = platform::program_path();
    if (self.empty()) return std::string("./") + name;
    // Without a separator, npos + 1 wraps to 0 and the bare name remains; "/opt/app/halvora13"
    // gives the folder "/opt/app/".
    return self.substr(0, self.find_last_of("\\/") + 1) + name;
}

}  // namespace halvora::host
