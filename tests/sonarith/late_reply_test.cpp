// Replies that come after their command gave up: they must never complete
// another command, and a file transfer must never shift its data.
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
#include "sonarith/flow_file.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/msgCom.h"

namespace {

using sim::Bytes;
using Clock = std::chrono::steady_clock;

class LateReply : public ::testing::Test {
protected:
    void open(int timeoutMs) {
        if (host) {
            // Not while the processor may still be handing the link bytes.
            device.waitIdle(5000);
            msgCom_close(host);
        }
        host = msgCom_open(timeoutMs, 2048);
        ASSERT_NE(host, nullptr);
        device.connect(host);
    }
    void TearDown() override {
        device.waitIdle(5000);
        msgCom_close(host);
    }

    int query(const std::string& text, std::string* reply) {
        uint8_t buffer[300] = {};
        std::memcpy(buffer, text.data(), text.size());
        tMsgReq req{0, buffer, static_cast<int>(text.size()), 256};
        int rc = msgCom_sendCmd(host, MSG_PRD_GET, &req);
        reply->assign(reinterpret_cast<char*>(buffer), rc == 0 ? static_cast<size_t>(req.len) : 0);
        return rc;
    }
    int setNode(const std::string& name) {
        char text[16] = "1";
        tAefReq req{};
        std::snprintf(req.name, sizeof req.name, "%s", name.c_str());
        req.argtype = 1;
        req.text = text;
        req.text_cap = sizeof text;
        return msgCom_sendCmd(host, MSG_AEF_SET, &req);
    }
    std::string version() {
        char text[64] = {};
        tMsgReq req{MSG_SYS_GET_VERSION, reinterpret_cast<uint8_t*>(text), 0, 60};
        int rc = msgCom_sendCmd(host, MSG_SYS_GET, &req);
        return rc == 0 ? std::string(text, static_cast<size_t>(req.len)) : "rc " + std::to_string(rc);
    }

    sim::Processor device;
    tMsgCom* host = nullptr;
};

// Replies after 3 to 7 ms against a 5 ms timeout: about half of the commands
// give up, and their replies come while later commands run.
TEST_F(LateReply, StressNoSuccessCarriesAnotherCommandsReply) {
    open(5);
    sim::Handlers h;
    h.prdGet = [](const std::string& text, std::string& reply) {
        // "prefix=0;k<i>=" is answered "k<i>=<i>".
        std::string key = text.substr(9, text.size() - 10);
        reply = key + "=" + key.substr(1);
        return 0;
    };
    // Node N<i> answers with the status 1 + i % 100.
    h.aef = [](int, const std::string& name, int, std::string&) {
        return 1 + std::atoi(name.c_str() + 1) % 100;
    };
    device.setHandlers(h);
    device.setReplyDelayRange(3, 7, 11);

    int successes = 0, failures = 0;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0) {
            std::string key = "k" + std::to_string(i);
            std::string reply;
            int rc = query("prefix=0;" + key + "=", &reply);
            if (rc == 0) {
                EXPECT_EQ(reply, key + "=" + std::to_string(i));
                ++successes;
            } else {
                ++failures;
            }
        } else {
            int rc = setNode("N" + std::to_string(i));
            if (rc > 0) {
                EXPECT_EQ(rc, 1 + i % 100);
                ++successes;
            } else {
                EXPECT_LT(rc, 0);
                ++failures;
            }
        }
    }
    // On a loaded machine nearly every command may give up; what matters is
    // that no success above carried a wrong reply.
    RecordProperty("successes", successes);
    EXPECT_GT(failures, 0) << "the run never lost a reply: it tested nothing";
}

// A reply without any echo (a version query) that comes after its command
// gave up, while the next command would already be waiting: the next
// command is held until it came and gets its own reply.
TEST_F(LateReply, TheNextCommandIsHeldUntilTheLateReplyCame) {
    open(1000);
    std::atomic<int> answers{0};
    sim::Handlers h;
    h.version = [&] { return "v" + std::to_string(++answers); };
    device.setHandlers(h);

    device.holdReplies();
    EXPECT_EQ(version(), "rc -10");
    device.releaseHeld(100);  // well within the hold of 1000 ms
    EXPECT_EQ(version(), "v2");
    EXPECT_EQ(version(), "v3");
}

// Type-5 and type-11 replies carry the node name or the key of their
// command: one of another command fails the command instead of completing it.
TEST_F(LateReply, EchoesOfAnotherCommandAreRefused) {
    open(2000);
    struct Case {
        const char* name;
        bool node;  // a type-5 set of Out1_Gain, else the query "prefix=2;inSrc="
        int replyType;
        Bytes reply;
        int result;
    } cases[] = {
        {"own node name", true, MSG_AEF_SET, wire::concat({Bytes{0}, wire::bytes("Out1_Gain")}), 0},
        {"no name echoed", true, MSG_AEF_SET, Bytes{0}, 0},
        {"error reply naming the node", true, MSG_ERROR,
         wire::concat({Bytes{0xFC}, wire::bytes("Out1_Gain")}), -4},
        {"another node", true, MSG_AEF_SET, wire::concat({Bytes{0}, wire::bytes("Out2_Gain")}), -1},
        {"a longer name", true, MSG_AEF_SET, wire::concat({Bytes{0}, wire::bytes("Out1_Gain2")}), -1},
        {"own key", false, MSG_PRD_GET, wire::concat({Bytes{0, 0}, wire::bytes("inSrc=3")}), 0},
        {"no key", false, MSG_PRD_GET, Bytes{0, 0}, 0},
        {"another key", false, MSG_PRD_GET, wire::concat({Bytes{0, 0}, wire::bytes("mixSrc=3")}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.answerNextWith(c.replyType, c.reply);
        std::string reply;
        EXPECT_EQ(c.node ? setNode("Out1_Gain") : query("prefix=2;inSrc=", &reply), c.result);
    }
}

// ---- file transfers ----

class UploadPlace : public ::testing::Test {
protected:
    void SetUp() override {
        flow = flow_create(".", 256);
        ASSERT_NE(flow, nullptr);
        tRuntimeCfg cfg{&sim::Processor::send, &device, 5000};
        ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow);
        device.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
    }
    void TearDown() override {
        device.waitIdle(5000);
        flow_destroy(flow);
    }
    static Bytes openReply(uint32_t size) {
        Bytes reply{0, 0, 0, FILE_TYPE_OTHER};
        for (int i = 0; i < 4; ++i)
            reply.push_back(static_cast<uint8_t>(size >> (8 * i)));
        Bytes name(32, 0);
        std::memcpy(name.data(), "scene", 5);
        return wire::concat({reply, name});
    }
    static Bytes chunk(int kind, char fill, size_t n) {
        return wire::concat({Bytes{0, static_cast<uint8_t>(kind)}, Bytes(n, static_cast<uint8_t>(fill))});
    }

    sim::Processor device;
    tFlow* flow = nullptr;
};

// Chunk replies carry no offset; the kind byte marks the one that reaches the
// end. A reply taken at the wrong place shows as a chunk that does not fit.
TEST_F(UploadPlace, AChunkThatDoesNotFitEndsTheUpload) {
    struct Case {
        const char* name;
        uint32_t size;
        std::vector<Bytes> chunks;
        int result;
    } cases[] = {
        {"in place", 450, {chunk(1, 'A', 200), chunk(1, 'B', 200), chunk(2, 'C', 50)}, 0},
        {"an old chunk again, then one past the end",
         450,
         {chunk(1, 'A', 200), chunk(1, 'A', 200), chunk(1, 'B', 200)},
         -8},
        {"an old chunk again, the file seemingly full",
         600,
         {chunk(1, 'A', 200), chunk(1, 'A', 200), chunk(1, 'B', 200)},
         -8},
        {"the last chunk too early", 600, {chunk(1, 'A', 200), chunk(2, 'C', 200)}, -8},
        {"the last chunk too short", 450, {chunk(1, 'A', 200), chunk(1, 'B', 200), chunk(2, 'C', 40)}, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.answerNextWith(MSG_FILE_UPLOAD, openReply(c.size));
        for (const Bytes& b : c.chunks)
            device.answerNextWith(MSG_FILE_UPLOAD, b);
        char name[32] = "scene";
        uint8_t* data = nullptr;
        int length = 0;
        EXPECT_EQ(flow_runtime_get_file(flow, name, FILE_TYPE_OTHER, &data, &length, nullptr), c.result);
        if (c.result == 0) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Bytes(data, data + length),
                      wire::concat({Bytes(200, 'A'), Bytes(200, 'B'), Bytes(50, 'C')}));
        } else {
            EXPECT_EQ(data, nullptr);
        }
        std::free(data);
        device.waitIdle(5000);
    }
}

}  // namespace
