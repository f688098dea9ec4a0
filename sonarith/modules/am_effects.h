// Records of the dynamic and loudness equalisers (DEQ, LDEQ) and of the
// delay-based effects (DIFFUSION, DELAYCOMB, MTDELAY, ALLPASS, REVERBDIFS).
// Callers may edit them in place, so the layouts are part of the interface.
#ifndef SONARITH_MODULES_AM_EFFECTS_H
#define SONARITH_MODULES_AM_EFFECTS_H

#include "sonarith/bqf_types.h"
#include "sonarith/modules/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AM_ARRAY_MAX_ITEMS = 64,  // bands, regions, segments or taps of one node
    AM_DAMP_SLOT_COUNT = 3,   // "BQF1", "BQF2", "DAMP"
};

// DEQ (node type 18).
typedef struct tDeqBand {
    int enable;
    int mode;
    float p1;
    float p2;
    float p3;
    float p4;
    float p5;
    float p6;
    int a_type;
    float a_Q;
    float a_freq_Hz;
    int b_type;
    float b_Q;
    float b_freq_Hz;
} tDeqBand;

typedef struct tDeqParam {
    int enable;
    int band_count;
    tDeqBand* bands;  // band_count entries, owned
} tDeqParam;

// LDEQ (node type 19): level regions, each with its own bands.
typedef struct tLdeqRegion {
    int enable;
    float low_dB;
    float high_dB;
    int band_count;   // bands in use
    tBqfBand* bands;  // always bands_per_region entries, owned by the slot
} tLdeqRegion;

typedef struct tLdeqParam {
    int enable;
    int bands_per_region;
    int region_count;
    float p1;
    float p2;
    float p3;
    int regions_in_use;
    tLdeqRegion* regions;  // region_count slots, owned
} tLdeqParam;

// DIFFUSION (23) and DELAYCOMB (24).
typedef struct tSegment {
    int enable;
    float delay;
    float c1;
    float c2;
    float c3;
} tSegment;

typedef struct tSegmentParam {
    int enable;
    int segment_count;
    float maxdelay;
    tSegment* segments;  // segment_count entries, owned
} tSegmentParam;

// MTDELAY (25).
typedef struct tMtdelayTap {
    float delay;
    float gain;
} tMtdelayTap;

typedef struct tMtdelayParam {
    int enable;
    float maxdelay;
    int tap_count;
    float p1;
    float p2;
    float p3;
    int hidamp_enable;
    int hidamp_slot;  // 0 "BQF1", 1 "BQF2", 2 "DAMP"
    float hidamp_freq_Hz;
    float hidamp_Q;
    float hidamp_p3;
    int lodamp_enable;
    int lodamp_slot;
    float lodamp_freq_Hz;
    float lodamp_Q;
    tMtdelayTap* taps;  // tap_count entries, owned
} tMtdelayParam;

// ALLPASS (26).
typedef struct tAllpassParam {
    int enable;
    float maxdelay;
    float delay1;
    float delay2;
    float delay3;
    float coef1;
    float coef2;
    float coef3;
} tAllpassParam;

// REVERBDIFS (27).
typedef struct tReverbDifsTap {
    int p1;
    int p2;
    float p3;
    int p4;
    float p5;
    float delay1;
    float delay2;
    float delay3;
    float coef1;
    float coef2;
    float coef3;
} tReverbDifsTap;

typedef struct tReverbDifsParam {
    int enable;
    float maxdelay;
    int tap_count;
    float p1;
    int hidamp_enable;
    int hidamp_slot;
    float hidamp_freq_Hz;
    float hidamp_Q;
    float hidamp_p3;
    int lodamp_enable;
    int lodamp_slot;
    float lodamp_freq_Hz;
    float lodamp_Q;
    tReverbDifsTap* taps;  // tap_count entries, owned
} tReverbDifsParam;

int am_deq_param_init(tModuleInst* inst, const tParamWords* words);
int am_deq_set_param(tModuleInst* inst, const tParamText* text);
int am_loudeq_param_init(tModuleInst* inst, const tParamWords* words);
int am_loudeq_set_param(tModuleInst* inst, const tParamText* text);

// Set from one device text of argument type 0 to 3; 0 when applied, -1 otherwise.
int am_mtdelay_set_param(tModuleInst* inst, int argtype, const char* text);
int am_reverbdifs_set_param(tModuleInst* inst, int argtype, const char* text);

#ifdef __cplusplus
}
#endif

#endif
