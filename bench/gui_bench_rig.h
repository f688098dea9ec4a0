// What the benchmarks of dialogs share: the product API on a simulated
// processor that answers every command after a set delay, the ratio of a
// dialog's run to the same work called directly, and a main with a Qt
// application (offscreen unless the environment names a platform).
#ifndef BENCH_GUI_BENCH_RIG_H
#define BENCH_GUI_BENCH_RIG_H

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"

namespace bench {

// The model's product API over the simulated processor, connected; with
// `withGraph` the processor also answers node writes from the model's graph.
class SimRig {
public:
    SimRig(const char* model, int replyDelayMs, bool withGraph = false) {
        car_ = std::make_unique<sim::CarAudio>(model);
        if (withGraph) {
            for (const tProductDef& p : tdsp_product_table)
                if (std::string(p.name) == model)
                    graph_.load(p.flow_str, p.param_str);
            car_->processor().setAefHandler(graph_.handler());
        }
        tRuntimeCfg cfg{&sim::CarAudio::send, car_.get(), 4000};
        rvk_log_set_level(0);
        tdsp_open(model, 3, &cfg);
        rvk_log_set_level(0);
        car_->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
        car_->processor().setReplyDelay(replyDelayMs);
        tdsp_state.connected.store(1);
    }
    ~SimRig() {
        car_->processor().waitIdle();
        tdsp_state.connected.store(0);
        car_->processor().setDeliver(nullptr);
        tdsp_close();
    }
    SimRig(const SimRig&) = delete;
    SimRig& operator=(const SimRig&) = delete;

    sim::CarAudio& car() { return *car_; }

private:
    std::unique_ptr<sim::CarAudio> car_;
    sim::DeviceGraph graph_;
};

inline void reportRatio(benchmark::State& state, double wallMs, double referenceMs) {
    state.counters["wall_ms"] = wallMs;
    state.counters["reference_ms"] = referenceMs;
    state.counters["wall_over_reference"] = referenceMs > 0 ? wallMs / referenceMs : 0;
}

inline int runWithApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

}  // namespace bench

#endif
