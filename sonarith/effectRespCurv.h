// Magnitude response curves of one output channel: its equaliser bands and
// crossover filters, band by band in dB over a frequency axis, and summed.
// No lock: one thread at a time per object.
#ifndef SONARITH_EFFECTRESPCURV_H
#define SONARITH_EFFECTRESPCURV_H

#include "sonarith/bqf_design.h"
#include "sonarith/xover_design.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RESPCURV_KIND_BQF = 0,
    RESPCURV_KIND_XOVER = 1,
    RESPCURV_LOWPASS = 0,
    RESPCURV_HIGHPASS = 1,
};

typedef struct tRespCurvBand {
    int designed;        // set once; from then on an axis change recomputes it
    int kind;            // RESPCURV_KIND_BQF or RESPCURV_KIND_XOVER
    int enable;          // counts in the line (and in the node line under show bypass)
    float* curve;        // dB per axis point, zero until the band is set
    tBqfDesign bqf;      // last biquad values
    tXoverDesign xover;  // last crossover values
    int direction;       // crossover: RESPCURV_LOWPASS or RESPCURV_HIGHPASS
    int section_count;   // sections allocated: 0, 1 or 4
    // enable of a section here means "designed": the band's own enable
    // gates the sums instead.
    tBqfSection* sections;
} tRespCurvBand;

typedef struct tRespCurv {
    int band_count;
    int fs;
    int linear_axis;
    int points;
    int show_bypass;
    float* line;
    tRespCurvBand* bands;
    int eq_enable;
    float* axis;
    float* scratch[XOVER_SECTIONS];
    // sin^2(pi f / fs) of every axis point, shared by every section's response.
    double* axis_phi;
} tRespCurv;

// Results: 0, or -1 for a null object, a band outside 0 .. band_count-1, a
// band of the other kind or a null array. Nothing blocks; every array is the
// caller's and holds one float per axis point (the points given at create).

// band_count bands, all equaliser bands, over points frequencies of a
// logarithmic (linear_axis 0) or linear axis from 10 Hz to 20 kHz at fs Hz.
// Null when an allocation fails, points < 2 or band_count < 1. Free it with
// effectRespCurv_destroy.
tRespCurv* effectRespCurv_create(int band_count, int points, int fs, int linear_axis);
int effectRespCurv_destroy(tRespCurv* curv);

// A new axis from low_Hz to high_Hz; every band set so far is computed again.
// -1 and nothing changed unless 0 < low_Hz < high_Hz (finite).
int effectRespCurv_set_xZone(tRespCurv* curv, float low_Hz, float high_Hz);
// Takes count (= points) axis frequencies in Hz as they are; the curves are
// computed on them from the next set on.
int effectRespCurv_update_freqs(tRespCurv* curv, const float* freqs_Hz, int count);
// Copies the axis frequencies in Hz into out.
int effectRespCurv_get_axisX(tRespCurv* curv, float* out);

// Makes a band an equaliser band or a crossover band (its curve stays until
// the band is set again).
int effectRespCurv_add_bqf(tRespCurv* curv, int band);
int effectRespCurv_add_xover(tRespCurv* curv, int band);

// Designs an equaliser band (type a biquad type code, gain in dB, Q below the
// minimum taken as 0.707, freq in Hz) and computes its curve; a switched-off
// band keeps its curve for the bypass view.
int effectRespCurv_set_bqf(tRespCurv* curv, int band, int enable, int type, float gain_dB, float Q,
                           float freq_Hz);
int effectRespCurv_set_bqf_enable(tRespCurv* curv, int band, int enable);
// Designs a crossover band: direction RESPCURV_LOWPASS or RESPCURV_HIGHPASS,
// family and slope as xover_design.h counts them, freq in Hz. A design the
// crossover code refuses keeps the previous one.
int effectRespCurv_set_xover(tRespCurv* curv, int band, int enable, int direction, int family, float freq_Hz,
                             int slope);
int effectRespCurv_set_xover_enable(tRespCurv* curv, int band, int enable);

// The channel's equaliser switch: off leaves the equaliser bands out of the
// summed line, never the crossovers.
int effectRespCurv_set_eq_enable(tRespCurv* curv, int enable);
// flag 1: a switched-off band's own line reads flat (0 dB).
int effectRespCurv_nodeDisable_showbypass(tRespCurv* curv, int flag);

// The sum in dB of every enabled band into out, points floats.
int effectRespCurv_get_line(tRespCurv* curv, float* out);
// One band's curve in dB into out, points floats.
int effectRespCurv_get_nodeline(tRespCurv* curv, int band, float* out);

// Kept for old callers: does nothing, gives 0.
int effectRespCurv_ChangeViewMode(void);

#ifdef __cplusplus
}
#endif

#endif
