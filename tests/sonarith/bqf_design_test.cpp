/*
 * Checks biquad design and response. bqf_calc_coeffs turns a tBqfDesign record into a tBqfSection
 * normalised to a0 = 1, and bqf_design_checked adds a half-rate limit and copies the record's
 * enable. bqf_freq_response and its array form give magnitude in dB and phase at a frequency.
 * Designs are compared with cookbook formulas written out here, with golden coefficients and
 * responses from a data file, and with properties such as flatness, centre gain and refusal of bad
 * input.
 */
#include "sonarith/bqf_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "sonarith/errcode.h"

namespace {

constexpr double kPi = std::numbers::pi;

tBqfDesign makeDesign(int type, float gain, float Q, float freq, int fs) {
    // Fields in order enable, type, gain, Q, freq, fs; enable is 1 unless a test changes it.
    return tBqfDesign{1, type, gain, Q, freq, fs};
}

tBqfSection designed(int type, float gain, float Q, float freq, int fs) {
    // Starting from pass-through makes a refused design show as unchanged coefficients; EXPECT
    // lets the caller still get the section.
    tBqfSection s = sonarith::kBqfPassThrough;
    const tBqfDesign d = makeDesign(type, gain, Q, freq, fs);
    EXPECT_EQ(bqf_calc_coeffs(&s, &d), 0);
    return s;
}

float dBAt(const tBqfSection& s, float f, int fs) {
    // Both output pointers are null; the return value is the magnitude in dB, which
    // ArrayResponseIsThePointResponse ties to the array form.
    return bqf_freq_response(fs, &s, f, nullptr, nullptr);
}

// Golden lines hold numbers only; strtod also reads "inf" and "-inf".
std::vector<double> numbers(const std::string& line) {
    std::vector<double> out;
    const char* p = line.c_str();
    char* end = nullptr;
    // strtod skips leading blanks and leaves end at p when nothing more parses, which ends the
    // loop; "20 -3.5 inf" gives 20, -3.5, inf.
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out;
}

std::vector<float> logFreqs(int n) {
    std::vector<float> f(n);
    // Log steps from 10 Hz at i = 0 to 10 · 2000 = 20 kHz at i = n - 1; n must be at least 2.
    for (int i = 0; i < n; ++i)
        f[i] = static_cast<float>(10.0 * std::pow(2000.0, i / double(n - 1)));
    return f;
}

TEST(BqfDesign, TypeNamesInCodeOrder) {
    const char* expected[] = {"AP1", "LP1", "HP1",  "LS1",   "HS1", "LP2", "HP2",
                              "LS2", "HS2", "PEAK", "NOTCH", "AP2", "BP2", "BP2_0GAIN"};
    // Names are indexed by type code, so this pins the numbering the other tests use, such as 14
    // being out of range.
    for (int t = 0; t < BQF_TYPE_COUNT; ++t)
        EXPECT_STREQ(bqf_type_names[t], expected[t]) << t;
}

// The second-order designs against the cookbook, written out here in its own
// terms: H(s) prototypes through the bilinear transform at w0.
TEST(BqfDesign, SecondOrderMatchesCookbook) {
    struct Case {
        int type;
        float gain, Q, freq;
        int fs;
    };
    const Case cases[] = {
        {BQF_LP2, 0, 0.707f, 1000, 48000}, {BQF_HP2, 0, 2.5f, 120, 96000},
        {BQF_PEAK, 6, 1.41f, 2500, 48000}, {BQF_PEAK, -12, 8, 80, 96000},
        {BQF_LS2, 4, 0.707f, 200, 48000},  {BQF_HS2, -3, 0.9f, 8000, 48000},
        {BQF_NOTCH, 0, 5, 50, 48000},      {BQF_AP2, 0, 0.6f, 700, 96000},
        {BQF_BP2, 0, 3, 1500, 48000},      {BQF_BP2_0GAIN, 0, 3, 1500, 48000},
    };
    for (const Case& c : cases) {
        // f/fs and 2Q are formed in float before widening, so the 1e-12 tolerances need the design
        // to round them the same way.
        const double w0 = 2 * kPi * double(c.freq / float(c.fs));
        const double cw = std::cos(w0), sw = std::sin(w0);
        const double al = sw / double(2.0f * c.Q);
        // A = 10^(gain/40): 6 dB gives about 1.413, and 0 dB gives 1, which makes PEAK flat.
        const double A = std::sqrt(std::pow(10.0, c.gain / 20.0));
        double b[3], a[3];
        switch (c.type) {
        case BQF_LP2:
            b[0] = b[2] = (1 - cw) / 2;
            b[1] = 1 - cw;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        case BQF_HP2:
            b[0] = b[2] = (1 + cw) / 2;
            b[1] = -1 - cw;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        case BQF_PEAK:
            b[0] = 1 + al * A;
            b[1] = -2 * cw;
            b[2] = 1 - al * A;
            a[0] = 1 + al / A;
            a[1] = -2 * cw;
            a[2] = 1 - al / A;
            break;
        case BQF_LS2: {
            const double r = 2 * std::sqrt(A) * al;
            b[0] = A * ((A + 1) - (A - 1) * cw + r);
            b[1] = 2 * A * ((A - 1) - (A + 1) * cw);
            b[2] = A * ((A + 1) - (A - 1) * cw - r);
            a[0] = (A + 1) + (A - 1) * cw + r;
            a[1] = -2 * ((A - 1) + (A + 1) * cw);
            a[2] = (A + 1) + (A - 1) * cw - r;
            break;
        }
        case BQF_HS2: {
            const double r = 2 * std::sqrt(A) * al;
            b[0] = A * ((A + 1) + (A - 1) * cw + r);
            b[1] = -2 * A * ((A - 1) + (A + 1) * cw);
            b[2] = A * ((A + 1) + (A - 1) * cw - r);
            a[0] = (A + 1) - (A - 1) * cw + r;
            a[1] = 2 * ((A - 1) - (A + 1) * cw);
            a[2] = (A + 1) - (A - 1) * cw - r;
            break;
        }
        case BQF_NOTCH:
            b[0] = b[2] = 1;
            b[1] = -2 * cw;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        case BQF_AP2:
            b[0] = 1 - al;
            b[1] = -2 * cw;
            b[2] = 1 + al;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        case BQF_BP2:
            b[0] = sw / 2;
            b[1] = 0;
            b[2] = -sw / 2;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        // Among the cases only BQF_BP2_0GAIN reaches here: the band-pass with 0 dB at its centre.
        default:
            b[0] = al;
            b[1] = 0;
            b[2] = -al;
            a[0] = 1 + al;
            a[1] = -2 * cw;
            a[2] = 1 - al;
            break;
        }
        const tBqfSection s = designed(c.type, c.gain, c.Q, c.freq, c.fs);
        SCOPED_TRACE(bqf_type_names[c.type]);
        // Every coefficient is divided by a0, so a0 must be exactly 1 and the rest are compared as
        // ratios.
        EXPECT_EQ(s.a0, 1.0);
        EXPECT_NEAR(s.a1, a[1] / a[0], 1e-12);
        EXPECT_NEAR(s.a2, a[2] / a[0], 1e-12);
        EXPECT_NEAR(s.b0, b[0] / a[0], 1e-12);
        EXPECT_NEAR(s.b1, b[1] / a[0], 1e-12);
        EXPECT_NEAR(s.b2, b[2] / a[0], 1e-12);
    }
}

// Golden coefficients and responses: the same sections designed in Python and
// evaluated with scipy.signal.sosfreqz (data/make_golden.py).
TEST(BqfDesign, MatchesScipyGolden) {
    // Each block is a "case" line with type, gain, Q, freq, fs and point count, then a line whose
    // first five characters are skipped before b0 b1 b2 a1 a2, then one line per point with
    // frequency, dB and phase.
    std::ifstream in(TEST_DATA_DIR "/bqf_golden.txt");
    ASSERT_TRUE(in) << "missing golden data";
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) != 0)
            continue;
        std::istringstream head(line.substr(5));
        int type, fs, points;
        double gain, Q, freq;
        head >> type >> gain >> Q >> freq >> fs >> points;
        std::getline(in, line);
        std::istringstream coef(line.substr(5));
        double b0, b1, b2, a1, a2;
        coef >> b0 >> b1 >> b2 >> a1 >> a2;

        const tBqfSection s = designed(type, float(gain), float(Q), float(freq), fs);
        SCOPED_TRACE(line + " type " + bqf_type_names[type] + " fs " + std::to_string(fs));
        EXPECT_NEAR(s.b0, b0, 1e-12 * (1 + std::fabs(b0)));
        EXPECT_NEAR(s.b1, b1, 1e-12 * (1 + std::fabs(b1)));
        EXPECT_NEAR(s.b2, b2, 1e-12 * (1 + std::fabs(b2)));
        EXPECT_NEAR(s.a1, a1, 1e-12);
        EXPECT_NEAR(s.a2, a2, 1e-12);
        for (int i = 0; i < points; ++i) {
            std::getline(in, line);
            const std::vector<double> pt = numbers(line);
            ASSERT_EQ(pt.size(), 3u) << line;
            const double f = pt[0], dB = pt[1], ph = pt[2];
            float gotPhase = 0;
            const float got = bqf_freq_response(fs, &s, float(f), nullptr, &gotPhase);
            // The reference gives -inf or below -200 dB for an exact zero; float rounding only has
            // to reach below -120 dB there.
            if (std::isinf(dB) || dB < -200) {
                EXPECT_LT(got, -120.0f) << f;  // an exact zero, down to rounding
                continue;
            }
            // Close to a zero the magnitude is ill-conditioned: relative there.
            EXPECT_NEAR(got, dB, 1e-4 + 1e-5 * std::fabs(dB)) << f;
            if (dB < -100)
                continue;
            // remainder wraps the difference into [-pi, pi], so -pi against +pi counts as equal.
            const double dp = std::remainder(double(gotPhase) - ph, 2 * kPi);
            EXPECT_NEAR(dp, 0.0, 2e-5) << f;
        }
        ++cases;
    }
    // More than 100 cases must be read, so a short or empty file fails instead of passing with
    // nothing checked.
    EXPECT_GT(cases, 100);
}

TEST(BqfDesign, FlatCases) {
    // PEAK at 0 dB collapses to numerator == denominator; the all-passes keep
    // their magnitude at 0 dB; a pass-through section has no effect at all.
    const tBqfSection peak0 = designed(BQF_PEAK, 0, 2.0f, 1000, 48000);
    EXPECT_DOUBLE_EQ(peak0.b0, 1.0);
    EXPECT_DOUBLE_EQ(peak0.b1, peak0.a1);
    EXPECT_DOUBLE_EQ(peak0.b2, peak0.a2);
    const tBqfSection sections[] = {
        peak0,
        designed(BQF_AP1, 0, 0.707f, 300, 48000),
        designed(BQF_AP2, 0, 0.707f, 300, 48000),
        designed(BQF_AP2, 0, 6.0f, 12000, 96000),
        sonarith::kBqfPassThrough,
    };
    for (const tBqfSection& s : sections) {
        for (float f : logFreqs(60))
            EXPECT_NEAR(dBAt(s, f, 48000), 0.0f, 1e-6f) << f;
    }
    // Outputs start at 1 so the test sees both written, as exact zeros.
    float dB = 1, phase = 1;
    bqf_freq_response(48000, &sonarith::kBqfPassThrough, 1234.5f, &dB, &phase);
    EXPECT_EQ(dB, 0.0f);
    EXPECT_EQ(phase, 0.0f);
}

TEST(BqfDesign, PeakGainAtCentreFrequency) {
    const float gains[] = {-15.0f, -3.0f, 0.5f, 6.0f, 12.0f};
    const float qs[] = {0.4f, 1.41f, 9.0f};
    for (float g : gains) {
        for (float q : qs) {
            const tBqfSection s = designed(BQF_PEAK, g, q, 1000, 48000);
            // The gain at the centre frequency equals the design gain for cuts and boosts, wide
            // and narrow.
            EXPECT_NEAR(dBAt(s, 1000, 48000), g, 1e-4) << g << " " << q;
        }
    }
}

TEST(BqfDesign, SecondOrderLowPassCornerIsMinus3dB) {
    const float q = float(1 / std::sqrt(2.0));
    for (float f : {100.0f, 1000.0f, 10000.0f}) {
        const tBqfSection s = designed(BQF_LP2, 0, q, f, 48000);
        // Q = 1/√2 gives exactly half power at the corner, 10·log10(1/2) ≈ -3.0103 dB; the rounded
        // 0.707 lands within 0.02 of -3.
        EXPECT_NEAR(dBAt(s, f, 48000), -10 * std::log10(2.0), 1e-4) << f;
        EXPECT_NEAR(dBAt(designed(BQF_LP2, 0, 0.707f, f, 48000), f, 48000), -3.0, 0.02);
    }
}

TEST(BqfDesign, FirstOrderShelvesMirrorInDb) {
    for (int type : {BQF_LS1, BQF_HS1}) {
        const tBqfSection boost = designed(type, 6, 0.707f, 800, 48000);
        const tBqfSection cut = designed(type, -6, 0.707f, 800, 48000);
        for (float f : logFreqs(50)) {
            // Boost and cut by the same dB are inverses, so their curves mirror around 0 dB.
            EXPECT_NEAR(dBAt(boost, f, 48000), -dBAt(cut, f, 48000), 1e-4)
                << bqf_type_names[type] << " " << f;
        }
    }
}

TEST(BqfDesign, RefusedDesignsLeaveTheSection) {
    struct Case {
        const char* what;
        int type;
        float Q;
        int fs;
    };
    // Types 14 and -1, Q zero, negative or NaN, and fs zero or negative are each refused.
    const Case cases[] = {
        {"type 14", 14, 0.707f, 48000},           {"type -1", -1, 0.707f, 48000},
        {"Q 0", BQF_PEAK, 0.0f, 48000},           {"Q negative", BQF_LP2, -1.0f, 48000},
        {"Q NaN", BQF_HP2, std::nanf(""), 48000}, {"fs 0", BQF_PEAK, 1.0f, 0},
        {"fs negative", BQF_LP1, 1.0f, -48000},
    };
    for (const Case& c : cases) {
        // Fields in order enable, a0, a1, a2, b0, b1, b2, set to marker values that any write
        // would change.
        tBqfSection s{7, 2, 3, 4, 5, 6, 7};
        const tBqfDesign d = makeDesign(c.type, 3, c.Q, 1000, c.fs);
        EXPECT_EQ(bqf_calc_coeffs(&s, &d), ERR_FAIL) << c.what;
        EXPECT_EQ(s.enable, 7) << c.what;
        EXPECT_EQ(s.a0, 2) << c.what;
        EXPECT_EQ(s.b2, 7) << c.what;
    }
    // First-order types do not use Q, so Q 0 is no reason to refuse them.
    tBqfSection s = sonarith::kBqfPassThrough;
    const tBqfDesign lp1 = makeDesign(BQF_LP1, 0, 0.0f, 1000, 48000);
    EXPECT_EQ(bqf_calc_coeffs(&s, &lp1), 0);
    EXPECT_TRUE(std::isfinite(s.b0) && std::isfinite(s.a1));
}

TEST(BqfDesign, CheckedDesignStopsAtHalfTheRate) {
    struct Case {
        float freq;
        int fs;
        bool designs;
    };
    // 22050 at 44101 Hz must be refused although it lies below 22050.5, so the limit is taken as
    // 22050; 22049.9 designs.
    const Case cases[] = {
        {24000, 48000, false}, {23999, 48000, true},    {30000, 48000, false},
        {22050, 44101, false}, {22049.9f, 44101, true}, {47999, 96000, true},
    };
    const tBqfSection old{1, 1, 0.25, 0.5, 0.125, 0.0625, 0.03125};
    for (const Case& c : cases) {
        tBqfSection s = old;
        const tBqfDesign d = makeDesign(BQF_PEAK, 3, 1, c.freq, c.fs);
        // The checked design returns 0 whether or not it designs; enable tells the two apart.
        EXPECT_EQ(bqf_design_checked(&s, &d), 0);
        EXPECT_EQ(s.enable, c.designs ? 1 : 0) << c.freq;
        if (c.designs) {
            EXPECT_NE(s.a1, old.a1) << c.freq;
        } else {
            EXPECT_EQ(s.a1, old.a1) << c.freq;
            EXPECT_EQ(s.b0, old.b0) << c.freq;
        }
    }
    // The record's enable is copied into the section.
    tBqfSection s = old;
    tBqfDesign d = makeDesign(BQF_PEAK, 3, 1, 1000, 48000);
    d.enable = 0;
    EXPECT_EQ(bqf_design_checked(&s, &d), 0);
    EXPECT_EQ(s.enable, 0);
    EXPECT_NE(s.a1, old.a1);
    // A refused design does not leave an enabled section with old coefficients.
    s = old;
    d = makeDesign(BQF_PEAK, 3, 0, 1000, 48000);
    // Q 0 is refused by the design itself: ERR_FAIL, and the section is switched off while its
    // coefficients stay.
    EXPECT_EQ(bqf_design_checked(&s, &d), ERR_FAIL);
    EXPECT_EQ(s.enable, 0);
    EXPECT_EQ(s.a1, old.a1);
}

TEST(BqfDesign, PhaseAtMinusPiIsReportedAsPlusPi) {
    // -1 gives arg N = -pi exactly (imaginary part -0) against arg D = 0.
    const tBqfSection invert{1, 1, 0, 0, -1, 0, 0};
    float dB = 1, phase = 0;
    // The return value is 0 dB, since |-1| = 1.
    EXPECT_EQ(bqf_freq_response(48000, &invert, 1000, &dB, &phase), 0.0f);
    EXPECT_EQ(dB, 0.0f);
    EXPECT_EQ(phase, float(kPi));
    // A plain phase stays in (-pi, pi]: HP2 leads by nearly pi far below f0.
    const tBqfSection hp = designed(BQF_HP2, 0, 0.707f, 1000, 48000);
    // At 20 Hz, far below 1 kHz, the high-pass phase nears +pi from below and must not wrap to
    // -pi.
    bqf_freq_response(48000, &hp, 20, &dB, &phase);
    EXPECT_GT(phase, 3.0f);
    EXPECT_LE(phase, float(kPi));
}

TEST(BqfDesign, ArrayResponseIsThePointResponse) {
    const tBqfSection s = designed(BQF_HS2, -5, 0.8f, 4000, 48000);
    const std::vector<float> f = logFreqs(40);
    std::vector<float> dB(f.size(), 99.0f);
    // dB starts at 99 so a skipped point would show; array and point results must agree bit for
    // bit.
    bqf_freq_response_array(48000, &s, f.data(), dB.data(), int(f.size()));
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(dB[i], dBAt(s, f[i], 48000));
}

}  // namespace
