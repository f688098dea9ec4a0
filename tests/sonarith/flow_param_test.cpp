/*
 * Tests loading and generating parameter text over the two_core_flow fixture, which SetUp loads
 * before clearing the log. The text names nodes at the main level and inside "$name:start" to
 * "$name:end" sections. Consecutive lines for one node form an instance that is applied to its
 * record as a whole, and a later instance of the same node replaces an earlier one. The tests
 * cover regeneration to a fixed point, records taking the loaded values, refusals and partial
 * application, a generator that fails as a whole, and the subflow_ functions that list, generate,
 * clear and reload one sub-flow without disturbing it on failure.
 */
#include "sonarith/flow_param.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/modules/io_modules.h"

#include "graph_fixtures.h"

namespace {

using graphtest::countOf;
using graphtest::GraphTest;
using graphtest::readFixture;
using graphtest::RecordingParam;

class ParamStringTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(flow_load_flowStr(flow_, readFixture("two_core_flow.txt").c_str()), 0);
        clearLog();
    }
    // This cast is valid only for INPUT and OUTPUT nodes, whose record is a tIoParam.
    tIoParam* io(const char* subflow, const char* name) {
        return static_cast<tIoParam*>(flow_node_get_config(node(subflow, name)));
    }
    // The fixture's recording modules keep the exact lines they were given; lines() returns that
    // text.
    std::string lines(const char* subflow, const char* name) {
        return static_cast<RecordingParam*>(flow_node_get_config(node(subflow, name)))->lines;
    }
};

// Every node but VIN and VOUT, main level first, then each sub-flow in slot
// order; sections end in CR LF, module lines in LF.
const char* const kExampleRegenerated =
    "INPUT_1 ON 0\n"
    "INPUT_2 ON 0\n"
    "OUTPUT_1 ON 0\n"
    "OUTPUT_2 ON 0\n"
    "CPU_0 ON 0\n"
    "CPU_1 ON 0\n"
    "$CPU_0:start\r\n"
    "In1_ngt ON -90 0.005 0.02 0.05\n"
    "In1_Gain ON 0 0 OFF -90 0\n"
    "MATRIX_1 8 8\n"
    "MATRIX_1 0 1 0 0 0 1 0 1 0\n"
    "$CPU_0:end\r\n"
    "$CPU_1:start\r\n"
    "SW_1 2 0\n"
    "Out-Ref ON\n"
    "$CPU_1:end\r\n"
    "$Out-Ref:start\r\n"
    "$Out-Ref:end\r\n";

TEST_F(ParamStringTest, ExampleLoadsAndRegenerates) {
    ASSERT_EQ(flow_load_paramStr(flow_, readFixture("param_example.txt").c_str()), 0);
    EXPECT_NE(log().find("load param-str success"), std::string::npos);
    EXPECT_EQ(lines("CPU_0", "In1_Gain"), "In1_Gain ON 0 0 OFF -90 0\n");
    EXPECT_EQ(lines("CPU_0", "MATRIX_1"), "MATRIX_1 8 8\nMATRIX_1 0 1 0 0 0 1 0 1 0\n");
    EXPECT_EQ(paramStr(), kExampleRegenerated);

    // Fixed point: the generated text loads and regenerates byte for byte.
    const std::string first = paramStr();
    ASSERT_EQ(flow_load_flowStr(flow_, flowStr().c_str()), 0);
    ASSERT_EQ(flow_load_paramStr(flow_, first.c_str()), 0);
    EXPECT_EQ(paramStr(), first);
}

// "off" in lowercase is accepted as disabled. The switch line sets 3 inputs and selection 2, and
// the node's input count follows the record.
TEST_F(ParamStringTest, RecordsFollowTheText) {
    ASSERT_EQ(flow_load_paramStr(flow_,
                                 "INPUT_2 off 3\n"
                                 "CPU_1 ON 1\n"
                                 "$CPU_1:start\n"
                                 "SW_1 3 2\n"
                                 "Out-Ref OFF\n"
                                 "$CPU_1:end\n"
                                 "OUTPUT_1 ON 7\n"),
              0);
    EXPECT_EQ(io(nullptr, "INPUT_2")->enable, 0);
    EXPECT_EQ(io(nullptr, "INPUT_2")->channel, 3);
    EXPECT_EQ(io(nullptr, "OUTPUT_1")->channel, 7);
    auto* cpu = static_cast<tCpuParam*>(flow_node_get_config(node(nullptr, "CPU_1")));
    EXPECT_EQ(cpu->core, 1);
    // The switch's input count follows its record.
    tFlowNode* sw = node("CPU_1", "SW_1");
    EXPECT_EQ(static_cast<tSwitchParam*>(flow_node_get_config(sw))->selected, 2);
    EXPECT_EQ(sw->in_channels, 3);
    // A SUBFLOW line copies only its enable; the counts from the graph stay.
    tFlowNode* ref = node("CPU_1", "Out-Ref");
    auto* sub = static_cast<tSubflowParam*>(flow_node_get_config(ref));
    EXPECT_EQ(sub->enable, 0);
    EXPECT_EQ(sub->in_channels, 1);
    EXPECT_EQ(sub->out_channels, 1);
    EXPECT_EQ(ref->in_channels, 1);
    // Loading marks the stored parameter text stale, so it is regenerated when next asked for.
    EXPECT_EQ(flow_->graph->paramstr_stale, 1);
}

TEST_F(ParamStringTest, Refusals) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
        int errorLines;      // "param string error" lines expected
        bool appliesInput1;  // INPUT_1 gets channel 5
    };
    // errorLines counts the "param string error" lines a case logs, and appliesInput1 says whether
    // its "INPUT_1 ON 5" line reached the record despite the failure.
    const Case cases[] = {
        {"second line names no node", "INPUT_1 ON 5\nNoSuchNode ON 1\nOUTPUT_1 ON 0\n", "param string error",
         1, true},
        {"last line names no node", "INPUT_1 ON 5\nNoSuchNode ON 1\n", "param string not right", 1, false},
        {"only a section", "$CPU_0:start\nIn1_Gain ON\n$CPU_0:end\n", "param string not right", 0, false},
        {"no lines at all", "# nothing\n", "param string not right", 0, false},
        {"section head not start", "INPUT_1 ON 5\n$CPU_0:begin\n$CPU_0:end\nOUTPUT_1 ON 0\n",
         "param string error", 1, false},
        {"section head of three parts", "INPUT_1 ON 5\n$CPU_0:start:x\nOUTPUT_1 ON 0\n", "param string error",
         1, false},
        {"section ends another", "INPUT_1 ON 5\n$CPU_0:start\n$CPU_1:end\nOUTPUT_1 ON 0\n",
         "param string error", 1, false},
        {"section cut off", "INPUT_1 ON 5\n$CPU_0:start\nIn1_Gain ON\n", "not find subflow end", 0, false},
        {"refused line in a section", "INPUT_1 ON 5\n$CPU_0:start\nIn1_Gain BAD\n$CPU_0:end\nOUTPUT_1 ON 0\n",
         "param string error", 1, false},
        {"sub-flow node at the top level", "INPUT_1 ON 5\nIn1_Gain ON 0 0 OFF -90 0\nOUTPUT_1 ON 0\n",
         "param string error", 1, true},
        {"section of a missing sub-flow", "INPUT_1 ON 5\n$NoSub:start\nX ON\n$NoSub:end\n",
         "not find subflow:NoSub", 1, false},
        {"continuation without instance", "NULL ON 1\nINPUT_1 ON 5\n", "param string error", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the channel to 0 before each case means a 5 afterwards can only come from that
        // case.
        io(nullptr, "INPUT_1")->channel = 0;
        clearLog();
        EXPECT_EQ(flow_load_paramStr(flow_, c.text), ERR_FAIL);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        EXPECT_EQ(countOf(log(), "param string error"), c.errorLines) << log();
        EXPECT_NE(log().find("load param-str error"), std::string::npos);
        EXPECT_EQ(io(nullptr, "INPUT_1")->channel, c.appliesInput1 ? 5 : 0);
    }
}

// Each record starts at channel 4, so only an applied line can change it.
TEST_F(ParamStringTest, RefusedLinesAreNotApplied) {
    io(nullptr, "INPUT_1")->channel = 4;
    io(nullptr, "INPUT_2")->channel = 4;
    io(nullptr, "OUTPUT_2")->channel = 4;
    // A line the module refuses (two words), a node whose first line was
    // accepted and whose next one was refused, and a node that is fine.
    EXPECT_EQ(flow_load_paramStr(flow_,
                                 "INPUT_1 ON\n"
                                 "INPUT_2 ON 9\n"
                                 "INPUT_2 ON 9 9\n"
                                 "OUTPUT_2 OFF 6\n"
                                 "OUTPUT_1 ON 1\n"),
              -1);
    EXPECT_NE(log().find("[am_input_param_init] param num is not right"), std::string::npos);
    EXPECT_EQ(countOf(log(), "param string error"), 2);
    // The two-word line is refused by the module, so INPUT_1 keeps both channel and enable.
    EXPECT_EQ(io(nullptr, "INPUT_1")->channel, 4);
    EXPECT_EQ(io(nullptr, "INPUT_1")->enable, 1);
    // INPUT_2's instance holds an accepted line and a refused one, and the instance is not applied
    // at all.
    EXPECT_EQ(io(nullptr, "INPUT_2")->channel, 4);
    EXPECT_EQ(io(nullptr, "OUTPUT_2")->channel, 6);
    EXPECT_EQ(io(nullptr, "OUTPUT_2")->enable, 0);
    EXPECT_EQ(io(nullptr, "OUTPUT_1")->channel, 1);
}

// The two consecutive MATRIX_1 lines form one instance. The later "MATRIX_1 4 4" line, after
// In1_Gain, starts a second instance that replaces it.
TEST_F(ParamStringTest, InstancesOfOneNodeApplyInOrder) {
    ASSERT_EQ(flow_load_paramStr(flow_,
                                 "$CPU_0:start\n"
                                 "MATRIX_1 2 2\n"
                                 "MATRIX_1 0 1\n"
                                 "In1_Gain ON\n"
                                 "MATRIX_1 4 4\n"
                                 "$CPU_0:end\n"
                                 "INPUT_1 ON 0\n"),
              0);
    // Two instances: the second replaces the first when applied.
    EXPECT_EQ(lines("CPU_0", "MATRIX_1"), "MATRIX_1 4 4\n");
}

TEST_F(ParamStringTest, TopLevelContinuesAcrossASection) {
    ASSERT_EQ(flow_load_paramStr(flow_,
                                 "INPUT_1 ON 3\n"
                                 "$CPU_0:start\nIn1_Gain ON\n$CPU_0:end\n"
                                 "INPUT_1 ON 5 5\n"),
              -1);
    // The last line continued INPUT_1's instance and was refused there.
    EXPECT_EQ(io(nullptr, "INPUT_1")->channel, 0);
}

// A flow with no graph loaded refuses parameter text.
TEST_F(ParamStringTest, NeedsAGraph) {
    tFlow* fresh = flow_create(".", 256);
    clearLog();
    EXPECT_EQ(flow_load_paramStr(fresh, "INPUT_1 ON 0\n"), ERR_FAIL);
    EXPECT_NE(log().find("can not load param, add flow first"), std::string::npos);
    flow_destroy(fresh);
}

TEST_F(ParamStringTest, GeneratorFailsWhenALineCannotBeWritten) {
    const std::string before = paramStr();
    // The check makes sure a text exists before the failing call, so the comparison below is
    // meaningful.
    ASSERT_NE(before, "<null>");
    // A module that refuses to write its lines makes the whole text fail
    // rather than come out incomplete.
    graphtest::ModuleStandIn refusing(NODE_PEQ, graphtest::refusingModule);
    const float at[2] = {0, 0};
    ASSERT_NE(flow_add_node(flow_, "PEQ", "Out1_PEQ", at, nullptr, 0), nullptr);
    EXPECT_EQ(flow_gen_paramStr(flow_->graph), ERR_FAIL);
    EXPECT_EQ(flow_->graph->paramstr_stale, 1);
    EXPECT_EQ(flow_->graph->paramstr, before);
}

TEST_F(ParamStringTest, SubflowFunctions) {
    tFlowNode* cpu0 = node(nullptr, "CPU_0");
    tFlowNode* cpu1 = node(nullptr, "CPU_1");
    tFlowNode* list[16];
    // The member list includes the sub-flow's VIN and VOUT nodes: CPU_0 has 8.
    EXPECT_EQ(subflow_get_list(cpu0, list, 16), 8);
    EXPECT_STREQ(list[0]->name, "VIN_1");

    // A sub-flow's block opens with a head listing its VIN and VOUT ports, gives each member's
    // position with one decimal, and ends with "$" and the name.
    char* flowText = subflow_gen_flowStr(cpu1);
    ASSERT_NE(flowText, nullptr);
    EXPECT_EQ(std::string(flowText),
              "$CPU_1,SUBFLOW,[VIN_1 VIN_2],[VOUT_1 VOUT_2]\r\n"
              "VIN_1,VIN,[SW_1],[20.0 20.0]\n"
              "VIN_2,VIN,[SW_1-@1],[20.0 60.0]\n"
              "SW_1,SWITCH,[VOUT_1 Out-Ref-#1],[80.0 40.0]\n"
              "Out-Ref,SUBFLOW,[VOUT_2],[120.0 60.0]\n"
              "VOUT_1,VOUT,[],[200.0 20.0]\n"
              "VOUT_2,VOUT,[],[200.0 60.0]\n"
              "$CPU_1\r\n");
    char* paramText = subflow_gen_paramStr(cpu1);
    ASSERT_NE(paramText, nullptr);
    EXPECT_EQ(std::string(paramText), "$CPU_1:start\r\nSW_1 2 0\nOut-Ref ON\n$CPU_1:end\r\n");

    // The head may name another sub-flow; the nodes are looked up in cpu1's.
    std::string other = "$Elsewhere:start\nSW_1 2 1\n$Elsewhere:end\n";
    EXPECT_EQ(subflow_load_paramStr(cpu1, other.data()), 0);
    EXPECT_EQ(static_cast<tSwitchParam*>(flow_node_get_config(node("CPU_1", "SW_1")))->selected, 1);
    // A node line before the section start is refused.
    std::string early = "SW_1 2 0\n$CPU_1:start\nSW_1 2 0\n$CPU_1:end\n";
    EXPECT_EQ(subflow_load_paramStr(cpu1, early.data()), ERR_FAIL);
    EXPECT_NE(log().find("can not find subflow param start"), std::string::npos);

    // Clearing drops the members and the nested sub-flow; the slot stays.
    EXPECT_EQ(flow_->graph->subflow_count, 3);
    EXPECT_EQ(subflow_clear(cpu1), 0);
    EXPECT_EQ(subflow_get_list(cpu1, list, 16), 0);
    EXPECT_EQ(flow_->graph->subflow_count, 2);
    EXPECT_TRUE(cpu1->subflow->used);

    // Reload the block under another head name: the slot keeps the node's name.
    std::string block = std::string(flowText);
    // The first edit replaces the name after the leading "$" in the head, and the second replaces
    // the closing line.
    block.replace(1, 5, "Renamed");
    block.replace(block.rfind("$CPU_1"), 6, "$Renamed");
    EXPECT_EQ(subflow_load_flowStr(cpu1, block.data()), 0);
    EXPECT_STREQ(cpu1->subflow->name, "CPU_1");
    EXPECT_EQ(subflow_get_list(cpu1, list, 16), 6);
    tFlowNode* ref = node("CPU_1", "Out-Ref");
    ASSERT_NE(ref, nullptr);
    // Reloading the block recreates Out-Ref as a member with no sub-flow slot of its own, and its
    // links to VIN_2 and SW_1 are rebuilt.
    EXPECT_EQ(ref->subflow, nullptr);
    EXPECT_EQ(flow_node_get_father(ref), cpu1);
    tFlowNode* sw = node("CPU_1", "SW_1");
    ASSERT_EQ(sw->inbus_count, 2);
    EXPECT_EQ(sw->inbus[1].node, node("CPU_1", "VIN_2"));
    EXPECT_EQ(sw->outbus[1].node, ref);
    std::free(flowText);
    std::free(paramText);
}

// After each refused block, regenerating CPU_0's text must give exactly the text from before, and
// MATRIX_1 must still exist. The empty message in the first case matches any log.
TEST_F(ParamStringTest, RefusedSubflowBlockLeavesTheSubflowAsItWas) {
    tFlowNode* cpu0 = node(nullptr, "CPU_0");
    char* before = subflow_gen_flowStr(cpu0);
    ASSERT_NE(before, nullptr);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no head", "VIN_1,VIN,[],[0 0]\n", ""},
        {"head of three fields", "$CPU_0,SUBFLOW,[VIN_1]\n", "subflow start format error"},
        {"bad ports", "$CPU_0,SUBFLOW,[ VIN_1],[VOUT_1]\n", "flow add subflow is not illegal"},
        {"port count differs", "$CPU_0,SUBFLOW,[VIN_1],[VOUT_1]\nVIN_1,VIN,[],[0 0]\n$CPU_0\n",
         "subflow string parse error"},
        {"bad node line", "$CPU_0,SUBFLOW,[VIN_1],[VOUT_1]\nVIN_1,VIN,[1],[0 0]\n",
         "outbus format not right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        std::string text = c.text;
        EXPECT_EQ(subflow_load_flowStr(cpu0, text.data()), ERR_FAIL);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        char* after = subflow_gen_flowStr(cpu0);
        ASSERT_NE(after, nullptr);
        EXPECT_STREQ(after, before);
        std::free(after);
        EXPECT_NE(node("CPU_0", "MATRIX_1"), nullptr);
    }
    std::free(before);
}

// Every subflow_ function refuses a node that is not a sub-flow.
TEST_F(ParamStringTest, SubflowFunctionsRefuseOtherNodesAndRuntime) {
    tFlowNode* input = node(nullptr, "INPUT_1");
    tFlowNode* list[4];
    std::string text = "$X:start\n$X:end\n";
    EXPECT_EQ(subflow_get_list(input, list, 4), ERR_FAIL);
    EXPECT_EQ(subflow_gen_flowStr(input), nullptr);
    EXPECT_EQ(subflow_gen_paramStr(input), nullptr);
    EXPECT_EQ(subflow_clear(input), ERR_FAIL);
    EXPECT_EQ(subflow_load_flowStr(input, text.data()), ERR_FAIL);
    EXPECT_EQ(subflow_load_paramStr(input, text.data()), ERR_FAIL);
    EXPECT_NE(log().find("can not get subflow-list from non-subflow node"), std::string::npos);
    EXPECT_NE(log().find("can not get flow-str from non-subflow node"), std::string::npos);
    EXPECT_NE(log().find("this is not subflow node"), std::string::npos);

    tFlowNode* cpu0 = node(nullptr, "CPU_0");
    // With the runtime flag set, clearing and both loaders are refused. Two of the refusals log
    // the clear message and the two loaders log the load message.
    flow_->runtime = 1;
    clearLog();
    EXPECT_EQ(subflow_clear(cpu0), ERR_FAIL);
    EXPECT_EQ(subflow_load_flowStr(cpu0, text.data()), ERR_FAIL);
    EXPECT_EQ(subflow_load_paramStr(cpu0, text.data()), ERR_FAIL);
    EXPECT_EQ(flow_clear(flow_), ERR_FAIL);
    flow_->runtime = 0;
    EXPECT_EQ(countOf(log(), "in run-time can not load flowStr"), 2);
    EXPECT_EQ(countOf(log(), "in run-time can not clear"), 2);
    // With room for 4, the list fills 4 of CPU_0's 8 members and logs the count it expected.
    EXPECT_EQ(subflow_get_list(cpu0, list, 4), 4);
    EXPECT_NE(log().find("input count is too small:4, expect:8"), std::string::npos);
}

}  // namespace
