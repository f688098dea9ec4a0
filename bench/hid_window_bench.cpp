// The main window's link: from the device open to "已连接" through the
// window (progress dialog polling, worker, reader, fake hidapi, simulated
// QVB540 answering 2 ms late), beside tdsp_dev_link's own time on a direct
// link to the same processor in the same run. The window's cost is the
// difference; the goal is at most one poll period plus 200 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

#include "../tests/app/window_rig.h"
#include "app/ostrelaudio.h"
#include "app/startup.h"
#include "sonarith/rvk_log.h"
#include "window_bench_rounds.h"

namespace {

constexpr int kReplyDelayMs = 2;
constexpr int kRounds = 3;

double directLinkMs() {
    tvtest::Product product("QVB540");
    product.attachGraph();
    product.car().processor().setReplyDelay(kReplyDelayMs);
    QElapsedTimer clock;
    clock.start();
    const int rc = product.link();
    const double ms = clock.nsecsElapsed() / 1e6;
    return rc == 0 ? ms : -1.0;
}

double windowLinkMs() {
    tvtest::WindowRig rig;
    timings::progressPollMs = 500;
    rig.car().processor().setReplyDelay(kReplyDelayMs);
    OstrelAudio w;
    w.show();
    QElapsedTimer clock;
    QTimer::singleShot(0, &w, [&] {
        clock.start();
        w.sl_open_hid();
    });
    if (!QTest::qWaitFor([&] { return w.linkStateValue() == 2; }, 60000))
        return -1.0;
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bench::RoundTimes times;
    if (!bench::averageRounds(argc, argv, kRounds, directLinkMs, windowLinkMs, "a link failed", times))
        return 1;
    const double direct = times.directMs;
    const double window = times.windowMs;
    const double budget = 500 + 200;
    std::printf("window link (open to linked): %.0f ms\n", window);
    std::printf("tdsp_dev_link direct (reference): %.0f ms\n", direct);
    std::printf("window adds %.0f ms (budget %.0f ms: one poll period + 200 ms), ratio %.2f\n",
                window - direct, budget, window / direct);
    return 0;
}
