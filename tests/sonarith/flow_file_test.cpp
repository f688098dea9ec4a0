/*
 * Tests the flow file layer against a simulated processor: text and byte downloads, FIR tap
 * downloads, chunked uploads with retries, checks on sizes the device reports, device string reads
 * and the OTA progress poll. The fixture creates a flow and opens its runtime with the simulator's
 * send function and a reply timeout. The simulator's replies are fed back into the runtime's link
 * through msgCom_writeRespData. Tests check the frames the device got through records() and
 * device.received(), and the files it kept through the handlers of acceptFiles(). Every step that
 * swaps or frees the link first waits for the simulator to go idle.
 */
#include "sonarith/flow_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_processor.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "support/reply_timeout.h"

namespace {

using sim::Bytes;

// Every percent passed to onProgress, in order. It is cleared in SetUp and before each OTA case,
// so tests compare the whole sequence.
std::vector<int> g_percents;
void onProgress(int percent) {
    g_percents.push_back(percent);
}

class FlowFile : public ::testing::Test {
protected:
    void SetUp() override {
        g_percents.clear();
        flow = flow_create(".", 256);
        ASSERT_NE(flow, nullptr);
        reopen(testsupport::kReplyTimeoutMs);
    }
    // Waits for the simulator first, so no reply of the old link is still being delivered when a
    // new config is opened. The deliver lambda captures the link that exists after this open, so
    // replies go to the current link.
    void reopen(int timeoutMs) {
        device.waitIdle();
        tRuntimeCfg cfg{&sim::Processor::send, &device, timeoutMs};
        ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow);
        device.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
    }
    void TearDown() override {
        // The wait comes before flow_destroy so the processor thread cannot write a reply into a
        // link that is being freed.
        device.waitIdle();
        flow_destroy(flow);
        // Resets the process-wide poll interval that FlowOta::serve sets, so it does not carry
        // over into the next test.
        flow_set_ota_poll_interval(0);
    }
    // The download records the device received: kind and data.
    std::vector<Bytes> records() {
        std::vector<Bytes> out;
        // Keeps only MSG_FILE_DOWNLOAD frames, in arrival order. Upload requests and other
        // messages are skipped.
        for (const sim::Frame& f : device.received())
            if (f.type == MSG_FILE_DOWNLOAD)
                out.push_back(f.payload);
        return out;
    }
    // Writes keep the whole file with its id, type and name. Reads answer only for "scene". Any
    // other name returns -1, which the upload tests see as ERR_FAIL.
    void acceptFiles() {
        sim::Handlers h;
        h.fileWritten = [this](int id, int type, const Bytes& data, const std::string& name) {
            stored = data;
            storedName = name;
            storedId = id;
            storedType = type;
            return 0;
        };
        h.fileRead = [this](const std::string& name, int, int, Bytes& data) {
            if (name != "scene")
                return -1;
            data = served;
            return 0;
        };
        device.setHandlers(h);
    }

    sim::Processor device;
    tFlow* flow = nullptr;
    Bytes stored, served;
    std::string storedName;
    int storedId = -1, storedType = -1;
};

// A byte pattern (i*13+1, cut to a byte: 1, 14, 27, ...), so a chunk sent at the wrong offset
// changes the data.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 13 + 1);
    return b;
}

// A download goes out as a head record (kind 0), data records (kind 1) and an end record (kind 2).
// The head is: kind, low byte of the id, type, size as 4 little-endian bytes, then the name with a
// NUL. Here the length argument is 0 and the size 6 is the length of the text.
TEST_F(FlowFile, TextDownloadGoesLineByLine) {
    acceptFiles();
    const char text[] = "a\r\nb\r\n";
    EXPECT_EQ(flow_runtime_download(flow, "default", 0, FILE_TYPE_FLOWSTR,
                                    reinterpret_cast<const uint8_t*>(text), 0),
              0);
    auto r = records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], wire::concat({Bytes{0, 0, 0, 6, 0, 0, 0}, wire::bytes("default"), Bytes{0}}));
    EXPECT_EQ(r[1], wire::bytes("\x01"
                                "a\r\n"));
    EXPECT_EQ(r[2], wire::bytes("\x01"
                                "b\r\n"));
    EXPECT_EQ(r[3], Bytes{2});
    EXPECT_EQ(stored, wire::bytes("a\r\nb\r\n"));

    // Each line is sent with "\r\n" whatever break it had. That is why the record count is the
    // number of lines plus the head and the end.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"\n\nx\ny", {"", "x", "y"}},  // a leading break sends one empty line
        {"x\n\n\r\ny\r", {"x", "y"}},  // empty lines inside are not sent
        {"only", {"only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        device.clearReceived();
        flow_runtime_download(flow, "f", 0, FILE_TYPE_PARAMSTR, reinterpret_cast<const uint8_t*>(c.text), 0);
        auto got = records();
        ASSERT_EQ(got.size(), c.lines.size() + 2);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(got[i + 1], wire::concat({Bytes{1}, wire::bytes(c.lines[i] + "\r\n")}));
    }
}

// 600 bytes go out as 256 + 256 + 88. Each record has one kind byte, giving sizes 257, 257 and 89.
// The percents are truncated: 256/600 gives 42 and 512/600 gives 85. Only the low byte 5 of the id
// 0x105 reaches the device. The size 600 = 0x258 appears in the head as 0x58, 0x02.
TEST_F(FlowFile, ByteDownloadInChunksOf256WithProgress) {
    acceptFiles();
    Bytes file = pattern(600);
    EXPECT_EQ(
        flow_runtime_download_withCB(flow, "scene", 0x105, FILE_TYPE_OTHER, file.data(), 600, onProgress), 0);
    auto r = records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], wire::concat({Bytes{0, 0x05, 4, 0x58, 0x02, 0, 0}, wire::bytes("scene"), Bytes{0}}));
    EXPECT_EQ(r[1].size(), 257u);
    EXPECT_EQ(r[2].size(), 257u);
    EXPECT_EQ(r[3].size(), 89u);
    EXPECT_EQ(stored, file);
    EXPECT_EQ(storedName, "scene");
    EXPECT_EQ(storedId, 5);
    EXPECT_EQ(g_percents, (std::vector<int>{42, 85, 100}));
}

// Each refusal here returns before anything is sent, as the empty received list checked below
// shows.
TEST_F(FlowFile, DownloadRefusals) {
    acceptFiles();
    uint8_t byte = 1;
    EXPECT_EQ(flow_runtime_download(flow, nullptr, 0, FILE_TYPE_FIR, &byte, 1), ERR_FAIL)
        << "FIR without a name";
    EXPECT_EQ(flow_runtime_download(flow, "fir", 0, FILE_TYPE_FIR, nullptr, 0), ERR_FAIL)
        << "no such FIR set";
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, FILE_TYPE_FIRMWARE, nullptr, 10), ERR_FAIL);
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, FILE_TYPE_OTHER, nullptr, 10), ERR_FAIL);
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, FILE_TYPE_OTHER, &byte, 0), ERR_FAIL);
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, 5, &byte, 1), ERR_FAIL);
    std::string longLine(510, 'a');
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, FILE_TYPE_FLOWSTR,
                                    reinterpret_cast<const uint8_t*>(longLine.c_str()), 0),
              -1);
    EXPECT_EQ(flow_runtime_download(nullptr, "x", 0, FILE_TYPE_OTHER, &byte, 1), ERR_FAIL);
    device.waitIdle();
    EXPECT_TRUE(device.received().empty());

    // The device answers the head with status byte 0xFD. Read as a signed byte that is -3, and it
    // comes back as the result. The data records are then never sent.
    device.answerNextWith(0, Bytes{0xFD});
    EXPECT_EQ(flow_runtime_download(flow, "x", 0, FILE_TYPE_OTHER, &byte, 1), -3) << "a refused head";
    device.waitIdle();
    EXPECT_EQ(device.received().size(), 1u);
}

// A FIR download with null data sends the taps stored under that name, as raw float bytes: 3
// floats make 12 bytes, in host byte order.
TEST_F(FlowFile, FirSetDownloadsItsTaps) {
    acceptFiles();
    const float taps[3] = {0.5f, -0.25f, 1.0f};
    ASSERT_EQ(flow_set_fir_options(flow, 0, "fir_a", taps, 3), 0);
    EXPECT_EQ(flow_runtime_download(flow, "fir_a", 0, FILE_TYPE_FIR, nullptr, 0), 0);
    ASSERT_EQ(stored.size(), 12u);
    EXPECT_EQ(std::memcmp(stored.data(), taps, 12), 0);
}

// 450 bytes come back as chunks at offsets 0, 200 and 400. The percents 200/450 and 400/450
// truncate to 44 and 88. The returned buffer has a NUL after the data and is freed with std::free.
TEST_F(FlowFile, UploadIn200ByteChunks) {
    acceptFiles();
    served = pattern(450);
    char name[32] = "scene";
    uint8_t* data = nullptr;
    int length = 0;
    EXPECT_EQ(flow_runtime_get_file(flow, name, FILE_TYPE_OTHER, &data, &length, onProgress), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + length), served);
    EXPECT_EQ(data[450], 0);
    std::free(data);
    EXPECT_EQ(g_percents, (std::vector<int>{44, 88, 100}));
    std::vector<int> offsets;
    // Chunk requests are upload frames whose first byte is 1. The offset is read from payload
    // bytes 2 and 3, little-endian.
    for (const sim::Frame& f : device.received())
        if (f.type == MSG_FILE_UPLOAD && f.payload[0] == 1)
            offsets.push_back(f.payload[2] | (f.payload[3] << 8));
    EXPECT_EQ(offsets, (std::vector<int>{0, 200, 400}));

    uint8_t* bytes = nullptr;
    // flow_get_dev_file returns the file length on success.
    EXPECT_EQ(flow_get_dev_file(flow, FILE_TYPE_OTHER, "scene", &bytes, nullptr), 450);
    std::free(bytes);
    EXPECT_EQ(flow_get_dev_file(flow, FILE_TYPE_OTHER, "missing", &bytes, nullptr), ERR_FAIL);
}

TEST_F(FlowFile, UploadRetriesATimedOutChunkFourTimes) {
    acceptFiles();
    served = pattern(450);
    // Each lost reply costs a whole timeout; the one that comes must still
    // make it in time on a loaded machine.
    reopen(testsupport::kLossyReplyTimeoutMs);
    // With 4 lost replies the same chunk still completes. With 5 the call ends with ERR_TIMEOUT
    // and hands back no buffer.
    for (int timeouts : {4, 5}) {
        SCOPED_TRACE(timeouts);
        char name[32] = "scene";
        uint8_t* data = nullptr;
        int length = 0;
        device.dropNextReplies(timeouts, 1);  // the open goes through, the first chunk's replies are lost
        int rc = flow_runtime_get_file(flow, name, FILE_TYPE_OTHER, &data, &length, nullptr);
        if (timeouts == 4) {
            EXPECT_EQ(rc, 0);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Bytes(data, data + length), served);
        } else {
            EXPECT_EQ(rc, ERR_TIMEOUT);
            EXPECT_EQ(data, nullptr);
        }
        std::free(data);
        // Stops dropping replies, so the next case starts without losses.
        device.dropNextReplies(0);
    }
}

TEST_F(FlowFile, UploadSizesTheDeviceCannotMean) {
    acceptFiles();
    // An upload open reply: three bytes, the type, the size as 4 little-endian bytes, then the
    // name padded to FILE_NAME_FIELD.
    auto openReply = [](uint32_t size) {
        Bytes reply{0, 0, 0, FILE_TYPE_OTHER};
        for (int i = 0; i < 4; ++i)
            reply.push_back(static_cast<uint8_t>(size >> (8 * i)));
        Bytes name = wire::bytes("scene");
        name.resize(FILE_NAME_FIELD, 0);
        return wire::concat({reply, name});
    };
    struct Case {
        const char* name;
        uint32_t size;
    } cases[] = {
        {"negative", 0xFFFFFFFFu},
        {"most negative", 0x80000000u},
        {"one past 16 MiB", FILE_MAX_SIZE + 1u},
    };
    // Each size must be refused even though data and length start out non-null and 7. Both are
    // reset to null and 0. The string read reports the same refusal as ERR_FAIL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[32] = "scene";
        uint8_t* data = reinterpret_cast<uint8_t*>(name);
        int length = 7;
        device.answerNextWith(MSG_FILE_UPLOAD, openReply(c.size));
        EXPECT_EQ(flow_runtime_get_file(flow, name, FILE_TYPE_OTHER, &data, &length, nullptr), ERR_FORMAT);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0);
        char* text = nullptr;
        device.answerNextWith(MSG_FILE_UPLOAD, openReply(c.size));
        EXPECT_EQ(flow_get_dev_flowStr(flow, &text, nullptr), ERR_FAIL);
        EXPECT_EQ(text, nullptr);
        device.answerNextWith(MSG_FILE_UPLOAD, openReply(c.size));
        EXPECT_EQ(flow_get_dev_file(flow, FILE_TYPE_OTHER, "scene", &data, nullptr), ERR_FORMAT);
        EXPECT_EQ(data, nullptr);
    }

    // A long name reaches the device cut to 31 characters; the name the
    // device reports comes back terminated within the 32-byte field.
    served = pattern(10);
    device.clearReceived();
    uint8_t* data = nullptr;
    std::string longName = "scene" + std::string(40, 'n');
    // Fails because the handler serves only "scene". The open request has still been sent, so its
    // name field can be checked.
    EXPECT_EQ(flow_get_dev_file(flow, FILE_TYPE_OTHER, longName.c_str(), &data, nullptr), ERR_FAIL)
        << "no such file";
    device.waitIdle();
    ASSERT_FALSE(device.received().empty());
    // The name starts at payload offset 7, after the same 7-byte head layout as a download.
    Bytes open = device.received()[0].payload;
    EXPECT_EQ(std::string(open.begin() + 7, open.end()),
              longName.substr(0, FILE_NAME_MAX) + std::string(1, '\0'));
    Bytes reply = openReply(10);
    std::fill(reply.begin() + 8, reply.end(), 'r');  // no NUL in the device's name field
    device.answerNextWith(MSG_FILE_UPLOAD, reply);
    // The second answer is a single chunk flagged UPLOAD_LAST_CHUNK that carries all 10 bytes.
    device.answerNextWith(MSG_FILE_UPLOAD, wire::concat({Bytes{0, UPLOAD_LAST_CHUNK}, served}));
    char name[FILE_NAME_FIELD] = "scene";
    int length = 0;
    EXPECT_EQ(flow_runtime_get_file(flow, name, FILE_TYPE_OTHER, &data, &length, nullptr), 0);
    EXPECT_EQ(std::string(name), std::string(FILE_NAME_MAX, 'r'));
    EXPECT_EQ(Bytes(data, data + length), served);
    std::free(data);
}

// The handler echoes name and type. The flow string is read as "default" with type 0, the param
// string with type 1.
TEST_F(FlowFile, DeviceStringsNeedTheRuntime) {
    sim::Handlers h;
    h.fileRead = [](const std::string& name, int, int type, Bytes& out) {
        out = wire::bytes(name + ":" + std::to_string(type));
        return 0;
    };
    device.setHandlers(h);
    char* text = nullptr;
    EXPECT_EQ(flow_get_dev_flowStr(flow, &text, nullptr), 0);
    EXPECT_STREQ(text, "default:0");
    std::free(text);
    EXPECT_EQ(flow_get_dev_paramStr(flow, &text, nullptr), 0);
    EXPECT_STREQ(text, "default:1");
    std::free(text);
    // The processor may still be inside the receive path of the closed link's
    // last reply: the command returned as soon as the reply was whole.
    device.waitIdle();
    // After the runtime is closed, the same read fails instead of sending.
    flow_runtime_close(flow);
    EXPECT_EQ(flow_get_dev_flowStr(flow, &text, nullptr), ERR_FAIL);
}

class FlowOta : public FlowFile {
protected:
    // The device gives 50 for every image frame and 100 for the frame of kind 2. Each poll returns
    // the next entry of the sequence and repeats the last one once the list runs out. The 50 is
    // the download percent in front of the polled percents.
    void serve(std::vector<int> percents) {
        flow_set_ota_poll_interval(2);
        sequence = std::move(percents);
        sim::Handlers h;
        h.otaFrame = [](const std::string&, int, int, int kind, const Bytes&) {
            return kind == 2 ? 100 : 50;
        };
        h.otaPercent = [this] {
            int p = sequence[std::min(polls.load(), sequence.size() - 1)];
            ++polls;
            return p;
        };
        device.setHandlers(h);
    }
    std::vector<int> sequence;
    // Counted on the processor's thread, read by the test and its breaker.
    std::atomic<size_t> polls{0};
};

// A rise to 100 succeeds. A fall before 100 fails with -1 and reports only the values before the
// fall. Once 100 or more is reported, the update ends with 0.
TEST_F(FlowOta, ProgressRulesOfThePoll) {
    struct Case {
        const char* name;
        std::vector<int> percents;
        int result;
        std::vector<int> reported;  // after the download's own percents
    } cases[] = {
        {"rises to 100", {10, 50, 100}, 0, {10, 50, 100}},
        {"falls", {60, 40}, -1, {60}},
        {"falls after 100", {100}, 0, {100}},
        {"over 100 ends after the sleep", {101}, 0, {101}},
    };
    Bytes image = pattern(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.percents);
        polls = 0;
        g_percents.clear();
        EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 1, image.data(), 300, onProgress), c.result);
        std::vector<int> expected = {50};  // the streamed image's download percent
        expected.insert(expected.end(), c.reported.begin(), c.reported.end());
        EXPECT_EQ(g_percents, expected);
    }
}

TEST_F(FlowOta, StallAndAbort) {
    Bytes image = pattern(10);
    serve({30});
    // A percent that never changes ends the update with ERR_FAIL after one rise and 83 more polls:
    // 84 in all.
    EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 0, image.data(), 10, nullptr), ERR_FAIL);
    EXPECT_EQ(polls.load(), 84u) << "one rise, then 83 unchanged polls";

    serve({10});
    polls = 0;
    size_t pollsAtBreak = 0;
    // Aborts from a second thread once three polls have happened. The update must stop within two
    // polls of that point.
    std::thread breaker([&] {
        while (polls < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pollsAtBreak = polls;
        flow_set_dev_ota_break(flow);
    });
    EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 0, image.data(), 10, nullptr), ERR_FAIL);
    breaker.join();
    EXPECT_LE(polls.load(), pollsAtBreak + 2) << "the abort ends the update within the poll in flight";
    serve({100});
    polls = 0;
    EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 0, image.data(), 10, nullptr), 0) << "the abort was cleared";
    // A null flow cannot be aborted.
    EXPECT_EQ(flow_set_dev_ota_break(nullptr), ERR_FAIL);
}

TEST_F(FlowOta, AnAbortOutsideAnUpdateDoesNothing) {
    Bytes image = pattern(10);
    // An abort with no update running returns 0, and the next update is not affected.
    EXPECT_EQ(flow_set_dev_ota_break(flow), 0) << "cancel pressed while nothing runs";
    serve({10, 50, 100});
    g_percents.clear();
    EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 0, image.data(), 10, onProgress), 0);
    EXPECT_EQ(g_percents, (std::vector<int>{50, 10, 50, 100}));

    // An abort while the image is still going out belongs to this update.
    serve({10, 50, 100});
    polls = 0;
    sim::Handlers h;
    // Aborting while a kind 1 frame goes out fails the update before any poll is made.
    h.otaFrame = [this](const std::string&, int, int, int kind, const Bytes&) {
        if (kind == 1)
            flow_set_dev_ota_break(flow);
        return kind == 2 ? 100 : 50;
    };
    // polls++ on the atomic gives the count before the increment, so the first poll reads entry 0.
    h.otaPercent = [this] { return sequence[std::min(polls++, sequence.size() - 1)]; };
    device.setHandlers(h);
    EXPECT_EQ(flow_set_dev_ota(flow, "OTA_DSP", 0, image.data(), 10, nullptr), ERR_FAIL);
    EXPECT_EQ(polls.load(), 0u);
}

}  // namespace
