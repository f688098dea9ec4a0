/*
 * Tests the GAIN, DELAY and XOVER modules of one fixture graph along the roads a record takes.
 * Parameter lines are parsed into temporary instances and written back, and argument-type-0 device
 * texts are sent and applied. Read-back queries, copies and the parameter-string loader are
 * covered too. Records are checked field by field or byte by byte, so a refused input is shown to
 * leave its record untouched. The log and the device traffic are cleared before each check that
 * counts them, so output from earlier calls cannot satisfy or spoil the check.
 */
#include "sonarith/modules/am_params.h"

#include <cstring>

#include "module_fixture.h"
#include "sonarith/errcode.h"

namespace {

using modtest::ModuleTest;
using modtest::Query;
using modtest::TempInstance;

// Floats are compared exactly, so a round trip must reproduce the same bit value, not just a close
// one.
bool sameGain(const tGainParam& a, const tGainParam& b) {
    return a.enable == b.enable && a.gain_dB == b.gain_dB && a.phase == b.phase && a.mute == b.mute &&
           a.min_dB == b.min_dB && a.max_dB == b.max_dB;
}
// The record order is enable, maximum, delay, while lines and texts carry the delay before the
// maximum.
bool sameDelay(const tDelayParam& a, const tDelayParam& b) {
    return a.enable == b.enable && a.max_s == b.max_s && a.delay_s == b.delay_s;
}
bool sameXover(const tXoverParam& a, const tXoverParam& b) {
    return a.enable == b.enable && a.kind == b.kind && a.freq_Hz == b.freq_Hz && a.func == b.func &&
           a.slope == b.slope;
}

class GainDelayXover : public ModuleTest {
protected:
    // Fails the test early if any of the three node types cannot be added; the log is then emptied
    // so node creation messages do not count.
    void SetUp() override {
        ModuleTest::SetUp();
        gain = add("GAIN", "Out1_Gain");
        delay = add("DELAY", "Out1_Delay");
        hpf = add("XOVER", "Out1_HPF");
        ASSERT_TRUE(gain && delay && hpf);
        clearLog();
    }
    // The three accessors read the live record of the fixture nodes, not of any temporary
    // instance.
    tGainParam* gainRec() { return static_cast<tGainParam*>(flow_node_get_config(gain)); }
    tDelayParam* delayRec() { return static_cast<tDelayParam*>(flow_node_get_config(delay)); }
    tXoverParam* xoverRec() { return static_cast<tXoverParam*>(flow_node_get_config(hpf)); }

    tFlowNode* gain = nullptr;
    tFlowNode* delay = nullptr;
    tFlowNode* hpf = nullptr;
};

TEST_F(GainDelayXover, DefaultsOfANewNode) {
    // Gain is on at 0 dB with range -90 to 0, the delay is disabled with a 0.1 s maximum, and the
    // crossover is HP, BUTTWORTH, SLOPE_24 at 80 Hz (codes 1, 0, 3).
    EXPECT_TRUE(sameGain(*gainRec(), tGainParam{1, 0.0f, 0, 0, -90.0f, 0.0f}));
    EXPECT_TRUE(sameDelay(*delayRec(), tDelayParam{0, 0.1f, 0.0f})) << "a delay starts off";
    EXPECT_TRUE(sameXover(*xoverRec(), tXoverParam{1, 1, 80.0f, 0, 3}));
    EXPECT_EQ(lines(&hpf->module), "Out1_HPF ON HP 80 BUTTWORTH SLOPE_24\n");

    // Op 0 alone leaves the record zeroed; the defaults are op 3's.
    TempInstance temp(gain);
    ASSERT_TRUE(temp.created());
    // tGainParam{} is all zeros, so this proves no default is filled in before op 3.
    EXPECT_TRUE(sameGain(*temp.param<tGainParam>(), tGainParam{}));
}

// A line is accepted with five words (min and max then default to -90 and 0) or with seven, and ON
// or OFF is matched without case.
TEST_F(GainDelayXover, GainLinesInAndOut) {
    struct Case {
        const char* in;
        tGainParam record;
        const char* out;
    } cases[] = {
        {"Out1_Gain ON 0 0 OFF -90 0", {1, 0.0f, 0, 0, -90.0f, 0.0f}, "Out1_Gain ON 0 0 OFF -90 0\n"},
        {"Out1_Gain ON -3.5 1 ON", {1, -3.5f, 1, 1, -90.0f, 0.0f}, "Out1_Gain ON -3.5 1 ON -90 0\n"},
        {"Out1_Gain on 2.25 0 off -40 6", {1, 2.25f, 0, 0, -40.0f, 6.0f}, "Out1_Gain ON 2.25 0 OFF -40 6\n"},
        {"Out1_Gain OFF x 2 On -12.5 0.5", {0, 0.0f, 2, 1, -12.5f, 0.5f}, "Out1_Gain OFF 0 2 ON -12.5 0.5\n"},
    };
    // Each case parses into one instance, writes that record out, and parses the written line into
    // a second instance; both must give the same record. In the last case the gain word x becomes
    // 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TempInstance first(gain);
        ASSERT_EQ(line(first.get(), c.in), 0);
        EXPECT_TRUE(sameGain(*first.param<tGainParam>(), c.record));
        std::string written = lines(first.get());
        EXPECT_EQ(written, c.out);
        TempInstance second(gain);
        ASSERT_EQ(line(second.get(), written), 0);
        EXPECT_TRUE(sameGain(*second.param<tGainParam>(), c.record)) << "line -> record again";
    }
}

// Delay lines give enable, delay, maximum; for example "OFF 0.0005 0.1" stores delay 0.0005 and
// maximum 0.1.
TEST_F(GainDelayXover, DelayAndXoverLinesInAndOut) {
    struct DelayCase {
        const char* in;
        tDelayParam record;
        const char* out;
    } delays[] = {
        {"Out1_Delay ON 0 0.02", {1, 0.02f, 0.0f}, "Out1_Delay ON 0 0.02\n"},
        {"Out1_Delay OFF 0.0005 0.1", {0, 0.1f, 0.0005f}, "Out1_Delay OFF 0.0005 0.1\n"},
        {"Out1_Delay ON 0.0123456 1", {1, 1.0f, 0.0123456f}, "Out1_Delay ON 0.0123456 1\n"},
    };
    for (const DelayCase& c : delays) {
        SCOPED_TRACE(c.in);
        TempInstance first(delay);
        ASSERT_EQ(line(first.get(), c.in), 0);
        EXPECT_TRUE(sameDelay(*first.param<tDelayParam>(), c.record));
        std::string written = lines(first.get());
        EXPECT_EQ(written, c.out);
        TempInstance second(delay);
        ASSERT_EQ(line(second.get(), written), 0);
        // The delay is compared within 1e-9 after the second parse, while the maximum must match
        // exactly.
        EXPECT_NEAR(second.param<tDelayParam>()->delay_s, c.record.delay_s, 1e-9);
        EXPECT_EQ(second.param<tDelayParam>()->max_s, c.record.max_s);
    }

    // The cases map names to codes: LP 0, HP 1; BUTTWORTH 0, BESSEL 1, LINKREILY 2, LPD1 3, PMB2
    // 6; SLOPE_6 0, SLOPE_12 1, SLOPE_18 2, SLOPE_24 3, SLOPE_36 5, SLOPE_48 7.
    struct XoverCase {
        const char* in;
        tXoverParam record;
        const char* out;
        const char* log;  // expected complaint, or null
    } xovers[] = {
        {"Out1_HPF ON HP 80 BUTTWORTH SLOPE_24",
         {1, 1, 80.0f, 0, 3},
         "Out1_HPF ON HP 80 BUTTWORTH SLOPE_24\n",
         nullptr},
        {"Out1_HPF ON LP 20000 BUTTWORTH SLOPE_48",
         {1, 0, 20000.0f, 0, 7},
         "Out1_HPF ON LP 20000 BUTTWORTH SLOPE_48\n",
         nullptr},
        {"Out1_HPF OFF HP 45.5 LINKREILY SLOPE_12",
         {0, 1, 45.5f, 2, 1},
         "Out1_HPF OFF HP 45.5 LINKREILY SLOPE_12\n",
         nullptr},
        {"Out1_HPF ON HP 1000 PMB2 SLOPE_36",
         {1, 1, 1000.0f, 6, 5},
         "Out1_HPF ON HP 1000 PMB2 SLOPE_36\n",
         nullptr},
        // Names are compared with case; an unknown word is code 0 and the line is still taken.
        {"Out1_HPF ON hp 80 BESSEL SLOPE_18",
         {1, 0, 80.0f, 1, 2},
         "Out1_HPF ON LP 80 BESSEL SLOPE_18\n",
         "xover type is wrong\r\n\n\r"},
        {"Out1_HPF ON HP 80 butterworth SLOPE_18",
         {1, 1, 80.0f, 0, 2},
         "Out1_HPF ON HP 80 BUTTWORTH SLOPE_18\n",
         "xover func is wrong\r\n\n\r"},
        {"Out1_HPF ON HP 80 LPD1 SLOPE_60",
         {1, 1, 80.0f, 3, 0},
         "Out1_HPF ON HP 80 LPD1 SLOPE_6\n",
         "xover slope is wrong\r\n\n\r"},
    };
    for (const XoverCase& c : xovers) {
        SCOPED_TRACE(c.in);
        // Clearing per case lets the check that no "xover" complaint appears hold for valid lines.
        clearLog();
        TempInstance first(hpf);
        ASSERT_EQ(line(first.get(), c.in), 0);
        EXPECT_TRUE(sameXover(*first.param<tXoverParam>(), c.record));
        // A complaint must appear exactly when one is expected, so a valid line that logs is also
        // caught.
        EXPECT_EQ(logged("xover"), c.log != nullptr);
        if (c.log) {
            EXPECT_TRUE(logged(c.log));
        }
        std::string written = lines(first.get());
        EXPECT_EQ(written, c.out);
        TempInstance second(hpf);
        ASSERT_EQ(line(second.get(), written), 0);
        EXPECT_TRUE(sameXover(*second.param<tXoverParam>(), c.record));
    }
}

// Gain refuses four, six and eight words, delay refuses three and five, crossover refuses five and
// seven; each returns ERR_FAIL and names its init function.
TEST_F(GainDelayXover, LinesWithAWrongWordCountAreRefused) {
    struct Refusal {
        tFlowNode* node;
        const char* line;
        const char* log;
    } cases[] = {
        {gain, "Out1_Gain ON -3.5 1 ON -90", "[am_gain_param_init] param num is not right\n\r\n\r"},
        {gain, "Out1_Gain ON -3.5 1", "[am_gain_param_init] param num is not right\n\r\n\r"},
        {gain, "Out1_Gain ON -3.5 1 ON -90 0 7", "[am_gain_param_init] param num is not right\n\r\n\r"},
        {delay, "Out1_Delay ON 0", "[am_delay_param_init] param num is not right\n\r"},
        {delay, "Out1_Delay ON 0 0.02 1", "[am_delay_param_init] param num is not right\n\r"},
        {hpf, "Out1_HPF ON HP 80 BUTTWORTH", "[am_xover_param_init] param num is not right\n\r\n\r"},
        {hpf, "Out1_HPF ON HP 80 BUTTWORTH SLOPE_24 x",
         "[am_xover_param_init] param num is not right\n\r\n\r"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        tFlowNode* n = c.node;
        // The size is picked by node identity, so only the bytes of that node's record type are
        // snapshotted and compared.
        size_t size = n == gain ? sizeof(tGainParam) : n == delay ? sizeof(tDelayParam) : sizeof(tXoverParam);
        std::vector<unsigned char> before(size);
        std::memcpy(before.data(), n->module.param, size);
        EXPECT_EQ(line(&n->module, c.line), ERR_FAIL);
        // A byte compare proves a refused line writes nothing, not even a partial field.
        EXPECT_EQ(std::memcmp(before.data(), n->module.param, size), 0) << "record unchanged";
        EXPECT_TRUE(logged(c.log)) << log();
    }
}

TEST_F(GainDelayXover, OpsOutsideTheTableAndWithoutARecord) {
    // Op numbers outside the table return 0 and do nothing.
    EXPECT_EQ(op(gain, 10), 0);
    EXPECT_EQ(op(delay, -1), 0);
    EXPECT_EQ(am_gain_cmd(nullptr, AM_OP_SET_DEFAULT, nullptr), -1);

    // A zeroed instance borrows a real node's operations but has no record, so every op that needs
    // one returns ERR_FAIL, while destroy still returns 0.
    for (tFlowNode* n : {gain, delay, hpf}) {
        SCOPED_TRACE(n->name);
        tModuleInst bare = {};
        bare.node = n;
        bare.operations = n->module.operations;
        // The same text and source are used for all three types; they fail because no record
        // exists, not because of their content.
        tParamText text = {0, "1,2,3,4,5,6"};
        tGainParam src = {};
        EXPECT_EQ(am_call(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        EXPECT_EQ(line(&bare, "x ON 0 0 OFF -90 0"), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SET_PARAM, &text), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_COPY, &src), ERR_FAIL);
        EXPECT_EQ(lines(&bare), "<refused>");
        tAefReq req;
        // The request is prepared from the real node, so only the missing record can make the two
        // sync ops fail.
        ASSERT_EQ(flow_node_prepare_req(n, &req), 0);
        EXPECT_EQ(am_call(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_DESTROY, nullptr), 0);
    }
    // None of the refused ops in the loop produced device traffic.
    EXPECT_TRUE(sent().empty()) << "nothing reaches the device";

    // Op 5 copies every field.
    TempInstance copy(gain);
    // Every field differs from the defaults, so any field left out of the copy would show.
    tGainParam source = {0, -6.5f, 1, 1, -50.0f, 3.0f};
    ASSERT_EQ(am_call(copy.get(), AM_OP_COPY, &source), 0);
    EXPECT_TRUE(sameGain(*copy.param<tGainParam>(), source));
}

// The payloads are written out by hand: node name, argument type, values.
TEST_F(GainDelayXover, DeviceTextsSentAndReadBack) {
    // A gain inside CPU_1 gets its payload name prefixed with "CPU_1:".
    tFlowNode* cpu = add("CPU", "CPU_1");
    ASSERT_NE(cpu, nullptr);
    tFlowNode* inner = add("GAIN", "Out4_Gain", cpu);
    ASSERT_NE(inner, nullptr);
    *static_cast<tGainParam*>(flow_node_get_config(inner)) = {1, -3.5f, 1, 1, -40.0f, 6.0f};
    *delayRec() = {1, 0.1f, 0.0005f};
    tFlowNode* lpf = add("XOVER", "Out2_LPF");
    *static_cast<tXoverParam*>(flow_node_get_config(lpf)) = {1, 0, 20000.0f, 2, 7};
    clearTraffic();

    // Payloads read name, argument type 0, then values: gain with two decimals and range with one;
    // delay with six decimals, then the maximum with three; crossover frequency with one decimal
    // and its codes as integers.
    struct Case {
        tFlowNode* node;
        const char* payload;
    } cases[] = {
        {gain, "Out1_Gain,0,1,0.00,0,0,-90.0,0.0"}, {hpf, "Out1_HPF,0,1,1,80.0,0,3"},
        {delay, "Out1_Delay,0,1,0.000500,0.100"},   {inner, "CPU_1:Out4_Gain,0,1,-3.50,1,1,-40.0,6.0"},
        {lpf, "Out2_LPF,0,1,0,20000.0,2,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        clearTraffic();
        EXPECT_EQ(sync(c.node, AM_OP_SYNC_PARAM), 0);
        ASSERT_EQ(sent(), std::vector<std::string>{c.payload});

        // The values of the text give the record back.
        std::string values = std::string(c.payload).substr(std::string(c.payload).find(",0,") + 3);
        TempInstance back(c.node);
        ASSERT_EQ(setText(back.get(), 0, values.c_str()), 0);
        size_t size = c.node->type == NODE_GAIN    ? sizeof(tGainParam)
                      : c.node->type == NODE_DELAY ? sizeof(tDelayParam)
                                                   : sizeof(tXoverParam);
        // Applying the sent values to a fresh instance must rebuild the node's record byte for
        // byte.
        EXPECT_EQ(std::memcmp(back.get()->param, c.node->module.param, size), 0);
    }

    // The device refuses: its status comes back.
    setStatus(-3);
    // A nonzero device status is returned unchanged as the sync result.
    EXPECT_EQ(sync(gain, AM_OP_SYNC_PARAM), -3);
    {
        // The short reply timeout is limited to this block, and a silent device makes the sync
        // return -10.
        testsupport::ShortReplyTimeout noReply(flow_runtime_get_comIns(flow_));
        device_.setSilent(true);
        EXPECT_EQ(sync(gain, AM_OP_SYNC_PARAM), -10);
        device_.setSilent(false);
    }
}

TEST_F(GainDelayXover, DeviceTextsSetTheRecordOrChangeNothing) {
    struct Accepted {
        tFlowNode* node;
        const char* text;
        const void* expected;
    };
    const tGainParam gainEnable2 = {2, 1.5f, 0, 1, -80.0f, 3.0f};
    const tDelayParam delayFirst = {1, 0.02f, 0.002f};
    const tXoverParam xoverExtra = {0, 0, 120.5f, 2, 7};
    // An enable of 2 is stored unchanged, the delay text is read delay first, and a seventh
    // crossover value is ignored.
    Accepted accepted[] = {
        {gain, "2,1.5,0,1,-80,3", &gainEnable2},  // an enable of 2 stays 2
        {delay, "1,0.002,0.02", &delayFirst},     // delay first, then maximum
        {hpf, "0,0,120.5,2,7,99", &xoverExtra},   // a value more is ignored
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.text);
        tFlowNode* n = c.node;
        ASSERT_EQ(setText(&n->module, 0, c.text), 0);
        size_t size = n == gain ? sizeof(tGainParam) : n == delay ? sizeof(tDelayParam) : sizeof(tXoverParam);
        // The expected record is compared as bytes, so the text must set every field to exactly
        // these values.
        EXPECT_EQ(std::memcmp(n->module.param, c.expected, size), 0);
    }

    struct Refused {
        tFlowNode* node;
        int argtype;
        const char* text;
        bool noRow;
    } refused[] = {
        {gain, 0, "1,0.00,0,0,-90.0", false},
        {gain, 0, "1;0.00;0;0;-90.0;0.0", false},
        {gain, 0, "", false},
        {gain, 1, "1,0.00,0,0,-90.0,0.0", true},
        {delay, 0, "1,abc,0.1", false},
        {delay, 0, "1,0.002", false},
        {delay, 2, "1,0.002,0.02", true},
        {hpf, 0, "1,1,80.0,0", false},
        {hpf, 0, "1,1.5,80.0,0,3", false},
        {hpf, 1, "1,1,80.0,0,3", true},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        clearLog();
        tFlowNode* n = c.node;
        size_t size = n == gain ? sizeof(tGainParam) : n == delay ? sizeof(tDelayParam) : sizeof(tXoverParam);
        std::vector<unsigned char> before(size);
        std::memcpy(before.data(), n->module.param, size);
        EXPECT_EQ(setText(&n->module, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(std::memcmp(before.data(), n->module.param, size), 0);
        // Only an argument type with no row for this node type logs the "can not find api"
        // message, with the node type number and argument type; scan failures must not log it.
        EXPECT_EQ(logged("can not find api, or set fun is null, [classtype-argtype]:[" +
                         std::to_string(n->type) + "-" + std::to_string(c.argtype) + "]"),
                  c.noRow);
    }
}

TEST_F(GainDelayXover, ReadBackQueriesOnceAndAppliesTheReply) {
    // The reply is chosen by node name; any other name gets status -5.
    answer([](const std::string& name, int, std::string& text) {
        if (name == "Out1_Gain")
            text = "1,-12.25,1,0,-60.0,3.0";
        else if (name == "Out1_Delay")
            text = "1,0.004500,0.050";
        else if (name == "Out1_HPF")
            text = "1,0,2500.0,1,5";
        else
            return -5;
        return 0;
    });
    EXPECT_EQ(sync(gain, AM_OP_SYNCUP_PARAM), 0);
    EXPECT_EQ(sync(delay, AM_OP_SYNCUP_PARAM), 0);
    EXPECT_EQ(sync(hpf, AM_OP_SYNCUP_PARAM), 0);
    EXPECT_TRUE(sameGain(*gainRec(), tGainParam{1, -12.25f, 1, 0, -60.0f, 3.0f}));
    EXPECT_TRUE(sameDelay(*delayRec(), tDelayParam{1, 0.05f, 0.0045f}));
    EXPECT_TRUE(sameXover(*xoverRec(), tXoverParam{1, 0, 2500.0f, 1, 5}));
    // Each read-back sends exactly one query, of argument type 0 with an empty text.
    EXPECT_EQ(queries(),
              (std::vector<Query>{{"Out1_Gain", 0, ""}, {"Out1_Delay", 0, ""}, {"Out1_HPF", 0, ""}}));

    // A reply that does not scan, or a refusal, leaves the record alone.
    const tGainParam kept = *gainRec();
    answer([](const std::string&, int, std::string& text) {
        text = "1,2";
        return 0;
    });
    // A reply of two values fails the scan and returns -1; a device status of -4 is returned as
    // is, even with a valid text.
    EXPECT_EQ(sync(gain, AM_OP_SYNCUP_PARAM), -1);
    answer([](const std::string&, int, std::string& text) {
        text = "1,0.00,0,0,-90.0,0.0";
        return -4;
    });
    EXPECT_EQ(sync(gain, AM_OP_SYNCUP_PARAM), -4);
    EXPECT_TRUE(sameGain(*gainRec(), kept));
}

// Through the parameter-string parser: each line reaches a temporary instance
// whose record is then copied into the node.
TEST_F(GainDelayXover, ParameterStringLoadsAndRegenerates) {
    const char* text =
        "Out1_Gain ON -3.5 1 ON\n"
        "Out1_Delay ON 0.001 0.02\n"
        "Out1_HPF ON HP 63 LINKREILY SLOPE_12\n";
    ASSERT_EQ(flow_load_paramStr(flow_, text), 0) << log();
    // The five-word gain line takes the default range, which the regenerated line then writes out
    // as "-90 0".
    EXPECT_TRUE(sameGain(*gainRec(), tGainParam{1, -3.5f, 1, 1, -90.0f, 0.0f}));
    EXPECT_TRUE(sameDelay(*delayRec(), tDelayParam{1, 0.02f, 0.001f}));
    EXPECT_TRUE(sameXover(*xoverRec(), tXoverParam{1, 1, 63.0f, 2, 1}));
    const char* regenerated = flow_get_paramStr(flow_);
    ASSERT_NE(regenerated, nullptr);
    EXPECT_EQ(std::string(regenerated),
              "Out1_Gain ON -3.5 1 ON -90 0\n"
              "Out1_Delay ON 0.001 0.02\n"
              "Out1_HPF ON HP 63 LINKREILY SLOPE_12\n");
}

TEST_F(GainDelayXover, CodesOutsideTheNameListsWriteTheFirstName) {
    // A device text stores out-of-range codes as they come (kind 5, func 9, slope -1).
    ASSERT_EQ(setText(&hpf->module, 0, "1,5,80.0,9,-1"), 0);
    EXPECT_TRUE(sameXover(*xoverRec(), tXoverParam{1, 5, 80.0f, 9, -1})) << "stored as they come";
    // A line names each code outside the lists by the first name of that list, while the device
    // text keeps the raw numbers.
    EXPECT_EQ(lines(&hpf->module), "Out1_HPF ON LP 80 BUTTWORTH SLOPE_6\n");
    EXPECT_EQ(sync(hpf, AM_OP_SYNC_PARAM), 0);
    EXPECT_EQ(sent().back(), "Out1_HPF,0,1,5,80.0,9,-1");
}

}  // namespace
