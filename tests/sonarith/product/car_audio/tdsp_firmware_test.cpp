/*
 * Tests the firmware container parser tdsp_otaBin_parse, the OTA download tdsp_dev_ota and the
 * version queries. Containers are built with the fwbin helpers; every malformed one must return
 * ERR_FAIL, print exactly one console line, and leave count 0 with no valid entry. Download tests
 * script the sequence of update percents the simulator reports and set a one-unit poll interval.
 * They record each progress callback in globals, then check the percent sequence, the poll count,
 * that tdsp_ota_running stayed set during every callback, and that the heartbeat pauses while
 * polling.
 */
#include "sonarith/product/car_audio/tdsp_firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim/firmware_container.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "tdsp_fixture.h"

namespace {

using sim::Bytes;

using namespace fwbin;

// What the parser printed on the console.
class Console {
public:
    // Sends console output to a temporary file; the destructor points the console back at stdout
    // before closing the file.
    Console() : file_(std::tmpfile()) { rvk_log_set_console(file_); }
    ~Console() {
        rvk_log_set_console(stdout);
        std::fclose(file_);
    }
    // Flushing and rewinding are both needed to read back everything written since construction.
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }

private:
    FILE* file_;
};

TEST(OtaBin, ValidContainers) {
    tOtaBin r{};
    Bytes empty(8, 0);
    // An all-zero 8-byte header is an empty container, and the return value is the image count.
    EXPECT_EQ(tdsp_otaBin_parse(empty.data(), 8, &r), 0);
    EXPECT_EQ(r.count, 0u);

    Bytes one = container({{3, 0x0102, pattern(5, 1)}});
    r = {};
    ASSERT_EQ(tdsp_otaBin_parse(one.data(), static_cast<unsigned>(one.size()), &r), 1);
    EXPECT_EQ(r.items[0].valid, 1);
    EXPECT_EQ(r.items[0].type, 3);
    EXPECT_EQ(r.items[0].version, 0x0102);
    // The first image starts right after the 8-byte container header; its 5 payload bytes plus an
    // 8-byte image header give the size of 13.
    EXPECT_EQ(r.items[0].offset, 8u);
    EXPECT_EQ(r.items[0].size, 13u);
    EXPECT_EQ(r.items[1].valid, 0);

    Bytes two = container({{0, 1, pattern(100, 2)}, {1, 2, pattern(200, 3)}});
    r = {};
    ASSERT_EQ(tdsp_otaBin_parse(two.data(), static_cast<unsigned>(two.size()), &r), 2);
    EXPECT_EQ(r.items[0].offset, 8u);
    EXPECT_EQ(r.items[0].size, 108u);
    // 100 bytes of payload plus 8 give 108, so the second image starts at 8 + 108 = 116.
    EXPECT_EQ(r.items[1].offset, 116u);
    EXPECT_EQ(r.items[1].size, 208u);

    // Eight is the most images accepted; the types cycle through 0 to 4, and each size is 8 + (10
    // + i) = 18 + i.
    std::vector<Image> eight;
    for (uint8_t i = 0; i < 8; ++i)
        eight.push_back({static_cast<uint8_t>(i % 5), static_cast<uint16_t>(0x100 + i), pattern(10u + i, i)});
    Bytes full = container(eight);
    r = {};
    ASSERT_EQ(tdsp_otaBin_parse(full.data(), static_cast<unsigned>(full.size()), &r), 8);
    uint32_t offset = 8;
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.items[i].valid, 1);
        EXPECT_EQ(r.items[i].type, i % 5);
        EXPECT_EQ(r.items[i].version, 0x100 + i);
        EXPECT_EQ(r.items[i].offset, offset);
        EXPECT_EQ(r.items[i].size, 18 + i);
        // The entry points at the image header as it stands in the file.
        EXPECT_EQ(Bytes(full.begin() + offset, full.begin() + offset + r.items[i].size),
                  imageBytes(eight[i]));
        offset += r.items[i].size;
    }
}

TEST(OtaBin, MalformedContainersLeaveNoValidEntry) {
    Image a{0, 1, pattern(100, 4)}, b{1, 2, pattern(60, 5)};
    Bytes ab = wire::concat({imageBytes(a), imageBytes(b)});
    std::vector<Image> nine(9, Image{0, 1, pattern(3, 6)});
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"one byte more than the payload length", wire::concat({container({a, b}), Bytes{0}}),
         "[OTA] wrong bin size\n"},
        {"one byte less",
         [&] {
             Bytes f = container({a, b});
             f.pop_back();
             return f;
         }(),
         "[OTA] wrong bin size\n"},
        {"nine images", container(nine), "[OTA] wrong bin size\n"},
        {"image header cut short", containerOf(3, wire::concat({ab, Bytes{0, 4, 0, 0}})),
         "[OTA] wrong bin size\n"},
        {"image past the end",
         [&] {
             Bytes p = ab;
             p.pop_back();
             return containerOf(2, p);
         }(),
         "[OTA] wrong bin size\n"},
        {"bad container CRC",
         [&] {
             Bytes f = container({a, b});
             f[3] ^= 0x40;
             return f;
         }(),
         "[OTA] wrong CRC\n"},
        {"bad image CRC",
         [&] {
             Bytes p = ab;
             // Offset 108 is where image b begins, so this corrupts its header and must produce
             // the CRC message.
             p[108 + 7] ^= 1;
             return containerOf(2, p);
         }(),
         "[OTA] wrong CRC\n"},
        {"type 5 after a good image", container({a, {5, 1, pattern(8, 7)}}), "[OTA] wrong bin type\n"},
        {"shorter than a header", Bytes(7, 0), "[OTA]inValid param\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tOtaBin r;
        // Filling with 0xA5 proves the parser resets count and every valid flag itself on failure.
        std::memset(&r, 0xA5, sizeof r);
        Console console;
        EXPECT_EQ(tdsp_otaBin_parse(c.file.data(), static_cast<unsigned>(c.file.size()), &r), ERR_FAIL);
        EXPECT_EQ(console.text(), c.message);
        EXPECT_EQ(r.count, 0u);
        for (const tOtaBinItem& item : r.items)
            EXPECT_EQ(item.valid, 0);
    }
    tOtaBin r{};
    Bytes good = container({a});
    // A null buffer or a null result is rejected without parsing.
    EXPECT_EQ(tdsp_otaBin_parse(nullptr, 8, &r), ERR_FAIL);
    EXPECT_EQ(tdsp_otaBin_parse(good.data(), static_cast<unsigned>(good.size()), nullptr), ERR_FAIL);
}

// Globals because the callback is a plain function; g_runningSeen drops to 0 if any callback sees
// tdsp_ota_running cleared.
std::vector<int> g_percents;
std::atomic<int> g_runningSeen{1};
void onProgress(int percent) {
    g_percents.push_back(percent);
    if (!tdsp_ota_running.load())
        g_runningSeen.store(0);
}

class Firmware : public TdspFixture {
protected:
    // Poll interval 1 keeps the polls fast; TearDown sets it back to 0 before the fixture tears
    // down.
    void SetUp() override {
        TdspFixture::SetUp();
        flow_set_ota_poll_interval(1);
        g_percents.clear();
        g_runningSeen.store(1);
    }
    void TearDown() override {
        flow_set_ota_poll_interval(0);
        TdspFixture::TearDown();
    }
    // Scripts the percents the simulator answers successive update polls with.
    void serve(std::vector<int> percents) {
        car->edit([&](sim::CarAudioState& s) { s.otaPercents = percents; });
    }
};

TEST_F(Firmware, DownloadFollowsTheUpdatePercent) {
    Bytes image = imageBytes({0, 0x0203, pattern(600, 8)});  // 608 bytes: chunks of 256, 256, 96
    struct Case {
        const char* name;
        std::vector<int> percents;
        int result;
        std::vector<int> polled;  // reported after the download's own percents
        size_t polls;
    } cases[] = {
        {"rising to 100", {10, 50, 100}, 0, {10, 50, 100}, 3},
        {"falling", {60, 40}, -1, {60}, 2},
        {"stalling: one rise, then 83 unchanged polls", {30}, -1, {30}, 84},
        {"reaching 100", {100, 0}, 0, {100}, 1},
        {"passing 100", {40, 101}, 0, {40, 101}, 2},
        {"falling after passing 100", {101, 102, 50}, 0, {101}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.percents);
        g_percents.clear();
        EXPECT_EQ(tdsp_dev_ota("OTA_DSP", 1, image.data(), static_cast<int>(image.size()), onProgress),
                  c.result);
        // The download's own percents are bytes sent over 608: 256 gives 42, 512 gives 84, and 608
        // gives 100. A value of 100 or more ends with 0, a fall ends with -1, and 84 polls without
        // a rise end with -1 (the stall case).
        std::vector<int> expected = {42, 84, 100};
        expected.insert(expected.end(), c.polled.begin(), c.polled.end());
        EXPECT_EQ(g_percents, expected);
        EXPECT_EQ(g_runningSeen.load(), 1) << "the heartbeat is held off during the download";
        EXPECT_EQ(tdsp_ota_running.load(), 0);
        sim::CarAudioState s = car->state();
        ASSERT_FALSE(s.firmware.empty());
        EXPECT_EQ(s.firmware.back().target, "OTA_DSP");
        EXPECT_EQ(s.firmware.back().id, 1);
        EXPECT_EQ(s.firmware.back().image, image);
        EXPECT_EQ(s.otaPolls, c.polls);
    }
}

TEST_F(Firmware, NoHeartbeatWhileTheUpdateRuns) {
    // A 2 ms beat tick makes MSG_REPORT_NOREPLY heartbeats frequent enough to show a gap across
    // the polling.
    tdsp_set_beat_tick_ms(2);
    Bytes image = pattern(40, 3);
    serve({30});  // a stalled update: 84 polls
    car->processor().clearReceived();
    EXPECT_EQ(tdsp_dev_ota("OTA_DSP", 0, image.data(), 40, nullptr), ERR_FAIL);
    // The heartbeat comes back after the last poll.
    EXPECT_TRUE(car->processor().waitReceivedUntil([](const std::vector<sim::Frame>& frames) {
        auto lastPoll = std::find_if(frames.rbegin(), frames.rend(),
                                     [](const sim::Frame& f) { return f.type == MSG_SYS_GET; });
        return std::any_of(frames.rbegin(), lastPoll,
                           [](const sim::Frame& f) { return f.type == MSG_REPORT_NOREPLY; });
    }));
    tdsp_set_beat_tick_ms(0);
    car->processor().waitIdle();
    // From the first poll to the last one no report went out; afterwards the
    // heartbeat is back.
    std::vector<sim::Frame> frames = car->processor().received();
    // first and last are the indices of the first and last poll; reports between them count as
    // during, and reports after the last poll count as after.
    size_t first = frames.size(), last = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].type == MSG_SYS_GET) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, last);
    int during = 0, after = 0;
    for (size_t i = first; i < frames.size(); ++i) {
        if (frames[i].type == MSG_REPORT_NOREPLY)
            ++(i < last ? during : after);
    }
    EXPECT_EQ(during, 0);
    EXPECT_GT(after, 0);
}

TEST_F(Firmware, RefusalsAndAbort) {
    Bytes image = pattern(40, 9);
    // The processor refuses data record 1; its code -3 comes back and the running flag is cleared.
    car->failFileRecord(1, 0xFD);
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, image.data(), 40, nullptr), -3) << "a refused data record";
    EXPECT_EQ(tdsp_ota_running.load(), 0);
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, nullptr, 40, nullptr), ERR_FAIL);

    serve({10});
    // The abort comes whenever the breaker gets to it, late on a busy machine:
    // the update must end within the poll in flight, long before its stall.
    size_t pollsAtBreak = 0;
    // The breaker thread waits for three polls, then aborts; the update must stop within two more
    // polls.
    std::thread breaker([this, &pollsAtBreak] {
        while (car->state().otaPolls < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pollsAtBreak = car->state().otaPolls;
        tdsp_dev_ota_break();
    });
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, image.data(), 40, nullptr), ERR_FAIL);
    breaker.join();
    EXPECT_LE(car->state().otaPolls, pollsAtBreak + 2);
    // A later update with a 100 reply succeeds, so the break request does not carry over into the
    // next update.
    serve({100});
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, image.data(), 40, nullptr), 0)
        << "the abort does not outlive its update";

    setConnected(false);
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, image.data(), 40, nullptr), ERR_NOT_CONNECTED);
    closeModel();
    // With the model closed, both the update and the abort fail with ERR_FAIL.
    EXPECT_EQ(tdsp_dev_ota("OTA_BT", 0, image.data(), 40, nullptr), ERR_FAIL);
    EXPECT_EQ(tdsp_dev_ota_break(), ERR_FAIL);
}

TEST_F(Firmware, VersionTexts) {
    char version[TDSP_VERSION_SIZE];
    EXPECT_EQ(tdsp_dev_get_version(version), 0);
    EXPECT_STREQ(version, "QVB540_V1.0.7");
    setConnected(false);
    EXPECT_EQ(tdsp_dev_get_version(version), ERR_NOT_CONNECTED);
    // When disconnected, the version buffer is still written with "0.0.0", and the MCU version
    // with "unknown".
    EXPECT_STREQ(version, "0.0.0");
    char mcu[TDSP_MCU_VERSION_SIZE];
    EXPECT_EQ(tdsp_dev_get_mcu_version(mcu), ERR_FAIL);
    EXPECT_STREQ(mcu, "unknown");
    setConnected(true);

    EXPECT_EQ(tdsp_dev_get_mcu_version(mcu), 0);
    EXPECT_STREQ(mcu, "QVB540_V1.0.7");
    // A reply longer than the caller's 256 bytes is cut there.
    std::string parts = "dsp=" + std::string(150, '1') + "\nbt=" + std::string(150, '2');
    car->replyWith("version", "version=" + parts);
    char guarded[TDSP_MCU_VERSION_SIZE + 8];
    // The 'x' guard bytes just past TDSP_MCU_VERSION_SIZE prove the cut text and its terminator
    // stay inside that size.
    std::memset(guarded, 'x', sizeof guarded);
    EXPECT_EQ(tdsp_dev_get_mcu_version(guarded), 0);
    EXPECT_EQ(std::string(guarded), parts.substr(0, TDSP_MCU_VERSION_SIZE - 1));
    EXPECT_EQ(guarded[TDSP_MCU_VERSION_SIZE], 'x');
}

}  // namespace
