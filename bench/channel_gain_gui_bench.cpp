// Steps of the channel level slider through the main window (key press,
// gain slot, worker, fake hidapi, simulated QVB540 answering 2 ms late, reader)
// beside as many tdsp_audio_output_gain_set calls on a direct link to the same
// processor in the same run. The window's share is the ratio; the goal is at
// most 1.25.
#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>

#include <cstdio>

#include "../tests/app/window_rig.h"
#include "app/ostrelaudio.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/rvk_log.h"
#include "window_bench_rounds.h"

namespace {

constexpr int kReplyDelayMs = 2;
constexpr int kSteps = 300;
constexpr int kRounds = 3;

// Counts the frames the simulated processor received whose type, with bit 7 masked off, is
// MSG_AEF_SET; both measurements use it to check that no gain write was lost.
int gainWrites(sim::CarAudio& car) {
    int n = 0;
    for (const sim::Frame& f : car.processor().received())
        if ((f.type & 0x7F) == MSG_AEF_SET)
            ++n;
    return n;
}

// Steps channel 0 from -0.1 dB down to -30.0 dB in 300 calls. Returns -1 if the graph does not
// attach, any call fails, or the processor did not get exactly 300 writes.
double directMs() {
    tvtest::Product product("QVB540");
    if (!product.attachGraph())
        return -1.0;
    product.setConnected(true);
    product.car().processor().setReplyDelay(kReplyDelayMs);
    product.car().processor().clearReceived();
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kSteps; ++i)
        if (tdsp_audio_output_gain_set(0, 0, -i / 10.0f, 0) != 0)
            return -1.0;
    const double ms = clock.nsecsElapsed() / 1e6;
    return gainWrites(product.car()) == kSteps ? ms : -1.0;
}

double windowMs() {
    tvtest::WindowRig rig;
    OstrelAudio w;
    w.show();
    if (!tvtest::linkMainWindow(w))
        return -1.0;
    QSlider* slider = w.form()->channelVolumeHSlider;
    {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
    // Earlier traffic is drained and the received list cleared before timing, so link set-up
    // writes are not counted.
    tvtest::drainWorker(w.workerObject());
    rig.car().processor().waitIdle();
    rig.car().processor().setReplyDelay(kReplyDelayMs);
    rig.car().processor().clearReceived();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSteps; ++i)
        QTest::keyClick(slider, Qt::Key_Left);
    // The clock stops after the last key press; writes still queued are counted afterwards but not
    // timed.
    const double ms = clock.nsecsElapsed() / 1e6;
    // Each Left press must move the slider by one, so 300 presses end at -300.
    if (slider->value() != -kSteps)
        return -1.0;
    tvtest::drainWorker(w.workerObject());
    rig.car().processor().waitIdle();
    return gainWrites(rig.car()) == kSteps ? ms : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::RoundTimes times;
    if (!bench::averageRounds(argc, argv, kRounds, directMs, windowMs, "a run failed or lost gain writes",
                              times))
        return 1;
    const double direct = times.directMs;
    const double window = times.windowMs;
    std::printf("%d level slider steps through the window: %.0f ms (%.2f ms each)\n", kSteps, window,
                window / kSteps);
    std::printf("%d tdsp_audio_output_gain_set direct (reference): %.0f ms (%.2f ms each)\n", kSteps, direct,
                direct / kSteps);
    // Window time over direct time, e.g. 330 ms against 300 ms gives 1.10, inside the goal.
    std::printf("ratio %.2f (goal at most 1.25)\n", window / direct);
    return 0;
}
