/*
 * Levelled logging to a console stream and an optional append-mode file, with every setting held
 * in process-wide atomics. A message goes to the console when its level is at most the console
 * level, and to the file when it is at most the file level; both levels start at 4. rvk_log_init
 * opens the file only once, and rvk_log_reset closes it, restores both levels to 4 and allows init
 * again. Timestamps come from a settable clock hook, with the real-time clock as the fallback.
 */
#include "sonarith/rvk_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kBufferSize = 1024;

std::atomic<int> g_consoleLevel{4};
std::atomic<int> g_fileLevel{4};
std::atomic<int> g_initialised{0};
std::atomic<FILE*> g_file{nullptr};
std::atomic<FILE*> g_console{nullptr};
std::atomic<tLogClockFn> g_clock{nullptr};

FILE* console() {
    FILE* f = g_console.load();
    return f ? f : stdout;
}

void now(struct timespec* ts) {
    tLogClockFn clock = g_clock.load();
    // The hook is used only when it is set and returns 0; otherwise the real-time clock fills ts.
    if (!clock || clock(ts) != 0)
        clock_gettime(CLOCK_REALTIME, ts);
}

// Formats into the caller's fixed buffer; a longer message is cut.
int format(char (&message)[kBufferSize], const char* fmt, va_list args) {
    // vsnprintf returns the untruncated length, so n can exceed kBufferSize - 1 for a cut message;
    // an encoding error leaves an empty message.
    int n = std::vsnprintf(message, sizeof message, fmt, args);
    if (n < 0)
        message[0] = '\0';
    return n;
}

void localTime(const struct timespec& ts, struct tm* out) {
    time_t secs = ts.tv_sec;
    localtime_r(&secs, out);
}

}  // namespace

extern "C" {

int rvk_log_init(const char* path) {
    int expected = 0;
    // Only the first call after start or reset gets past this; later calls return 0 without
    // opening anything.
    if (!g_initialised.compare_exchange_strong(expected, 1))
        return 0;
    if (path)
        g_file.store(std::fopen(path, "at+"));
    return 0;
}

void rvk_log_on_flow_create(void) {
    // Marking the log initialised means a later rvk_log_init opens no file; the file level drops
    // to 2.
    g_initialised.store(1);
    g_consoleLevel.store(4);
    g_fileLevel.store(2);
}

int rvk_log_printf(int level, const char* fmt, ...) {
    struct timespec ts;
    now(&ts);
    char message[kBufferSize];
    va_list args;
    va_start(args, fmt);
    int n = format(message, fmt, args);
    va_end(args);

    // Example: with console level 4, a level-1 message prints and a level-5 message does not.
    if (level <= g_consoleLevel.load())
        std::fprintf(console(), "%s", message);
    FILE* file = g_file.load();
    if (file && level <= g_fileLevel.load()) {
        struct tm t;
        localTime(ts, &t);
        std::fprintf(file, "%02d/%02d %02d:%02d:%02d-", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                     t.tm_sec);
        std::fprintf(file, "%s", message);
        std::fflush(file);
    }
    return n;
}

// The level is ignored: the message always goes to the console, prefixed with hour, minute, second
// and milliseconds.
int rvk_logt_printf(int /*level*/, const char* fmt, ...) {
    struct timespec ts;
    now(&ts);
    char message[kBufferSize];
    va_list args;
    va_start(args, fmt);
    format(message, fmt, args);
    va_end(args);
    struct tm t;
    localTime(ts, &t);
    return std::fprintf(console(), "[%02d:%02d:%02d-%d] %s", t.tm_hour, t.tm_min, t.tm_sec,
                        static_cast<int>(ts.tv_nsec / 1000000), message);
}

int rvk_log_console(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(console(), format, args);
    va_end(args);
    return n;
}

void rvk_log_set_level(int level) {
    g_consoleLevel.store(level);
}
void rvk_log_set_file_level(int level) {
    g_fileLevel.store(level);
}

void rvk_log_hex(const void* data, int length) {
    if (!data || length <= 0)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    FILE* out = console();
    for (int i = 0; i < length; ++i)
        std::fprintf(out, "0x%02X ", bytes[i]);
    std::fprintf(out, "\n");
}

void rvk_log_set_clock(tLogClockFn clock) {
    g_clock.store(clock);
}
void rvk_log_set_console(FILE* stream) {
    g_console.store(stream);
}

// The console stream and the clock hook keep whatever was last set.
void rvk_log_reset(void) {
    if (FILE* f = g_file.exchange(nullptr))
        std::fclose(f);
    g_initialised.store(0);
    g_consoleLevel.store(4);
    g_fileLevel.store(4);
}

}  // extern "C"
