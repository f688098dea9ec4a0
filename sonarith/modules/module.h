// Module framework: every graph node carries one module instance, driven through
// a single operation function per node type (ops 0 to 9) looked up in the
// module table.
#ifndef SONARITH_MODULES_MODULE_H
#define SONARITH_MODULES_MODULE_H

#include <stddef.h>
#include <stdint.h>

#include "sonarith/msgCom.h"

#ifdef __cplusplus
extern "C" {
#endif

// Node type codes.
enum {
    NODE_VIN = 1,
    NODE_VOUT = 2,
    NODE_SUBFLOW = 3,
    NODE_INPUT = 4,
    NODE_OUTPUT = 5,
    NODE_ASRC = 6,
    NODE_DELAY = 7,
    NODE_NLP = 8,
    NODE_GAIN = 9,
    NODE_NOISEGATE = 10,
    NODE_RMS_LEVEL = 11,
    NODE_PEAK_LEVEL = 12,
    NODE_XOVER = 13,
    NODE_COMPR = 14,
    NODE_LIMITER = 15,
    NODE_PEQ = 16,
    NODE_GEQ = 17,
    NODE_DEQ = 18,
    NODE_LDEQ = 19,
    NODE_FIR = 20,
    NODE_MIXER = 21,
    NODE_SURROUND = 22,
    NODE_DIFFUSION = 23,
    NODE_DELAYCOMB = 24,
    NODE_MTDELAY = 25,
    NODE_ALLPASS = 26,
    NODE_REVERBDIFS = 27,
    NODE_FSHIFT = 28,
    NODE_CLASSIFY = 29,
    NODE_VBASS = 30,
    NODE_REVERB = 31,
    NODE_MATRIX = 32,
    NODE_PITCH = 33,
    NODE_CPU = 34,
    NODE_COMPAND = 35,
    NODE_CENTRAL = 36,
    NODE_AGC = 37,
    NODE_AUTOMIX = 38,
    NODE_SURROUND_SG1 = 39,
    NODE_SIL_CHECK = 40,
    NODE_SWITCH = 41,
    NODE_SURROUND_QO = 42,
    NODE_TYPE_COUNT = 42,
};

// Node type by its name ("PEQ"), -1 (logged) for an unknown name; the name of
// a type, null for an unknown type. Names are static texts.
int node_str2type(const char* name);
const char* node_type2str(int type);

// Operation numbers of tModuleOpFn.
enum {
    AM_OP_CREATE = 0,
    AM_OP_DESTROY = 1,
    AM_OP_PARAM_INIT = 2,
    AM_OP_SET_DEFAULT = 3,
    AM_OP_SET_PARAM = 4,
    AM_OP_COPY = 5,
    AM_OP_GEN_FLOWSTR = 6,
    AM_OP_GEN_PARAMSTR = 7,
    AM_OP_SYNC_PARAM = 8,
    AM_OP_SYNCUP_PARAM = 9,
    AM_OP_COUNT = 10,
};

enum {
    AM_MAX_WORDS = 32,
    AM_LINE_BUFFER = 256,    // one parameter line or device text is composed here
    AM_REPLY_BUFFER = 256,   // one device reply is taken here
    AM_FLOW_LINE_MAX = 512,  // flow-string lines must be shorter than this
};

typedef struct tFlowNode tFlowNode;
typedef struct tModuleDef tModuleDef;

typedef struct tModuleInst {
    int sample_rate;
    void* run_state;
    int header_seen;
    void* param;
    tFlowNode* node;
    const tModuleDef* operations;
} tModuleInst;

typedef int (*tModuleOpFn)(tModuleInst* inst, int op, void* arg);
typedef int (*tModuleStubFn)(void);
typedef int (*tModuleProcessFn)(tModuleInst* inst, int unused, float** samples, int count);

struct tModuleDef {
    int type;
    int default_inputs;
    int default_outputs;
    tModuleOpFn ops;
    tModuleStubFn stub;
    tModuleProcessFn process;
};

// Op 2: the words of one parameter-string line, argv[0] being the node name.
typedef struct tParamWords {
    int argc;
    char* argv[AM_MAX_WORDS];
} tParamWords;

// Op 4: one device text.
typedef struct tParamText {
    int argtype;
    const char* text;
} tParamText;

// Ops 6 and 7: the text being generated and its allocated size.
typedef struct tTextSink {
    char** text;
    int capacity;
} tTextSink;

// The module table (42 rows) and its lookup by node type; null when absent.
const tModuleDef* am_module_table(int* count);
const tModuleDef* am_find_module(int type);

// Calls op on an instance through its table row; an instance without a row or
// a row without an operation function gives -1.
int am_call(tModuleInst* inst, int op, void* arg);

int am_parse_onoff(const char* word);
const char* am_onoff_word(int value);
int am_parse_damp_slot(const char* word);
int am_bqf_type_from_name(const char* word);
const char* am_bqf_type_name(int type);

// Op 6 for every module: appends the node's flow-string line.
int am_print_flow_line(tModuleInst* inst, tTextSink* sink);
// Appends a parameter line plus "\n" (op 7 growth rule); -1 when the text
// cannot grow.
int am_append_param_line(tTextSink* sink, const char* line);
// One read-back query (type 6) applied with the node's own op 4.
int am_get_param_from_dev(tModuleInst* inst, tAefReq* req, int argtype);
// One set text (type 5) sent for the node the request names. A text of
// AM_LINE_BUFFER bytes or more is refused (-8) and nothing is sent.
int am_send_param_text(tAefReq* req, int argtype, const char* text);

int am_passthrough_process(tModuleInst* inst, int unused, float** samples, int count);
int am_input_process(tModuleInst* inst, int unused, float** samples, int count);
int am_output_process(tModuleInst* inst, int unused, float** samples, int count);

// Operation functions, one per module type (VIN/INPUT and VOUT/OUTPUT share).
int am_input_cmd(tModuleInst* inst, int op, void* arg);
int am_output_cmd(tModuleInst* inst, int op, void* arg);
int am_subflow_cmd(tModuleInst* inst, int op, void* arg);
int am_cpu_cmd(tModuleInst* inst, int op, void* arg);
int am_switch_cmd(tModuleInst* inst, int op, void* arg);
int am_delay_cmd(tModuleInst* inst, int op, void* arg);
int am_nlp_cmd(tModuleInst* inst, int op, void* arg);
int am_gain_cmd(tModuleInst* inst, int op, void* arg);
int am_noisegt_cmd(tModuleInst* inst, int op, void* arg);
int am_sildt_cmd(tModuleInst* inst, int op, void* arg);
int am_rmslevel_cmd(tModuleInst* inst, int op, void* arg);
int am_peaklevel_cmd(tModuleInst* inst, int op, void* arg);
int am_xover_cmd(tModuleInst* inst, int op, void* arg);
int am_compr_cmd(tModuleInst* inst, int op, void* arg);
int am_compand_cmd(tModuleInst* inst, int op, void* arg);
int am_agc_cmd(tModuleInst* inst, int op, void* arg);
int am_limiter_cmd(tModuleInst* inst, int op, void* arg);
int am_peq_cmd(tModuleInst* inst, int op, void* arg);
int am_geq_cmd(tModuleInst* inst, int op, void* arg);
int am_deq_cmd(tModuleInst* inst, int op, void* arg);
int am_loudeq_cmd(tModuleInst* inst, int op, void* arg);
int am_fir_cmd(tModuleInst* inst, int op, void* arg);
int am_mixer_cmd(tModuleInst* inst, int op, void* arg);
int am_automixer_cmd(tModuleInst* inst, int op, void* arg);
int am_surround_cmd(tModuleInst* inst, int op, void* arg);
int am_diffusion_cmd(tModuleInst* inst, int op, void* arg);
int am_delaycomb_cmd(tModuleInst* inst, int op, void* arg);
int am_mtdelay_cmd(tModuleInst* inst, int op, void* arg);
int am_allpass_cmd(tModuleInst* inst, int op, void* arg);
int am_reverbdifs_cmd(tModuleInst* inst, int op, void* arg);
int am_fshift_cmd(tModuleInst* inst, int op, void* arg);
int am_classify_cmd(tModuleInst* inst, int op, void* arg);
int am_vbass_cmd(tModuleInst* inst, int op, void* arg);
int am_reverb_cmd(tModuleInst* inst, int op, void* arg);
int am_matrix_cmd(tModuleInst* inst, int op, void* arg);
int am_pitch_cmd(tModuleInst* inst, int op, void* arg);
int am_cse_cmd(tModuleInst* inst, int op, void* arg);
int am_surrSG1_cmd(tModuleInst* inst, int op, void* arg);
int am_surrQOR1_cmd(tModuleInst* inst, int op, void* arg);

#ifdef __cplusplus
}
#endif

#endif
