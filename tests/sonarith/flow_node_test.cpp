/*
 * Tests graph editing and the flow object with the GraphTest fixture, which provides flow_, node
 * lookup by sub-flow and name, the captured log and the generated flow text. Graph editing covers
 * the module type table, the limits and refusals of adding, linking, renaming, re-channelling and
 * removing nodes, and the sub-flow slot count. Flow object tests cover the data folder length,
 * list walks with and without a filter, clearing under the runtime flag, audio pass-through
 * without an engine, FIR option sets, and a failed load that keeps the previous text. Most
 * refusals are checked both by return value and by the message they log.
 */
#include "sonarith/errcode.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/flow_parse.h"
#include "sonarith/modules/io_modules.h"

#include "graph_fixtures.h"

namespace {

using graphtest::countOf;
using graphtest::GraphTest;
using graphtest::readFixture;

class FlowNodeTest : public GraphTest {
protected:
    // Every node is placed at (1.5, 2.5) with user value 7; AddNodeRefusals reads these back, and
    // the generated flow text shows them as "[1.5 2.5]".
    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        const float at[2] = {1.5f, 2.5f};
        return flow_add_node(flow_, type, name, at, parent, 7);
    }
    // snprintf cuts a name that is too long for the field and always terminates it.
    static tFlowLink link(const char* source, int out, const char* target, int in) {
        tFlowLink l = {};
        std::snprintf(l.source, sizeof l.source, "%s", source);
        l.out = out;
        std::snprintf(l.target, sizeof l.target, "%s", target);
        l.in = in;
        return l;
    }
};

// Each of the 42 names maps to its number and back. The numbers do not follow table order: CPU is
// 34, COMPAND is 35, and SIL_CHECK and SWITCH are 40 and 39.
TEST_F(FlowNodeTest, TypeTable) {
    const char* names[] = {
        "VIN",        "VOUT",    "INPUT",    "OUTPUT",    "SUBFLOW",      "CPU",        "ASRC",
        "DELAY",      "NLP",     "GAIN",     "NOISEGATE", "RMS-LEVEL",    "PEAK-LEVEL", "XOVER",
        "COMPR",      "COMPAND", "LIMITER",  "PEQ",       "GEQ",          "DEQ",        "LDEQ",
        "FIR",        "MIXER",   "SURROUND", "DIFFUSION", "DELAYCOMB",    "MTDELAY",    "ALLPASS",
        "REVERBDIFS", "FSHIFT",  "CLASSIFY", "VBASS",     "REVERB",       "MATRIX",     "PITCH",
        "CENTRAL",    "AGC",     "AUTOMIX",  "SIL_CHECK", "SURROUND_SG1", "SWITCH",     "SURROUND_QO"};
    ASSERT_EQ(sizeof names / sizeof names[0], 42u);
    const int expected[] = {1,  2,  4,  5,  3,  34, 6,  7,  8,  9,  10, 11, 12, 13,
                            14, 35, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                            27, 28, 29, 30, 31, 32, 33, 36, 37, 38, 40, 39, 41, 42};
    for (int i = 0; i < 42; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(node_str2type(names[i]), expected[i]);
        EXPECT_STREQ(node_type2str(expected[i]), names[i]);
        const tModuleDef* row = am_find_module(expected[i]);
        ASSERT_NE(row, nullptr);
        // ASRC is the only type whose module row has no operations.
        EXPECT_EQ(row->ops == nullptr, expected[i] == NODE_ASRC);
    }
    EXPECT_EQ(node_str2type("XOVER"), 13);
    clearLog();
    // Type names are case-sensitive; an unknown name gives -1 and a log line.
    EXPECT_EQ(node_str2type("xover"), -1);
    EXPECT_NE(log().find("not right type name:xover"), std::string::npos);
    EXPECT_STREQ(node_type2str(42), "SURROUND_QO");
    EXPECT_EQ(node_type2str(0), nullptr);
}

// The rules checked are: a duplicate name at one level is refused, the same name inside a CPU's
// sub-flow is allowed, a lowercase type is refused, a parent that is not a sub-flow node is
// refused, and a null position is refused.
TEST_F(FlowNodeTest, AddNodeRefusals) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->user, 7);
    EXPECT_FLOAT_EQ(cpu->x, 1.5f);
    ASSERT_NE(add("GAIN", "G"), nullptr);
    EXPECT_EQ(add("GAIN", "G"), nullptr);
    EXPECT_NE(add("GAIN", "G", cpu), nullptr);
    EXPECT_EQ(add("gain", "H"), nullptr);
    // G is a GAIN node, so it cannot hold children.
    EXPECT_EQ(add("GAIN", "H", node(nullptr, "G")), nullptr);
    EXPECT_EQ(flow_add_node(flow_, "GAIN", "H", nullptr, nullptr, 0), nullptr);
    EXPECT_NE(log().find("already exist same node name:G"), std::string::npos);
    EXPECT_NE(log().find("type is not right"), std::string::npos);
    EXPECT_NE(log().find("can not find fatherFlow"), std::string::npos);
    EXPECT_NE(log().find("param is NULL"), std::string::npos);

    // I0 to I15 fill the 16 input slots, so I16 is refused and the main level keeps 16 inputs.
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(add("INPUT", ("I" + std::to_string(i)).c_str()), nullptr);
    clearLog();
    EXPECT_EQ(add("INPUT", "I16"), nullptr);
    EXPECT_NE(log().find("too many input node"), std::string::npos);
    EXPECT_EQ(flow_->graph->main.input_count, 16);
    int in = 0, out = 0;
    EXPECT_EQ(flow_get_channels(flow_, &in, &out), 0);
    EXPECT_EQ(in, 16);
    EXPECT_EQ(out, 0);
}

// CPU_0, Inner and Deeper take 3 slots and S3 to S15 take 13 more, reaching the limit of 16.
TEST_F(FlowNodeTest, SubflowLimitAndNestedDelete) {
    tFlowNode* outer = add("CPU", "CPU_0");
    tFlowNode* inner = add("SUBFLOW", "Inner", outer);
    ASSERT_NE(add("SUBFLOW", "Deeper", inner), nullptr);
    for (int i = 3; i < 16; ++i)
        ASSERT_NE(add("SUBFLOW", ("S" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(flow_->graph->subflow_count, 16);
    clearLog();
    EXPECT_EQ(add("CPU", "CPU_X"), nullptr);
    EXPECT_NE(log().find("to much subflow node"), std::string::npos);
    // Deleting the outer one frees its nested sub-flows as well.
    EXPECT_EQ(flow_del_node(outer), 0);
    EXPECT_EQ(flow_->graph->subflow_count, 13);
    int used = 0;
    for (const tSubflowSt& slot : flow_->graph->subflows)
        used += slot.used;
    EXPECT_EQ(used, 13);
    ASSERT_NE(add("CPU", "CPU_X"), nullptr);
    // The new CPU reuses a freed slot that starts empty.
    EXPECT_EQ(node("CPU_X", "anything"), nullptr);

    // With the runtime flag set, a sub-flow node cannot be deleted.
    flow_->runtime = 1;
    EXPECT_EQ(flow_del_node(node(nullptr, "CPU_X")), ERR_FAIL);
    flow_->runtime = 0;
    EXPECT_NE(log().find("[subflow_remove]"), std::string::npos);
}

// A is given 1 input and 2 outputs, and its output 1 feeds input 0 of the switch. An input takes
// only one link, so the same link added twice is refused.
TEST_F(FlowNodeTest, LinksBothWays) {
    tFlowNode* a = add("GAIN", "A");
    tFlowNode* sw = add("SWITCH", "Sw");
    ASSERT_EQ(flow_node_set_channel(a, 1, 2), 0);
    tFlowLink l = link("A", 1, "Sw", 0);
    ASSERT_EQ(flow_node_add_outbus(a, &l), 0);
    EXPECT_EQ(flow_node_add_outbus(a, &l), ERR_FAIL);
    EXPECT_NE(log().find("can not attatch more than one line to node[Sw] channel [0]"), std::string::npos);

    tFlowLink got[2];
    // Seen from the target, the link is reported with the fields swapped: source is Sw with its
    // input 0, and target is A with its output 1.
    ASSERT_EQ(flow_node_get_inbus(sw, got, 2), 1);
    EXPECT_STREQ(got[0].source, "Sw");
    EXPECT_EQ(got[0].out, 0);
    EXPECT_STREQ(got[0].target, "A");
    EXPECT_EQ(got[0].in, 1);
    ASSERT_EQ(flow_node_get_outbus(a, got, 2), 1);
    EXPECT_STREQ(got[0].source, "A");
    EXPECT_EQ(got[0].out, 1);
    EXPECT_STREQ(got[0].target, "Sw");

    struct Bad {
        tFlowLink link;
        const char* message;
    };
    // A's outputs are 0 and 1 and the switch's inputs are 0 and 1, so channel 2 is too large on
    // either side; -1 is reported with the same message as too large.
    const Bad bad[] = {
        {link("B", 0, "Sw", 1), "outbus name[B] is not right, expect[A]"},
        {link("A", 2, "Sw", 1), "outbus this channel[2] is too large"},
        {link("A", 0, "Nobody", 1), "outbus target name[Nobody] is not exist"},
        {link("A", 0, "Sw", 2), "outbus target channel[2] is too large"},
        {link("A", -1, "Sw", 1), "outbus this channel[-1] is too large"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        clearLog();
        EXPECT_EQ(flow_node_add_outbus(a, &b.link), ERR_FAIL);
        EXPECT_NE(log().find(b.message), std::string::npos) << log();
    }

    // A node with any bus still attached cannot be deleted.
    EXPECT_EQ(flow_del_node(a), ERR_FAIL);
    EXPECT_NE(log().find("this node still has in/out bus"), std::string::npos);
    tFlowLink missing = link("A", 1, "Sw", 1);
    // The flag is cleared so the next check shows that even a failed delete marks the flow text
    // stale.
    flow_->graph->flowstr_stale = 0;
    EXPECT_EQ(flow_node_del_outbus(a, &missing), ERR_FAIL);
    EXPECT_EQ(flow_->graph->flowstr_stale, 1);
    EXPECT_EQ(flow_node_del_outbus(a, &l), 0);
    EXPECT_EQ(sw->inbus_count, 0);
    EXPECT_EQ(flow_del_node(a), 0);
    EXPECT_EQ(node(nullptr, "A"), nullptr);
}

// The bus table holds 16 links. Each source tries one link into successive switch inputs; the 17th
// is refused and leaves no stray output entry on its source.
TEST_F(FlowNodeTest, SeventeenthInbusIsRefused) {
    tFlowNode* sw = add("SWITCH", "Sw");
    // A parameter record may give a node more inputs than its bus table holds.
    static_cast<tSwitchParam*>(flow_node_get_config(sw))->inputs = 20;
    node_update_channels(sw);
    ASSERT_EQ(sw->in_channels, 20);
    for (int i = 0; i < 17; ++i) {
        std::string name = "G" + std::to_string(i);
        tFlowNode* g = add("GAIN", name.c_str());
        tFlowLink l = link(name.c_str(), 0, "Sw", i);
        EXPECT_EQ(flow_node_add_outbus(g, &l), i < 16 ? 0 : -1) << i;
        EXPECT_EQ(g->outbus_count, i < 16 ? 1 : 0);
    }
    EXPECT_EQ(sw->inbus_count, 16);
    EXPECT_NE(log().find("can not add more inbus to node[Sw]"), std::string::npos);
}

TEST_F(FlowNodeTest, RenameAndChannels) {
    tFlowNode* in = add("INPUT", "In");
    tFlowNode* sw = add("SWITCH", "Sw");
    ASSERT_EQ(flow_node_set_channel(sw, 4, 1), 0);
    tFlowLink l = link("In", 0, "Sw", 2);
    ASSERT_EQ(flow_node_add_outbus(in, &l), 0);
    // Renaming updates the name stored in every link that points at the node.
    ASSERT_EQ(flow_node_set_name(sw, "Selector"), 0);
    EXPECT_STREQ(in->outbus[0].target, "Selector");
    ASSERT_EQ(flow_node_set_name(in, "Renamed_input_with_a_very_long_name"), 0);
    // Names are cut to 31 characters, and the main level's input name list follows the change.
    EXPECT_STREQ(in->name, "Renamed_input_with_a_very_long_");
    EXPECT_STREQ(flow_->graph->main.input_names[0], "Renamed_input_with_a_very_long_");
    // A link into input 2 is written as the target name followed by "-@2".
    EXPECT_NE(flowStr().find("Renamed_input_with_a_very_long_,INPUT,[Selector-@2],[1.5 2.5]\n"),
              std::string::npos);

    struct Case {
        int in, out, result;
        const char* message;
    };
    // The switch has a link on its input 2, so shrinking to 2 inputs is refused. Inputs range over
    // 0..16 and outputs over 0..32, and a switch accepts 0 outputs.
    const Case cases[] = {
        {2, 1, -1, "still have inbus, please del first"},
        {3, 1, 0, nullptr},
        {3, 0, 0, nullptr},
        {17, 1, -1, "out of range"},
        {3, 33, -1, "out of range"},
        {-1, 1, -1, "out of range"},
        {16, 32, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The trace tag packs both counts, so 16 inputs and 32 outputs show as 1632.
        SCOPED_TRACE(c.in * 100 + c.out);
        clearLog();
        EXPECT_EQ(flow_node_set_channel(sw, c.in, c.out), c.result);
        if (c.message) {
            EXPECT_NE(log().find(c.message), std::string::npos);
        }
    }
    EXPECT_EQ(sw->in_channels, 16);
    // The switch's record follows its input count.
    EXPECT_EQ(static_cast<tSwitchParam*>(flow_node_get_config(sw))->inputs, 16);
    // The input node has a link on output 0, so dropping to 0 outputs is refused while 1 is kept.
    ASSERT_EQ(flow_node_set_channel(in, 0, 1), 0);
    EXPECT_EQ(flow_node_set_channel(in, 0, 0), ERR_FAIL);
    EXPECT_NE(log().find("still have outbus, please del first"), std::string::npos);

    // l is reassigned in place with the renamed source and target, so it matches the stored link.
    ASSERT_EQ(flow_node_del_outbus(in, &(l = link("Renamed_input_with_a_very_long_", 0, "Selector", 2))), 0);
    EXPECT_EQ(flow_del_node(in), 0);
    EXPECT_EQ(flow_->graph->main.input_count, 0);
}

// The registration is checked before anything changes, so a failed removal leaves both counts and
// the lookup as they were.
TEST_F(FlowNodeTest, RemovalChecksBeforeItChanges) {
    tFlowNode* in = add("INPUT", "In");
    add("GAIN", "G");
    // A registration that went missing: the node cannot be removed, and it
    // stays where it is.
    flow_->graph->main.inputs[0] = nullptr;
    clearLog();
    EXPECT_EQ(flow_del_node(in), ERR_FAIL);
    EXPECT_NE(log().find("something is wrong"), std::string::npos);
    EXPECT_EQ(flow_->graph->main.node_count, 2);
    EXPECT_EQ(flow_->graph->main.nodes->count, 2);
    EXPECT_EQ(node(nullptr, "In"), in);
    flow_->graph->main.inputs[0] = in;
    EXPECT_EQ(flow_del_node(in), 0);
    EXPECT_EQ(flow_->graph->main.nodes->count, 1);
}

// A CPU's record starts enabled. A null info buffer or a null node is refused with ERR_FAIL.
TEST_F(FlowNodeTest, InfoAndConfig) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    tFlowNodeInfo info;
    ASSERT_EQ(flow_node_get_info(cpu, &info), 0);
    EXPECT_EQ(info.type, NODE_CPU);
    EXPECT_STREQ(info.name, "CPU_0");
    EXPECT_EQ(flow_node_get_info(cpu, nullptr), ERR_FAIL);
    auto* p = static_cast<tCpuParam*>(flow_node_get_config(cpu));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->enable, 1);
    EXPECT_EQ(flow_node_get_type(cpu), NODE_CPU);
    EXPECT_EQ(flow_node_get_type(nullptr), ERR_FAIL);
    tFlowNode* asrc = add("ASRC", "Rate");
    ASSERT_NE(asrc, nullptr);
    // ASRC has no operations, so it has no record and logs an error when asked for one.
    EXPECT_EQ(flow_node_get_config(asrc), nullptr);
    EXPECT_NE(log().find("something is wrong"), std::string::npos);
    // Nodes without operations are left out of the generated texts.
    EXPECT_EQ(flowStr().find("Rate"), std::string::npos);
}

class FlowObjectTest : public GraphTest {};

// 510 characters is the longest data folder kept. At 511 the folder is dropped, leaving it empty,
// and a warning is logged. A new flow runs at 48000 and stores the option it was given.
TEST_F(FlowObjectTest, DataFolderLength) {
    for (size_t length : {510u, 511u}) {
        SCOPED_TRACE(length);
        clearLog();
        tFlow* f = flow_create(std::string(length, 'd').c_str(), 256);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::strlen(f->data_dir), length == 510 ? 510u : 0u);
        EXPECT_EQ(log().find("warn: sys_data_dir is too long, not take effect") != std::string::npos,
                  length == 511);
        EXPECT_EQ(f->fs, 48000);
        EXPECT_EQ(f->graph_option, 256);
        EXPECT_EQ(f->graph->flow, f);
        flow_destroy(f);
    }
    // Letting only the first allocation succeed makes creation fail partway and log the failure.
    sonarith::failAllocationAfter(1);
    clearLog();
    EXPECT_EQ(flow_create(".", 0), nullptr);
    EXPECT_NE(log().find("flow open failed"), std::string::npos);
}

TEST_F(FlowObjectTest, ListWalks) {
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("two_core_flow.txt").c_str()), 0);
    tFlowNode* nodes[64];
    // Main 6 + CPU_0 4 + CPU_1 2 + Out-Ref 0, VIN and VOUT of sub-flows left out.
    const int listable = 12;
    // flow_get_list returns only main-level nodes; with room for 2 it still fills 2 and logs the 6
    // it expected.
    EXPECT_EQ(flow_get_list(flow_, nodes, 64), 6);
    clearLog();
    EXPECT_EQ(flow_get_list(flow_, nodes, 2), 2);
    EXPECT_NE(log().find("input count is too small:2, expect:6"), std::string::npos);
    // The recursive walk needs room for more than the nodes it lists: a capacity of 12 fails for
    // 12 nodes and 13 succeeds.
    EXPECT_EQ(flow_get_list_recursively(flow_, nodes, listable), ERR_FAIL);
    EXPECT_NE(log().find("something is wrong: node num is 12, but expect 12"), std::string::npos);
    ASSERT_EQ(flow_get_list_recursively(flow_, nodes, listable + 1), listable);
    std::string names;
    for (int i = 0; i < listable; ++i)
        names += std::string(nodes[i]->name) + " ";
    EXPECT_EQ(
        names,
        "INPUT_1 INPUT_2 OUTPUT_1 OUTPUT_2 CPU_0 CPU_1 In1_ngt In1_Gain In2_Gain MATRIX_1 SW_1 Out-Ref ");

    // The filter lists a node only when it returns 1, so the CPU, input and output nodes are left
    // out, 6 remain, and a filter that returns 2 lists nothing.
    auto keep = [](tFlowNodeInfo* info) {
        return info->type == NODE_INPUT || info->type == NODE_OUTPUT || info->type == NODE_CPU ? 0 : 1;
    };
    ASSERT_EQ(flow_get_list_recursively_withCheck(flow_, nodes, 64, keep), 6);
    EXPECT_STREQ(nodes[0]->name, "In1_ngt");
    // The filtered walk has the same rule: 6 matches need a capacity of at least 7.
    EXPECT_EQ(flow_get_list_recursively_withCheck(flow_, nodes, 6, keep), ERR_FAIL);
    EXPECT_EQ(flow_get_list_recursively_withCheck(flow_, nodes, 7, keep), 6);
    auto keepTwo = [](tFlowNodeInfo*) { return 2; };
    EXPECT_EQ(flow_get_list_recursively_withCheck(flow_, nodes, 64, keepTwo), 0);

    int in = 0, out = 0;
    EXPECT_EQ(flow_get_channels(flow_, &in, &out), 0);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 2);
}

TEST_F(FlowObjectTest, ClearAndRuntimeFlag) {
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("flow_example.txt").c_str()), 0);
    flow_->runtime = 1;
    // Clearing is refused while the runtime flag is set. Afterwards no nodes remain, the text
    // holds only an empty FIR line, and no sub-flow slots are used.
    EXPECT_EQ(flow_clear(flow_), ERR_FAIL);
    flow_->runtime = 0;
    EXPECT_EQ(flow_clear(flow_), 0);
    tFlowNode* nodes[4];
    EXPECT_EQ(flow_get_list(flow_, nodes, 4), 0);
    EXPECT_EQ(flowStr(), "@FIR,[]\r\n");
    EXPECT_EQ(flow_->graph->subflow_count, 0);
}

TEST_F(FlowObjectTest, AudioPassThrough) {
    float in[40], out[40];
    for (int i = 0; i < 40; ++i) {
        in[i] = static_cast<float>(i + 1);
        out[i] = -1;
    }
    // With no engine, 10 frames of 2 input channels copy 20 samples unchanged, and the rest of the
    // 40-sample output is zeroed.
    EXPECT_EQ(flow_aef_plugin(flow_, in, out, 10, 2, 4), 10);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(out[i], i < 20 ? in[i] : 0.0f) << i;
    for (float& v : out)
        v = -1;
    // With 4 inputs and 2 outputs, only 10 x 2 = 20 samples are written, and the tail of out is
    // not touched.
    EXPECT_EQ(flow_aef_plugin(flow_, in, out, 10, 4, 2), 10);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(out[i], i < 20 ? in[i] : -1.0f) << i;
    // With an engine pointer set, the pass-through is skipped, so out[0] keeps its -1.
    flow_->engine = reinterpret_cast<void*>(0x1234567);
    for (float& v : out)
        v = -1;
    EXPECT_EQ(flow_aef_plugin(flow_, in, out, 10, 4, 4), 10);
    EXPECT_EQ(out[0], -1.0f);
    flow_->engine = nullptr;
}

// Channels run 0..15. Null coefficients or zero taps are refused. A name is cut to 63 characters,
// and a channel that already holds a set cannot be set again.
TEST_F(FlowObjectTest, FirOptionSets) {
    const float coeffs[3] = {0.25f, 0.5f, 0.25f};
    EXPECT_EQ(flow_set_fir_options(flow_, 16, "x", coeffs, 3), ERR_FAIL);
    EXPECT_EQ(flow_set_fir_options(flow_, -1, "x", coeffs, 3), ERR_FAIL);
    EXPECT_EQ(flow_set_fir_options(flow_, 0, "x", coeffs, 0), ERR_FAIL);
    EXPECT_EQ(flow_set_fir_options(flow_, 0, "x", nullptr, 3), ERR_FAIL);
    EXPECT_NE(log().find("fir channel[16] is too large than 16"), std::string::npos);
    EXPECT_NE(log().find("fir coeff is NULL or taps is zero"), std::string::npos);
    ASSERT_EQ(flow_set_fir_options(flow_, 0, "lowcut", coeffs, 3), 0);
    ASSERT_EQ(flow_set_fir_options(flow_, 1, std::string(70, 'n').c_str(), coeffs, 2), 0);
    EXPECT_EQ(flow_set_fir_options(flow_, 0, "again", coeffs, 3), -1);
    EXPECT_NE(log().find("can not modify built-in fir"), std::string::npos);
    int count = 0, maximum = 0;
    // The count is the number of sets stored, here 2, and the maximum is 16.
    EXPECT_EQ(flow_get_fir_info(flow_, &count, &maximum), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(maximum, 16);
    tFirOption* fir = flow_get_fir_options(flow_, 0);
    ASSERT_NE(fir, nullptr);
    EXPECT_EQ(fir->taps, 3);
    EXPECT_EQ(fir->coeffs[1], 0.5f);
    EXPECT_EQ(std::strlen(flow_get_fir_options(flow_, 1)->name), 63u);
    EXPECT_EQ(flow_get_fir_options(flow_, 2), nullptr);
    EXPECT_EQ(flow_get_fir_options_byname(flow_, "lowcut"), fir);
    EXPECT_EQ(flow_get_fir_options_byname(flow_, nullptr), nullptr);
    // The FIR line lists the set names in channel order, separated by spaces.
    EXPECT_EQ(flowStr(), "@FIR,[lowcut " + std::string(63, 'n') + "]\r\n");
    // A set on channel 3 with channel 2 empty is counted but not found.
    ASSERT_EQ(flow_set_fir_options(flow_, 3, "gap", coeffs, 1), 0);
    EXPECT_EQ(flow_get_fir_options_byname(flow_, "gap"), nullptr);
}

// A flow text that fails to parse leaves the previously generated text in place.
TEST_F(FlowObjectTest, FailedLoadKeepsOldText) {
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("flow_example.txt").c_str()), 0);
    const std::string before = flowStr();
    EXPECT_EQ(flow_load_flowStr(flow_, "A,GAIN,[],[0 0]\nB,GAIN,[\n"), ERR_FAIL);
    EXPECT_EQ(flowStr(), before);
    EXPECT_EQ(flow_check(), 1);
}

}  // namespace
