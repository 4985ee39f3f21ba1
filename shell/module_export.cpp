// The module's one exported symbol.
#include <cstdio>
#include <exception>

#include "shell/module.h"
#include "shell/module_entry.h"

#ifdef _WIN32
#define HALVORA_EXPORT __declspec(dllexport)
#else
#define HALVORA_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HALVORA_EXPORT const halvora_module* halvora13_GUI_init() {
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
