/*
 * Shared plumbing for the module operation functions: it dispatches ops through an instance's
 * table row, writes flow-string and parameter lines into a growable text sink, and exchanges
 * parameter texts with the device over the flow's link. moduleCmd is a generic op handler driven
 * by a ModuleType description. It owns the parameter record across create and destroy, and it
 * routes the other ops to the type's step functions or to built-in fallbacks. Device requests
 * borrow a local buffer through tAefReq only while msgCom_sendCmd runs. Field-table helpers map
 * scanned or printed values onto record offsets using the api format row of a class type and arg
 * type.
 */
#include "sonarith/modules/module.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/bqf_design.h"
#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/internal/text.h"
#include "sonarith/rvk_log.h"

using sonarith::kModuleSrc;

namespace {

// One out-bus entry as the flow line writes it.
std::string outbusEntry(const tOutBus& bus) {
    // Examples with target "peq1": out 2 and in 3 give "peq1-#2@3", out 2 alone gives "peq1-#2",
    // in 3 alone gives "peq1-@3", and both zero give the bare "peq1".
    std::string entry = bus.target;
    if (bus.out != 0 && bus.in != 0)
        entry += "-#" + std::to_string(bus.out) + "@" + std::to_string(bus.in);
    else if (bus.out != 0)
        entry += "-#" + std::to_string(bus.out);
    else if (bus.in != 0)
        entry += "-@" + std::to_string(bus.in);
    return entry;
}

}  // namespace

// An instance with no table row, or a row with no operation function, gives ERR_FAIL instead of a
// call.
extern "C" int am_call(tModuleInst* inst, int op, void* arg) {
    if (!inst || !inst->operations || !inst->operations->ops)
        return ERR_FAIL;
    return inst->operations->ops(inst, op, arg);
}

// The match ignores case; null and every other word read as 0.
extern "C" int am_parse_onoff(const char* word) {
    return word && strcasecmp(word, "ON") == 0 ? 1 : 0;
}

extern "C" const char* am_onoff_word(int value) {
    return value ? "ON" : "OFF";
}

// The match ignores case: "BQF2" gives 1 and "DAMP" gives 2, while null or any other word gives 0.
extern "C" int am_parse_damp_slot(const char* word) {
    if (!word)
        return 0;
    if (strcasecmp(word, "BQF2") == 0)
        return 1;
    if (strcasecmp(word, "DAMP") == 0)
        return 2;
    return 0;
}

// The match is exact and case-sensitive, and the table index is the type; null or an unknown name
// is logged and gives -1.
extern "C" int am_bqf_type_from_name(const char* word) {
    if (word)
        for (int i = 0; i < BQF_TYPE_COUNT; ++i)
            if (std::strcmp(word, bqf_type_names[i]) == 0)
                return i;
    rvk_log_printf(1, "bqf type is wrong\r\n\n\r");
    return -1;
}

extern "C" const char* am_bqf_type_name(int type) {
    return type >= 0 && type < BQF_TYPE_COUNT ? bqf_type_names[type] : nullptr;
}

// Builds "name,type,[entries],[x y]\n" with one decimal for each coordinate, e.g.
// "gain1,GAIN,[peq1-#1 mix1],[10.0 20.5]\n"; an unknown type prints as an empty field.
extern "C" int am_print_flow_line(tModuleInst* inst, tTextSink* sink) try {
    if (!inst || !inst->node || !sink || !sink->text)
        return ERR_FAIL;
    const tFlowNode* node = inst->node;
    std::string list;
    // Entries stop at FLOW_MAX_OUTBUS even when outbus_count claims more.
    for (int i = 0; i < node->outbus_count && i < FLOW_MAX_OUTBUS; ++i) {
        if (i)
            list += ' ';
        list += outbusEntry(node->outbus[i]);
    }
    const char* type = node_type2str(node->type);
    std::string line = std::string(node->name) + "," + (type ? type : "") + ",[" + list + "],[" +
                       sonarith::formatFixed(node->x, 1) + " " + sonarith::formatFixed(node->y, 1) + "]\n";
    // The parser refuses lines of 512 characters or more (the break not counted).
    if (line.size() - 1 >= AM_FLOW_LINE_MAX) {
        RVK_LOG(1, kModuleSrc, "flow line of node[%s] is too long\n\r", node->name);
        return ERR_FAIL;
    }
    // The line already carries its break; capacity is passed by address so appendText can record
    // growth of the text.
    return sonarith::appendText(sink->text, &sink->capacity, line.data(), line.size(), false) ? 0 : ERR_FAIL;
}
SONARITH_C_CATCH(-1)

extern "C" int am_append_param_line(tTextSink* sink, const char* line) {
    // Unlike the flow-line writer, this needs *sink->text already allocated.
    if (!sink || !sink->text || !*sink->text || !line)
        return ERR_FAIL;
    return sonarith::appendText(sink->text, &sink->capacity, line, std::strlen(line), true) ? 0 : ERR_FAIL;
}

extern "C" int am_send_param_text(tAefReq* req, int argtype, const char* text) {
    if (!req || !req->flow || !req->flow->link || !text)
        return ERR_FAIL;
    // The device sees a private copy; because the buffer lives only for this call, the request's
    // pointer is cleared after the send.
    char buffer[AM_LINE_BUFFER] = {};
    // A length equal to the buffer size means no terminator was found within 256 bytes.
    size_t length = strnlen(text, sizeof buffer);
    // A cut text would write wrong values into the device, so a long one is refused whole.
    if (length >= sizeof buffer) {
        RVK_LOG(1, kModuleSrc, "text of node[%s] does not fit one text\n\r", req->name);
        return ERR_FORMAT;
    }
    // The copy includes the terminator.
    std::memcpy(buffer, text, length + 1);
    req->argtype = argtype;
    req->text = buffer;
    req->text_cap = sizeof buffer;
    int result = msgCom_sendCmd(req->flow->link, MSG_AEF_SET, req);
    // The request would otherwise keep pointing at a dead stack buffer.
    req->text = nullptr;
    req->text_cap = 0;
    // The link's result is passed through unchanged.
    return result;
}

extern "C" int am_get_param_from_dev(tModuleInst* inst, tAefReq* req, int argtype) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    // A null index means the reply buffer starts empty.
    return sonarith::queryAndApply(inst, req, argtype, nullptr);
}

extern "C" int am_passthrough_process(tModuleInst*, int, float**, int count) {
    // Samples are left untouched.
    return count;
}

namespace {

// Only the first channel buffer, samples[0], is cleared for count floats.
int clearProcess(float** samples, int count) {
    if (samples && *samples && count > 0)
        std::memset(*samples, 0, sizeof(float) * static_cast<size_t>(count));
    return count;
}

// Both io records start with channel, enable.
struct IoHead {
    int channel;
    int enable;
};

}  // namespace

extern "C" int am_input_process(tModuleInst* inst, int, float** samples, int count) {
    // Unlike output, input without a record fails instead of passing samples through.
    if (!inst || !inst->param)
        return ERR_FAIL;
    if (static_cast<IoHead*>(inst->param)->enable == 0)
        return clearProcess(samples, count);
    return count;
}

extern "C" int am_output_process(tModuleInst* inst, int, float** samples, int count) {
    if (inst && inst->param && static_cast<IoHead*>(inst->param)->enable == 0)
        return clearProcess(samples, count);
    return count;
}

namespace sonarith {

// The optional index text is preloaded into the reply buffer, the GET overwrites it with the
// device reply, and the reply is applied through op 4 of inst->node->module rather than of inst
// itself.
int queryAndApply(tModuleInst* inst, tAefReq* req, int argtype, const char* index) {
    if (!inst || !inst->node || !req || !req->flow || !req->flow->link)
        return ERR_FAIL;
    char reply[AM_REPLY_BUFFER] = {};
    if (index) {
        // An index of 256 or more characters would overflow the reply buffer, so it is refused.
        if (std::strlen(index) >= sizeof reply)
            return ERR_FAIL;
        std::strcpy(reply, index);
    }
    req->argtype = argtype;
    req->text = reply;
    req->text_cap = sizeof reply;
    int result = msgCom_sendCmd(req->flow->link, MSG_AEF_GET, req);
    req->text = nullptr;
    req->text_cap = 0;
    if (result != 0)
        return result;
    // This keeps the reply terminated even if the device filled every byte.
    reply[sizeof reply - 1] = '\0';
    tParamText text = {argtype, reply};
    return am_call(&inst->node->module, AM_OP_SET_PARAM, &text);
}

// The record is written only after the scan count matches row->count and fits the field table. For
// example, a row of 3 values with 2 fields fails and leaves the record untouched. rowMissing is
// set only when the row or its scan format is absent.
int applyFields(void* record, int classtype, int argtype, const char* text, const RecordField* fields,
                int count, bool* rowMissing) {
    if (rowMissing)
        *rowMissing = false;
    if (!record)
        return ERR_FAIL;
    const tApiFmt* row = am_api_fmt_find(classtype, argtype);
    if (!row || !row->scan_fmt) {
        if (rowMissing)
            *rowMissing = true;
        return noApiRow(classtype, argtype);
    }
    ApiValue values[kMaxApiValues];
    int n = scanValues(row->scan_fmt, text, values, kMaxApiValues);
    if (n != row->count || n > count)
        return ERR_FAIL;
    char* base = static_cast<char*>(record);
    for (int i = 0; i < n; ++i) {
        // memcpy writes through a raw offset without assuming alignment; the field kind picks the
        // int or float member.
        if (fields[i].kind == kFieldInt)
            std::memcpy(base + fields[i].offset, &values[i].i, sizeof(int));
        else
            std::memcpy(base + fields[i].offset, &values[i].f, sizeof(float));
    }
    return 0;
}

// This is the reverse of applyFields: it reads each field of inst->param into a value tagged 'd'
// or 'f', prints them with the row's print format into a 256-byte line, and sends the line. It
// fails when the row needs more values than there are fields.
int sendFields(tModuleInst* inst, tAefReq* req, int classtype, int argtype, const RecordField* fields,
               int count) {
    if (!inst || !inst->param || !inst->node || !req)
        return ERR_FAIL;
    const tApiFmt* row = am_api_fmt_find(classtype, argtype);
    if (!row || !row->print_fmt || row->count > count)
        return ERR_FAIL;
    ApiValue values[kMaxApiValues];
    const char* base = static_cast<const char*>(inst->param);
    for (int i = 0; i < row->count; ++i) {
        if (fields[i].kind == kFieldInt) {
            values[i].conv = 'd';
            std::memcpy(&values[i].i, base + fields[i].offset, sizeof(int));
        } else {
            values[i].conv = 'f';
            std::memcpy(&values[i].f, base + fields[i].offset, sizeof(float));
        }
    }
    char text[AM_LINE_BUFFER];
    if (!printValues(row->print_fmt, values, row->count, text, sizeof text))
        return ERR_FAIL;
    return am_send_param_text(req, argtype, text);
}

int moduleCmd(const ModuleType& type, tModuleInst* inst, int op, void* arg) try {
    if (!inst)
        return ERR_FAIL;
    // Ops outside 0..9 are ignored with success.
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    switch (op) {
    case AM_OP_CREATE:
        inst->param = zalloc(type.recordSize);
        if (!inst->param)
            return ERR_FAIL;
        if (type.created)
            type.created(type, inst->param);
        return 0;
    case AM_OP_DESTROY:
        if (inst->param && type.release)
            type.release(type, inst->param);
        // After release, the record is freed and nulled so a second destroy does nothing harmful.
        std::free(inst->param);
        inst->param = nullptr;
        return 0;
    case AM_OP_GEN_FLOWSTR:
        if (type.flowLineNeedsRecord && !inst->param)
            return ERR_FAIL;
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    default:
        break;
    }
    // Every op after this point needs the record.
    if (!inst->param)
        return ERR_FAIL;
    // Steps left null fall through: copy overwrites the whole record from arg, sync-up reads back
    // with argtype 0, and any other op succeeds without doing anything.
    ModuleStep steps[AM_OP_COUNT] = {};
    steps[AM_OP_PARAM_INIT] = type.paramInit;
    steps[AM_OP_SET_DEFAULT] = type.setDefault;
    steps[AM_OP_SET_PARAM] = type.setParam;
    steps[AM_OP_COPY] = type.copy;
    steps[AM_OP_GEN_PARAMSTR] = type.paramStr;
    steps[AM_OP_SYNC_PARAM] = type.sync;
    steps[AM_OP_SYNCUP_PARAM] = type.syncup;
    if (steps[op])
        return steps[op](type, inst, arg);
    if (op == AM_OP_COPY) {
        if (!arg)
            return ERR_FAIL;
        // memmove tolerates arg pointing into the record itself.
        std::memmove(inst->param, arg, type.recordSize);
        return 0;
    }
    if (op == AM_OP_SYNCUP_PARAM)
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    return 0;
}
SONARITH_C_CATCH(-1)

int fieldRecordDefaults(const ModuleType& type, tModuleInst* inst, void*) {
    // The described defaults block must hold at least recordSize bytes.
    std::memcpy(inst->param, described<FieldRecord>(type).defaults, type.recordSize);
    return 0;
}

int fieldRecordSetParam(const ModuleType& type, tModuleInst* inst, void* arg) {
    const FieldRecord& r = described<FieldRecord>(type);
    auto* text = static_cast<const tParamText*>(arg);
    if (!text)
        return ERR_FAIL;
    return applyFields(inst->param, r.classtype, text->argtype, text->text, r.fields, r.count);
}

int fieldRecordSync(const ModuleType& type, tModuleInst* inst, void* arg) {
    const FieldRecord& r = described<FieldRecord>(type);
    // Sync always sends argtype 0.
    return sendFields(inst, static_cast<tAefReq*>(arg), r.classtype, 0, r.fields, r.count);
}

int noApiRow(int classtype, int argtype) {
    rvk_log_printf(1, "can not find api, or set fun is null, [classtype-argtype]:[%d-%d] \n\n\r", classtype,
                   argtype);
    return ERR_FAIL;
}

// Like the check in applyFields, but it logs and returns null instead of an error code.
const tApiFmt* findApiRow(int classtype, int argtype) {
    const tApiFmt* row = am_api_fmt_find(classtype, argtype);
    if (!row || !row->scan_fmt) {
        noApiRow(classtype, argtype);
        return nullptr;
    }
    return row;
}

bool scanApiRow(const tApiFmt* row, const char* text, ApiValue* values) {
    // The count check keeps row->count within the values array before scanning.
    return row && text && row->scan_fmt && row->count <= kMaxApiValues &&
           scanValues(row->scan_fmt, text, values, kMaxApiValues) == row->count;
}

int sendApiValues(tAefReq* req, int classtype, int argtype, const ApiValue* values, int count) {
    const tApiFmt* row = am_api_fmt_find(classtype, argtype);
    char text[AM_LINE_BUFFER];
    if (!row || !row->print_fmt || !printValues(row->print_fmt, values, count, text, sizeof text))
        return ERR_FAIL;
    return am_send_param_text(req, argtype, text);
}

ApiValue intValue(int v) {
    ApiValue value;
    value.conv = 'd';
    value.i = v;
    return value;
}

ApiValue floatValue(float v) {
    ApiValue value;
    value.conv = 'f';
    value.f = v;
    return value;
}

int queryNamedPart(tModuleInst* inst, tAefReq* req, int argtype, const std::string& part) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    // The part becomes the index preloaded into the reply buffer.
    return queryAndApply(inst, req, argtype, part.c_str());
}

int wrongCount(const char* function) {
    rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", function);
    return ERR_FAIL;
}

int appendParamLine(tTextSink* sink, const std::string& line) {
    // Lines of 256 characters or more are refused before anything is appended.
    if (line.size() >= AM_LINE_BUFFER)
        return ERR_FAIL;
    return am_append_param_line(sink, line.c_str());
}

// *result is only ever set to ERR_FAIL and is never reset, so callers can chain appends and test
// once at the end; result must not be null.
int appendParamLineKeep(tTextSink* sink, const std::string& line, int* result) {
    if (am_append_param_line(sink, line.c_str()) != 0)
        *result = ERR_FAIL;
    return *result;
}

bool refuseWhileRunning(tModuleInst* inst, const char* function) {
    // A non-null run_state is treated as running: the function logs and returns true, and inst
    // must not be null.
    if (!inst->run_state)
        return false;
    rvk_log_printf(1, "{%s} [%s] <%d>...aef is running, cann't change the param\n\r", kModuleSrc, function,
                   __LINE__);
    return true;
}

}  // namespace sonarith
