// A small line-oriented command shell for a debug console: typed characters
// collect into a line, the first word of a finished line picks a registered
// command, and output goes back through the shell's output function. One
// shell per process at most; nothing in the application creates it.
#ifndef SONARITH_AEF_CMD_H
#define SONARITH_AEF_CMD_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AEF_CMD_ARGV_MAX = 32,
    AEF_CMD_LINE_SIZE = 256,
    AEF_CMD_RESULT_SIZE = 1024,
    AEF_CMD_PROMPT_SIZE = 16,
    AEF_CMD_ERROR_SIZE = 16,
    AEF_CMD_SLOTS = 64,
    AEF_CMD_NAME_SIZE = 32,
    AEF_CMD_HELP_SIZE = 128,
};

typedef struct tAefCmd tAefCmd;

// A command handler: the shell, the word count (command word included), the
// words and the result text the shell prints afterwards. Its result is ignored.
typedef int (*tAefCmdHandler)(tAefCmd* shell, int argc, char** argv, char* result);
// Prints a text of the given length.
typedef void (*tAefCmdOutputFn)(const char* text, int length);

typedef struct tAefCmdEntry {
    char name[AEF_CMD_NAME_SIZE];
    int min_args;            // words after the command word
    tAefCmdHandler handler;  // empty: the slot is free
    char help[AEF_CMD_HELP_SIZE];
} tAefCmdEntry;

struct tAefCmd {
    int argc;
    char* argv[AEF_CMD_ARGV_MAX];
    char line[AEF_CMD_LINE_SIZE];
    int length;
    char result[AEF_CMD_RESULT_SIZE + 1];
    char prompt[AEF_CMD_PROMPT_SIZE];
    char error_text[AEF_CMD_ERROR_SIZE];
    tAefCmdOutputFn output;
    tAefCmdEntry commands[AEF_CMD_SLOTS];
};

int aef_cmd_init(void);
int aef_cmd_register(const char* name, int min_args, tAefCmdHandler handler, const char* help);
void aef_cmd_select(const char* chars, int count);
int aef_cmd_add(tAefCmd* shell, const char* name, int min_args, tAefCmdHandler handler, const char* help);
void aef_cmd_write(tAefCmd* shell, const char* text);
int aef_cmd_help(tAefCmd* shell, int argc, char** argv, char* result);

// The process's shell, or null when none was created.
tAefCmd* aef_cmd_get(void);
// Seam for tests: back to a process without a shell.
void aef_cmd_destroy(void);

#ifdef __cplusplus
}
#endif

#endif
