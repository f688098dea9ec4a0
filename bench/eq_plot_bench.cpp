// What one step of a label drag costs on the response plot (offscreen, 1000 x
// 400, a QVB540 channel with 31 active bands and the steepest crossovers):
// a 1-pixel move sent to the plot until its replot has ended. Beside it, in
// the same run, a queued replot with nothing changed and a full redraw of the
// channel (graph and labels removed, the channel shown again).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "shell/appdata.h"
#include "sim/sim_car_audio.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"
#include "widgets/bqfitem.h"
#include "widgets/customeqplot.h"

namespace {

constexpr int kRuns = 300;
constexpr int kWarmUp = 20;

struct Stats {
    double median;
    double p95;
};

Stats statsOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[static_cast<size_t>(ms.size() * 0.95)]};
}

// Runs `step` and the event loop until the plot has replotted once.
double timed(CustomEqPlot& plot, const std::function<void()>& step) {
    bool done = false;
    QMetaObject::Connection c = QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { done = true; });
    QElapsedTimer clock;
    clock.start();
    step();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    double ms = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(c);
    return ms;
}

std::vector<double> sample(CustomEqPlot& plot, const std::function<void(int)>& step) {
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kRuns; ++i) {
        double t = timed(plot, [&] { step(i); });
        if (i >= kWarmUp)
            ms.push_back(t);
    }
    return ms;
}

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, w->mapToGlobal(at.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rvk_log_set_level(0);
    static FILE* sink = std::fopen("/dev/null", "w");
    if (sink)
        rvk_log_set_console(sink);

    sim::CarAudio car("QVB540");
    tRuntimeCfg cfg{&sim::CarAudio::send, &car, 4000};
    if (tdsp_open("QVB540", 3, &cfg) != 0) {
        std::fprintf(stderr, "tdsp_open failed\n");
        return 1;
    }
    // 31 active bands, alternately raised and lowered; 48 dB/octave crossovers.
    tdsp_audio_output_eq_set_enable(0, 1);
    for (int band = 0; band < 31; ++band) {
        int enable = 0, type = 0;
        float freq = 0, q = 0, gain = 0;
        tdsp_audio_output_eq_get_bqf(0, band, &enable, &type, &freq, &q, &gain);
        tdsp_audio_output_eq_set_bqf(0, band, 1, 9, freq, 2.0f, band % 2 ? 3.0f : -3.0f);
    }
    tdsp_audio_output_hpf_set(0, 1, 2, 60, 7);
    tdsp_audio_output_lpf_set(0, 1, 2, 12000, 7);

    g_currentChannel = 0;
    CustomEqPlot plot;
    plot.resize(1000, 400);
    plot.showChannel(0, false);
    plot.show();
    plot.replot();
    BqfItem* label = plot.findBqfItem(17);
    QPointF at = label->position->pixelPosition();
    send(&plot, QEvent::MouseButtonPress, at, Qt::LeftButton);

    // The plain replot with the label held, as during the drag.
    std::vector<double> plain = sample(plot, [&](int) { plot.replot(QCustomPlot::rpQueuedReplot); });
    std::vector<double> steps = sample(plot, [&](int i) {
        QPointF to = at + QPointF(0, i % 2 ? 0.0 : -1.0);
        send(&plot, QEvent::MouseMove, to, Qt::LeftButton);
    });
    send(&plot, QEvent::MouseButtonRelease, at, Qt::NoButton);
    std::vector<double> full = sample(plot, [&](int) {
        plot.removeChannelGraph(0);
        plot.removeBqfItems(0);
        plot.showChannel(0, false);
    });

    Stats s = statsOf(steps), p = statsOf(plain), f = statsOf(full);
    std::printf("eq plot, %d samples each (ms)        median     p95\n", kRuns);
    std::printf("  drag step (1-pixel move)          %7.3f %7.3f\n", s.median, s.p95);
    std::printf("  reference: queued replot          %7.3f %7.3f\n", p.median, p.p95);
    std::printf("  reference: full redraw            %7.3f %7.3f\n", f.median, f.p95);
    std::printf("  step / replot (median)            %7.2f   goal <= 1.30\n", s.median / p.median);
    std::printf("  step / full redraw (median)       %7.2f\n", s.median / f.median);
    std::printf("  step median vs half a 60 Hz frame %7.3f   goal <= 8.000\n", s.median);
    tdsp_close();
    return 0;
}
