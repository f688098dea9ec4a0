// What a dragged delay slider costs in a group of three on a QVB540 whose
// processor answers every command after 2 ms: 200 slider steps through the
// editor beside the same 200 group commands and delay writes called on the
// product API directly, measured in the same run. The editor adds nothing
// that is felt when wall_over_reference stays at 1.1 or below.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

#include <chrono>
#include <cmath>
#include <memory>

#include "app/appdata.h"
#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "widgets/delaychildwidget.h"
#include "widgets/delaydlg.h"

namespace {

constexpr int kReplyDelayMs = 2;
constexpr int kSteps = 200;

// The QVB540 product API on a simulated processor with its graph, connected.
class Rig {
public:
    Rig() {
        car_ = std::make_unique<sim::CarAudio>("QVB540");
        const tProductDef* row = nullptr;
        for (const tProductDef& p : tdsp_product_table)
            if (std::string(p.name) == "QVB540")
                row = &p;
        graph_.load(row->flow_str, row->param_str);
        car_->processor().setAefHandler(graph_.handler());
        tRuntimeCfg cfg{&sim::CarAudio::send, car_.get(), 4000};
        rvk_log_set_level(0);
        tdsp_open("QVB540", 3, &cfg);
        rvk_log_set_level(0);
        car_->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
        car_->processor().setReplyDelay(kReplyDelayMs);
        tdsp_state.connected.store(1);
        for (int ch = 0; ch < 3; ++ch)
            tdsp_audio_output_delay_set(ch, 0.0f);
    }
    ~Rig() {
        car_->processor().waitIdle();
        tdsp_state.connected.store(0);
        car_->processor().setDeliver(nullptr);
        tdsp_close();
    }

private:
    std::unique_ptr<sim::CarAudio> car_;
    sim::DeviceGraph graph_;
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
    state.counters["wall_ms"] = wallMs;
    state.counters["reference_ms"] = referenceMs;
    state.counters["wall_over_reference"] = referenceMs > 0 ? wallMs / referenceMs : 0;
}
BENCHMARK(BM_DelaySliderInGroupOfThree)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
