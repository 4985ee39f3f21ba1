// halvora13: loads the converter module and runs its window.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/loader.h"

int main(int argc, char** argv) {
    try {
        std::string path = argc > 1 ? argv[1] : halvora::host::default_module_path();
        halvora::host::LoadedModule loaded = halvora::host::load_module(path);
        loaded.module->main();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvora13: %s\n", e.what());
        return 1;
    }
    std::fflush(nullptr);
    // A task abandoned by closing its window may still be running: end without
    // running static destructors under it.
    std::_Exit(0);
}
