// The built-in graphs of QVA440 (A), QVB440 (B) and QVB540 (C): each text loads
// into a fresh flow, its levels hold the nodes, types and links of the graph
// tables written out below, the parameter defaults land in the records, and
// regenerated texts reach a fixed point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../../log_capture.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/modules/io_modules.h"
#include "sonarith/product/car_audio/tdsp_graphs.h"
#include "sonarith/rvk_log.h"

namespace {

// Biquad type codes used by the graphs.
constexpr int kLS1 = 3, kHS1 = 4, kHS2 = 8, kPEAK = 9;

// Each built-in graph is its model name plus the addresses of the flow-string and parameter-string
// variables. The tests dereference these addresses (`*g.flowStr`) each time they load or compare a
// text.
struct Graph {
    const char* model;
    const char* const* flowStr;
    const char* const* paramStr;
};

const Graph kGraphA{"QVA440", &tdsp_graphA_flowStr, &tdsp_graphA_paramStr};
const Graph kGraphB{"QVB440", &tdsp_graphB_flowStr, &tdsp_graphB_paramStr};
const Graph kGraphC{"QVB540", &tdsp_graphC_flowStr, &tdsp_graphC_paramStr};

// Formats one integer into a printf pattern through a 64-byte buffer. `snprintf` cuts off any
// longer result. Example: `fmt("Out%d_PEQ", 3)` gives "Out3_PEQ".
std::string fmt(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// One expected node: name and type name.
using NodeRow = std::pair<std::string, std::string>;
using NodeRows = std::vector<NodeRow>;

// A table row "pattern, n = first..last": one node per n.
void rowOf(NodeRows& rows, const char* pattern, const char* type, int first, int last) {
    // The range is inclusive at both ends, and `first > last` adds nothing. Example: `rowOf(r,
    // "i%d", "INPUT", 1, 8)` appends i1 through i8.
    for (int n = first; n <= last; ++n)
        rows.push_back({fmt(pattern, n), type});
}
// Appends a single row whose name has no number in it.
void one(NodeRows& rows, const char* name, const char* type) {
    rows.push_back({name, type});
}

// An output-chain row: all stages of chain n before those of chain n + 1.
using Stages = std::vector<std::pair<const char*, const char*>>;
// Chain-major order, unlike `rowOf`, which is stage-major. `chainsOf(r, kChainB, 1, 3)` yields
// Out1_Gain..Out1_lmt, then Out2_Gain..Out2_lmt, then the chain 3 stages: 21 rows. This order must
// match the level's node list, because `expectNodes` compares by position.
void chainsOf(NodeRows& rows, const Stages& stages, int first, int last) {
    for (int n = first; n <= last; ++n)
        for (auto& [pattern, type] : stages)
            rows.push_back({fmt(pattern, n), type});
}

// The seven stages are listed in signal order. The list drives both the node rows and the
// stage-to-stage links built in `chainLinks`.
const Stages kChainB = {{"Out%d_Gain", "GAIN"},  {"Out%d_Delay", "DELAY"}, {"Out%d_HPF", "XOVER"},
                        {"Out%d_LPF", "XOVER"},  {"Out%d_PEQ", "PEQ"},     {"Out%d_Vol", "GAIN"},
                        {"Out%d_lmt", "LIMITER"}};
// Nine stages. Unlike `kChainB`, the chain starts with the delay, adds a second DELAY node (phase)
// and a tone PEQ, and puts the gain after the delays.
const Stages kChainC = {{"Out%d_Delay", "DELAY"}, {"Out%d_phase", "DELAY"}, {"Out%d_Gain", "GAIN"},
                        {"Out%d_HPF", "XOVER"},   {"Out%d_LPF", "XOVER"},   {"Out%d_PEQ", "PEQ"},
                        {"Out%d_tone", "PEQ"},    {"Out%d_Vol", "GAIN"},    {"Out%d_lmt", "LIMITER"}};

// Link {source, source output, target, target input}.
using Link = std::tuple<std::string, int, std::string, int>;
using Links = std::set<Link>;

// Both ports default to 0. Because `Links` is a set, adding the same link twice leaves one entry.
void link(Links& links, const std::string& from, const std::string& to, int out = 0, int in = 0) {
    links.insert({from, out, to, in});
}
// Links stage s to stage s + 1 of chain n on port 0, then links the last stage to `last` unless
// `last` is empty. Example: `kChainB`, n = 2, last = "o2" gives six links Out2_Gain->Out2_Delay
// ... Out2_Vol->Out2_lmt, plus Out2_lmt->o2.
void chainLinks(Links& links, const Stages& stages, int n, const std::string& last) {
    for (size_t s = 0; s + 1 < stages.size(); ++s)
        link(links, fmt(stages[s].first, n), fmt(stages[s + 1].first, n));
    if (!last.empty())
        link(links, fmt(stages.back().first, n), last);
}

// ---------------------------------------------------------------------------
// Graph A: one level.

NodeRows graphANodes() {
    // Rows in the order the level's list must hold them. Count: 8 inputs, 4 × 6 input stages, 1
    // matrix, 7 × 6 output stages, 6 outputs, plus the mixer and meter: 8 + 24 + 1 + 42 + 6 + 2 =
    // 83, the count the test checks.
    NodeRows r;
    // All eight inputs are listed, but only i1..i6 get the gate, gain, tone and meq rows. i7 and
    // i8 feed the matrix directly (see the links).
    rowOf(r, "i%d", "INPUT", 1, 8);
    rowOf(r, "In%d_ngt", "NOISEGATE", 1, 6);
    rowOf(r, "In%d_Gain", "GAIN", 1, 6);
    rowOf(r, "In%d_tone", "PEQ", 1, 6);
    rowOf(r, "In%d_meq", "PEQ", 1, 6);
    one(r, "matrix", "MATRIX");
    rowOf(r, "Out%d_Gain", "GAIN", 1, 6);
    rowOf(r, "Out%d_Delay", "DELAY", 1, 6);
    rowOf(r, "Out%d_HPF", "XOVER", 1, 6);
    rowOf(r, "Out%d_LPF", "XOVER", 1, 6);
    rowOf(r, "Out%d_PEQ", "PEQ", 1, 6);
    rowOf(r, "Out%d_Vol", "GAIN", 1, 6);
    rowOf(r, "Out%d_lmt", "LIMITER", 1, 6);
    rowOf(r, "o%d", "OUTPUT", 1, 6);
    one(r, "out_mix", "MIXER");
    one(r, "out_rms", "RMS-LEVEL");
    return r;
}

// For each n from 1 to 6, input n runs through its four stages into matrix input n - 1, and matrix
// output n - 1 starts output chain n.
Links graphALinks() {
    Links l;
    for (int n = 1; n <= 6; ++n) {
        link(l, fmt("i%d", n), fmt("In%d_ngt", n));
        link(l, fmt("In%d_ngt", n), fmt("In%d_Gain", n));
        link(l, fmt("In%d_Gain", n), fmt("In%d_tone", n));
        link(l, fmt("In%d_tone", n), fmt("In%d_meq", n));
        link(l, fmt("In%d_meq", n), "matrix", 0, n - 1);
        link(l, "matrix", fmt("Out%d_Gain", n), n - 1, 0);
        // The output chain ends at o n. `kChainB` matches graph A's output stage order, so the B
        // table is reused here.
        chainLinks(l, kChainB, n, fmt("o%d", n));
        // The limiter's output 0 also feeds `out_mix` input n - 1, so each limiter carries two
        // out-bus entries.
        link(l, fmt("Out%d_lmt", n), "out_mix", 0, n - 1);
    }
    // i7 and i8 take matrix inputs 6 and 7. This is why the matrix has 8 input channels and 6
    // output channels.
    link(l, "i7", "matrix", 0, 6);
    link(l, "i8", "matrix", 0, 7);
    link(l, "out_mix", "out_rms");
    return l;
}

// ---------------------------------------------------------------------------
// Graphs B and C: inputs, two cores, outputs.

NodeRows topNodes(int inputs, int outputs) {
    // Order is inputs, both cores, then outputs, so the count is inputs + 2 + outputs: 18 for B
    // (8/8) and 24 for C (12/10).
    NodeRows r;
    rowOf(r, "INPUT_%d", "INPUT", 1, inputs);
    one(r, "CPU_0", "CPU");
    one(r, "CPU_1", "CPU");
    rowOf(r, "OUTPUT_%d", "OUTPUT", 1, outputs);
    return r;
}

// Each input n enters CPU_0 at port n - 1. Only `outputs` channels cross from CPU_0 to CPU_1 port
// for port, and CPU_1 output i reaches OUTPUT_(i+1) at input 0. For C, 12 inputs enter and 10
// channels leave.
Links topLinks(int inputs, int outputs) {
    Links l;
    for (int n = 1; n <= inputs; ++n)
        link(l, fmt("INPUT_%d", n), "CPU_0", 0, n - 1);
    for (int i = 0; i < outputs; ++i) {
        link(l, "CPU_0", "CPU_1", i, i);
        link(l, "CPU_1", fmt("OUTPUT_%d", i + 1), i, 0);
    }
    return l;
}

// The second core: VIN_1..3 straight through, chains 4..outputs.
NodeRows secondCoreNodes(int outputs, const Stages& chain) {
    // Count: outputs VIN + (outputs − 3) chains + outputs VOUT. B gives 8 + 5 × 7 + 8 = 51, and C
    // gives 10 + 7 × 9 + 10 = 83, the `cpu1Nodes` values in the table.
    NodeRows r;
    rowOf(r, "VIN_%d", "VIN", 1, outputs);
    chainsOf(r, chain, 4, outputs);
    rowOf(r, "VOUT_%d", "VOUT", 1, outputs);
    return r;
}

Links secondCoreLinks(int outputs, const Stages& chain) {
    Links l;
    // Channels 1..3 are already processed by chains on the first core, so here they pass VIN to
    // VOUT unchanged.
    for (int n = 1; n <= 3; ++n)
        link(l, fmt("VIN_%d", n), fmt("VOUT_%d", n));
    for (int n = 4; n <= outputs; ++n) {
        // VIN n enters the first stage of its chain: Out n_Gain for B, Out n_Delay for C.
        link(l, fmt("VIN_%d", n), fmt(chain.front().first, n));
        chainLinks(l, chain, n, fmt("VOUT_%d", n));
    }
    return l;
}

// Count: 8 VIN + 8 gates + 8 gains + 1 matrix + 21 chain stages + 3 mixers + 3 meters + 8 VOUT =
// 60.
NodeRows graphBCpu0Nodes() {
    NodeRows r;
    rowOf(r, "VIN_%d", "VIN", 1, 8);
    rowOf(r, "In%d_ngt", "NOISEGATE", 1, 8);
    rowOf(r, "In%d_Gain", "GAIN", 1, 8);
    one(r, "MATRIX_1", "MATRIX");
    chainsOf(r, kChainB, 1, 3);
    one(r, "mixer_analog", "MIXER");
    one(r, "mixer_aux", "MIXER");
    one(r, "mixer_bt", "MIXER");
    one(r, "level_analog", "PEAK-LEVEL");
    one(r, "level_aux", "PEAK-LEVEL");
    one(r, "level_bt", "PEAK-LEVEL");
    rowOf(r, "VOUT_%d", "VOUT", 1, 8);
    return r;
}

// Input gates feed their source mixer: In1..4 analog, In5, 6 aux, In7, 8 bt
// (B); In1..8 analog, In9, 10 aux, In11, 12 bt (C).
void sourceMixerLinks(Links& l, int analog) {
    // Gates 1..analog fill `mixer_analog` inputs 0..analog − 1 from output 0. These links sit
    // beside each gate's link to its gain, giving one output two out-bus entries.
    for (int n = 1; n <= analog; ++n)
        link(l, fmt("In%d_ngt", n), "mixer_analog", 0, n - 1);
    // With analog = 4: k = 0 links In5→aux 0 and In7→bt 0, and k = 1 links In6→aux 1 and In8→bt 1.
    for (int k = 0; k < 2; ++k) {
        link(l, fmt("In%d_ngt", analog + 1 + k), "mixer_aux", 0, k);
        link(l, fmt("In%d_ngt", analog + 3 + k), "mixer_bt", 0, k);
    }
    // Each source mixer feeds the meter of the same suffix, port 0 to port 0.
    for (const char* src : {"analog", "aux", "bt"})
        link(l, std::string("mixer_") + src, std::string("level_") + src);
}

Links graphBCpu0Links() {
    Links l;
    for (int n = 1; n <= 8; ++n) {
        link(l, fmt("VIN_%d", n), fmt("In%d_ngt", n));
        link(l, fmt("In%d_ngt", n), fmt("In%d_Gain", n));
        link(l, fmt("In%d_Gain", n), "MATRIX_1", 0, n - 1);
    }
    sourceMixerLinks(l, 4);
    // Matrix outputs 0..2 start the on-core chains at Out1..3_Gain. Outputs 3..7 go to VOUT_4..8,
    // which hands them to the second core.
    for (int r = 0; r < 8; ++r)
        link(l, "MATRIX_1", r < 3 ? fmt("Out%d_Gain", r + 1) : fmt("VOUT_%d", r + 1), r, 0);
    // Chains 1..3 end at VOUT_1..3. This leaves CPU_1 to pass those channels straight through.
    for (int n = 1; n <= 3; ++n)
        chainLinks(l, kChainB, n, fmt("VOUT_%d", n));
    return l;
}

// Count: 12 × 4 input nodes + matrix + 3 outall nodes + 6 source nodes + 27 chain stages + 10 VOUT
// = 95. There are 12 VIN but only 10 VOUT.
NodeRows graphCCpu0Nodes() {
    NodeRows r;
    rowOf(r, "VIN_%d", "VIN", 1, 12);
    rowOf(r, "In%d_ngt", "NOISEGATE", 1, 12);
    rowOf(r, "In%d_Gain", "GAIN", 1, 12);
    rowOf(r, "fixdly%d", "DELAY", 1, 12);
    one(r, "MATRIX_1", "MATRIX");
    one(r, "mixer_outall", "MIXER");
    one(r, "ngt_outall", "NOISEGATE");
    one(r, "level_outall", "PEAK-LEVEL");
    one(r, "mixer_analog", "MIXER");
    one(r, "mixer_aux", "MIXER");
    one(r, "mixer_bt", "MIXER");
    one(r, "level_analog", "PEAK-LEVEL");
    one(r, "level_aux", "PEAK-LEVEL");
    one(r, "level_bt", "PEAK-LEVEL");
    chainsOf(r, kChainC, 1, 3);
    rowOf(r, "VOUT_%d", "VOUT", 1, 10);
    return r;
}

Links graphCCpu0Links() {
    Links l;
    for (int n = 1; n <= 12; ++n) {
        link(l, fmt("VIN_%d", n), fmt("In%d_ngt", n));
        link(l, fmt("In%d_ngt", n), fmt("In%d_Gain", n));
        // Unlike B, each input passes through its fixed delay before the matrix.
        link(l, fmt("In%d_Gain", n), fmt("fixdly%d", n));
        link(l, fmt("fixdly%d", n), "MATRIX_1", 0, n - 1);
    }
    sourceMixerLinks(l, 8);
    // Every matrix output r also feeds `mixer_outall` input r, so each of the 10 matrix outputs
    // has two out-bus entries.
    for (int r = 0; r < 10; ++r) {
        // C's chains begin with the delay, so matrix rows 0..2 go to Out1..3_Delay.
        link(l, "MATRIX_1", r < 3 ? fmt("Out%d_Delay", r + 1) : fmt("VOUT_%d", r + 1), r, 0);
        link(l, "MATRIX_1", "mixer_outall", r, r);
    }
    link(l, "mixer_outall", "ngt_outall");
    link(l, "ngt_outall", "level_outall");
    for (int n = 1; n <= 3; ++n)
        chainLinks(l, kChainC, n, fmt("VOUT_%d", n));
    return l;
}

// ---------------------------------------------------------------------------

class BuiltinGraphTest : public ::testing::Test {
protected:
    // The capture is installed before the flow is created, so everything the loaders print can be
    // attached to failure messages.
    void SetUp() override {
        rvk_log_reset();
        log_ = std::make_unique<testlog::LogCapture>();
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
    }
    // The capture is released only after the flow is destroyed and the log is reset.
    void TearDown() override {
        flow_destroy(flow_);
        rvk_log_reset();
        log_.reset();
    }
    // The captured text is appended to failure messages and searched for "cannot find node".
    std::string log() { return log_->text(); }
    // The ASSERT here only returns from this helper. Callers wrap it in `ASSERT_NO_FATAL_FAILURE`
    // so the test stops too.
    void loadFlow(const Graph& g) {
        ASSERT_EQ(flow_load_flowStr(flow_, *g.flowStr), 0) << g.model << "\n" << log();
    }
    void loadBoth(const Graph& g) {
        // If the flow string fails to load, the parameter string is never attempted.
        ASSERT_NO_FATAL_FAILURE(loadFlow(g));
        ASSERT_EQ(flow_load_paramStr(flow_, *g.paramStr), 0) << g.model << "\n" << log();
    }
    // The tests pass `nullptr` for the top level and a core name such as "CPU_0" for that core's
    // level.
    tFlowNode* node(const char* subflow, const char* name) {
        return flow_get_node_byName(flow_, subflow, name);
    }
    template <class T>
    T* config(const char* subflow, const char* name) {
        // A missing node is a non-fatal failure here and yields `nullptr`. Most callers then
        // ASSERT on the result.
        tFlowNode* n = node(subflow, name);
        EXPECT_NE(n, nullptr) << name;
        return n ? static_cast<T*>(flow_node_get_config(n)) : nullptr;
    }

    // The level's nodes in list order against the table rows.
    static void expectNodes(const tSubflowSt& level, const NodeRows& rows) {
        // Checking the count first keeps `rows[i]` in range. The ASSERT inside the walk catches a
        // list longer than `node_count`, and the final check catches a shorter one.
        ASSERT_EQ(level.node_count, static_cast<int>(rows.size())) << level.name;
        size_t i = 0;
        for (tNodeItem* it = level.nodes->first; it; it = it->next, ++i) {
            ASSERT_LT(i, rows.size());
            EXPECT_EQ(it->node->name, rows[i].first) << "line " << i << " of level '" << level.name << "'";
            EXPECT_STREQ(node_type2str(it->node->type), rows[i].second.c_str()) << it->node->name;
        }
        EXPECT_EQ(i, rows.size());
    }

    // Every out-bus entry of the level resolved, the set equal to the table's
    // links, and each mirrored as the target's in-bus entry.
    static void expectLinks(const tSubflowSt& level, const Links& expected) {
        // Builds the actual link set from every out-bus entry. An unresolved entry still enters
        // the set under its target name but skips the mirror check. Since this is a set, repeated
        // identical entries count once.
        Links actual;
        for (tNodeItem* it = level.nodes->first; it; it = it->next) {
            tFlowNode* src = it->node;
            for (int k = 0; k < src->outbus_count; ++k) {
                const tOutBus& bus = src->outbus[k];
                EXPECT_NE(bus.node, nullptr) << src->name << " -> " << bus.target;
                actual.insert({src->name, bus.out, bus.target, bus.in});
                if (!bus.node)
                    continue;
                // The target must hold an in-bus entry naming this exact source node with the same
                // input and output ports.
                bool mirrored = false;
                for (int j = 0; j < bus.node->inbus_count; ++j)
                    mirrored |= bus.node->inbus[j].node == src && bus.node->inbus[j].in == bus.in &&
                                bus.node->inbus[j].out == bus.out;
                EXPECT_TRUE(mirrored) << src->name << " -> " << bus.target << " input " << bus.in;
            }
        }
        // Formats each link as " from#out->to@in", e.g. " In1_ngt#0->mixer_analog@0".
        auto describe = [](const Links& links) {
            std::string text;
            for (auto& [from, out, to, in] : links)
                text += " " + from + "#" + std::to_string(out) + "->" + to + "@" + std::to_string(in);
            return text;
        };
        // The two set differences are reported separately, so a failure names both the links that
        // are absent and the links that were not expected.
        Links missing, extra;
        for (const Link& l : expected)
            if (!actual.count(l))
                missing.insert(l);
        for (const Link& l : actual)
            if (!expected.count(l))
                extra.insert(l);
        EXPECT_TRUE(missing.empty()) << "level '" << level.name << "' lacks" << describe(missing);
        EXPECT_TRUE(extra.empty()) << "level '" << level.name << "' has more:" << describe(extra);
    }

    void expectChannels(const char* subflow, const char* name, int in, int out) {
        tFlowNode* n = node(subflow, name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ(n->in_channels, in) << name;
        EXPECT_EQ(n->out_channels, out) << name;
    }

    // Checks a core node and its level against each other. The level points back to the node and
    // shares its name. Its port lists run VIN_1.. and VOUT_1.. in order, and the node's channel
    // counts equal the level's port counts. For C: CPU_0 has 12/10 and CPU_1 has 10/10.
    void expectSubflow(const char* name, int inputs, int outputs) {
        tFlowNode* cpu = node(nullptr, name);
        ASSERT_NE(cpu, nullptr) << name;
        ASSERT_NE(cpu->subflow, nullptr) << name;
        const tSubflowSt& sub = *cpu->subflow;
        EXPECT_EQ(sub.owner, cpu);
        EXPECT_STREQ(sub.name, name);
        ASSERT_EQ(sub.input_count, inputs) << name;
        ASSERT_EQ(sub.output_count, outputs) << name;
        for (int i = 0; i < inputs; ++i)
            EXPECT_EQ(sub.inputs[i]->name, fmt("VIN_%d", i + 1)) << name;
        for (int i = 0; i < outputs; ++i)
            EXPECT_EQ(sub.outputs[i]->name, fmt("VOUT_%d", i + 1)) << name;
        EXPECT_EQ(cpu->in_channels, inputs) << name;
        EXPECT_EQ(cpu->out_channels, outputs) << name;
    }

    // The matrix record against a table of gains and one of enables, one
    // string of digits per row.
    void expectMatrix(const char* subflow, const char* name, const std::vector<std::string>& gains,
                      const std::vector<std::string>& enables) {
        // Each string is one row and each digit one cell, stored row-major at `c + r * cols`.
        // Column count comes from the first row. Example: graph A row 0 "10001010" expects gain 1
        // at columns 0, 4 and 6 and 0 elsewhere.
        auto* m = config<tMatrixParam>(subflow, name);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->rows, static_cast<int>(gains.size()));
        ASSERT_EQ(m->cols, static_cast<int>(gains[0].size()));
        for (int r = 0; r < m->rows; ++r)
            for (int c = 0; c < m->cols; ++c) {
                EXPECT_FLOAT_EQ(m->gains[c + r * m->cols], gains[r][c] - '0')
                    << name << " row " << r << " col " << c;
                EXPECT_EQ(m->enables[c + r * m->cols], enables[r][c] - '0')
                    << name << " row " << r << " col " << c;
            }
    }

    // The band index must be below `band_count`. The floats are compared with `EXPECT_FLOAT_EQ`'s
    // 4-ULP tolerance, so 0.707f must match the stored value that closely.
    void expectBand(const tPeqParam* peq, int band, int enable, int type, float gain, float q, float freq) {
        ASSERT_NE(peq, nullptr);
        ASSERT_LT(band, peq->band_count);
        const tBqfBand& b = peq->bands[band];
        EXPECT_EQ(b.enable, enable) << "band " << band;
        EXPECT_EQ(b.type, type) << "band " << band;
        EXPECT_FLOAT_EQ(b.gain_dB, gain) << "band " << band;
        EXPECT_FLOAT_EQ(b.Q, q) << "band " << band;
        EXPECT_FLOAT_EQ(b.freq_Hz, freq) << "band " << band;
    }

    // Created in `SetUp` and destroyed in `TearDown`. The round-trip test uses a second flow of
    // its own.
    tFlow* flow_ = nullptr;
    std::unique_ptr<testlog::LogCapture> log_;
};

// ---------------------------------------------------------------------------
// Flow strings.

TEST_F(BuiltinGraphTest, GraphALevelHoldsTheTableNodesAndLinks) {
    ASSERT_NO_FATAL_FAILURE(loadFlow(kGraphA));
    // Graph A has no sub-levels, so all of its nodes sit on the main level.
    EXPECT_EQ(flow_->graph->subflow_count, 0);
    const tSubflowSt& main = flow_->graph->main;
    EXPECT_EQ(main.node_count, 83);
    EXPECT_EQ(main.input_count, 8);
    EXPECT_EQ(main.output_count, 6);
    expectNodes(main, graphANodes());
    expectLinks(main, graphALinks());
    // 8 matrix inputs (six chains plus i7 and i8) against 6 outputs.
    expectChannels(nullptr, "matrix", 8, 6);
    expectChannels(nullptr, "out_mix", 6, 1);
    // The matrix of this graph is not called MATRIX_1.
    EXPECT_EQ(node(nullptr, "MATRIX_1"), nullptr);
    // The capture must hold no "cannot find node" text after the load.
    EXPECT_EQ(log().find("cannot find node"), std::string::npos) << log();
}

// A two-core graph as its tables write it out: top-level inputs and outputs
// (the first core's too; the second core has the outputs on both sides), node
// counts of the levels, the first core's tables, the output chain, and the
// channels of its mixing nodes.
struct TwoCoreGraph {
    const Graph* graph;
    int inputs, outputs;
    int mainNodes, cpu0Nodes, cpu1Nodes;
    // Function pointers, so each test builds its expected tables fresh.
    NodeRows (*cpu0Rows)();
    Links (*cpu0Links)();
    const Stages* chain;
    // Each entry is {node name, input channels, output channels}, checked on CPU_0.
    std::vector<std::tuple<const char*, int, int>> cpu0Channels;
};

// B: 8/8 ports, levels of 18/60/51 nodes. C: 12/10 ports, levels of 24/95/83 nodes. These match
// the counts worked out beside the table builders.
const TwoCoreGraph kTwoCoreGraphs[] = {
    // In1_ngt: graph B's input gates feed two nodes from one output.
    {&kGraphB,
     8,
     8,
     18,
     60,
     51,
     graphBCpu0Nodes,
     graphBCpu0Links,
     &kChainB,
     {{"MATRIX_1", 8, 8},
      {"mixer_analog", 4, 1},
      {"mixer_aux", 2, 1},
      {"mixer_bt", 2, 1},
      {"In1_ngt", 1, 1}}},
    {&kGraphC,
     12,
     10,
     24,
     95,
     83,
     graphCCpu0Nodes,
     graphCCpu0Links,
     &kChainC,
     {{"MATRIX_1", 12, 10}, {"mixer_outall", 10, 1}, {"mixer_analog", 8, 1}}},
};

// Combines the fixture's helpers with a `TwoCoreGraph` parameter.
class TwoCoreGraphTest : public BuiltinGraphTest, public ::testing::WithParamInterface<TwoCoreGraph> {};

TEST_P(TwoCoreGraphTest, LevelsHoldTheTableNodesAndLinks) {
    const TwoCoreGraph& g = GetParam();
    ASSERT_NO_FATAL_FAILURE(loadFlow(*g.graph));
    ASSERT_EQ(flow_->graph->subflow_count, 2);
    const tSubflowSt& main = flow_->graph->main;
    EXPECT_EQ(main.node_count, g.mainNodes);
    EXPECT_EQ(main.input_count, g.inputs);
    EXPECT_EQ(main.output_count, g.outputs);
    expectNodes(main, topNodes(g.inputs, g.outputs));
    expectLinks(main, topLinks(g.inputs, g.outputs));
    // `expectSubflow` asserts that the subflow exists, so the dereferences below are only reached
    // when both cores have one.
    ASSERT_NO_FATAL_FAILURE(expectSubflow("CPU_0", g.inputs, g.outputs));
    ASSERT_NO_FATAL_FAILURE(expectSubflow("CPU_1", g.outputs, g.outputs));

    const tSubflowSt& cpu0 = *node(nullptr, "CPU_0")->subflow;
    const tSubflowSt& cpu1 = *node(nullptr, "CPU_1")->subflow;
    EXPECT_EQ(cpu0.node_count, g.cpu0Nodes);
    EXPECT_EQ(cpu1.node_count, g.cpu1Nodes);
    expectNodes(cpu0, g.cpu0Rows());
    expectLinks(cpu0, g.cpu0Links());
    expectNodes(cpu1, secondCoreNodes(g.outputs, *g.chain));
    expectLinks(cpu1, secondCoreLinks(g.outputs, *g.chain));
    // Only the listed nodes have their channel counts checked.
    for (auto& [name, in, out] : g.cpu0Channels)
        expectChannels("CPU_0", name, in, out);
    EXPECT_EQ(log().find("cannot find node"), std::string::npos) << log();
}

// Names each case after its model, e.g.
// `Builtin/TwoCoreGraphTest.LevelsHoldTheTableNodesAndLinks/QVB440`.
INSTANTIATE_TEST_SUITE_P(Builtin, TwoCoreGraphTest, ::testing::ValuesIn(kTwoCoreGraphs),
                         [](const auto& info) { return std::string(info.param.graph->model); });

// What the product API keeps of graph B: no INPUT, OUTPUT, CPU, noise-gate,
// mixer, peak-level or limiter node and no input gain, both cores in line
// order, ports left out by the walk.
int productKeep(tFlowNodeInfo* info) {
    // Returns 0 to drop a node and 1 to keep it. The walk applies it to every node it visits.
    for (int type :
         {NODE_INPUT, NODE_OUTPUT, NODE_CPU, NODE_NOISEGATE, NODE_MIXER, NODE_PEAK_LEVEL, NODE_LIMITER})
        if (info->type == type)
            return 0;
    // 4 + 4 covers In1_Gain..In8_Gain: B's four analog inputs and its four aux and bt inputs.
    for (int d = 1; d <= 4 + 4; ++d)
        if (fmt("In%d_Gain", d) == info->name)
            return 0;
    return 1;
}

TEST_F(BuiltinGraphTest, GraphBFilteredListIsTheMatrixAndTheOutputChains) {
    ASSERT_NO_FATAL_FAILURE(loadFlow(kGraphB));
    // 1 matrix + 8 chains × 6 kept stages (the limiter is dropped) = 49 names.
    std::vector<std::string> expected = {"MATRIX_1"};
    for (int n = 1; n <= 8; ++n)
        for (const char* stage :
             {"Out%d_Gain", "Out%d_Delay", "Out%d_HPF", "Out%d_LPF", "Out%d_PEQ", "Out%d_Vol"})
            expected.push_back(fmt(stage, n));
    ASSERT_EQ(expected.size(), 49u);

    tFlowNode* nodes[512];
    int count = flow_get_list_recursively_withCheck(flow_, nodes, 512, productKeep);
    ASSERT_EQ(count, 49);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(nodes[i]->name);
    EXPECT_EQ(names, expected);
    // Index 1 is Out1_Gain on CPU_0 and index 48 is Out8_Vol on CPU_1. This shows the walk crosses
    // from the first core's chains 1..3 to the second core's chains 4..8.
    EXPECT_EQ(nodes[1]->level, node(nullptr, "CPU_0")->subflow);
    EXPECT_EQ(nodes[48]->level, node(nullptr, "CPU_1")->subflow);
}

TEST_F(BuiltinGraphTest, FlowStringsRegenerateUnchanged) {
    for (const Graph* g : {&kGraphA, &kGraphB, &kGraphC}) {
        SCOPED_TRACE(g->model);
        ASSERT_NO_FATAL_FAILURE(loadFlow(*g));
        // Written the way the generator writes, so the text comes back as it is.
        std::string first = flow_get_flowStr(flow_);
        // The generated text must equal the built-in one character for character.
        EXPECT_EQ(first, *g->flowStr);
        // Reloading the generated text and regenerating must then return the same text again.
        ASSERT_EQ(flow_load_flowStr(flow_, first.c_str()), 0);
        EXPECT_EQ(std::string(flow_get_flowStr(flow_)), first);
    }
}

// Nothing the loader limits is near its bound: lines under 512 characters,
// 32 fields per flow line and 32 out-bus entries, 32 words per parameter line.
std::vector<std::string> splitAny(const std::string& text, const char* separators) {
    // Runs of separators are skipped, so empty fields vanish. For example, `splitAny("a,,b", ",")`
    // gives {"a", "b"}. An end of npos takes the rest of the text.
    std::vector<std::string> parts;
    for (size_t at = text.find_first_not_of(separators); at != std::string::npos;) {
        size_t end = text.find_first_of(separators, at);
        parts.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(separators, end);
    }
    return parts;
}

TEST_F(BuiltinGraphTest, TextsStayWithinTheLineLimits) {
    for (const Graph* g : {&kGraphA, &kGraphB, &kGraphC}) {
        SCOPED_TRACE(g->model);
        // Splits on CR and LF, so blank lines and CRLF endings add no lines.
        for (const std::string& line : splitAny(*g->flowStr, "\r\n")) {
            EXPECT_LT(line.size(), 512u) << line;
            std::vector<std::string> fields = splitAny(line, ",");
            EXPECT_LE(fields.size(), 32u) << line;
            // Only four-field lines have their third field split on '[', ' ' and ']'. The words
            // counted there are the out-bus entries.
            if (fields.size() == 4) {
                EXPECT_LE(splitAny(fields[2], "[ ]").size(), 32u) << line;
            }
        }
        for (const std::string& line : splitAny(*g->paramStr, "\r\n")) {
            EXPECT_LT(line.size(), 512u) << line;
            EXPECT_LE(splitAny(line, " ").size(), 32u) << line;
        }
    }
}

// ---------------------------------------------------------------------------
// Parameter strings.

TEST_F(BuiltinGraphTest, GraphAParametersLandInTheRecords) {
    ASSERT_NO_FATAL_FAILURE(loadBoth(kGraphA));

    // Hardware channels: i7 and i8 repeat 4 and 5; o1 and o2 share 0.
    const std::vector<std::pair<const char*, int>> channels = {{"i1", 0}, {"i6", 5}, {"i7", 4}, {"i8", 5},
                                                               {"o1", 0}, {"o2", 0}, {"o3", 1}, {"o4", 3},
                                                               {"o5", 2}, {"o6", 4}};
    // Every listed port is also enabled.
    for (auto& [name, channel] : channels) {
        auto* io = config<tIoParam>(nullptr, name);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->channel, channel) << name;
        EXPECT_EQ(io->enable, 1) << name;
    }

    // Row 5 has its single gain at column 5.
    expectMatrix(nullptr, "matrix", {"10001010", "01000101", "00101010", "00010101", "00001010", "00000100"},
                 std::vector<std::string>(6, "11111111"));

    // Three bands: low shelf at 400 Hz, peak at 1200 Hz and high shelf at 4000 Hz, all flat with Q
    // 0.707.
    auto* tone = config<tPeqParam>(nullptr, "In4_tone");
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->enable, 1);
    ASSERT_EQ(tone->band_count, 3);
    expectBand(tone, 0, 1, kLS1, 0, 0.707f, 400);
    expectBand(tone, 1, 1, kPEAK, 0, 0.707f, 1200);
    expectBand(tone, 2, 1, kHS1, 0, 0.707f, 4000);

    auto* meq = config<tPeqParam>(nullptr, "In6_meq");
    ASSERT_NE(meq, nullptr);
    // Of the ten bands, only bands 1 and 8 are sampled.
    ASSERT_EQ(meq->band_count, 10);
    expectBand(meq, 1, 1, kPEAK, 0, 0.707f, 41.7f);
    expectBand(meq, 8, 1, kPEAK, 0, 0.707f, 7188.5f);

    // Band 6 of the output equalisers: 341.4 Hz on output 1 only.
    for (auto [name, freq] : std::vector<std::pair<const char*, float>>{
             {"Out1_PEQ", 341.4f}, {"Out2_PEQ", 341.3f}, {"Out6_PEQ", 341.3f}}) {
        SCOPED_TRACE(name);
        auto* peq = config<tPeqParam>(nullptr, name);
        ASSERT_NE(peq, nullptr);
        EXPECT_EQ(peq->enable, 1);
        // Fifteen bands. Band 14 sits at 15000 Hz on every sampled output.
        ASSERT_EQ(peq->band_count, 15);
        expectBand(peq, 6, 1, kPEAK, 0, 0.707f, freq);
        expectBand(peq, 14, 1, kPEAK, 0, 0.707f, 15000);
    }

    auto* delay = config<tDelayParam>(nullptr, "Out3_Delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->enable, 1);
    EXPECT_FLOAT_EQ(delay->delay_s, 0);
    EXPECT_FLOAT_EQ(delay->max_s, 0.02f);

    // The same node type serves both filters, and `kind` separates them: 1 for the high-pass and 0
    // for the low-pass. Both start at 80 Hz with slope code 3.
    auto* hpf = config<tXoverParam>(nullptr, "Out5_HPF");
    auto* lpf = config<tXoverParam>(nullptr, "Out5_LPF");
    ASSERT_TRUE(hpf && lpf);
    EXPECT_EQ(hpf->kind, 1);
    EXPECT_EQ(lpf->kind, 0);
    for (auto* x : {hpf, lpf}) {
        EXPECT_EQ(x->enable, 1);
        EXPECT_FLOAT_EQ(x->freq_Hz, 80);
        EXPECT_EQ(x->func, 0);
        EXPECT_EQ(x->slope, 3);
    }

    auto* gate = config<tDynParam>(nullptr, "In2_ngt");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->enable, 1);
    EXPECT_FLOAT_EQ(gate->p[0], -90);
    EXPECT_FLOAT_EQ(gate->p[2], 0.05f);
    auto* lmt = config<tDynParam>(nullptr, "Out6_lmt");
    ASSERT_NE(lmt, nullptr);
    EXPECT_FLOAT_EQ(lmt->p[0], 0.005f);
    EXPECT_FLOAT_EQ(lmt->p[1], 0.05f);
    EXPECT_FLOAT_EQ(lmt->p[2], -3);

    // In these tables each mixer input gain is one over the input count: 1/6 ≈ 0.167 here, and
    // 0.25, 0.5, 0.125 and 0.1 in B and C.
    auto* mix = config<tMixerParam>(nullptr, "out_mix");
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputs, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mix->in[i].enable, 1);
        EXPECT_FLOAT_EQ(mix->in[i].gain, 0.167f);
        EXPECT_EQ(mix->in[i].aux, 0);
    }
    auto* rms = config<tRmsLevelParam>(nullptr, "out_rms");
    ASSERT_NE(rms, nullptr);
    EXPECT_EQ(rms->enable, 1);
    EXPECT_FLOAT_EQ(rms->p1, 0.05f);

    auto* gain = config<tGainParam>(nullptr, "In1_Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->enable, 1);
    EXPECT_EQ(gain->mute, 0);
    EXPECT_FLOAT_EQ(gain->min_dB, -90);
    EXPECT_FLOAT_EQ(gain->max_dB, 0);
}

// The 31 graphic-equaliser centres of the 31-band outputs.
const float kCentres31[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                              250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                              3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

TEST_F(BuiltinGraphTest, GraphBParametersLandInTheRecords) {
    ASSERT_NO_FATAL_FAILURE(loadBoth(kGraphB));

    EXPECT_EQ(config<tCpuParam>(nullptr, "CPU_0")->core, 0);
    EXPECT_EQ(config<tCpuParam>(nullptr, "CPU_1")->core, 1);
    // A port's channel is its index minus one, so INPUT_8 and OUTPUT_8 use channel 7.
    EXPECT_EQ(config<tIoParam>(nullptr, "INPUT_8")->channel, 7);
    EXPECT_EQ(config<tIoParam>(nullptr, "OUTPUT_8")->channel, 7);

    // Row 2's column-4 cell is enabled with gain 0.
    expectMatrix(
        "CPU_0", "MATRIX_1",
        {"10001010", "01000101", "00100010", "00010101", "10001010", "01000101", "00101010", "00010101"},
        {"10001010", "01000101", "00101010", "00010101", "10001010", "01000101", "00101010", "00010101"});

    auto* gate = config<tDynParam>("CPU_0", "In7_ngt");
    ASSERT_NE(gate, nullptr);
    // B's aux/bt gate differs from graph A's 0.05.
    EXPECT_FLOAT_EQ(gate->p[2], 0.02f);

    // Samples the first and last chain on each core: 1 and 3 on CPU_0, 4 and 8 on CPU_1.
    for (auto [sub, n] :
         std::vector<std::pair<const char*, int>>{{"CPU_0", 1}, {"CPU_0", 3}, {"CPU_1", 4}, {"CPU_1", 8}}) {
        SCOPED_TRACE(n);
        auto* delay = config<tDelayParam>(sub, fmt("Out%d_Delay", n).c_str());
        ASSERT_NE(delay, nullptr);
        EXPECT_EQ(delay->enable, 1);
        EXPECT_FLOAT_EQ(delay->delay_s, 0);
        EXPECT_FLOAT_EQ(delay->max_s, 1);

        auto* hpf = config<tXoverParam>(sub, fmt("Out%d_HPF", n).c_str());
        auto* lpf = config<tXoverParam>(sub, fmt("Out%d_LPF", n).c_str());
        ASSERT_TRUE(hpf && lpf);
        EXPECT_EQ(hpf->kind, 1);
        EXPECT_FLOAT_EQ(hpf->freq_Hz, 40);
        EXPECT_EQ(hpf->slope, 7);
        EXPECT_EQ(lpf->kind, 0);
        EXPECT_FLOAT_EQ(lpf->freq_Hz, 20000);
        EXPECT_EQ(lpf->slope, 7);

        auto* peq = config<tPeqParam>(sub, fmt("Out%d_PEQ", n).c_str());
        ASSERT_NE(peq, nullptr);
        EXPECT_EQ(peq->enable, 1);
        ASSERT_EQ(peq->band_count, 31);
        // All 31 bands are enabled flat peaks with Q 4.32, centred on the matching `kCentres31`
        // entry.
        for (int b = 0; b < 31; ++b)
            expectBand(peq, b, 1, kPEAK, 0, 4.32f, kCentres31[b]);

        auto* lmt = config<tDynParam>(sub, fmt("Out%d_lmt", n).c_str());
        ASSERT_NE(lmt, nullptr);
        EXPECT_FLOAT_EQ(lmt->p[0], 0.0005f);
        EXPECT_FLOAT_EQ(lmt->p[1], 0.1f);
        EXPECT_FLOAT_EQ(lmt->p[2], -3);
    }

    // Source mixers and their meters: {name, inputs, gain, meter p1, p2}.
    struct Source {
        const char* name;
        int inputs;
        float gain, p1, p2;
    };
    // analog has 4 inputs of 0.25. aux and bt have 2 inputs of 0.5 and share the same meter
    // settings.
    for (const Source& s : {Source{"analog", 4, 0.25f, 0.005f, 0.1f}, Source{"aux", 2, 0.5f, 0.0005f, 0.1f},
                            Source{"bt", 2, 0.5f, 0.0005f, 0.1f}}) {
        SCOPED_TRACE(s.name);
        auto* mix = config<tMixerParam>("CPU_0", ("mixer_" + std::string(s.name)).c_str());
        ASSERT_NE(mix, nullptr);
        ASSERT_EQ(mix->inputs, s.inputs);
        for (int i = 0; i < s.inputs; ++i) {
            EXPECT_EQ(mix->in[i].enable, 1);
            EXPECT_FLOAT_EQ(mix->in[i].gain, s.gain);
        }
        auto* level = config<tLevelParam>("CPU_0", ("level_" + std::string(s.name)).c_str());
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->enable, 1);
        EXPECT_FLOAT_EQ(level->p1, s.p1);
        EXPECT_FLOAT_EQ(level->p2, s.p2);
    }
}

TEST_F(BuiltinGraphTest, GraphCParametersLandInTheRecords) {
    ASSERT_NO_FATAL_FAILURE(loadBoth(kGraphC));

    EXPECT_EQ(config<tIoParam>(nullptr, "INPUT_12")->channel, 11);
    EXPECT_EQ(config<tIoParam>(nullptr, "OUTPUT_10")->channel, 9);

    // Gains equal enables: column r mod 8, then 8 or 9, then 10 or 11.
    const std::vector<std::string> cells = {"100000001010", "010000000101", "001000001010", "000100000101",
                                            "000010001010", "000001000101", "000000101010", "000000010101",
                                            "100000001010", "010000000101"};
    expectMatrix("CPU_0", "MATRIX_1", cells, cells);

    // Checks the first and last of the twelve inputs. Their fixed delays start disabled, at 0 s,
    // with a 0.005 s maximum.
    for (int n : {1, 12}) {
        auto* fix = config<tDelayParam>("CPU_0", fmt("fixdly%d", n).c_str());
        ASSERT_NE(fix, nullptr);
        EXPECT_EQ(fix->enable, 0);
        EXPECT_FLOAT_EQ(fix->delay_s, 0);
        EXPECT_FLOAT_EQ(fix->max_s, 0.005f);
        auto* gate = config<tDynParam>("CPU_0", fmt("In%d_ngt", n).c_str());
        ASSERT_NE(gate, nullptr);
        EXPECT_FLOAT_EQ(gate->p[1], 0.01f);
        EXPECT_FLOAT_EQ(gate->p[2], 0.2f);
    }

    auto* outGate = config<tDynParam>("CPU_0", "ngt_outall");
    ASSERT_NE(outGate, nullptr);
    EXPECT_FLOAT_EQ(outGate->p[0], -93);
    EXPECT_FLOAT_EQ(outGate->p[1], 0.003f);
    EXPECT_FLOAT_EQ(outGate->p[2], 0.5f);
    EXPECT_FLOAT_EQ(outGate->p[3], 0.1f);
    auto* outLevel = config<tLevelParam>("CPU_0", "level_outall");
    ASSERT_NE(outLevel, nullptr);
    EXPECT_FLOAT_EQ(outLevel->p1, 0.005f);
    EXPECT_FLOAT_EQ(outLevel->p2, 0.05f);
    // Only the last input's gain is checked on each mixer.
    for (auto [name, inputs, gain] :
         std::vector<std::tuple<const char*, int, float>>{{"mixer_outall", 10, 0.1f},
                                                          {"mixer_analog", 8, 0.125f},
                                                          {"mixer_aux", 2, 0.5f},
                                                          {"mixer_bt", 2, 0.5f}}) {
        auto* mix = config<tMixerParam>("CPU_0", name);
        ASSERT_NE(mix, nullptr);
        ASSERT_EQ(mix->inputs, inputs) << name;
        EXPECT_FLOAT_EQ(mix->in[inputs - 1].gain, gain) << name;
    }
    // These meter settings differ from graph B's level_bt (0.0005, 0.1).
    EXPECT_FLOAT_EQ(config<tLevelParam>("CPU_0", "level_bt")->p1, 0.02f);
    EXPECT_FLOAT_EQ(config<tLevelParam>("CPU_0", "level_bt")->p2, 0.5f);

    // Samples one chain on CPU_0 (2) and the first and last on CPU_1 (4 and 10).
    for (auto [sub, n] :
         std::vector<std::pair<const char*, int>>{{"CPU_0", 2}, {"CPU_1", 4}, {"CPU_1", 10}}) {
        SCOPED_TRACE(n);
        auto* delay = config<tDelayParam>(sub, fmt("Out%d_Delay", n).c_str());
        auto* phase = config<tDelayParam>(sub, fmt("Out%d_phase", n).c_str());
        ASSERT_TRUE(delay && phase);
        EXPECT_EQ(delay->enable, 1);
        EXPECT_FLOAT_EQ(delay->max_s, 0.03f);
        EXPECT_EQ(phase->enable, 1);
        EXPECT_FLOAT_EQ(phase->max_s, 0.02f);

        auto* peq = config<tPeqParam>(sub, fmt("Out%d_PEQ", n).c_str());
        ASSERT_NE(peq, nullptr);
        // Unlike B, C's output equalisers start disabled, while their bands are still filled in.
        EXPECT_EQ(peq->enable, 0);
        ASSERT_EQ(peq->band_count, 31);
        // Band 2 is 32 Hz and band 30 is 20000 Hz, indices 2 and 30 of `kCentres31`.
        expectBand(peq, 2, 1, kPEAK, 0, 4.32f, 32);
        expectBand(peq, 30, 1, kPEAK, 0, 4.32f, 20000);

        auto* tone = config<tPeqParam>(sub, fmt("Out%d_tone", n).c_str());
        ASSERT_NE(tone, nullptr);
        EXPECT_EQ(tone->enable, 0);
        // Five bands: the three tone bands of graph A (with Q 0.5 on the peak), plus two `kHS2`
        // bands at 500 and 3500 Hz.
        ASSERT_EQ(tone->band_count, 5);
        expectBand(tone, 0, 1, kLS1, 0, 0.707f, 400);
        expectBand(tone, 1, 1, kPEAK, 0, 0.5f, 1200);
        expectBand(tone, 2, 1, kHS1, 0, 0.707f, 4000);
        expectBand(tone, 3, 1, kHS2, 0, 0.707f, 500);
        expectBand(tone, 4, 1, kHS2, 0, 0.707f, 3500);

        auto* hpf = config<tXoverParam>(sub, fmt("Out%d_HPF", n).c_str());
        ASSERT_NE(hpf, nullptr);
        EXPECT_FLOAT_EQ(hpf->freq_Hz, 40);
        EXPECT_EQ(hpf->slope, 7);

        auto* lmt = config<tDynParam>(sub, fmt("Out%d_lmt", n).c_str());
        ASSERT_NE(lmt, nullptr);
        EXPECT_FLOAT_EQ(lmt->p[0], 0.0005f);
        EXPECT_FLOAT_EQ(lmt->p[1], 0.2f);
        EXPECT_FLOAT_EQ(lmt->p[2], -4.8f);

        auto* vol = config<tGainParam>(sub, fmt("Out%d_Vol", n).c_str());
        ASSERT_NE(vol, nullptr);
        EXPECT_EQ(vol->enable, 1);
        EXPECT_FLOAT_EQ(vol->min_dB, -90);
    }
}

// Load, generate, load into a fresh flow, generate: the same text, for both
// strings; and the generated parameter string keeps one line per text line.
TEST_F(BuiltinGraphTest, ParameterStringsReachAFixedPoint) {
    for (const Graph* g : {&kGraphA, &kGraphB, &kGraphC}) {
        SCOPED_TRACE(g->model);
        ASSERT_NO_FATAL_FAILURE(loadBoth(*g));
        // Both texts are copied into strings before the second flow is created.
        std::string flowText = flow_get_flowStr(flow_);
        std::string first = flow_get_paramStr(flow_);

        // A new flow, so the second load starts from an empty state.
        tFlow* again = flow_create(".", 256);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(flow_load_flowStr(again, flowText.c_str()), 0);
        EXPECT_EQ(flow_load_paramStr(again, first.c_str()), 0) << log();
        EXPECT_EQ(std::string(flow_get_flowStr(again)), flowText);
        EXPECT_EQ(std::string(flow_get_paramStr(again)), first);
        flow_destroy(again);

        // Counts '\n' characters only, so a final line without a newline is not counted. Both
        // sides use the same rule.
        auto lines = [](const std::string& text) {
            int n = 0;
            for (char ch : text)
                n += ch == '\n';
            return n;
        };
        // The generated parameter text must have as many lines as the built-in text, not merely be
        // stable.
        EXPECT_EQ(lines(first), lines(*g->paramStr));
    }
}

}  // namespace
