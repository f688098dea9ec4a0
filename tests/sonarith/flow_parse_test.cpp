/*
 * Checks how flow_load_flowStr reads flow-string text into the graph and how flowStr and
 * flow_gen_flowStr write it back. The text has a main level plus sub-flow blocks, each opened by a
 * "$name,SUBFLOW" head line and closed by "$name". The tests cover node counts, links resolved in
 * both directions, the "-#out" and "@in" out-bus suffixes, and input limits. A refused text must
 * leave the graph and text from the last good load as they were. GraphTest supplies flow_, scoped
 * node lookup, the captured log and fixture files, and each load into flow_ replaces the graph
 * from the load before.
 */
#include "sonarith/internal/flow_parse.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/flow_object.h"

#include <cstdlib>

#include "failing_new.h"
#include "graph_fixtures.h"

namespace {

using graphtest::countOf;
using graphtest::GraphTest;
using graphtest::readFixture;

// Adds nothing to GraphTest: flow_, node(parent, name), log(), clearLog(), flowStr() and
// readFixture() all come from it.
class FlowStringTest : public GraphTest {};

// The example of the flow-string format, regenerated as the generator writes
// it: CR LF after the FIR, head and end lines, LF after node lines, the
// unresolved OUTPUT_2 kept as written.
const char* const kExampleRegenerated =
    "@FIR,[]\r\n"
    "INPUT_1,INPUT,[CPU_0],[42.0 112.0]\n"
    "INPUT_2,INPUT,[CPU_0-@1],[41.0 158.0]\n"
    "OUTPUT_1,OUTPUT,[],[722.0 110.0]\n"
    "CPU_0,CPU,[OUTPUT_1 OUTPUT_2-#1],[271.0 197.0]\n"
    "$CPU_0,SUBFLOW,[VIN_1 VIN_2],[VOUT_1 VOUT_2]\r\n"
    "VIN_1,VIN,[In1_Gain],[20.0 20.0]\n"
    "VIN_2,VIN,[In2_Gain],[20.0 60.0]\n"
    "In1_Gain,GAIN,[VOUT_1],[100.0 20.0]\n"
    "In2_Gain,GAIN,[VOUT_2],[100.0 60.0]\n"
    "VOUT_1,VOUT,[],[200.0 20.0]\n"
    "VOUT_2,VOUT,[],[200.0 60.0]\n"
    "$CPU_0\r\n";

TEST_F(FlowStringTest, ExampleLoadsWithItsStructure) {
    // The fixture names OUTPUT_2 as a target of CPU_0, but no node has that name. The load still
    // returns 0 and only logs the unresolved link, which is kept with a null node.
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("flow_example.txt").c_str()), 0);
    EXPECT_NE(log().find("[gen_flow_outbusNode_relation] wrong:cannot find node for outbus:CPU_0->OUTPUT_2"),
              std::string::npos);

    tFlowSt* graph = flow_->graph;
    // Only the four top-level nodes count here. The six nodes inside CPU_0's block are counted on
    // its sub-flow.
    EXPECT_EQ(graph->main.node_count, 4);
    EXPECT_EQ(graph->main.input_count, 2);
    EXPECT_EQ(graph->main.output_count, 1);
    EXPECT_EQ(graph->subflow_count, 1);

    tFlowNode* cpu = node(nullptr, "CPU_0");
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(cpu->subflow, nullptr);
    EXPECT_EQ(cpu->subflow->owner, cpu);
    EXPECT_STREQ(cpu->subflow->name, "CPU_0");
    EXPECT_EQ(cpu->subflow->node_count, 6);
    EXPECT_STREQ(cpu->subflow->input_names[1], "VIN_2");
    EXPECT_STREQ(cpu->subflow->output_names[0], "VOUT_1");
    // Counts from the sub-flow's ports; outputs 0 and 1 are used as well.
    EXPECT_EQ(cpu->in_channels, 2);
    EXPECT_EQ(cpu->out_channels, 2);

    // Links in both directions.
    ASSERT_EQ(cpu->inbus_count, 2);
    EXPECT_STREQ(cpu->inbus[0].node->name, "INPUT_1");
    // inbus[i].in is the input on CPU_0 that the feeder reaches: INPUT_2's entry "CPU_0-@1" lands
    // on input 1.
    EXPECT_EQ(cpu->inbus[0].in, 0);
    EXPECT_STREQ(cpu->inbus[1].node->name, "INPUT_2");
    EXPECT_EQ(cpu->inbus[1].in, 1);
    EXPECT_EQ(cpu->outbus[0].node, node(nullptr, "OUTPUT_1"));
    // The unresolved OUTPUT_2 link keeps output index 1 from "-#1" even with no node, and that
    // index is what makes out_channels 2.
    EXPECT_EQ(cpu->outbus[1].node, nullptr);
    EXPECT_EQ(cpu->outbus[1].out, 1);
    tFlowNode* out1 = node(nullptr, "OUTPUT_1");
    ASSERT_EQ(out1->inbus_count, 1);
    EXPECT_EQ(out1->inbus[0].node, cpu);

    // Lookup is scoped by parent name: In1_Gain lives only in CPU_0's sub-flow, so a top-level
    // search misses it.
    tFlowNode* gain = node("CPU_0", "In1_Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(node(nullptr, "In1_Gain"), nullptr);
    // A node inside a sub-flow reports the node that owns the sub-flow as its father; a top-level
    // node has none.
    EXPECT_EQ(flow_node_get_father(gain), cpu);
    EXPECT_EQ(flow_node_get_father(cpu), nullptr);
    EXPECT_EQ(gain->inbus[0].node, node("CPU_0", "VIN_1"));
    EXPECT_FLOAT_EQ(gain->x, 100.0f);
    EXPECT_FLOAT_EQ(gain->y, 20.0f);

    // Regeneration keeps every link as loaded, so the unresolved "OUTPUT_2-#1" is written back
    // even though no such node exists.
    EXPECT_EQ(flowStr(), kExampleRegenerated);
}

TEST_F(FlowStringTest, RegenerationIsAFixedPoint) {
    for (const char* fixture : {"flow_example.txt", "two_core_flow.txt"}) {
        SCOPED_TRACE(fixture);
        // The fixed point is checked from the first regenerated text, not from the fixture, so the
        // fixture's own layout need not match the writer's.
        ASSERT_EQ(flow_load_flowStr(flow_, readFixture(fixture).c_str()), 0);
        std::string first = flowStr();
        ASSERT_EQ(flow_load_flowStr(flow_, first.c_str()), 0);
        EXPECT_EQ(flowStr(), first);
    }
}

TEST_F(FlowStringTest, NestedSubflowsAndSuffixes) {
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("two_core_flow.txt").c_str()), 0);
    tFlowSt* graph = flow_->graph;
    // Three blocks: CPU_0, CPU_1 and Out-Ref, the last nested inside CPU_1's sub-flow.
    EXPECT_EQ(graph->subflow_count, 3);
    EXPECT_EQ(graph->main.node_count, 6);

    tFlowNode* cpu1 = node(nullptr, "CPU_1");
    ASSERT_EQ(cpu1->inbus_count, 2);
    // An in-bus entry records both ends: in is the input on CPU_1 and out is the feeder's output,
    // here both 1.
    EXPECT_EQ(cpu1->inbus[1].in, 1);
    EXPECT_EQ(cpu1->inbus[1].out, 1);
    // "OUTPUT_2-@0#1": input 0, output 1.
    EXPECT_EQ(cpu1->outbus[1].out, 1);
    EXPECT_EQ(cpu1->outbus[1].in, 0);

    tFlowNode* sw = node("CPU_1", "SW_1");
    tFlowNode* ref = node("CPU_1", "Out-Ref");
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(ref, nullptr);
    // "Out-Ref-#1": the last dash starts the suffix.
    EXPECT_STREQ(sw->outbus[1].target, "Out-Ref");
    EXPECT_EQ(sw->outbus[1].node, ref);
    EXPECT_EQ(sw->in_channels, 2);
    EXPECT_EQ(sw->out_channels, 2);
    EXPECT_EQ(flow_node_get_father(ref), cpu1);
    ASSERT_NE(ref->subflow, nullptr);
    EXPECT_EQ(ref->subflow->owner, ref);
    EXPECT_EQ(ref->in_channels, 1);
    EXPECT_EQ(ref->out_channels, 1);
    // A nested sub-flow is found by its owner's name alone, without naming CPU_1 on the way.
    EXPECT_NE(node("Out-Ref", "VIN_1"), nullptr);

    tFlowNode* matrix = node("CPU_0", "MATRIX_1");
    EXPECT_EQ(matrix->in_channels, 2);
    EXPECT_EQ(matrix->out_channels, 2);
    EXPECT_FLOAT_EQ(node(nullptr, "OUTPUT_2")->x, 722.5f);
    // Positions are written with one decimal.
    EXPECT_NE(flowStr().find("OUTPUT_2,OUTPUT,[],[722.5 160.2]\n"), std::string::npos);
}

TEST_F(FlowStringTest, OutbusEntries) {
    struct Case {
        const char* entry;
        const char* target;
        int out;
        int in;
        const char* regenerated;
    };
    // Suffix rules shown by the table: after the last dash, "#n" sets the output and "@m" the
    // input, in either order. On writing, zero indices are dropped and the order becomes
    // "#out@in". A suffix with no digits, extra characters, a doubled sign or a minus leaves the
    // whole entry as a plain name. A longer name is cut to 31 characters before the suffix
    // applies.
    const Case cases[] = {
        {"Out1_Delay-#0@0", "Out1_Delay", 0, 0, "Out1_Delay"},
        {"mixer_analog-@3", "mixer_analog", 0, 3, "mixer_analog-@3"},
        {"Out-Ref-#1", "Out-Ref", 1, 0, "Out-Ref-#1"},
        {"a-b", "a-b", 0, 0, "a-b"},
        {"t-#31@15", "t", 31, 15, "t-#31@15"},
        {"t-@2#5", "t", 5, 2, "t-#5@2"},
        {"t-#1x", "t-#1x", 0, 0, "t-#1x"},
        {"t-#", "t-#", 0, 0, "t-#"},
        {"t-##1", "t-##1", 0, 0, "t-##1"},
        {"t-#-1", "t-#-1", 0, 0, "t-#-1"},
        {"ThisTargetNameIsLongerThan31Chars-#2", "ThisTargetNameIsLongerThan31Cha", 2, 0,
         "ThisTargetNameIsLongerThan31Cha-#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case is the only link of a one-node graph, so each load replaces the previous
        // case's graph.
        std::string text = std::string("In1_Gain,GAIN,[") + c.entry + "],[1.0 2.0]\n";
        ASSERT_EQ(flow_load_flowStr(flow_, text.c_str()), 0);
        tFlowNode* n = node(nullptr, "In1_Gain");
        ASSERT_EQ(n->outbus_count, 1);
        EXPECT_STREQ(n->outbus[0].target, c.target);
        EXPECT_EQ(n->outbus[0].out, c.out);
        EXPECT_EQ(n->outbus[0].in, c.in);
        // out_channels is the highest output used plus one: "t-#31@15" needs 32 outputs, while a
        // plain name needs 1.
        EXPECT_EQ(n->out_channels, c.out + 1);
        // The writer starts with the "@FIR,[]" head line even though the loaded text had none.
        EXPECT_EQ(flowStr(), std::string("@FIR,[]\r\nIn1_Gain,GAIN,[") + c.regenerated + "],[1.0 2.0]\n");
    }
}

TEST_F(FlowStringTest, SuffixNeedsANameBeforeIt) {
    // The blank splits the list into "B" and "-#0". With nothing before its dash, "-#0" is a
    // target name rather than a suffix, and it is written back unchanged.
    const char* text = "In1_Gain,GAIN,[B -#0],[1.0 2.0]\n";
    ASSERT_EQ(flow_load_flowStr(flow_, text), 0);
    tFlowNode* n = node(nullptr, "In1_Gain");
    ASSERT_EQ(n->outbus_count, 2);
    EXPECT_STREQ(n->outbus[1].target, "-#0");
    EXPECT_EQ(flowStr(), std::string("@FIR,[]\r\n") + text);
}

TEST_F(FlowStringTest, TargetNameThatEndsInASuffixIsRefused) {
    // Written back as "B-#31@0" it would read as output 31 of B.
    EXPECT_EQ(flow_load_flowStr(flow_, "In1_Gain,GAIN,[B-#31@0-#0],[1.0 2.0]\n"), ERR_FAIL);
    EXPECT_EQ(flow_load_flowStr(flow_, "In1_Gain,GAIN,[B-@1-#2],[1.0 2.0]\n"), ERR_FAIL);
    // No suffix as a whole (the x), but cut to 31 characters it ends in one.
    EXPECT_EQ(flow_load_flowStr(flow_, "In1_Gain,GAIN,[O-Ref-#00000000000000000000000000x],[1.0 2.0]\n"),
              ERR_FAIL);
}

TEST_F(FlowStringTest, AcceptedShapes) {
    struct Case {
        const char* name;
        std::string text;
        int mainNodes;
    };
    // Shapes the reader lets through: a two-character out-bus field such as "xx", fields past the
    // fourth, empty fields, comment and attribute lines, a stray end line, a last line with no
    // line break, and any mix of CR and LF.
    const Case cases[] = {
        {"two-character out-bus field", "A,GAIN,xx,[1 2]\n", 1},
        {"six fields ignore the last two", "A,GAIN,[],[1.0 2.0],junk,more\n", 1},
        {"empty fields collapse", "A,,GAIN,,[],,[1.0 2.0]\n", 1},
        {"comments and attributes are ignored", "# note\n 1,GAIN\n@X,[a]\nA,GAIN,[],[0 0]\n", 1},
        {"end line at the top level is ignored", "$CPU_0\nA,GAIN,[],[0 0]\n", 1},
        {"a block ending with the text",
         "C,CPU,[],[0 0]\n$C,SUBFLOW,[v],[w]\nv,VIN,[w],[0 0]\nw,VOUT,[],[0 0]", 1},
        {"mixed line breaks", "A,GAIN,[B],[0 0]\r\n\r\n\rB,GAIN,[],[0 0]\n\n", 2},
        {"line of 511 characters", "A,GAIN,[],[1 2]" + std::string(496, ' '), 1},
        {"16 input nodes", "", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest case is 15 characters plus 496 blanks, 511 in all; its refused twin below
        // has one more.
        std::string text = c.text;
        // The empty text stands for 16 INPUT lines, I0 to I15, the most input nodes accepted; 17
        // are refused below.
        if (text.empty())
            for (int i = 0; i < 16; ++i)
                text += "I" + std::to_string(i) + ",INPUT,[],[0 0]\n";
        ASSERT_EQ(flow_load_flowStr(flow_, text.c_str()), 0);
        EXPECT_EQ(flow_->graph->main.node_count, c.mainNodes);
    }
}

TEST_F(FlowStringTest, RefusedTextsKeepTheOldGraph) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string cpuHead = "C,CPU,[],[0 0]\n";
    std::string sixteenInputs;
    // Despite its name, the string holds 17 INPUT lines, one past the accepted 16.
    for (int i = 0; i < 17; ++i)
        sixteenInputs += "I" + std::to_string(i) + ",INPUT,[],[0 0]\n";
    // Limits visible in the table: output indices run 0 to 31 and input indices 0 to 15, and
    // overflowing numbers are refused rather than wrapped. A head line must follow its CPU node
    // and list 1 to 16 names. Each listed name must match one VIN or VOUT node, and the end line
    // must name the open block.
    const Case cases[] = {
        {"line of 512 characters", "A,GAIN,[],[1 2]" + std::string(497, ' '), "line is too large:"},
        {"three fields", "A,GAIN,[]\n", "flow file content is not illegal: A,GAIN,[]"},
        {"unknown type", "A,gain,[],[0 0]\n", "type is not support:gain"},
        {"blank after bracket", "A,GAIN,[ B],[0 0]\n", "outbus format not right"},
        {"digit after bracket", "A,GAIN,[1B],[0 0]\n", "outbus format not right"},
        {"one-character out-bus field", "A,GAIN,x,[0 0]\n", "outbus format not right"},
        {"unclosed out-bus list", "A,GAIN,[BC,[0 0]\n", "outbus format not right"},
        {"output index 32", "A,GAIN,[B-#32],[0 0]\n", "outbus index out of range:B-#32"},
        {"input index 16", "A,GAIN,[B-@16],[0 0]\n", "outbus index out of range:B-@16"},
        {"huge output index", "A,GAIN,[B-#99999999999],[0 0]\n", "outbus index out of range"},
        {"huge input index after output", "A,GAIN,[B-#1@4294967296],[0 0]\n", "outbus index out of range"},
        {"head before its node", "$C,SUBFLOW,[v],[w]\nC,CPU,[],[0 0]\n", "flow add subflow is not illegal"},
        {"empty port list", cpuHead + "$C,SUBFLOW,[],[w]\n", "flow add subflow is not illegal"},
        {"17 ports", cpuHead + "$C,SUBFLOW,[a b c d e f g h i j k l m n o p q],[w]\n",
         "flow add subflow is not illegal"},
        {"two VIN for one port",
         cpuHead + "$C,SUBFLOW,[v],[w]\nv,VIN,[],[0 0]\nu,VIN,[],[0 0]\nw,VOUT,[],[0 0]\n$C\n",
         "subflow string parse error"},
        {"INPUT as port", cpuHead + "$C,SUBFLOW,[v],[w]\nv,INPUT,[],[0 0]\nw,VOUT,[],[0 0]\n$C\n",
         "subflow[C] input not match"},
        {"OUTPUT as port", cpuHead + "$C,SUBFLOW,[v],[w]\nv,VIN,[],[0 0]\nw,OUTPUT,[],[0 0]\n$C\n",
         "subflow[C] output not match"},
        {"attribute line in a block", cpuHead + "$C,SUBFLOW,[v],[w]\n@FIR,[]\n$C\n",
         "subflow string parse error"},
        {"end line of another block", cpuHead + "$C,SUBFLOW,[v],[w]\nv,VIN,[],[0 0]\n$D\n",
         "flow file content is not illegal:$D"},
        {"short node line in a block", cpuHead + "$C,SUBFLOW,[v],[w]\nv,VIN\n",
         "flow file content is not illegal: v,VIN"},
        {"17 input nodes", sixteenInputs, "too many input node"},
        {"last line refused", "A,GAIN,[],[0 0]\nB,GAIN,[],[0 0]\nC,NOPE,[],[0 0]\n",
         "type is not support:NOPE"},
    };
    const std::string original = readFixture("flow_example.txt");
    // Each refused load must leave this graph in place, so every case compares against the text
    // generated here.
    ASSERT_EQ(flow_load_flowStr(flow_, original.c_str()), 0);
    const std::string before = flowStr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        // Even when only a late line is refused, as in the last case, nothing parsed before it
        // replaces the old graph.
        EXPECT_EQ(flow_load_flowStr(flow_, c.text.c_str()), ERR_FAIL);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        EXPECT_NE(log().find("load flow-str failed"), std::string::npos);
        EXPECT_EQ(flowStr(), before);
        EXPECT_NE(node(nullptr, "CPU_0"), nullptr);
    }
}

TEST_F(FlowStringTest, SixteenSubflowsCannotBeReadBack) {
    for (int count : {15, 16}) {
        SCOPED_TRACE(count);
        // flow_clear empties the flow, so the 15 and 16 rounds each start from nothing.
        ASSERT_EQ(flow_clear(flow_), 0);
        const float at[2] = {0, 0};
        for (int i = 0; i < count; ++i) {
            std::string name = "CPU_" + std::to_string(i);
            // Adding VIN and VOUT children under a CPU node gives it a sub-flow whose head line
            // lists them as ports, as counted below.
            tFlowNode* cpu = flow_add_node(flow_, "CPU", name.c_str(), at, nullptr, 0);
            ASSERT_NE(cpu, nullptr);
            ASSERT_NE(flow_add_node(flow_, "VIN", "VIN_1", at, cpu, 0), nullptr);
            ASSERT_NE(flow_add_node(flow_, "VOUT", "VOUT_1", at, cpu, 0), nullptr);
        }
        std::string text = flowStr();
        EXPECT_EQ(countOf(text, ",SUBFLOW,[VIN_1],[VOUT_1]\r\n"), count);
        clearLog();
        // The writer emits all 16 blocks, but the reader refuses the text and names CPU_0's head
        // line in the log; with 15 blocks the text loads back.
        EXPECT_EQ(flow_load_flowStr(flow_, text.c_str()), count == 15 ? 0 : -1);
        if (count == 16) {
            EXPECT_NE(log().find("flow add subflow is not illegal: $CPU_0,SUBFLOW"), std::string::npos);
        }
    }
}

TEST_F(FlowStringTest, LinkCountsOfVariableInputs) {
    ASSERT_EQ(flow_load_flowStr(flow_,
                                "A,GAIN,[M M-#3 M-#1],[0 0]\n"
                                "B,GAIN,[M-@1],[0 0]\n"
                                "M,SWITCH,[],[0 0]\n"),
              0);
    tFlowNode* a = node(nullptr, "A");
    tFlowNode* m = node(nullptr, "M");
    // A's links use outputs 0, 3 and 1, so A needs 4 outputs.
    EXPECT_EQ(a->out_channels, 4);
    // All four links into M count: three from A on input 0 and one from B on input 1. The SWITCH M
    // then reports as many inputs as links.
    EXPECT_EQ(m->link_count, 4);
    EXPECT_EQ(m->in_channels, 4);
    // One feeder per input, the first in list order: A#0 on input 0, B on 1.
    ASSERT_EQ(m->inbus_count, 2);
    EXPECT_EQ(m->inbus[0].node, a);
    EXPECT_EQ(m->inbus[0].out, 0);
    EXPECT_STREQ(m->inbus[1].node->name, "B");
}

TEST_F(FlowStringTest, LongGeneratedLineFailsGeneration) {
    const float at[2] = {0, 0};
    tFlowNode* src = flow_add_node(flow_, "SWITCH", "Src", at, nullptr, 0);
    // Src's channels are set before the links below, whose outputs run from 0 to 19.
    ASSERT_EQ(flow_node_set_channel(src, 0, 32), 0);
    std::string names[20];
    for (int i = 0; i < 20; ++i) {
        // Twenty names of about 25 characters, all on Src's one line, make that line too long for
        // the writer.
        names[i] = "Target_with_a_long_name_" + std::to_string(i);
        tFlowNode* t = flow_add_node(flow_, "GAIN", names[i].c_str(), at, nullptr, 0);
        ASSERT_NE(t, nullptr);
        tFlowLink link = {};
        std::strcpy(link.source, "Src");
        link.out = i;
        std::strcpy(link.target, names[i].c_str());
        ASSERT_EQ(flow_node_add_outbus(src, &link), 0) << i;
    }
    clearLog();
    // Generation fails as a whole: the stale flag stays set and no text is returned.
    EXPECT_EQ(flow_gen_flowStr(flow_->graph), ERR_FAIL);
    EXPECT_EQ(flow_->graph->flowstr_stale, 1);
    EXPECT_EQ(flow_get_flowStr(flow_), nullptr);
    EXPECT_NE(log().find("flow line of node[Src] is too long"), std::string::npos);
}

TEST_F(FlowStringTest, GeneratorAllocationFailureKeepsOldText) {
    ASSERT_EQ(flow_load_flowStr(flow_, readFixture("flow_example.txt").c_str()), 0);
    const std::string before = flowStr();
    const float at[2] = {5, 5};
    // A changed coordinate gives the generator new text to build.
    ASSERT_EQ(flow_node_set_coordinate(node(nullptr, "INPUT_1"), at), 0);
    // With allocation failing from the first request, generation fails and leaves both the old
    // text and the set stale flag as they were.
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(flow_gen_flowStr(flow_->graph), ERR_FAIL);
    EXPECT_EQ(flow_->graph->flowstr, before);
    EXPECT_EQ(flow_->graph->flowstr_stale, 1);
    // A later request regenerates the text and shows the new position.
    EXPECT_NE(flowStr().find("INPUT_1,INPUT,[CPU_0],[5.0 5.0]\n"), std::string::npos);
}

// A flow-string line that cannot be built ends at the C boundary: -1, no
// exception, the text as it was.
TEST_F(FlowStringTest, FailedTextAllocationInALineWriterGivesMinusOne) {
    tSubflowSt slot{};
    std::snprintf(slot.name, sizeof slot.name, "%s", "CPU_0");
    // The sink holds the pointer's address, so the writer can replace the 8-byte buffer when the
    // line outgrows it. std::free then releases whatever the pointer ends up at.
    char* text = static_cast<char*>(std::calloc(1, 8));
    tTextSink sink{&text, 8};
    int result = 0;
    {
        // Operator new fails from its first call, but only inside this scope.
        testnew::FailNewAfter fail(0);
        EXPECT_NO_THROW(result = print_subFlowLine(&slot, &sink));
    }
    EXPECT_EQ(result, ERR_FAIL);
    // Failure leaves the buffer empty, and the retry below writes the whole line. With no ports
    // set on the slot, both lists stay empty.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(print_subFlowLine(&slot, &sink), 0);
    EXPECT_STREQ(text, "$CPU_0,SUBFLOW,[],[]\r\n");
    std::free(text);
}

}  // namespace
