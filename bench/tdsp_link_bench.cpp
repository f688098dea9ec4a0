// What a QVB540 link costs against a processor that answers every command
// after a fixed delay: the median wall time of five links beside the ideal
// (commands x delay).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_product.h"

namespace {

constexpr int kReplyDelayMs = 2;

void BM_Qvb540Link(benchmark::State& state) {
    rvk_log_set_level(0);
    double commands = 0;
    std::vector<double> walls;
    for (auto _ : state) {
        state.PauseTiming();
        auto car = std::make_unique<sim::CarAudio>("QVB540");
        sim::DeviceGraph graph;
        graph.load(tdsp_product_table[4].flow_str, tdsp_product_table[4].param_str);
        car->processor().setAefHandler(graph.handler());
        tRuntimeCfg cfg{&sim::CarAudio::send, car.get(), 4000};
        tdsp_open("QVB540", 3, &cfg);
        rvk_log_set_level(0);
        car->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
        car->processor().setReplyDelay(kReplyDelayMs);
        car->processor().clearReceived();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        int rc = tdsp_dev_link(1, 0);
        auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        if (rc != 0)
            state.SkipWithError("link failed");
        commands = static_cast<double>(car->processor().received().size());
        walls.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        tdsp_dev_link(0, 0);
        car->processor().waitIdle();
        car->processor().setDeliver(nullptr);
        tdsp_close();
        state.ResumeTiming();
    }
    // The median link: one link that a hiccup of the machine held up does not
    // make the figure.
    std::sort(walls.begin(), walls.end());
    double wallMs = walls.empty() ? 0 : walls[walls.size() / 2];
    double idealMs = commands * kReplyDelayMs;
    state.counters["commands"] = commands;
    state.counters["wall_ms"] = wallMs;
    state.counters["ideal_ms"] = idealMs;
    state.counters["wall_over_ideal"] = idealMs > 0 ? wallMs / idealMs : 0;
}
BENCHMARK(BM_Qvb540Link)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
