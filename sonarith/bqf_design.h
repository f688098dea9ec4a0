// Design of one first- or second-order filter section from a band
// description, and its magnitude and phase at given frequencies.
#ifndef SONARITH_BQF_DESIGN_H
#define SONARITH_BQF_DESIGN_H

#include "sonarith/bqf_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The fields of tBqfBand, then the sample rate.
typedef struct tBqfDesign {
    int enable;
    int type;
    float gain_dB;
    float Q;
    float freq_Hz;
    int fs;
} tBqfDesign;

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2), a0 is 1 once
// designed. enable 0: the section is not part of a response.
typedef struct tBqfSection {
    int enable;
    double a0, a1, a2;
    double b0, b1, b2;
} tBqfSection;

// "AP1" ... "BP2_0GAIN", indexed by the type code.
extern const char* const bqf_type_names[BQF_TYPE_COUNT];

// 0; -1 for a type outside 0..13, a sample rate <= 0, or a Q <= 0 for a type
// that uses Q (the section is then left unchanged). Leaves the enable word.
int bqf_calc_coeffs(tBqfSection* section, const tBqfDesign* design);

// Copies the enable, then designs only below half the sample rate; above it
// the section is disabled and keeps its old coefficients (result 0). A
// design that bqf_calc_coeffs refuses disables the section too (result -1).
int bqf_design_checked(tBqfSection* section, const tBqfDesign* design);

// Magnitude in dB (returned and stored) and phase in radians, (-pi, pi], at
// freq_Hz. The enable word is not looked at. Either result pointer may be null.
float bqf_freq_response(int fs, const tBqfSection* section, float freq_Hz, float* dB, float* phase);

void bqf_freq_response_array(int fs, const tBqfSection* section, const float* freqs_Hz, float* dB, int count);

#ifdef __cplusplus
}

namespace sonarith {

// Contributes 0 dB: what a section holds before anything designs it.
inline constexpr tBqfSection kBqfPassThrough = {0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

}  // namespace sonarith
#endif

#endif
