// Lets the module file be started as a program, as the C library's own shared
// object can: the file names the program interpreter, and its entry point does
// what a program's startup code does, ending in main. Loaded by a host, none
// of this runs. Linux on x86-64 only; a Windows DLL cannot be started at all.
#include <cstdio>
#include <cstdlib>

#include "shell/module_entry.h"

extern "C" const halvora_module* halvora13_GUI_init();

// The x86-64 ABI fixes this path for every glibc system.
extern "C" [[gnu::section(".interp"), gnu::used]] const char halvora_program_interpreter[] =
    "/lib64/ld-linux-x86-64.so.2";

extern "C" int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(),
                                 void (*fini)(), void (*rtld_fini)(), void* stack_end);

extern "C" [[gnu::used]] int halvora_program_main(int, char**, char**) {
    // The same two steps a host takes: create the module, then call main.
    halvora13_GUI_init()->main();
    std::fflush(nullptr);
    // As the host does: a task left running by closing the window must not meet
    // static destructors.
    std::_Exit(0);
}

// The kernel enters here with argc at the stack pointer and the interpreter's
// exit hook in rdx. __libc_start_main sets the C library up for a program,
// runs this file's constructors (the interpreter skips those of the main
// file) and calls halvora_program_main.
asm(R"(
    .text
    .globl halvora13_GUI_start
    .type halvora13_GUI_start, @function
halvora13_GUI_start:
    xorl %ebp, %ebp
    movq %rdx, %r9
    popq %rsi
    movq %rsp, %rdx
    andq $-16, %rsp
    pushq %rax
    pushq %rsp
    xorl %r8d, %r8d
    xorl %ecx, %ecx
    leaq halvora_program_main(%rip), %rdi
    call *__libc_start_main@GOTPCREL(%rip)
    hlt
    .size halvora13_GUI_start, . - halvora13_GUI_start
)");
