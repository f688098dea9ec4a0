/*
 * Runs the flow object's life cycle and its graph-level queries. A flow owns one graph record;
 * loading a flow string builds a fresh record and swaps it in only when every line parsed and
 * every bus relation was built, so a failed load leaves the old graph in place. Parameter loads,
 * FIR set changes and clears mark the cached flow or parameter text stale, and the getters
 * regenerate that text on the next read. The recursive node lists walk the main level first, then
 * each used sub-flow slot in array order.
 */
#include "sonarith/flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/flow_param.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/flow_parse.h"
#include "sonarith/internal/text.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "sonarith_ext";

// VIN and VOUT nodes are left out only on a level whose is_subflow is set; on the main level they
// are listed like any other node.
bool skipsInWalk(const tFlowNode* node, const tSubflowSt* level) {
    return level->is_subflow && (node->type == NODE_VIN || node->type == NODE_VOUT);
}

// The shared walk of the recursive lists: the main level, then the slots in
// use; sub-flow VIN and VOUT nodes are never listed.
int walkRecursively(tFlow* flow, tFlowNode** out, int max, tFlowNodeKeepFn keep) {
    // Returns the count stored, or -1 for a null argument or once the count reaches max. With max
    // 3 and three kept nodes, the third is stored, stored becomes 3 and the walk fails, so max
    // must exceed the kept count.
    if (!flow || !flow->graph || !out)
        return ERR_FAIL;
    tFlowSt* graph = flow->graph;
    int stored = 0;
    // visit returns false to stop the whole walk. stored carries across levels, so max bounds the
    // total, not each level.
    auto visit = [&](tSubflowSt* level) -> bool {
        for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next) {
            tFlowNode* node = item->node;
            if (skipsInWalk(node, level))
                continue;
            // keep sees a tFlowNodeInfo filled for the node, not the node itself; only a return of
            // exactly 1 keeps the node.
            if (keep) {
                tFlowNodeInfo info;
                flow_node_get_info(node, &info);
                if (keep(&info) != 1)
                    continue;
            }
            // This check fires only when max is 0 or negative on entry, because the check after
            // storing stops the walk first.
            if (stored >= max) {
                RVK_LOG(1, kSrc, "something is wrong: node num is %d, but expect %d\n\r", stored, max);
                return false;
            }
            out[stored++] = node;
            if (stored >= max) {
                RVK_LOG(1, kSrc, "something is wrong: node num is %d, but expect %d\n\r", stored, max);
                return false;
            }
        }
        return true;
    };
    if (!visit(&graph->main))
        return ERR_FAIL;
    // Slots not in use are skipped without reading their node lists.
    for (tSubflowSt& slot : graph->subflows)
        if (slot.used && !visit(&slot))
            return ERR_FAIL;
    return stored;
}

}  // namespace

extern "C" tFlow* flow_create(const char* data_dir, int graph_option) {
    tFlow* flow = sonarith::create<tFlow>();
    if (!flow)
        return nullptr;
    rvk_log_on_flow_create();
    flow->fs = FLOW_DEFAULT_FS;
    flow->graph_option = graph_option;
    // Without a graph record the flow cannot work, so the half-built flow is freed and null is
    // returned.
    flow->graph = flowSt_create();
    if (!flow->graph) {
        rvk_log_printf(1, "flow open failed\n\n\r");
        sonarith::destroy(flow);
        return nullptr;
    }
    flow->graph->flow = flow;
    // A null data_dir counts as length 0 and leaves graph->data_dir as flowSt_create set it. The
    // limit includes the terminator: a 510-character path fits, while a 511-character one is
    // refused with a warning and the flow is still created.
    size_t length = data_dir ? std::strlen(data_dir) : 0;
    if (length + 1 >= FLOW_DATA_DIR_SIZE) {
        rvk_log_printf(2, "warn: sys_data_dir is too long, not take effect\n\r");
    } else if (data_dir) {
        std::memcpy(flow->data_dir, data_dir, length + 1);
        // The graph points at the flow's own copy of the path, which lives as long as the flow.
        flow->graph->data_dir = flow->data_dir;
    }
    return flow;
}

extern "C" void flow_destroy(tFlow* flow) {
    if (!flow)
        return;
    // closing goes to 1 first. Then the link is closed and cleared, runtime goes to 0, and the
    // graph is released before the flow itself.
    flow->closing = 1;
    if (flow->link) {
        msgCom_close(flow->link);
        flow->link = nullptr;
    }
    flow->runtime = 0;
    flowSt_release(flow->graph);
    flow->graph = nullptr;
    sonarith::destroy(flow);
}

extern "C" int flow_set_fs(tFlow* flow, int fs) {
    if (!flow)
        return ERR_FAIL;
    flow->fs = fs;
    // The graph's copy is updated only when a graph exists.
    if (flow->graph)
        flow->graph->fs = fs;
    return 0;
}

extern "C" int flow_aef_plugin(tFlow* flow, const float* in, float* out, int frames, int in_channels,
                               int out_channels) {
    if (!flow)
        return ERR_FAIL;
    // With an engine attached, null buffers or no frames, nothing is written and frames is
    // returned unchanged.
    if (flow->engine || !in || !out || frames <= 0)
        return frames;
    // Channels are planar, with frames floats each: for 2 in, 4 out and 256 frames, floats 0..511
    // are copied and floats 512..1023 are zeroed.
    int copied = in_channels < out_channels ? in_channels : out_channels;
    if (copied > 0)
        std::memcpy(out, in, sizeof(float) * static_cast<size_t>(copied) * static_cast<size_t>(frames));
    // The in_channels >= 0 test keeps the zeroing start offset from going negative.
    if (out_channels > in_channels && in_channels >= 0)
        std::memset(
            out + static_cast<size_t>(in_channels) * static_cast<size_t>(frames), 0,
            sizeof(float) * static_cast<size_t>(out_channels - in_channels) * static_cast<size_t>(frames));
    return frames;
}

extern "C" int flow_load_flowStr(tFlow* flow, const char* text) {
    if (!flow || !text)
        return ERR_FAIL;
    // The parser gets a writable copy; the caller's text is only read.
    char* copy = flow_strdup(text);
    if (!copy)
        return ERR_FAIL;
    // The new graph is built apart from flow->graph, which stays in use until the load has fully
    // succeeded.
    tFlowSt* graph = flowSt_create();
    if (!graph) {
        std::free(copy);
        return ERR_FAIL;
    }
    int result = 0;
    char* position = copy;
    // parse_flow_line also receives the cursor, so one line's handler can consume the lines after
    // it. The first failing line stops the load.
    while (char* line = sonarith::nextLine(&position))
        if (parse_flow_line(graph, &position, line) != 0) {
            result = ERR_FAIL;
            break;
        }
    // Relations are built only after every line parsed and the sub-flows are bound. Every level
    // gets its out-bus relations before any level gets its in-bus relations, and the first in-bus
    // failure ends the load.
    if (result == 0) {
        flow_bind_subflows(graph);
        gen_flow_outbusNode_relation(&graph->main);
        for (tSubflowSt& slot : graph->subflows)
            if (slot.used)
                gen_flow_outbusNode_relation(&slot);
        // A node fed on more inputs than its in-bus table holds cannot be built.
        if (gen_flow_inbusNode_relation(&graph->main) != 0)
            result = ERR_FAIL;
        for (tSubflowSt& slot : graph->subflows)
            if (result == 0 && slot.used && gen_flow_inbusNode_relation(&slot) != 0)
                result = ERR_FAIL;
    }
    // On failure the new record is released and flow->graph is untouched.
    if (result != 0) {
        flowSt_release(graph);
        rvk_log_printf(1, "load flow-str failed\n\n\r");
        std::free(copy);
        return ERR_FAIL;
    }
    // Each used slot's owner node takes the sub-flow's input and output counts, and its derived
    // parameters are recomputed from them.
    for (tSubflowSt& slot : graph->subflows)
        if (slot.used && slot.owner) {
            slot.owner->in_channels = slot.input_count;
            slot.owner->out_channels = slot.output_count;
            node_sync_derived_param(slot.owner);
        }
    rvk_log_printf(3, "load flow-str success\n\n\r");
    // The swap releases the old record, links the new one back to the flow and marks both texts
    // stale, so the next get regenerates them from the new graph.
    flowSt_release(flow->graph);
    graph->flow = flow;
    graph->flowstr_stale = 1;
    graph->paramstr_stale = 1;
    flow->graph = graph;
    std::free(copy);
    return 0;
}

extern "C" int flow_load_paramStr(tFlow* flow, const char* text) {
    if (!flow || !flow->graph || !text)
        return ERR_FAIL;
    // A graph with no main-level node has nothing for parameters to apply to, so the load is
    // refused.
    if (flow->graph->main.node_count == 0) {
        rvk_log_printf(2, "can not load param, add flow first\n\n\r");
        return ERR_FAIL;
    }
    char* copy = flow_strdup(text);
    if (!copy)
        return ERR_FAIL;
    // Any result from 0 up counts as success. Loading while a runtime is open is allowed and only
    // warned about; no device is updated here.
    int result = flow_parse_paramStr(flow->graph, copy);
    std::free(copy);
    if (result >= 0) {
        rvk_log_printf(3, "load param-str success\n\n\r");
        if (flow->runtime)
            rvk_log_console("[warn]add load param at run time\n");
        flow->graph->paramstr_stale = 1;
        return 0;
    }
    rvk_log_printf(1, "load param-str error\n\n\r");
    return ERR_FAIL;
}

extern "C" const char* flow_get_flowStr(tFlow* flow) {
    if (!flow || !flow->graph)
        return nullptr;
    // Text is regenerated lazily on the first read after a change. The returned pointer is the
    // graph's own text.
    if (flow->graph->flowstr_stale)
        flow_gen_flowStr(flow->graph);
    return flow->graph->flowstr;
}

extern "C" const char* flow_get_paramStr(tFlow* flow) {
    if (!flow || !flow->graph)
        return nullptr;
    if (flow->graph->paramstr_stale)
        flow_gen_paramStr(flow->graph);
    return flow->graph->paramstr;
}

extern "C" int flow_get_channels(tFlow* flow, int* inputs, int* outputs) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    int in = 0, out = 0;
    // Only the main level is counted; INPUT and OUTPUT nodes inside sub-flows are not.
    for (tNodeItem* item = flow->graph->main.nodes->first; item; item = item->next) {
        if (item->node->type == NODE_INPUT)
            ++in;
        else if (item->node->type == NODE_OUTPUT)
            ++out;
    }
    if (inputs)
        *inputs = in;
    if (outputs)
        *outputs = out;
    return 0;
}

extern "C" int flow_get_fir_info(tFlow* flow, int* count, int* maximum) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    if (count)
        *count = flow->graph->fir_count;
    if (maximum)
        *maximum = FLOW_MAX_FIR;
    return 0;
}

extern "C" int flow_set_fir_options(tFlow* flow, int channel, const char* name, const float* coeffs,
                                    int taps) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    // channel is checked against the table size, not against fir_count, so any of the FLOW_MAX_FIR
    // slots can be written directly.
    if (channel >= FLOW_MAX_FIR || channel < 0) {
        rvk_log_printf(2, "fir channel[%d] is too large than %d\n\n\r", channel, FLOW_MAX_FIR);
        return ERR_FAIL;
    }
    if (!coeffs || taps <= 0) {
        rvk_log_printf(2, "fir coeff is NULL or taps is zero \n\n\r");
        return ERR_FAIL;
    }
    tFirOption& fir = flow->graph->fir[channel];
    // Nothing marks a set as loaded, so a filled channel stays as it is.
    if (fir.valid && !fir.loaded) {
        rvk_log_printf(2, "can not modify built-in fir, please try other channel\n\n\r");
        return ERR_FAIL;
    }
    bool wasValid = fir.valid != 0;
    // The name is cut to FLOW_FIR_NAME_SIZE-1 characters and always terminated; a null name stores
    // an empty one.
    std::strncpy(fir.name, name ? name : "", FLOW_FIR_NAME_SIZE - 1);
    fir.name[FLOW_FIR_NAME_SIZE - 1] = '\0';
    // The old coefficients are freed and the slot marked invalid before the new allocation. If
    // that allocation fails, a slot that was counted is uncounted, so fir_count moves with the
    // slots' valid flags.
    std::free(fir.coeffs);
    fir.coeffs = nullptr;
    fir.valid = 0;
    fir.coeffs = static_cast<float*>(sonarith::zalloc(sizeof(float) * static_cast<size_t>(taps)));
    if (!fir.coeffs) {
        if (wasValid)
            --flow->graph->fir_count;
        return ERR_FAIL;
    }
    std::memcpy(fir.coeffs, coeffs, sizeof(float) * static_cast<size_t>(taps));
    fir.taps = taps;
    fir.valid = 1;
    if (!wasValid)
        ++flow->graph->fir_count;
    // Only the flow text is marked stale here.
    flow->graph->flowstr_stale = 1;
    return 0;
}

extern "C" tFirOption* flow_get_fir_options(tFlow* flow, int index) {
    // index must be below both fir_count and FLOW_MAX_FIR, and the slot must be valid. With
    // fir_count 2, only indexes 0 and 1 are looked at, whatever the other slots hold.
    if (!flow || !flow->graph || index < 0 || index >= flow->graph->fir_count || index >= FLOW_MAX_FIR)
        return nullptr;
    tFirOption* fir = &flow->graph->fir[index];
    return fir->valid ? fir : nullptr;
}

extern "C" tFirOption* flow_get_fir_options_byname(tFlow* flow, const char* name) {
    if (!flow || !flow->graph || !name)
        return nullptr;
    // Searches the same first fir_count slots and returns the first valid slot whose name matches
    // exactly.
    for (int i = 0; i < flow->graph->fir_count && i < FLOW_MAX_FIR; ++i) {
        tFirOption* fir = &flow->graph->fir[i];
        if (fir->valid && std::strcmp(fir->name, name) == 0)
            return fir;
    }
    return nullptr;
}

extern "C" int flow_get_list(tFlow* flow, tFlowNode** nodes, int max) {
    if (!flow || !flow->graph || !nodes)
        return ERR_FAIL;
    tSubflowSt& main = flow->graph->main;
    int n = main.node_count;
    // A short array truncates the list instead of failing: with 5 nodes and max 3, the first three
    // are stored and 3 is returned. A negative max stores nothing.
    if (max < n) {
        RVK_LOG(1, kSrc, "input count is too small:%d, expect:%d\n\r", max, n);
        n = max < 0 ? 0 : max;
    }
    int stored = 0;
    for (tNodeItem* item = main.nodes->first; item && stored < n; item = item->next)
        nodes[stored++] = item->node;
    // Fewer list items than node_count means the count and the list disagree; this is logged and
    // the shorter count is returned.
    if (stored < n)
        RVK_LOG(1, kSrc, "something is wrong: node num is %d, but expect %d\n\r", stored, n);
    return stored;
}

extern "C" int flow_get_list_recursively(tFlow* flow, tFlowNode** nodes, int max) {
    return walkRecursively(flow, nodes, max, nullptr);
}

extern "C" int flow_get_list_recursively_withCheck(tFlow* flow, tFlowNode** nodes, int max,
                                                   tFlowNodeKeepFn keep) {
    // Unlike the plain recursive list, a null filter is refused here rather than meaning that
    // every node is kept.
    if (!keep)
        return ERR_FAIL;
    return walkRecursively(flow, nodes, max, keep);
}

extern "C" int flow_clear(tFlow* flow) {
    if (!flow || !flow->graph)
        return ERR_FAIL;
    if (flow->runtime) {
        RVK_LOG(1, kSrc, "in run-time can not clear\n\r");
        return ERR_FAIL;
    }
    // flowSt_destroy empties the record but keeps it, so flow->graph stays valid and both its
    // texts can be marked stale.
    flowSt_destroy(flow->graph);
    flow->graph->flowstr_stale = 1;
    flow->graph->paramstr_stale = 1;
    return 0;
}

extern "C" int flow_check(void) {
    return 1;
}
