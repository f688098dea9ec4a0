/*
 * Carries node parameters between a node's module record and the device. Every sender starts from
 * flow_node_prepare_req, which fills the request with the flow, node type and device name, then
 * hands it to the module through am_call or am_send_param_text. The senders refuse to run unless
 * the flow's runtime flag is set. flow_node_set_param goes to the device over the flow's link
 * first, when in runtime with a nonzero runtime_mode, and touches the local record only after that
 * succeeds. XoverSearch walks links and sub-flow members to collect the crossover nodes tied to a
 * PEQ node.
 */
#include "sonarith/flow_node_param.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/rvk_log.h"

namespace {

// Source tag printed in this file's log lines.
constexpr const char* kSrc = "sonarith_module_v2";

// A null node, or a node with no graph, gives no flow; the runtime checks then fail, and
// flow_node_set_param only updates the local record.
tFlow* flowOf(tFlowNode* node) {
    return node && node->graph ? node->graph->flow : nullptr;
}

// runtime is read through load(), so it is an atomic flag that may be set from another thread.
bool inRuntime(tFlowNode* node) {
    tFlow* flow = flowOf(node);
    return flow && flow->runtime.load();
}

// The senders' common refusal outside a runtime.
bool senderReady(tFlowNode* node, const char* caller) {
    if (inRuntime(node))
        return true;
    // Logs at level 4 and returns false; every caller turns that into ERR_FAIL.
    rvk_log_printf(4, "{%s} [%s] <%d>...call sync param in non-runtime mode, no meaning\n\r", kSrc, caller,
                   __LINE__);
    return false;
}

// Only the base request is filled here; am_send_param_text receives argtype and text separately. A
// failed prepare (null node) gives ERR_FAIL.
int sendText(tFlowNode* node, int argtype, const char* text) {
    tAefReq req;
    if (flow_node_prepare_req(node, &req) != 0)
        return ERR_FAIL;
    return am_send_param_text(&req, argtype, text);
}

// A band or cell text by its row of the parameter-format table, with "." as
// decimal point whatever the locale.
bool tableText(int type, int argtype, const sonarith::ApiValue* values, int count, char* out, size_t cap) {
    // A missing table row or a failed print returns false, which the matrix sender maps to
    // ERR_RANGE.
    const tApiFmt* row = am_api_fmt_find(type, argtype);
    return row && sonarith::printValues(row->print_fmt, values, count, out, cap);
}

// VIN and VOUT nodes have no parameter string of their own.
bool isVirtualPort(const tFlowNode* node) {
    return node->type == NODE_VIN || node->type == NODE_VOUT;
}

// The crossover search of a PEQ node; every node is expanded at most once per
// direction, so a cyclic graph ends too.
class XoverSearch {
public:
    // out is the caller's array of max entries; nothing is written past max.
    XoverSearch(tFlowNode** out, int max) : out_(out), max_(max) {}

    // Searches upstream from the node, then from each enclosing sub-flow owner in turn, then does
    // the same downstream. The visited sets persist across these calls, so an owner already
    // reached through links is not expanded again.
    void run(tFlowNode* node) {
        upstream(node);
        for (tFlowNode* owner = ownerOf(node); owner && !full(); owner = ownerOf(owner))
            upstream(owner);
        downstream(node);
        for (tFlowNode* owner = ownerOf(node); owner && !full(); owner = ownerOf(owner))
            downstream(owner);
    }
    int count() const { return count_; }

private:
    // Returns null on the main level, which ends the owner loops in run.
    static tFlowNode* ownerOf(tFlowNode* node) {
        return node->level && node->level->is_subflow ? node->level->owner : nullptr;
    }
    bool full() const { return count_ >= max_; }

    // Duplicates are found by name, not by pointer, so two crossover nodes with the same name in
    // different levels are stored once.
    void add(tFlowNode* node) {
        if (full())
            return;
        for (int i = 0; i < count_; ++i)
            if (std::strcmp(out_[i]->name, node->name) == 0)
                return;
        out_[count_++] = node;
    }

    void upstream(tFlowNode* node) {
        // insert().second is false when the node was already expanded upstream; this is what stops
        // cycles.
        if (!up_.insert(node).second)
            return;
        for (int i = 0; i < node->inbus_count && !full(); ++i) {
            tFlowNode* source = node->inbus[i].node;
            if (!source)
                continue;
            if (source->type == NODE_XOVER)
                add(source);
            // The walk recurses only through sources that have inputs, and also scans the members
            // of a SUBFLOW or CPU source.
            if (source->inbus_count > 0)
                upstream(source);
            if (node_is_subflow_type(source->type))
                subflowXovers(source);
        }
    }

    void downstream(tFlowNode* node) {
        if (!down_.insert(node).second)
            return;
        for (int i = 0; i < node->outbus_count && !full(); ++i) {
            tFlowNode* target = node->outbus[i].node;
            if (!target)
                continue;
            if (target->type == NODE_XOVER)
                add(target);
            if (target->outbus_count > 0)
                downstream(target);
            if (node_is_subflow_type(target->type))
                subflowXovers(target);
        }
    }

    void subflowXovers(tFlowNode* owner) {
        // sub_ makes each owner's member list scanned at most once. Members are taken by list
        // membership, not by links, and nested sub-flows are entered recursively.
        if (!owner->subflow || !owner->subflow->nodes || !sub_.insert(owner).second)
            return;
        for (tNodeItem* item = owner->subflow->nodes->first; item && !full(); item = item->next) {
            if (node_is_subflow_type(item->node->type))
                subflowXovers(item->node);
            else if (item->node->type == NODE_XOVER)
                add(item->node);
        }
    }

    tFlowNode** out_;
    int max_;
    int count_ = 0;
    // One visited set each for upstream expansion, downstream expansion and sub-flow scans.
    std::unordered_set<const tFlowNode*> up_, down_, sub_;
};

}  // namespace

extern "C" {

// The request is zeroed first, so no argtype or text survives from an earlier use. Inside a
// sub-flow the name is qualified: level "xa" and node "peq1" give "xa:peq1". snprintf cuts the
// name to the size of req->name.
int flow_node_prepare_req(tFlowNode* node, tAefReq* req) {
    if (!node || !req)
        return ERR_FAIL;
    *req = tAefReq{};
    req->flow = flowOf(node);
    req->node_type = node->type;
    if (node->level && node->level->is_subflow)
        std::snprintf(req->name, sizeof req->name, "%s:%s", node->level->name, node->name);
    else
        std::snprintf(req->name, sizeof req->name, "%s", node->name);
    return 0;
}

int flow_node_set_param(tFlowNode* node, int argtype, const char* text) {
    if (!node || !text)
        return ERR_FAIL;
    tFlow* flow = flowOf(node);
    // The device is asked only in runtime with a nonzero runtime_mode; otherwise only the local
    // record changes.
    if (flow && flow->runtime.load() && flow->runtime_mode != 0) {
        tAefReq req;
        flow_node_prepare_req(node, &req);
        req.argtype = argtype;
        req.text = const_cast<char*>(text);
        // Without a link the send counts as failed, so the record is not changed.
        int rc = flow->link ? msgCom_sendCmd(flow->link, MSG_AEF_SET, &req) : ERR_FAIL;
        if (rc != 0)
            return rc;  // the device said no: the record stays as it was
    }
    tParamText local{argtype, text};
    int rc = am_call(&node->module, AM_OP_SET_PARAM, &local);
    // The stale flag is set whatever the module returned, so the next flow_gen_paramStr rebuilds
    // the cached text.
    if (node->graph)
        node->graph->paramstr_stale = 1;
    return rc;
}

int flow_node_get_param(tFlowNode* node, int argtype, char* text) {
    if (!node || !text)
        return ERR_FAIL;
    if (!inRuntime(node)) {
        rvk_log_printf(1, "[%s] not support called in non-runtime\n\n\r", __func__);
        return ERR_FAIL;
    }
    tFlow* flow = flowOf(node);
    // Cleared first, so the caller sees an empty text if the device call fails.
    text[0] = 0;
    if (flow->runtime_mode != 0) {
        tAefReq req;
        flow_node_prepare_req(node, &req);
        req.argtype = argtype;
        req.text = text;
        // The caller's buffer must hold FLOW_PARAM_TEXT_MAX bytes, because the device reply is
        // written straight into it.
        req.text_cap = FLOW_PARAM_TEXT_MAX;
        int rc = flow->link ? msgCom_sendCmd(flow->link, MSG_AEF_GET, &req) : ERR_FAIL;
        if (rc != 0)
            return rc;
    }
    tParamText local{argtype, text};
    return am_call(&node->module, AM_OP_SET_PARAM, &local);
}

// The module's AM_OP_SYNC_PARAM sends the whole record, starting from the prepared request; syncup
// below uses AM_OP_SYNCUP_PARAM in the same way.
int flow_node_sync_param(tFlowNode* node) {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    tAefReq req;
    flow_node_prepare_req(node, &req);
    return am_call(&node->module, AM_OP_SYNC_PARAM, &req);
}

int flow_node_syncup_param(tFlowNode* node) {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    tAefReq req;
    flow_node_prepare_req(node, &req);
    return am_call(&node->module, AM_OP_SYNCUP_PARAM, &req);
}

int peq_node_sync_enable(tFlowNode* node) {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    if (node->type != NODE_PEQ || !node->module.param)
        return ERR_FAIL;
    auto* p = static_cast<tPeqParam*>(node->module.param);
    char text[32];
    // Argtype 0 carries "enable,band_count": enabled with 10 bands gives "1,10".
    std::snprintf(text, sizeof text, "%d,%d", p->enable, p->band_count);
    return sendText(node, 0, text);
}

int peq_node_sync_bqf(tFlowNode* node, int band) try {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    if (node->type != NODE_PEQ || !node->module.param)
        return ERR_FAIL;
    auto* p = static_cast<tPeqParam*>(node->module.param);
    // Bands are numbered from 0 to band_count - 1.
    if (band < 0 || band >= p->band_count)
        return ERR_RANGE;
    char text[128];
    if (!sonarith::peqBandText(p, band, text, sizeof text))
        return ERR_RANGE;
    return sendText(node, 1, text);
}
// Any exception thrown above is turned into -1 at the C boundary instead of leaving the function.
SONARITH_C_CATCH(-1)

int peq_node_sync_bqf_group(tFlowNode* node, int first, int last) try {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    if (node->type != NODE_PEQ || !node->module.param)
        return ERR_FAIL;
    auto* p = static_cast<tPeqParam*>(node->module.param);
    // With 5 bands, first 2 and last 4 is accepted, and last 5 gives ERR_RANGE. A single band
    // (first == last) is allowed.
    if (first < 0 || first > last || last >= p->band_count)
        return ERR_RANGE;
    // One text for the whole group; the send function refuses it whole (-8)
    // when it does not fit one text, as a cut text would write wrong bands.
    std::string text;
    // The band texts are joined by '\n' with no trailing newline and go out as argtype 2.
    for (int i = first; i <= last; ++i) {
        char band[AM_LINE_BUFFER];
        if (!sonarith::peqBandText(p, i, band, sizeof band))
            return ERR_FORMAT;
        if (i != first)
            text += '\n';
        text += band;
    }
    return sendText(node, 2, text.c_str());
}
SONARITH_C_CATCH(-1)

int matrix_node_sync_item(tFlowNode* node, int column, int row) try {
    if (!node || !senderReady(node, __func__))
        return ERR_FAIL;
    if (node->type != NODE_MATRIX || !node->module.param)
        return ERR_FAIL;
    auto* m = static_cast<tMatrixParam*>(node->module.param);
    if (column < 0 || column >= m->cols || row < 0 || row >= m->rows)
        return ERR_RANGE;
    // Cells are row-major: with 4 columns, column 1 and row 2 is cell 9.
    int cell = column + row * m->cols;
    sonarith::ApiValue v[4];
    v[0].i = column;
    v[1].i = row;
    v[2].i = m->enables[cell];
    // The gain is the only float among the four values; the format row for NODE_MATRIX argtype 2
    // prints them in this order.
    v[3].f = m->gains[cell];
    char text[64];
    if (!tableText(NODE_MATRIX, 2, v, 4, text, sizeof text))
        return ERR_RANGE;
    return sendText(node, 2, text);
}
SONARITH_C_CATCH(-1)

int flow_get_peq_related_xover(tFlowNode* node, tFlowNode** out, int max) try {
    // A node outside any graph is refused.
    if (!node || !out || max <= 0 || !node->graph)
        return ERR_FAIL;
    XoverSearch search(out, max);
    search.run(node);
    // The number stored, from 0 to max.
    return search.count();
}
SONARITH_C_CATCH(-1)

char* flow_node_gen_paramStr(tFlowNode* node) {
    if (!node)
        return nullptr;
    // The caller owns the returned text and releases it with free.
    char* text = static_cast<char*>(sonarith::zalloc(FLOW_NODE_PARAMSTR_SIZE));
    if (!text)
        return nullptr;
    if (isVirtualPort(node) || !node->module.operations) {
        std::free(text);
        return nullptr;
    }
    // The sink holds the address of text, so the pointer returned is whatever buffer the module
    // leaves there.
    tTextSink sink{&text, FLOW_NODE_PARAMSTR_SIZE};
    if (am_call(&node->module, AM_OP_GEN_PARAMSTR, &sink) != 0) {
        std::free(text);
        return nullptr;
    }
    return text;
}

int flow_node_load_paramStr(tFlowNode* node, ...) {
    RVK_LOG(4, kSrc, "not support yet\n\n\r");
    if (!node || isVirtualPort(node) || !node->module.operations)
        return ERR_FAIL;
    return 0;
}

}  // extern "C"
