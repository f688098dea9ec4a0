// The product API used from several threads at once, as the application does:
// the reader thread feeds received bytes, the worker and GUI threads send
// commands, and close or open may come at any time. Run under ASan and TSan.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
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

}  // namespace
