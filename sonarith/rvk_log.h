// Process-wide library log: a console sink and an optional file sink, each with
// a level threshold (1 error, 2 warning, 3 info, 4 debug).
#ifndef SONARITH_RVK_LOG_H
#define SONARITH_RVK_LOG_H

#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

int rvk_log_init(const char* path);
int rvk_log_printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int rvk_logt_printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void rvk_log_set_level(int level);
void rvk_log_set_file_level(int level);
void rvk_log_hex(const void* data, int length);

// Creating a flow marks the log initialised and sets the thresholds 4 / 2.
void rvk_log_on_flow_create(void);

// Console diagnostics that no threshold silences (buffer and transfer traces).
int rvk_log_console(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Seams for tests: the clock (realtime, nanoseconds) and the console stream.
typedef int (*tLogClockFn)(struct timespec* now);
void rvk_log_set_clock(tLogClockFn clock);
void rvk_log_set_console(FILE* stream);
// Back to the state of a fresh process: thresholds 4 / 4, not initialised, no file.
void rvk_log_reset(void);

#ifdef __cplusplus
}
#endif

// Message prefixes: "{source} [function] <line>..." in the library,
// "[function] <line>..." in the product API. The source name is passed as a
// constant so files can be split without changing what the messages show.
#define RVK_LOG(level, src, fmt, ...) \
    rvk_log_printf((level), "{%s} [%s] <%d>..." fmt, (src), __func__, __LINE__, ##__VA_ARGS__)
#define RVK_PLOG(level, fmt, ...) \
    rvk_log_printf((level), "[%s] <%d>..." fmt, __func__, __LINE__, ##__VA_ARGS__)

#endif
