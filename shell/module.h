// The module's main and its state, for the exported entry and for tests that
// open the real window in-process.
#pragma once

#include "shell/app.h"

namespace halvora::shell {

// The shell's module state: created on first use, once per process, never
// destroyed (a detached worker may still be running when the process ends).
ModuleState& module_state();

// Seams of the real window: wall clock, real pause, the credential store and
// every stage of this build.
ShellSeams real_seams();

// Opens the window and serves it until it is closed or "Exit" is pressed.
// Creates the application object when the process has none.
void run_window(const ShellSeams& seams);

// main() of the module.
void module_main();

}  // namespace halvora::shell
