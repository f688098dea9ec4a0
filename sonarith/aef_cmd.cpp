/*
 * Holds the process's single command shell in a global and feeds it character chunks through
 * aef_cmd_select. Chunks collect in the line buffer until a carriage return or line feed arrives.
 * The line is then split into words in place, and the first word picks a registered slot. The
 * handler's result text and then the prompt go out through the shell's output function.
 * aef_cmd_register and aef_cmd_select do nothing until aef_cmd_init has run, and a second
 * aef_cmd_init frees the earlier shell with all its registrations.
 */
#include "sonarith/aef_cmd.h"

#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/rvk_log.h"

namespace {

tAefCmd* g_shell = nullptr;

constexpr const char* kPrompt = "\nQORX:~$ ";
constexpr const char* kErrorText = "cmd err\r\n";
constexpr const char* kOverflow = "buffer overflow\r\n";
constexpr const char* kTooFew = "There are not enough parameters!\n\r";
constexpr const char* kNotFound = "Cmd not found\r\n";
constexpr const char* kMore = "...\r\n";
// Names are cut to 31 characters when stored, so only the cut form can be found.
constexpr int kNameMax = AEF_CMD_NAME_SIZE - 1;
constexpr int kHelpMax = AEF_CMD_HELP_SIZE - 3;  // room for "\r\n" and the NUL

// The length is ignored: the text goes to the console log up to its terminator.
void consolePrint(const char* text, int /*length*/) {
    rvk_log_console("%s", text);
}

int timeCommand(tAefCmd*, int, char**, char*) {
    return 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies at most max characters of text and terminates.
void copyText(char* out, const char* text, int max) {
    int n = static_cast<int>(strnlen(text, static_cast<size_t>(max)));
    std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = 0;
}

const tAefCmdEntry* findCommand(const tAefCmd* shell, const char* name) {
    for (const tAefCmdEntry& entry : shell->commands) {
        if (entry.handler && std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

// Splits text in place at runs of blanks; words beyond argv's 32 are dropped.
int splitWords(char* text, char** argv) {
    int argc = 0;
    char* p = text;
    while (*p) {
        // Blanks are overwritten with terminators, so each argv entry is a separate string inside
        // text: "ls  -a" gives argc 2, argv[0] "ls" and argv[1] "-a".
        while (isBlank(*p))
            *p++ = 0;
        if (!*p)
            break;
        // Past 32 words the scan still terminates the rest of the text, but argc stays at 32.
        if (argc < AEF_CMD_ARGV_MAX)
            argv[argc++] = p;
        while (*p && !isBlank(*p))
            ++p;
    }
    return argc;
}

void resetLine(tAefCmd* shell) {
    std::memset(shell->line, 0, sizeof shell->line);
    shell->length = 0;
    shell->argc = 0;
    std::memset(shell->argv, 0, sizeof shell->argv);
}

void execute(tAefCmd* shell, char* text) {
    shell->argc = splitWords(text, shell->argv);
    if (shell->argc == 0)
        return;
    const tAefCmdEntry* entry = findCommand(shell, shell->argv[0]);
    if (!entry) {
        aef_cmd_write(shell, shell->error_text);
        return;
    }
    // min_args counts the words after the command word: "help foo" has argc 2 and so one argument,
    // and an entry with min_args 2 is refused.
    if (shell->argc - 1 < entry->min_args) {
        aef_cmd_write(shell, kTooFew);
        return;
    }
    entry->handler(shell, shell->argc, shell->argv, shell->result);
    // result has one byte past AEF_CMD_RESULT_SIZE, so a terminator is forced even after a full
    // result. Clearing it afterwards keeps a handler that writes nothing from reprinting the last
    // text.
    shell->result[AEF_CMD_RESULT_SIZE] = 0;
    aef_cmd_write(shell, shell->result);
    shell->result[0] = 0;
}

// Runs the buffered line once its line break has arrived.
void processLine(tAefCmd* shell) {
    char* end = nullptr;
    // Only the first line break counts, and resetLine drops any text after it. With no line break
    // the line waits for more characters.
    for (int i = 0; i < shell->length; ++i) {
        if (shell->line[i] == '\r' || shell->line[i] == '\n') {
            end = &shell->line[i];
            break;
        }
    }
    if (!end)
        return;
    *end = 0;
    execute(shell, shell->line);
    resetLine(shell);
    aef_cmd_write(shell, shell->prompt);
}

}  // namespace

extern "C" {

int aef_cmd_init(void) {
    aef_cmd_destroy();
    // zalloc zeroes the block, so every slot starts free and length and argc start at 0.
    auto* shell = static_cast<tAefCmd*>(sonarith::zalloc(sizeof(tAefCmd)));
    if (!shell)
        return 0;
    copyText(shell->prompt, kPrompt, AEF_CMD_PROMPT_SIZE - 1);
    copyText(shell->error_text, kErrorText, AEF_CMD_ERROR_SIZE - 1);
    shell->output = consolePrint;
    aef_cmd_add(shell, "help", 0, aef_cmd_help, "help\t\tPrintf help message");
    aef_cmd_add(shell, "time", 0, timeCommand, "time\t\t time [reset/check] #show audio module cost time");
    g_shell = shell;
    return 0;
}

tAefCmd* aef_cmd_get(void) {
    return g_shell;
}

void aef_cmd_destroy(void) {
    std::free(g_shell);
    g_shell = nullptr;
}

int aef_cmd_register(const char* name, int min_args, tAefCmdHandler handler, const char* help) {
    if (!g_shell)
        return 0;
    return aef_cmd_add(g_shell, name, min_args, handler, help);
}

int aef_cmd_add(tAefCmd* shell, const char* name, int min_args, tAefCmdHandler handler, const char* help) {
    // A null name or handler could never be found or would leave the slot free.
    if (!shell || !name || !handler)
        return ERR_FAIL;
    // Takes the first free slot. Names are not checked for duplicates, and findCommand returns the
    // earlier slot. With all 64 slots taken the result is ERR_FAIL.
    for (tAefCmdEntry& entry : shell->commands) {
        if (entry.handler)
            continue;
        copyText(entry.name, name, kNameMax);
        entry.min_args = min_args;
        entry.handler = handler;
        entry.help[0] = 0;
        if (help) {
            // Keeping at most 125 characters leaves room for the appended "\r\n" and the
            // terminator in the 128-byte field.
            copyText(entry.help, help, kHelpMax);
            std::strcat(entry.help, "\r\n");
        }
        return 0;
    }
    return ERR_FAIL;
}

void aef_cmd_write(tAefCmd* shell, const char* text) {
    if (!shell || !shell->output || !text || !*text)
        return;
    shell->output(text, static_cast<int>(std::strlen(text)));
}

void aef_cmd_select(const char* chars, int count) {
    tAefCmd* shell = g_shell;
    if (!shell || !chars || count <= 0 || count >= AEF_CMD_LINE_SIZE || chars[0] == 0)
        return;
    // Overflow discards the whole buffered line, not only the chunk. For example, with 250
    // characters buffered, a 10-character chunk resets the line and the prompt is printed again.
    if (shell->length + count > AEF_CMD_LINE_SIZE) {
        resetLine(shell);
        aef_cmd_write(shell, kOverflow);
        aef_cmd_write(shell, shell->prompt);
        return;
    }
    // A chunk that starts with backspace (8) removes one buffered character, and the rest of that
    // chunk is ignored.
    if (chars[0] == 8) {
        if (shell->length > 0)
            shell->line[--shell->length] = 0;
        return;
    }
    std::memcpy(shell->line + shell->length, chars, static_cast<size_t>(count));
    shell->length += count;
    processLine(shell);
}

int aef_cmd_help(tAefCmd* shell, int argc, char** argv, char* result) {
    if (!shell || !result)
        return ERR_FAIL;
    result[0] = 0;
    if (argc > 1 && argv && argv[1]) {
        const tAefCmdEntry* entry = findCommand(shell, argv[1]);
        copyText(result, entry ? entry->help : kNotFound, AEF_CMD_RESULT_SIZE);
        return 0;
    }
    size_t used = 0;
    for (const tAefCmdEntry& entry : shell->commands) {
        // Slots fill from the front and are never freed singly, so the first free slot ends the
        // list.
        if (!entry.handler)
            break;
        size_t n = std::strlen(entry.help);
        // Example: with 1022 characters used, the 5-character marker cannot follow them, so it is
        // written at 1019 and its terminator lands on the last byte of the 1025-byte result.
        if (used + n > AEF_CMD_RESULT_SIZE) {
            // The marker must fit too, even if it covers the end of the last text.
            size_t at = used + std::strlen(kMore) > AEF_CMD_RESULT_SIZE
                            ? AEF_CMD_RESULT_SIZE - std::strlen(kMore)
                            : used;
            std::strcpy(result + at, kMore);
            return 0;
        }
        std::memcpy(result + used, entry.help, n + 1);
        used += n;
    }
    return 0;
}

}  // extern "C"
