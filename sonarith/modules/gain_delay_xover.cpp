// GAIN, DELAY and XOVER modules: one small record each, one device text each.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/modules/api_fmt.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"
#include "sonarith/xover_design.h"

using namespace sonarith;

namespace {

const RecordField kGainFields[] = {
    {kFieldInt, offsetof(tGainParam, enable)},  {kFieldFloat, offsetof(tGainParam, gain_dB)},
    {kFieldInt, offsetof(tGainParam, phase)},   {kFieldInt, offsetof(tGainParam, mute)},
    {kFieldFloat, offsetof(tGainParam, min_dB)}, {kFieldFloat, offsetof(tGainParam, max_dB)},
};
// Texts carry the delay before the maximum.
const RecordField kDelayFields[] = {
    {kFieldInt, offsetof(tDelayParam, enable)},
    {kFieldFloat, offsetof(tDelayParam, delay_s)},
    {kFieldFloat, offsetof(tDelayParam, max_s)},
};
const RecordField kXoverFields[] = {
    {kFieldInt, offsetof(tXoverParam, enable)}, {kFieldInt, offsetof(tXoverParam, kind)},
    {kFieldFloat, offsetof(tXoverParam, freq_Hz)}, {kFieldInt, offsetof(tXoverParam, func)},
    {kFieldInt, offsetof(tXoverParam, slope)},
};

const char* const kKindNames[] = {"LP", "HP"};
constexpr int kKindCount = 2;
constexpr int kFamilyCount = 7;
// The slope names come first in the shared crossover name table, then the families.
const char* const* const kSlopeNames = xover_param_names;
const char* const* const kFamilyNames = xover_param_names + XOVER_SLOPE_COUNT;

int wrongCount(const char* function) {
    rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", function);
    return -1;
}

// Index of word in names, or -1.
int lookupName(const char* word, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (word && std::strcmp(word, names[i]) == 0)
            return i;
    return -1;
}

// Codes outside a name list come only from device texts; they are written as
// the first name, which is also what the line reader makes of a word it does
// not know.
const char* nameOf(int code, const char* const* names, int count) {
    return code >= 0 && code < count ? names[code] : names[0];
}

std::string num(float value) {
    return formatG(value);
}

// Ops that need no record (create, destroy, the flow line, op numbers out of
// range) and the refusal of the rest without one. *done is false when the op
// is left to the module, which then has a record.
template <typename T>
int commonOp(tModuleInst* inst, int op, void* arg, bool* done) {
    *done = true;
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    switch (op) {
    case AM_OP_CREATE:
        inst->param = zalloc(sizeof(T));
        return inst->param ? 0 : -1;
    case AM_OP_DESTROY:
        std::free(inst->param);
        inst->param = nullptr;
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    }
    if (!inst->param)
        return -1;
    *done = false;
    return 0;
}

int setText(void* record, int classtype, void* arg, const RecordField* fields, int count) {
    auto* text = static_cast<tParamText*>(arg);
    if (!text)
        return -1;
    return applyFields(record, classtype, text->argtype, text->text, fields, count);
}

int appendLine(tModuleInst* inst, void* arg, const std::string& body) {
    if (!inst->node)
        return -1;
    std::string line = std::string(inst->node->name) + " " + body;
    if (line.size() >= AM_LINE_BUFFER)
        return -1;
    return am_append_param_line(static_cast<tTextSink*>(arg), line.c_str());
}

}  // namespace

extern "C" int am_gain_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return -1;
    if (!words || (words->argc != 5 && words->argc != 7))
        return wrongCount("am_gain_param_init");
    auto* p = static_cast<tGainParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    p->gain_dB = wordToFloat(words->argv[2]);
    p->phase = wordToInt(words->argv[3]);
    p->mute = am_parse_onoff(words->argv[4]);
    if (words->argc == 7) {
        p->min_dB = wordToFloat(words->argv[5]);
        p->max_dB = wordToFloat(words->argv[6]);
    } else {
        p->min_dB = -90;
        p->max_dB = 0;
    }
    return 0;
}

extern "C" int am_delay_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return -1;
    if (!words || words->argc != 4) {
        rvk_log_console("[%s] param num is not right\n\r", "am_delay_param_init");
        return -1;
    }
    auto* p = static_cast<tDelayParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    p->delay_s = wordToFloat(words->argv[2]);
    p->max_s = wordToFloat(words->argv[3]);
    return 0;
}

extern "C" int am_xover_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return -1;
    if (!words || words->argc != 6)
        return wrongCount("am_xover_param_init");
    auto* p = static_cast<tXoverParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    // Unknown words fall back to the first entry; the line is still taken.
    p->kind = lookupName(words->argv[2], kKindNames, kKindCount);
    if (p->kind < 0) {
        rvk_log_printf(1, "xover type is wrong\r\n\n\r");
        p->kind = 0;
    }
    p->freq_Hz = wordToFloat(words->argv[3]);
    p->func = lookupName(words->argv[4], kFamilyNames, kFamilyCount);
    if (p->func < 0) {
        rvk_log_printf(1, "xover func is wrong\r\n\n\r");
        p->func = 0;
    }
    p->slope = lookupName(words->argv[5], kSlopeNames, XOVER_SLOPE_COUNT);
    if (p->slope < 0) {
        rvk_log_printf(1, "xover slope is wrong\r\n\n\r");
        p->slope = 0;
    }
    return 0;
}

extern "C" int am_gain_cmd(tModuleInst* inst, int op, void* arg) {
    bool done;
    int result = commonOp<tGainParam>(inst, op, arg, &done);
    if (done)
        return result;
    auto* p = static_cast<tGainParam*>(inst->param);
    switch (op) {
    case AM_OP_PARAM_INIT:
        return am_gain_param_init(inst, static_cast<tParamWords*>(arg));
    case AM_OP_SET_DEFAULT:
        *p = {1, 0.0f, 0, 0, -90.0f, 0.0f};
        return 0;
    case AM_OP_SET_PARAM:
        return setText(p, NODE_GAIN, arg, kGainFields, 6);
    case AM_OP_COPY:
        if (!arg)
            return -1;
        *p = *static_cast<const tGainParam*>(arg);
        return 0;
    case AM_OP_GEN_PARAMSTR:
        return appendLine(inst, arg,
                          std::string(am_onoff_word(p->enable)) + " " + num(p->gain_dB) + " " +
                              std::to_string(p->phase) + " " + am_onoff_word(p->mute) + " " + num(p->min_dB) +
                              " " + num(p->max_dB));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_GAIN, 0, kGainFields, 6);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

extern "C" int am_delay_cmd(tModuleInst* inst, int op, void* arg) {
    bool done;
    int result = commonOp<tDelayParam>(inst, op, arg, &done);
    if (done)
        return result;
    auto* p = static_cast<tDelayParam*>(inst->param);
    switch (op) {
    case AM_OP_PARAM_INIT:
        return am_delay_param_init(inst, static_cast<tParamWords*>(arg));
    case AM_OP_SET_DEFAULT:
        *p = {0, 0.1f, 0.0f};
        return 0;
    case AM_OP_SET_PARAM:
        return setText(p, NODE_DELAY, arg, kDelayFields, 3);
    case AM_OP_COPY:
        if (!arg)
            return -1;
        *p = *static_cast<const tDelayParam*>(arg);
        return 0;
    case AM_OP_GEN_PARAMSTR:
        return appendLine(inst, arg, std::string(am_onoff_word(p->enable)) + " " + num(p->delay_s) + " " + num(p->max_s));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_DELAY, 0, kDelayFields, 3);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

extern "C" int am_xover_cmd(tModuleInst* inst, int op, void* arg) {
    bool done;
    int result = commonOp<tXoverParam>(inst, op, arg, &done);
    if (done)
        return result;
    auto* p = static_cast<tXoverParam*>(inst->param);
    switch (op) {
    case AM_OP_PARAM_INIT:
        return am_xover_param_init(inst, static_cast<tParamWords*>(arg));
    case AM_OP_SET_DEFAULT:
        *p = {1, 1, 80.0f, 0, 3};
        return 0;
    case AM_OP_SET_PARAM:
        return setText(p, NODE_XOVER, arg, kXoverFields, 5);
    case AM_OP_COPY:
        if (!arg)
            return -1;
        *p = *static_cast<const tXoverParam*>(arg);
        return 0;
    case AM_OP_GEN_PARAMSTR:
        return appendLine(inst, arg,
                          std::string(am_onoff_word(p->enable)) + " " + nameOf(p->kind, kKindNames, kKindCount) +
                              " " + num(p->freq_Hz) + " " + nameOf(p->func, kFamilyNames, kFamilyCount) + " " +
                              nameOf(p->slope, kSlopeNames, XOVER_SLOPE_COUNT));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_XOVER, 0, kXoverFields, 5);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}
