/*
 * Tests the INPUT, OUTPUT, CPU, VIN, VOUT, SUBFLOW and SWITCH modules and the shared helpers for
 * on/off words, biquad names, damping slots and flow lines. Lines are split into words and run
 * through op 2, then written back through op 7 into a heap buffer. Device texts and copies are
 * applied to node records, and each test then checks which fields changed. A SWITCH refuses a
 * resize while its instance marks an engine as running. A module that refuses its parameters still
 * writes its line in the flow string.
 */
#include "sonarith/modules/io_modules.h"

#include "../graph_fixtures.h"
#include "sonarith/errcode.h"

namespace {

using graphtest::GraphTest;

class IoModulesTest : public GraphTest {
protected:
    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        const float at[2] = {0, 0};
        // New nodes are placed at (0, 0), which appears as "[0.0 0.0]" in flow lines.
        return flow_add_node(flow_, type, name, at, parent, 0);
    }
    // Op 2 on a fresh instance of the node's type, then op 7 of the node.
    std::pair<int, std::string> lineRoundTrip(tFlowNode* n, const std::string& line) {
        std::string copy = line;
        tParamWords words = {};
        // Words past AM_MAX_WORDS are dropped without notice, and argv points into copy, which
        // must outlive the op 2 call.
        for (char* w = std::strtok(copy.data(), " "); w && words.argc < AM_MAX_WORDS;
             w = std::strtok(nullptr, " "))
            words.argv[words.argc++] = w;
        // The words go to the node's own module, so a line that is accepted changes the node's
        // record.
        int result = am_call(&n->module, AM_OP_PARAM_INIT, &words);
        // The sink holds the buffer's address, so the writer can replace the 16-byte buffer with a
        // larger one; the result of op 7 is not checked.
        char* text = static_cast<char*>(std::calloc(1, 16));
        tTextSink sink = {&text, 16};
        am_call(&n->module, AM_OP_GEN_PARAMSTR, &sink);
        std::string out = text;
        std::free(text);
        return {result, out};
    }
    int setText(tFlowNode* n, int argtype, const char* text) {
        tParamText t = {argtype, text};
        return am_call(&n->module, AM_OP_SET_PARAM, &t);
    }
};

TEST_F(IoModulesTest, ExampleLines) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    struct Case {
        const char* type;
        const char* name;
        bool inCpu;
        const char* line;
    };
    const Case cases[] = {
        {"INPUT", "i1", false, "i1 ON 0"},        {"INPUT", "INPUT_1", false, "INPUT_1 ON 0"},
        {"OUTPUT", "o1", false, "o1 ON 0"},       {"OUTPUT", "OUTPUT_1", false, "OUTPUT_1 ON 0"},
        {"CPU", "CPU_1", false, "CPU_1 ON 1"},    {"CPU", "CPU_0", false, "CPU_0 ON 0"},
        {"INPUT", "i2", false, "i2 OFF 5"},       {"VIN", "VIN_1", true, "VIN_1 ON 2"},
        {"VOUT", "VOUT_1", true, "VOUT_1 OFF 1"}, {"SUBFLOW", "Sub", false, "Sub OFF"},
        {"SWITCH", "Sw", false, "Sw 3 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Existing nodes are reused, so the CPU_0 case runs on the node made above and VIN and
        // VOUT are searched for under CPU_0.
        tFlowNode* n = node(c.inCpu ? "CPU_0" : nullptr, c.name);
        if (!n)
            n = add(c.type, c.name, c.inCpu ? cpu : nullptr);
        ASSERT_NE(n, nullptr);
        auto [result, text] = lineRoundTrip(n, c.line);
        EXPECT_EQ(result, 0);
        // SUBFLOW writes only its on/off word and SWITCH only two numbers; the other lines carry
        // name, on/off and one number.
        EXPECT_EQ(text, std::string(c.line) + "\n");
    }
    auto* p = static_cast<tCpuParam*>(flow_node_get_config(node(nullptr, "CPU_1")));
    // The CPU_1 line's last word became the core.
    EXPECT_EQ(p->core, 1);
}

TEST_F(IoModulesTest, WrongWordCounts) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    struct Case {
        const char* type;
        const char* line;
        const char* function;
    };
    const Case cases[] = {
        {"INPUT", "i ON", "am_input_param_init"},    {"OUTPUT", "o ON 1 2", "am_output_param_init"},
        {"CPU", "c ON", "am_cpu_param_init"},        {"SWITCH", "s 2", "am_switch_param_init"},
        {"SUBFLOW", "sub", "am_subflow_param_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name = std::string(c.type) + "_node";
        // A SUBFLOW node is created inside the CPU node, while the other node types are created at
        // the top level.
        tFlowNode* n = add(c.type, name.c_str(), std::strcmp(c.type, "SUBFLOW") == 0 ? cpu : nullptr);
        ASSERT_NE(n, nullptr);
        clearLog();
        EXPECT_EQ(lineRoundTrip(n, c.line).first, ERR_FAIL);
        EXPECT_NE(log().find(std::string("[") + c.function + "] param num is not right"), std::string::npos);
    }
}

TEST_F(IoModulesTest, DeviceTexts) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    tFlowNode* vin = add("VIN", "VIN_1", cpu);
    tFlowNode* sub = add("SUBFLOW", "Sub");
    tFlowNode* sw = add("SWITCH", "Sw");
    auto* io = static_cast<tIoParam*>(flow_node_get_config(vin));
    auto* c = static_cast<tCpuParam*>(flow_node_get_config(cpu));
    auto* s = static_cast<tSubflowParam*>(flow_node_get_config(sub));
    auto* x = static_cast<tSwitchParam*>(flow_node_get_config(sw));

    // A VIN node reads the INPUT row: enable, channel; type 0 only.
    EXPECT_EQ(setText(vin, 0, "0,3"), 0);
    EXPECT_EQ(io->enable, 0);
    EXPECT_EQ(io->channel, 3);
    EXPECT_EQ(setText(vin, 0, "1"), ERR_FAIL);
    EXPECT_EQ(setText(vin, 0, "1,x"), ERR_FAIL);
    EXPECT_EQ(setText(vin, 1, "1,2"), ERR_FAIL);
    EXPECT_EQ(io->enable, 0);
    EXPECT_NE(log().find("[classtype-argtype]:[4-1]"), std::string::npos);
    // Integers are stored as they come.
    EXPECT_EQ(setText(vin, 0, "2,1,9"), 0);
    EXPECT_EQ(io->enable, 2);

    // CPU and SUBFLOW take any text and keep what does not scan.
    EXPECT_EQ(setText(cpu, 1, "2,4"), 0);
    EXPECT_EQ(c->in_channels, 2);
    EXPECT_EQ(c->out_channels, 4);
    // A single value returns 0 yet leaves enable at 1, so an incomplete text is accepted and
    // applies nothing.
    EXPECT_EQ(setText(cpu, 0, "0"), 0);
    EXPECT_EQ(c->enable, 1);
    EXPECT_EQ(setText(cpu, 0, "0,3"), 0);
    EXPECT_EQ(c->enable, 0);
    EXPECT_EQ(c->core, 3);
    // An argument type with no meaning for CPU still returns 0.
    EXPECT_EQ(setText(cpu, 7, "1,1"), 0);
    EXPECT_EQ(setText(sub, 0, "0"), 0);
    EXPECT_EQ(s->enable, 0);
    EXPECT_EQ(setText(sub, 1, "5"), 0);
    EXPECT_EQ(s->in_channels, 1);

    // SWITCH: the same input count changes only the selection, even while
    // an engine runs; a new count is a resize it refuses then.
    sw->module.run_state = reinterpret_cast<void*>(1);
    EXPECT_EQ(setText(sw, 0, "2,1"), 0);
    EXPECT_EQ(x->selected, 1);
    clearLog();
    EXPECT_EQ(setText(sw, 0, "4,3"), ERR_FAIL);
    EXPECT_NE(log().find("[am_switch_set_param]"), std::string::npos);
    EXPECT_NE(log().find("aef is running, cann't change the param"), std::string::npos);
    // The refused resize also leaves the input count at 2.
    EXPECT_EQ(x->inputs, 2);
    sw->module.run_state = nullptr;
    EXPECT_EQ(setText(sw, 0, "4,3"), 0);
    EXPECT_EQ(x->inputs, 4);
    EXPECT_EQ(x->selected, 3);
}

TEST_F(IoModulesTest, CopyRules) {
    tFlowNode* sub = add("SUBFLOW", "Sub");
    tFlowNode* cpu = add("CPU", "Cpu");
    // A SUBFLOW copy takes the enable but keeps in_channels at 1.
    tSubflowParam s = {0, 9, 9};
    ASSERT_EQ(am_call(&sub->module, AM_OP_COPY, &s), 0);
    auto* sp = static_cast<tSubflowParam*>(flow_node_get_config(sub));
    EXPECT_EQ(sp->enable, 0);
    EXPECT_EQ(sp->in_channels, 1);
    // A CPU copy takes the core but keeps out_channels at 1.
    tCpuParam c = {0, 9, 9, 2};
    ASSERT_EQ(am_call(&cpu->module, AM_OP_COPY, &c), 0);
    auto* cp = static_cast<tCpuParam*>(flow_node_get_config(cpu));
    EXPECT_EQ(cp->core, 2);
    EXPECT_EQ(cp->out_channels, 1);
}

TEST_F(IoModulesTest, FrameworkRules) {
    tFlowNode* in = add("INPUT", "In");
    // Op numbers outside 0 to 9 do nothing.
    EXPECT_EQ(am_call(&in->module, 10, nullptr), 0);
    EXPECT_EQ(am_call(&in->module, -1, nullptr), 0);
    // Without a device link, sending and reading back fail and change nothing.
    tAefReq req = {};
    req.flow = flow_;
    std::strcpy(req.name, "In");
    EXPECT_EQ(am_call(&in->module, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
    EXPECT_EQ(am_call(&in->module, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
    tModuleInst bare = {};
    // A zeroed SWITCH instance has no record, so read-back and line writing fail.
    bare.operations = am_find_module(NODE_SWITCH);
    EXPECT_EQ(am_call(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
    EXPECT_EQ(am_call(&bare, AM_OP_GEN_PARAMSTR, nullptr), ERR_FAIL);

    // A module that refuses its parameters still keeps its flow line.
    graphtest::ModuleStandIn refusing(NODE_PEQ, graphtest::refusingModule);
    tFlowNode* peq = add("PEQ", "Out1_PEQ");
    ASSERT_NE(peq, nullptr);
    EXPECT_EQ(flow_node_get_config(peq), nullptr);
    tParamText t = {0, "1,15"};
    EXPECT_EQ(am_call(&peq->module, AM_OP_SET_PARAM, &t), ERR_FAIL);
    EXPECT_NE(flowStr().find("Out1_PEQ,PEQ,[],[0.0 0.0]\n"), std::string::npos);

    struct Word {
        const char* word;
        int value;
    };
    // Only "on" in any case gives 1; every other word, including "1" and the empty string, gives
    // 0.
    for (const Word& w : {Word{"on", 1}, Word{"On", 1}, Word{"ON", 1}, Word{"OFF", 0}, Word{"off", 0},
                          Word{"1", 0}, Word{"", 0}, Word{"ONE", 0}})
        EXPECT_EQ(am_parse_onoff(w.word), w.value) << w.word;
    EXPECT_EQ(am_bqf_type_from_name("AP1"), 0);
    EXPECT_EQ(am_bqf_type_from_name("PEAK"), 9);
    EXPECT_EQ(am_bqf_type_from_name("BP2_0GAIN"), 13);
    clearLog();
    // Biquad names are matched with case; an unknown name returns ERR_FAIL and logs the complaint.
    EXPECT_EQ(am_bqf_type_from_name("peak"), ERR_FAIL);
    EXPECT_NE(log().find("bqf type is wrong\r\n\n\r"), std::string::npos);
    EXPECT_EQ(am_parse_damp_slot("bqf2"), 1);
    EXPECT_EQ(am_parse_damp_slot("DAMP"), 2);
    // An unknown slot name gives 0 and does not fail.
    EXPECT_EQ(am_parse_damp_slot("x"), 0);
}

// The flow line reads name, type, bracketed targets, then position.
TEST_F(IoModulesTest, FlowLineOfLinks) {
    tFlowNode* a = add("SWITCH", "A");
    tFlowNode* b = add("OUTPUT", "B");
    tFlowNode* c = add("SWITCH", "C");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(flow_node_set_channel(a, 0, 2), 0);
    ASSERT_EQ(flow_node_set_channel(c, 3, 1), 0);
    tFlowLink l1 = {"A", 0, "B", 0};
    tFlowLink l2 = {"A", 1, "C", 2};
    ASSERT_EQ(flow_node_add_outbus(a, &l1), 0);
    ASSERT_EQ(flow_node_add_outbus(a, &l2), 0);
    // The 4-byte start is far shorter than the line, so the writer must grow the buffer through
    // the sink.
    char* text = static_cast<char*>(std::calloc(1, 4));
    tTextSink sink = {&text, 4};
    ASSERT_EQ(am_print_flow_line(&a->module, &sink), 0);
    // The link from output 0 to input 0 prints only the target name, while the link from 1 to 2
    // adds both channel numbers.
    EXPECT_STREQ(text, "A,SWITCH,[B C-#1@2],[0.0 0.0]\n");
    std::free(text);
}

}  // namespace
