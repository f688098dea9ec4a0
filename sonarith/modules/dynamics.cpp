// The dynamics family (NOISEGATE, SIL_CHECK, NLP, COMPR, COMPAND, AGC,
// LIMITER) and the shared core of every enable-plus-values module.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/modules/api_fmt.h"
#include "sonarith/modules/value_module.h"
#include "sonarith/rvk_log.h"

namespace sonarith {

namespace {

void storeWord(void* record, const RecordField& field, const char* word) {
    char* at = static_cast<char*>(record) + field.offset;
    if (field.kind == kFieldInt) {
        int value = wordToInt(word);
        std::memcpy(at, &value, sizeof value);
    } else {
        float value = wordToFloat(word);
        std::memcpy(at, &value, sizeof value);
    }
}

std::string printField(const void* record, const RecordField& field) {
    const char* at = static_cast<const char*>(record) + field.offset;
    if (field.kind == kFieldInt) {
        int value;
        std::memcpy(&value, at, sizeof value);
        return std::to_string(value);
    }
    float value;
    std::memcpy(&value, at, sizeof value);
    return formatG(value);
}

int paramInit(const ValueModule& m, void* record, const tParamWords* words) {
    // Name, ON/OFF, then one word per value.
    if (!words || words->argc != m.fieldCount + 1) {
        rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", m.initName);
        return -1;
    }
    int enable = am_parse_onoff(words->argv[1]);
    std::memcpy(static_cast<char*>(record) + m.fields[0].offset, &enable, sizeof enable);
    for (int i = 1; i < m.fieldCount; ++i)
        storeWord(record, m.fields[i], words->argv[i + 1]);
    return 0;
}

void setDefaults(const ValueModule& m, void* record) {
    int enable = 1;
    std::memcpy(static_cast<char*>(record) + m.fields[0].offset, &enable, sizeof enable);
    for (int i = 1; i < m.fieldCount; ++i) {
        char* at = static_cast<char*>(record) + m.fields[i].offset;
        if (m.fields[i].kind == kFieldInt) {
            int value = static_cast<int>(m.defaults[i - 1]);
            std::memcpy(at, &value, sizeof value);
        } else {
            std::memcpy(at, &m.defaults[i - 1], sizeof(float));
        }
    }
}

int genParamStr(const ValueModule& m, tModuleInst* inst, tTextSink* sink) {
    if (!inst->node)
        return -1;
    int enable;
    std::memcpy(&enable, static_cast<const char*>(inst->param) + m.fields[0].offset, sizeof enable);
    std::string line = std::string(inst->node->name) + " " + am_onoff_word(enable);
    for (int i = 1; i < m.fieldCount; ++i)
        line += " " + printField(inst->param, m.fields[i]);
    return am_append_param_line(sink, line.c_str());
}

}  // namespace

int valueModuleCmd(const ValueModule& m, tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    switch (op) {
    case AM_OP_CREATE:
        inst->param = zalloc(m.recordSize);
        return inst->param ? 0 : -1;
    case AM_OP_DESTROY:
        std::free(inst->param);
        inst->param = nullptr;
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    default:
        break;
    }
    void* p = inst->param;
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT:
        return paramInit(m, p, static_cast<const tParamWords*>(arg));
    case AM_OP_SET_DEFAULT:
        setDefaults(m, p);
        return 0;
    case AM_OP_SET_PARAM: {
        auto* text = static_cast<const tParamText*>(arg);
        if (!text)
            return -1;
        if (text->argtype == 1 && m.extraCount > 0)
            return applyFields(p, m.type, 1, text->text, m.extra, m.extraCount);
        // Any other argument type the table lacks is logged there.
        return applyFields(p, m.type, text->argtype, text->text, m.fields, m.fieldCount);
    }
    case AM_OP_COPY:
        if (!arg)
            return -1;
        std::memcpy(p, arg, m.recordSize);
        return 0;
    case AM_OP_GEN_PARAMSTR:
        return genParamStr(m, inst, static_cast<tTextSink*>(arg));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), m.type, 0, m.fields, m.fieldCount);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

}  // namespace sonarith

using namespace sonarith;

namespace {

#define DYN_P(i) {kFieldFloat, offsetof(tDynParam, p) + (i) * sizeof(float)}

// Enable and p1 ... p9; a member uses the first 1 + N.
const RecordField kDynFields[] = {
    {kFieldInt, offsetof(tDynParam, enable)},
    DYN_P(0), DYN_P(1), DYN_P(2), DYN_P(3), DYN_P(4), DYN_P(5), DYN_P(6), DYN_P(7), DYN_P(8),
};
static_assert(sizeof kDynFields / sizeof kDynFields[0] == 1 + AM_DYN_MAX_VALUES);

const RecordField kDynExtra[] = {
    {kFieldFloat, offsetof(tDynParam, x1)},
    {kFieldFloat, offsetof(tDynParam, x2)},
};

const RecordField kNlpFields[] = {
    {kFieldInt, offsetof(tNlpParam, enable)},
    {kFieldInt, offsetof(tNlpParam, value)},
};

const float kGateDefaults[] = {-90, 0.005f, 0.05f, 0.05f};
const float kComprDefaults[] = {0.005f, 0.05f, 0.02f, -6, 18, 0};
const float kCompandDefaults[] = {0.005f, 0.05f, 0.05f, 0.05f, -6, 5, -90, 5, 0};
const float kAgcDefaults[] = {0.005f, 0.05f, 0.05f, -6, 5, -90, 5, 0};
const float kLimiterDefaults[] = {0.005f, 0.05f, -3};
const float kNlpDefaults[] = {0};

constexpr int countOf(size_t n) {
    return static_cast<int>(n);
}

#define DYN_MEMBER(type, name, defaults, extra)                                                             \
    ValueModule {                                                                                            \
        type, name, sizeof(tDynParam), kDynFields, 1 + countOf(sizeof defaults / sizeof defaults[0]),        \
            defaults, (extra) ? kDynExtra : nullptr, (extra) ? 2 : 0                                         \
    }

const ValueModule kNoiseGate = DYN_MEMBER(NODE_NOISEGATE, "am_noisegt_param_init", kGateDefaults, false);
const ValueModule kSilCheck = DYN_MEMBER(NODE_SIL_CHECK, "am_sildt_param_init", kGateDefaults, false);
const ValueModule kCompr = DYN_MEMBER(NODE_COMPR, "am_compr_param_init", kComprDefaults, true);
const ValueModule kCompand = DYN_MEMBER(NODE_COMPAND, "am_compand_param_init", kCompandDefaults, true);
const ValueModule kAgc = DYN_MEMBER(NODE_AGC, "am_agc_param_init", kAgcDefaults, true);
const ValueModule kLimiter = DYN_MEMBER(NODE_LIMITER, "am_limiter_param_init", kLimiterDefaults, false);
const ValueModule kNlp = {NODE_NLP, "am_nlp_param_init", sizeof(tNlpParam), kNlpFields, 2, kNlpDefaults, nullptr, 0};

}  // namespace

extern "C" int am_noisegt_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kNoiseGate, inst, op, arg);
}

extern "C" int am_sildt_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kSilCheck, inst, op, arg);
}

extern "C" int am_nlp_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kNlp, inst, op, arg);
}

extern "C" int am_compr_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kCompr, inst, op, arg);
}

extern "C" int am_compand_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kCompand, inst, op, arg);
}

extern "C" int am_agc_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kAgc, inst, op, arg);
}

extern "C" int am_limiter_cmd(tModuleInst* inst, int op, void* arg) {
    return valueModuleCmd(kLimiter, inst, op, arg);
}
