// Parameter records of the gain, delay, crossover and equaliser modules. The
// product API edits these records in place, so their layout is an interface.
#ifndef SONARITH_MODULES_AM_PARAMS_H
#define SONARITH_MODULES_AM_PARAMS_H

#include "sonarith/bqf_types.h"
#include "sonarith/modules/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PEQ_MAX_BANDS = 64,  // band counts from a line or a device text stay within 1..64
    GEQ_LAYOUT_COUNT = 4,
    FIR_NAME_SIZE = 128,  // 127 characters and the terminator
    PEQ_GROUP_BANDS = 8,  // bands per group text of a full send
};

// GAIN (node type 9).
typedef struct tGainParam {
    int enable;
    float gain_dB;
    int phase;
    int mute;
    float min_dB;
    float max_dB;
} tGainParam;

// DELAY (node type 7). Texts carry the delay before the maximum.
typedef struct tDelayParam {
    int enable;
    float max_s;
    float delay_s;
} tDelayParam;

// XOVER (node type 13).
typedef struct tXoverParam {
    int enable;
    int kind;  // 0 low-pass, 1 high-pass
    float freq_Hz;
    int func;   // family 0..6
    int slope;  // 0..7, 6 dB per octave per step
} tXoverParam;

// PEQ (node type 16).
typedef struct tPeqParam {
    int enable;
    int band_count;
    tBqfBand* bands;
} tPeqParam;

// GEQ (node type 17).
typedef struct tGeqBand {
    float freq_Hz;
    float gain_dB;
} tGeqBand;

typedef struct tGeqParam {
    int enable;
    int type;  // layout 0..3
    int band_count;
    tGeqBand* bands;
} tGeqParam;

// FIR (node type 20): names a coefficient set of the flow.
typedef struct tFirParam {
    int enable;
    char coeff_name[FIR_NAME_SIZE];
    float* coeffs;  // released by op 1, never filled here
    void* reserved;
} tFirParam;

int am_gain_param_init(tModuleInst* inst, const tParamWords* words);
int am_delay_param_init(tModuleInst* inst, const tParamWords* words);
int am_xover_param_init(tModuleInst* inst, const tParamWords* words);

int am_peq_param_init(tModuleInst* inst, const tParamWords* words);
// Creates band_count default bands on a record that has none.
int am_peq_set_default(tModuleInst* inst, int enable, int band_count);
int am_peq_set_param(tModuleInst* inst, const tParamText* text);

int am_geq_param_init(tModuleInst* inst, const tParamWords* words);
int am_geq_set_default(tModuleInst* inst);
int am_geq_set_param(tModuleInst* inst, const tParamText* text);

#ifdef __cplusplus
}
#endif

#endif
