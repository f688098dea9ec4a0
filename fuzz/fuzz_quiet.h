// Fuzz targets keep the log quiet: every input would otherwise print traces.
#ifndef FUZZ_FUZZ_QUIET_H
#define FUZZ_FUZZ_QUIET_H

#include <cstdio>

#include "sonarith/rvk_log.h"

inline void fuzzQuietLog() {
    static const bool done = [] {
        rvk_log_set_console(std::fopen("/dev/null", "w"));
        rvk_log_set_level(0);
        return true;
    }();
    (void)done;
}

#endif
