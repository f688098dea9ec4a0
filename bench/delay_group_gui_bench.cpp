// What a dragged delay slider costs in a group of three on a QVB540 whose
// processor answers every command after 2 ms: 200 slider steps through the
// editor beside the same 200 group commands and delay writes called on the
// product API directly, measured in the same run. The editor adds nothing
// that is felt when wall_over_reference stays at 1.1 or below.
#include <QSlider>

#include <chrono>
#include <cmath>

#include "bench/gui_bench_rig.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/delaychildwidget.h"
#include "widgets/delaydlg.h"

namespace {

constexpr int kReplyDelayMs = 2;
constexpr int kSteps = 200;

// QVB540 with its graph, the first three delays at 0.
struct Rig : bench::SimRig {
    Rig() : SimRig("QVB540", kReplyDelayMs, true) {
        for (int ch = 0; ch < 3; ++ch)
            tdsp_audio_output_delay_set(ch, 0.0f);
    }
};

double seconds96k(int step) {
    return std::floor(step * (1000.0 / 96000) * 1000 + 0.5) / 1000 / 1000;
}

void BM_DelaySliderInGroupOfThree(benchmark::State& state) {
    double wallMs = 0, referenceMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Rig rig;
            auto start = std::chrono::steady_clock::now();
            const int channels[2] = {1, 2};
            for (int step = 1; step <= kSteps; ++step) {
                const float others[2] = {static_cast<float>(seconds96k(step)),
                                         static_cast<float>(seconds96k(step))};
                tdsp_audio_output_delayGroup_set(channels, others, 2);
                tdsp_audio_output_delay_set(0, static_cast<float>(seconds96k(step)));
            }
            referenceMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        {
            Rig rig;
            g_delayGroups = QVector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
            DelayDlg dlg(nullptr);
            QSlider* slider = dlg.rows().at(0)->findChild<QSlider*>("horizontalSlider");
            auto start = std::chrono::steady_clock::now();
            for (int step = 1; step <= kSteps; ++step)
                slider->setValue(step);
            wallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (dlg.rows().at(2)->currentStep() != kSteps)
                state.SkipWithError("the group did not follow");
        }
        state.ResumeTiming();
    }
    bench::reportRatio(state, wallMs, referenceMs);
}
BENCHMARK(BM_DelaySliderInGroupOfThree)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
