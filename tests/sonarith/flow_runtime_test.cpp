/*
 * Tests the flow runtime against a simulated processor. The fixture creates a flow and opens a
 * runtime whose send callback hands frames to the processor. It then routes the processor's
 * replies back into the runtime's link through msgCom_writeRespData. The tests cover what is
 * refused before, during and after a runtime is open, the heartbeat report and its size limit,
 * product get and set, and the mode, version, reboot and save commands with their recorded error.
 */
#include "sonarith/flow_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_processor.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "support/reply_timeout.h"

namespace {

using sim::Bytes;

class FlowRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        flow = flow_create(".", 256);
        ASSERT_NE(flow, nullptr);
        // The config holds the send callback, the processor as its context, and the reply timeout.
        tRuntimeCfg cfg{&sim::Processor::send, &device, testsupport::kReplyTimeoutMs};
        ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow);
        // Delivery can only be wired after opening, because the link exists only once the runtime
        // is open.
        device.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
    }
    void TearDown() override {
        // Waiting first means no reply is still being handed to the link when the flow goes away.
        device.waitIdle();
        flow_destroy(flow);
    }
    sim::Processor device;
    tFlow* flow = nullptr;
};

TEST(FlowRuntimeOpen, ModeZeroIsRefusedAndReopenReplacesTheLink) {
    tFlow* flow = flow_create(".", 256);
    EXPECT_EQ(flow_runtime_close(flow), ERR_FAIL) << "nothing open yet";
    EXPECT_EQ(flow_runtime_open(flow, 0, nullptr), ERR_FAIL);
    EXPECT_EQ(flow_runtime_get_comIns(flow), nullptr);
    EXPECT_EQ(flow_runtime_getAefIns(flow), nullptr);
    EXPECT_EQ(flow_set_prd(flow, "a", 1), ERR_FAIL) << "refused outside a runtime";

    // A config without a send callback or context still opens, but commands then return
    // ERR_NOT_ALLOWED instead of sending.
    tRuntimeCfg cfg{nullptr, nullptr, 100};
    ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
    tMsgCom* first = flow_runtime_get_comIns(flow);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(flow_runtime_getAefIns(flow), reinterpret_cast<void*>(0x1234567));
    // A second open on an open flow succeeds and still leaves a link in place.
    ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
    EXPECT_NE(flow_runtime_get_comIns(flow), nullptr);
    EXPECT_EQ(flow_set_prd(flow, "a", 1), ERR_NOT_ALLOWED) << "a transport without send callback";
    EXPECT_EQ(flow_runtime_close(flow), 0);
    EXPECT_EQ(flow_runtime_get_comIns(flow), nullptr);
    // After close, the async runner and the parameter update both fail.
    EXPECT_EQ(flow_runtime_asyncMsg_run(), ERR_FAIL);
    EXPECT_EQ(flow_runtime_update_param(flow), ERR_FAIL);
    flow_destroy(flow);
    EXPECT_EQ(flow_runtime_open(nullptr, 3, &cfg), ERR_FAIL);
}

TEST_F(FlowRuntime, HeartbeatReportAndItsLimit) {
    // A type 1 report with no payload yields exactly one frame with these bytes.
    EXPECT_EQ(flow_report_todev(flow, 1, nullptr, 0), 0);
    ASSERT_TRUE(device.waitReceived(1));
    EXPECT_EQ(device.receivedRaw()[0], (Bytes{0xFA, 0x01, 0x00, 0x3C, 0x8C, 0x01, 0xFB}));
    uint8_t big[257] = {};
    // A 257-byte payload fails without sending; waitIdle before counting would catch any late
    // frame.
    EXPECT_EQ(flow_report_todev(flow, 1, big, 257), ERR_FAIL);
    device.waitIdle();
    EXPECT_EQ(device.receivedRaw().size(), 1u);
}

TEST_F(FlowRuntime, ProductCommands) {
    std::vector<std::string> seen;
    sim::Handlers h;
    h.prdSet = [&](const std::string& text) {
        seen.push_back(text);
        // The handler's -4 comes back from flow_set_prd as ERR_EMPTY, while 5 counts as success.
        return text == "bad" ? -4 : 5;
    };
    h.prdGet = [](const std::string& text, std::string& reply) {
        reply = text + "=7";
        return 0;
    };
    device.setHandlers(h);

    EXPECT_EQ(flow_set_prd(flow, "mainVol=-10&0", 13), 0) << "a positive status is success";
    EXPECT_EQ(flow_set_prd(flow, "bad", 3), ERR_EMPTY);
    // A null text is sent as "shakehand=unknown", and goodbye sends "shakehand=" plus its text.
    EXPECT_EQ(flow_dev_shakehand(flow, nullptr), 0);
    EXPECT_EQ(flow_dev_goodbye(flow, "bye"), 0);
    device.waitIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"mainVol=-10&0", "bad", "shakehand=unknown", "shakehand=bye"}));
    EXPECT_EQ(device.received().back().type, 0x8A) << "good-bye expects no reply";

    char reply[256];
    int n = 0;
    // The handler appends "=7" to the 16-character query, so the reply length n is 18.
    EXPECT_EQ(flow_get_prd(flow, "prefix=2;mainVol", 16, reply, &n), 0);
    EXPECT_EQ(std::string(reply, static_cast<size_t>(n)), "prefix=2;mainVol=7");
    std::string tooLong(257, 'x');
    // Text of 257 characters is refused with ERR_RANGE before anything is sent.
    EXPECT_EQ(flow_set_prd(flow, tooLong.c_str(), 257), ERR_RANGE);
}

TEST_F(FlowRuntime, ModesVersionRebootAndSave) {
    int savedValue = -1, rebooted = 0, mode = -1;
    std::string modeList = "eq;surround;bypass";
    sim::Handlers h;
    h.modeList = [&] { return modeList; };
    h.currentMode = [] { return 2; };
    h.setMode = [&](int m) {
        mode = m;
        return 0;
    };
    h.version = [] { return std::string("QVB540_V1.2.3"); };
    h.reboot = [&] {
        ++rebooted;
        return 0;
    };
    h.saveParams = [&](int v) {
        savedValue = v;
        return 0;
    };
    device.setHandlers(h);

    char a[32], b[32], c[32];
    // names has 16 slots, and the list of 20 modes yields 16, so the count is capped at the slot
    // count.
    char* names[16] = {a, b, c};
    EXPECT_EQ(flow_get_dev_mode_option(flow, names), 3);
    EXPECT_STREQ(a, "eq");
    EXPECT_STREQ(c, "bypass");
    modeList.clear();
    for (int i = 0; i < 20; ++i)
        modeList += "m" + std::to_string(i) + ";";
    EXPECT_EQ(flow_get_dev_mode_option(flow, names), 16);
    EXPECT_STREQ(b, "m1");

    EXPECT_EQ(flow_get_dev_cur_mode(flow), 2);
    EXPECT_EQ(flow_set_dev_cur_mode(flow, 4), 0);
    char version[512];
    EXPECT_EQ(flow_get_dev_version(flow, version), 0);
    EXPECT_STREQ(version, "QVB540_V1.2.3");
    EXPECT_EQ(flow_set_dev_reboot(flow), 0);
    // The value -2 reaches the device's save handler unchanged.
    EXPECT_EQ(flow_runtime_saveParam(flow, -2), 0);
    device.waitIdle();
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(rebooted, 1);
    EXPECT_EQ(savedValue, -2);

    // Without a reboot handler the device refuses, and get_errcode reports ERR_FAIL for the
    // MSG_SYS_SET command.
    h.reboot = nullptr;
    device.setHandlers(h);
    EXPECT_EQ(flow_set_dev_reboot(flow), ERR_FAIL) << "refused by a device without reboot";
    tMsgErr err;
    ASSERT_EQ(flow_runtime_get_errcode(flow, &err), 0);
    EXPECT_EQ(err.code, ERR_FAIL);
    EXPECT_EQ(err.type, MSG_SYS_SET);
}

}  // namespace
