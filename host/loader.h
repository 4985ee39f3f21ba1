// Loads the module at run time and finds its entry.
#pragma once

#include <string>

#include "shell/module_entry.h"

namespace halvora::host {

struct LoadedModule {
    void* handle = nullptr;  // stays loaded for the life of the process
    const halvora_module* module = nullptr;
};

// Throws std::runtime_error naming the path and the loader's reason.
LoadedModule load_module(const std::string& path);

// The module file beside the running program.
std::string default_module_path();

}  // namespace halvora::host
