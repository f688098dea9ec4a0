/*
 * Designs one first- or second-order section from a band description plus a sample rate, and
 * evaluates a section's complex response at a frequency. bqf_design_checked wraps bqf_calc_coeffs
 * with a half-rate check and clears the section's enable word whenever no valid design was
 * written. The response functions read only the coefficients and take a0 as 1, which is how
 * bqf_calc_coeffs leaves it.
 */
#include "sonarith/bqf_design.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>

#include "sonarith/errcode.h"

const char* const bqf_type_names[BQF_TYPE_COUNT] = {
    "AP1", "LP1", "HP1", "LS1", "HS1", "LP2", "HP2", "LS2", "HS2", "PEAK", "NOTCH", "AP2", "BP2", "BP2_0GAIN",
};

namespace {

// Types 5 to 13 are the second-order ones. The first-order cases never read alpha, so they ignore
// Q.
bool usesQ(int type) {
    return type >= BQF_LP2 && type <= BQF_BP2_0GAIN;
}

}  // namespace

extern "C" int bqf_calc_coeffs(tBqfSection* section, const tBqfDesign* design) {
    if (section == nullptr || design == nullptr)
        return ERR_FAIL;
    const int type = design->type;
    if (type < 0 || type >= BQF_TYPE_COUNT)
        return ERR_FAIL;
    // A zero rate or a zero Q would turn every coefficient into inf or NaN.
    if (design->fs <= 0)
        return ERR_FAIL;
    // Only Q types are checked. For a first-order type, Q 0 makes alpha infinite, but its case
    // overwrites the default denominator built from alpha.
    if (usesQ(type) && !(design->Q > 0.0f))
        return ERR_FAIL;

    constexpr double pi = std::numbers::pi;
    const double gain = design->gain_dB;
    // A is the square root of G: at +6 dB, A is about 1.41 and G about 2.0. The second-order
    // shelves and the peak use A, and the first-order shelves use G.
    const double A = std::pow(10.0, gain / 40.0);
    const double G = std::pow(10.0, gain / 20.0);
    // The device forms these two in single precision; the curves follow it.
    const float ratio = design->freq_Hz / static_cast<float>(design->fs);
    const float twoQ = 2.0f * design->Q;
    // Example: 1000 Hz at 48000 Hz gives ratio 0.020833, w0 about 0.1309, cs about 0.9914 and sn
    // about 0.1305. With Q 0.707, alpha is about 0.0923.
    const double w0 = 2.0 * pi * static_cast<double>(ratio);
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    const double alpha = sn / static_cast<double>(twoQ);
    // K is the tangent of half the normalised angular frequency. It feeds only the first-order
    // types, and it is computed from the double values rather than from ratio.
    const double K = std::tan(pi * static_cast<double>(design->freq_Hz) / static_cast<double>(design->fs));
    const double t = (G - 1.0) / 2.0;
    const double v = (K - 1.0) / (K + 1.0);
    const double sqA2alpha = 2.0 * std::sqrt(A) * alpha;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    // Every second-order type except the shelves uses this denominator; the peak replaces a0 and
    // a2 only.
    double a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
    switch (type) {
    case BQF_AP1:
        b0 = v;
        b1 = 1.0;
        b2 = 0.0;
        a0 = 1.0;
        a1 = v;
        a2 = 0.0;
        break;
    case BQF_LP1:
        b0 = K / (K + 1.0);
        b1 = b0;
        b2 = 0.0;
        a0 = 1.0;
        a1 = v;
        a2 = 0.0;
        break;
    case BQF_HP1:
        b0 = 1.0 / (K + 1.0);
        b1 = -1.0 / (K + 1.0);
        b2 = 0.0;
        a0 = 1.0;
        a1 = v;
        a2 = 0.0;
        break;
    case BQF_LS1: {
        // A boost puts the pole at v, while a cut moves it with G. At 0 dB, t is 0, so b0 = 1 and
        // b1 = a1 = c, and the section is flat.
        const double c = gain > 0.0 ? v : (K - G) / (K + G);
        b0 = 1.0 + (1.0 + c) * t;
        b1 = c + (1.0 + c) * t;
        b2 = 0.0;
        a0 = 1.0;
        a1 = c;
        a2 = 0.0;
        break;
    }
    case BQF_HS1: {
        const double d = gain > 0.0 ? v : (G * K - 1.0) / (G * K + 1.0);
        b0 = 1.0 + (1.0 - d) * t;
        b1 = d - (1.0 - d) * t;
        b2 = 0.0;
        a0 = 1.0;
        a1 = d;
        a2 = 0.0;
        break;
    }
    case BQF_LP2:
        b0 = (1.0 - cs) / 2.0;
        b1 = 1.0 - cs;
        b2 = (1.0 - cs) / 2.0;
        break;
    case BQF_HP2:
        b0 = (1.0 + cs) / 2.0;
        b1 = -(1.0 + cs);
        b2 = (1.0 + cs) / 2.0;
        break;
    case BQF_LS2:
        b0 = A * ((A + 1.0) - (A - 1.0) * cs + sqA2alpha);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        b2 = A * ((A + 1.0) - (A - 1.0) * cs - sqA2alpha);
        a0 = (A + 1.0) + (A - 1.0) * cs + sqA2alpha;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        a2 = (A + 1.0) + (A - 1.0) * cs - sqA2alpha;
        break;
    case BQF_HS2:
        b0 = A * ((A + 1.0) + (A - 1.0) * cs + sqA2alpha);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        b2 = A * ((A + 1.0) + (A - 1.0) * cs - sqA2alpha);
        a0 = (A + 1.0) - (A - 1.0) * cs + sqA2alpha;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        a2 = (A + 1.0) - (A - 1.0) * cs - sqA2alpha;
        break;
    case BQF_PEAK:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cs;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a2 = 1.0 - alpha / A;
        break;
    case BQF_NOTCH:
        b0 = 1.0;
        b1 = -2.0 * cs;
        b2 = 1.0;
        break;
    case BQF_AP2:
        b0 = 1.0 - alpha;
        b1 = -2.0 * cs;
        b2 = 1.0 + alpha;
        break;
    case BQF_BP2:
        // sn / 2 equals Q times alpha, so this section's gain at the centre is Q. The zero-gain
        // variant below peaks at 0 dB.
        b0 = sn / 2.0;
        b1 = 0.0;
        b2 = -sn / 2.0;
        break;
    case BQF_BP2_0GAIN:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    }

    // Dividing every term by a0 leaves a0 at 1, which both response evaluators assume.
    section->a0 = 1.0;
    section->a1 = a1 / a0;
    section->a2 = a2 / a0;
    section->b0 = b0 / a0;
    section->b1 = b1 / a0;
    section->b2 = b2 / a0;
    return 0;
}

extern "C" int bqf_design_checked(tBqfSection* section, const tBqfDesign* design) {
    if (section == nullptr || design == nullptr)
        return ERR_FAIL;
    section->enable = design->enable;
    // fs / 2 uses integer division: at 44100 Hz, a band at 22050 Hz or above, or a NaN frequency,
    // fails the test. The section is then disabled without being designed.
    if (!(design->freq_Hz < static_cast<float>(design->fs / 2))) {
        section->enable = 0;
        return 0;
    }
    if (bqf_calc_coeffs(section, design) != 0) {
        // Whatever the section held before is not this band's filter.
        section->enable = 0;
        return ERR_FAIL;
    }
    return 0;
}

extern "C" float bqf_freq_response(int fs, const tBqfSection* section, float freq_Hz, float* dB,
                                   float* phase) {
    float magnitude = 0.0f;
    float angle = 0.0f;
    if (section != nullptr) {
        constexpr double pi = std::numbers::pi;
        // Evaluates the numerator and denominator at z^-1 = e^-jw and z^-2 = e^-2jw, using 1 in
        // place of a0.
        const double w = 2.0 * pi * static_cast<double>(freq_Hz) / static_cast<double>(fs);
        const std::complex<double> z1(std::cos(w), -std::sin(w));
        const std::complex<double> z2(std::cos(2.0 * w), -std::sin(2.0 * w));
        const std::complex<double> num = section->b0 + section->b1 * z1 + section->b2 * z2;
        const std::complex<double> den = 1.0 + section->a1 * z1 + section->a2 * z2;
        // A zero of the numerator gives -inf dB. A null section leaves 0 dB and phase 0.
        magnitude = static_cast<float>(20.0 * std::log10(std::abs(num) / std::abs(den)));
        double arg = std::arg(num) - std::arg(den);
        // Each arg lies in (-pi, pi], so their difference needs at most one turn added or removed;
        // exactly -pi becomes pi.
        if (arg <= -pi) {
            arg += 2.0 * pi;
        } else if (arg > pi) {
            arg -= 2.0 * pi;
        }
        angle = static_cast<float>(arg);
    }
    if (dB != nullptr)
        *dB = magnitude;
    if (phase != nullptr)
        *phase = angle;
    return magnitude;
}

extern "C" void bqf_freq_response_array(int fs, const tBqfSection* section, const float* freqs_Hz, float* dB,
                                        int count) {
    if (section == nullptr || freqs_Hz == nullptr || dB == nullptr)
        return;
    // A count of zero or below writes nothing, and phases are not kept.
    for (int i = 0; i < count; ++i) {
        bqf_freq_response(fs, section, freqs_Hz[i], &dB[i], nullptr);
    }
}

// A band record can be read as the head of a design record.
static_assert(offsetof(tBqfDesign, enable) == offsetof(tBqfBand, enable));
static_assert(offsetof(tBqfDesign, type) == offsetof(tBqfBand, type));
static_assert(offsetof(tBqfDesign, gain_dB) == offsetof(tBqfBand, gain_dB));
static_assert(offsetof(tBqfDesign, Q) == offsetof(tBqfBand, Q));
static_assert(offsetof(tBqfDesign, freq_Hz) == offsetof(tBqfBand, freq_Hz));
