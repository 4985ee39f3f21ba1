// The module's one exported symbol.
#include <cstdio>
#include <exception>

#include "shell/module.h"
#include "shell/module_entry.h"

extern "C" __attribute__((visibility("default"))) const halvora_module* halvora13_GUI_init() {
    static const halvora_module module = [] {
        halvora::shell::module_state();
        return halvora_module{HALVORA_MODULE_ABI, [] {
                                  // Nothing may unwind into a host that is not C++.
                                  try {
                                      halvora::shell::module_main();
                                  } catch (const std::exception& e) {
                                      std::fprintf(stderr, "halvora13_GUI: %s\n", e.what());
                                  } catch (...) {
                                      std::fprintf(stderr, "halvora13_GUI: unknown failure\n");
                                  }
                              }};
    }();
    return &module;
}
