// Records of the effect modules (REVERB, FSHIFT, PITCH, VBASS, CLASSIFY) and
// the surround family (SURROUND, CENTRAL, SURROUND_SG1, SURROUND_QO). The node
// layer reads channel counts from fixed slots of some of them, so the field
// order is part of the interface.
#ifndef SONARITH_MODULES_AM_SURROUND_H
#define SONARITH_MODULES_AM_SURROUND_H

#include "sonarith/bqf_types.h"
#include "sonarith/modules/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SURR_SG1_EQS = 2,       // equalisers of a SURROUND_SG1 node
    SURR_SG1_EQ_BANDS = 3,  // bands per equaliser
    AM_REVERB_VALUES = 10,  // p1 ... p10 of REVERB
};

// FSHIFT (node type 28).
typedef struct tFshiftParam {
    int enable;
    float shift;
} tFshiftParam;

// CLASSIFY (node type 29). channels is the node's input count; reading is set
// only by device texts of argument type 1 and never written or sent.
typedef struct tClassifyParam {
    int enable;
    int channels;
    int p1;
    float p2;
    int reading;
} tClassifyParam;

// VBASS (node type 30).
typedef struct tVbassParam {
    int enable;
    float p1;
    float p2;
    float p3;
    int p4;
} tVbassParam;

// REVERB (node type 31). channels is the node's input and output count; p[0]
// is p1.
typedef struct tReverbParam {
    int enable;
    int channels;
    int p[AM_REVERB_VALUES];
} tReverbParam;

// PITCH (node type 33).
typedef struct tPitchParam {
    int enable;
    int p1;
    float p2;
} tPitchParam;

// SURROUND (node type 22).
typedef struct tSurroundParam {
    int enable;
    int p1;
    int p2;
} tSurroundParam;

// CENTRAL (node type 36).
typedef struct tCentralParam {
    int enable;
    int p1;
    int p2;
    int p3;
} tCentralParam;

// SURROUND_SG1 (node type 39). out_channels is the node's output count.
typedef struct tSurrSg1Param {
    int p1;
    int out_channels;
    int enable;
    int p2;
    int p3;
    int p4;
    int p5;
    tBqfBand eq[SURR_SG1_EQS][SURR_SG1_EQ_BANDS];
} tSurrSg1Param;

// SURROUND_QO (node type 42). A third_output other than 0 gives the node a
// third output; only parameter lines set it and p6.
typedef struct tSurrQoParam {
    int enable;
    int p6;
    int third_output;
    int p1;
    int p2;
    int p3;
    int p4;
    int p5;
} tSurrQoParam;

#ifdef __cplusplus
}
#endif

#endif
