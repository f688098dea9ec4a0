/*
 * Tests the per-node parameter calls of a loaded two-core flow against a simulated processor. The
 * calls covered are the narrow senders for one PEQ band, a band range, the PEQ enable or one
 * matrix cell, whole-record sync in both directions, setting and reading a node's text, crossover
 * lookup from a PEQ, and per-node parameter text. SetUp loads kFlow and kParams and looks up three
 * nodes by sub-flow and name. connect() opens the runtime with the sim Processor as transport,
 * feeds the device's replies back into the runtime's message link, and records each op-0 request
 * in sets. Tests that talk to the device call connect() first, and payloads() waits for the device
 * to go idle before reading its frames.
 */
#include "sonarith/flow_node_param.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_graph.h"
#include "sim/sim_processor.h"
#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/modules/am_params.h"
#include "support/reply_timeout.h"

namespace {

using sim::Bytes;

// Two cores: a matrix in CPU_0, a crossover pair, PEQ and gain in CPU_1.
const char* kFlow =
    "INPUT_1,INPUT,[CPU_0],[0 0]\n"
    "OUTPUT_1,OUTPUT,[],[0 0]\n"
    "CPU_0,CPU,[CPU_1],[0 0]\n"
    "CPU_1,CPU,[OUTPUT_1],[0 0]\n"
    "$CPU_0,SUBFLOW,[VIN_1],[VOUT_1]\n"
    "VIN_1,VIN,[MATRIX_1],[0 0]\n"
    "MATRIX_1,MATRIX,[VOUT_1],[0 0]\n"
    "VOUT_1,VOUT,[],[0 0]\n"
    "$CPU_0\n"
    "$CPU_1,SUBFLOW,[VIN_1],[VOUT_1]\n"
    "VIN_1,VIN,[Out4_HPF],[0 0]\n"
    "Out4_HPF,XOVER,[Out4_LPF],[0 0]\n"
    "Out4_LPF,XOVER,[Out4_PEQ],[0 0]\n"
    "Out4_PEQ,PEQ,[Out4_Gain],[0 0]\n"
    "Out4_Gain,GAIN,[VOUT_1],[0 0]\n"
    "VOUT_1,VOUT,[],[0 0]\n"
    "$CPU_1\n";

// The PEQ line gives Out4_PEQ 4 bands and the matrix line gives 8 columns by 2 rows; the range
// tests below depend on these sizes, so band 4, column 8 and row 2 are each one past the end.
const char* kParams =
    "INPUT_1 ON 0\n"
    "$CPU_0:start\n"
    "MATRIX_1 8 2\n"
    "$CPU_0:end\n"
    "$CPU_1:start\n"
    "Out4_PEQ ON 4\n"
    "$CPU_1:end\n";

class NodeParam : public ::testing::Test {
protected:
    void SetUp() override {
        flow = flow_create(".", 256);
        ASSERT_EQ(flow_load_flowStr(flow, kFlow), 0);
        ASSERT_EQ(flow_load_paramStr(flow, kParams), 0);
        peq = flow_get_node_byName(flow, "CPU_1", "Out4_PEQ");
        matrix = flow_get_node_byName(flow, "CPU_0", "MATRIX_1");
        gain = flow_get_node_byName(flow, "CPU_1", "Out4_Gain");
        ASSERT_TRUE(peq && matrix && gain);
    }
    void connect() {
        // The config carries the send function, the device it is called with, and the reply
        // timeout the runtime waits on.
        tRuntimeCfg cfg{&sim::Processor::send, &device, testsupport::kReplyTimeoutMs};
        ASSERT_EQ(flow_runtime_open(flow, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow);
        // Without this bridge the runtime would never see a reply, and every device call would end
        // by timeout.
        device.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
        sim::Handlers h;
        // Only op 0 is recorded, as "name,argtype,text". The handler's return value becomes the
        // device's reply status, so setting refuseWith makes the device refuse.
        h.aef = [this](int op, const std::string& name, int argtype, std::string& text) {
            if (op == 0)
                sets.push_back(name + "," + std::to_string(argtype) + "," + text);
            return refuseWith;
        };
        device.setHandlers(h);
    }
    void TearDown() override {
        // Waiting first lets the device finish with queued frames before the flow they report to
        // is destroyed.
        device.waitIdle();
        flow_destroy(flow);
    }
    std::vector<std::string> payloads() {
        device.waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : device.received())
            out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }
    // These return the host-side records themselves, so a test that writes through them changes
    // what the senders read next.
    tPeqParam* peqRecord() { return static_cast<tPeqParam*>(peq->module.param); }
    tMatrixParam* matrixRecord() { return static_cast<tMatrixParam*>(matrix->module.param); }
    tGainParam* gainRecord() { return static_cast<tGainParam*>(gain->module.param); }

    sim::Processor device;
    tFlow* flow = nullptr;
    tFlowNode *peq = nullptr, *matrix = nullptr, *gain = nullptr;
    std::vector<std::string> sets;
    int refuseWith = 0;
};

// Each sender formats from the host record. Gain uses 2 decimals, Q uses 3 and frequency uses 1,
// so -3.5, 0.707 and 1000 appear as "-3.50", "0.707" and "1000.0". A matrix cell is indexed as row
// times columns plus column: column 2, row 1 with 8 columns is cell 10, which is why enables[10]
// and gains[10] are set. A group text puts the node and kind prefix only on its first band's line
// and gives each later band its own line.
TEST_F(NodeParam, NarrowSendersTexts) {
    connect();
    ASSERT_EQ(peqRecord()->band_count, 4);
    peqRecord()->bands[3] = tBqfBand{1, 9, -3.5f, 0.707f, 1000.0f};
    peqRecord()->bands[2] = tBqfBand{0, 3, 2.25f, 1.0f, 80.0f};
    ASSERT_EQ(matrixRecord()->cols, 8);
    matrixRecord()->enables[10] = 1;
    matrixRecord()->gains[10] = 0.5f;

    EXPECT_EQ(peq_node_sync_bqf(peq, 3), 0);
    EXPECT_EQ(matrix_node_sync_item(matrix, 2, 1), 0);
    EXPECT_EQ(peq_node_sync_enable(peq), 0);
    EXPECT_EQ(peq_node_sync_bqf_group(peq, 2, 3), 0);
    EXPECT_EQ(payloads(), (std::vector<std::string>{
                              "CPU_1:Out4_PEQ,1,3,1,9,-3.50,0.707,1000.0",
                              "CPU_0:MATRIX_1,2,2,1,1,0.50",
                              "CPU_1:Out4_PEQ,0,1,4",
                              "CPU_1:Out4_PEQ,2,2,0,3,2.25,1.000,80.0\n3,1,9,-3.50,0.707,1000.0",
                          }));
}

// Each call runs at construction of the array; every refused call returns before anything is sent,
// and the empty payload list at the end checks this. A group must satisfy first <= last <
// band_count.
TEST_F(NodeParam, NarrowSendersRefuseBadIndexesAndOtherNodes) {
    connect();
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {"band = count", peq_node_sync_bqf(peq, 4)},
        {"band -1", peq_node_sync_bqf(peq, -1)},
        {"group reversed", peq_node_sync_bqf_group(peq, 3, 2)},
        {"group past the end", peq_node_sync_bqf_group(peq, 0, 4)},
        {"column out", matrix_node_sync_item(matrix, 8, 0)},
        {"row out", matrix_node_sync_item(matrix, 0, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, ERR_RANGE) << c.name;
    // A sender given a node of the wrong module type refuses it; in this case the return is -1
    // rather than ERR_FAIL.
    EXPECT_EQ(peq_node_sync_bqf(gain, 0), -1) << "a gain node is no PEQ";
    EXPECT_EQ(matrix_node_sync_item(peq, 0, 0), ERR_FAIL);
    EXPECT_EQ(peq_node_sync_enable(matrix), ERR_FAIL);
    EXPECT_TRUE(payloads().empty());
}

// The parameters are reloaded with 31 bands before the runtime opens, so that a 31-band group can
// be asked for.
TEST_F(NodeParam, GroupThatDoesNotFitOneTextIsRefused) {
    ASSERT_EQ(flow_load_paramStr(flow, "INPUT_1 ON 0\n$CPU_1:start\nOut4_PEQ ON 31\n$CPU_1:end\n"), 0);
    peq = flow_get_node_byName(flow, "CPU_1", "Out4_PEQ");
    connect();
    // Thirty-one band lines do not fit one message text, so the group is refused with ERR_FORMAT
    // and nothing is sent.
    EXPECT_EQ(peq_node_sync_bqf_group(peq, 0, 30), ERR_FORMAT);
    EXPECT_TRUE(payloads().empty());
}

// With no runtime open, every call that needs the device fails.
TEST_F(NodeParam, OutOfRuntime) {
    EXPECT_EQ(flow_node_sync_param(gain), -1);
    EXPECT_EQ(flow_node_syncup_param(gain), -1);
    EXPECT_EQ(peq_node_sync_enable(peq), ERR_FAIL);
    char text[FLOW_PARAM_TEXT_MAX];
    EXPECT_EQ(flow_node_get_param(gain, 0, text), -1);
    // Applied locally only.
    EXPECT_EQ(flow_node_set_param(gain, 0, "1,-6.00,0,1,-90.00,0.00"), 0);
    EXPECT_FLOAT_EQ(gainRecord()->gain_dB, -6.0f);
    EXPECT_EQ(gainRecord()->mute, 1);
}

// flow_node_set_param writes the device first and changes the host record only when the device
// accepts.
TEST_F(NodeParam, SetParamWritesTheDeviceFirst) {
    connect();
    const char* text = "1,-6.00,0,1,-90.00,0.00";
    tGainParam before = *gainRecord();

    refuseWith = -4;
    // The device's refusal status, -4, is handed back unchanged.
    EXPECT_EQ(flow_node_set_param(gain, 0, text), -4);
    EXPECT_EQ(gainRecord()->gain_dB, before.gain_dB) << "a refused write leaves the record";

    {
        // The silent device never answers, so the call ends by reply timeout and returns -10; a
        // shorter wait keeps the test quick.
        testsupport::ShortReplyTimeout noReply(flow_runtime_get_comIns(flow));
        device.setSilent(true);
        refuseWith = 0;
        EXPECT_EQ(flow_node_set_param(gain, 0, text), -10);
        EXPECT_EQ(gainRecord()->mute, before.mute);
        device.setSilent(false);
    }

    EXPECT_EQ(flow_node_set_param(gain, 0, text), 0);
    EXPECT_FLOAT_EQ(gainRecord()->gain_dB, -6.0f);
    // The accepted write reaches the device with argtype 0 and the node addressed as
    // "sub-flow:name".
    EXPECT_EQ(sets.back(), std::string("CPU_1:Out4_Gain,0,") + text);
}

// The device side is a second graph loaded from the same texts. Its handler replaces the recording
// one, so requests read and write that graph's records.
TEST_F(NodeParam, WholeRecordsGoToTheDeviceAndComeBack) {
    sim::DeviceGraph deviceGraph;
    ASSERT_EQ(deviceGraph.load(kFlow, kParams), 0);
    connect();
    sim::Handlers h;
    h.aef = deviceGraph.handler();
    device.setHandlers(h);

    // Host to device.
    peqRecord()->bands[1] = tBqfBand{1, 7, 4.5f, 0.9f, 250.0f};
    gainRecord()->gain_dB = -12.5f;
    matrixRecord()->gains[3] = 0.25f;
    // flow_node_sync_param pushes a whole host record to the device.
    for (tFlowNode* n : {peq, gain, matrix})
        EXPECT_EQ(flow_node_sync_param(n), 0) << n->name;
    auto* devicePeq = static_cast<tPeqParam*>(deviceGraph.node("CPU_1:Out4_PEQ")->module.param);
    EXPECT_EQ(devicePeq->bands[1].type, 7);
    EXPECT_FLOAT_EQ(devicePeq->bands[1].gain_dB, 4.5f);
    EXPECT_FLOAT_EQ(static_cast<tGainParam*>(deviceGraph.node("CPU_1:Out4_Gain")->module.param)->gain_dB,
                    -12.5f);
    EXPECT_FLOAT_EQ(static_cast<tMatrixParam*>(deviceGraph.node("CPU_0:MATRIX_1")->module.param)->gains[3],
                    0.25f);

    // Device to host.
    devicePeq->bands[2] = tBqfBand{1, 9, -7.25f, 2.5f, 3150.0f};
    static_cast<tGainParam*>(deviceGraph.node("CPU_1:Out4_Gain")->module.param)->mute = 1;
    // flow_node_syncup_param pulls the device's record back over the host's.
    for (tFlowNode* n : {peq, gain, matrix})
        EXPECT_EQ(flow_node_syncup_param(n), 0) << n->name;
    EXPECT_EQ(peqRecord()->bands[2].type, 9);
    EXPECT_FLOAT_EQ(peqRecord()->bands[2].gain_dB, -7.25f);
    EXPECT_FLOAT_EQ(peqRecord()->bands[2].freq_Hz, 3150.0f);
    EXPECT_EQ(gainRecord()->mute, 1);

    char text[FLOW_PARAM_TEXT_MAX];
    EXPECT_EQ(flow_node_get_param(gain, 0, text), 0);
    // The text read back reflects the values just pulled, including gain -12.5 shown with 2
    // decimals.
    EXPECT_EQ(std::string(text).substr(0, 8), "1,-12.50");
}

// The search walks back from the PEQ along its inputs, so the nearer LPF is found before the HPF.
// It stops when the output array is full, and it refuses a null array or a zero capacity.
TEST_F(NodeParam, CrossoversOfAPeqNode) {
    tFlowNode* found[8] = {};
    EXPECT_EQ(flow_get_peq_related_xover(peq, found, 8), 2);
    EXPECT_STREQ(found[0]->name, "Out4_LPF");
    EXPECT_STREQ(found[1]->name, "Out4_HPF");
    EXPECT_EQ(flow_get_peq_related_xover(peq, found, 1), 1);
    EXPECT_EQ(flow_get_peq_related_xover(peq, nullptr, 1), ERR_FAIL);
    EXPECT_EQ(flow_get_peq_related_xover(peq, found, 0), ERR_FAIL);

    // A loop back to the start of the chain must not make the search run forever.
    // (written into the records directly: the graph API refuses a second
    // link into an input that is taken)
    tFlowNode* hpf = flow_get_node_byName(flow, "CPU_1", "Out4_HPF");
    // The link is appended on both sides, so the walk meets the loop whichever bus table it
    // follows.
    gain->outbus[gain->outbus_count++] = tOutBus{"Out4_HPF", 0, 1, hpf};
    hpf->inbus[hpf->inbus_count++] = tInBus{gain, 1, 0};
    EXPECT_EQ(flow_get_peq_related_xover(peq, found, 8), 2);
}

TEST_F(NodeParam, ParameterTextOfOneNode) {
    // The returned text is heap memory the caller frees with std::free.
    char* text = flow_node_gen_paramStr(gain);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Out4_Gain ON 0 0 OFF -90 0\n");
    std::free(text);
    tFlowNode* vin = flow_get_node_byName(flow, "CPU_1", "VIN_1");
    // A VIN node has no parameter text, so nothing is generated and loading it is refused.
    EXPECT_EQ(flow_node_gen_paramStr(vin), nullptr);
    EXPECT_EQ(flow_node_load_paramStr(gain), 0);
    EXPECT_EQ(flow_node_load_paramStr(vin), ERR_FAIL);
    EXPECT_EQ(flow_node_load_paramStr(nullptr), ERR_FAIL);
}

}  // namespace
