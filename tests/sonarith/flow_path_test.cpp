/*
 * Checks path search over a flow graph and the frequency response summed along a path.
 * flow_gen_path follows out-bus links from one node to another and keeps each route that reaches
 * the target as a branch text. flow_get_path_nodeList and flow_get_path_freqResp then read the
 * path. The response adds each node's dB curve along a branch and sums branches by amplitude, over
 * the range set by flow_set_freqResp_range before the path was made. The fixture gives each test a
 * fresh flow and a captured log, and add and link build graphs by hand. The tests pin loops,
 * OUTPUT ends, the sub-flow boundary, 126 hops, 32 branches, allocation failures and a golden
 * curve.
 */
#include "sonarith/flow_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/rvk_log.h"

namespace {

// Every test node sits at the origin; positions play no part in paths.
const float kAt[2] = {0.0f, 0.0f};

// Overlapping matches count too, since the search resumes one character after each hit.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class FlowPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is reset before capture starts, so output from earlier tests is not seen.
        rvk_log_reset();
        log_ = std::make_unique<testlog::LogCapture>();
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
    }
    void TearDown() override {
        // Allocation is restored first, so flow_destroy runs with allocation working even if a
        // test left failures armed.
        sonarith::failAllocationAfter(-1);
        flow_destroy(flow_);
        rvk_log_reset();
        log_.reset();
    }
    std::string console() { return log_->text(); }
    // A null parent puts the node on the main level; a node as parent puts it in that node's
    // sub-flow.
    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        tFlowNode* node = flow_add_node(flow_, type, name, kAt, parent, 0);
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    // Builds a link by node names and attaches it to from's out-bus list. out picks the output of
    // from, and in picks the input of to.
    void link(tFlowNode* from, int out, tFlowNode* to, int in) {
        tFlowLink l = {};
        std::snprintf(l.source, sizeof l.source, "%s", from->name);
        l.out = out;
        std::snprintf(l.target, sizeof l.target, "%s", to->name);
        l.in = in;
        ASSERT_EQ(flow_node_add_outbus(from, &l), 0) << from->name << "->" << to->name;
    }
    // Copies the branch texts. Each character is the index of the out-bus link taken from one
    // node, with a closing '0' for the end node: "100" is link 1 from A, link 0 from B, then C.
    static std::vector<std::string> branches(const tFlowPath* path) {
        std::vector<std::string> texts;
        for (int i = 0; i < path->branch_count; ++i)
            texts.push_back(path->branches[i]);
        return texts;
    }
    static tGainParam* gain(tFlowNode* node) { return static_cast<tGainParam*>(flow_node_get_config(node)); }
    static tMixerParam* mixer(tFlowNode* node) {
        return static_cast<tMixerParam*>(flow_node_get_config(node));
    }
    // The buffer holds at least one float, prefilled with 99, so a path with 0 points still passes
    // a valid pointer; it is cut to the real point count after the call.
    std::vector<float> response(tFlowPath* path) {
        std::vector<float> out(path->points > 0 ? path->points : 1, 99.0f);
        EXPECT_EQ(flow_get_path_freqResp(path, out.data()), 0);
        out.resize(path->points);
        return out;
    }

    tFlow* flow_ = nullptr;
    std::unique_ptr<testlog::LogCapture> log_;
};

// A links to the dead end X through link 0 and to B through link 1; B to C.
// S feeds the mixer M through P1 (input 0) and P2 (input 1).
TEST_F(FlowPathTest, BranchTextsAndNodeLists) {
    tFlowNode* a = add("GAIN", "A");
    tFlowNode* x = add("GAIN", "X");
    tFlowNode* b = add("GAIN", "B");
    tFlowNode* c = add("GAIN", "C");
    link(a, 0, x, 0);
    link(a, 0, b, 0);
    link(b, 0, c, 0);
    tFlowNode* s = add("GAIN", "S");
    tFlowNode* p1 = add("GAIN", "P1");
    tFlowNode* p2 = add("GAIN", "P2");
    tFlowNode* m = add("MIXER", "M");
    ASSERT_EQ(m->in_channels, 2);
    link(s, 0, p1, 0);
    link(s, 0, p2, 0);
    link(p1, 0, m, 0);
    link(p2, 0, m, 1);

    struct Case {
        tFlowNode* from;
        tFlowNode* to;
        std::vector<std::string> texts;
    } cases[] = {
        {a, c, {"100"}}, {a, b, {"10"}}, {a, a, {"0"}}, {s, m, {"000", "100"}}, {s, p2, {"10"}},
    };
    // a->a is a one-node path with text "0". S reaches M twice, first through P1 (link 0) and then
    // through P2 (link 1).
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.from->name) + "->" + k.to->name);
        tFlowPath* path = flow_gen_path(flow_, k.from, k.to);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->from, k.from);
        EXPECT_EQ(path->to, k.to);
        EXPECT_EQ(branches(path), k.texts);
        EXPECT_EQ(flow_free_path(path), 0);
    }

    // No branch leads backwards or out of a dead end.
    EXPECT_EQ(flow_gen_path(flow_, c, a), nullptr);
    EXPECT_EQ(flow_gen_path(flow_, x, c), nullptr);
    // P1 and P2 are siblings: neither has a link to the other.
    EXPECT_EQ(flow_gen_path(flow_, p1, p2), nullptr);

    tFlowPath* path = flow_gen_path(flow_, s, m);
    ASSERT_NE(path, nullptr);
    tFlowNode* nodes[8] = {};
    // The node list takes each node once, in branch order: S, P1 and M from the first branch, then
    // only P2 from the second.
    EXPECT_EQ(flow_get_path_nodeList(path, nodes, 8), 4);
    EXPECT_EQ(std::vector<tFlowNode*>(nodes, nodes + 4), (std::vector<tFlowNode*>{s, p1, m, p2}));
    // Each branch is logged as it is found.
    EXPECT_NE(console().find("branch:000\nbranch:100\n"), std::string::npos);
    tFlowNode* two[3] = {};
    // A limit of 2 truncates the list and leaves the rest of the array untouched; a limit of 0
    // writes nothing.
    EXPECT_EQ(flow_get_path_nodeList(path, two, 2), 2);
    EXPECT_EQ(two[0], s);
    EXPECT_EQ(two[1], p1);
    EXPECT_EQ(two[2], nullptr);
    EXPECT_EQ(flow_get_path_nodeList(path, two, 0), 0);
    EXPECT_EQ(flow_get_path_nodeList(nullptr, two, 2), ERR_FAIL);
    flow_free_path(path);
}

TEST_F(FlowPathTest, NullArgumentsAndStubs) {
    tFlowNode* a = add("GAIN", "A");
    // A null flow, start or end node yields no path. The other calls report -1 for a null flow or
    // path.
    EXPECT_EQ(flow_gen_path(nullptr, a, a), nullptr);
    EXPECT_EQ(flow_gen_path(flow_, nullptr, a), nullptr);
    EXPECT_EQ(flow_gen_path(flow_, a, nullptr), nullptr);
    EXPECT_EQ(flow_free_path(nullptr), ERR_FAIL);
    float out[1];
    EXPECT_EQ(flow_get_path_freqResp(nullptr, out), -1);
    EXPECT_EQ(flow_set_freqResp_range(nullptr, 20, 20000, 10), -1);
    EXPECT_EQ(flow_get_all_freqResp(nullptr), -1);
    EXPECT_EQ(flow_circle_check(), 0);
    EXPECT_EQ(flow_get_all_freqResp(flow_), 0);
    EXPECT_NE(console().find("TODO: not finished yet\n"), std::string::npos);
}

// An OUTPUT node ends a branch even when it has links; a SUBFLOW node on the
// main level is passed at 0 dB, and the search never enters the sub-flow.
TEST_F(FlowPathTest, OutputNodesAndSubflowBoundary) {
    tFlowNode* in = add("INPUT", "In1");
    tFlowNode* sub = add("SUBFLOW", "SUB");
    tFlowNode* g = add("GAIN", "G");
    tFlowNode* out = add("OUTPUT", "Out1");
    tFlowNode* after = add("GAIN", "After");
    // SUB and Out1 get one input and one output, so the links below can use index 0 on them.
    ASSERT_EQ(flow_node_set_channel(sub, 1, 1), 0);
    ASSERT_EQ(flow_node_set_channel(out, 1, 1), 0);
    link(in, 0, sub, 0);
    link(sub, 0, g, 0);
    link(g, 0, out, 0);
    link(out, 0, after, 0);
    tFlowNode* vin = add("VIN", "vin", sub);
    tFlowNode* inner = add("GAIN", "Inner", sub);
    tFlowNode* vout = add("VOUT", "vout", sub);
    link(vin, 0, inner, 0);
    link(inner, 0, vout, 0);
    gain(g)->enable = 1;
    gain(g)->gain_dB = -3.0f;
    gain(inner)->enable = 1;
    gain(inner)->gain_dB = 20.0f;
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, 3), 0);

    // Out1 ends the branch, so After cannot be reached through it. The search neither steps into
    // SUB's nodes nor leads out of them.
    EXPECT_EQ(flow_gen_path(flow_, in, after), nullptr);
    EXPECT_EQ(flow_gen_path(flow_, in, inner), nullptr);
    EXPECT_EQ(flow_gen_path(flow_, vout, g), nullptr);

    tFlowPath* path = flow_gen_path(flow_, in, out);
    ASSERT_NE(path, nullptr);
    // Four nodes: In1, SUB, G and Out1. G's -3 dB is the whole response, since SUB counts as 0 dB
    // despite Inner's +20.
    EXPECT_EQ(branches(path), std::vector<std::string>{"0000"});
    for (float v : response(path))
        EXPECT_FLOAT_EQ(v, -3.0f);
    EXPECT_NE(console().find("[In1]->[SUB:0]->[G:0]->[Out1]\n"), std::string::npos);
    flow_free_path(path);

    // Inside the sub-flow the same search works, and Inner's 20 dB shows.
    path = flow_gen_path(flow_, vin, vout);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(branches(path), std::vector<std::string>{"000"});
    for (float v : response(path))
        EXPECT_FLOAT_EQ(v, 20.0f);
    flow_free_path(path);
}

// Loops: the search does not walk a node twice on one branch, so it ends; the
// branches that leave the loop still count.
TEST_F(FlowPathTest, CyclesEndTheSearch) {
    tFlowNode* a = add("MIXER", "A");
    tFlowNode* b = add("GAIN", "B");
    tFlowNode* c = add("GAIN", "C");
    tFlowNode* self = add("MIXER", "Self");
    tFlowNode* far = add("GAIN", "Far");
    link(a, 0, b, 0);
    link(b, 0, a, 0);
    link(self, 0, self, 0);
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, 2), 0);

    // A and B lead only to each other, so the search stops at the loop and logs it.
    EXPECT_EQ(flow_gen_path(flow_, a, c), nullptr);
    EXPECT_NE(console().find("[ERR] Loop at [A] in path: [A]->[C]\n"), std::string::npos);
    // Self links only to itself, so Far is never reached.
    EXPECT_EQ(flow_gen_path(flow_, self, far), nullptr);

    link(b, 0, c, 0);
    tFlowPath* path = flow_gen_path(flow_, a, c);
    ASSERT_NE(path, nullptr);
    // With B->C added, the route is link 0 from A to B, then B's link 1 to C, since B's link 0
    // goes back to A.
    EXPECT_EQ(branches(path), std::vector<std::string>{"010"});
    // The response length follows the range's point count, 2 here.
    EXPECT_EQ(response(path).size(), 2u);
    flow_free_path(path);

    // The loop's own closing link is a branch when it ends at `to`.
    path = flow_gen_path(flow_, b, a);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(branches(path), std::vector<std::string>{"00"});
    flow_free_path(path);
}

// A chain of 128 nodes: the last one lies 127 hops away, one more than a
// branch text holds.
TEST_F(FlowPathTest, DepthLimit) {
    std::vector<tFlowNode*> chain;
    for (int i = 0; i < 128; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%d", i);
        chain.push_back(add("GAIN", name));
        gain(chain.back())->enable = 1;
        gain(chain.back())->gain_dB = 0.25f;
        if (i > 0)
            link(chain[i - 1], 0, chain[i], 0);
    }
    ASSERT_EQ(flow_set_freqResp_range(flow_, 100, 1000, 4), 0);

    // N0 to N126 is 126 hops and 127 nodes, the deepest path accepted. Each enabled node adds its
    // 0.25 dB: 127 * 0.25 = 31.75 dB.
    tFlowPath* path = flow_gen_path(flow_, chain[0], chain[126]);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->branch_count, 1);
    EXPECT_EQ(std::string(path->branches[0]), std::string(127, '0'));
    for (float v : response(path))
        EXPECT_NEAR(v, 127 * 0.25f, 1e-4);
    tFlowNode* nodes[130];
    EXPECT_EQ(flow_get_path_nodeList(path, nodes, 130), 127);
    EXPECT_EQ(nodes[126], chain[126]);
    flow_free_path(path);

    // N127 is one hop deeper and is refused with a single log line. Starting from N1 brings it
    // back to 126 hops.
    EXPECT_EQ(flow_gen_path(flow_, chain[0], chain[127]), nullptr);
    EXPECT_EQ(countOf(console(), "[ERR] Path deeper than 126 hops: [N0]->[N127]\n"), 1);
    path = flow_gen_path(flow_, chain[1], chain[127]);
    ASSERT_NE(path, nullptr);
    flow_free_path(path);
}

// Six stages of two parallel nodes give 64 branches; the first 32 count.
TEST_F(FlowPathTest, AtMost32Branches) {
    tFlowNode* prev = add("GAIN", "J0");
    for (int stage = 1; stage <= 6; ++stage) {
        char name[16];
        std::snprintf(name, sizeof name, "U%d", stage);
        tFlowNode* up = add("GAIN", name);
        std::snprintf(name, sizeof name, "D%d", stage);
        tFlowNode* down = add("GAIN", name);
        std::snprintf(name, sizeof name, "J%d", stage);
        tFlowNode* join = add("MIXER", name);
        // Each stage forks prev into U (link index 0) and D (link index 1), then joins them on the
        // mixer's inputs 0 and 1.
        link(prev, 0, up, 0);
        link(prev, 0, down, 0);
        link(up, 0, join, 0);
        link(down, 0, join, 1);
        // Unity mixer factors keep every branch at 0 dB, so the 32 kept branches sum to 20 *
        // log10(32), about 30.10 dB.
        mixer(join)->in[0].gain = 1.0f;
        mixer(join)->in[1].gain = 1.0f;
        prev = join;
    }
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, 5), 0);
    tFlowPath* path = flow_gen_path(flow_, flow_get_node_byName(flow_, nullptr, "J0"), prev);
    ASSERT_NE(path, nullptr);
    // Branches are taken link 0 before link 1 at each fork, so the 32 kept all pass through U1 at
    // the first fork.
    EXPECT_EQ(path->branch_count, 32);
    EXPECT_STREQ(path->branches[0], "0000000000000");
    // The 32nd branch takes U1 and then D at every later stage: J0 0, U1 0, J1 1, D2 0, and so on
    // to J5 1, D6 0, J6 0.
    EXPECT_STREQ(path->branches[31], "0010101010100");
    EXPECT_NE(console().find("[ERR] Too much branches for this path: [J0]->[J6]\n"), std::string::npos);
    // 32 equal branches of 0 dB add up by amplitude.
    for (float v : response(path))
        EXPECT_NEAR(v, 20.0 * std::log10(32.0), 1e-4);
    flow_free_path(path);
}

// The mixer input a branch arrives at decides the mixer's contribution.
TEST_F(FlowPathTest, ParallelBranchesAndMixerGains) {
    tFlowNode* s = add("GAIN", "S");
    tFlowNode* p1 = add("GAIN", "P1");
    tFlowNode* p2 = add("GAIN", "P2");
    tFlowNode* m = add("MIXER", "M");
    link(s, 0, p1, 0);
    link(s, 0, p2, 0);
    link(p1, 0, m, 0);
    link(p2, 0, m, 1);
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, 3), 0);
    tMixerParam* mix = mixer(m);
    ASSERT_EQ(mix->inputs, 2);

    // six is 20 * log10(2), about 6.02 dB: two unit branches add to amplitude 2.
    const double six = 20.0 * std::log10(2.0);
    struct Case {
        const char* what;
        int enable0;
        float gain0;
        int enable1;
        float gain1;
        double expected;
    } cases[] = {
        {"both 0 dB", 1, 1.0f, 1, 1.0f, six},
        {"inputs off count as 0 dB", 0, 0.0f, 0, 0.0f, six},
        {"half and half", 1, 0.5f, 1, 0.5f, six - six},
        {"one silent", 1, 1.0f, 1, 0.0f, 0.0},
        {"a negative factor by its size", 1, -0.5f, 1, 0.5f, 0.0},
        {"both silent", 1, 0.0f, 1, 0.0f, -200.0 + six},
        {"both negative zero", 1, -0.0f, 1, -1e-30f, -200.0 + six},
    };
    // Branches add by amplitude after taking the size of each mixer factor: 0.5 + 0.5 = 1 gives 0
    // dB, and so does |-0.5| + 0.5. A disabled input counts as factor 1. A silent branch floors at
    // -200 dB rather than minus infinity, so two silent ones give -200 + 6.02 dB, also for -0.0
    // and -1e-30.
    tFlowPath* path = flow_gen_path(flow_, s, m);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->branch_count, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mix->in[0] = {k.enable0, k.gain0, 0};
        mix->in[1] = {k.enable1, k.gain1, 0};
        for (float v : response(path)) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_NEAR(v, k.expected, 1e-3);
        }
    }
    flow_free_path(path);

    // One branch through input 1 at 0.5: about -6.02 dB; a silent input stays finite.
    path = flow_gen_path(flow_, p2, m);
    ASSERT_NE(path, nullptr);
    mix->in[1] = {1, 0.5f, 0};
    for (float v : response(path))
        EXPECT_NEAR(v, -six, 1e-4);
    mix->in[1] = {1, 0.0f, 0};
    for (float v : response(path))
        EXPECT_FLOAT_EQ(v, -200.0f);
    // A record narrower than the link (the graph was edited) adds nothing.
    mix->inputs = 1;
    for (float v : response(path))
        EXPECT_FLOAT_EQ(v, 0.0f);
    mix->inputs = 2;
    flow_free_path(path);
}

TEST_F(FlowPathTest, RangeAndPointCount) {
    tFlowNode* x = add("XOVER", "X");
    auto* xo = static_cast<tXoverParam*>(flow_node_get_config(x));
    *xo = {1, 0, 1000.0f, 0, 1};

    // Before a range is set: 0 points, empty curves, nothing written.
    tFlowPath* path = flow_gen_path(flow_, x, x);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->points, 0);
    EXPECT_EQ(path->low, 0.0f);
    float untouched = 7.0f;
    EXPECT_EQ(flow_get_path_freqResp(path, &untouched), 0);
    EXPECT_EQ(untouched, 7.0f);
    flow_free_path(path);

    // A range set later is copied into paths made afterwards only.
    ASSERT_EQ(flow_set_freqResp_range(flow_, 1000, 20000, 1), 0);
    path = flow_gen_path(flow_, x, x);
    ASSERT_NE(path, nullptr);
    // A count of 1 puts the single point at the low end, 1000 Hz, which is the crossover's corner.
    EXPECT_EQ(path->points, 1);
    EXPECT_EQ(path->low, 1000.0f);
    EXPECT_EQ(path->high, 20000.0f);
    // Butterworth 12 dB low-pass at its own corner: -3.01 dB (Q 0.707).
    std::vector<float> one = response(path);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0], 20.0 * std::log10(0.707), 0.01);
    flow_free_path(path);

    // The setter accepts a negative count, but paths made from it carry 0 points.
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, -5), 0);
    path = flow_gen_path(flow_, x, x);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->points, 0);
    flow_free_path(path);
}

TEST_F(FlowPathTest, CurveFunctionsEdgeCases) {
    const int n = 9;
    std::vector<float> out(n, 5.0f);
    // With these settings the curve is flat: every prefilled 5 is overwritten with 0.
    tXoverParam xo = {1, 2, 1000.0f, 0, 3};
    EXPECT_EQ(xover_gen_freqResp_curv(nullptr, &xo, 20, 20000, n, out.data()), 0);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    // A family the designer refuses is flat too.
    xo = {1, 0, 1000.0f, 9, 3};
    out.assign(n, 5.0f);
    EXPECT_EQ(xover_gen_freqResp_curv(nullptr, &xo, 20, 20000, n, out.data()), 0);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);

    tBqfBand bands[3] = {{0, BQF_PEAK, 12.0f, 1.0f, 1000.0f},
                         {1, BQF_PEAK, 12.0f, 1.0f, 24000.0f},
                         {1, BQF_PEAK, 12.0f, 0.0f, 1000.0f}};
    // Band 0 is off, band 1 sits at 24000 Hz and band 2 has Q 0. With these bands the curve stays
    // flat, and every point is overwritten with 0.
    tPeqParam peq = {1, 3, bands};
    out.assign(n, 5.0f);
    EXPECT_EQ(peq_gen_freqResp_curv(&peq, 20, 20000, n, out.data()), 0);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    // One point sits at the low end: a +12 dB peak at 1000 Hz gives +12 dB there.
    bands[0].enable = 1;
    float at = 0.0f;
    EXPECT_EQ(peq_gen_freqResp_curv(&peq, 1000, 20000, 1, &at), 0);
    EXPECT_NEAR(at, 12.0f, 1e-3);

    // failAllocationAfter(k) lets k allocations through. The crossover fails on its first
    // allocation, the PEQ on its first or second, and each returns -1 and logs; the two messages
    // differ by one blank.
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(xover_gen_freqResp_curv(nullptr, &xo, 20, 20000, n, out.data()), -1);
    sonarith::failAllocationAfter(1);
    EXPECT_EQ(peq_gen_freqResp_curv(&peq, 20, 20000, n, out.data()), -1);
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(peq_gen_freqResp_curv(&peq, 20, 20000, n, out.data()), -1);
    sonarith::failAllocationAfter(-1);
    const std::string text = console();
    EXPECT_NE(text.find("[xover_gen_freqResp_curv]["), std::string::npos);
    EXPECT_NE(text.find("] rvk_malloc failed\n"), std::string::npos);
    EXPECT_NE(text.find("[peq_gen_freqResp_curv]["), std::string::npos);
    EXPECT_NE(text.find("]rvk_malloc failed\n"), std::string::npos);
}

TEST_F(FlowPathTest, AllocationFailures) {
    tFlowNode* a = add("GAIN", "A");
    tFlowNode* b = add("GAIN", "B");
    link(a, 0, b, 0);
    ASSERT_EQ(flow_set_freqResp_range(flow_, 20, 20000, 8), 0);
    struct Case {
        int succeed;
        const char* message;
    } cases[] = {
        {0, nullptr},
        {1, nullptr},
        {2, "path branch tag alloc failed\n\n\r"},
        {3, "path branch RespMagdB alloc failed\n\n\r"},
    };
    // Each case lets k allocations succeed. A failure at any of the first four makes flow_gen_path
    // return null, and the third and fourth failures log which buffer they were for.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.succeed);
        sonarith::failAllocationAfter(k.succeed);
        EXPECT_EQ(flow_gen_path(flow_, a, b), nullptr);
        sonarith::failAllocationAfter(-1);
        if (k.message) {
            EXPECT_NE(console().find(k.message), std::string::npos);
        }
    }
    tFlowPath* path = flow_gen_path(flow_, a, b);
    ASSERT_NE(path, nullptr);
    // A curve function that cannot allocate adds nothing for its node.
    gain(a)->enable = 1;
    gain(a)->gain_dB = 2.0f;
    sonarith::failAllocationAfter(0);
    for (float v : response(path))
        EXPECT_FLOAT_EQ(v, 2.0f);
    sonarith::failAllocationAfter(-1);
    flow_free_path(path);
}

// In -> PEQ -> high-pass -> low-pass -> gain -> mixer input 1 -> Out against
// the same cascade designed and evaluated with scipy.
TEST_F(FlowPathTest, ChainResponseMatchesGolden) {
    // The golden file holds setting lines keyed peq, xover, gain and mixer, each applied to the
    // graph as it is read. Grid lines give low, high and n, and each is followed by n lines of
    // frequency and expected dB.
    std::ifstream file(std::string(TEST_DATA_DIR) + "/path_golden.txt");
    ASSERT_TRUE(file.good());
    tFlowNode* in = add("INPUT", "In1");
    tFlowNode* peqNode = add("PEQ", "Eq");
    tFlowNode* hpf = add("XOVER", "Hpf");
    tFlowNode* lpf = add("XOVER", "Lpf");
    tFlowNode* g = add("GAIN", "G");
    tFlowNode* m = add("MIXER", "M");
    tFlowNode* out = add("OUTPUT", "Out1");
    tFlowNode* side = add("GAIN", "Side");
    // In feeds Side on link 0 and the PEQ on link 1, so the branch texts are "0000" through Side
    // and "1000000" through the chain.
    link(in, 0, side, 0);
    link(in, 0, peqNode, 0);
    link(peqNode, 0, hpf, 0);
    link(hpf, 0, lpf, 0);
    link(lpf, 0, g, 0);
    link(g, 0, m, 1);
    link(side, 0, m, 0);
    link(m, 0, out, 0);
    auto* peq = static_cast<tPeqParam*>(flow_node_get_config(peqNode));
    // The node's band array is freed and nulled so am_peq_set_default can supply six default
    // bands. Those bands are switched off until the file sets them.
    std::free(peq->bands);
    peq->bands = nullptr;
    ASSERT_EQ(am_peq_set_default(&peqNode->module, 1, 6), 0);
    peq->enable = 1;
    for (int i = 0; i < peq->band_count; ++i)
        peq->bands[i].enable = 0;
    tXoverParam* xovers[2] = {static_cast<tXoverParam*>(flow_node_get_config(hpf)),
                              static_cast<tXoverParam*>(flow_node_get_config(lpf))};
    // The side branch enters the mixer through an input of gain 0: silence.
    mixer(m)->in[0] = {1, 0.0f, 0};

    std::string line;
    int bands = 0, xo = 0, grids = 0;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "peq") {
            tBqfBand& band = peq->bands[bands++];
            words >> band.enable >> band.type >> band.gain_dB >> band.Q >> band.freq_Hz;
        } else if (key == "xover") {
            // The first xover line configures Hpf and the second configures Lpf.
            tXoverParam& x = *xovers[xo++];
            x.enable = 1;
            words >> x.kind >> x.func >> x.slope >> x.freq_Hz;
        } else if (key == "gain") {
            gain(g)->enable = 1;
            words >> gain(g)->gain_dB;
        } else if (key == "mixer") {
            mixer(m)->in[1].enable = 1;
            words >> mixer(m)->in[1].gain;
        } else if (key == "grid") {
            float low, high;
            int n;
            words >> low >> high >> n;
            SCOPED_TRACE(line);
            // Each grid builds a fresh path, since a path copies the range only when it is made.
            ASSERT_EQ(flow_set_freqResp_range(flow_, low, high, n), 0);
            tFlowPath* path = flow_gen_path(flow_, in, out);
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(branches(path), (std::vector<std::string>{"0000", "1000000"}));
            std::vector<float> resp = response(path);
            for (int j = 0; j < n; ++j) {
                ASSERT_TRUE(std::getline(file, line));
                double f, dB;
                std::istringstream(line) >> f >> dB;
                // Two branches: the silent one is 200 dB below and adds nothing visible.
                EXPECT_NEAR(resp[j], dB, 0.01 + 1e-4 * std::fabs(dB)) << "at " << f << " Hz";
            }
            flow_free_path(path);
            ++grids;
        }
    }
    // All six bands, both crossovers and two grids must have been read, so a truncated file fails.
    EXPECT_EQ(bands, 6);
    EXPECT_EQ(xo, 2);
    EXPECT_EQ(grids, 2);
}

}  // namespace
