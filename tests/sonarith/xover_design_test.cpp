/*
 * Tests the crossover designer. xover_design_lpf and xover_design_hpf fill XOVER_SECTIONS biquad
 * sections from a family and slope row of the stage table. The results are checked against the
 * Butterworth Q formula, the bilinear closed form, corner levels, sections built directly with
 * bqf_calc_coeffs, disabling near half the rate, the pass-through family, refusals and a scipy
 * golden file. The helpers build one design record per call and measure a whole cascade by adding
 * the dB responses of its enabled sections.
 */
#include "sonarith/xover_design.h"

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

const tBqfSection kPass = sonarith::kBqfPassThrough;

// Sum in dB of the enabled sections, as the curves add them up.
double cascadeDb(const tBqfSection* s, float f, int fs) {
    // Cascaded sections multiply magnitudes, so their dB values add. A disabled section is skipped
    // and so counts as 0 dB.
    double sum = 0;
    for (int k = 0; k < XOVER_SECTIONS; ++k) {
        if (s[k].enable)
            sum += bqf_freq_response(fs, &s[k], f, nullptr, nullptr);
    }
    return sum;
}

void design(tBqfSection* s, int direction, int family, int slope, float freq, int fs, int expected = 0) {
    const tXoverDesign d{1, family, slope, freq};
    // Direction 0 designs a low-pass, and any other value a high-pass. The return code must match
    // expected, which is 0 unless a refusal is being tested.
    const int rc = direction == 0 ? xover_design_lpf(s, &d, fs) : xover_design_hpf(s, &d, fs);
    EXPECT_EQ(rc, expected) << direction << " " << family << " " << slope;
}

// Exact float equality: the designer must produce the same coefficients as a single
// bqf_calc_coeffs call with the same inputs.
void expectSame(const tBqfSection& a, const tBqfSection& b) {
    EXPECT_EQ(a.enable, b.enable);
    EXPECT_EQ(a.a0, b.a0);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
}

tBqfSection section(int type, float Q, float freq, int fs) {
    tBqfSection s = kPass;
    const tBqfDesign d{1, type, 0, Q, freq, fs};
    // The section starts as kPass, and enable is set only after the coefficients are calculated.
    EXPECT_EQ(bqf_calc_coeffs(&s, &d), 0);
    s.enable = 1;
    return s;
}

TEST(XoverDesign, NameTable) {
    const char* expected[] = {"SLOPE_6",   "SLOPE_12", "SLOPE_18", "SLOPE_24",  "SLOPE_30",
                              "SLOPE_36",  "SLOPE_42", "SLOPE_48", "BUTTWORTH", "BESSEL",
                              "LINKREILY", "LPD1",     "LPD2",     "PMB1",      "PMB2"};
    // Fifteen names: the eight slopes first, then the seven families.
    for (int i = 0; i < XOVER_NAME_COUNT; ++i)
        EXPECT_STREQ(xover_param_names[i], expected[i]) << i;
}

// The Butterworth rows are the pole pairs Q_k = 1 / (2 sin((2k - 1) pi / 2n))
// of an order-n filter, cut to three decimals, plus one first-order stage when n
// is odd, all at the crossover frequency.
TEST(XoverDesign, ButterworthRowsHoldTheButterworthQs) {
    for (int slope = 0; slope < XOVER_SLOPE_COUNT; ++slope) {
        // Slope index s gives order n = s + 1. For n = 4 the formula gives 1/(2 sin(pi/8)) = 1.307
        // and 1/(2 sin(3pi/8)) = 0.541.
        const int n = slope + 1;
        const sonarith::XoverStage* st = sonarith::xoverStages(XOVER_BUTTWORTH, slope);
        ASSERT_NE(st, nullptr);
        int k = 0;
        for (; k < n / 2; ++k) {
            const double q = 1 / (2 * std::sin((2 * (k + 1) - 1) * kPi / (2 * n)));
            EXPECT_EQ(st[k].order, 2) << n;
            EXPECT_NEAR(st[k].Q, q, 1e-3) << n << " " << k;
            EXPECT_EQ(st[k].multiplier, 1.0f);
        }
        // An odd order adds one first-order stage after the pole pairs, and every remaining slot
        // must have order 0.
        if (n % 2) {
            EXPECT_EQ(st[k].order, 1) << n;
            EXPECT_EQ(st[k].multiplier, 1.0f);
            ++k;
        }
        for (; k < XOVER_SECTIONS; ++k)
            EXPECT_EQ(st[k].order, 0) << n;
    }
}

// Against the closed form of a bilinear Butterworth of order n:
// |H|^2 = 1 / (1 + (tan(pi f / fs) / tan(pi fc / fs))^(+-2n)).
TEST(XoverDesign, ButterworthMatchesClosedForm) {
    const int fs = 48000;
    for (float fc : {80.0f, 1000.0f, 6000.0f}) {
        for (int slope = 0; slope < XOVER_SLOPE_COUNT; ++slope) {
            for (int dir = 0; dir < 2; ++dir) {
                tBqfSection s[XOVER_SECTIONS];
                design(s, dir, XOVER_BUTTWORTH, slope, fc, fs);
                const int n = slope + 1;
                for (int i = 0; i <= 60; ++i) {
                    // 61 log-spaced points from 20 Hz (i = 0) to 20000 Hz (i = 60).
                    const float f = float(20 * std::pow(1000.0, i / 60.0));
                    const double r = std::tan(kPi * f / fs) / std::tan(kPi * double(fc) / fs);
                    // A high-pass uses 1/r. At f = fc, r is 1 and x is 1, so the expected level is
                    // -3.01 dB in either direction.
                    const double x = std::pow(dir == 0 ? r : 1 / r, 2 * n);
                    const double expected = -10 * std::log10(1 + x);
                    // The table's Q values carry three decimals.
                    EXPECT_NEAR(cascadeDb(s, f, fs), expected, 0.01 + 2e-4 * std::fabs(expected))
                        << fc << " slope " << slope << " dir " << dir << " f " << f;
                }
            }
        }
    }
}

TEST(XoverDesign, CornerLevels) {
    struct Case {
        int family, slope;
        double dB;
        double tol;
    };
    // Butterworth -3.01 dB at the corner whatever the order; Linkwitz-Riley
    // 24 dB -6.02 dB (two Butterworth squared).
    const Case cases[] = {
        {XOVER_BUTTWORTH, 1, -10 * std::log10(2.0), 0.005},
        {XOVER_BUTTWORTH, 3, -10 * std::log10(2.0), 0.005},
        {XOVER_BUTTWORTH, 6, -10 * std::log10(2.0), 0.005},
        {XOVER_LINKREILY, 3, -20 * std::log10(2.0), 0.005},
        {XOVER_LINKREILY, 1, -20 * std::log10(2.0), 0.005},
    };
    // The Butterworth cases at orders 2, 4 and 7 and both Linkwitz-Riley cases are checked at the
    // corner in both directions.
    for (const Case& c : cases) {
        for (int dir = 0; dir < 2; ++dir) {
            tBqfSection s[XOVER_SECTIONS];
            design(s, dir, c.family, c.slope, 1000, 48000);
            EXPECT_NEAR(cascadeDb(s, 1000, 48000), c.dB, c.tol) << c.family << " " << c.slope << " " << dir;
        }
    }
}

TEST(XoverDesign, SectionsOfTheRows) {
    tBqfSection s[XOVER_SECTIONS];
    design(s, 0, XOVER_BUTTWORTH, 3, 1000, 48000);
    // Order 4 gives two LP2 stages at 1000 Hz with the Q values 1.307 and 0.541, and the last two
    // slots stay pass-through.
    expectSame(s[0], section(BQF_LP2, 1.307f, 1000, 48000));
    expectSame(s[1], section(BQF_LP2, 0.541f, 1000, 48000));
    expectSame(s[2], kPass);
    expectSame(s[3], kPass);

    design(s, 1, XOVER_BESSEL, 1, 1000, 48000);
    // Here the high-pass stage sits at the crossover frequency divided by the row's multiplier.
    expectSame(s[0], section(BQF_HP2, 0.577f, 1000.0f / 1.2736f, 48000));
    for (int k = 1; k < 4; ++k)
        expectSame(s[k], kPass);

    design(s, 0, XOVER_LINKREILY, 3, 2000, 48000);
    expectSame(s[0], section(BQF_LP2, 0.707f, 2000, 48000));
    // Both Linkwitz-Riley stages are identical LP2 sections with Q 0.707.
    expectSame(s[1], s[0]);

    // First-order stages are LP1 / HP1 at their own multiple.
    design(s, 1, XOVER_BESSEL, 2, 500, 48000);
    expectSame(s[0], section(BQF_HP2, 0.691f, 500.0f / 1.4524f, 48000));
    expectSame(s[1], section(BQF_HP1, 0.5f, 500.0f / 1.327f, 48000));
}

TEST(XoverDesign, StagesAtOrAboveHalfTheRateAreDisabled) {
    tBqfSection s[XOVER_SECTIONS];
    // The half rate is 24000 Hz, so the first stage is disabled. The second, at 12000 x 1.9591,
    // about 23509 Hz, stays enabled.
    design(s, 0, XOVER_BESSEL, 7, 12000, 48000);  // 12000 x 2.1954 is about 26345 Hz
    EXPECT_EQ(s[0].enable, 0);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(s[k].enable, 1) << k;
    expectSame(s[1], section(BQF_LP2, 0.711f, 12000 * 1.9591f, 48000));

    // Exactly at the integer half counts as above it.
    design(s, 0, XOVER_BUTTWORTH, 1, 24000, 48000);
    EXPECT_EQ(s[0].enable, 0);
    // With an odd rate of 44101 the integer half is 22050: 22049 Hz is kept and 22050 Hz is
    // disabled.
    design(s, 0, XOVER_BUTTWORTH, 1, 22049, 44101);
    EXPECT_EQ(s[0].enable, 1);
    design(s, 0, XOVER_BUTTWORTH, 1, 22050, 44101);
    EXPECT_EQ(s[0].enable, 0);
}

TEST(XoverDesign, PassThroughFamily) {
    // Slopes inside and outside the table alike give pass-through.
    for (int slope : {0, 3, 7, 8, -1, 99}) {
        for (int dir = 0; dir < 2; ++dir) {
            tBqfSection s[XOVER_SECTIONS];
            for (auto& x : s)
                x = tBqfSection{1, 5, 5, 5, 5, 5, 5};
            design(s, dir, XOVER_PASS_THROUGH, slope, 1000, 48000);
            for (const auto& x : s)
                expectSame(x, kPass);
            EXPECT_EQ(cascadeDb(s, 1000, 48000), 0.0);
        }
    }
}

TEST(XoverDesign, RefusedRecordsLeaveTheSections) {
    struct Case {
        int family, slope;
    };
    // Families past the table are refused as well as slopes past it.
    const Case cases[] = {{0, 8}, {2, -1}, {6, 100}, {8, 3}, {9, 0}, {-1, 3}, {1000, 1}};
    for (const Case& c : cases) {
        for (int dir = 0; dir < 2; ++dir) {
            tBqfSection s[XOVER_SECTIONS];
            for (auto& x : s)
                x = tBqfSection{1, 5, 5, 5, 5, 5, 5};
            design(s, dir, c.family, c.slope, 1000, 48000, -1);
            for (const auto& x : s)
                expectSame(x, tBqfSection{1, 5, 5, 5, 5, 5, 5});
        }
    }
    // xoverStages returns nullptr for family 7 and for slope 8.
    EXPECT_EQ(sonarith::xoverStages(7, 0), nullptr);
    EXPECT_EQ(sonarith::xoverStages(0, 8), nullptr);
}

TEST(XoverDesign, ASectionDesignerRefusalIsPassedOn) {
    tBqfSection s[XOVER_SECTIONS];
    // Below the (negative) half rate, so the section designer sees the rate.
    const tXoverDesign d{1, XOVER_BUTTWORTH, 3, -30000.0f};
    EXPECT_EQ(xover_design_lpf(s, &d, -48000), ERR_FAIL);
    // A null section array or a null design record is refused as well.
    EXPECT_EQ(xover_design_lpf(nullptr, &d, 48000), ERR_FAIL);
    EXPECT_EQ(xover_design_hpf(s, nullptr, 48000), ERR_FAIL);
}

std::vector<double> numbers(const std::string& line) {
    std::vector<double> out;
    const char* p = line.c_str();
    char* end = nullptr;
    // Reads numbers one after another until strtod stops moving forward, so parsing stops at the
    // first text that is not a number.
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out;
}

// Every row in both directions, designed in Python from the same rows and
// evaluated as a cascade with scipy.signal.sosfreqz.
TEST(XoverDesign, MatchesScipyGolden) {
    std::ifstream in(TEST_DATA_DIR "/xover_golden.txt");
    ASSERT_TRUE(in) << "missing golden data";
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        // A prefix check: rfind from position 0 matches only at the start of the line.
        if (line.rfind("xover ", 0) != 0)
            continue;
        // The header holds direction, family, slope, crossover frequency, rate, point count and
        // the expected number of enabled sections. After it come point-count lines of frequency
        // and dB.
        const std::vector<double> h = numbers(line.substr(6));
        ASSERT_EQ(h.size(), 7u);
        const int dir = int(h[0]), family = int(h[1]), slope = int(h[2]), fs = int(h[4]), points = int(h[5]);
        tBqfSection s[XOVER_SECTIONS];
        design(s, dir, family, slope, float(h[3]), fs);
        int enabled = 0;
        for (const auto& x : s)
            enabled += x.enable;
        SCOPED_TRACE(line);
        EXPECT_EQ(enabled, int(h[6]));
        for (int i = 0; i < points; ++i) {
            std::getline(in, line);
            const std::vector<double> pt = numbers(line);
            ASSERT_EQ(pt.size(), 2u);
            // The tolerance is 0.2 millidecibels plus 1e-5 of the level.
            EXPECT_NEAR(cascadeDb(s, float(pt[0]), fs), pt[1], 2e-4 + 1e-5 * std::fabs(pt[1])) << pt[0];
        }
        ++cases;
    }
    // 120 header records are expected in all.
    EXPECT_EQ(cases, 2 * (56 + 4));
}

}  // namespace
