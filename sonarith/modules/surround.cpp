// The surround family: SURROUND and CENTRAL on the enable-plus-values core,
// SURROUND_SG1 with its two 3-band equalisers and SURROUND_QO with its
// switchable third output.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/internal/value_module.h"
#include "sonarith/modules/am_surround.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// Builds a RecordField of integer kind at the member's byte offset; every field in this file is an
// int.
#define FIELD(record, member) \
    { kFieldInt, offsetof(record, member) }

// ---- SURROUND ----

const RecordField kSurroundFields[] = {
    FIELD(tSurroundParam, enable),
    FIELD(tSurroundParam, p1),
    FIELD(tSurroundParam, p2),
};
// Holds defaults for p1 and p2 only, because the value core reads defaults[i-1] for field i and
// gives the enable field its own value. So SURROUND's p1 and p2 both start at 5.
const float kSurroundDefaults[] = {5, 5};
// Has no extra field table (null, 0), so every text goes through kSurroundFields whatever its
// argtype.
const ValueModule kSurround = {NODE_SURROUND,
                               "am_surround_param_init",
                               sizeof(tSurroundParam),
                               kSurroundFields,
                               static_cast<int>(std::size(kSurroundFields)),
                               kSurroundDefaults,
                               nullptr,
                               0};

// ---- CENTRAL ----

const RecordField kCentralFields[] = {
    FIELD(tCentralParam, enable),
    FIELD(tCentralParam, p1),
    FIELD(tCentralParam, p2),
    FIELD(tCentralParam, p3),
};
// Defaults for p1, p2 and p3 in field order: 100, 0 and 20000.
const float kCentralDefaults[] = {100, 0, 20000};
// Sets the two trailing flags that kSurround leaves at their defaults.
const ValueModule kCentral = {NODE_CENTRAL,
                              "am_cse_param_init",
                              sizeof(tCentralParam),
                              kCentralFields,
                              static_cast<int>(std::size(kCentralFields)),
                              kCentralDefaults,
                              nullptr,
                              0,
                              true,
                              true};

// ---- shared by SURROUND_SG1 and SURROUND_QO ----

// Scans a text with the row of (classtype, argtype); false when the row is
// missing (logged) or a value does not convert.
bool scanText(int classtype, const tParamText* text, ApiValue* values) {
    return scanApiRow(findApiRow(classtype, text->argtype), text->text, values);
}

// ---- SURROUND_SG1 ----

tSurrSg1Param* sg1Of(tModuleInst* inst) {
    // The cast holds only while inst->param points at a tSurrSg1Param record.
    return static_cast<tSurrSg1Param*>(inst->param);
}

// Two equalisers of three bands each, every band written as {enable, type, gain_dB, Q, freq_Hz}.
// For example, the first equaliser's band 0 is an enabled high shelf at -1.5 dB, Q 0.7 and 1800
// Hz. All bands of the second equaliser start disabled.
const tBqfBand kSg1Eq[SURR_SG1_EQS][SURR_SG1_EQ_BANDS] = {
    {{1, BQF_HS2, -1.5f, 0.7f, 1800}, {1, BQF_PEAK, 0, 0.7f, 4000}, {1, BQF_LP2, 0, 0.5f, 11000}},
    {{0, BQF_LS2, -1.5f, 0.7f, 400}, {0, BQF_PEAK, 0, 0.7f, 1200}, {0, BQF_HS2, 0, 0.7f, 4000}},
};

// Sets every member, including both equaliser banks copied whole, and leaves the node disabled.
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
    // Clamps to the range 0 to FLOW_MAX_OUTBUS: -2 becomes 0, and anything above the limit becomes
    // the limit.
    return n < 0 ? 0 : n > FLOW_MAX_OUTBUS ? FLOW_MAX_OUTBUS : n;
}

// Chooses by word count, and the three shapes are the lines sg1ParamStr writes. Three words are
// name, p1 and out_channels; six are name, ON/OFF and p2 to p5; eight are name, eq, band, ON/OFF,
// type name, gain, Q and frequency. Null words count as zero, and any other count goes to
// wrongCount.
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
        // Both indexes and the type are checked before anything is written, so a bad line leaves
        // the band as it was.
        if (eq < 0 || eq >= SURR_SG1_EQS) {
            rvk_log_printf(1, "surr sg1 filter type invalid:%d\n\n\r", eq);
            return ERR_FAIL;
        }
        if (band < 0 || band >= SURR_SG1_EQ_BANDS) {
            rvk_log_printf(1, "surr sg1 eq band id is invalid:%d\n\n\r", band);
            return ERR_FAIL;
        }
        int type = am_bqf_type_from_name(w->argv[4]);
        if (type < 0) {
            rvk_log_printf(1, "peq band-%d type is invalid:%s\n\n\r", band, w->argv[4]);
            return ERR_FAIL;
        }
        // Gain, Q and frequency are stored as parsed, with no range check.
        p->eq[eq][band] = {am_parse_onoff(w->argv[3]), type, wordToFloat(w->argv[5]), wordToFloat(w->argv[6]),
                           wordToFloat(w->argv[7])};
        return 0;
    }
    return wrongCount("am_surrSG1_param_init");
}

// Nothing is stored unless the whole text fits its row and names a band that
// exists with a known filter type.
int sg1SetParam(tSurrSg1Param* p, const tParamText* text) {
    ApiValue v[kMaxApiValues];
    if (!scanText(NODE_SURROUND_SG1, text, v))
        return ERR_FAIL;
    // Argtype 0 carries enable and p2 to p5, argtype 1 carries one band as eq, band, enable, type,
    // gain, Q and frequency, and argtype 2 carries p1 and out_channels. Any other argtype that
    // scans stores nothing and fails.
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
            return ERR_FAIL;
        // Refuses a type with no name, the same test sg1ParamStr applies, so a stored band can
        // always be written back as text.
        if (!am_bqf_type_name(v[3].i))
            return ERR_FAIL;
        p->eq[eq][band] = {v[2].i, v[3].i, v[4].f, v[5].f, v[6].f};
        return 0;
    }
    case 2:
        p->p1 = v[0].i;
        p->out_channels = outputLimit(v[1].i);
        return 0;
    }
    return ERR_FAIL;
}

// Writes 2 + SURR_SG1_EQS × SURR_SG1_EQ_BANDS lines, 8 with the table above, each through
// appendParamLineKeep sharing result. It stops at the first band whose type has no name, and the
// lines already written stay in the sink.
int sg1ParamStr(tModuleInst* inst, tTextSink* sink) {
    const tSurrSg1Param* p = sg1Of(inst);
    const std::string name = inst->node->name;
    int result = 0;
    appendParamLineKeep(sink, name + " " + std::to_string(p->p1) + " " + std::to_string(p->out_channels),
                        &result);
    appendParamLineKeep(sink,
                        name + " " + am_onoff_word(p->enable) + " " + std::to_string(p->p2) + " " +
                            std::to_string(p->p3) + " " + std::to_string(p->p4) + " " + std::to_string(p->p5),
                        &result);
    for (int eq = 0; eq < SURR_SG1_EQS; ++eq)
        for (int band = 0; band < SURR_SG1_EQ_BANDS; ++band) {
            const tBqfBand& b = p->eq[eq][band];
            const char* type = am_bqf_type_name(b.type);
            // A type without a name would write a line that cannot be read back.
            if (!type) {
                RVK_LOG(1, kModuleSrc, "node[%s] eq %d band-%d type %d has no name\n\r", inst->node->name, eq,
                        band, b.type);
                return ERR_FAIL;
            }
            appendParamLineKeep(sink,
                                name + " " + std::to_string(eq) + " " + std::to_string(band) + " " +
                                    am_onoff_word(b.enable) + " " + type + " " + formatG(b.gain_dB) + " " +
                                    formatG(b.Q) + " " + formatG(b.freq_Hz),
                                &result);
        }
    return result;
}

// Sends argtype 0 first, then one argtype 1 message per band, stopping at the first negative
// result. p1 and out_channels are not sent.
int sg1Sync(tModuleInst* inst, tAefReq* req) {
    const tSurrSg1Param* p = sg1Of(inst);
    const ApiValue head[] = {intValue(p->enable), intValue(p->p2), intValue(p->p3), intValue(p->p4),
                             intValue(p->p5)};
    int result = sendApiValues(req, NODE_SURROUND_SG1, 0, head, static_cast<int>(std::size(head)));
    for (int eq = 0; eq < SURR_SG1_EQS; ++eq)
        for (int band = 0; band < SURR_SG1_EQ_BANDS; ++band) {
            const tBqfBand& b = p->eq[eq][band];
            const ApiValue values[] = {intValue(eq),         intValue(band),        intValue(b.enable),
                                       intValue(b.type),     floatValue(b.gain_dB), floatValue(b.Q),
                                       floatValue(b.freq_Hz)};
            result = sendApiValues(req, NODE_SURROUND_SG1, 1, values, static_cast<int>(std::size(values)));
            if (result < 0)
                return result;
        }
    return result;
}

// Reads argtypes 0 and 2, then each band, selected by text such as "1,2" for equaliser 1, band 2.
// It returns at the first negative result.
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

// Nine words are name, ON/OFF, p1 to p6 and third_output, the line qoParamStr writes. An
// eight-word band line in the SURROUND_SG1 shape is accepted so that flows holding one still load.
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
    return wrongCount("am_surrQOR1_param_init");
}

// p6 and third_output travel in the text but only parameter lines set them.
int qoSetParam(tSurrQoParam* p, const tParamText* text) {
    ApiValue v[kMaxApiValues];
    if (!scanText(NODE_SURROUND_QO, text, v))
        return ERR_FAIL;
    // Only argtype 0 stores anything; any other argtype that scans still returns 0.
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

// Writes one line of nine words, which qoParamInit reads back.
int qoParamStr(tModuleInst* inst, tTextSink* sink) {
    const tSurrQoParam* p = qoOf(inst);
    std::string line = std::string(inst->node->name) + " " + am_onoff_word(p->enable);
    for (int v : {p->p1, p->p2, p->p3, p->p4, p->p5, p->p6, p->third_output})
        line += " " + std::to_string(v);
    return am_append_param_line(sink, line.c_str());
}

// Sends all eight members as a single argtype 0 message.
int qoSync(tModuleInst* inst, tAefReq* req) {
    const tSurrQoParam* p = qoOf(inst);
    const ApiValue values[] = {intValue(p->enable), intValue(p->p1),          intValue(p->p2),
                               intValue(p->p3),     intValue(p->p4),          intValue(p->p5),
                               intValue(p->p6),     intValue(p->third_output)};
    return sendApiValues(req, NODE_SURROUND_QO, 0, values, static_cast<int>(std::size(values)));
}

// Assigns the whole record at once, in the declaration order of tSurrQoParam's members.
void qoDefaults(tSurrQoParam* p) {
    *p = {0, 0, 0, 127, 103, 127, 40, 0};
}

// The two record modules: a text needs an argument; lines, texts and
// read-back need the node and an argument; the flow line needs the record.
template <auto Fn>
int withText(const ModuleType& type, tModuleInst* inst, void* arg) {
    // A null text fails before the record step runs.
    return arg ? recordStep<Fn>(type, inst, arg) : ERR_FAIL;
}

template <auto Fn>
int withNode(const ModuleType& type, tModuleInst* inst, void* arg) {
    // Fails without calling Fn when the instance has no node or the argument is null.
    if (!inst->node || !arg)
        return ERR_FAIL;
    return step<Fn>(type, inst, arg);
}

int qoSyncup(tModuleInst* inst, tAefReq* req) {
    // Reads back argtype 0, the only argtype qoSetParam stores.
    return am_get_param_from_dev(inst, req, 0);
}

// paramInit and setDefault run without the guards; setParam needs a text, and the other three need
// the node and an argument.
const ModuleType kSurrSg1 = {
    .recordSize = sizeof(tSurrSg1Param),
    .flowLineNeedsRecord = true,
    .paramInit = recordStep<sg1ParamInit>,
    .setDefault = recordStep<sg1Defaults>,
    .setParam = withText<sg1SetParam>,
    .paramStr = withNode<sg1ParamStr>,
    .sync = withNode<sg1Sync>,
    .syncup = withNode<sg1Syncup>,
};
const ModuleType kSurrQo = {
    .recordSize = sizeof(tSurrQoParam),
    .flowLineNeedsRecord = true,
    .paramInit = recordStep<qoParamInit>,
    .setDefault = recordStep<qoDefaults>,
    .setParam = withText<qoSetParam>,
    .paramStr = withNode<qoParamStr>,
    .sync = withNode<qoSync>,
    .syncup = withNode<qoSyncup>,
};

}  // namespace

// Unlike CENTRAL, SURROUND does not take the core's default enable of 1: after a successful
// default the record's enable is forced to 0. A set-param or syncup request returns 0 and changes
// nothing.
extern "C" int am_surround_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return ERR_FAIL;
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

AM_EXPORT_CMD(am_cse_cmd, valueModuleCmd, kCentral)
AM_EXPORT_CMD(am_surrSG1_cmd, moduleCmd, kSurrSg1)
AM_EXPORT_CMD(am_surrQOR1_cmd, moduleCmd, kSurrQo)
