// What the upgrade dialog adds to a firmware write: a 256 KiB image written
// through UpgradeDlg (worker thread, queued progress) beside tdsp_dev_ota
// called directly, in the same run, against a QVB540 whose processor answers
// every record after 1 ms and reports the update complete at the first poll.
// The dialog costs nothing that is felt while wall_over_reference stays at
// 1.05 or below.
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <chrono>

#include "bench/gui_bench_rig.h"
#include "dialogs/upgradedlg.h"
#include "sim/firmware_container.h"
#include "sonarith/flow_file.h"
#include "sonarith/product/car_audio/tdsp_firmware.h"

namespace {

constexpr int kReplyDelayMs = 1;
constexpr size_t kImageBytes = 256 * 1024;

// QVB540 reporting every update complete at the first poll.
struct Rig : bench::SimRig {
    Rig() : SimRig("QVB540", kReplyDelayMs) {
        car().edit([](sim::CarAudioState& s) { s.otaPercents = {100}; });
    }
};

void ignoreProgress(int) {}

void BM_UpgradeDialogOverDirectWrite(benchmark::State& state) {
    fwbin::Bytes file = fwbin::container({{0, 0x0102, fwbin::pattern(kImageBytes - 8, 7)}});
    QTemporaryDir dir;
    QString path = dir.filePath("bench.bin");
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
    }
    double wallMs = 0, referenceMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Rig rig;
            auto start = std::chrono::steady_clock::now();
            int rc =
                tdsp_dev_ota("OTA_DSP", 0, file.data() + 8, static_cast<int>(kImageBytes), ignoreProgress);
            referenceMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (rc != 0)
                state.SkipWithError("the direct write failed");
        }
        {
            Rig rig;
            UpgradeDlg dlg;
            dlg.setFirmwarePath(path);
            auto* table = dlg.findChild<QTableWidget*>("tableWidget");
            table->cellWidget(0, 0)->findChild<QCheckBox*>()->setChecked(true);
            auto start = std::chrono::steady_clock::now();
            dlg.findChild<QPushButton*>("upgradeBtn")->click();
            while (dlg.isUpgrading())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            wallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            auto* result = qobject_cast<QPushButton*>(table->cellWidget(0, 4));
            if (!result || result->text() != QStringLiteral("成功"))
                state.SkipWithError("the write through the dialog failed");
        }
        state.ResumeTiming();
    }
    bench::reportRatio(state, wallMs, referenceMs);
}
BENCHMARK(BM_UpgradeDialogOverDirectWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
