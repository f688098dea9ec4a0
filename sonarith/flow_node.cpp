/*
 * Keeps the editable node graph. Nodes sit in doubly linked lists, one per level: the graph's main
 * level or a subflow slot, which is owned by a subflow-type node. Input and output nodes are also
 * registered in their level's port arrays, alongside a copy of each name. A link is stored twice,
 * as an outbus entry on the source and as an inbus entry on the target, and the add and delete
 * calls keep both in step. Channel counts start from module defaults and are then read from each
 * node's parameter record. Every edit marks the graph's flow text, parameter text or both as
 * stale.
 */
#include "sonarith/flow_node.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "sonarith_ext";

// Both kinds of input node are registered in the level's input port array.
bool isInputType(int type) {
    return type == NODE_VIN || type == NODE_INPUT;
}

bool isOutputType(int type) {
    return type == NODE_VOUT || type == NODE_OUTPUT;
}

// Keeps at most FLOW_NAME_SIZE-1 characters and always terminates the result. A null source
// becomes an empty name. memmove allows dst and src to overlap.
void copyName(char* dst, const char* src) {
    if (!src)
        src = "";
    size_t n = strnlen(src, FLOW_NAME_SIZE - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

// Only sets the flags. A null graph, as on a node not yet attached, is ignored.
void markStale(tFlowSt* graph, bool flowStr, bool paramStr) {
    if (!graph)
        return;
    if (flowStr)
        graph->flowstr_stale = 1;
    if (paramStr)
        graph->paramstr_stale = 1;
}

// True only when the graph belongs to a flow object whose runtime flag is non-zero.
bool inRuntime(const tFlowSt* graph) {
    return graph && graph->flow && graph->flow->runtime.load() != 0;
}

// Matches by pointer identity, not by name. Returns null when the level has no list.
tNodeItem* findItem(tSubflowSt* level, tFlowNode* node) {
    if (!level || !level->nodes)
        return nullptr;
    for (tNodeItem* item = level->nodes->first; item; item = item->next)
        if (item->node == node)
            return item;
    return nullptr;
}

// Returns the node's index in a port array, or -1, which callers read as "not registered".
int findPort(tFlowNode* const* ports, int count, const tFlowNode* node) {
    for (int i = 0; i < count; ++i)
        if (ports[i] == node)
            return i;
    return -1;
}

// Record ints and floats are 4-byte fields counted from 0.
int recordInt(const tFlowNode* node, int slot) {
    // memcpy avoids alignment and aliasing trouble in an untyped record; slot 3, for example,
    // starts at byte offset 12.
    int value;
    std::memcpy(&value, static_cast<const char*>(node->module.param) + 4 * slot, sizeof value);
    return value;
}

float recordFloat(const tFlowNode* node, int slot) {
    float value;
    std::memcpy(&value, static_cast<const char*>(node->module.param) + 4 * slot, sizeof value);
    return value;
}

void setRecordInt(tFlowNode* node, int slot, int value) {
    std::memcpy(static_cast<char*>(node->module.param) + 4 * slot, &value, sizeof value);
}

// How a parameter-dependent type takes its counts from its record.
enum CountFrom { kKeep, kSlot, kConst, kQoOutputs };
// One row per type whose counts depend on its record; inValue and outValue are a slot number or a
// constant, depending on the matching CountFrom.
struct ChannelRule {
    int type;
    CountFrom inFrom;
    int inValue;
    CountFrom outFrom;
    int outValue;
};
// For example, NODE_MATRIX takes its inputs from slot 0 and its outputs from slot 1, while
// NODE_MIXER takes its inputs from slot 0 and always has 1 output. Types not listed keep their
// current counts.
const ChannelRule kChannelRules[] = {
    {NODE_MIXER, kSlot, 0, kConst, 1},       {NODE_AUTOMIX, kSlot, 0, kConst, 1},
    {NODE_MATRIX, kSlot, 0, kSlot, 1},       {NODE_SUBFLOW, kSlot, 1, kSlot, 2},
    {NODE_CPU, kSlot, 1, kSlot, 2},          {NODE_REVERB, kSlot, 1, kSlot, 1},
    {NODE_CLASSIFY, kSlot, 1, kConst, 1},    {NODE_SWITCH, kSlot, 0, kKeep, 0},
    {NODE_SURROUND_SG1, kKeep, 0, kSlot, 1}, {NODE_SURROUND_QO, kConst, 2, kQoOutputs, 2},
};

int countFrom(const tFlowNode* node, CountFrom from, int value, int current) {
    switch (from) {
    case kKeep:
        return current;
    case kSlot:
        return recordInt(node, value);
    case kConst:
        return value;
    case kQoOutputs:
        // If record slot 2 holds a non-zero value, NODE_SURROUND_QO gets 3 outputs; otherwise it
        // gets 2.
        return recordInt(node, value) != 0 ? 3 : 2;
    }
    return current;
}

// The texts through which the counts reach a module: 'i'/'o' the node's input
// and output counts, 'd'/'f' followed by a record slot.
struct DerivedText {
    // argtype is passed to the module with the text. sources has one space-separated token per
    // conversion in format.
    int type;
    int argtype;
    const char* format;
    const char* sources;
};
// For example, NODE_CLASSIFY formats record int slot 0, the input count, int slot 2 and float slot
// 3 as "%d,%d,%d,%f".
const DerivedText kDerivedTexts[] = {
    {NODE_MIXER, 0, "%d", "i"},
    {NODE_AUTOMIX, 0, "%d,%f,%f", "i f1 f2"},
    {NODE_MATRIX, 0, "%d,%d", "i o"},
    {NODE_CLASSIFY, 0, "%d,%d,%d,%f", "d0 i d2 f3"},
    {NODE_SWITCH, 0, "%d,%d", "i d1"},
    {NODE_SURROUND_SG1, 2, "%d,%d", "d0 o"},
    {NODE_REVERB, 0, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", "d0 i d2 d3 d4 d5 d6 d7 d8 d9 d10 d11"},
};

}  // namespace

// Nodes of both types own a slot in the graph's subflow table.
extern "C" int node_is_subflow_type(int type) {
    return type == NODE_SUBFLOW || type == NODE_CPU;
}

// These are the same ten types that kChannelRules covers, so only these can get counts that differ
// from their module defaults.
extern "C" int node_has_variable_inputs(int type) {
    switch (type) {
    case NODE_SUBFLOW:
    case NODE_MIXER:
    case NODE_CLASSIFY:
    case NODE_REVERB:
    case NODE_MATRIX:
    case NODE_CPU:
    case NODE_AUTOMIX:
    case NODE_SURROUND_SG1:
    case NODE_SWITCH:
    case NODE_SURROUND_QO:
        return 1;
    default:
        return 0;
    }
}

extern "C" tNodeList* flow_list_create(void) {
    return static_cast<tNodeList*>(sonarith::zalloc(sizeof(tNodeList)));
}

// Appends at the tail and stores the node pointer without owning the node. Fails on a null list or
// a failed allocation.
extern "C" int flow_list_append(tNodeList* list, tFlowNode* node) {
    if (!list)
        return ERR_FAIL;
    auto* item = static_cast<tNodeItem*>(sonarith::zalloc(sizeof(tNodeItem)));
    if (!item)
        return ERR_FAIL;
    item->node = node;
    item->prev = list->last;
    if (list->last)
        list->last->next = item;
    else
        list->first = item;
    list->last = item;
    ++list->count;
    return 0;
}

// Frees list items but never the nodes they point to. release_list 0 leaves an empty, reusable
// header.
extern "C" void flow_list_release(tNodeList* list, int release_list) {
    if (!list)
        return;
    for (tNodeItem* item = list->first; item;) {
        tNodeItem* next = item->next;
        std::free(item);
        item = next;
    }
    list->first = list->last = nullptr;
    list->count = 0;
    if (release_list)
        std::free(list);
}

// The module's destroy op runs only when it has operations. The node's links and list entry are
// not touched, so callers unlink the node first.
extern "C" void node_destroy(tFlowNode* node) {
    if (!node)
        return;
    if (node->operations && node->operations->ops)
        am_call(&node->module, AM_OP_DESTROY, nullptr);
    std::free(node);
}

// Destroys the nodes but keeps the items, nulling each node pointer, so a later flow_list_release
// frees only items.
extern "C" void node_list_free(tNodeList* list) {
    if (!list)
        return;
    for (tNodeItem* item = list->first; item; item = item->next) {
        node_destroy(item->node);
        item->node = nullptr;
    }
}

// Only the first matching rule applies. A node without a record keeps its counts.
extern "C" void node_update_channels(tFlowNode* node) {
    if (!node || !node->module.param)
        return;
    for (const ChannelRule& rule : kChannelRules)
        if (rule.type == node->type) {
            node->in_channels = countFrom(node, rule.inFrom, rule.inValue, node->in_channels);
            node->out_channels = countFrom(node, rule.outFrom, rule.outValue, node->out_channels);
            return;
        }
}

extern "C" void node_sync_derived_param(tFlowNode* node) try {
    if (!node || !node->module.param || !node->operations || !node->operations->ops)
        return;
    // Subflow types store their counts straight into record slots 1 and 2, the same slots their
    // kChannelRules rows read back.
    if (node_is_subflow_type(node->type)) {
        setRecordInt(node, 1, node->in_channels);
        setRecordInt(node, 2, node->out_channels);
        return;
    }
    for (const DerivedText& row : kDerivedTexts) {
        if (row.type != node->type)
            continue;
        sonarith::ApiValue values[sonarith::kMaxApiValues];
        int n = 0;
        // Each token is a kind letter followed by an optional decimal slot number; "f1 f2", for
        // example, reads float slots 1 and 2. At most kMaxApiValues values are collected.
        for (const char* s = row.sources; *s && n < sonarith::kMaxApiValues;) {
            char kind = *s++;
            int slot = 0;
            while (*s >= '0' && *s <= '9')
                slot = slot * 10 + (*s++ - '0');
            while (*s == ' ')
                ++s;
            sonarith::ApiValue& v = values[n++];
            v.conv = kind == 'f' ? 'f' : 'd';
            if (kind == 'i')
                v.i = node->in_channels;
            else if (kind == 'o')
                v.i = node->out_channels;
            else if (kind == 'd')
                v.i = recordInt(node, slot);
            else
                v.f = recordFloat(node, slot);
        }
        char text[AM_LINE_BUFFER];
        // If formatting fails, the module receives nothing.
        if (!sonarith::printValues(row.format, values, n, text, sizeof text))
            return;
        tParamText param = {row.argtype, text};
        am_call(&node->module, AM_OP_SET_PARAM, &param);
        // Only the first row for the type is applied.
        return;
    }
}
SONARITH_C_CATCH_VOID

extern "C" tFlowNode* node_active(tFlowSt* graph, int type, const char* name, float x, float y,
                                  tSubflowSt* level, int64_t user) {
    // Every limit and allocation is checked before the level is changed, so a null return leaves
    // the graph untouched.
    if (!graph || !level || !level->nodes)
        return nullptr;
    if (isInputType(type) && level->input_count >= FLOW_MAX_PORTS) {
        rvk_log_printf(1, "too many input node\n\n\r");
        return nullptr;
    }
    if (isOutputType(type) && level->output_count >= FLOW_MAX_PORTS) {
        rvk_log_printf(1, "too many output node\n\n\r");
        return nullptr;
    }
    tSubflowSt* slot = nullptr;
    if (node_is_subflow_type(type)) {
        // Both the count limit and an actual free slot are required.
        if (graph->subflow_count >= FLOW_MAX_SUBFLOWS) {
            rvk_log_printf(1, "{%s} [%s] <%d>...to much subflow node\n\r", kSrc, "node_generate", __LINE__);
            return nullptr;
        }
        for (tSubflowSt& candidate : graph->subflows)
            if (!candidate.used) {
                slot = &candidate;
                break;
            }
        if (!slot) {
            rvk_log_printf(1, "no empty subflow\n\n\r");
            return nullptr;
        }
    }
    tNodeList* slotList = nullptr;
    // The subflow's list is allocated before the node, so every later failure path frees it with
    // std::free; for other types it stays null.
    if (slot && !(slotList = flow_list_create()))
        return nullptr;
    auto* node = static_cast<tFlowNode*>(sonarith::zalloc(sizeof(tFlowNode)));
    if (!node) {
        std::free(slotList);
        return nullptr;
    }
    node->type = type;
    copyName(node->name, name);
    node->x = x;
    node->y = y;
    node->user = user;
    node->level = level;
    // An unknown type still gets a node, with zero counts and no operations, and it is logged.
    const tModuleDef* row = am_find_module(type);
    if (row) {
        node->in_channels = row->default_inputs;
        node->out_channels = row->default_outputs;
    }
    node->operations = row;
    node->module.operations = row;
    node->module.node = node;
    if (row && row->ops) {
        am_call(&node->module, AM_OP_CREATE, nullptr);
        am_call(&node->module, AM_OP_SET_DEFAULT, nullptr);
    } else {
        rvk_log_printf(1, "[%s:%d]something is wrong\n\r\n\r", __func__, __LINE__);
    }
    if (flow_list_append(level->nodes, node) != 0) {
        node_destroy(node);
        std::free(slotList);
        return nullptr;
    }
    // This runs after the defaults are set, so record-dependent types replace the module's default
    // counts with values read from the record.
    node_update_channels(node);
    node->graph = graph;
    // The port arrays and name arrays are filled in parallel at the same index.
    if (isInputType(type)) {
        copyName(level->input_names[level->input_count], node->name);
        level->inputs[level->input_count++] = node;
    } else if (isOutputType(type)) {
        copyName(level->output_names[level->output_count], node->name);
        level->outputs[level->output_count++] = node;
    } else if (slot) {
        // The slot is zeroed before reuse, so nothing from an earlier owner survives. Owner and
        // slot point at each other.
        std::memset(slot, 0, sizeof *slot);
        copyName(slot->name, node->name);
        slot->is_subflow = 1;
        slot->owner = node;
        slot->nodes = slotList;
        slot->used = 1;
        node->subflow = slot;
        ++graph->subflow_count;
    }
    // node_count is kept separately from the list's own count, so node_remove must decrement both.
    ++level->node_count;
    return node;
}

namespace {

// A node can leave its level only when its list item and, for a port node,
// its registration are where they should be.
bool canRemove(tSubflowSt* level, tFlowNode* node) {
    // canRemove runs before anything changes, so a failed check leaves the level intact.
    if (!findItem(level, node)) {
        rvk_log_printf(1, "remove node error\n\r");
        return false;
    }
    if ((isInputType(node->type) && findPort(level->inputs, level->input_count, node) < 0) ||
        (isOutputType(node->type) && findPort(level->outputs, level->output_count, node) < 0)) {
        RVK_LOG(1, kSrc, "something is wrong\n\r");
        return false;
    }
    return true;
}

// Later entries shift down, keeping their order. With 3 ports, removing index 0 moves entries 1
// and 2 to 0 and 1, then clears entry 2.
void unregisterPort(char (*names)[FLOW_NAME_SIZE], tFlowNode** ports, int* count, const tFlowNode* node) {
    int i = findPort(ports, *count, node);
    if (i < 0)
        return;
    for (int j = i; j + 1 < *count; ++j) {
        std::memcpy(names[j], names[j + 1], FLOW_NAME_SIZE);
        ports[j] = ports[j + 1];
    }
    --*count;
    std::memset(names[*count], 0, FLOW_NAME_SIZE);
    ports[*count] = nullptr;
}

}  // namespace

// Links are not checked or removed here, so dangling bus entries are the caller's concern;
// flow_del_node refuses nodes that still have them.
extern "C" int node_remove(tSubflowSt* level, tFlowNode* node) {
    if (!level || !node || !canRemove(level, node))
        return ERR_FAIL;
    tNodeItem* item = findItem(level, node);
    if (item->prev)
        item->prev->next = item->next;
    else
        level->nodes->first = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        level->nodes->last = item->prev;
    --level->nodes->count;
    std::free(item);
    if (isInputType(node->type))
        unregisterPort(level->input_names, level->inputs, &level->input_count, node);
    else if (isOutputType(node->type))
        unregisterPort(level->output_names, level->outputs, &level->output_count, node);
    node_destroy(node);
    --level->node_count;
    return 0;
}

extern "C" int del_subflowSt_self(tFlowSt* graph, tSubflowSt* slot) {
    if (!graph || !slot || !slot->used)
        return ERR_FAIL;
    // Nested subflow slots live in the graph's table, not in this list, so each one is released
    // before node_list_free destroys its owner node.
    if (slot->nodes) {
        for (tNodeItem* item = slot->nodes->first; item; item = item->next) {
            tFlowNode* member = item->node;
            if (member && node_is_subflow_type(member->type) && member->subflow)
                del_subflowSt_self(graph, member->subflow);
        }
        node_list_free(slot->nodes);
        flow_list_release(slot->nodes, 1);
    }
    // The back pointer is cleared only while the owner still points at this slot.
    if (slot->owner && slot->owner->subflow == slot)
        slot->owner->subflow = nullptr;
    std::memset(slot, 0, sizeof *slot);
    --graph->subflow_count;
    return 0;
}

extern "C" tFlowNode* flowSt_get_node_byName(tFlowSt* graph, const char* subflow_name,
                                             const char* node_name) {
    if (!graph || !node_name)
        return nullptr;
    tSubflowSt* level = &graph->main;
    // A null or empty subflow name means the main level; only used slots are searched, with exact
    // name matches.
    if (subflow_name && *subflow_name) {
        level = nullptr;
        for (tSubflowSt& slot : graph->subflows)
            if (slot.used && std::strcmp(slot.name, subflow_name) == 0) {
                level = &slot;
                break;
            }
        if (!level) {
            RVK_LOG(1, kSrc, "not find subflow:%s\n\n\r", subflow_name);
            return nullptr;
        }
    }
    if (!level->nodes)
        return nullptr;
    for (tNodeItem* item = level->nodes->first; item; item = item->next)
        if (item->node && std::strcmp(item->node->name, node_name) == 0)
            return item->node;
    return nullptr;
}

extern "C" tFlowNode* flow_get_node_byName(tFlow* flow, const char* subflow_name, const char* node_name) {
    if (!flow)
        return nullptr;
    return flowSt_get_node_byName(flow->graph, subflow_name, node_name);
}

extern "C" tFlowNode* flow_add_node(tFlow* flow, const char* type_name, const char* node_name,
                                    const float* position, tFlowNode* parent, int64_t user) {
    // position[0] is x and position[1] is y.
    if (!flow || !flow->graph || !type_name || !node_name || !position) {
        RVK_LOG(1, kSrc, "param is NULL\n\r");
        return nullptr;
    }
    tFlowSt* graph = flow->graph;
    int type = node_str2type(type_name);
    if (type < 0) {
        RVK_LOG(1, kSrc, "type is not right\n\r");
        return nullptr;
    }
    // This check repeats node_active's limit so that it is logged under this source.
    if (node_is_subflow_type(type) && graph->subflow_count >= FLOW_MAX_SUBFLOWS) {
        RVK_LOG(1, kSrc, "to much subflow node\n\r");
        return nullptr;
    }
    tSubflowSt* level = &graph->main;
    // A parent must be a subflow-type node with a used slot; its slot becomes the new node's
    // level.
    if (parent) {
        level = parent->subflow;
        if (!level || !level->used) {
            RVK_LOG(1, kSrc, "can not find fatherFlow\n\r");
            return nullptr;
        }
    }
    // Names are compared over FLOW_NAME_SIZE-1 characters, the length copyName keeps, so two names
    // that differ only after that point count as duplicates.
    for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next)
        if (std::strncmp(item->node->name, node_name, FLOW_NAME_SIZE - 1) == 0) {
            RVK_LOG(1, kSrc, "already exist same node name:%s\n\r", node_name);
            return nullptr;
        }
    tFlowNode* node = node_active(graph, type, node_name, position[0], position[1], level, user);
    if (node)
        markStale(graph, true, true);
    return node;
}

extern "C" int flow_del_node(tFlowNode* node) {
    if (!node)
        return ERR_FAIL;
    // All links must be deleted first, because node_remove would leave peers pointing at a freed
    // node.
    if (node->outbus_count > 0 || node->inbus_count > 0) {
        RVK_LOG(1, kSrc, "this node still has in/out bus, please del these first\n\r");
        return ERR_FAIL;
    }
    tFlowSt* graph = node->graph;
    if (node_is_subflow_type(node->type) && inRuntime(graph)) {
        rvk_log_printf(1, "{%s} [%s] <%d>...in run-time can not clear\n\r", kSrc, "subflow_remove", __LINE__);
        return ERR_FAIL;
    }
    // This check runs before the subflow is torn down, so a node that cannot be removed keeps its
    // slot.
    if (!canRemove(node->level, node))
        return ERR_FAIL;
    if (node_is_subflow_type(node->type)) {
        if (node->subflow) {
            del_subflowSt_self(graph, node->subflow);
            markStale(graph, true, true);
        } else {
            RVK_LOG(1, kSrc, "something is wrong\n\r");
        }
    }
    if (node_remove(node->level, node) != 0)
        return ERR_FAIL;
    markStale(graph, true, true);
    return 0;
}

extern "C" int flow_node_get_info(tFlowNode* node, tFlowNodeInfo* info) {
    if (!node || !info)
        return ERR_FAIL;
    *info = {node->type, node->name, node->x, node->y, node->in_channels, node->out_channels};
    return 0;
}

extern "C" int flow_node_get_type(tFlowNode* node) {
    return node ? node->type : -1;
}

extern "C" const char* flow_node_get_name(tFlowNode* node) {
    // A node without a graph reports no name.
    return node && node->graph ? node->name : nullptr;
}

extern "C" int flow_node_set_name(tFlowNode* node, const char* name) {
    if (!node || !node->graph || !name)
        return ERR_FAIL;
    char cut[FLOW_NAME_SIZE];
    copyName(cut, name);
    // A rename is copied to the subflow slot name, to the target names held in each upstream
    // node's outbus entries, and to this level's port name arrays. The truncated name is used
    // everywhere, so they stay equal.
    if (node_is_subflow_type(node->type) && node->subflow)
        copyName(node->subflow->name, cut);
    for (int i = 0; i < node->inbus_count; ++i) {
        tFlowNode* source = node->inbus[i].node;
        if (!source)
            continue;
        for (int j = 0; j < source->outbus_count; ++j)
            if (source->outbus[j].node == node)
                copyName(source->outbus[j].target, cut);
    }
    tSubflowSt* level = node->level;
    if (level && isInputType(node->type)) {
        int i = findPort(level->inputs, level->input_count, node);
        if (i >= 0)
            copyName(level->input_names[i], cut);
    } else if (level && isOutputType(node->type)) {
        int i = findPort(level->outputs, level->output_count, node);
        if (i >= 0)
            copyName(level->output_names[i], cut);
    }
    copyName(node->name, cut);
    markStale(node->graph, true, true);
    return 0;
}

extern "C" int flow_node_set_channel(tFlowNode* node, int in_channels, int out_channels) try {
    if (!node)
        return ERR_FAIL;
    std::printf("[%s]set channel:%d,%d\n", node->name, in_channels, out_channels);
    // The bus tables bound what a node can use: 16 inputs, 32 outputs.
    if (in_channels < 0 || in_channels > FLOW_MAX_INBUS || out_channels < 0 ||
        out_channels > FLOW_MAX_OUTBUS) {
        RVK_LOG(1, kSrc, "channel count[%d,%d] out of range [0-%d,0-%d]\n\r", in_channels, out_channels,
                FLOW_MAX_INBUS, FLOW_MAX_OUTBUS);
        return ERR_FAIL;
    }
    // A shrink is refused while any link uses a channel at or above the new count; with an inbus
    // on input 3, for example, setting 3 inputs fails.
    if (in_channels < node->in_channels)
        for (int i = 0; i < node->inbus_count; ++i)
            if (node->inbus[i].in >= in_channels) {
                RVK_LOG(1, kSrc, "still have inbus, please del first\n\r");
                return ERR_FAIL;
            }
    if (out_channels < node->out_channels)
        for (int i = 0; i < node->outbus_count; ++i)
            if (node->outbus[i].out >= out_channels) {
                RVK_LOG(1, kSrc, "still have outbus, please del first\n\r");
                return ERR_FAIL;
            }
    node->in_channels = in_channels;
    node->out_channels = out_channels;
    // The module receives the new counts. Only the parameter text is marked stale, because
    // positions and links are unchanged.
    node_sync_derived_param(node);
    markStale(node->graph, false, true);
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" int flow_node_set_coordinate(tFlowNode* node, const float* position) {
    if (!node || !position)
        return ERR_FAIL;
    node->x = position[0];
    node->y = position[1];
    // Coordinates affect only the flow text.
    markStale(node->graph, true, false);
    return 0;
}

extern "C" int flow_node_add_outbus(tFlowNode* node, const tFlowLink* link) {
    if (!node || !link)
        return ERR_FAIL;
    if (node->outbus_count >= FLOW_MAX_OUTBUS) {
        RVK_LOG(1, kSrc, "can not add more outbus, please check\n\r");
        return ERR_FAIL;
    }
    // link->source must equal this node's name, and the target is looked up only within the same
    // level.
    if (std::strncmp(link->source, node->name, FLOW_NAME_SIZE) != 0) {
        RVK_LOG(1, kSrc, "outbus name[%.31s] is not right, expect[%s]\n\r", link->source, node->name);
        return ERR_FAIL;
    }
    if (link->out < 0 || link->out >= node->out_channels) {
        RVK_LOG(1, kSrc, "outbus this channel[%d] is too large, not allowed large than [%d]\n\r", link->out,
                node->out_channels);
        return ERR_FAIL;
    }
    char target_name[FLOW_NAME_SIZE];
    copyName(target_name, link->target);
    tFlowNode* target = nullptr;
    for (tNodeItem* item = node->level && node->level->nodes ? node->level->nodes->first : nullptr; item;
         item = item->next)
        if (std::strcmp(item->node->name, target_name) == 0) {
            target = item->node;
            break;
        }
    if (!target) {
        RVK_LOG(1, kSrc, "outbus target name[%s] is not exist\n\r", target_name);
        return ERR_FAIL;
    }
    if (link->in < 0 || link->in >= target->in_channels) {
        RVK_LOG(1, kSrc, "outbus target channel[%d] is too large, not allowed large than [%d]\n\r", link->in,
                target->in_channels);
        return ERR_FAIL;
    }
    // Each target input channel takes at most one incoming link.
    for (int i = 0; i < target->inbus_count; ++i)
        if (target->inbus[i].in == link->in) {
            RVK_LOG(1, kSrc, "can not attatch more than one line to node[%s] channel [%d]\n\r", target_name,
                    link->in);
            return ERR_FAIL;
        }
    if (target->inbus_count >= FLOW_MAX_INBUS) {
        RVK_LOG(1, kSrc, "can not add more inbus to node[%s]\n\r", target_name);
        return ERR_FAIL;
    }
    tOutBus& out = node->outbus[node->outbus_count++];
    copyName(out.target, target_name);
    out.out = link->out;
    out.in = link->in;
    out.node = target;
    // The inbus entry stores the source node, the target input channel and the source output
    // channel.
    target->inbus[target->inbus_count++] = {node, link->in, link->out};
    markStale(node->graph, true, false);
    return 0;
}

extern "C" int flow_node_del_outbus(tFlowNode* node, const tFlowLink* link) {
    if (!node || !link)
        return ERR_FAIL;
    if (node->outbus_count <= 0) {
        RVK_LOG(1, kSrc, "no outbus, can not del\n\r");
        return ERR_FAIL;
    }
    if (std::strncmp(link->source, node->name, FLOW_NAME_SIZE) != 0) {
        RVK_LOG(1, kSrc, "outbus name[%.31s] is not right, expect[%s]\n\r", link->source, node->name);
        return ERR_FAIL;
    }
    if (link->out < 0 || link->out >= node->out_channels) {
        RVK_LOG(1, kSrc, "outbus this channel[%d] is too large, not allowed large than [%d]\n\r", link->out,
                node->out_channels);
        return ERR_FAIL;
    }
    int found = -1;
    // A link is identified by its target name, output channel and input channel together.
    for (int i = 0; i < node->outbus_count; ++i)
        if (std::strncmp(node->outbus[i].target, link->target, FLOW_NAME_SIZE) == 0 &&
            node->outbus[i].out == link->out && node->outbus[i].in == link->in) {
            found = i;
            break;
        }
    if (found < 0) {
        markStale(node->graph, true, false);
        return ERR_FAIL;
    }
    tFlowNode* target = node->outbus[found].node;
    if (!target) {
        RVK_LOG(1, kSrc, "outbus error\n\r");
        return ERR_FAIL;
    }
    if (std::strncmp(target->name, link->target, FLOW_NAME_SIZE) != 0) {
        RVK_LOG(1, kSrc, "outbus target name[%.31s] is not right\n\r", link->target);
        return ERR_FAIL;
    }
    // The target's mirrored inbus entry is removed and the array shifted down, in the same way as
    // the outbus array below.
    for (int i = 0; i < target->inbus_count; ++i) {
        const tInBus& in = target->inbus[i];
        if (in.node == node && in.in == node->outbus[found].in && in.out == node->outbus[found].out) {
            for (int j = i; j + 1 < target->inbus_count; ++j)
                target->inbus[j] = target->inbus[j + 1];
            --target->inbus_count;
            target->inbus[target->inbus_count] = {};
            break;
        }
    }
    for (int j = found; j + 1 < node->outbus_count; ++j)
        node->outbus[j] = node->outbus[j + 1];
    --node->outbus_count;
    node->outbus[node->outbus_count] = {};
    markStale(node->graph, true, false);
    return 0;
}

extern "C" int flow_node_get_outbus(tFlowNode* node, tFlowLink* links, int capacity) {
    if (!node || !links)
        return ERR_FAIL;
    int n = node->outbus_count;
    // At most capacity links are copied, and a negative capacity copies none. The return value is
    // the number actually copied.
    if (capacity < n) {
        rvk_log_printf(1, "[%s] error:[%s]num of outbus is too small\n\n\r", __func__, node->name);
        n = capacity < 0 ? 0 : capacity;
    }
    for (int i = 0; i < n; ++i) {
        copyName(links[i].source, node->name);
        links[i].out = node->outbus[i].out;
        copyName(links[i].target, node->outbus[i].target);
        links[i].in = node->outbus[i].in;
    }
    return n;
}

extern "C" int flow_node_get_inbus(tFlowNode* node, tFlowLink* links, int capacity) {
    if (!node || !links)
        return ERR_FAIL;
    int n = node->inbus_count;
    if (capacity < n) {
        rvk_log_printf(1, "[%s] error:[%s]num of inbus is too small\n\n\r", __func__, node->name);
        n = capacity < 0 ? 0 : capacity;
    }
    for (int i = 0; i < n; ++i) {
        // Links are reported from this node's view: source is this node, target is the upstream
        // node, out is this node's input channel, and in is the upstream node's output channel.
        copyName(links[i].source, node->name);
        links[i].out = node->inbus[i].in;
        copyName(links[i].target, node->inbus[i].node ? node->inbus[i].node->name : "");
        links[i].in = node->inbus[i].out;
    }
    return n;
}

extern "C" tFlowNode* flow_node_get_father(tFlowNode* node) {
    // Nodes on the main level have no father.
    if (!node || !node->level || !node->level->is_subflow)
        return nullptr;
    return node->level->owner;
}

extern "C" void* flow_node_get_config(tFlowNode* node) {
    // Returns the module's own record, not a copy.
    return node ? node->module.param : nullptr;
}
