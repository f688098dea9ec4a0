/*
 * Parses and writes the flow text. Each node line "name,type,[links],[x y]" becomes a node, either
 * at the main level or inside a sub-flow section. A section opens with
 * "$name,SUBFLOW,[inputs],[outputs]" and closes with "$name". parse_flow_line handles one
 * top-level line; for a section header it also reads the section's lines from the same position
 * before returning. After parsing, flow_bind_subflows attaches sub-flow nodes to their slots by
 * name, and the two relation functions turn link target names into node pointers, channel counts
 * and in-bus records. flow_gen_flowStr writes the text back in the same layout, letting each
 * module emit its own node line.
 */
#include "sonarith/internal/flow_parse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/text.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "flow_parse";
// Highest index allowed after "#" (an output) and after "@" (an input) in a link suffix.
constexpr int kMaxOutIndex = FLOW_MAX_OUTBUS - 1;
constexpr int kMaxInIndex = FLOW_MAX_INBUS - 1;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Copies at most FLOW_NAME_SIZE - 1 characters and always terminates, so dst must hold
// FLOW_NAME_SIZE bytes. A null src reads as empty, and memmove lets src overlap dst.
void copyName(char* dst, const char* src) {
    if (!src)
        src = "";
    size_t n = strnlen(src, FLOW_NAME_SIZE - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

// A whole-text decimal within [0, max]; false when the text is no number.
// *inRange tells an index that is a number but out of bounds.
bool parseIndex(const char* begin, const char* end, int max, int* value, bool* inRange) {
    // One optional sign and then only digits; "", "+" or "1a" are no number. A negative number
    // such as "-5" parses but is out of range, and -5 is stored.
    if (begin == end)
        return false;
    const char* p = begin;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (p == end)
        return false;
    long long v = 0;
    for (; p < end; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        // Once v reaches a million no more digits are added, so a long digit string cannot
        // overflow. It is then out of range and stored as 1000000.
        if (v < 1000000)
            v = v * 10 + (*p - '0');
    }
    if (negative)
        v = -v;
    *inRange = v >= 0 && v <= max;
    *value = static_cast<int>(v > 1000000 ? 1000000 : v);
    return true;
}

// The index suffix of an out-bus entry: "#o@i", "@i#o", "#o" or "@i". Returns
// 1 for a suffix, 0 when the text is no suffix (it is part of the name), -1
// for a suffix whose index is out of bounds.
int parseSuffix(const char* suffix, int* out, int* in) {
    *out = 0;
    *in = 0;
    const char* end = suffix + std::strlen(suffix);
    // Anything not starting with a tag is plain name text.
    if (*suffix != '#' && *suffix != '@')
        return 0;
    const char* second = nullptr;
    for (const char* p = suffix + 1; p < end; ++p)
        if (*p == '#' || *p == '@') {
            second = p;
            break;
        }
    // Two tags of the same kind, as in "#1#2", are no suffix, so the text stays part of the name.
    if (second && *second == *suffix)
        return 0;
    bool ok = true;
    // Parses the digits after one tag into out or in. A non-number makes the whole text a name,
    // while a number beyond the tag's bound only marks the result as failed.
    auto take = [&](char tag, const char* b, const char* e) -> bool {
        bool inRange = false;
        int value = 0;
        if (!parseIndex(b, e, tag == '#' ? kMaxOutIndex : kMaxInIndex, &value, &inRange))
            return false;
        ok = ok && inRange;
        (tag == '#' ? *out : *in) = value;
        return true;
    };
    // Example "#1@0": out becomes 1, then in becomes 0, and the result is 1. "@2" alone gives in 2
    // with out left at 0.
    if (!take(*suffix, suffix + 1, second ? second : end))
        return 0;
    if (second && !take(*second, second + 1, end))
        return 0;
    return ok ? 1 : ERR_FAIL;
}

// Whether a name ends in what would read as an index suffix.
bool endsWithSuffix(const char* name) {
    const char* dash = std::strrchr(name, '-');
    int out, in;
    // dash != name keeps a name like "-#0" from counting. Out-of-range suffixes count too, since
    // they would also be read as a link.
    return dash && dash != name && parseSuffix(dash + 1, &out, &in) != 0;
}

// Reads one out-bus entry into bus; false for an index out of bounds, or for
// a target name that itself ends in a suffix ("B-#31@0-#0", or a long name
// cut to "...-#00"): written back, it would read as another link.
bool parseOutbusEntry(const char* entry, tOutBus* bus) {
    *bus = {};
    // Example "Amp-#1@0": target "Amp", out 1, in 0. "Amp" alone gives target "Amp" with out and
    // in 0, and "Amp-x" is taken whole as a name.
    const char* dash = std::strrchr(entry, '-');
    // A suffix needs a name before it; "-#0" alone is a name.
    if (dash && dash != entry) {
        int out, in;
        int kind = parseSuffix(dash + 1, &out, &in);
        if (kind < 0)
            return false;
        if (kind > 0) {
            // The target is cut to the name field like any other name.
            size_t n = static_cast<size_t>(dash - entry);
            if (n > FLOW_NAME_SIZE - 1)
                n = FLOW_NAME_SIZE - 1;
            std::memcpy(bus->target, entry, n);
            bus->target[n] = '\0';
            if (endsWithSuffix(bus->target))
                return false;
            bus->out = out;
            bus->in = in;
            return true;
        }
    }
    copyName(bus->target, entry);
    // A long name cut to its field can end in what reads as a suffix.
    return !endsWithSuffix(bus->target);
}

// "[" blank-separated names "]" with a letter after "[".
bool isBracketList(const char* field) {
    size_t n = std::strlen(field);
    return n > 2 && field[0] == '[' && field[n - 1] == ']' && isLetter(field[1]);
}

// Checks the name and every link before calling node_active, so a bad link leaves the graph
// untouched. A missing or short position leaves 0 for each coordinate not read.
int node_parse_line(tFlowSt* graph, tSubflowSt* level, int type, const char* name, const char* outbus,
                    const char* position) {
    if (!name || !*name)
        return ERR_FAIL;
    sonarith::ApiValue xy[2];
    float x = 0, y = 0;
    int got = sonarith::scanValues("[%f %f]", position, xy, 2);
    if (got >= 1)
        x = xy[0].f;
    if (got >= 2)
        y = xy[1].f;
    size_t length = std::strlen(outbus);
    // A two-character field, as "[]", means no links. Anything longer must be a bracket list whose
    // first name starts with a letter.
    if (length < 2 || (length > 2 && !isBracketList(outbus))) {
        rvk_log_printf(1, "outbus format not right\n\r");
        return ERR_FAIL;
    }
    tOutBus entries[FLOW_MAX_OUTBUS];
    int count = 0;
    if (length > 2) {
        std::string inside(outbus + 1, length - 2);
        char* words[FLOW_MAX_OUTBUS];
        count = sonarith::splitFields(inside.data(), " ", words, FLOW_MAX_OUTBUS);
        for (int i = 0; i < count; ++i)
            if (!parseOutbusEntry(words[i], &entries[i])) {
                RVK_LOG(1, kSrc, "outbus index out of range:%s\n\r", words[i]);
                return ERR_FAIL;
            }
    }
    tFlowNode* node = node_active(graph, type, name, x, y, level, 0);
    if (!node)
        return ERR_FAIL;
    // Replaces the node's link list outright rather than adding to it. List order gives each link
    // its out-bus index.
    node->outbus_count = count;
    for (int i = 0; i < count; ++i)
        node->outbus[i] = entries[i];
    return 0;
}

// A node line of level; the messages differ slightly at the top level.
int parseNodeLine(tFlowSt* graph, tSubflowSt* level, char* line, bool topLevel) {
    // Kept for the messages, since the split may write into line.
    std::string original = line;
    char* fields[FLOW_MAX_FIELDS];
    int n = sonarith::splitFields(line, ",", fields, FLOW_MAX_FIELDS);
    // Only the first four fields are used: name, type, link list and position.
    if (n < 4) {
        rvk_log_printf(1, "flow file content is not illegal: %s\n\n\r", original.c_str());
        return ERR_FAIL;
    }
    int type = node_str2type(fields[1]);
    if (type < 0) {
        rvk_log_printf(1, "type is not support:%s\n\n\r", fields[1]);
        return ERR_FAIL;
    }
    if (node_parse_line(graph, level, type, fields[0], fields[2], fields[3]) != 0) {
        if (topLevel)
            RVK_LOG(1, kSrc, "flow file content is not illegal:%s\n\n\r", original.c_str());
        else
            rvk_log_printf(1, "flow file content is not illegal:%s\n\n\r", original.c_str());
        return ERR_FAIL;
    }
    return 0;
}

// Only looks up a used slot by exact name and never claims one, so an unknown name gives null.
tSubflowSt* findSlot(tFlowSt* graph, const char* name) {
    for (tSubflowSt& slot : graph->subflows)
        if (slot.used && std::strcmp(slot.name, name) == 0)
            return &slot;
    return nullptr;
}

}  // namespace

// Reads a header's port lists: "[a b]" and "[c]" give 2 declared inputs and 1 output. Names go
// into zeroed local arrays first, so the slot changes only when both lists hold 1 to
// FLOW_MAX_PORTS names, and unused name entries end up empty.
extern "C" int subflow_parse_ports(tSubflowSt* slot, const char* inputs, const char* outputs) try {
    if (!slot || !inputs || !outputs || !isBracketList(inputs) || !isBracketList(outputs))
        return ERR_FAIL;
    char names[2][FLOW_MAX_PORTS][FLOW_NAME_SIZE] = {};
    int counts[2];
    const char* lists[2] = {inputs, outputs};
    for (int k = 0; k < 2; ++k) {
        std::string inside(lists[k] + 1, std::strlen(lists[k]) - 2);
        // One spare word lets a list of FLOW_MAX_PORTS + 1 names be seen and refused.
        char* words[FLOW_MAX_PORTS + 1];
        counts[k] = sonarith::splitFields(inside.data(), " ", words, FLOW_MAX_PORTS + 1);
        if (counts[k] < 1 || counts[k] > FLOW_MAX_PORTS)
            return ERR_FAIL;
        for (int i = 0; i < counts[k]; ++i)
            copyName(names[k][i], words[i]);
    }
    std::memcpy(slot->input_names, names[0], sizeof slot->input_names);
    std::memcpy(slot->output_names, names[1], sizeof slot->output_names);
    slot->declared_inputs = counts[0];
    slot->declared_outputs = counts[1];
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" int parse_subflow_body(tFlowSt* graph, char** position, tSubflowSt* slot) try {
    // Reads the lines after a section header into slot until "$name" with the slot's own name
    // closes it. Letter lines are nodes of the slot, any other "$" line or an "@" line fails, and
    // other lines are skipped. Running out of text before the close still returns 0, leaving
    // subflow_verify to judge the slot.
    while (char* line = sonarith::nextLine(position)) {
        if (std::strlen(line) >= FLOW_LINE_MAX) {
            rvk_log_printf(1, "line is too large:%s\n\n\r", line);
            return ERR_FAIL;
        }
        if (isLetter(line[0])) {
            if (parseNodeLine(graph, slot, line, false) != 0)
                return ERR_FAIL;
        } else if (line[0] == '$') {
            std::string original = line;
            char* fields[FLOW_MAX_FIELDS];
            int n = sonarith::splitFields(line, ",", fields, FLOW_MAX_FIELDS);
            // In slot "eq" the line "$eq" ends the section, while "$other" or "$eq,x" fails.
            if (n == 1 && std::strcmp(fields[0] + 1, slot->name) == 0)
                return 0;
            rvk_log_printf(1, "flow file content is not illegal:%s\n\n\r", original.c_str());
            return ERR_FAIL;
        } else if (line[0] == '@') {
            return ERR_FAIL;
        }
    }
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" int subflow_verify(tSubflowSt* slot) {
    // The ports actually found must match the header counts, and each must be a virtual input or
    // output node. A header "[a b],[c]" with only one input node fails.
    if (slot->input_count != slot->declared_inputs || slot->output_count != slot->declared_outputs)
        return ERR_FAIL;
    for (int i = 0; i < slot->input_count; ++i)
        if (!slot->inputs[i] || slot->inputs[i]->type != NODE_VIN) {
            RVK_LOG(1, kSrc, "subflow[%s] input not match\n\r", slot->name);
            return ERR_FAIL;
        }
    for (int i = 0; i < slot->output_count; ++i)
        if (!slot->outputs[i] || slot->outputs[i]->type != NODE_VOUT) {
            RVK_LOG(1, kSrc, "subflow[%s] output not match\n\r", slot->name);
            return ERR_FAIL;
        }
    return 0;
}

// Handles one top-level line. A letter starts a main-level node, and "$" with exactly four fields
// is a section header. Its body is read from *position onward, so the caller resumes after the
// section's closing line. The second field of a header is not checked.
extern "C" int parse_flow_line(tFlowSt* graph, char** position, char* line) try {
    if (!graph || !line)
        return ERR_FAIL;
    if (std::strlen(line) >= FLOW_LINE_MAX) {
        rvk_log_printf(1, "line is too large:%s\n\n\r", line);
        return ERR_FAIL;
    }
    if (isLetter(line[0]))
        return parseNodeLine(graph, &graph->main, line, true);
    if (line[0] != '$')
        return 0;  // comments, and the attribute lines the generator writes
    std::string original = line;
    char* fields[FLOW_MAX_FIELDS];
    int n = sonarith::splitFields(line, ",", fields, FLOW_MAX_FIELDS);
    // A "$" line without exactly four fields, such as a stray closing line, is skipped.
    if (n != 4)
        return 0;
    // The slot must already exist under the header's name, the text after "$". Once subflow_count
    // reaches FLOW_MAX_SUBFLOWS, every header is refused.
    tSubflowSt* slot = graph->subflow_count >= FLOW_MAX_SUBFLOWS ? nullptr : findSlot(graph, fields[0] + 1);
    if (!slot || subflow_parse_ports(slot, fields[2], fields[3]) != 0) {
        RVK_LOG(1, kSrc, "flow add subflow is not illegal: %s\n\n\r", original.c_str());
        return ERR_FAIL;
    }
    rvk_log_printf(4, "subflow[%s] config start\n\n\r", slot->name);
    if (parse_subflow_body(graph, position, slot) != 0) {
        RVK_LOG(1, kSrc, "subflow string parse error\n\r");
        return ERR_FAIL;
    }
    rvk_log_printf(4, "subflow[%s] config end\n\n\r", slot->name);
    if (subflow_verify(slot) != 0) {
        RVK_LOG(1, kSrc, "subflow string parse error\n\r");
        return ERR_FAIL;
    }
    return 0;
}
SONARITH_C_CATCH(-1)

extern "C" int flow_bind_subflows(tFlowSt* graph) {
    if (!graph)
        return ERR_FAIL;
    // Binds each sub-flow-type node of a level to the slot named like it and makes it the slot's
    // owner. The main level runs first, then every used slot, so sub-flow nodes nested in a
    // section are bound too.
    auto bindLevel = [&](tSubflowSt* level) -> bool {
        for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next) {
            tFlowNode* node = item->node;
            if (!node_is_subflow_type(node->type))
                continue;
            // A slot already owned by this node stays its own, even when an
            // earlier node carries the same name.
            tSubflowSt* slot = node->subflow && node->subflow->used && node->subflow->owner == node &&
                                       std::strcmp(node->subflow->name, node->name) == 0
                                   ? node->subflow
                                   : findSlot(graph, node->name);
            if (!slot) {
                rvk_log_printf(1, "not find node[%s]'s subflow struct\n\r", node->name);
                return false;
            }
            node->subflow = slot;
            slot->owner = node;
        }
        return true;
    };
    if (!bindLevel(&graph->main))
        return ERR_FAIL;
    for (tSubflowSt& slot : graph->subflows)
        if (slot.used && !bindLevel(&slot))
            return ERR_FAIL;
    // A slot with no owner only logs a warning; binding still succeeds.
    for (tSubflowSt& slot : graph->subflows)
        if (slot.used && !slot.owner)
            rvk_log_printf(1, "the subflow group[%s] no matched flow-node\n\n\r", slot.name);
    return 0;
}

// Resolves each link's target name among the nodes of the same level only, so links never cross
// levels. A target taking a variable number of inputs gets link_count raised once per link, and
// in_channels grows with it once links outnumber channels. These counts add to what the nodes
// already hold and are not reset here.
extern "C" void gen_flow_outbusNode_relation(tSubflowSt* level) {
    if (!level || !level->nodes)
        return;
    for (tNodeItem* item = level->nodes->first; item; item = item->next) {
        tFlowNode* node = item->node;
        if (node->outbus_count <= 0)
            continue;
        int highest = -1;
        for (int i = 0; i < node->outbus_count; ++i) {
            tOutBus& bus = node->outbus[i];
            bus.node = nullptr;
            for (tNodeItem* t = level->nodes->first; t; t = t->next)
                if (std::strcmp(t->node->name, bus.target) == 0) {
                    bus.node = t->node;
                    break;
                }
            if (bus.node) {
                tFlowNode* target = bus.node;
                if (node_has_variable_inputs(target->type)) {
                    ++target->link_count;
                    if (target->link_count > target->in_channels)
                        ++target->in_channels;
                }
                node_sync_derived_param(target);
            } else {
                rvk_log_printf(1, "[%s] wrong:cannot find node for outbus:%s->%s\n\n\r",
                               "gen_flow_outbusNode_relation", node->name, bus.target);
            }
            if (bus.out > highest)
                highest = bus.out;
        }
        // Output channels span up to the highest out index used: links on #0 and #2 give 3, even
        // with #1 unused. Unresolved links count as well. Nodes with no links keep their
        // out_channels.
        node->out_channels = highest + 1;
        node_sync_derived_param(node);
    }
}

// For each input channel below in_channels, records the first link in level order whose target and
// input match, with its source and out index. Inputs with no feeder are skipped, so inbus[k] need
// not be input k, and entries append to any already there. It reads in_channels, so
// gen_flow_outbusNode_relation must run first for link-grown inputs to be seen.
extern "C" int gen_flow_inbusNode_relation(tSubflowSt* level) {
    if (!level || !level->nodes)
        return ERR_FAIL;
    for (tNodeItem* item = level->nodes->first; item; item = item->next) {
        tFlowNode* node = item->node;
        for (int i = 0; i < node->in_channels; ++i) {
            const tOutBus* feeder = nullptr;
            tFlowNode* source = nullptr;
            for (tNodeItem* s = level->nodes->first; s && !feeder; s = s->next)
                for (int j = 0; j < s->node->outbus_count; ++j) {
                    const tOutBus& bus = s->node->outbus[j];
                    if (bus.in == i && std::strcmp(bus.target, node->name) == 0) {
                        feeder = &bus;
                        source = s->node;
                        break;
                    }
                }
            if (!feeder)
                continue;
            if (node->inbus_count >= FLOW_MAX_INBUS) {
                RVK_LOG(1, kSrc, "node[%s] has more than %d inbus\n\r", node->name, FLOW_MAX_INBUS);
                return ERR_FAIL;
            }
            node->inbus[node->inbus_count++] = {source, i, feeder->out};
        }
    }
    return 0;
}

// sink->text points at the buffer pointer, which appendText may replace while updating capacity,
// so the buffer is always reached through the sink. Fails when no buffer has been allocated.
extern "C" int flow_text_append(tTextSink* sink, const char* text) {
    if (!sink || !sink->text || !*sink->text || !text)
        return ERR_FAIL;
    return sonarith::appendText(sink->text, &sink->capacity, text, std::strlen(text), false) ? 0 : ERR_FAIL;
}

// Writes a section header in the form parse_flow_line reads, e.g. "$eq,SUBFLOW,[a b],[c]". It
// names the ports found, not the declared counts. The length is held to the parser's
// FLOW_LINE_MAX, checked before the line break is added.
extern "C" int print_subFlowLine(tSubflowSt* slot, tTextSink* sink) try {
    if (!slot || !sink)
        return ERR_FAIL;
    std::string line = std::string("$") + slot->name + ",SUBFLOW,[";
    for (int i = 0; i < slot->input_count; ++i)
        line += (i ? " " : "") + std::string(slot->input_names[i]);
    line += "],[";
    for (int i = 0; i < slot->output_count; ++i)
        line += (i ? " " : "") + std::string(slot->output_names[i]);
    line += "]";
    if (line.size() >= FLOW_LINE_MAX) {
        RVK_LOG(1, kSrc, "subflow[%s] head line is too long\n\r", slot->name);
        return ERR_FAIL;
    }
    line += "\r\n";
    return flow_text_append(sink, line.c_str());
}
SONARITH_C_CATCH(-1)

namespace {

// Appends the lines of a level's nodes with op 6; types without operations
// are left out.
int appendFlowLines(tSubflowSt* level, tTextSink* sink) {
    for (tNodeItem* item = level->nodes ? level->nodes->first : nullptr; item; item = item->next) {
        tFlowNode* node = item->node;
        if (!node->operations || !node->operations->ops)
            continue;
        // Each module writes its own node line through its operation; one failure stops the level.
        if (am_call(&node->module, AM_OP_GEN_FLOWSTR, sink) != 0)
            return ERR_FAIL;
    }
    return 0;
}

}  // namespace

// Rebuilds graph->flowstr only when flowstr_stale is set. The text is built in a fresh buffer and
// swapped in only on full success, so a failure keeps the previous text and the stale flag. The
// order is the "@FIR" line, the main-level nodes, then for each used slot its header, its nodes
// and its "$name" closing line. This matches what parse_flow_line and parse_subflow_body read
// back.
extern "C" int flow_gen_flowStr(tFlowSt* graph) try {
    if (!graph)
        return ERR_FAIL;
    if (!graph->flowstr_stale)
        return 0;
    char* text = static_cast<char*>(sonarith::zalloc(FLOW_GEN_CHUNK));
    if (!text)
        return ERR_FAIL;
    tTextSink sink = {&text, FLOW_GEN_CHUNK};
    std::string fir = "@FIR,[";
    for (int i = 0; i < FLOW_MAX_FIR; ++i)
        if (graph->fir[i].valid) {
            fir += graph->fir[i].name;
            if (i + 1 != graph->fir_count)
                fir += ' ';
        }
    fir += "]";
    int result = fir.size() < FLOW_LINE_MAX ? 0 : ERR_FAIL;
    if (result != 0)
        RVK_LOG(1, kSrc, "fir line is too long\n\r");
    fir += "\r\n";
    if (result == 0)
        result = flow_text_append(&sink, fir.c_str());
    if (result == 0)
        result = appendFlowLines(&graph->main, &sink);
    for (tSubflowSt& slot : graph->subflows) {
        // After the first failure the remaining slots are skipped, and the new buffer is freed
        // below.
        if (result != 0 || !slot.used)
            continue;
        result = print_subFlowLine(&slot, &sink);
        if (result == 0)
            result = appendFlowLines(&slot, &sink);
        if (result == 0)
            result = flow_text_append(&sink, (std::string("$") + slot.name + "\r\n").c_str());
    }
    if (result != 0) {
        std::free(text);
        return ERR_FAIL;
    }
    std::free(graph->flowstr);
    graph->flowstr = text;
    graph->flowstr_stale = 0;
    return 0;
}
SONARITH_C_CATCH(-1)
