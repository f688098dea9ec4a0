// The HID link over the fake hidapi and the simulated processor:
// 1. the CPU the link costs while a QVB540 is linked and idle, and again while
//    every read fails, as CPU time over wall time (1.0 is one core busy); the
//    reader thread alone and the whole process (reader, heartbeat, worker and
//    the simulator, an upper bound);
// 2. a QVB540 link whose every reply comes 2 ms late: commands, wall time and
//    the ideal (commands x 2 ms); the excess per command shows how long a
//    write waits for the reader; the same link without the HID path is the
//    reference measured beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>
#include <chrono>
#include <ctime>

#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of the threads with this name (Qt names its threads by class).
double threadCpuSeconds(const QString& name) {
    double ticks = 0;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || QString::fromLatin1(comm.readAll()).trimmed() != name)
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromLatin1(stat.readAll());
        // Fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
        QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toDouble() + fields[12].toDouble();
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int linkOnWorker(tvtest::HidLink& link) {
    int rc = -99;
    QMetaObject::invokeMethod(
        &link.worker(), [&rc] { rc = tdsp_dev_link(1, 0); }, Qt::BlockingQueuedConnection);
    rvk_log_set_level(0);
    return rc;
}

void idleCpu(benchmark::State& state, bool failingReads) {
    rvk_log_set_level(0);
    constexpr double kSeconds = 10.0;
    for (auto _ : state) {
        tvtest::HidLink link("QVB540", 4000);
        link.product().attachGraph();
        if (!link.open() || linkOnWorker(link) != 0) {
            state.SkipWithError("no link");
            return;
        }
        if (failingReads)
            fakehid::failReads(true);
        double cpu0 = processCpuSeconds();
        double reader0 = threadCpuSeconds("HidReadThread");
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSeconds)
            QThread::msleep(100);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["wall_s"] = wall;
        state.counters["reader_cpu_over_wall"] = (threadCpuSeconds("HidReadThread") - reader0) / wall;
        state.counters["process_cpu_over_wall"] = (processCpuSeconds() - cpu0) / wall;
        state.counters["goal"] = 0.01;
        tdsp_dev_link(0, 0);
    }
}

void BM_LinkedIdleCpu(benchmark::State& state) {
    idleCpu(state, false);
}
void BM_FailingReadsCpu(benchmark::State& state) {
    idleCpu(state, true);
}

void BM_Qvb540LinkWithSlowReplies(benchmark::State& state) {
    constexpr int kReplyDelayMs = 2;
    rvk_log_set_level(0);
    for (auto _ : state) {
        tvtest::HidLink link("QVB540", 4000);
        link.product().attachGraph();
        link.car().processor().setReplyDelay(kReplyDelayMs);
        if (!link.open()) {
            state.SkipWithError("no device");
            return;
        }
        link.car().processor().clearReceived();
        auto start = std::chrono::steady_clock::now();
        int rc = linkOnWorker(link);
        double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0)
            state.SkipWithError("link failed");
        double commands = static_cast<double>(link.car().processor().received().size());
        double idealMs = commands * kReplyDelayMs;
        state.counters["commands"] = commands;
        state.counters["wall_ms"] = wallMs;
        state.counters["ideal_ms"] = idealMs;
        state.counters["excess_ms_per_command"] = commands > 0 ? (wallMs - idealMs) / commands : 0;
        // At most 1.0 when a write never waits for more than one read.
        state.counters["excess_over_goal"] = commands > 0 ? (wallMs - idealMs) / (commands * 3.0) : 0;
        tdsp_dev_link(0, 0);
    }
}

// The same link with the simulated processor behind the send callback
// directly, no HID path: the reference for the one above.
void BM_Qvb540LinkWithSlowRepliesDirect(benchmark::State& state) {
    constexpr int kReplyDelayMs = 2;
    rvk_log_set_level(0);
    for (auto _ : state) {
        tvtest::Product product("QVB540", 4000);
        product.attachGraph();
        product.car().processor().setReplyDelay(kReplyDelayMs);
        product.car().processor().clearReceived();
        auto start = std::chrono::steady_clock::now();
        int rc = tdsp_dev_link(1, 0);
        double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rvk_log_set_level(0);
        if (rc != 0)
            state.SkipWithError("link failed");
        double commands = static_cast<double>(product.car().processor().received().size());
        state.counters["commands"] = commands;
        state.counters["wall_ms"] = wallMs;
        state.counters["ideal_ms"] = commands * kReplyDelayMs;
        tdsp_dev_link(0, 0);
    }
}

BENCHMARK(BM_LinkedIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FailingReadsCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkWithSlowReplies)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkWithSlowRepliesDirect)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The worker's event loop wants an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
