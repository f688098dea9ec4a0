/*
 * Computes the magnitude response between two nodes of a flow. flow_gen_path searches depth-first
 * from one node along resolved out-bus links and records every route that reaches the other as a
 * tag string of link indices, each with its own curve buffer. flow_get_path_freqResp then walks
 * each tag, adds the dB response of every gain, crossover, PEQ and mixer node on it, and sums the
 * branches as amplitudes. The frequency grid comes from flow_set_freqResp_range and is read when
 * the path is made; flow_free_path releases a path.
 */
#include "sonarith/flow_path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sonarith/bqf_design.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/rvk_log.h"
#include "sonarith/xover_design.h"

namespace {

constexpr const char* kSrc = "sonarith_ext";

// What silence reads as: a mixer input at gain 0, or branches that sum to
// nothing, must not put -inf (or NaN after a sum) into a curve.
constexpr float kSilence_dB = -200.0f;
constexpr double kSilenceAmplitude = 1e-10;  // 10^(kSilence_dB / 20)

float* allocCurve(int points) {
    return static_cast<float*>(sonarith::zalloc(sizeof(float) * static_cast<size_t>(points)));
}

// The log-spaced grid from low to high; a single point sits at low (the step
// over points - 1 would divide by zero).
void logGrid(float low, float high, int points, float* freqs) {
    const double lo = std::log10(static_cast<double>(low));
    // With low 20, high 20000 and 4 points, log10 runs from 1.30 to 4.30 in steps of 1, giving 20,
    // 200, 2000 and 20000 Hz.
    const double step = points > 1 ? (std::log10(static_cast<double>(high)) - lo) / (points - 1) : 0.0;
    for (int j = 0; j < points; ++j)
        freqs[j] = static_cast<float>(std::pow(10.0, lo + j * step));
}

void addCurve(float* curve, const float* add, int points) {
    for (int j = 0; j < points; ++j) {
        float v = add[j];
        // Only -inf is replaced, so a sum of section responses stays finite where one section is
        // silent.
        if (std::isinf(v) && v < 0)
            v = kSilence_dB;
        curve[j] += v;
    }
}

float amplitudeToDb(double amplitude) {
    amplitude = std::fabs(amplitude);
    // An amplitude of 0.5 gives -6.02 dB, and anything at or below 1e-10, including 0, gives -200
    // dB. The sign is dropped first.
    return amplitude > kSilenceAmplitude ? static_cast<float>(20.0 * std::log10(amplitude)) : kSilence_dB;
}

// The search state of one flow_gen_path: the branch text being built and the
// nodes on it, so a loop back onto the branch is seen.
struct PathSearch {
    tFlowPath* path;
    // tag[d] is the character of the link taken at depth d and onBranch[d] the node there; only
    // entries below the current depth count.
    char tag[FLOW_PATH_TAG_SIZE];
    tFlowNode* onBranch[FLOW_PATH_TAG_SIZE];
    // Set once the branch table is full; it stops all further search.
    bool full;
    // Each of these errors is printed at most once per search.
    bool loopReported;
    bool depthReported;
};

// Copies tag[0..depth] into a string one byte longer, whose last byte stays zero as the
// terminator, and gives the branch its own curve. A full table still returns true, so branches
// already found are kept; only an allocation failure returns false.
bool storeBranch(PathSearch& s, int depth) {
    tFlowPath* path = s.path;
    if (path->branch_count >= FLOW_PATH_MAX_BRANCHES) {
        rvk_log_console("[ERR] Too much branches for this path: [%s]->[%s]\n", path->from->name,
                        path->to->name);
        s.full = true;
        return true;
    }
    char* tag = static_cast<char*>(sonarith::zalloc(static_cast<size_t>(depth) + 2));
    if (!tag) {
        RVK_LOG(1, kSrc, "path branch tag alloc failed\n\n\r");
        return false;
    }
    float* curve = allocCurve(path->points);
    if (!curve) {
        RVK_LOG(1, kSrc, "path branch RespMagdB alloc failed\n\n\r");
        std::free(tag);
        return false;
    }
    std::memcpy(tag, s.tag, static_cast<size_t>(depth) + 1);
    path->branches[path->branch_count] = tag;
    path->branch_curves[path->branch_count] = curve;
    ++path->branch_count;
    return true;
}

// Returns whether any route from node reached path->to. Reaching it writes a final '0' after the
// hops: from to A over link 1, then A to the target over link 0, stores "100". If from is the
// target, "0" is stored with no hops. No global visited set is kept, so a node reached along two
// routes yields two branches; only a node already on the current route is a loop.
bool flow_gen_path_dfs(PathSearch& s, tFlowNode* node, int depth) {
    tFlowPath* path = s.path;
    if (node == path->to) {
        s.tag[depth] = '0';
        return storeBranch(s, depth);
    }
    for (int d = 0; d < depth; ++d) {
        if (s.onBranch[d] == node) {
            if (!s.loopReported)
                rvk_log_console("[ERR] Loop at [%s] in path: [%s]->[%s]\n", node->name, path->from->name,
                                path->to->name);
            s.loopReported = true;
            return false;
        }
    }
    // Output-type nodes and nodes without links end a route without reaching the target.
    if (node->outbus_count <= 0 || node->type == NODE_OUTPUT)
        return false;
    // The next node would sit at depth + 1 and needs its own character.
    if (depth + 1 > FLOW_PATH_MAX_DEPTH) {
        if (!s.depthReported)
            rvk_log_console("[ERR] Path deeper than %d hops: [%s]->[%s]\n", FLOW_PATH_MAX_DEPTH,
                            path->from->name, path->to->name);
        s.depthReported = true;
        return false;
    }
    s.onBranch[depth] = node;
    bool found = false;
    const int links = node->outbus_count < FLOW_MAX_OUTBUS ? node->outbus_count : FLOW_MAX_OUTBUS;
    for (int i = 0; i < links && !s.full; ++i) {
        tFlowNode* target = node->outbus[i].node;
        if (!target)
            continue;
        // Link index i is stored as '0' + i and turned back by hopLink, so indices above 9 use
        // characters past '9'.
        s.tag[depth] = static_cast<char>('0' + i);
        if (flow_gen_path_dfs(s, target, depth + 1))
            found = true;
    }
    return found;
}

// Adds one node's contribution, reached through its input `in`, to curve.
void flow_path_node_resp(tFlowPath* path, tFlowNode* node, int in, float* curve) {
    void* param = node->module.param;
    if (!param || path->points <= 0)
        return;
    // A gain adds its dB value, crossovers and PEQs add their computed curves, and a mixer adds
    // the dB of the gain on input in. Disabled nodes and other types add nothing.
    switch (node->type) {
    case NODE_GAIN: {
        const auto* p = static_cast<const tGainParam*>(param);
        if (p->enable)
            for (int j = 0; j < path->points; ++j)
                curve[j] += p->gain_dB;
        break;
    }
    case NODE_XOVER: {
        const auto* p = static_cast<const tXoverParam*>(param);
        if (p->enable &&
            xover_gen_freqResp_curv(nullptr, p, path->low, path->high, path->points, path->scratch) == 0)
            addCurve(curve, path->scratch, path->points);
        break;
    }
    case NODE_PEQ: {
        const auto* p = static_cast<const tPeqParam*>(param);
        if (p->enable && peq_gen_freqResp_curv(p, path->low, path->high, path->points, path->scratch) == 0)
            addCurve(curve, path->scratch, path->points);
        break;
    }
    case NODE_MIXER: {
        const auto* p = static_cast<const tMixerParam*>(param);
        if (p->in && in >= 0 && in < p->inputs && p->in[in].enable) {
            const float dB = amplitudeToDb(p->in[in].gain);
            for (int j = 0; j < path->points; ++j)
                curve[j] += dB;
        }
        break;
    }
    default:
        break;
    }
}

// The out-bus link a branch character names, or null when the graph no
// longer has it.
const tOutBus* hopLink(const tFlowNode* node, char hop) {
    const int index = hop - '0';
    if (index < 0 || index >= node->outbus_count || index >= FLOW_MAX_OUTBUS || !node->outbus[index].node)
        return nullptr;
    return &node->outbus[index];
}

// Walks one tag from path->from, logging the route and adding each node's response. The start node
// counts at input 0, and each later node at the input its link names. The final '0' is no hop, so
// strlen - 1 links are followed; a missing link ends the walk with a partial sum.
void flow_path_branch_resp(tFlowPath* path, const char* tag, float* curve) {
    tFlowNode* node = path->from;
    rvk_log_console("[%s]->", node->name);
    flow_path_node_resp(path, node, 0, curve);
    const int hops = static_cast<int>(std::strlen(tag)) - 1;
    for (int k = 0; k < hops; ++k) {
        const tOutBus* link = hopLink(node, tag[k]);
        if (!link)
            return;
        node = link->node;
        if (k + 1 < hops)
            rvk_log_console("[%s:%d]->", node->name, link->in);
        else
            rvk_log_console("[%s]\n", node->name);
        flow_path_node_resp(path, node, link->in, curve);
    }
}

}  // namespace

// Only stores the range, unchecked; it applies to paths made afterwards.
extern "C" int flow_set_freqResp_range(tFlow* flow, float low, float high, int points) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    flow->graph->fr_start = low;
    flow->graph->fr_end = high;
    flow->graph->fr_points = points;
    return 0;
}

// Returns null on a null argument, on allocation failure, or when no route reaches to. The caller
// owns the path and frees it with flow_free_path. A negative point count becomes 0.
extern "C" tFlowPath* flow_gen_path(tFlow* flow, tFlowNode* from, tFlowNode* to) {
    if (!flow || !flow->graph || !from || !to)
        return nullptr;
    auto* path = static_cast<tFlowPath*>(sonarith::zalloc(sizeof(tFlowPath)));
    if (!path)
        return nullptr;
    path->from = from;
    path->to = to;
    path->low = flow->graph->fr_start;
    path->high = flow->graph->fr_end;
    path->points = flow->graph->fr_points > 0 ? flow->graph->fr_points : 0;
    path->scratch = allocCurve(path->points);
    if (!path->scratch) {
        std::free(path);
        return nullptr;
    }
    PathSearch search = {};
    search.path = path;
    flow_gen_path_dfs(search, from, 0);
    if (path->branch_count == 0) {
        flow_free_path(path);
        return nullptr;
    }
    return path;
}

extern "C" int flow_free_path(tFlowPath* path) {
    if (!path)
        return ERR_FAIL;
    // Frees every slot, not only branch_count of them, so unfilled slots must hold null.
    for (int i = 0; i < FLOW_PATH_MAX_BRANCHES; ++i) {
        std::free(path->branches[i]);
        std::free(path->branch_curves[i]);
    }
    std::free(path->scratch);
    std::free(path);
    return 0;
}

// Recomputes every branch from the nodes' current parameters on each call, so out, which must hold
// points floats, follows parameter changes without remaking the path.
extern "C" int flow_get_path_freqResp(tFlowPath* path, float* out) {
    if (!path || !out)
        return ERR_FAIL;
    const int points = path->points;
    for (int j = 0; j < points; ++j)
        out[j] = 0.0f;
    for (int b = 0; b < path->branch_count; ++b) {
        rvk_log_console("branch:%s\n", path->branches[b]);
        float* curve = path->branch_curves[b];
        for (int j = 0; j < points; ++j)
            curve[j] = 0.0f;
        flow_path_branch_resp(path, path->branches[b], curve);
    }
    // A single branch is copied as is, skipping the round trip through amplitude.
    if (path->branch_count == 1) {
        std::memcpy(out, path->branch_curves[0], sizeof(float) * static_cast<size_t>(points));
        return 0;
    }
    // Branches add as amplitudes with no phase: two branches at -6.02 dB give 0.5 + 0.5 = 1, which
    // is 0 dB.
    for (int j = 0; j < points; ++j) {
        double sum = 0.0;
        for (int b = 0; b < path->branch_count; ++b)
            sum += std::pow(10.0, path->branch_curves[b][j] / 20.0);
        out[j] = amplitudeToDb(sum);
    }
    return 0;
}

// Lists each distinct node on the branches in walking order, up to max entries, and returns how
// many were written. A node on several branches appears once.
extern "C" int flow_get_path_nodeList(tFlowPath* path, tFlowNode** nodes, int max) {
    if (!path || !nodes)
        return ERR_FAIL;
    int count = 0;
    auto append = [&](tFlowNode* node) {
        for (int i = 0; i < count; ++i)
            if (nodes[i] == node)
                return;
        if (count < max)
            nodes[count++] = node;
    };
    for (int b = 0; b < path->branch_count && count < max; ++b) {
        const char* tag = path->branches[b];
        rvk_log_console("branch:%s\n", tag);
        tFlowNode* node = path->from;
        append(node);
        const int hops = static_cast<int>(std::strlen(tag)) - 1;
        for (int k = 0; k < hops && count < max; ++k) {
            const tOutBus* link = hopLink(node, tag[k]);
            if (!link)
                break;
            node = link->node;
            append(node);
        }
    }
    return count;
}

extern "C" int flow_get_all_freqResp(tFlow* flow) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    rvk_log_console("TODO: not finished yet\n");
    return 0;
}

extern "C" int flow_circle_check(void) {
    return 0;
}

// Designs a low-pass (kind 0) or high-pass (kind 1) crossover into XOVER_SECTIONS biquads at
// FLOW_PATH_FS. It then adds the dB response of each enabled section over the log grid, since
// cascaded sections multiply. Any other kind keeps the pass-through sections.
extern "C" int xover_gen_freqResp_curv(void* unused, const tXoverParam* param, float low, float high,
                                       int points, float* out) {
    (void)unused;
    if (!param || !out)
        return ERR_FAIL;
    // With no points there is nothing to write, and out is left as is.
    if (points <= 0)
        return 0;
    float* freqs = allocCurve(points);
    // The second buffer is only tried once the first exists, so one check covers both.
    float* section_dB = freqs ? allocCurve(points) : nullptr;
    if (!section_dB) {
        rvk_log_console("[%s][%d] rvk_malloc failed\n", __func__, __LINE__);
        std::free(freqs);
        return ERR_FAIL;
    }
    logGrid(low, high, points, freqs);
    tBqfSection sections[XOVER_SECTIONS];
    for (tBqfSection& s : sections)
        s = sonarith::kBqfPassThrough;
    const tXoverDesign design = {param->enable, param->func, param->slope, param->freq_Hz};
    // A refused design leaves the pass-through sections: the curve stays flat.
    if (param->kind == 0)
        xover_design_lpf(sections, &design, FLOW_PATH_FS);
    else if (param->kind == 1)
        xover_design_hpf(sections, &design, FLOW_PATH_FS);
    for (int j = 0; j < points; ++j)
        out[j] = 0.0f;
    for (const tBqfSection& s : sections) {
        if (!s.enable)
            continue;
        bqf_freq_response_array(FLOW_PATH_FS, &s, freqs, section_dB, points);
        addCurve(out, section_dB, points);
    }
    std::free(section_dB);
    std::free(freqs);
    return 0;
}

// Sums the dB response of each band over the log grid, each band designed on its own at
// FLOW_PATH_FS.
extern "C" int peq_gen_freqResp_curv(const tPeqParam* param, float low, float high, int points, float* out) {
    if (!param || !out)
        return ERR_FAIL;
    if (points <= 0)
        return 0;
    float* freqs = allocCurve(points);
    if (!freqs) {
        rvk_log_console("[%s][%d] rvk_malloc failed\n", __func__, __LINE__);
        return ERR_FAIL;
    }
    float* band_dB = allocCurve(points);
    if (!band_dB) {
        rvk_log_console("[%s][%d]rvk_malloc failed\n", __func__, __LINE__);
        std::free(freqs);
        return ERR_FAIL;
    }
    logGrid(low, high, points, freqs);
    for (int j = 0; j < points; ++j)
        out[j] = 0.0f;
    const int bands = param->bands ? param->band_count : 0;
    for (int i = 0; i < bands; ++i) {
        const tBqfBand& band = param->bands[i];
        // The negated comparison skips bands at or above half the rate and also a NaN frequency.
        if (!band.enable || !(band.freq_Hz < FLOW_PATH_FS / 2))
            continue;
        tBqfSection section = sonarith::kBqfPassThrough;
        const tBqfDesign design = {1, band.type, band.gain_dB, band.Q, band.freq_Hz, FLOW_PATH_FS};
        // A band the designer refuses adds nothing rather than stale values.
        if (bqf_calc_coeffs(&section, &design) != 0)
            continue;
        bqf_freq_response_array(FLOW_PATH_FS, &section, freqs, band_dB, points);
        addCurve(out, band_dB, points);
    }
    std::free(band_dB);
    std::free(freqs);
    return 0;
}
