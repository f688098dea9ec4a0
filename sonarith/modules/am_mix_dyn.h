// Records of the channel-combining modules (MIXER, AUTOMIX, MATRIX), the
// dynamics family and the level meters. Callers edit them in place, so the
// layouts are part of the interface.
#ifndef SONARITH_MODULES_AM_MIX_DYN_H
#define SONARITH_MODULES_AM_MIX_DYN_H

#include "sonarith/modules/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AM_MATRIX_MAX_DIM = 32,  // columns or rows of a matrix
    AM_MIX_MAX_INPUTS = 32,  // inputs of a mixer or automixer
    AM_DYN_MAX_VALUES = 9,   // p1 ... pN of the widest dynamics member
};

typedef struct tMixerInput {
    int enable;
    float gain;  // linear factor
    int aux;     // stored and forwarded only
} tMixerInput;

typedef struct tMixerParam {
    int inputs;
    tMixerInput* in;  // inputs entries, owned
} tMixerParam;

typedef struct tAutomixParam {
    int inputs;
    float p1;
    float p2;
    int* enables;  // inputs entries, owned
} tAutomixParam;

// Columns are the inputs, rows the outputs; the cell of column c and row r is
// element c + r * cols of both arrays.
typedef struct tMatrixParam {
    int cols;
    int rows;
    float* gains;  // linear, owned
    int* enables;  // 1 on, 0 off, owned
} tMatrixParam;

// NOISEGATE, SIL_CHECK, COMPR, COMPAND, AGC, LIMITER: p[0] is p1. Only COMPR,
// COMPAND and AGC use x1 and x2, which only device texts of argument type 1 set.
typedef struct tDynParam {
    int enable;
    float p[AM_DYN_MAX_VALUES];
    float x1;
    float x2;
} tDynParam;

typedef struct tNlpParam {
    int enable;
    int value;
} tNlpParam;

// PEAK-LEVEL.
typedef struct tLevelParam {
    int enable;
    float p1;
    float p2;
    float reading;
} tLevelParam;

// RMS-LEVEL: the same record without p2.
typedef struct tRmsLevelParam {
    int enable;
    float p1;
    float reading;
} tRmsLevelParam;

// Op 4 of the three combining modules.
int am_mixer_set_param(tModuleInst* inst, const tParamText* text);
int am_automixer_set_param(tModuleInst* inst, const tParamText* text);
int am_matrix_set_param(tModuleInst* inst, const tParamText* text);

#ifdef __cplusplus
}
#endif

#endif
