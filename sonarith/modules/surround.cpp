// The surround family: SURROUND and CENTRAL on the enable-plus-values core,
// SURROUND_SG1 with its two 3-band equalisers and SURROUND_QO with its
// switchable third output.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_surround.h"
#include "sonarith/modules/api_fmt.h"
#include "sonarith/modules/value_module.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

#define FIELD(record, member) {kFieldInt, offsetof(record, member)}

// ---- SURROUND ----

const RecordField kSurroundFields[] = {
    FIELD(tSurroundParam, enable),
    FIELD(tSurroundParam, p1),
    FIELD(tSurroundParam, p2),
};
const float kSurroundDefaults[] = {5, 5};
const ValueModule kSurround = {NODE_SURROUND, "am_surround_param_init", sizeof(tSurroundParam), kSurroundFields,
                               3, kSurroundDefaults, nullptr, 0};

// ---- CENTRAL ----

const RecordField kCentralFields[] = {
    FIELD(tCentralParam, enable),
    FIELD(tCentralParam, p1),
    FIELD(tCentralParam, p2),
    FIELD(tCentralParam, p3),
};
const float kCentralDefaults[] = {100, 0, 20000};
const ValueModule kCentral = {NODE_CENTRAL, "am_cse_param_init", sizeof(tCentralParam), kCentralFields, 4,
                              kCentralDefaults, nullptr, 0};

// ---- shared by SURROUND_SG1 and SURROUND_QO ----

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

// Scans a text with the row of (classtype, argtype). The value count, or -1
// when the row is missing (logged).
int scanRow(int classtype, const tParamText* text, ApiValue* values) {
    const tApiFmt* row = text ? am_api_fmt_find(classtype, text->argtype) : nullptr;
    if (!row || !row->scan_fmt) {
        rvk_log_printf(1, "can not find api, or set fun is null, [classtype-argtype]:[%d-%d] \n\n\r", classtype,
                       text ? text->argtype : -1);
        return -1;
    }
    int n = scanValues(row->scan_fmt, text->text, values, kMaxApiValues);
    return n == row->count ? n : -1;
}

int sendValues(tAefReq* req, int classtype, int argtype, const ApiValue* values, int count) {
    const tApiFmt* row = am_api_fmt_find(classtype, argtype);
    if (!row || !row->print_fmt)
        return -1;
    char text[AM_LINE_BUFFER];
    if (!printValues(row->print_fmt, values, count, text, sizeof text))
        return -1;
    return am_send_param_text(req, argtype, text);
}

int appendLine(tTextSink* sink, const std::string& line, int* result) {
    if (am_append_param_line(sink, line.c_str()) != 0)
        *result = -1;
    return *result;
}

// ---- SURROUND_SG1 ----

tSurrSg1Param* sg1Of(tModuleInst* inst) {
    return static_cast<tSurrSg1Param*>(inst->param);
}

const tBqfBand kSg1Eq[SURR_SG1_EQS][SURR_SG1_EQ_BANDS] = {
    {{1, BQF_HS2, -1.5f, 0.7f, 1800}, {1, BQF_PEAK, 0, 0.7f, 4000}, {1, BQF_LP2, 0, 0.5f, 11000}},
    {{0, BQF_LS2, -1.5f, 0.7f, 400}, {0, BQF_PEAK, 0, 0.7f, 1200}, {0, BQF_HS2, 0, 0.7f, 4000}},
};

void sg1Defaults(tSurrSg1Param* p) {
    p->p1 = 3;
    p->out_channels = 3;
    p->enable = 0;
    p->p2 = 212;
    p->p3 = 171;
    p->p4 = 255;
    p->p5 = 0;
    std::memcpy(p->eq, kSg1Eq, sizeof p->eq);
}

// The node layer makes out_channels the node's output count.
int outputLimit(int n) {
    return n < 0 ? 0 : n > FLOW_MAX_OUTBUS ? FLOW_MAX_OUTBUS : n;
}

int sg1ParamInit(tSurrSg1Param* p, const tParamWords* w) {
    int argc = w ? w->argc : 0;
    if (argc == 3) {
        p->p1 = wordToInt(w->argv[1]);
        p->out_channels = outputLimit(wordToInt(w->argv[2]));
        return 0;
    }
    if (argc == 6) {
        p->enable = am_parse_onoff(w->argv[1]);
        p->p2 = wordToInt(w->argv[2]);
        p->p3 = wordToInt(w->argv[3]);
        p->p4 = wordToInt(w->argv[4]);
        p->p5 = wordToInt(w->argv[5]);
        return 0;
    }
    if (argc == 8) {
        int eq = wordToInt(w->argv[1]);
        int band = wordToInt(w->argv[2]);
        if (eq < 0 || eq >= SURR_SG1_EQS) {
            rvk_log_printf(1, "surr sg1 filter type invalid:%d\n\n\r", eq);
            return -1;
        }
        if (band < 0 || band >= SURR_SG1_EQ_BANDS) {
            rvk_log_printf(1, "surr sg1 eq band id is invalid:%d\n\n\r", band);
            return -1;
        }
        int type = am_bqf_type_from_name(w->argv[4]);
        if (type < 0) {
            rvk_log_printf(1, "peq band-%d type is invalid:%s\n\n\r", band, w->argv[4]);
            return -1;
        }
        p->eq[eq][band] = {am_parse_onoff(w->argv[3]), type, wordToFloat(w->argv[5]), wordToFloat(w->argv[6]),
                           wordToFloat(w->argv[7])};
        return 0;
    }
    rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", "am_surrSG1_param_init");
    return -1;
}

// Nothing is stored unless the whole text fits its row and names a band that
// exists with a known filter type.
int sg1SetParam(tSurrSg1Param* p, const tParamText* text) {
    ApiValue v[kMaxApiValues];
    int n = scanRow(NODE_SURROUND_SG1, text, v);
    if (n < 0)
        return -1;
    switch (text->argtype) {
    case 0:
        p->enable = v[0].i;
        p->p2 = v[1].i;
        p->p3 = v[2].i;
        p->p4 = v[3].i;
        p->p5 = v[4].i;
        return 0;
    case 1: {
        int eq = v[0].i;
        int band = v[1].i;
        if (eq < 0 || eq >= SURR_SG1_EQS || band < 0 || band >= SURR_SG1_EQ_BANDS)
            return -1;
        if (!am_bqf_type_name(v[3].i))
            return -1;
        p->eq[eq][band] = {v[2].i, v[3].i, v[4].f, v[5].f, v[6].f};
        return 0;
    }
    case 2:
        p->p1 = v[0].i;
        p->out_channels = outputLimit(v[1].i);
        return 0;
    }
    return -1;
}

int sg1ParamStr(tModuleInst* inst, tTextSink* sink) {
    const tSurrSg1Param* p = sg1Of(inst);
    const std::string name = inst->node->name;
    int result = 0;
    appendLine(sink, name + " " + std::to_string(p->p1) + " " + std::to_string(p->out_channels), &result);
    appendLine(sink,
               name + " " + am_onoff_word(p->enable) + " " + std::to_string(p->p2) + " " + std::to_string(p->p3) +
                   " " + std::to_string(p->p4) + " " + std::to_string(p->p5),
               &result);
    for (int eq = 0; eq < SURR_SG1_EQS; ++eq)
        for (int band = 0; band < SURR_SG1_EQ_BANDS; ++band) {
            const tBqfBand& b = p->eq[eq][band];
            const char* type = am_bqf_type_name(b.type);
            // A type without a name would write a line that cannot be read back.
            if (!type) {
                RVK_LOG(1, kModuleSrc, "node[%s] eq %d band-%d type %d has no name\n\r", inst->node->name, eq, band,
                        b.type);
                return -1;
            }
            appendLine(sink,
                       name + " " + std::to_string(eq) + " " + std::to_string(band) + " " +
                           am_onoff_word(b.enable) + " " + type + " " + formatG(b.gain_dB) + " " + formatG(b.Q) +
                           " " + formatG(b.freq_Hz),
                       &result);
        }
    return result;
}

int sg1Sync(tModuleInst* inst, tAefReq* req) {
    const tSurrSg1Param* p = sg1Of(inst);
    const ApiValue head[] = {intValue(p->enable), intValue(p->p2), intValue(p->p3), intValue(p->p4),
                             intValue(p->p5)};
    int result = sendValues(req, NODE_SURROUND_SG1, 0, head, 5);
    for (int eq = 0; eq < SURR_SG1_EQS; ++eq)
        for (int band = 0; band < SURR_SG1_EQ_BANDS; ++band) {
            const tBqfBand& b = p->eq[eq][band];
            const ApiValue values[] = {intValue(eq),       intValue(band),  intValue(b.enable),     intValue(b.type),
                                       floatValue(b.gain_dB), floatValue(b.Q), floatValue(b.freq_Hz)};
            result = sendValues(req, NODE_SURROUND_SG1, 1, values, 7);
            if (result < 0)
                return result;
        }
    return result;
}

int sg1Syncup(tModuleInst* inst, tAefReq* req) {
    int result = queryAndApply(inst, req, 0, nullptr);
    if (result < 0)
        return result;
    result = queryAndApply(inst, req, 2, nullptr);
    if (result < 0)
        return result;
    for (int eq = 0; eq < SURR_SG1_EQS; ++eq)
        for (int band = 0; band < SURR_SG1_EQ_BANDS; ++band) {
            const std::string which = std::to_string(eq) + "," + std::to_string(band);
            result = queryAndApply(inst, req, 1, which.c_str());
            if (result < 0)
                return result;
        }
    return result;
}

// ---- SURROUND_QO ----

tSurrQoParam* qoOf(tModuleInst* inst) {
    return static_cast<tSurrQoParam*>(inst->param);
}

int qoParamInit(tSurrQoParam* p, const tParamWords* w) {
    int argc = w ? w->argc : 0;
    if (argc == 9) {
        p->enable = am_parse_onoff(w->argv[1]);
        p->p1 = wordToInt(w->argv[2]);
        p->p2 = wordToInt(w->argv[3]);
        p->p3 = wordToInt(w->argv[4]);
        p->p4 = wordToInt(w->argv[5]);
        p->p5 = wordToInt(w->argv[6]);
        p->p6 = wordToInt(w->argv[7]);
        p->third_output = wordToInt(w->argv[8]);
        return 0;
    }
    if (argc == 8) {
        // An equaliser band line the module has no use for: read, not stored.
        am_bqf_type_from_name(w->argv[4]);
        return 0;
    }
    rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", "am_surrQOR1_param_init");
    return -1;
}

// p6 and third_output travel in the text but only parameter lines set them.
int qoSetParam(tSurrQoParam* p, const tParamText* text) {
    ApiValue v[kMaxApiValues];
    if (scanRow(NODE_SURROUND_QO, text, v) < 0)
        return -1;
    if (text->argtype == 0) {
        p->enable = v[0].i;
        p->p1 = v[1].i;
        p->p2 = v[2].i;
        p->p3 = v[3].i;
        p->p4 = v[4].i;
        p->p5 = v[5].i;
    }
    return 0;
}

int qoParamStr(tModuleInst* inst, tTextSink* sink) {
    const tSurrQoParam* p = qoOf(inst);
    std::string line = std::string(inst->node->name) + " " + am_onoff_word(p->enable);
    for (int v : {p->p1, p->p2, p->p3, p->p4, p->p5, p->p6, p->third_output})
        line += " " + std::to_string(v);
    return am_append_param_line(sink, line.c_str());
}

int qoSync(tModuleInst* inst, tAefReq* req) {
    const tSurrQoParam* p = qoOf(inst);
    const ApiValue values[] = {intValue(p->enable), intValue(p->p1), intValue(p->p2), intValue(p->p3),
                               intValue(p->p4),     intValue(p->p5), intValue(p->p6), intValue(p->third_output)};
    return sendValues(req, NODE_SURROUND_QO, 0, values, 8);
}

// Ops 0, 1, 3, 5 and 6 of the two record modules; the rest go to their own
// functions once the record and the node are there.
template <typename Param>
int recordCmd(tModuleInst* inst, int op, void* arg, void (*defaults)(Param*),
              int (*paramInit)(Param*, const tParamWords*), int (*setParam)(Param*, const tParamText*),
              int (*paramStr)(tModuleInst*, tTextSink*), int (*sync)(tModuleInst*, tAefReq*),
              int (*syncup)(tModuleInst*, tAefReq*)) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    if (op == AM_OP_CREATE) {
        inst->param = zalloc(sizeof(Param));
        return inst->param ? 0 : -1;
    }
    if (op == AM_OP_DESTROY) {
        std::free(inst->param);
        inst->param = nullptr;
        return 0;
    }
    auto* p = static_cast<Param*>(inst->param);
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT:
        return paramInit(p, static_cast<const tParamWords*>(arg));
    case AM_OP_SET_DEFAULT:
        defaults(p);
        return 0;
    case AM_OP_SET_PARAM:
        return arg ? setParam(p, static_cast<const tParamText*>(arg)) : -1;
    case AM_OP_COPY:
        if (!arg)
            return -1;
        std::memcpy(p, arg, sizeof(Param));
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    }
    if (!inst->node || !arg)
        return -1;
    switch (op) {
    case AM_OP_GEN_PARAMSTR:
        return paramStr(inst, static_cast<tTextSink*>(arg));
    case AM_OP_SYNC_PARAM:
        return sync(inst, static_cast<tAefReq*>(arg));
    case AM_OP_SYNCUP_PARAM:
        return syncup(inst, static_cast<tAefReq*>(arg));
    }
    return 0;
}

void qoDefaults(tSurrQoParam* p) {
    *p = {0, 0, 0, 127, 103, 127, 40, 0};
}

int qoSyncup(tModuleInst* inst, tAefReq* req) {
    return am_get_param_from_dev(inst, req, 0);
}

}  // namespace

extern "C" int am_surround_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    switch (op) {
    case AM_OP_SET_DEFAULT: {
        int result = valueModuleCmd(kSurround, inst, op, arg);
        if (result == 0)
            static_cast<tSurroundParam*>(inst->param)->enable = 0;
        return result;
    }
    // The device has no texts for this module.
    case AM_OP_SET_PARAM:
    case AM_OP_SYNCUP_PARAM:
        return 0;
    case AM_OP_SYNC_PARAM:
        rvk_log_console("%s:TODO\n", "am_surround_cmd");
        return 0;
    default:
        return valueModuleCmd(kSurround, inst, op, arg);
    }
}

extern "C" int am_cse_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    if (op == AM_OP_PARAM_INIT) {
        auto* words = static_cast<const tParamWords*>(arg);
        if (!inst->param)
            return -1;
        if (!words || words->argc != 5) {
            rvk_log_console("[%s] param num is not right\n\r", "am_cse_param_init");
            return -1;
        }
    }
    if (op == AM_OP_GEN_FLOWSTR && !inst->param)
        return -1;
    return valueModuleCmd(kCentral, inst, op, arg);
}

extern "C" int am_surrSG1_cmd(tModuleInst* inst, int op, void* arg) {
    return recordCmd<tSurrSg1Param>(inst, op, arg, sg1Defaults, sg1ParamInit, sg1SetParam, sg1ParamStr, sg1Sync,
                                    sg1Syncup);
}

extern "C" int am_surrQOR1_cmd(tModuleInst* inst, int op, void* arg) {
    return recordCmd<tSurrQoParam>(inst, op, arg, qoDefaults, qoParamInit, qoSetParam, qoParamStr, qoSync,
                                   qoSyncup);
}
