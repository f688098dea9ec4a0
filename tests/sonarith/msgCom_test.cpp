/*
 * Tests the link in its host role against the simulated processor. CommandTest opens a link joined
 * to sim::Processor, sends commands with msgCom_sendCmd or msgCom_sendCmd_noWait, and checks both
 * the raw frames the processor received and the results and error records the host got back. The
 * cases cover frame encoding, reply outcomes, the reply capacity, refused requests, timeouts and
 * late replies, faults on the wire, unsolicited reports and their order against a held reply,
 * commands sent from the report callback, and one command outstanding at a time.
 */
#include "sonarith/msgCom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_processor.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "support/reply_timeout.h"

namespace {

using sim::Bytes;
using Clock = std::chrono::steady_clock;

// A host link joined to the simulated processor.
class CommandTest : public ::testing::Test {
protected:
    // Reopening lets a test change the reply timeout; an ASSERT failure here returns only from
    // open, not from the test.
    void open(int timeoutMs) {
        if (host) {
            // Not while the processor may still be handing the link bytes.
            device.waitIdle();
            msgCom_close(host);
        }
        host = msgCom_open(timeoutMs, 2048);
        ASSERT_NE(host, nullptr);
        device.connect(host);
    }
    void SetUp() override { open(testsupport::kReplyTimeoutMs); }
    void TearDown() override {
        device.waitIdle();
        msgCom_close(host);
    }

    // Sends MSG_PRD_GET with the query copied into a buffer of cap + 16 bytes filled with 0xEE.
    // req.len holds the query length on entry and the reply length afterwards. The 16 guard bytes
    // past cap must still be 0xEE afterwards, so any reply written beyond the declared capacity
    // fails the test.
    int prdGet(const std::string& query, std::string* reply = nullptr, int cap = 256) {
        std::vector<uint8_t> buffer(static_cast<size_t>(cap) + 16, 0xEE);
        std::string text = query;
        tMsgReq req{0, buffer.data(), 0, cap};
        std::vector<uint8_t> out(query.begin(), query.end());
        req.data = buffer.data();
        std::memcpy(buffer.data(), query.data(), query.size());
        req.len = static_cast<int>(query.size());
        int rc = msgCom_sendCmd(host, MSG_PRD_GET, &req);
        if (reply)
            *reply = std::string(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(req.len));
        for (size_t i = static_cast<size_t>(cap); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written past the capacity at " << i;
        return rc;
    }

    sim::Processor device;
    tMsgCom* host = nullptr;
};

TEST_F(CommandTest, HeartbeatGoesOutAsSevenGoldenBytes) {
    // MSG_REPORT with sub 1 and no data is sent without waiting for a reply.
    tMsgReq req{1, nullptr, 0, 0};
    EXPECT_EQ(msgCom_sendCmd_noWait(host, MSG_REPORT, &req), 0);
    ASSERT_TRUE(device.waitReceived(1));
    // The frame is compared byte for byte, from the start byte 0xFA to the end byte 0xFB, so any
    // change in the encoder shows up here.
    EXPECT_EQ(device.receivedRaw()[0], (Bytes{0xFA, 0x01, 0x00, 0x3C, 0x8C, 0x01, 0xFB}));
}

// Every message type's request frame, written out with the test's own encoder.
TEST_F(CommandTest, RequestFramesOfEveryType) {
    // For these types the payload is the low byte of sub 0x102, which is 0x02, followed by the two
    // data bytes; the high byte of sub is not sent.
    for (int type : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE(type);
        uint8_t data[] = {'a', 'b'};  // a short reply clears data[0]
        device.clearReceived();
        // A canned reply of the same type with status 0 lets each call return 0.
        device.answerNextWith(type, Bytes{0});
        tMsgReq req{0x102, data, 2, 2};
        EXPECT_EQ(msgCom_sendCmd(host, type, &req), 0);
        ASSERT_EQ(device.receivedRaw().size(), 1u);
        EXPECT_EQ(device.receivedRaw()[0], wire::frame(static_cast<uint8_t>(type), Bytes{0x02, 'a', 'b'}));
    }

    // A parameter request's payload is "name,argtype", followed by ",text" only when text is not
    // empty: "on,-3.50" gives "Out1_Gain,1,on,-3.50", while an empty text gives "Out1_Gain,1".
    struct AefCase {
        int type;
        const char* text;
        const char* payload;
    } aef[] = {
        {5, "on,-3.50", "Out1_Gain,1,on,-3.50"},
        {5, "", "Out1_Gain,1"},
        {6, "", "Out1_Gain,1"},
        {6, "3", "Out1_Gain,1,3"},
    };
    for (const AefCase& c : aef) {
        SCOPED_TRACE(c.payload);
        device.clearReceived();
        // A get reply needs text after its status byte, here 'x'; a get answered without text
        // fails, as ParameterQueryText shows.
        device.answerNextWith(c.type, c.type == 6 ? Bytes{0, 'x'} : Bytes{0});
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        tAefReq req{};
        std::snprintf(req.name, sizeof req.name, "Out1_Gain");
        req.argtype = 1;
        req.text = text;
        req.text_cap = sizeof text;
        EXPECT_EQ(msgCom_sendCmd(host, c.type, &req), 0);
        ASSERT_EQ(device.receivedRaw().size(), 1u);
        EXPECT_EQ(device.receivedRaw()[0], wire::frame(static_cast<uint8_t>(c.type), std::string(c.payload)));
    }
}

// A reply of the request's own type returns 0 for status 0, and a positive status as it is (3). An
// error reply of type 0 returns its byte as a signed value: 0xF9 gives -7. A reply of another type
// gives -1, and an empty payload gives -4.
TEST_F(CommandTest, ReplyOutcomes) {
    struct Case {
        const char* name;
        int requestType;
        uint8_t replyType;
        Bytes reply;
        int result;
    } cases[] = {
        {"own type, status 0", 10, 10, {0, 2}, 0}, {"own type, positive status", 10, 10, {3}, 3},
        {"error reply", 10, 0, {0xF9}, -7},        {"reply of another type", 10, 11, {0}, -1},
        {"empty reply", 10, 10, {}, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame of 6 bytes is scanned only once a 7th byte follows it.
        Bytes raw = wire::frame(c.replyType, c.reply);
        if (c.reply.empty())
            raw.push_back(0x00);
        device.answerNextWithBytes(raw);
        tMsgReq req{0, nullptr, 0, 0};
        EXPECT_EQ(msgCom_sendCmd(host, c.requestType, &req), c.result);
        tMsgErr err{};
        // After a success there is no error record, so the call returns ERR_FAIL; after a failure
        // the record holds the result and the request type.
        if (c.result == 0) {
            EXPECT_EQ(msgCom_get_errCode(host, &err), ERR_FAIL);
        } else {
            ASSERT_EQ(msgCom_get_errCode(host, &err), 0);
            EXPECT_EQ(err.code, c.result);
            EXPECT_EQ(err.type, c.requestType);
        }
    }
}

// "ab" is copied whole, and a 300-byte reply exactly fills a capacity of 300. With a capacity of
// 16 the same reply gives ERR_FORMAT and writes nothing beyond the capacity.
TEST_F(CommandTest, ReplyDataIsCopiedWithinTheCapacity) {
    sim::Handlers h;
    h.prdGet = [](const std::string& q, std::string& reply) {
        reply = q == "long" ? std::string(300, 'v') : "ab";
        return 0;
    };
    device.setHandlers(h);
    std::string reply;
    EXPECT_EQ(prdGet("x", &reply), 0);
    EXPECT_EQ(reply, "ab");
    EXPECT_EQ(prdGet("long", &reply, 300), 0);
    EXPECT_EQ(reply.size(), 300u);
    EXPECT_EQ(prdGet("long", &reply, 16), ERR_FORMAT);
    EXPECT_EQ(reply, "");
}

TEST_F(CommandTest, ParameterQueryText) {
    char text[8] = "";
    tAefReq req{};
    std::snprintf(req.name, sizeof req.name, "Out1_PEQ");
    req.text = text;
    req.text_cap = sizeof text;

    // A status byte with no text after it fails the query with ERR_UNSUPPORTED and leaves text as
    // it was.
    device.answerNextWith(6, Bytes{0});
    EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_GET, &req), ERR_UNSUPPORTED) << "a query answered without text";
    EXPECT_STREQ(text, "");

    device.answerNextWith(6, wire::concat({Bytes{0}, wire::bytes("on,1.5")}));
    EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_GET, &req), 0);
    // "on,1.5" is six characters plus a NUL, which fits into 8 bytes.
    EXPECT_STREQ(text, "on,1.5");

    device.answerNextWith(6, wire::concat({Bytes{0}, wire::bytes("on,1.500")}));
    EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_GET, &req), ERR_FORMAT)
        << "8 characters and a NUL do not fit 8 bytes";
}

TEST_F(CommandTest, RefusedRequestsSendNothing) {
    uint8_t big[600] = {};
    tMsgReq tooLong{0, big, 512, 0};
    tMsgReq fine{0, nullptr, 0, 0};
    tAefReq longText{};
    std::string values(510, 'a');
    longText.text = values.data();
    std::snprintf(longText.name, sizeof longText.name, "Out1_Gain");
    // Types 13 and 0 are unsupported, 512 data bytes or 510 characters of text give ERR_RANGE, and
    // a null link gives ERR_FAIL; waitIdle makes sure that any frame sent would have arrived
    // before the check that none did.
    EXPECT_EQ(msgCom_sendCmd(host, 13, &fine), ERR_UNSUPPORTED);
    EXPECT_EQ(msgCom_sendCmd(host, 0, &fine), ERR_UNSUPPORTED);
    EXPECT_EQ(msgCom_sendCmd(host, 2, &tooLong), ERR_RANGE);
    EXPECT_EQ(msgCom_sendCmd(host, 5, &longText), ERR_RANGE);
    EXPECT_EQ(msgCom_sendCmd(nullptr, 2, &fine), ERR_FAIL);
    device.waitIdle();
    EXPECT_TRUE(device.receivedRaw().empty());
}

TEST_F(CommandTest, SendCallbackFailures) {
    tMsgReq req{0, nullptr, 0, 0};
    // A failing send callback turns both the waiting and the non-waiting send into
    // ERR_NOT_CONNECTED.
    device.failSends(true);
    EXPECT_EQ(msgCom_sendCmd(host, 10, &req), ERR_NOT_CONNECTED);
    EXPECT_EQ(msgCom_sendCmd_noWait(host, 10, &req), ERR_NOT_CONNECTED);
    device.failSends(false);
    // Once the slave write callback is cleared, a waiting command on this link returns
    // ERR_NOT_ALLOWED.
    msgCom_setSlaveComWrite(host, nullptr, nullptr);
    EXPECT_EQ(msgCom_sendCmd(host, 10, &req), ERR_NOT_ALLOWED);
}

TEST_F(CommandTest, TimeoutAndALateReplyThatMustNotCompleteTheNextCommand) {
    sim::Handlers h;
    h.prdGet = [](const std::string& q, std::string& reply) {
        reply = "for:" + q;
        return 0;
    };
    device.setHandlers(h);
    {
        testsupport::ShortReplyTimeout shortWait(host);
        device.setSilent(true);
        auto start = Clock::now();
        // With the reply timeout shortened and the device silent, the call must fail in less than
        // half the normal timeout.
        EXPECT_EQ(prdGet("a"), ERR_TIMEOUT);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(testsupport::kReplyTimeoutMs / 2));
        device.setSilent(false);

        // Far behind the timeout, so that a busy machine cannot make it count.
        device.delayNextReply(10 * testsupport::kNoReplyTimeoutMs);
        EXPECT_EQ(prdGet("late"), ERR_TIMEOUT);
    }
    // The late reply must be delivered before "next" is sent, so the test really checks that a
    // stale reply ("for:late") is not taken as the answer to "next".
    ASSERT_TRUE(device.waitDelivered(1));  // the late reply arrived while nobody waited
    std::string reply;
    EXPECT_EQ(prdGet("next", &reply), 0);
    EXPECT_EQ(reply, "for:next");
}

TEST_F(CommandTest, FaultsOnTheWire) {
    sim::Handlers h;
    h.prdGet = [](const std::string& q, std::string& reply) {
        reply = q + "=1";
        return 0;
    };
    device.setHandlers(h);
    std::string reply;
    // Every split mode, each with leading garbage, must still yield five correct replies in a row.
    for (sim::Split split : {sim::Split::OneByte, sim::Split::HidReport, sim::Split::Random}) {
        device.setSplit(split, 7);
        device.setGarbage(Bytes{0x00, 0x11, 0xFA, 0x02, 0x00});  // a false start byte too
        for (int i = 0; i < 5; ++i) {
            std::string q = "key" + std::to_string(i);
            ASSERT_EQ(prdGet(q, &reply), 0) << static_cast<int>(split);
            EXPECT_EQ(reply, q + "=1");
        }
    }
    device.setSplit(sim::Split::Whole);
    device.setGarbage({});

    {
        testsupport::ShortReplyTimeout noReply(host);
        // Changing byte 6 of the next reply corrupts it, so the host drops it and times out; a
        // reply that is dropped outright also times out, and "c" then shows the link works again.
        device.flipNextReply(6, 0x10);
        EXPECT_EQ(prdGet("a"), ERR_TIMEOUT) << "a corrupted reply is dropped";
        device.dropNextReplies(1);
        EXPECT_EQ(prdGet("b"), ERR_TIMEOUT);
    }
    EXPECT_EQ(prdGet("c", &reply), 0);
    EXPECT_EQ(reply, "c=1");
}

std::atomic<int> g_reports{0};
Bytes g_lastReport;
int onReport(const uint8_t* payload, int length) {
    g_lastReport.assign(payload, payload + length);
    ++g_reports;
    return 0;
}

TEST_F(CommandTest, UnsolicitedReportsReachTheCallback) {
    g_reports = 0;
    EXPECT_EQ(device.report(Bytes{1, 'b', 'e', 'a', 't', '=', '1'}), 0);
    ASSERT_TRUE(device.waitDelivered(1));
    // Without a registered callback the report is delivered but counted nowhere.
    EXPECT_EQ(g_reports.load(), 0) << "no callback yet: the report is refused";

    msgCom_setHostCB_sys(host, onReport);
    EXPECT_EQ(device.report(Bytes{1, 'i', 'n', 's', 'r', 'c', '=', '2'}), 0);
    ASSERT_TRUE(device.waitDelivered(2));
    EXPECT_EQ(g_reports.load(), 1);
    // The callback receives the whole payload, including its leading sub byte 1.
    EXPECT_EQ(g_lastReport, (Bytes{1, 'i', 'n', 's', 'r', 'c', '=', '2'}));
}

// A report of the processor's own sent while a reply is held back: queued,
// it follows the reply; with reports at once it reaches the host first.
TEST_F(CommandTest, AReportGoesAheadOfAHeldReplyOnlyWhenReportsGoAtOnce) {
    sim::Handlers h;
    h.prdGet = [](const std::string&, std::string& reply) {
        reply = "x=1";
        return 0;
    };
    device.setHandlers(h);
    msgCom_setHostCB_sys(host, onReport);
    std::mutex orderMutex;
    std::vector<int> order;  // the type of each frame handed to the host
    // Records the byte at index 4 of each frame, which the test compares with message types, or -1
    // for a frame of 4 bytes or fewer, before passing the frame to the host link.
    device.setDeliver([this, &orderMutex, &order](const uint8_t* data, int length) {
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(length > 4 ? data[4] : -1);
        }
        msgCom_writeRespData(host, data, length);
    });
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "reports at once" : "reports queued");
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.clear();
        }
        device.setReportsAtOnce(atOnce);
        device.holdReplies();
        // The command runs on its own thread because it blocks until releaseHeld lets its reply
        // go.
        std::thread command([this] { EXPECT_EQ(prdGet("x"), 0); });
        ASSERT_TRUE(device.waitReceived(1));
        ASSERT_TRUE(device.waitIdle());  // the reply is held
        const size_t delivered = device.deliveredFrames();
        EXPECT_EQ(device.report(Bytes{1, 'b', 'e', 'a', 't', '=', '1'}), 0);
        // With reports sent at once, the report must arrive while the reply is still held back,
        // which proves it went ahead of the reply.
        if (atOnce) {
            ASSERT_TRUE(device.waitDelivered(delivered + 1));  // while the reply is still held
        }
        device.releaseHeld(0);
        command.join();
        ASSERT_TRUE(device.waitIdle());
        std::lock_guard<std::mutex> lock(orderMutex);
        EXPECT_EQ(order, atOnce ? (std::vector<int>{MSG_REPORT_NOREPLY, MSG_PRD_GET})
                                : (std::vector<int>{MSG_PRD_GET, MSG_REPORT_NOREPLY}));
        device.clearReceived();
    }
    device.setReportsAtOnce(false);
    device.connect(host);
}

// A report callback that sends a command: its reply could only come through
// the thread the callback blocks, so the command is refused at once and
// nothing is sent; a command without a reply still goes out.
tMsgCom* g_reportLink = nullptr;
// Both start at 1 so that a callback that never ran cannot be taken for a result of 0.
std::atomic<int> g_sentFromReport{1};
std::atomic<int> g_sentNoWaitFromReport{1};
int sendingReport(const uint8_t*, int) {
    char text[] = "first";
    tMsgReq req{0, reinterpret_cast<uint8_t*>(text), 5, 0};
    g_sentFromReport = msgCom_sendCmd(g_reportLink, MSG_PRD_SET, &req);
    g_sentNoWaitFromReport = msgCom_sendCmd_noWait(g_reportLink, MSG_PRD_SET, &req);
    return 0;
}

TEST_F(CommandTest, ACommandFromTheReportCallbackIsRefused) {
    sim::Handlers h;
    h.prdSet = [](const std::string&) { return 0; };
    device.setHandlers(h);
    g_reportLink = host;
    msgCom_setHostCB_sys(host, sendingReport);
    auto start = Clock::now();
    EXPECT_EQ(device.report(Bytes{1, 'b', 'e', 'a', 't', '=', '1'}), 0);
    ASSERT_TRUE(device.waitDelivered(1));
    ASSERT_TRUE(device.waitReceived(1));
    EXPECT_EQ(g_sentFromReport.load(), ERR_NOT_ALLOWED);
    EXPECT_EQ(g_sentNoWaitFromReport.load(), 0);
    // The bound is half the reply timeout in whole seconds, rounded down by integer division.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(testsupport::kReplyTimeoutMs / 2000))
        << "refused, not timed out";
    device.waitIdle();
    EXPECT_EQ(device.received().size(), 1u) << "only the command without a reply went out";
    // The link itself is fine: the next command from another thread gets its reply.
    char text[] = "second";
    tMsgReq req{0, reinterpret_cast<uint8_t*>(text), 6, 0};
    EXPECT_EQ(msgCom_sendCmd(host, MSG_PRD_SET, &req), 0);
}

// The first handler sleeps 60 ms and then checks that the processor has still received only one
// frame: the second command's frame does not go out until the first command has its reply, and
// both still succeed.
TEST_F(CommandTest, OneCommandOutstandingAtATime) {
    std::atomic<size_t> seenWhileFirstRuns{0};
    sim::Handlers h;
    h.prdSet = [&](const std::string& text) {
        if (text == "first") {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            seenWhileFirstRuns = device.receivedRaw().size();
        }
        return 0;
    };
    device.setHandlers(h);
    auto send = [&](const char* text) {
        tMsgReq req{0, reinterpret_cast<uint8_t*>(const_cast<char*>(text)),
                    static_cast<int>(std::strlen(text)), 0};
        return msgCom_sendCmd(host, MSG_PRD_SET, &req);
    };
    std::thread first([&] { EXPECT_EQ(send("first"), 0); });
    ASSERT_TRUE(device.waitReceived(1));
    std::thread second([&] { EXPECT_EQ(send("second"), 0); });
    first.join();
    second.join();
    EXPECT_EQ(seenWhileFirstRuns.load(), 1u);
    EXPECT_EQ(device.received().size(), 2u);
}

TEST(CommandLink, OpenCloseAndNullLinks) {
    tMsgCom* link = msgCom_open(100, 2048);
    ASSERT_NE(link, nullptr);
    tMsgErr err;
    // A link that has not failed yet has no error record, and a null record pointer also gives
    // ERR_FAIL.
    EXPECT_EQ(msgCom_get_errCode(link, &err), ERR_FAIL);
    EXPECT_EQ(msgCom_get_errCode(link, nullptr), ERR_FAIL);
    EXPECT_EQ(msgCom_close(link), 0);
    EXPECT_EQ(msgCom_close(nullptr), ERR_FAIL);
    EXPECT_EQ(msgCom_writeRespData(nullptr, nullptr, 0), ERR_FAIL);
    EXPECT_EQ(msgCom_setHostCB_sys(nullptr, nullptr), ERR_FAIL);
    // A second argument of 0 makes open fail and return null.
    EXPECT_EQ(msgCom_open(100, 0), nullptr);
    // Makes a change in the layout of tMsgErr fail to compile unless MSGCOM_ERR_RECORD_SIZE
    // changes with it.
    static_assert(sizeof(tMsgErr) == MSGCOM_ERR_RECORD_SIZE);
}

}  // namespace
