// The console test commands: fifteen debug-shell commands that drive the
// product API directly. They exist only when a debug shell does.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_CONSOLE_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_CONSOLE_H

#ifdef __cplusplus
extern "C" {
#endif

// Registers the commands with the process's debug shell, in their fixed
// order; does nothing when no shell exists. tdsp_open calls it; the commands
// run on the thread that feeds the shell.
void tdsp_register_test_commands(void);

#ifdef __cplusplus
}
#endif

#endif
