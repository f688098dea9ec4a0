// The product API used from several threads at once, as the application does:
// the reader thread feeds received bytes, the worker and GUI threads send
// commands, and close or open may come at any time. Run under ASan and TSan.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "tdsp_fixture.h"

namespace {

using sim::Bytes;
using Clock = std::chrono::steady_clock;

// Polls a condition for up to `ms`.
template <typename F>
bool eventually(F&& condition, int ms = 10000) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool hasText(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

Bytes reportFrame(const std::string& items) {
    return wire::frame(MSG_REPORT_NOREPLY, wire::concat({Bytes{1}, wire::bytes(items)}));
}

std::atomic<int> g_reports{0};
void countReport(int, void*) {
    ++g_reports;
}

// The reader thread keeps feeding reports; meanwhile a command waits for a
// reply that never comes, and the API is closed and opened again under both.
TEST(TdspCloseAndOpen, ReaderAndAWaitingCommandAgainstCloseAndOpen) {
    sim::CarAudio car("QVB540");
    car.silence("wifinet");
    tRuntimeCfg cfg{&sim::CarAudio::send, &car, 20000};  // far beyond the test: only close ends the wait
    ASSERT_EQ(tdsp_open("QVB540", 3, &cfg), 0);
    rvk_log_set_level(1);
    tdsp_set_devReport_callback(countReport);

    // One reader thread feeds everything, as the HID reader does: the
    // processor's replies and reports of its own.
    std::mutex inboxMutex;
    std::vector<Bytes> inbox;
    car.processor().setDeliver([&](const uint8_t* d, int n) {
        std::lock_guard<std::mutex> lock(inboxMutex);
        inbox.emplace_back(d, d + n);
    });
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        const Bytes frames[] = {reportFrame("beat=1"), reportFrame("mainVol=-20&0;insrc=2"),
                                reportFrame("mainVol=-10&1;insrc=5")};
        for (size_t i = 0; !stop.load(); ++i) {
            std::vector<Bytes> chunks;
            {
                std::lock_guard<std::mutex> lock(inboxMutex);
                chunks.swap(inbox);
            }
            chunks.push_back(frames[i % 3]);
            // Cut like HID reports, so that frames also straddle a close.
            for (const Bytes& f : chunks)
                for (size_t at = 0; at < f.size(); at += 5)
                    tdsp_com_send_data(f.data() + at, static_cast<int>(std::min<size_t>(5, f.size() - at)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        size_t asked = car.queries().size();
        std::atomic<int> result{1};
        std::thread command([&] {
            int state = 0, rssi = 0;
            result = tdsp_check_wifiap(&state, &rssi);
        });
        ASSERT_TRUE(eventually([&] { return car.queries().size() > asked; })) << "the query went out";
        if (round == 0)
            tdsp_CB_test();  // reopens the runtime on the live link
        if (round % 3 == 1) {
            ASSERT_EQ(tdsp_open("QVB540", 3, &cfg), 0) << "an open replaces the open API";
            rvk_log_set_level(1);
        } else {
            ASSERT_EQ(tdsp_close(), 0);
        }
        command.join();
        EXPECT_LT(result.load(), 0);
        EXPECT_NE(result.load(), ERR_TIMEOUT) << "woken by the close, not by its timeout";
        if (round % 3 != 1) {
            ASSERT_EQ(tdsp_open("QVB540", 3, &cfg), 0);
        }
        rvk_log_set_level(1);
    }
    car.processor().waitIdle();
    stop = true;
    reader.join();
    car.processor().setDeliver(nullptr);
    EXPECT_GT(g_reports.load(), 0);
    EXPECT_EQ(tdsp_close(), 0);
    EXPECT_EQ(tdsp_close(), ERR_FAIL);
}

class TdspLinkState : public TdspFixture {};

// The device is unplugged while the connect reads it back: the good-bye goes
// out at once, and the connect fails and leaves the link down.
TEST_F(TdspLinkState, AGoodbyeDuringTheReadBackIsNotUndone) {
    openModel("QVB540", false, 3000);
    attachGraph();
    car->silence("voice");  // a read-back step whose failure does not abort

    std::atomic<int> result{1};
    std::atomic<bool> done{false};
    // Joined on every way out, so a failed assertion cannot end the program.
    std::jthread worker([&] {
        result = tdsp_dev_link(1, 0);
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return hasText(car->queries(), "prefix=0;voice="); }, 30000));
    EXPECT_EQ(tdsp_dev_link(0, 0), 0);
    EXPECT_EQ(tdsp_check_connecting(), 0);
    // The good-bye did not wait for the voice query, which waits for its timeout.
    EXPECT_TRUE(eventually([&] { return hasText(car->sets(), "prefix=0;shakehand=0&0"); }, 2000));
    EXPECT_FALSE(done.load()) << "the good-bye went out only after the command in flight";
    worker.join();
    EXPECT_EQ(result.load(), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_check_connecting(), 0);

    // Plugged in again: the connect is not refused as "already connected".
    car->clearFaults();
    EXPECT_EQ(tdsp_dev_link(1, 0), 0);
    EXPECT_EQ(tdsp_check_connecting(), 1);
}

// Reports change the main volume, its mute and the input source on the
// reader thread while another thread reads and sets them: a reader always
// sees the volume and the mute of one report.
TEST_F(TdspLinkState, CachedSettingsAgainstReports) {
    setConnected(false);  // the setters only cache
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        const Bytes frames[] = {reportFrame("mainVol=-20&0;insrc=2"), reportFrame("mainVol=-10&1;insrc=5")};
        for (int i = 0; !stop.load(); ++i)
            tdsp_com_send_data(frames[i % 2].data(), static_cast<int>(frames[i % 2].size()));
    });
    for (int i = 0; i < 20000; ++i) {
        float dB = 0;
        int mute = -1, source = 0;
        ASSERT_EQ(tdsp_dev_sys_get_main_volume(&dB, &mute), 0);
        ASSERT_TRUE((dB == -20.0f && mute == 0) || (dB == -10.0f && mute == 1) || (dB == 0.0f && mute == 0))
            << dB << " dB, mute " << mute;
        ASSERT_EQ(tdsp_dev_sys_get_input_source(&source), 0);
        EXPECT_TRUE(source == 2 || source == 5 || source == 3) << source;
        if (i % 100 == 0) {
            ASSERT_EQ(tdsp_dev_sys_set_main_volume(-20.0f, 0), 0);
            ASSERT_EQ(tdsp_dev_sys_set_input_source(2), 0);
            int level = 0;
            ASSERT_EQ(tdsp_dev_sys_get_main_volume_linear(&level, &mute), 0);
            EXPECT_TRUE((level == 40 && mute == 0) || (level == 50 && mute == 1)) << level << " " << mute;
        }
    }
    stop = true;
    reader.join();
}

// ---- the window's threads on one channel ----

struct Xover {
    int enable;
    int func;
    float freq;
    int slope;
    bool operator==(const Xover&) const = default;
};

std::string text(const Xover& x) {
    char out[64];
    std::snprintf(out, sizeof out, "{%d, %d, %g Hz, %d}", x.enable, x.func, x.freq, x.slope);
    return out;
}

// The panel's value and the drag's, apart in every field.
constexpr Xover kPanel{1, 1, 300.0f, 4};
constexpr Xover kDrag{1, 0, 100.0f, 2};

Xover hpfRecord(int channel) {
    Xover x{};
    tdsp_audio_output_hpf_get(channel, &x.enable, &x.func, &x.freq, &x.slope);
    return x;
}
Xover lpfRecord(int channel) {
    Xover x{};
    tdsp_audio_output_lpf_get(channel, &x.enable, &x.func, &x.freq, &x.slope);
    return x;
}
int setHpf(int channel, const Xover& x) {
    return tdsp_audio_output_hpf_set(channel, x.enable, x.func, x.freq, x.slope);
}

// A channel node's name as its requests carry it ("sub-flow:name" inside a sub-flow).
std::string deviceName(const std::string& node) {
    tAefReq req;
    flow_node_prepare_req(tdsp_find_node(node.c_str()), &req);
    return req.name;
}

class WindowThreads : public TdspGraphFixture {
protected:
    void SetUp() override {
        TdspGraphFixture::SetUp();
        rvk_log_set_level(1);  // the graph's flow turned the traces back on
        // The processor's channel query reports what its nodes were set to,
        // as a real one does: node writes of the output nodes reach the
        // channel table that "outChan" answers from.
        auto answer = graph->handler();
        car->processor().setAefHandler(
            [this, answer](int op, const std::string& name, int argtype, std::string& values) {
                int rc = answer(op, name, argtype, values);
                if (op == 0 && rc == 0)
                    mirrorOutput(name);
                return rc;
            });
        // From here on the processor holds what the records hold.
        for (int channel = 0; channel < 2; ++channel) {
            Xover h = hpfRecord(channel), l = lpfRecord(channel);
            ASSERT_EQ(setHpf(channel, h), 0);
            ASSERT_EQ(tdsp_audio_output_lpf_set(channel, l.enable, l.func, l.freq, l.slope), 0);
        }
    }

    // On the simulator's thread, right after the node took the write.
    void mirrorOutput(const std::string& name) {
        std::string plain = name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
        int channel = 0;
        char kind[16] = {};
        if (std::sscanf(plain.c_str(), "Out%d_%15s", &channel, kind) != 2)
            return;
        const void* record = graph->node(name)->module.param;
        car->edit([&](sim::CarAudioState& s) {
            sim::CarOutput& out = s.outputs.at(static_cast<size_t>(channel - 1));
            if (std::string(kind) == "Gain") {
                const auto* g = static_cast<const tGainParam*>(record);
                out.gainDb = g->gain_dB;
                out.mute = g->mute;
                out.phaseInvert = g->phase;
            } else if (std::string(kind) == "HPF" || std::string(kind) == "LPF") {
                const auto* x = static_cast<const tXoverParam*>(record);
                (std::string(kind) == "HPF" ? out.hpf : out.lpf) = {x->enable, x->func, x->freq_Hz, x->slope};
            }
        });
    }

    // What the processor holds in a node, once it has answered everything.
    template <typename T>
    T device(const std::string& node) {
        car->processor().waitIdle();
        return *static_cast<const T*>(graph->node(deviceName(node))->module.param);
    }
    Xover deviceXover(const std::string& node) {
        auto x = device<tXoverParam>(node);
        return {x.enable, x.func, x.freq_Hz, x.slope};
    }

    // Empty when the channel's crossover records equal the processor's.
    std::string crossoversAgree(int channel) {
        std::string wrong;
        const std::string n = "Out" + std::to_string(channel + 1);
        if (hpfRecord(channel) != deviceXover(n + "_HPF"))
            wrong += "HPF record " + text(hpfRecord(channel)) + ", processor " +
                     text(deviceXover(n + "_HPF")) + "; ";
        if (lpfRecord(channel) != deviceXover(n + "_LPF"))
            wrong += "LPF record " + text(lpfRecord(channel)) + ", processor " +
                     text(deviceXover(n + "_LPF")) + "; ";
        return wrong;
    }
};

// Two threads call the product API as the window's worker and GUI threads
// do, released together each round; afterwards the records must be whole and
// equal to what the processor got. Under ThreadSanitizer an unguarded record
// fails the row at once; elsewhere a record that lost the race disagrees.
struct Pair {
    const char* name;
    std::function<void(int round)> before;  // alone, before the two start
    std::function<void(int round)> worker;
    std::function<void(int round)> gui;
    std::function<std::string(int round)> disagreement;  // empty when all agree
};

TEST_F(WindowThreads, ConcurrentPairsLeaveWholeRecordsThatTheProcessorHas) {
    constexpr int kRounds = 60;
    std::atomic<bool> torn{false};
    std::string tornText;
    std::mutex tornMutex;
    std::atomic<bool> writing{false};
    auto gain = [](int round) { return -1.0f - static_cast<float>(round % 20); };
    auto channelGain = [](int channel) {
        int phase = 0, mute = 0;
        float dB = 0;
        tdsp_audio_output_gain_get(channel, &phase, &dB, &mute);
        return dB;
    };
    auto partnerRoles = [] {
        EXPECT_EQ(tdsp_output_joint_set(0), 0);
        EXPECT_EQ(tdsp_audio_output_speaker_set(0, 1, 2), 0);  // front left midrange
        EXPECT_EQ(tdsp_audio_output_speaker_set(1, 2, 2), 0);  // front right midrange
    };
    auto nothing = [](int) {};

    const Pair pairs[] = {
        {"a drag's crossover against the panel's, on one channel", nothing, [](int) { setHpf(0, kDrag); },
         [](int) { setHpf(0, kPanel); },
         [this](int) {
             Xover x = hpfRecord(0);
             return x == kDrag || x == kPanel ? crossoversAgree(0) : "a mixed record " + text(x);
         }},
        {"a drag's crossover against a speaker role on its channel",
         [](int) { EXPECT_EQ(tdsp_output_joint_set(0), 0); },
         [](int round) { setHpf(0, round % 2 ? kDrag : kPanel); },
         [](int round) { tdsp_audio_output_speaker_set(0, 1, round % 2 ? 1 : 3); },
         [this](int) { return crossoversAgree(0); }},
        {"a drag's crossover against the joint button",
         [&](int round) {
             if (round == 0)
                 partnerRoles();
             EXPECT_EQ(tdsp_output_joint_set(0), 0);
             setHpf(0, Xover{1, 2, 1000.0f + static_cast<float>(round), 1});
         },
         [](int round) { setHpf(0, round % 2 ? kDrag : kPanel); },
         [](int) { EXPECT_EQ(tdsp_output_joint_set(1), 0); },
         [this](int) {
             int mode = -1;
             tdsp_output_joint_get(&mode);
             if (mode != 1)
                 return "joint mode " + std::to_string(mode);
             if (hpfRecord(1) != hpfRecord(0))
                 return "the partner holds " + text(hpfRecord(1)) + ", the left channel " +
                        text(hpfRecord(0));
             return crossoversAgree(0);
         }},
        {"a drag's crossover against the panel's and the plot's reads",
         [&](int) {
             setHpf(0, kPanel);
             writing = true;
         },
         [&](int) {
             for (int i = 0; i < 6; ++i)
                 setHpf(0, i % 2 ? kPanel : kDrag);
             writing = false;
         },
         [&](int) {
             while (writing.load()) {
                 Xover x = hpfRecord(0);
                 if (x != kDrag && x != kPanel) {
                     std::lock_guard<std::mutex> lock(tornMutex);
                     torn = true;
                     tornText = text(x);
                 }
             }
         },
         [&](int) { return torn.load() ? "a torn read " + tornText : crossoversAgree(0); }},
        {"a link's read-back of a channel against gain edits on it", nothing,
         [](int) { EXPECT_EQ(sync_output_all(0), 0); },
         [&](int round) { tdsp_audio_output_gain_set(0, 0, gain(round), 0); },
         [&](int round) {
             float processor = device<tGainParam>("Out1_Gain").gain_dB;
             float readBack = car->state().outputs[0].gainDb;
             if (channelGain(0) != gain(round) || processor != gain(round) || readBack != gain(round))
                 return "the edit of " + std::to_string(gain(round)) + " dB left the record at " +
                        std::to_string(channelGain(0)) + ", the processor at " + std::to_string(processor);
             return std::string();
         }},
        // Other records: these two threads never met on one record.
        {"a drag's crossover against gain and mute edits on its channel", nothing,
         [](int round) { setHpf(0, round % 2 ? kDrag : kPanel); },
         [&](int round) { tdsp_audio_output_gain_set(0, round % 2, gain(round), round % 3 == 0); },
         [&](int round) {
             auto g = device<tGainParam>("Out1_Gain");
             if (channelGain(0) != gain(round) || g.gain_dB != gain(round) || g.phase != round % 2 ||
                 g.mute != (round % 3 == 0))
                 return "gain record " + std::to_string(channelGain(0)) + ", processor " +
                        std::to_string(g.gain_dB);
             return crossoversAgree(0);
         }},
        {"a drag's crossover against band edits on its channel", nothing,
         [](int round) { setHpf(0, round % 2 ? kDrag : kPanel); },
         [](int round) {
             tdsp_audio_output_eq_set_bqf(0, 3, 1, 9, 500.0f + static_cast<float>(round), 2.0f, -3.5f);
         },
         [this](int round) {
             float freq = 0;
             tdsp_audio_output_eq_get_bqf(0, 3, nullptr, nullptr, &freq, nullptr, nullptr);
             auto peq = device<tPeqParam>("Out1_PEQ");
             if (freq != 500.0f + static_cast<float>(round) || peq.bands[3].freq_Hz != freq)
                 return "band 3 at " + std::to_string(freq) + " Hz, the processor at " +
                        std::to_string(peq.bands[3].freq_Hz);
             return crossoversAgree(0);
         }},
    };

    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        ASSERT_EQ(tdsp_output_joint_set(0), 0);
        torn = false;
        int disagreements = 0;
        std::string first;
        for (int round = 0; round < kRounds; ++round) {
            pair.before(round);
            std::barrier start(2);
            std::jthread worker([&] {
                start.arrive_and_wait();
                pair.worker(round);
            });
            start.arrive_and_wait();
            pair.gui(round);
            worker.join();
            std::string wrong = pair.disagreement(round);
            if (!wrong.empty() && disagreements++ == 0)
                first = "round " + std::to_string(round) + ": " + wrong;
        }
        EXPECT_EQ(disagreements, 0) << first;
    }
}

// The GUI thread goes on editing while the worker links and reads everything
// back: every edit stands, in the record and on the processor, and the link
// still completes.
TEST_F(WindowThreads, EditsMadeDuringAReadBackStand) {
    setConnected(false);
    car->processor().setReplyDelay(1);
    std::atomic<bool> linked{false};
    std::atomic<int> result{1};
    std::jthread worker([&] {
        result = tdsp_dev_link(1, 0);
        linked = true;
    });
    int edits = 0;
    float lastGain = 0;
    Xover lastHpf{};
    float lastBand = 0;
    while (!linked.load()) {
        if (!tdsp_check_connecting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++edits;
        lastGain = -1.0f - static_cast<float>(edits % 30);
        lastHpf = Xover{1, edits % 3, 200.0f + static_cast<float>(edits), edits % 8};
        lastBand = 1000.0f + static_cast<float>(edits);
        tdsp_audio_output_gain_set(2, 0, lastGain, 0);
        setHpf(3, lastHpf);
        tdsp_audio_output_eq_set_bqf(4, 7, 1, 9, lastBand, 2.0f, -3.0f);
        // A user's pace: the read-back gets its turns between the edits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    rvk_log_set_level(1);
    ASSERT_EQ(result.load(), 0);
    ASSERT_GT(edits, 0) << "no edit came during the read-back";

    int phase = 0, mute = 0;
    float dB = 0, freq = 0;
    tdsp_audio_output_gain_get(2, &phase, &dB, &mute);
    EXPECT_EQ(dB, lastGain);
    EXPECT_EQ(device<tGainParam>("Out3_Gain").gain_dB, lastGain);
    EXPECT_EQ(car->state().outputs[2].gainDb, lastGain);
    EXPECT_EQ(hpfRecord(3), lastHpf) << text(hpfRecord(3));
    EXPECT_EQ(deviceXover("Out4_HPF"), lastHpf);
    tdsp_audio_output_eq_get_bqf(4, 7, nullptr, nullptr, &freq, nullptr, nullptr);
    EXPECT_EQ(freq, lastBand);
    EXPECT_EQ(device<tPeqParam>("Out5_PEQ").bands[7].freq_Hz, lastBand);
}

// ---- the GUI thread's calls beside a long operation ----

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calls the window makes while the worker links: the plot's and panel's
// getters, the settings getters a device report leads to, and a setter.
struct Call {
    const char* name;
    bool setter;
    std::function<int()> call;
};

const Call kWindowCalls[] = {
    {"band getter", false,
     [] {
         int enable = 0, type = 0;
         float freq = 0, q = 0, gain = 0;
         return tdsp_audio_output_eq_get_bqf(0, 3, &enable, &type, &freq, &q, &gain);
     }},
    {"crossover getter", false,
     [] {
         int enable = 0, func = 0, slope = 0;
         float freq = 0;
         return tdsp_audio_output_hpf_get(0, &enable, &func, &freq, &slope);
     }},
    {"main volume getter", false,
     [] {
         float dB = 0;
         int mute = 0;
         return tdsp_dev_sys_get_main_volume(&dB, &mute);
     }},
    {"mix source getter", false,
     [] {
         int source = 0;
         return tdsp_dev_sys_get_mix_source(&source);
     }},
    {"gain setter", true, [] { return tdsp_audio_output_gain_set(0, 0, -6.0f, 0); }},
};

// A QVB540 links on a worker thread while this thread makes the window's
// calls. The processor's answers come from a graph; its handler counts the
// node read-backs begun (each begins with its head query, argument type 0)
// and can lose the reply to one node's query.
class CallsBesideALink : public TdspFixture {
protected:
    void SetUp() override {
        openModel("QVB540", false, testsupport::kLossyReplyTimeoutMs);
        attachGraph();
        auto answer = graph->handler();
        car->processor().setAefHandler(
            [this, answer](int op, const std::string& name, int argtype, std::string& values) {
                if (op == 1 && argtype == 0)
                    ++readBacksBegun;
                if (op == 0 && endsWith(name, "Out1_Gain"))
                    readBacksAtSet = readBacksBegun.load();
                if (op == 1 && !loseNode.empty() && endsWith(name, loseNode) && !lost.exchange(true))
                    car->processor().dropThisReply();
                return answer(op, name, argtype, values);
            });
    }

    void TearDown() override {
        if (worker.joinable())
            worker.join();
        TdspFixture::TearDown();
    }

    void startLink() {
        linked = false;
        worker = std::jthread([this] {
            result = tdsp_dev_link(1, 0);
            linked = true;
        });
    }
    int endLink() {
        worker.join();
        rvk_log_set_level(1);
        int rc = result.load();
        tdsp_dev_link(0, 0);
        car->processor().waitIdle();
        return rc;
    }

    std::string loseNode;
    std::atomic<bool> lost{false};
    std::atomic<int> readBacksBegun{0};
    std::atomic<int> readBacksAtSet{-1};
    std::atomic<bool> linked{false};
    std::atomic<int> result{1};
    std::jthread worker;
};

// One node reply is lost during the read-back: the worker waits out the
// reply timeout in that node's step, and no getter waits for it.
TEST_F(CallsBesideALink, NoGetterWaitsForALostReply) {
    const double timeoutMs = testsupport::kLossyReplyTimeoutMs;
    loseNode = tdsp_state.product->matrix_node;
    for (const Call& call : kWindowCalls) {
        if (call.setter)
            continue;  // a setter waits for the step in progress, the lost reply included
        SCOPED_TRACE(call.name);
        lost = false;
        startLink();
        ASSERT_TRUE(eventually([&] { return lost.load(); }, 60000)) << "the read-back reached the node";
        double longest = 0;
        int calls = 0;
        while (!linked.load()) {
            auto start = Clock::now();
            EXPECT_EQ(call.call(), 0);
            longest = std::max(longest, msSince(start));
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NE(endLink(), 0) << "the lost reply fails the link";
        EXPECT_GT(calls, 10) << "the calls ran while the reply was waited for";
        EXPECT_LT(longest, timeoutMs / 10) << "the longest of " << calls << " calls, in ms";
    }
}

// Replies come 2 ms late. A call waits at most for the step in progress: at
// most one node read-back begins while it waits.
TEST_F(CallsBesideALink, ACallWaitsForOneStepAtMost) {
    car->processor().setReplyDelay(2);
    for (const Call& call : kWindowCalls) {
        SCOPED_TRACE(call.name);
        readBacksBegun = 0;
        startLink();
        ASSERT_TRUE(eventually([&] { return readBacksBegun.load() > 0 || linked.load(); }, 60000));
        int most = 0, calls = 0;
        while (!linked.load()) {
            readBacksAtSet = -1;
            int before = readBacksBegun.load();
            EXPECT_EQ(call.call(), 0);
            // A setter's wait ends when its own command goes out; a getter's
            // when it returns.
            int after = call.setter ? readBacksAtSet.load() : readBacksBegun.load();
            if (after >= 0) {
                most = std::max(most, after - before);
                ++calls;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(endLink(), 0);
        EXPECT_GT(calls, 5);
        EXPECT_LE(most, 1) << "node read-backs begun while one call waited, over " << calls << " calls";
    }
}

// What the report callback below got from its calls.
std::atomic<int> g_callbackReads{0};
std::atomic<int> g_callbackWrong{0};
std::atomic<int> g_callbackRefusals{0};

void readingReport(int code, void*) {
    if (code != TDSP_REPORT_MAIN_VOLUME)
        return;
    float freq = 0, dB = 0;
    int mute = 0;
    int band = tdsp_audio_output_eq_get_bqf(0, 3, nullptr, nullptr, &freq, nullptr, nullptr);
    int volume = tdsp_dev_sys_get_main_volume(&dB, &mute);
    (band == 0 && volume == 0 ? g_callbackReads : g_callbackWrong)++;
    // A setter and a close would wait for what only this thread can deliver.
    if (tdsp_audio_output_gain_set(0, 0, -3.0f, 0) == ERR_NOT_ALLOWED && tdsp_close() == ERR_NOT_ALLOWED)
        ++g_callbackRefusals;
    else
        ++g_callbackWrong;
}

// The report callback reads records while the worker reads back: the reader
// delivers every reply, and the link succeeds in its usual time.
TEST_F(CallsBesideALink, AReportCallbackThatReadsRecordsLeavesTheLinkAlone) {
    car->processor().setReplyDelay(1);
    auto start = Clock::now();
    startLink();
    ASSERT_EQ(endLink(), 0);
    const double usualMs = msSince(start);

    g_callbackReads = g_callbackWrong = g_callbackRefusals = 0;
    tdsp_set_devReport_callback(readingReport);
    start = Clock::now();
    startLink();
    int reports = 0;
    while (!linked.load()) {
        car->reportItems(reports++ % 2 ? "mainVol=-20&0" : "mainVol=-10&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int rc = endLink();
    const double withReportsMs = msSince(start);
    tdsp_set_devReport_callback(nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_GT(g_callbackReads.load(), 0);
    EXPECT_EQ(g_callbackReads.load(), g_callbackRefusals.load());
    EXPECT_EQ(g_callbackWrong.load(), 0);
    // One reply the reader could not deliver costs a whole reply timeout.
    EXPECT_LT(withReportsMs, 2 * usualMs + testsupport::kLossyReplyTimeoutMs / 2)
        << "usual " << usualMs << " ms, " << reports << " reports";
}

// The node and crossover lookups beside close and open: a lookup either
// finds the open model's node or nothing, and never reads one being freed.
TEST(TdspCloseAndOpen, LookupsBesideCloseAndOpen) {
    sim::CarAudio car("QVB540");
    tRuntimeCfg cfg{&sim::CarAudio::send, &car, testsupport::kReplyTimeoutMs};
    ASSERT_EQ(tdsp_open("QVB540", 3, &cfg), 0);
    rvk_log_set_level(1);
    std::atomic<bool> stop{false};
    std::atomic<int> found{0}, wrong{0};
    std::jthread lookups([&] {
        while (!stop.load()) {
            // The node itself is the model's until the close: only its finding is checked.
            if (tdsp_find_node("Out1_PEQ"))
                ++found;
            const tXoverDefault* x = tdsp_xover_default(1, 2);
            if (x && !(x->hpf_freq > 0.0f))
                ++wrong;
        }
    });
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(tdsp_close(), 0);
        ASSERT_EQ(tdsp_open("QVB540", 3, &cfg), 0);
        rvk_log_set_level(1);
    }
    stop = true;
    lookups.join();
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(tdsp_close(), 0);
}

}  // namespace
