// A preset load from the preset manager's "加载" to the moved mark, through the
// progress dialog and the worker thread, beside tdsp_dev_preset_load alone,
// against a processor that answers every command after 2 ms. The dialogs
// should add at most one poll interval.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTableWidget>

#include "dialogs/devscenedlg.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "shell/timings.h"
#include "sonarith/product/car_audio/tdsp_preset.h"
#include "sonarith/rvk_log.h"
#include "tests/dialogs/dialog_rig.h"

namespace {

constexpr int kReplyDelayMs = 2;

// Sets up a simulated product with names in preset slots 1 and 2, links it, then silences logging.
// The 2 ms reply delay is set only after the link, so it applies to the commands that follow the
// link.
std::unique_ptr<tvtest::Product> linkedProduct() {
    auto product = std::make_unique<tvtest::Product>();
    product->car().edit([](sim::CarAudioState& s) {
        s.presets[1] = "One";
        s.presets[2] = "Two";
    });
    product->link();
    rvk_log_set_level(0);
    product->car().processor().setReplyDelay(kReplyDelayMs);
    return product;
}

// The benchmark alternates between presets 1 and 2 (i=0 gives 1, i=1 gives 2), so every load
// switches the current preset. A nonzero return marks the run as failed instead of timing it.
void BM_PresetLoadAlone(benchmark::State& state) {
    auto product = linkedProduct();
    int i = 0;
    for (auto _ : state) {
        if (tdsp_dev_preset_load(1 + (i++ % 2)) != 0)
            state.SkipWithError("load failed");
    }
}

void BM_PresetLoadFromTheDialog(benchmark::State& state) {
    auto product = linkedProduct();
    // DevSceneDlg fills its table in loadPresetList and opens the right-click menu only while
    // g_deviceConnected is set. The flag must therefore be set before the dialog is constructed.
    g_deviceConnected = true;
    tvtest::WorkerThread worker;
    auto* dlg = new DevSceneDlg(0);
    // These connections carry the load request to the worker. They also pass the worker's error
    // and start signals back to the dialog, which forwards them to its progress dialog.
    QObject::connect(dlg, &DevSceneDlg::si_load_dev_preset, worker.worker, &MsgWorker::sl_load_preset);
    QObject::connect(worker.worker, &MsgWorker::si_process_error, dlg, &DevSceneDlg::si_error);
    QObject::connect(worker.worker, &MsgWorker::si_process_start, dlg, &DevSceneDlg::si_process_start);
    auto* table = dlg->findChild<QTableWidget*>("tableWidget");
    QMenu* menu = dlg->findChild<QMenu*>();
    int i = 0;
    for (auto _ : state) {
        // This untimed setup puts the pointer at the centre of the row's name cell. The menu
        // request there sets menuCell_ to that cell, and closing the menu straight away leaves
        // menuCell_ set. In load mode, the first action of the menu is 加载.
        const int row = 1 + (i++ % 2);
        state.PauseTiming();
        emit table->customContextMenuRequested(table->visualItemRect(table->item(row, 1)).center());
        menu->close();
        state.ResumeTiming();
        menu->actions().at(0)->trigger();  // returns once the load ended and the mark moved
        // markCurrentPreset writes "N-当前场景" into column 0, so a '-' in that cell shows that the
        // loaded row became the current preset.
        if (!table->item(row, 0)->text().contains('-'))
            state.SkipWithError("mark not moved");
    }
    // The dialog has WA_DeleteOnClose but is never closed here, so it is deleted explicitly before
    // the connection flag is reset.
    delete dlg;
    g_deviceConnected = false;
    state.counters["poll_ms"] = timings::progressPollMs;
}

BENCHMARK(BM_PresetLoadAlone)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_PresetLoadFromTheDialog)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// Prints both times and the difference against the poll interval.
class DifferenceReporter : public benchmark::ConsoleReporter {
public:
    // Each run is filed as the lone load or the dialog load by whether its name contains "Alone".
    // The two values persist between calls, so the summary line appears once both are known. For
    // example, alone 10.0 and dialog 12.5 give a difference of 2.5 ms and a ratio of 1.250.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("Alone") != std::string::npos)
                alone_ = ms;
            else
                dialog_ = ms;
        }
        if (alone_ > 0 && dialog_ > 0)
            std::printf(
                "preset load: alone %.1f ms, from the dialog %.1f ms, difference %.1f ms "
                "(poll interval %d ms, ratio %.3f)\n",
                alone_, dialog_, dialog_ - alone_, timings::progressPollMs, dialog_ / alone_);
    }

private:
    double alone_ = 0;
    double dialog_ = 0;
};

}  // namespace

// The QApplication must exist before any benchmark creates widgets, and prepareProcess runs before
// it is created.
int main(int argc, char** argv) {
    tvtest::prepareProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    DifferenceReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
