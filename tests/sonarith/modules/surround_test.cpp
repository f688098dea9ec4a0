// The surround family SURROUND, CENTRAL, SURROUND_SG1 and SURROUND_QO:
// defaults, lines, device texts, read-back and refusals; and a parameter
// string that holds a node of every effect and surround type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "sonarith/errcode.h"
#include "sonarith/modules/am_surround.h"

namespace {

using modtest::DeviceText;

// Adds typed views onto a node's parameter record and a way to apply one line to a node directly,
// without going through a whole parameter string.
class Surround : public modtest::ModuleTest {
protected:
    // param is untyped, so each view is only meaningful on a node of the matching type.
    static tSurrSg1Param* sg1(tFlowNode* n) { return static_cast<tSurrSg1Param*>(n->module.param); }
    static tSurrQoParam* qo(tFlowNode* n) { return static_cast<tSurrQoParam*>(n->module.param); }
    template <typename T>
    static std::vector<char> snapshot(tFlowNode* node) {
        // Copies the record byte for byte, so a refused call can be shown to change nothing at
        // all, not only the fields a test names.
        const char* p = static_cast<const char*>(node->module.param);
        return std::vector<char>(p, p + sizeof(T));
    }
    // One line applied with op 2 to the node's own instance.
    int applyLine(tFlowNode* node, const std::string& text) {
        // argv points into the strings held by words, which stay alive until op returns.
        std::vector<std::string> words = modtest::splitWords(text);
        tParamWords w = {};
        w.argc = static_cast<int>(words.size());
        for (int i = 0; i < w.argc && i < AM_MAX_WORDS; ++i)
            w.argv[i] = words[static_cast<size_t>(i)].data();
        return op(node, AM_OP_PARAM_INIT, &w);
    }
};

// The head line gives p1 and the output count, the next the switch and four values, then one line
// per band: two filters of three bands, each with switch, type name, gain, Q and frequency.
const char kSg1Defaults[] =
    "sg 3 3\n"
    "sg OFF 212 171 255 0\n"
    "sg 0 0 ON HS2 -1.5 0.7 1800\n"
    "sg 0 1 ON PEAK 0 0.7 4000\n"
    "sg 0 2 ON LP2 0 0.5 11000\n"
    "sg 1 0 OFF LS2 -1.5 0.7 400\n"
    "sg 1 1 OFF PEAK 0 0.7 1200\n"
    "sg 1 2 OFF HS2 0 0.7 4000\n";

// ---- SURROUND ----

TEST_F(Surround, SurroundKeepsItsLineAndTalksToNoDevice) {
    // SURROUND has two inputs and two outputs, and its default line holds the switch and two
    // values.
    tFlowNode* node = add("SURROUND", "sur");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->in_channels, 2);
    EXPECT_EQ(node->out_channels, 2);
    EXPECT_EQ(paramLines(node), "sur OFF 5 5\n");
    // The switch word is read in lower case too, and is always written back as ON or OFF.
    ASSERT_EQ(loadParams("sur on 7 -2\n"), 0);
    EXPECT_EQ(paramLines(node), "sur ON 7 -2\n");

    // None of the four calls below may change the record or send or query anything; only two of
    // them leave a log line.
    auto before = snapshot<tSurroundParam>(node);
    clearTexts();
    clearLog();
    EXPECT_EQ(set(node, 0, "0,1,2"), 0);
    EXPECT_EQ(sync(node), 0);
    EXPECT_EQ(sync(node), 0);
    EXPECT_EQ(syncup(node), 0);
    EXPECT_EQ(snapshot<tSurroundParam>(node), before);
    EXPECT_EQ(log(), "am_surround_cmd:TODO\nam_surround_cmd:TODO\n");
    EXPECT_EQ(sets(), std::vector<DeviceText>{});
    EXPECT_EQ(queries(), std::vector<DeviceText>{});

    // Both three and five words are refused, and this message ends with a doubled line end.
    for (const char* line : {"sur ON 7", "sur ON 7 -2 1"})
        expectLineRefused(node, line, "[am_surround_param_init] param num is not right\n\r\n\r");
}

// ---- CENTRAL ----

TEST_F(Surround, CentralLinesTextsAndReadBack) {
    // CENTRAL takes two inputs to three outputs; its one text sends the switch as 1 or 0 followed
    // by the three values.
    tFlowNode* node = add("CENTRAL", "cen");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->in_channels, 2);
    EXPECT_EQ(node->out_channels, 3);
    EXPECT_EQ(paramLines(node), "cen ON 100 0 20000\n");
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"cen", 0, "1,100,0,20000"}}));

    ASSERT_EQ(loadParams("cen OFF 50 -3 12000\n"), 0);
    EXPECT_EQ(paramLines(node), "cen OFF 50 -3 12000\n");
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"cen", 0, "0,50,-3,12000"}}));

    // syncup with a name queries that name instead of the node's own, and the reply fills back's
    // record to match node's byte for byte.
    tFlowNode* back = add("CENTRAL", "cen_b");
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "0,50,-3,12000";
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(back, "CPU_1:cen"), 0);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"CPU_1:cen", 0, ""}}));
    EXPECT_EQ(snapshot<tCentralParam>(back), snapshot<tCentralParam>(node));
    // A switch value of 2 in a text reads back as ON.
    ASSERT_EQ(set(back, 0, "2,1,2,3"), 0);
    EXPECT_EQ(paramLines(back), "cen_b ON 1 2 3\n");
}

// A text needs four numeric values, and argument type 1 has no setter for CENTRAL, which the log
// names; every refusal leaves the record untouched.
TEST_F(Surround, CentralRefusals) {
    tFlowNode* node = add("CENTRAL", "cen");
    auto before = snapshot<tCentralParam>(node);
    struct Case {
        int argtype;
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {0, "1,100,0", ""},
        {0, "1,100,x,20000", ""},
        {1, "1,100,0,20000", "can not find api, or set fun is null, [classtype-argtype]:[36-1] \n\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(snapshot<tCentralParam>(node), before);
        EXPECT_EQ(log(), c.log);
    }
    // The word-count message goes to the console, with a single line end.
    for (const char* line : {"cen ON 1 2", "cen ON 1 2 3 4"}) {
        expectLineRefused(node, line, "[am_cse_param_init] param num is not right\n\r");
        EXPECT_EQ(log().find("right\n\r\n\r"), std::string::npos);
    }
}

// ---- SURROUND_SG1 ----

TEST_F(Surround, Sg1DefaultsAreWrittenAndSentBandByBand) {
    // SURROUND_SG1 has three inputs and three outputs; a sync sends the head at argument type 0,
    // then each band at type 1 as filter, band, switch, type code, gain with two decimals, Q with
    // three and frequency with one; from these defaults HS2 is 8, PEAK 9, LP2 5 and LS2 7.
    tFlowNode* node = add("SURROUND_SG1", "sg");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->in_channels, 3);
    EXPECT_EQ(node->out_channels, 3);
    EXPECT_EQ(paramLines(node), kSg1Defaults);
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    // p1 and out_channels are not sent.
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"sg", 0, "0,212,171,255,0"},
                                               {"sg", 1, "0,0,1,8,-1.50,0.700,1800.0"},
                                               {"sg", 1, "0,1,1,9,0.00,0.700,4000.0"},
                                               {"sg", 1, "0,2,1,5,0.00,0.500,11000.0"},
                                               {"sg", 1, "1,0,0,7,-1.50,0.700,400.0"},
                                               {"sg", 1, "1,1,0,9,0.00,0.700,1200.0"},
                                               {"sg", 1, "1,2,0,8,0.00,0.700,4000.0"}}));
}

// The parser applies every line of a node to one fresh record, so a string
// carries all eight; their order is free.
TEST_F(Surround, Sg1LinesComeInAnyOrderAndSetTheOutputs) {
    // The loaded lines come in scrambled order, with lower-case "on" in one band, yet regenerate
    // in canonical order; the head "sg 5 2" sets p1 to 5 and the outputs to 2 while the inputs
    // stay 3.
    tFlowNode* node = add("SURROUND_SG1", "sg");
    const char* canonical =
        "sg 5 2\n"
        "sg ON 1 2 3 4\n"
        "sg 0 0 OFF AP1 0 1 90\n"
        "sg 0 1 ON PEAK 0 0.7 4000\n"
        "sg 0 2 ON LP2 0 0.5 11000\n"
        "sg 1 0 OFF LS2 -1.5 0.7 400\n"
        "sg 1 1 OFF PEAK 0 0.7 1200\n"
        "sg 1 2 ON HP2 3 1.5 250\n";
    ASSERT_EQ(loadParams("sg 1 2 on HP2 3 1.5 250\n"
                         "sg 1 0 OFF LS2 -1.5 0.7 400\n"
                         "sg ON 1 2 3 4\n"
                         "sg 0 2 ON LP2 0 0.5 11000\n"
                         "sg 0 0 OFF AP1 0 1 90\n"
                         "sg 1 1 OFF PEAK 0 0.7 1200\n"
                         "sg 5 2\n"
                         "sg 0 1 ON PEAK 0 0.7 4000\n"),
              0)
        << log();
    EXPECT_EQ(paramLines(node), canonical);
    EXPECT_EQ(node->in_channels, 3);
    EXPECT_EQ(node->out_channels, 2);
    const tBqfBand& b = sg1(node)->eq[1][2];
    EXPECT_EQ(b.enable, 1);
    EXPECT_EQ(b.type, BQF_HP2);
    EXPECT_FLOAT_EQ(b.gain_dB, 3.0f);
    EXPECT_FLOAT_EQ(b.Q, 1.5f);
    EXPECT_FLOAT_EQ(b.freq_Hz, 250.0f);
    EXPECT_EQ(sg1(node)->p1, 5);
    EXPECT_EQ(sg1(node)->enable, 1);
    EXPECT_EQ(sg1(node)->p5, 4);
}

// Type 0 sets the switch and four values, type 2 sets p1 and the output count, type 1 one band;
// code 12 writes as BP2 and -2.50 as -2.5.
TEST_F(Surround, Sg1TextsSetTheirFieldsAndReadBackInOrder) {
    tFlowNode* node = add("SURROUND_SG1", "sg");
    ASSERT_EQ(set(node, 0, "1,11,12,13,14"), 0);
    ASSERT_EQ(set(node, 2, "7,4"), 0);
    ASSERT_EQ(set(node, 1, "1,1,1,12,-2.50,0.900,700.0"), 0);
    EXPECT_EQ(paramLines(node),
              "sg 7 4\n"
              "sg ON 11 12 13 14\n"
              "sg 0 0 ON HS2 -1.5 0.7 1800\n"
              "sg 0 1 ON PEAK 0 0.7 4000\n"
              "sg 0 2 ON LP2 0 0.5 11000\n"
              "sg 1 0 OFF LS2 -1.5 0.7 400\n"
              "sg 1 1 ON BP2 -2.5 0.9 700\n"
              "sg 1 2 OFF HS2 0 0.7 4000\n");

    // The read-back takes the head, the channel text, then each band it names.
    tFlowNode* back = add("SURROUND_SG1", "sg_b");
    // Band queries carry "filter,band" as the asked text; only band 1,1 differs from the defaults,
    // so skipping the other five still leaves back equal to node, and the positive 3 becomes
    // syncup's result.
    setAnswer([](const std::string&, int argtype, const std::string& asked, std::string& reply) {
        if (argtype == 0)
            reply = "1,11,12,13,14";
        else if (argtype == 2)
            reply = "7,4";
        else if (asked == "1,1")
            reply = "1,1,1,12,-2.50,0.900,700.0";
        else
            return 3;  // a positive status skips the band
        return 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(back, "sg"), 3);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"sg", 0, ""},
                                                  {"sg", 2, ""},
                                                  {"sg", 1, "0,0"},
                                                  {"sg", 1, "0,1"},
                                                  {"sg", 1, "0,2"},
                                                  {"sg", 1, "1,0"},
                                                  {"sg", 1, "1,1"},
                                                  {"sg", 1, "1,2"}}));
    EXPECT_EQ(snapshot<tSurrSg1Param>(back), snapshot<tSurrSg1Param>(node));
    EXPECT_EQ(back->out_channels, 3);  // the node layer takes counts after a load, not here

    // A failed head query ends it.
    setAnswer([](const std::string&, int argtype, const std::string&, std::string& reply) {
        reply = argtype == 0 ? "1,2" : "7,4";
        return 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(back), ERR_FAIL);
    EXPECT_EQ(queries().size(), 1u);
}

// Filters run 0 to 1 and bands 0 to 2; type names must be upper case though the switch word need
// not be; a line is taken only with three, six or eight words.
TEST_F(Surround, Sg1RefusedLinesStoreNothing) {
    tFlowNode* node = add("SURROUND_SG1", "sg");
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"sg 2 0 ON PEAK 0 1 100", "surr sg1 filter type invalid:2\n\n\r"},
        {"sg -1 0 ON PEAK 0 1 100", "surr sg1 filter type invalid:-1\n\n\r"},
        {"sg 0 3 ON PEAK 0 1 100", "surr sg1 eq band id is invalid:3\n\n\r"},
        {"sg 1 -1 ON PEAK 0 1 100", "surr sg1 eq band id is invalid:-1\n\n\r"},
        {"sg 0 1 ON peak 0 1 100", "bqf type is wrong\r\n\n\rpeq band-1 type is invalid:peak\n\n\r"},
        {"sg ON 1 2 3", "[am_surrSG1_param_init] param num is not right\n\r\n\r"},
        {"sg 5", "[am_surrSG1_param_init] param num is not right\n\r\n\r"},
        {"sg 0 1 ON PEAK 0 1 100 1", "[am_surrSG1_param_init] param num is not right\n\r\n\r"},
    };
    for (const Case& c : cases)
        expectLineRefused(node, c.line, c.message);
}

// The head text needs five values, a band text seven with filter 0 to 1, band 0 to 2 and a type
// code other than 14 or -1, a type 2 text two numeric values; type 3 has no setter.
TEST_F(Surround, Sg1RefusedTextsStoreNothing) {
    tFlowNode* node = add("SURROUND_SG1", "sg");
    auto before = snapshot<tSurrSg1Param>(node);
    struct Case {
        int argtype;
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {0, "1,11,12,13", ""},
        {1, "2,0,1,9,0.00,1.000,100.0", ""},
        {1, "-1,0,1,9,0.00,1.000,100.0", ""},
        {1, "0,3,1,9,0.00,1.000,100.0", ""},
        {1, "0,-1,1,9,0.00,1.000,100.0", ""},
        {1, "0,0,1,14,0.00,1.000,100.0", ""},
        {1, "0,0,1,-1,0.00,1.000,100.0", ""},
        {1, "0,0,1,9,0.00,1.000", ""},
        {2, "5", ""},
        {2, "x,4", ""},
        {3, "1", "can not find api, or set fun is null, [classtype-argtype]:[39-3] \n\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.argtype) + " " + c.text);
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(snapshot<tSurrSg1Param>(node), before);
        EXPECT_EQ(log(), c.log);
    }
}

// The output count is clamped into 0 .. FLOW_MAX_OUTBUS from text or line alike (40 and 99 to the
// limit, -1 and -4 to 0, 32 kept), and p1 stays 5.
TEST_F(Surround, Sg1OutputCountStaysWithinTheNodeLimit) {
    tFlowNode* node = add("SURROUND_SG1", "sg");
    struct Case {
        const char* text;  // argument type 2; null: the line below
        const char* line;
        int outputs;
    };
    const Case cases[] = {
        {"5,40", nullptr, FLOW_MAX_OUTBUS},    {"5,-1", nullptr, 0},    {"5,32", nullptr, 32},
        {nullptr, "sg 5 99", FLOW_MAX_OUTBUS}, {nullptr, "sg 5 -4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : c.line);
        if (c.text)
            ASSERT_EQ(set(node, 2, c.text), 0);
        else
            ASSERT_EQ(loadParams(std::string(c.line) + "\n"), 0);
        EXPECT_EQ(sg1(node)->out_channels, c.outputs);
        EXPECT_EQ(sg1(node)->p1, 5);
    }
    // The last case was a loaded line, after which the node layer took the clamped 0 from the
    // record.
    EXPECT_EQ(node->out_channels, 0);
}

// With code 14 in a band, writing the string is refused as a whole and the log names the code.
TEST_F(Surround, Sg1TypeWithoutANameIsNotWritten) {
    tFlowNode* node = add("SURROUND_SG1", "sg");
    sg1(node)->eq[0][2].type = 14;  // only an in-place edit can put it there
    clearLog();
    EXPECT_EQ(paramLines(node), "<refused>");
    EXPECT_NE(log().find("type 14 has no name"), std::string::npos) << log();
}

// ---- SURROUND_QO ----

TEST_F(Surround, QoLinesTextsAndOutputs) {
    // The default line holds the switch and seven values, and a sync sends all eight as one text.
    tFlowNode* node = add("SURROUND_QO", "qo");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(paramLines(node), "qo OFF 127 103 127 40 0 0 0\n");
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"qo", 0, "0,127,103,127,40,0,0,0"}}));

    // The last value is third_output: 1 gives three outputs, 0 gives two, while the inputs stay
    // two.
    ASSERT_EQ(loadParams("qo ON 1 2 3 4 5 6 1\n"), 0) << log();
    EXPECT_EQ(paramLines(node), "qo ON 1 2 3 4 5 6 1\n");
    EXPECT_EQ(node->in_channels, 2);
    EXPECT_EQ(node->out_channels, 3);
    EXPECT_EQ(qo(node)->p6, 6);
    EXPECT_EQ(qo(node)->third_output, 1);
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"qo", 0, "1,1,2,3,4,5,6,1"}}));

    ASSERT_EQ(loadParams("qo OFF 1 2 3 4 5 6 0\n"), 0);
    EXPECT_EQ(node->out_channels, 2);

    // A text sets the switch and p1 .. p5; p6 and third_output keep theirs.
    ASSERT_EQ(loadParams("qo ON 1 2 3 4 5 6 1\n"), 0);
    ASSERT_EQ(set(node, 0, "0,9,8,7,6,5,0,0"), 0);
    EXPECT_EQ(paramLines(node), "qo OFF 9 8 7 6 5 6 1\n");

    // The read-back queries the node's own name and takes the switch and p1 .. p5 only, so p6 and
    // third_output keep back's defaults of 0 although the reply carries 4 and 1.
    tFlowNode* back = add("SURROUND_QO", "qo_b");
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "1,9,8,7,6,5,4,1";
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(back), 0);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"qo_b", 0, ""}}));
    EXPECT_EQ(paramLines(back), "qo_b ON 9 8 7 6 5 0 0\n");
}

// A band line is parsed far enough to check its type name, which logs for "peak" but still returns
// 0, and nothing is stored; a band text is likewise accepted without effect.
TEST_F(Surround, QoBandLinesAndTextsAreReadAndIgnored) {
    tFlowNode* node = add("SURROUND_QO", "qo");
    std::string before = paramLines(node);
    clearLog();
    EXPECT_EQ(applyLine(node, "qo 0 1 ON PEAK -3 0.7 1000"), 0);
    EXPECT_EQ(paramLines(node), before);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(applyLine(node, "qo 0 1 ON peak -3 0.7 1000"), 0);
    EXPECT_EQ(paramLines(node), before);
    EXPECT_EQ(log(), "bqf type is wrong\r\n\n\r");

    // Beside the node's line a band line leaves it as it is.
    ASSERT_EQ(loadParams("qo 0 1 ON PEAK -3 0.7 1000\nqo ON 1 2 3 4 5 6 1\nqo 1 2 OFF HS2 0 1 9000\n"), 0);
    EXPECT_EQ(paramLines(node), "qo ON 1 2 3 4 5 6 1\n");

    EXPECT_EQ(set(node, 1, "0,1,1,9,-3.00,0.700,1000.0"), 0);
    EXPECT_EQ(paramLines(node), "qo ON 1 2 3 4 5 6 1\n");
}

// The head text needs eight values, all numeric, a band text seven, and type 2 has no setter; a
// line needs exactly nine words.
TEST_F(Surround, QoRefusals) {
    tFlowNode* node = add("SURROUND_QO", "qo");
    auto before = snapshot<tSurrQoParam>(node);
    struct Case {
        int argtype;
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {0, "1,9,8,7,6,5,4", ""},
        {0, "1,9,8,7,x,5,4,1", ""},
        {1, "0,1,1,9,-3.00,0.700", ""},
        {2, "1,2", "can not find api, or set fun is null, [classtype-argtype]:[42-2] \n\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.argtype) + " " + c.text);
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(snapshot<tSurrQoParam>(node), before);
        EXPECT_EQ(log(), c.log);
    }
    for (const char* line : {"qo ON 1 2 3 4 5", "qo ON 1 2 3 4 5 6 1 0", "qo"})
        expectLineRefused(node, line, "[am_surrQOR1_param_init] param num is not right\n\r\n\r");
}

// bare has a node but no record, orphan a record but no node; bare refuses each operation with
// ERR_FAIL except destroy and operation 10, and orphan can create, default and, for CENTRAL, check
// word counts, but cannot write its string without a node name.
TEST_F(Surround, InstanceWithoutRecordOrNode) {
    for (const char* type : {"CENTRAL", "SURROUND_SG1", "SURROUND_QO", "SURROUND"}) {
        SCOPED_TRACE(type);
        tFlowNode* node = add(type, "n");
        tModuleInst bare = {};
        bare.node = node;
        bare.operations = node->module.operations;
        char* text = static_cast<char*>(std::calloc(1, 16));
        tTextSink sink{&text, 16};
        tAefReq req = request(node);
        // A line of the wrong word count is refused unheard without a record.
        char name[] = "n";
        tParamWords words = {};
        words.argc = 1;
        words.argv[0] = name;
        clearLog();
        EXPECT_EQ(am_call(&bare, AM_OP_PARAM_INIT, &words), ERR_FAIL);
        EXPECT_EQ(log(), "");
        EXPECT_EQ(am_call(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_COPY, node->module.param), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_DESTROY, nullptr), 0);
        EXPECT_EQ(am_call(&bare, 10, nullptr), 0);
        if (std::string(type) != "SURROUND") {
            tParamText set{0, "1,2,3,4,5,6,7,8"};
            EXPECT_EQ(am_call(&bare, AM_OP_SET_PARAM, &set), ERR_FAIL);
            EXPECT_EQ(am_call(&bare, AM_OP_GEN_FLOWSTR, &sink), ERR_FAIL);
            EXPECT_EQ(am_call(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
            EXPECT_EQ(am_call(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
        }
        tModuleInst orphan = {};
        orphan.operations = node->module.operations;
        ASSERT_EQ(am_call(&orphan, AM_OP_CREATE, nullptr), 0);
        ASSERT_EQ(am_call(&orphan, AM_OP_SET_DEFAULT, nullptr), 0);
        if (std::string(type) == "CENTRAL") {
            clearLog();
            EXPECT_EQ(am_call(&orphan, AM_OP_PARAM_INIT, &words), ERR_FAIL);
            EXPECT_EQ(log(), "[am_cse_param_init] param num is not right\n\r");
        }
        EXPECT_EQ(am_call(&orphan, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL);
        EXPECT_EQ(am_call(&orphan, AM_OP_DESTROY, nullptr), 0);
        // No refused operation wrote into the text or sent anything to the device.
        EXPECT_STREQ(text, "");
        std::free(text);
        EXPECT_EQ(sets(), std::vector<DeviceText>{});
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

// ---- every type in one parameter string ----

TEST_F(Surround, ParameterStringOfEveryTypeRegeneratesUnchanged) {
    // One node of each effect and surround type; their lines together must load and regenerate
    // character for character.
    const char* types[][2] = {{"FSHIFT", "fs"},   {"CLASSIFY", "cls"},    {"VBASS", "vb"},
                              {"REVERB", "rv"},   {"PITCH", "pt"},        {"SURROUND", "sur"},
                              {"CENTRAL", "cen"}, {"SURROUND_SG1", "sg"}, {"SURROUND_QO", "qo"}};
    for (auto& t : types)
        ASSERT_NE(add(t[0], t[1]), nullptr) << t[0];
    const std::string text =
        "fs ON -12.5\n"
        "cls OFF 3 4 0.25\n"
        "vb ON 60 250.5 -3 2\n"
        "rv ON 4 1 2 3 4 5 6 7 8 9 -10\n"
        "pt OFF -3 1.25\n"
        "sur ON 7 -2\n"
        "cen OFF 50 3 12000\n"
        "sg 2 4\n"
        "sg ON 1 2 3 4\n"
        "sg 0 0 OFF AP1 0 1 90\n"
        "sg 0 1 ON PEAK -6 2.5 3150\n"
        "sg 0 2 ON LP2 0 0.5 11000\n"
        "sg 1 0 OFF LS2 -1.5 0.7 400\n"
        "sg 1 1 ON BP2_0GAIN 0 4 700\n"
        "sg 1 2 OFF HS2 0 0.7 4000\n"
        "qo ON 1 2 3 4 5 6 1\n";
    ASSERT_NO_FATAL_FAILURE(expectParamStrRegenerates(text));

    tFlowNode* cls = flow_get_node_byName(flow_, nullptr, "cls");
    tFlowNode* rv = flow_get_node_byName(flow_, nullptr, "rv");
    tFlowNode* sg = flow_get_node_byName(flow_, nullptr, "sg");
    tFlowNode* q = flow_get_node_byName(flow_, nullptr, "qo");
    EXPECT_EQ(cls->in_channels, 3);
    EXPECT_EQ(cls->out_channels, 1);
    EXPECT_EQ(rv->in_channels, 4);
    EXPECT_EQ(rv->out_channels, 4);
    // The head "sg 2 4" gives sg four outputs, and third_output 1 gives qo three.
    EXPECT_EQ(sg->out_channels, 4);
    EXPECT_EQ(q->out_channels, 3);
}

// ---- sends against device statuses ----

class SurroundStatus : public modtest::ModuleTest {};

// The head text goes out whatever it gives; the first failing band text ends
// the send, a positive status does not.
TEST_F(SurroundStatus, Sg1SendStopsAtTheFirstFailingBand) {
    // The head goes out whatever status it gets; a positive 4 still sends all seven texts and is
    // returned, while -3 stops after the first band text, two texts in all.
    tFlowNode* node = add("SURROUND_SG1", "sg");
    ASSERT_NE(node, nullptr);
    struct Case {
        int status;
        int result;
        size_t texts;
    };
    const Case cases[] = {{0, 0, 7}, {4, 4, 7}, {-3, -3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        setStatus(c.status);
        clearTraffic();
        EXPECT_EQ(sync(node, AM_OP_SYNC_PARAM), c.result);
        EXPECT_EQ(sent().size(), c.texts);
    }
    setStatus(-3);
    clearTraffic();
    // SURROUND_QO sends only its one text, so a failing status still counts one.
    tFlowNode* q = add("SURROUND_QO", "qo");
    EXPECT_EQ(sync(q, AM_OP_SYNC_PARAM), -3);
    EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
