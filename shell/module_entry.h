/* What the module halvora13_GUI exports: one initialisation entry. The host
   looks it up by name after loading the module; C linkage, so any host can. */
#ifndef HALVORA_SHELL_MODULE_ENTRY_H
#define HALVORA_SHELL_MODULE_ENTRY_H

#ifdef __cplusplus
extern "C" {
#endif

#define HALVORA_MODULE_ABI 1
#define HALVORA_MODULE_INIT_SYMBOL "halvora13_GUI_init"

struct halvora_module {
    unsigned abi;      /* HALVORA_MODULE_ABI */
    void (*main)(void); /* opens the window; returns when it is closed */
};

/* Creates the module state on its first call (once per process) and returns
   the module's functions. Prints nothing, reads no file, connects nowhere. */
typedef const struct halvora_module* (*halvora_module_init_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
