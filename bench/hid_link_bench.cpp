// The HID link over the fake hidapi and the simulated processor:
// 1. the CPU the link costs while a QVB540 is linked and idle, and again while
//    every read fails, as CPU time over wall time (1.0 is one core busy): each
//    thread (reader with the fake hidapi's reads, heartbeat, simulated
//    processor, worker, main) and the whole process, an upper bound;
// 2. a QVB540 link whose every reply comes 2 ms late: commands, wall time and
//    the ideal (commands x 2 ms); the excess per command shows how long a
//    write waits for the reader; the same link without the HID path is the
//    reference measured beside it;
// 3. the same two links with one busy process per core beside them, as on a
//    shared machine or a PC that compiles, over the same link idle in the
//    same run (goal: at most 1.5);
// 4. the GUI thread's waits beside that link on the worker: every few ms the
//    main thread calls the plot's band getter, the gain setter, the main
//    volume getter and the gain setter again, and times each call. A getter
//    should wait less than one reply delay; a setter at most 1.5 times the
//    link's longest step and one command of its own, both measured in the
//    same run;
// 5. main-volume sets whose reply takes 100 to 200 ms, half of them with a
//    report of the processor's own reaching the PC 5 ms after the set, in
//    turn, with the real pause: from each reply's arrival at the PC to the
//    set's return. The reader must not take the report for the reply and
//    pause: with reports the median should be at most 1 ms above the one
//    without, and the longest below half a pause.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "shell/timings.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "sonarith/rvk_log.h"

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of each thread of the link. Qt names its threads by class (the
// worker's QThread, HidReadThread) and the simulated processor names its own;
// the one thread left beside the main thread is the product API's heartbeat.
struct ThreadCpu {
    double main = 0, worker = 0, reader = 0, simulator = 0, heartbeat = 0;
};

// The scheduler's count of a thread's time on a core in ns, or the tick
// count of stat where the kernel keeps no schedstat.
double taskCpuSeconds(const QString& tid) {
    QFile schedstat("/proc/self/task/" + tid + "/schedstat");
    if (schedstat.open(QIODevice::ReadOnly))
        return QString::fromLatin1(schedstat.readAll()).section(' ', 0, 0).toDouble() / 1e9;
    QFile stat("/proc/self/task/" + tid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    QString text = QString::fromLatin1(stat.readAll());
    // Fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
    QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 12)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ThreadCpu threadCpu() {
    ThreadCpu cpu;
    const QString self = QString::number(getpid());
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromLatin1(comm.readAll()).trimmed();
        const double seconds = taskCpuSeconds(tid);
        if (tid == self)
            cpu.main += seconds;
        else if (name == "HidReadThread")
            cpu.reader += seconds;
        else if (name == "QThread")
            cpu.worker += seconds;
        else if (name == "sim-processor")
            cpu.simulator += seconds;
        else
            cpu.heartbeat += seconds;
    }
    return cpu;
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
        const double cpu0 = processCpuSeconds();
        const ThreadCpu threads0 = threadCpu();
        auto start = std::chrono::steady_clock::now();
        // One sleep: the measuring thread wakes no more often than an idle GUI thread.
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ThreadCpu threads = threadCpu();
        state.counters["wall_s"] = wall;
        state.counters["reader_cpu_over_wall"] = (threads.reader - threads0.reader) / wall;
        state.counters["heartbeat_cpu_over_wall"] = (threads.heartbeat - threads0.heartbeat) / wall;
        state.counters["simulator_cpu_over_wall"] = (threads.simulator - threads0.simulator) / wall;
        state.counters["worker_cpu_over_wall"] = (threads.worker - threads0.worker) / wall;
        state.counters["main_cpu_over_wall"] = (threads.main - threads0.main) / wall;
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

constexpr int kSlowReplyMs = 2;

// One QVB540 link whose every reply comes 2 ms late.
struct SlowLink {
    bool opened = false;
    int rc = -1;
    double wallMs = 0;
    double commands = 0;  // what the processor received for the link
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

SlowLink hidSlowLink() {
    SlowLink run;
    tvtest::HidLink link("QVB540", 4000);
    link.product().attachGraph();
    link.car().processor().setReplyDelay(kSlowReplyMs);
    run.opened = link.open();
    if (!run.opened)
        return run;
    link.car().processor().clearReceived();
    auto start = std::chrono::steady_clock::now();
    run.rc = linkOnWorker(link);
    run.wallMs = msSince(start);
    run.commands = static_cast<double>(link.car().processor().received().size());
    tdsp_dev_link(0, 0);
    return run;
}

// The same link with the simulated processor behind the send callback
// directly, no HID path: the reference for the one above.
SlowLink directSlowLink() {
    SlowLink run;
    tvtest::Product product("QVB540", 4000);
    product.attachGraph();
    product.car().processor().setReplyDelay(kSlowReplyMs);
    product.car().processor().clearReceived();
    run.opened = true;
    auto start = std::chrono::steady_clock::now();
    run.rc = tdsp_dev_link(1, 0);
    run.wallMs = msSince(start);
    rvk_log_set_level(0);
    run.commands = static_cast<double>(product.car().processor().received().size());
    tdsp_dev_link(0, 0);
    return run;
}

void BM_Qvb540LinkWithSlowReplies(benchmark::State& state) {
    rvk_log_set_level(0);
    for (auto _ : state) {
        const SlowLink run = hidSlowLink();
        if (!run.opened) {
            state.SkipWithError("no device");
            return;
        }
        if (run.rc != 0)
            state.SkipWithError("link failed");
        double idealMs = run.commands * kSlowReplyMs;
        state.counters["commands"] = run.commands;
        state.counters["wall_ms"] = run.wallMs;
        state.counters["ideal_ms"] = idealMs;
        state.counters["excess_ms_per_command"] =
            run.commands > 0 ? (run.wallMs - idealMs) / run.commands : 0;
        // At most 1.0 when a write never waits for more than one read.
        state.counters["excess_over_goal"] =
            run.commands > 0 ? (run.wallMs - idealMs) / (run.commands * 3.0) : 0;
    }
}

void BM_Qvb540LinkWithSlowRepliesDirect(benchmark::State& state) {
    rvk_log_set_level(0);
    for (auto _ : state) {
        const SlowLink run = directSlowLink();
        if (run.rc != 0)
            state.SkipWithError("link failed");
        state.counters["commands"] = run.commands;
        state.counters["wall_ms"] = run.wallMs;
        state.counters["ideal_ms"] = run.commands * kSlowReplyMs;
    }
}

// One process per core that only spins, for as long as it lives.
class BusyCores {
public:
    BusyCores() {
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            pid_t pid = fork();
            if (pid == 0)
                for (;;)
                    __asm__ __volatile__("");
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> pids_;
};

// The link idle and beside busy cores, three of each in turn; the ratio of
// the busy mean to the idle mean.
void besideBusyCores(benchmark::State& state, SlowLink (*slowLink)()) {
    rvk_log_set_level(0);
    for (auto _ : state) {
        double idle = 0, busy = 0;
        constexpr int kLinks = 3;
        for (int i = 0; i < kLinks; ++i) {
            const SlowLink quiet = slowLink();
            SlowLink loaded;
            {
                BusyCores cores;
                loaded = slowLink();
            }
            if (quiet.rc != 0 || loaded.rc != 0) {
                state.SkipWithError("link failed");
                return;
            }
            idle += quiet.wallMs / kLinks;
            busy += loaded.wallMs / kLinks;
        }
        state.counters["idle_ms"] = idle;
        state.counters["busy_ms"] = busy;
        state.counters["busy_over_idle"] = busy / idle;
        state.counters["goal"] = 1.5;
    }
}

void BM_Qvb540LinkBesideBusyCoresDirect(benchmark::State& state) {
    besideBusyCores(state, directSlowLink);
}
void BM_Qvb540LinkBesideBusyCoresHid(benchmark::State& state) {
    besideBusyCores(state, hidSlowLink);
}

// The longest locked step of a link as the processor saw it, apart from the
// library's own account: a run of node queries to one node (its read-back)
// from the first one's arrival to the last one's reply leaving, which is its
// arrival plus the reply delay; any other query is a step of one command.
// The heartbeat's reports go out beside the steps and split none.
double longestStepMs(const std::vector<sim::Arrival>& arrivals, int replyDelayMs) {
    double longest = 0;
    std::string node;
    std::chrono::steady_clock::time_point first{};
    for (const sim::Arrival& arrival : arrivals) {
        const int type = arrival.frame.type & 0x7F;
        if (type == MSG_REPORT)
            continue;
        std::string name;
        if (type == MSG_AEF_GET) {
            const std::string text(arrival.frame.payload.begin(), arrival.frame.payload.end());
            name = text.substr(0, text.find(','));
        }
        if (name.empty() || name != node)
            first = arrival.at;
        node = name;
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(arrival.at - first).count() + replyDelayMs);
    }
    return longest;
}

struct CallWaits {
    std::vector<double> band, volume, gain;  // ms per call
    int failures = 0;
};

// One slow-reply link on the worker, with the main thread's calls beside it.
struct LinkBesideCalls {
    SlowLink link;
    double longestStepMs = 0;
    CallWaits waits;
};

LinkBesideCalls linkBesideCalls() {
    constexpr auto kCallPeriod = std::chrono::milliseconds(4);
    LinkBesideCalls run;
    tvtest::HidLink link("QVB540", 4000);
    link.product().attachGraph();
    sim::Processor& processor = link.car().processor();
    processor.setReplyDelay(kSlowReplyMs);
    run.link.opened = link.open();
    if (!run.link.opened)
        return run;
    processor.clearReceived();
    std::atomic<bool> done{false};
    auto start = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(
        &link.worker(),
        [&run, &done] {
            run.link.rc = tdsp_dev_link(1, 0);
            done.store(true);
        },
        Qt::QueuedConnection);
    // Until the shake-hand is through a setter sends nothing and waits for no step.
    while (!done.load() && !tdsp::isConnected())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Each call is timed on its own; a failed one spoils the run.
    auto timed = [&run](std::vector<double>& waits, auto call) {
        auto callStart = std::chrono::steady_clock::now();
        int rc = call();
        waits.push_back(msSince(callStart));
        if (rc != 0)
            ++run.waits.failures;
    };
    auto next = std::chrono::steady_clock::now();
    // One call per tick, in turn: band getter, setter, volume getter, setter.
    for (int i = 0; !done.load(); ++i) {
        if (i % 4 == 0)
            timed(run.waits.band, [i] {
                int enable = 0, type = 0;
                float freq = 0, q = 0, gain = 0;
                return tdsp_audio_output_eq_get_bqf(0, i / 4 % 10, &enable, &type, &freq, &q, &gain);
            });
        else if (i % 4 == 2)
            timed(run.waits.volume, [] {
                float volume = 0;
                int mute = 0;
                return tdsp_dev_sys_get_main_volume(&volume, &mute);
            });
        else
            timed(run.waits.gain,
                  [i] { return tdsp_audio_output_gain_set(0, 0, -static_cast<float>(i % 20), 0); });
        // After calls that waited long the next ones come at once, as a late
        // GUI timer fires once.
        next = std::max(next + kCallPeriod, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(next);
    }
    run.link.wallMs = msSince(start);
    rvk_log_set_level(0);
    run.link.commands = static_cast<double>(processor.received().size());
    run.longestStepMs = longestStepMs(processor.arrivals(), kSlowReplyMs);
    tdsp_dev_link(0, 0);
    return run;
}

double longestOf(const std::vector<double>& waits) {
    return waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
}

// Nearest rank.
double percentile99(std::vector<double> waits) {
    if (waits.empty())
        return 0;
    std::sort(waits.begin(), waits.end());
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(waits.size())));
    return waits[std::max<size_t>(rank, 1) - 1];
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void BM_Qvb540GuiWaitsBesideLink(benchmark::State& state) {
    rvk_log_set_level(0);
    for (auto _ : state) {
        // One command's time from links with nothing beside them, the median
        // of three so that a hiccup of the machine does not make it.
        std::vector<double> perCommand;
        double quietMs = 0;
        constexpr int kQuietLinks = 3;
        for (int i = 0; i < kQuietLinks; ++i) {
            const SlowLink quiet = hidSlowLink();
            if (!quiet.opened || quiet.rc != 0 || quiet.commands <= 0) {
                state.SkipWithError("quiet link failed");
                return;
            }
            perCommand.push_back(quiet.wallMs / quiet.commands);
            quietMs += quiet.wallMs / kQuietLinks;
        }
        const double commandMs = median(perCommand);
        CallWaits all;
        double longestStep = 0, linkMs = 0;
        constexpr int kLinks = 12;
        for (int i = 0; i < kLinks; ++i) {
            const LinkBesideCalls run = linkBesideCalls();
            if (!run.link.opened || run.link.rc != 0) {
                state.SkipWithError("link failed");
                return;
            }
            all.band.insert(all.band.end(), run.waits.band.begin(), run.waits.band.end());
            all.volume.insert(all.volume.end(), run.waits.volume.begin(), run.waits.volume.end());
            all.gain.insert(all.gain.end(), run.waits.gain.begin(), run.waits.gain.end());
            all.failures += run.waits.failures;
            longestStep = std::max(longestStep, run.longestStepMs);
            linkMs += run.link.wallMs / kLinks;
        }
        if (all.failures > 0)
            state.SkipWithError("a call beside the link failed");
        state.counters["quiet_link_ms"] = quietMs;
        state.counters["link_ms"] = linkMs;
        state.counters["command_ms"] = commandMs;
        state.counters["longest_step_ms"] = longestStep;
        state.counters["band_calls"] = static_cast<double>(all.band.size());
        state.counters["band_max_ms"] = longestOf(all.band);
        state.counters["band_p99_ms"] = percentile99(all.band);
        state.counters["volume_calls"] = static_cast<double>(all.volume.size());
        state.counters["volume_max_ms"] = longestOf(all.volume);
        state.counters["volume_p99_ms"] = percentile99(all.volume);
        state.counters["gain_calls"] = static_cast<double>(all.gain.size());
        state.counters["gain_max_ms"] = longestOf(all.gain);
        state.counters["gain_p99_ms"] = percentile99(all.gain);
        // Goal below 1: a getter waits at most for a store, never for a reply.
        state.counters["getter_max_over_delay"] =
            std::max(longestOf(all.band), longestOf(all.volume)) / kSlowReplyMs;
        // Goal at most 1.5: a setter waits for the step in progress, then its own command.
        state.counters["setter_max_over_step_and_command"] = longestOf(all.gain) / (longestStep + commandMs);
    }
}

// Each set's time from its reply's arrival at the PC to its return, ms.
struct SetLags {
    std::vector<double> withReport, without;
    bool ok = true;
};

SetLags setsBesideReports() {
    constexpr int kSets = 30;  // every other one with a report
    SetLags lags;
    tvtest::HidLink link("QVB540", 4000);
    link.product().attachGraph();
    sim::Processor& processor = link.car().processor();
    if (!link.open() || linkOnWorker(link) != 0) {
        lags.ok = false;
        return lags;
    }
    // The simulated processor hands the fake hidapi whole frames: the time
    // of each reply (a type without the no-reply bit) as it reaches the PC.
    std::mutex repliesMutex;
    std::vector<std::chrono::steady_clock::time_point> replies;
    processor.setDeliver([&repliesMutex, &replies](const uint8_t* data, int length) {
        if (length > 4 && data[0] == MSGCORE_HEAD && data[4] < MSGCORE_NO_REPLY) {
            std::lock_guard<std::mutex> lock(repliesMutex);
            replies.push_back(std::chrono::steady_clock::now());
        }
        fakehid::deviceBytes(data, length);
    });
    processor.setReportsAtOnce(true);
    processor.setReplyDelayRange(100, 200);
    for (int i = 0; i < kSets && lags.ok; ++i) {
        const bool report = i % 2 == 0;
        const size_t before = processor.received().size();
        std::thread reporter;
        if (report)
            reporter = std::thread([&link, &processor, before, i] {
                const bool setArrived =
                    processor.waitReceivedUntil([before](const std::vector<sim::Frame>& f) {
                        for (size_t k = before; k < f.size(); ++k)
                            if ((f[k].type & 0x7F) == MSG_PRD_SET)
                                return true;
                        return false;
                    });
                if (!setArrived)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                link.car().reportItems("mainVol=-" + std::to_string(20 + i % 10) + "&0");
            });
        const int rc = tdsp_dev_sys_set_main_volume(-static_cast<float>(10 + i % 10), 0);
        const auto returned = std::chrono::steady_clock::now();
        if (reporter.joinable())
            reporter.join();
        std::lock_guard<std::mutex> lock(repliesMutex);
        if (rc != 0 || replies.size() != static_cast<size_t>(i + 1)) {
            lags.ok = false;
            break;
        }
        const double lag = std::chrono::duration<double, std::milli>(returned - replies.back()).count();
        (report ? lags.withReport : lags.without).push_back(lag);
    }
    processor.setReplyDelayRange(0, 0);
    processor.setDeliver([](const uint8_t* d, int n) { fakehid::deviceBytes(d, n); });
    tdsp_dev_link(0, 0);
    return lags;
}

void BM_SlowRepliesBesideReports(benchmark::State& state) {
    rvk_log_set_level(0);
    for (auto _ : state) {
        const SetLags lags = setsBesideReports();
        rvk_log_set_level(0);
        if (!lags.ok) {
            state.SkipWithError("a set failed");
            return;
        }
        const double halfPause = timings::hidQuietMs / 2.0;
        state.counters["sets"] = static_cast<double>(lags.withReport.size() + lags.without.size());
        state.counters["report_median_ms"] = median(lags.withReport);
        state.counters["report_max_ms"] = longestOf(lags.withReport);
        state.counters["plain_median_ms"] = median(lags.without);
        state.counters["plain_max_ms"] = longestOf(lags.without);
        // Goal at most 1 ms.
        state.counters["median_excess_ms"] = median(lags.withReport) - median(lags.without);
        // Goal below 1.
        state.counters["max_over_half_pause"] =
            std::max(longestOf(lags.withReport), longestOf(lags.without)) / halfPause;
    }
}

BENCHMARK(BM_LinkedIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FailingReadsCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkWithSlowReplies)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkWithSlowRepliesDirect)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkBesideBusyCoresDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qvb540LinkBesideBusyCoresHid)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qvb540GuiWaitsBesideLink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlowRepliesBesideReports)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The worker's event loop wants an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
