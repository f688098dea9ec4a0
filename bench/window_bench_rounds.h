// What the main-window benchmarks share: a Qt application set up as the tests
// set it up, and rounds of the direct reference and the window's run, each
// averaged over the rounds.
#ifndef BENCH_WINDOW_BENCH_ROUNDS_H
#define BENCH_WINDOW_BENCH_ROUNDS_H

#include <QApplication>

#include <cstdio>
#include <functional>

#include "gui/gui_test.h"
#include "sonarith/rvk_log.h"

namespace bench {

struct RoundTimes {
    double directMs = 0;
    double windowMs = 0;
};

// Each function gives its time in ms, or a negative value for a failed run,
// which ends the benchmark with `failure` and false.
inline bool averageRounds(int argc, char** argv, int rounds, const std::function<double()>& direct,
                          const std::function<double()>& window, const char* failure, RoundTimes& times) {
    tvtest::prepareProcess();
    QApplication app(argc, argv);
    tvtest::prepareApplication();
    rvk_log_set_level(0);
    for (int i = 0; i < rounds; ++i) {
        const double d = direct();
        const double w = window();
        if (d < 0 || w < 0) {
            std::fprintf(stderr, "%s\n", failure);
            return false;
        }
        times.directMs += d;
        times.windowMs += w;
    }
    times.directMs /= rounds;
    times.windowMs /= rounds;
    return true;
}

}  // namespace bench

#endif
