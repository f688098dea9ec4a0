/*
 * Parses and builds the parameter text of a flow graph and of single sub-flows, and reloads or
 * clears a sub-flow's members. Parsing feeds each node's lines to a temporary module instance held
 * in a TempList. Only after the whole text has been read are the accepted instances copied into
 * their nodes by applyTemps; then all of them are destroyed. Generation walks each level's node
 * list, has each module append its lines to a growing text sink, and wraps sub-flow levels in
 * "$name:start" and "$name:end" markers. Changes set the graph's flowstr_stale or paramstr_stale
 * flag so that the cached texts are rebuilt.
 */
#include "sonarith/errcode.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/flow_param_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sonarith/internal/alloc.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_parse.h"
#include "sonarith/internal/text.h"
#include "sonarith/rvk_log.h"

using sonarith::TempInstance;

namespace {

// Source tag printed in this file's log lines.
constexpr const char* kSrc = "flow_parse";

// Declared ahead because the TempList destructor calls it.
void destroyTemps(std::vector<TempInstance*>& list);

// The parser's instances; whatever is left when the list goes is destroyed,
// also when an exception ends the parse.
struct TempList : std::vector<TempInstance*> {
    TempList() = default;
    TempList(const TempList&) = delete;
    TempList& operator=(const TempList&) = delete;
    // Early returns and exceptions caught by SONARITH_C_CATCH still destroy every instance created
    // so far.
    ~TempList() { destroyTemps(*this); }
};

// ASCII letters only; a line starting with one is a parameter line, and a line starting with '$'
// is a sub-flow marker.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void destroyTemps(std::vector<TempInstance*>& list) {
    for (TempInstance* temp : list) {
        // AM_OP_DESTROY runs only when an operations table is present; the record is freed in
        // every case.
        if (temp->inst.operations && temp->inst.operations->ops)
            am_call(&temp->inst, AM_OP_DESTROY, nullptr);
        sonarith::destroy(temp);
    }
    // Cleared so the TempList destructor finds nothing left to destroy a second time.
    list.clear();
}

// Copies every accepted instance into its node, in list order.
void applyTemps(TempList& list) {
    // Refused instances and those without a node or a parameter record are skipped. Several
    // instances for one node are copied in list order.
    for (TempInstance* temp : list) {
        tFlowNode* node = temp->inst.node;
        if (temp->refused || !node || !temp->inst.param)
            continue;
        // node_update_channels follows each copy so the node's channel counts are recomputed from
        // the new record.
        am_call(&node->module, AM_OP_COPY, temp->inst.param);
        node_update_channels(node);
    }
}

bool inRuntime(const tFlowNode* node) {
    return node->graph && node->graph->flow && node->graph->flow->runtime.load() != 0;
}

// A null graph is ignored.
void markStale(tFlowSt* graph, bool flowStr, bool paramStr) {
    if (!graph)
        return;
    if (flowStr)
        graph->flowstr_stale = 1;
    if (paramStr)
        graph->paramstr_stale = 1;
}

// One "$name:start" ... "$name:end" section; lines are looked up in the
// override sub-flow when one is given.
int parse_subflow_paramBlock(tFlowSt* graph, char* head, char** position, TempList& list,
                             const char* override) {
    // For "$eq1:start", head + 1 splits into "eq1" and "start"; any other count of fields, or a
    // second field other than "start", fails.
    char* parts[3];
    if (sonarith::splitFields(head + 1, ":", parts, 3) != 2 || std::strcmp(parts[1], "start") != 0) {
        RVK_LOG(1, kSrc, "param string error\n\r");
        return ERR_FAIL;
    }
    const char* name = parts[0];
    // subflow_load_paramStr passes the slot's own name here, so the nodes are looked up in that
    // sub-flow whatever the block is named. The end marker must still match the name given in the
    // head.
    const char* lookup = override ? override : name;
    // The placeholder name makes the block's first parameter line start a new instance.
    char current_name[FLOW_NAME_SIZE] = "NULL";
    TempInstance* current = nullptr;
    // Lines starting with neither a letter nor '$' are skipped.
    while (char* line = sonarith::nextLine(position)) {
        if (isLetter(line[0])) {
            TempInstance* started = nullptr;
            list.reserve(list.size() + 1);  // the push below cannot throw then
            int result = sonarith::parse_param_line(graph, lookup, current_name, line, &started, current);
            // An instance started by a failing line is still pushed, so the TempList destroys it.
            if (started) {
                list.push_back(started);
                current = started;
                std::memcpy(current_name, started->name, FLOW_NAME_SIZE);
            }
            // Inside a block the first refused line ends the whole parse, unlike top-level lines,
            // which let the parse go on.
            if (result < 0) {
                RVK_LOG(1, kSrc, "param string error\n\r");
                return ERR_FAIL;
            }
        } else if (line[0] == '$') {
            char* end[3];
            int n = sonarith::splitFields(line + 1, ":", end, 3);
            // Only "$name:end" with the block's own name closes it. Any other '$' line, including
            // a nested start, is an error.
            if (n == 2 && std::strcmp(end[1], "end") == 0 && std::strcmp(end[0], name) == 0)
                return 0;
            RVK_LOG(1, kSrc, "param string error\n\r");
            return ERR_FAIL;
        }
    }
    // The text ended before the closing marker.
    RVK_LOG(1, kSrc, "not find subflow end\n\r");
    return ERR_FAIL;
}

// VIN, VOUT and nodes without module operations add no lines. The first module that fails aborts
// the whole text.
int appendParamLines(tSubflowSt* level, tTextSink* sink) {
    for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next) {
        tFlowNode* node = item->node;
        if (node->type == NODE_VIN || node->type == NODE_VOUT || !node->operations || !node->operations->ops)
            continue;
        if (am_call(&node->module, AM_OP_GEN_PARAMSTR, sink) != 0)
            return ERR_FAIL;
    }
    return 0;
}

// Unlike parameter lines, flow lines are asked of VIN and VOUT nodes too.
int appendFlowLines(tSubflowSt* level, tTextSink* sink) {
    for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next) {
        tFlowNode* node = item->node;
        if (!node->operations || !node->operations->ops)
            continue;
        if (am_call(&node->module, AM_OP_GEN_FLOWSTR, sink) != 0)
            return ERR_FAIL;
    }
    return 0;
}

// Zeroed buffer of FLOW_GEN_CHUNK bytes, the starting capacity of every sink in this file.
char* newText() {
    return static_cast<char*>(sonarith::zalloc(FLOW_GEN_CHUNK));
}

// The sub-flow of a SUBFLOW or CPU node, or null after logging message.
tSubflowSt* slotOf(tFlowNode* node, const char* message) {
    // A node that is not SUBFLOW or CPU is logged. A sub-flow node whose slot is unused returns
    // null without a log.
    if (!node_is_subflow_type(node->type)) {
        rvk_log_printf(1, "{%s} [%s] <%d>...%s\n\r", kSrc, __func__, __LINE__, message);
        return nullptr;
    }
    return node->subflow && node->subflow->used ? node->subflow : nullptr;
}

}  // namespace

namespace sonarith {

// Returns 1 when the line starts a new instance, 0 when it extends the current one, and a negative
// code on failure. The first word is the node name. Consecutive lines for the same node go to one
// instance. A node that comes back after another node gets a second instance.
int parse_param_line(tFlowSt* graph, const char* subflow, const char* current_name, char* line,
                     TempInstance** started, TempInstance* current) {
    *started = nullptr;
    tParamWords words = {};
    words.argc = sonarith::splitFields(line, " \t", words.argv, AM_MAX_WORDS);
    if (words.argc == 0)
        return ERR_FAIL;
    // An unknown node name fails before any instance is started.
    tFlowNode* node = flowSt_get_node_byName(graph, subflow, words.argv[0]);
    if (!node)
        return ERR_FAIL;
    if (std::strcmp(words.argv[0], current_name) == 0) {
        if (!current) {
            RVK_LOG(1, kSrc, "someting wrong\n\r");
            return ERR_FAIL;
        }
        // Lines of a node whose earlier line was refused are not applied either.
        if (current->refused || am_call(&current->inst, AM_OP_PARAM_INIT, &words) < 0) {
            current->refused = true;
            return ERR_FAIL;
        }
        return 0;
    }
    auto* temp = create<TempInstance>();
    if (!temp)
        return ERR_FAIL;
    temp->inst.node = node;
    temp->inst.operations = node->operations;
    std::memcpy(temp->name, node->name, FLOW_NAME_SIZE);
    *started = temp;
    // A node without operations, a failed create or a rejected first line marks the instance
    // refused and returns ERR_FAIL.
    if (!node->operations || !node->operations->ops || am_call(&temp->inst, AM_OP_CREATE, nullptr) != 0 ||
        am_call(&temp->inst, AM_OP_PARAM_INIT, &words) < 0) {
        temp->refused = true;
        return ERR_FAIL;
    }
    return 1;
}

}  // namespace sonarith

extern "C" int flow_parse_paramStr(tFlowSt* graph, char* text) try {
    if (!graph || !text)
        return ERR_FAIL;
    TempList list;
    char current_name[FLOW_NAME_SIZE] = "NULL";
    TempInstance* current = nullptr;
    bool failed = false;
    // Result of the most recent top-level parameter line; it stays -1 when there is none.
    int last = -1;
    char* position = text;
    while (char* line = sonarith::nextLine(&position)) {
        if (isLetter(line[0])) {
            TempInstance* started = nullptr;
            list.reserve(list.size() + 1);  // the push below cannot throw then
            int result = sonarith::parse_param_line(graph, nullptr, current_name, line, &started, current);
            if (started) {
                list.push_back(started);
                current = started;
                std::memcpy(current_name, started->name, FLOW_NAME_SIZE);
            }
            if (result < 0) {
                RVK_LOG(1, kSrc, "param string error\n\r");
                // A refused top-level line does not stop the parse: the other nodes are still
                // applied, and ERR_FAIL is returned at the end.
                failed = true;
            }
            last = result;
        } else if (line[0] == '$') {
            // Any sub-flow block error discards every instance, so nothing is applied.
            if (parse_subflow_paramBlock(graph, line, &position, list, nullptr) != 0) {
                destroyTemps(list);
                return ERR_FAIL;
            }
        }
    }
    // Nothing is applied when there was no top-level line, or when the last one failed. A text
    // made only of sub-flow blocks therefore fails.
    if (last < 0) {
        RVK_LOG(1, kSrc, "param string not right\n\r");
        destroyTemps(list);
        return ERR_FAIL;
    }
    applyTemps(list);
    destroyTemps(list);
    return failed ? ERR_FAIL : 0;
}
SONARITH_C_CATCH(-1)

extern "C" int flow_gen_paramStr(tFlowSt* graph) try {
    if (!graph)
        return ERR_FAIL;
    // A graph that is not stale keeps its cached paramstr untouched.
    if (!graph->paramstr_stale)
        return 0;
    char* text = newText();
    if (!text)
        return ERR_FAIL;
    // appendText works through sink.text, which points at text, so text always names the current
    // buffer when it is freed or stored.
    tTextSink sink = {&text, FLOW_GEN_CHUNK};
    int result = appendParamLines(&graph->main, &sink);
    for (tSubflowSt& slot : graph->subflows) {
        // After the first failure the remaining slots are skipped; unused slots never add lines.
        if (result != 0 || !slot.used)
            continue;
        result =
            sonarith::appendText(sink.text, &sink.capacity, (std::string("$") + slot.name + ":start\r\n"))
                ? 0
                : ERR_FAIL;
        if (result == 0)
            result = appendParamLines(&slot, &sink);
        if (result == 0)
            result =
                sonarith::appendText(sink.text, &sink.capacity, (std::string("$") + slot.name + ":end\r\n"))
                    ? 0
                    : ERR_FAIL;
    }
    // On failure the old cached text and the stale flag stay as they were.
    if (result != 0) {
        std::free(text);
        return ERR_FAIL;
    }
    std::free(graph->paramstr);
    graph->paramstr = text;
    graph->paramstr_stale = 0;
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" int subflow_clear(tFlowNode* node) {
    if (!node)
        return ERR_FAIL;
    // Clearing is refused while the flow is in runtime.
    if (inRuntime(node)) {
        RVK_LOG(1, kSrc, "in run-time can not clear\n\r");
        return ERR_FAIL;
    }
    if (!node_is_subflow_type(node->type)) {
        RVK_LOG(1, kSrc, "can not get subflow-list from non-subflow node\n\r");
        return ERR_FAIL;
    }
    tSubflowSt* slot = node->subflow;
    if (!slot || !slot->used)
        return ERR_FAIL;
    // Nested SUBFLOW or CPU members release their own slots before the member list is freed.
    for (tNodeItem* item = slot->nodes ? slot->nodes->first : nullptr; item; item = item->next) {
        tFlowNode* member = item->node;
        if (node_is_subflow_type(member->type) && member->subflow)
            del_subflowSt_self(node->graph, member->subflow);
    }
    node_list_free(slot->nodes);
    // With 0 the items are dropped but the list object stays, so slot->nodes remains usable for
    // the next load.
    flow_list_release(slot->nodes, 0);
    slot->node_count = 0;
    slot->input_count = 0;
    slot->output_count = 0;
    std::memset(slot->input_names, 0, sizeof slot->input_names);
    std::memset(slot->output_names, 0, sizeof slot->output_names);
    std::memset(slot->inputs, 0, sizeof slot->inputs);
    std::memset(slot->outputs, 0, sizeof slot->outputs);
    slot->declared_inputs = 0;
    slot->declared_outputs = 0;
    // Both cached texts go stale, because the members and their parameters are gone.
    markStale(node->graph, true, true);
    return 0;
}

extern "C" int subflow_load_flowStr(tFlowNode* node, char* text) {
    if (!node || !text)
        return ERR_FAIL;
    if (inRuntime(node)) {
        RVK_LOG(1, kSrc, "in run-time can not load flowStr\n\r");
        return ERR_FAIL;
    }
    if (!node_is_subflow_type(node->type)) {
        RVK_LOG(1, kSrc, "this is not subflow node\n\r");
        return ERR_FAIL;
    }
    tSubflowSt* target = node->subflow;
    if (!target || !target->used)
        return ERR_FAIL;
    // The block is built in a scratch graph and replaces the sub-flow's
    // contents only once it parsed and linked.
    tFlowSt* scratch = flowSt_create();
    if (!scratch)
        return ERR_FAIL;
    // Slot 0 of a scratch graph stages the new members, so a failed parse leaves the real sub-flow
    // unchanged.
    tSubflowSt* aside = &scratch->subflows[0];
    aside->nodes = flow_list_create();
    if (!aside->nodes) {
        flowSt_release(scratch);
        return ERR_FAIL;
    }
    aside->used = 1;
    aside->is_subflow = 1;
    scratch->subflow_count = 1;

    int result = ERR_FAIL;
    char* position = text;
    char* head = nullptr;
    // Lines before the first '$' line are ignored.
    while (char* line = sonarith::nextLine(&position))
        if (line[0] == '$') {
            head = line;
            break;
        }
    if (head) {
        // Copied first, because splitFields cuts head in place and the log needs the whole line.
        std::string original = head;
        char* fields[FLOW_MAX_FIELDS];
        // The head must have exactly four comma-separated fields: fields[0] is '$' and the name,
        // and fields[2] and fields[3] go to subflow_parse_ports.
        int n = sonarith::splitFields(head, ",", fields, FLOW_MAX_FIELDS);
        if (n != 4) {
            rvk_log_printf(1, "subflow start format error\n\r");
        } else if (subflow_parse_ports(aside, fields[2], fields[3]) != 0) {
            RVK_LOG(1, kSrc, "flow add subflow is not illegal: %s\n\n\r", original.c_str());
        } else {
            // Names longer than 31 characters are cut to fit FLOW_NAME_SIZE.
            size_t n = strnlen(fields[0] + 1, FLOW_NAME_SIZE - 1);
            std::memcpy(aside->name, fields[0] + 1, n);
            aside->name[n] = '\0';
            rvk_log_printf(4, "subflow[%s] config start\n\n\r", aside->name);
            if (parse_subflow_body(scratch, &position, aside) != 0 || subflow_verify(aside) != 0) {
                RVK_LOG(1, kSrc, "subflow string parse error\n\r");
            } else {
                rvk_log_printf(4, "subflow[%s] config end\n\n\r", aside->name);
                // Output links are resolved before input links; only the second result decides
                // success.
                gen_flow_outbusNode_relation(aside);
                result = gen_flow_inbusNode_relation(aside);
            }
        }
    }
    // The old members are cleared only after the new ones parsed and linked. A clear refused in
    // runtime also fails the load.
    if (result != 0 || subflow_clear(node) != 0) {
        flowSt_release(scratch);
        return ERR_FAIL;
    }
    // Move the members over; SUBFLOW and CPU members get no sub-flow of their own.
    std::memcpy(target->input_names, aside->input_names, sizeof target->input_names);
    std::memcpy(target->output_names, aside->output_names, sizeof target->output_names);
    std::memcpy(target->inputs, aside->inputs, sizeof target->inputs);
    std::memcpy(target->outputs, aside->outputs, sizeof target->outputs);
    target->input_count = aside->input_count;
    target->output_count = aside->output_count;
    target->declared_inputs = aside->declared_inputs;
    target->declared_outputs = aside->declared_outputs;
    target->node_count = aside->node_count;
    // After the swap the target holds the new list, and the emptied old list goes with the scratch
    // graph.
    std::swap(target->nodes, aside->nodes);
    for (tNodeItem* item = target->nodes->first; item; item = item->next) {
        // Members still point at the scratch graph and slot, so both are re-pointed before the
        // scratch is released.
        item->node->level = target;
        item->node->graph = node->graph;
        if (node_is_subflow_type(item->node->type))
            item->node->subflow = nullptr;
    }
    // The sub-flow takes its owner node's name, not the name parsed from the head.
    std::memcpy(target->name, node->name, FLOW_NAME_SIZE);
    flowSt_release(scratch);
    // Only the flow text goes stale; the parameter flag is not set here, although subflow_clear
    // above already set both.
    markStale(node->graph, true, false);
    return 0;
}

extern "C" int subflow_load_paramStr(tFlowNode* node, char* text) try {
    if (!node || !text)
        return ERR_FAIL;
    if (inRuntime(node)) {
        RVK_LOG(1, kSrc, "in run-time can not load flowStr\n\r");
        return ERR_FAIL;
    }
    if (!node_is_subflow_type(node->type)) {
        RVK_LOG(1, kSrc, "this is not subflow node\n\r");
        return ERR_FAIL;
    }
    tSubflowSt* slot = node->subflow;
    if (!slot || !slot->used)
        return ERR_FAIL;
    TempList list;
    bool read = false;
    char* position = text;
    while (char* line = sonarith::nextLine(&position)) {
        // A parameter line before any '$' marker ends the search, and the load fails.
        if (isLetter(line[0])) {
            rvk_log_printf(1, "can not find subflow param start\n\n\r");
            break;
        }
        if (line[0] == '$') {
            // Only the first block is read, and its lines are looked up in this node's own
            // sub-flow.
            if (parse_subflow_paramBlock(node->graph, line, &position, list, slot->name) != 0) {
                destroyTemps(list);
                return ERR_FAIL;
            }
            read = true;
            break;
        }
    }
    if (!read) {
        RVK_LOG(1, kSrc, "param string not right\n\r");
        return ERR_FAIL;
    }
    applyTemps(list);
    destroyTemps(list);
    // Only the parameter text goes stale, since the members stay the same.
    markStale(node->graph, false, true);
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" char* subflow_gen_flowStr(tFlowNode* node) try {
    if (!node)
        return nullptr;
    tSubflowSt* slot = slotOf(node, "can not get flow-str from non-subflow node");
    if (!slot)
        return nullptr;
    char* text = newText();
    if (!text)
        return nullptr;
    tTextSink sink = {&text, FLOW_GEN_CHUNK};
    // The text is the sub-flow's head line, one flow line per member, and a closing "$name".
    if (print_subFlowLine(slot, &sink) != 0 || appendFlowLines(slot, &sink) != 0 ||
        !sonarith::appendText(sink.text, &sink.capacity, (std::string("$") + slot->name + "\r\n"))) {
        std::free(text);
        return nullptr;
    }
    return text;
}
SONARITH_C_CATCH(nullptr)

extern "C" char* subflow_gen_paramStr(tFlowNode* node) try {
    if (!node)
        return nullptr;
    tSubflowSt* slot = slotOf(node, "can not get flow-str from non-subflow node");
    if (!slot)
        return nullptr;
    char* text = newText();
    if (!text)
        return nullptr;
    tTextSink sink = {&text, FLOW_GEN_CHUNK};
    // The parameter lines are wrapped in the same markers that parse_subflow_paramBlock expects.
    if (!sonarith::appendText(sink.text, &sink.capacity, (std::string("$") + slot->name + ":start\r\n")) ||
        appendParamLines(slot, &sink) != 0 ||
        !sonarith::appendText(sink.text, &sink.capacity, (std::string("$") + slot->name + ":end\r\n"))) {
        std::free(text);
        return nullptr;
    }
    return text;
}
SONARITH_C_CATCH(nullptr)

extern "C" int subflow_get_list(tFlowNode* node, tFlowNode** nodes, int max) {
    if (!node || !nodes)
        return ERR_FAIL;
    tSubflowSt* slot = slotOf(node, "can not get subflow-list from non-subflow node");
    if (!slot)
        return ERR_FAIL;
    // Returns the number stored. A max below node_count cuts the result with a log, and a negative
    // max stores nothing.
    int n = slot->node_count;
    if (max < n) {
        RVK_LOG(1, kSrc, "input count is too small:%d, expect:%d\n\r", max, n);
        n = max < 0 ? 0 : max;
    }
    int stored = 0;
    for (tNodeItem* item = slot->nodes ? slot->nodes->first : nullptr; item && stored < n; item = item->next)
        nodes[stored++] = item->node;
    // The list held fewer members than node_count reported.
    if (stored < n)
        RVK_LOG(1, kSrc, "something is wrong: node num is %d, but expect %d\n\r", stored, n);
    return stored;
}
