/*
 * Designs a crossover's low-pass or high-pass filter as a cascade of four biquad sections, from a
 * family, a slope code, a crossover frequency and a sample rate. The constant table holds one row
 * of four stages for each of seven families and eight slopes, and each stage gives a section's
 * order, its Q and the multiple of the crossover frequency it sits at. xoverStages picks the row,
 * and design walks its four stages. For each stage, design writes the pass-through section, a
 * disabled section, or coefficients from bqf_calc_coeffs. The two C entry points differ only in
 * the high-pass flag they pass.
 */
#include "sonarith/xover_design.h"

#include <array>

#include "sonarith/errcode.h"

// The first eight names follow the slope codes 0..7 and the last seven the family codes 0..6, so a
// family's name sits at XOVER_SLOPE_COUNT + family: family 2 is at index 10, "LINKREILY".
const char* const xover_param_names[XOVER_NAME_COUNT] = {
    "SLOPE_6",   "SLOPE_12", "SLOPE_18",  "SLOPE_24", "SLOPE_30", "SLOPE_36", "SLOPE_42", "SLOPE_48",
    "BUTTWORTH", "BESSEL",   "LINKREILY", "LPD1",     "LPD2",     "PMB1",     "PMB2",
};

namespace sonarith {
namespace {

using Row = std::array<XoverStage, XOVER_SECTIONS>;

// One row per (family, slope), family-major. First-order stages carry Q 0.5,
// which their design does not use.
constexpr Row kStages[7 * XOVER_SLOPE_COUNT] = {
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 0, 0
    Row{{{2, 0.707f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                    // 0, 1
    Row{{{2, 1.0f, 1.0f}, {1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 0, 2
    Row{{{2, 1.307f, 1.0f}, {2, 0.541f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                  // 0, 3
    Row{{{2, 1.618f, 1.0f}, {2, 0.618f, 1.0f}, {1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}}},                  // 0, 4
    Row{{{2, 1.931f, 1.0f}, {2, 0.707f, 1.0f}, {2, 0.518f, 1.0f}, {0, 0.0f, 0.0f}}},                // 0, 5
    Row{{{2, 2.247f, 1.0f}, {2, 0.802f, 1.0f}, {2, 0.555f, 1.0f}, {1, 0.5f, 1.0f}}},                // 0, 6
    Row{{{2, 2.563f, 1.0f}, {2, 0.9f, 1.0f}, {2, 0.601f, 1.0f}, {2, 0.51f, 1.0f}}},                 // 0, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 1, 0
    Row{{{2, 0.577f, 1.2736f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                 // 1, 1
    Row{{{2, 0.691f, 1.4524f}, {1, 0.5f, 1.327f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},               // 1, 2
    Row{{{2, 0.805f, 1.5912f}, {2, 0.522f, 1.4192f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},            // 1, 3
    Row{{{2, 0.916f, 1.7607f}, {2, 0.564f, 1.5611f}, {1, 0.5f, 1.5069f}, {0, 0.0f, 0.0f}}},         // 1, 4
    Row{{{2, 1.023f, 1.9071f}, {2, 0.611f, 1.6913f}, {2, 0.51f, 1.606f}, {0, 0.0f, 0.0f}}},         // 1, 5
    Row{{{2, 1.126f, 2.0507f}, {2, 0.661f, 1.8235f}, {2, 0.532f, 1.7174f}, {1, 0.5f, 1.6853f}}},    // 1, 6
    Row{{{2, 1.226f, 2.1954f}, {2, 0.711f, 1.9591f}, {2, 0.56f, 1.8376f}, {2, 0.506f, 1.7838f}}},   // 1, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 2, 0
    Row{{{2, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 2, 1
    Row{{{2, 0.707f, 1.0f}, {1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                    // 2, 2
    Row{{{2, 0.707f, 1.0f}, {2, 0.707f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                  // 2, 3
    Row{{{2, 1.0f, 1.0f}, {2, 0.707f, 1.0f}, {1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}}},                    // 2, 4
    Row{{{2, 1.0f, 1.0f}, {1, 0.5f, 1.0f}, {2, 1.0f, 1.0f}, {1, 0.5f, 1.0f}}},                      // 2, 5
    Row{{{2, 1.285f, 1.0f}, {2, 0.55f, 1.0f}, {2, 1.0f, 1.0f}, {1, 0.5f, 1.0f}}},                   // 2, 6
    Row{{{2, 1.285f, 1.0f}, {2, 0.55f, 1.0f}, {2, 1.285f, 1.0f}, {2, 0.55f, 1.0f}}},                // 2, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 3, 0
    Row{{{2, 0.644f, 1.107f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                  // 3, 1
    Row{{{2, 0.954f, 1.3291f}, {1, 0.5f, 0.8527f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},              // 3, 2
    Row{{{2, 1.338f, 1.6154f}, {2, 0.607f, 0.9045f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},            // 3, 3
    Row{{{2, 1.759f, 1.9041f}, {2, 0.855f, 1.1588f}, {1, 0.5f, 0.7056f}, {0, 0.0f, 0.0f}}},         // 3, 4
    Row{{{2, 2.202f, 2.1545f}, {2, 1.164f, 1.4355f}, {2, 0.602f, 0.785f}, {0, 0.0f, 0.0f}}},        // 3, 5
    Row{{{2, 2.657f, 2.443f}, {2, 1.5f, 1.7451f}, {2, 0.839f, 1.0385f}, {1, 0.5f, 0.6283f}}},       // 3, 6
    Row{{{2, 3.121f, 2.6117f}, {2, 1.852f, 1.9643f}, {2, 1.132f, 1.2824f}, {2, 0.601f, 0.6958f}}},  // 3, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 4, 0
    Row{{{2, 0.6f, 1.21f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                     // 4, 1
    Row{{{2, 0.803f, 1.371f}, {1, 0.5f, 1.0459f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},               // 4, 2
    Row{{{2, 1.065f, 1.5865f}, {2, 0.557f, 1.0753f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},            // 4, 3
    Row{{{2, 1.364f, 1.8363f}, {2, 0.7f, 1.248f}, {1, 0.5f, 0.943f}, {0, 0.0f, 0.0f}}},             // 4, 4
    Row{{{2, 1.686f, 2.0743f}, {2, 0.893f, 1.4701f}, {2, 0.551f, 0.9807f}, {0, 0.0f, 0.0f}}},       // 4, 5
    Row{{{2, 2.023f, 2.3175f}, {2, 1.114f, 1.7177f}, {2, 0.681f, 1.1475f}, {1, 0.5f, 0.8615f}}},    // 4, 6
    Row{{{2, 2.371f, 2.533f}, {2, 1.353f, 1.9516f}, {2, 0.858f, 1.3604f}, {2, 0.549f, 0.8996f}}},   // 4, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 5, 0
    Row{{{2, 0.5f, 1.55f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                     // 5, 1
    Row{{{2, 0.82f, 1.535f}, {1, 0.5f, 0.963f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                 // 5, 2
    Row{{{2, 1.043f, 1.9363f}, {2, 0.584f, 1.0743f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},            // 5, 3
    Row{{{2, 1.52f, 2.1742f}, {2, 0.795f, 1.2832f}, {1, 0.5f, 0.8131f}, {0, 0.0f, 0.0f}}},          // 5, 4
    Row{{{2, 2.437f, 2.1827f}, {2, 1.091f, 1.4549f}, {2, 0.587f, 0.8243f}, {0, 0.0f, 0.0f}}},       // 5, 5
    Row{{{2, 3.732f, 2.1681f}, {2, 1.469f, 1.6116f}, {2, 0.801f, 0.986f}, {1, 0.5f, 0.6291f}}},     // 5, 6
    Row{{{2, 5.257f, 2.0797f}, {2, 1.926f, 1.6671f}, {2, 1.085f, 1.1226f}, {2, 0.588f, 0.6394f}}},  // 5, 7
    Row{{{1, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                      // 6, 0
    Row{{{2, 0.5f, 1.55f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},                     // 6, 1
    Row{{{2, 0.808f, 1.5549f}, {1, 0.5f, 0.9976f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},              // 6, 2
    Row{{{2, 1.32f, 1.6647f}, {2, 0.592f, 0.9399f}, {0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}}},             // 6, 3
    Row{{{2, 2.26f, 1.6086f}, {2, 0.833f, 1.0317f}, {1, 0.5f, 0.665f}, {0, 0.0f, 0.0f}}},           // 6, 4
    Row{{{2, 3.454f, 1.5227f}, {2, 1.18f, 1.103f}, {2, 0.591f, 0.6425f}, {0, 0.0f, 0.0f}}},         // 6, 5
    Row{{{2, 4.933f, 1.5015f}, {2, 1.625f, 1.1861f}, {2, 0.818f, 0.7495f}, {1, 0.5f, 0.4828f}}},    // 6, 6
    Row{{{2, 6.613f, 1.484f}, {2, 2.155f, 1.2405f}, {2, 1.124f, 0.8615f}, {2, 0.59f, 0.498f}}},     // 6, 7
};

// Expects sections to hold XOVER_SECTIONS entries. Returns 0, ERR_FAIL for null pointers or a
// family or slope outside the table, or the first nonzero code from bqf_calc_coeffs. A low-pass
// section sits at the crossover frequency times the stage multiplier, and a high-pass section at
// the crossover frequency divided by it.
int design(tBqfSection* sections, const tXoverDesign* xover, int fs, bool highPass) {
    if (sections == nullptr || xover == nullptr)
        return ERR_FAIL;
    // Checked before the table lookup because family 7 has no row there. All four sections become
    // pass-through whatever the slope is.
    if (xover->func == XOVER_PASS_THROUGH) {
        for (int k = 0; k < XOVER_SECTIONS; ++k)
            sections[k] = kBqfPassThrough;
        return 0;
    }
    // Nothing has been written yet, so a family or slope outside 0..6 / 0..7 leaves the caller's
    // sections unchanged.
    const XoverStage* stages = xoverStages(xover->func, xover->slope);
    if (stages == nullptr)
        return ERR_FAIL;

    // The integer halving comes before the conversion, so fs 44100 and fs 44101 both give 22050.
    const float nyquist = static_cast<float>(fs / 2);
    for (int k = 0; k < XOVER_SECTIONS; ++k) {
        const XoverStage& stage = stages[k];
        // Order 0 marks a slot the slope does not need. Slope 0 uses only section 0, so its other
        // three sections are pass-through.
        if (stage.order == 0) {
            sections[k] = kBqfPassThrough;
            continue;
        }
        tBqfDesign d{};
        d.enable = 1;
        // Example: family 1, slope 1, stage multiplier 1.2736, crossover 1000 Hz. The low-pass
        // section sits at 1273.6 Hz, and the high-pass section at 1000 / 1.2736, about 785.2 Hz.
        if (highPass) {
            d.type = stage.order == 1 ? BQF_HP1 : BQF_HP2;
            d.freq_Hz = xover->freq_Hz / stage.multiplier;
        } else {
            d.type = stage.order == 1 ? BQF_LP1 : BQF_LP2;
            d.freq_Hz = xover->freq_Hz * stage.multiplier;
        }
        d.gain_dB = 0.0f;
        d.Q = stage.Q;
        d.fs = fs;
        // A section at or above Nyquist is switched off instead of being designed. At fs 48000 the
        // limit is 24000, so a low-pass at 20000 Hz with multiplier 1.2736 lands at 25472 Hz and
        // is disabled. Only enable is written, so the section's other fields keep what the caller
        // left there.
        if (d.freq_Hz < nyquist) {
            sections[k].enable = 1;
            const int rc = bqf_calc_coeffs(&sections[k], &d);
            // A failure returns at once. Earlier sections stay designed and later ones stay as the
            // caller left them.
            if (rc != 0)
                return rc;
        } else {
            sections[k].enable = 0;
        }
    }
    return 0;
}

}  // namespace

// The row index is family * XOVER_SLOPE_COUNT + slope, so family 3 with slope 2 gives row 26. The
// pointer refers to that row's four contiguous stages in static storage.
const XoverStage* xoverStages(int family, int slope) {
    if (family < 0 || family >= XOVER_PASS_THROUGH)
        return nullptr;
    if (slope < 0 || slope >= XOVER_SLOPE_COUNT)
        return nullptr;
    return kStages[family * XOVER_SLOPE_COUNT + slope].data();
}

}  // namespace sonarith

// Low-pass form of the shared designer.
extern "C" int xover_design_lpf(tBqfSection sections[XOVER_SECTIONS], const tXoverDesign* design, int fs) {
    return sonarith::design(sections, design, fs, false);
}

// High-pass form of the same designer; only the flag differs.
extern "C" int xover_design_hpf(tBqfSection sections[XOVER_SECTIONS], const tXoverDesign* design, int fs) {
    return sonarith::design(sections, design, fs, true);
}
