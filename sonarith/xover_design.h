// Crossover filters as cascades of up to four low-pass or high-pass
// sections, from a family, a slope and a frequency.
#ifndef SONARITH_XOVER_DESIGN_H
#define SONARITH_XOVER_DESIGN_H

#include "sonarith/bqf_design.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    XOVER_BUTTWORTH = 0,
    XOVER_BESSEL = 1,
    XOVER_LINKREILY = 2,
    XOVER_LPD1 = 3,
    XOVER_LPD2 = 4,
    XOVER_PMB1 = 5,
    XOVER_PMB2 = 6,
    XOVER_PASS_THROUGH = 7,
    XOVER_FAMILY_COUNT = 8,

    XOVER_SLOPE_6 = 0,
    XOVER_SLOPE_48 = 7,
    XOVER_SLOPE_COUNT = 8,

    XOVER_SECTIONS = 4,
    XOVER_NAME_COUNT = 15,
};

typedef struct tXoverDesign {
    int enable;  // carried along, not read by the designers
    int func;    // family 0..7
    int slope;   // 0..7, 6 to 48 dB per octave
    float freq_Hz;
} tXoverDesign;

// The eight slope names "SLOPE_6" .. "SLOPE_48", then the seven family names.
extern const char* const xover_param_names[XOVER_NAME_COUNT];

// 0; -1 for a slope or family outside 0..7 (the sections are left unchanged);
// a section designer's refusal is passed on.
int xover_design_lpf(tBqfSection sections[XOVER_SECTIONS], const tXoverDesign* design, int fs);
int xover_design_hpf(tBqfSection sections[XOVER_SECTIONS], const tXoverDesign* design, int fs);

#ifdef __cplusplus
}

namespace sonarith {

// One section of a family and slope: order 0 (none), 1 or 2, its Q and the
// multiple of the crossover frequency it sits at (low-pass; high-pass divides).
struct XoverStage {
    int order;
    float Q;
    float multiplier;
};

// The four stages of (family 0..6, slope 0..7), or null outside the table.
const XoverStage* xoverStages(int family, int slope);

}  // namespace sonarith
#endif

#endif
