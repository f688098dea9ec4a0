/*
 * Checks the response-curve object behind a channel plot. It is created with a band count, a point
 * count, a sample rate and a linear or log axis, and each band is made a biquad band or a
 * crossover band. Each set call designs its band and stores the band's curve in dB along the axis.
 * get_nodeline returns one band's curve, and get_line sums the enabled bands, with eq_enable
 * gating the biquad bands only. Curves are compared with bqf_freq_response_array on the object's
 * own axis and with golden data for whole channels; set_xZone changes the axis and redraws
 * designed bands, update_freqs changes it without redrawing.
 */
#include "sonarith/effectRespCurv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/rvk_log.h"

namespace {

// 31 biquad rows at 0..30 and the two crossovers after them, as channel() builds them.
constexpr int kBands = 33;
constexpr int kPoints = 800;
constexpr int kLowPass = 31;
constexpr int kHighPass = 32;

// Lets Curv destroy the object even when a test stops early on a failed ASSERT.
struct CurvDeleter {
    void operator()(tRespCurv* c) const { effectRespCurv_destroy(c); }
};
using Curv = std::unique_ptr<tRespCurv, CurvDeleter>;

// A channel as the plot builds it: 31 biquad rows, low-pass, high-pass, on
// 20 Hz .. 20 kHz.
Curv channel(int fs = 48000) {
    Curv c(effectRespCurv_create(kBands, kPoints, fs, 0));
    EXPECT_NE(c, nullptr);
    for (int b = 0; b < 31; ++b)
        EXPECT_EQ(effectRespCurv_add_bqf(c.get(), b), 0);
    EXPECT_EQ(effectRespCurv_add_xover(c.get(), kLowPass), 0);
    EXPECT_EQ(effectRespCurv_add_xover(c.get(), kHighPass), 0);
    // The range goes last, after every band has its kind; it also redraws any band already
    // designed.
    EXPECT_EQ(effectRespCurv_set_xZone(c.get(), 20, 20000), 0);
    return c;
}

std::vector<float> nodeLine(tRespCurv* c, int band) {
    // Filled with 123 first so a getter that writes nothing cannot pass for a flat curve.
    std::vector<float> out(c->points, 123.0f);
    EXPECT_EQ(effectRespCurv_get_nodeline(c, band, out.data()), 0);
    return out;
}

std::vector<float> line(tRespCurv* c) {
    std::vector<float> out(c->points, 123.0f);
    EXPECT_EQ(effectRespCurv_get_line(c, out.data()), 0);
    return out;
}

std::vector<float> axis(tRespCurv* c) {
    std::vector<float> out(c->points);
    EXPECT_EQ(effectRespCurv_get_axisX(c, out.data()), 0);
    return out;
}

bool allZero(const std::vector<float>& v) {
    for (float x : v) {
        if (x != 0.0f)
            return false;
    }
    return true;
}

// The response of one section along the object's axis, point by point.
std::vector<float> pointResponse(tRespCurv* c, const tBqfSection& s) {
    // Uses the object's own fs and current axis, so the reference follows any axis change.
    std::vector<float> ax = axis(c), out(ax.size());
    bqf_freq_response_array(c->fs, &s, ax.data(), out.data(), int(ax.size()));
    return out;
}

void expectCurvesNear(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t j = 0; j < got.size(); ++j) {
        // Single-precision agreement; near a zero of the response both sides
        // only say "very deep".
        if (want[j] < -150 && got[j] < -150)
            continue;
        // Allows 2e-4 dB plus a share of the value, since deep points carry large dB values.
        ASSERT_NEAR(got[j], want[j], 2e-4 + 2e-6 * std::fabs(want[j])) << what << " point " << j;
    }
}

TEST(RespCurv, AxisEndPoints) {
    Curv c(effectRespCurv_create(kBands, kPoints, 48000, 0));
    ASSERT_NE(c, nullptr);
    std::vector<float> ax = axis(c.get());
    // A new object spans 10 Hz to 20 kHz until set_xZone changes it.
    EXPECT_EQ(ax.front(), 10.0f);
    EXPECT_EQ(ax.back(), 20000.0f);
    // Log spacing: equal ratios, here the 799th root of 2000.
    EXPECT_NEAR(ax[1] / ax[0], std::pow(2000.0, 1.0 / 799), 1e-6);

    ASSERT_EQ(effectRespCurv_set_xZone(c.get(), 20, 20000), 0);
    ax = axis(c.get());
    EXPECT_EQ(ax.front(), 20.0f);
    EXPECT_EQ(ax.back(), 20000.0f);
    // Point 400 of 800: 20 · 1000^(400/799), about 635 Hz.
    EXPECT_NEAR(ax[400], 20 * std::pow(1000.0, 400.0 / 799), 1e-3);

    Curv lin(effectRespCurv_create(2, 5, 48000, 1));
    ASSERT_NE(lin, nullptr);
    // Linear: four equal steps of (20000 - 10) / 4 = 4997.5 Hz.
    const float want[] = {10.0f, 5007.5f, 10005.0f, 15002.5f, 20000.0f};
    ax = axis(lin.get());
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(ax[j], want[j]) << j;
    ASSERT_EQ(effectRespCurv_set_xZone(lin.get(), 100, 500), 0);
    const float want2[] = {100, 200, 300, 400, 500};
    ax = axis(lin.get());
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(ax[j], want2[j]) << j;
}

// A range that a frequency axis cannot span is refused; axis and curves stay.
TEST(RespCurv, RangeWithoutPositiveRisingEdgesIsRefused) {
    struct Case {
        float low;
        float high;
    } cases[] = {{0, 20000}, {-10, 20000},           {100, 100},          {500, 100},
                 {20, -20},  {std::nanf(""), 20000}, {20, std::nanf("")}, {20, INFINITY}};
    // Both axis kinds refuse the same ranges, so zero and negative lows fail on a linear axis too.
    for (int linear : {0, 1}) {
        Curv c(effectRespCurv_create(kBands, kPoints, 48000, linear));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(effectRespCurv_set_xZone(c.get(), 20, 20000), 0);
        // Type 9 is PEAK in the name order; the designed curve must survive each refused range
        // unchanged.
        ASSERT_EQ(effectRespCurv_set_bqf(c.get(), 0, 1, 9, 6.0f, 1.0f, 1000.0f), 0);
        const std::vector<float> ax = axis(c.get());
        const std::vector<float> curve = nodeLine(c.get(), 0);
        for (const Case& k : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "linear " << linear << " range " << k.low << " .. " << k.high);
            EXPECT_EQ(effectRespCurv_set_xZone(c.get(), k.low, k.high), ERR_FAIL);
            EXPECT_EQ(axis(c.get()), ax);
            EXPECT_EQ(nodeLine(c.get(), 0), curve);
        }
    }
}

TEST(RespCurv, CreateRefusesWhatCannotWork) {
    // Fewer than two points or fewer than one band is refused; one band with two points works, its
    // axis just the two ends.
    EXPECT_EQ(effectRespCurv_create(33, 1, 48000, 0), nullptr);
    EXPECT_EQ(effectRespCurv_create(33, 0, 48000, 0), nullptr);
    EXPECT_EQ(effectRespCurv_create(33, -800, 48000, 1), nullptr);
    EXPECT_EQ(effectRespCurv_create(0, 800, 48000, 0), nullptr);
    EXPECT_EQ(effectRespCurv_create(-3, 800, 48000, 0), nullptr);
    Curv two(effectRespCurv_create(1, 2, 48000, 0));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(axis(two.get())[1], 20000.0f);
}

// Every allocation of creation failing in turn: never a half-built object
// (and, under ASan, nothing leaked).
TEST(RespCurv, CreateNeverReturnsHalfBuilt) {
    testlog::LogCapture quiet;
    int failures = 0;
    for (int n = 0; n < 100; ++n) {
        // n allocations succeed, then they fail; the limit is lifted before any check so the
        // test's own allocations work.
        sonarith::failAllocationAfter(n);
        tRespCurv* c = effectRespCurv_create(5, 16, 48000, 0);
        sonarith::failAllocationAfter(-1);
        if (c == nullptr) {
            ++failures;
            continue;
        }
        // If creation makes k allocations, every n below k fails and n = k first succeeds, so n
        // must equal the failures counted.
        EXPECT_EQ(n, failures) << "creation succeeded although allocation " << n << " failed";
        for (int b = 0; b < 5; ++b)
            EXPECT_NE(c->bands[b].curve, nullptr);
        EXPECT_NE(c->line, nullptr);
        effectRespCurv_destroy(c);
        break;
    }
    EXPECT_GE(failures, 9);  // object, line, axis, axis trig, 4 scratch, bands, curves

    // Each failure is told on the console, whatever the log thresholds.
    std::string text = quiet.text();
    EXPECT_NE(text.find("[effectRespCurv_create]"), std::string::npos) << text;
    EXPECT_NE(text.find("rvk_malloc failed\n"), std::string::npos) << text;
}

TEST(RespCurv, NewObjectState) {
    Curv c(effectRespCurv_create(kBands, kPoints, 48000, 0));
    ASSERT_NE(c, nullptr);
    // A new object has the EQ on, show bypass off, and every band a biquad band with no sections
    // and an all-zero curve.
    EXPECT_EQ(c->eq_enable, 1);
    EXPECT_EQ(c->show_bypass, 0);
    for (int b = 0; b < kBands; ++b) {
        EXPECT_EQ(c->bands[b].kind, RESPCURV_KIND_BQF);
        EXPECT_EQ(c->bands[b].section_count, 0);
        EXPECT_EQ(c->bands[b].enable, 0);
        EXPECT_EQ(c->bands[b].designed, 0);
        EXPECT_TRUE(allZero(nodeLine(c.get(), b)));
    }
    EXPECT_TRUE(allZero(line(c.get())));
    // ChangeViewMode takes no object and returns 0.
    EXPECT_EQ(effectRespCurv_ChangeViewMode(), 0);
}

TEST(RespCurv, ArgumentsOutOfRange) {
    Curv c = channel();
    std::vector<float> buf(kPoints);
    // Band indexes run from 0 to kBands - 1, so kBands itself is out of range.
    EXPECT_EQ(effectRespCurv_get_nodeline(c.get(), kBands, buf.data()), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_get_nodeline(c.get(), -1, buf.data()), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_add_bqf(c.get(), kBands), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_add_xover(c.get(), -1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_bqf(c.get(), kBands, 1, BQF_PEAK, 3, 1, 1000), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover(c.get(), kBands, 1, 0, 0, 1000, 3), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_bqf_enable(c.get(), 99, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover_enable(c.get(), -5, 1), ERR_FAIL);

    // The wrong kind.
    EXPECT_EQ(effectRespCurv_set_bqf(c.get(), kLowPass, 1, BQF_PEAK, 3, 1, 1000), ERR_FAIL);
    // Set calls for the other band kind fail and leave designed at 0.
    EXPECT_EQ(effectRespCurv_set_bqf_enable(c.get(), kHighPass, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover(c.get(), 3, 1, 0, 0, 1000, 3), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover_enable(c.get(), 3, 1), ERR_FAIL);
    EXPECT_EQ(c->bands[kLowPass].designed, 0);
    EXPECT_EQ(c->bands[3].designed, 0);

    EXPECT_EQ(effectRespCurv_destroy(nullptr), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xZone(nullptr, 20, 20000), ERR_FAIL);
    // update_freqs returns -1 for a null object, where the other calls are compared with ERR_FAIL.
    EXPECT_EQ(effectRespCurv_update_freqs(nullptr, buf.data(), kPoints), -1);
    EXPECT_EQ(effectRespCurv_get_axisX(nullptr, buf.data()), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_add_bqf(nullptr, 0), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_add_xover(nullptr, 0), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_bqf(nullptr, 0, 1, BQF_PEAK, 3, 1, 1000), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_bqf_enable(nullptr, 0, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover(nullptr, 0, 1, 0, 0, 1000, 3), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_xover_enable(nullptr, 0, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_set_eq_enable(nullptr, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_nodeDisable_showbypass(nullptr, 1), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_get_line(nullptr, buf.data()), ERR_FAIL);
    EXPECT_EQ(effectRespCurv_get_nodeline(nullptr, 0, buf.data()), ERR_FAIL);
}

TEST(RespCurv, BiquadBandCurves) {
    Curv c = channel();
    tRespCurv* p = c.get();

    // PEAK at 0 dB must draw flat within 1e-6 dB.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 0, 1, BQF_PEAK, 0, 2, 1000), 0);
    for (float x : nodeLine(p, 0))
        ASSERT_NEAR(x, 0.0f, 1e-6f);

    // Every type agrees with the point response of the same section.
    for (int type = 0; type < BQF_TYPE_COUNT; ++type) {
        // Band 1 is redesigned for each type with the same settings; its stored section 0 is the
        // reference.
        ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 1, type, -7.5f, 3.3f, 440), 0);
        EXPECT_EQ(p->bands[1].designed, 1);
        expectCurvesNear(nodeLine(p, 1), pointResponse(p, p->bands[1].sections[0]), bqf_type_names[type]);
    }

    // On the zero of a notch: deep, never NaN.
    for (int fs : {48000, 44100}) {
        Curv notch(effectRespCurv_create(1, 64, fs, 0));
        for (float f0 : {50.0f, 440.0f, 1000.0f, 12345.6f}) {
            // Every axis point sits on the notch frequency, the deepest place.
            ASSERT_EQ(effectRespCurv_update_freqs(notch.get(), std::vector<float>(64, f0).data(), 64), 0);
            ASSERT_EQ(effectRespCurv_set_bqf(notch.get(), 0, 1, BQF_NOTCH, 0, 3, f0), 0);
            // x < -90 is false for NaN, so a NaN fails too.
            for (float x : nodeLine(notch.get(), 0))
                ASSERT_TRUE(x < -90.0f) << f0 << " " << x;
        }
    }

    // Q below 0.0001 designs with 0.667.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 2, 1, BQF_PEAK, 6, 0, 1000), 0);
    ASSERT_EQ(effectRespCurv_set_bqf(p, 3, 1, BQF_PEAK, 6, 0.667f, 1000), 0);
    // The stored Q is replaced too, not only the one designed with.
    EXPECT_EQ(p->bands[2].bqf.Q, 0.667f);
    EXPECT_EQ(nodeLine(p, 2), nodeLine(p, 3));
    // A negative Q is replaced the same way.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 2, 1, BQF_PEAK, 6, -2, 1000), 0);
    EXPECT_EQ(nodeLine(p, 2), nodeLine(p, 3));

    // A band without sections becomes a biquad band at its first set.
    Curv bare(effectRespCurv_create(2, 64, 48000, 0));
    ASSERT_EQ(effectRespCurv_set_bqf(bare.get(), 1, 1, BQF_LS2, 6, 0.7f, 300), 0);
    // The band gets its single section from this set.
    EXPECT_EQ(bare->bands[1].section_count, 1);
    // A 6 dB low shelf at 300 Hz is above 5 dB at the first point, 10 Hz.
    EXPECT_GT(nodeLine(bare.get(), 1)[0], 5.0f);
}

TEST(RespCurv, BandAtOrAboveHalfTheRateDrawsFlat) {
    Curv c = channel();
    tRespCurv* p = c.get();
    // First set up there: 0 dB, not minus infinity from empty coefficients.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 0, 1, BQF_PEAK, 6, 1, 24000), 0);
    EXPECT_TRUE(allZero(nodeLine(p, 0)));
    // Dragged there from a designed frequency: the old shape is not drawn.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 1, BQF_PEAK, 6, 1, 1000), 0);
    // Near 635 Hz the 1 kHz peak gives a curve within its 6 dB gain before the band is moved up.
    EXPECT_NEAR(nodeLine(p, 1)[400], 0.0f, 6.0f);
    ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 1, BQF_PEAK, 6, 1, 30000), 0);
    EXPECT_TRUE(allZero(nodeLine(p, 1)));
    ASSERT_EQ(effectRespCurv_set_xZone(p, 20, 20000), 0);
    // Redrawing on a new axis keeps the band flat.
    EXPECT_TRUE(allZero(nodeLine(p, 1)));
    // Bands 0 and 1 are flat and the crossovers were never set, so the sum is zero.
    EXPECT_TRUE(allZero(line(p)));
    // An invalid type draws nothing either.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 1, BQF_PEAK, 6, 1, 1000), 0);
    // Type 14 is outside the type list; the set still returns 0 but the band draws flat.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 1, 14, 6, 1, 1000), 0);
    EXPECT_TRUE(allZero(nodeLine(p, 1)));
}

TEST(RespCurv, CrossoverBandCurves) {
    Curv c = channel();
    tRespCurv* p = c.get();

    // PASS_THROUGH gives a flat 0 dB crossover.
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_PASS_THROUGH, 1000, 3), 0);
    EXPECT_TRUE(allZero(nodeLine(p, kLowPass)));

    // The sum of the designed sections' responses.
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_BESSEL, 12000, 7), 0);
    tBqfSection want[XOVER_SECTIONS];
    // Fields in order enable, func, slope, freq: Bessel, slope 7, 12 kHz.
    const tXoverDesign d{1, XOVER_BESSEL, 7, 12000};
    ASSERT_EQ(xover_design_lpf(want, &d, 48000), 0);
    std::vector<float> sum(kPoints, 0.0f);
    // dB values add because the cascade multiplies magnitudes; the reference sums sections 1
    // onward of the designed set.
    for (int k = 1; k < XOVER_SECTIONS; ++k) {
        const std::vector<float> r = pointResponse(p, want[k]);
        for (int j = 0; j < kPoints; ++j)
            sum[j] += r[j];
    }
    expectCurvesNear(nodeLine(p, kLowPass), sum, "bessel 48");

    // A refused slope or an unknown direction keeps the old sections, and
    // the curve is rebuilt from them.
    const std::vector<float> before = nodeLine(p, kLowPass);
    // Slope 9 is refused, direction 2 is neither low- nor high-pass, and func 8 is unknown; each
    // set still returns 0.
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_BESSEL, 500, 9), 0);
    EXPECT_EQ(nodeLine(p, kLowPass), before);
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, 2, XOVER_BUTTWORTH, 500, 3), 0);
    EXPECT_EQ(nodeLine(p, kLowPass), before);
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, 8, 500, 3), 0);
    EXPECT_EQ(nodeLine(p, kLowPass), before);
    // The record keeps the new func although the sections are the old ones.
    EXPECT_EQ(p->bands[kLowPass].xover.func, 8);

    // High-pass at its corner: Linkwitz-Riley 24 dB is -6.02 dB there.
    ASSERT_EQ(effectRespCurv_set_xover(p, kHighPass, 1, RESPCURV_HIGHPASS, XOVER_LINKREILY, 80, 3), 0);
    // update_freqs alone does not redraw, so the same set is repeated to draw on the all-80 Hz
    // axis.
    ASSERT_EQ(effectRespCurv_update_freqs(p, std::vector<float>(kPoints, 80.0f).data(), kPoints), 0);
    ASSERT_EQ(effectRespCurv_set_xover(p, kHighPass, 1, RESPCURV_HIGHPASS, XOVER_LINKREILY, 80, 3), 0);
    // -20 · log10 2 ≈ -6.02 dB, two -3.01 dB Butterworth halves in cascade.
    EXPECT_NEAR(nodeLine(p, kHighPass)[0], -20 * std::log10(2.0), 0.005);
}

TEST(RespCurv, LineGating) {
    Curv c = channel();
    tRespCurv* p = c.get();
    ASSERT_EQ(effectRespCurv_set_bqf(p, 0, 1, BQF_PEAK, 6, 1, 1000), 0);
    ASSERT_EQ(effectRespCurv_set_bqf(p, 1, 0, BQF_PEAK, -9, 1, 200), 0);  // disabled
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_BUTTWORTH, 5000, 3), 0);
    ASSERT_EQ(effectRespCurv_set_xover(p, kHighPass, 0, RESPCURV_HIGHPASS, XOVER_BUTTWORTH, 100, 3), 0);
    // Band 1 and the high-pass are disabled, so they must stay out of the line.
    const std::vector<float> eq0 = nodeLine(p, 0), lp = nodeLine(p, kLowPass);

    struct Case {
        int eqEnable;
        bool withEq0, withLp;
    };
    // With the EQ off the crossover stays in the line: eq_enable gates the biquad bands only.
    for (const Case& k : {Case{1, true, true}, Case{0, false, true}}) {
        ASSERT_EQ(effectRespCurv_set_eq_enable(p, k.eqEnable), 0);
        const std::vector<float> got = line(p);
        for (int j = 0; j < kPoints; ++j) {
            const float want = (k.withEq0 ? eq0[j] : 0.0f) + (k.withLp ? lp[j] : 0.0f);
            ASSERT_FLOAT_EQ(got[j], want) << "eq " << k.eqEnable << " point " << j;
        }
        // get_line also leaves its result in p->line.
        EXPECT_EQ(std::vector<float>(p->line, p->line + kPoints), got);
    }

    // Enables switch bands in and out without a redesign.
    ASSERT_EQ(effectRespCurv_set_eq_enable(p, 1), 0);
    ASSERT_EQ(effectRespCurv_set_bqf_enable(p, 0, 0), 0);
    ASSERT_EQ(effectRespCurv_set_xover_enable(p, kLowPass, 0), 0);
    // Every band is now disabled, so the line is all zero.
    EXPECT_TRUE(allZero(line(p)));
    ASSERT_EQ(effectRespCurv_set_xover_enable(p, kHighPass, 1), 0);
    // Only the high-pass remains, so the line is its curve alone.
    EXPECT_EQ(line(p), nodeLine(p, kHighPass));
}

TEST(RespCurv, ShowBypass) {
    Curv c = channel();
    tRespCurv* p = c.get();
    // A disabled band is still designed and its curve stored.
    ASSERT_EQ(effectRespCurv_set_bqf(p, 4, 0, BQF_PEAK, 6, 1, 1000), 0);
    const std::vector<float> stored(p->bands[4].curve, p->bands[4].curve + kPoints);
    EXPECT_FALSE(allZero(stored));
    EXPECT_EQ(nodeLine(p, 4), stored);  // show bypass off: the curve regardless

    ASSERT_EQ(effectRespCurv_nodeDisable_showbypass(p, 1), 0);
    // With show bypass on, a disabled band reads as zeros while its stored curve remains.
    EXPECT_TRUE(allZero(nodeLine(p, 4)));
    ASSERT_EQ(effectRespCurv_set_bqf_enable(p, 4, 1), 0);
    // Enabling the band brings the stored curve back without a redesign.
    EXPECT_EQ(nodeLine(p, 4), stored);

    ASSERT_EQ(effectRespCurv_set_xover(p, kHighPass, 0, RESPCURV_HIGHPASS, XOVER_BESSEL, 100, 2), 0);
    EXPECT_TRUE(allZero(nodeLine(p, kHighPass)));
    ASSERT_EQ(effectRespCurv_set_xover_enable(p, kHighPass, 1), 0);
    EXPECT_FALSE(allZero(nodeLine(p, kHighPass)));
}

TEST(RespCurv, AxisChanges) {
    Curv c = channel();
    tRespCurv* p = c.get();
    ASSERT_EQ(effectRespCurv_set_bqf(p, 0, 1, BQF_HS2, 5, 0.8f, 3000), 0);
    ASSERT_EQ(effectRespCurv_set_xover(p, kHighPass, 1, RESPCURV_HIGHPASS, XOVER_LPD2, 300, 4), 0);

    // update_freqs: a wrong count changes nothing; otherwise the axis is
    // copied and the curves wait for the next set.
    const std::vector<float> oldAxis = axis(p), oldCurve = nodeLine(p, 0);
    std::vector<float> fresh(kPoints);
    for (int j = 0; j < kPoints; ++j)
        fresh[j] = 100.0f + 10.0f * float(j);
    // A count other than the point count returns -1 and keeps the axis.
    EXPECT_EQ(effectRespCurv_update_freqs(p, fresh.data(), kPoints - 1), -1);
    EXPECT_EQ(axis(p), oldAxis);
    ASSERT_EQ(effectRespCurv_update_freqs(p, fresh.data(), kPoints), 0);
    EXPECT_EQ(axis(p), fresh);
    // The axis changed, but curves wait for the next set.
    EXPECT_EQ(nodeLine(p, 0), oldCurve);
    ASSERT_EQ(effectRespCurv_set_bqf(p, 0, 1, BQF_HS2, 5, 0.8f, 3000), 0);
    expectCurvesNear(nodeLine(p, 0), pointResponse(p, p->bands[0].sections[0]), "after update_freqs");

    // set_xZone recomputes every designed band on the new axis.
    ASSERT_EQ(effectRespCurv_set_xZone(p, 50, 5000), 0);
    expectCurvesNear(nodeLine(p, 0), pointResponse(p, p->bands[0].sections[0]), "biquad after xZone");
    std::vector<float> sum(kPoints, 0.0f);
    // Disabled crossover sections are left out of the expected sum.
    for (int k = 0; k < XOVER_SECTIONS; ++k) {
        if (!p->bands[kHighPass].sections[k].enable)
            continue;
        const std::vector<float> r = pointResponse(p, p->bands[kHighPass].sections[k]);
        for (int j = 0; j < kPoints; ++j)
            sum[j] += r[j];
    }
    expectCurvesNear(nodeLine(p, kHighPass), sum, "crossover after xZone");
    EXPECT_TRUE(allZero(nodeLine(p, 5)));  // never set: stays zero
}

TEST(RespCurv, ChangeOfKind) {
    Curv c = channel();
    tRespCurv* p = c.get();
    ASSERT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_BUTTWORTH, 1000, 7), 0);
    const std::vector<float> xoverCurve = nodeLine(p, kLowPass);

    // Now a biquad band: it keeps its four sections' storage and its last
    // curve, but no crossover section is taken for the biquad's.
    ASSERT_EQ(effectRespCurv_add_bqf(p, kLowPass), 0);
    EXPECT_EQ(p->bands[kLowPass].kind, RESPCURV_KIND_BQF);
    EXPECT_EQ(p->bands[kLowPass].section_count, 4);
    // designed drops to 0, so set_xZone below does not redraw this band and the crossover curve
    // stays.
    EXPECT_EQ(p->bands[kLowPass].designed, 0);
    // The band is a biquad band now, so a crossover set fails.
    EXPECT_EQ(effectRespCurv_set_xover(p, kLowPass, 1, RESPCURV_LOWPASS, XOVER_BUTTWORTH, 1000, 7), ERR_FAIL);
    ASSERT_EQ(effectRespCurv_set_xZone(p, 20, 20000), 0);
    EXPECT_EQ(nodeLine(p, kLowPass), xoverCurve);
    ASSERT_EQ(effectRespCurv_set_bqf(p, kLowPass, 1, BQF_PEAK, 3, 2, 700), 0);
    expectCurvesNear(nodeLine(p, kLowPass), pointResponse(p, p->bands[kLowPass].sections[0]), "biquad");

    // And back: a biquad band grows to four sections, all pass-through.
    ASSERT_EQ(effectRespCurv_add_xover(p, 0), 0);
    EXPECT_EQ(p->bands[0].section_count, 4);
    // New sections start with enable 0, that is pass-through.
    for (int k = 0; k < XOVER_SECTIONS; ++k)
        EXPECT_EQ(p->bands[0].sections[k].enable, 0);
    ASSERT_EQ(effectRespCurv_set_xover(p, 0, 1, RESPCURV_LOWPASS, XOVER_BUTTWORTH, 1000, 7), 0);
    // The design band 31 had gives an identical curve here.
    EXPECT_EQ(nodeLine(p, 0), xoverCurve);
    // Making a band the kind it already is changes nothing.
    ASSERT_EQ(effectRespCurv_add_xover(p, 0), 0);
    // designed stays 1, so the earlier design is kept.
    EXPECT_EQ(p->bands[0].designed, 1);

    // A failed section allocation leaves the band as it was.
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(effectRespCurv_add_xover(p, 5), ERR_FAIL);
    sonarith::failAllocationAfter(-1);
    // Still one section and still a biquad band.
    EXPECT_EQ(p->bands[5].section_count, 1);
    EXPECT_EQ(p->bands[5].kind, RESPCURV_KIND_BQF);
}

// Same parser as the design tests use: reads numbers until strtod makes no progress.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out;
}

// A whole channel against the cascade of all its sections, evaluated with
// scipy.signal.sosfreqz (data/make_golden.py), with and without the EQ.
void checkChannelGolden(const char* file) {
    std::ifstream in(std::string(TEST_DATA_DIR "/") + file);
    ASSERT_TRUE(in) << "missing golden data " << file;
    std::string text;
    Curv c;
    std::vector<double> freq, all, xoverOnly;
    // "fs" creates the channel and must come first; "bqf" and "xover" lines feed set_bqf and
    // set_xover in argument order; "points" is skipped; blank and # lines are comments; any other
    // line is a point with frequency, full-line dB and crossover-only dB.
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::string word = text.substr(0, text.find(' '));
        // For point lines the first word is itself a number, so those lines are parsed again whole
        // below.
        const std::vector<double> v = numbers(text.substr(word.size()));
        if (word == "fs") {
            c = channel(int(v[0]));
        } else if (word == "bqf") {
            ASSERT_EQ(effectRespCurv_set_bqf(c.get(), int(v[0]), int(v[1]), int(v[2]), float(v[3]),
                                             float(v[4]), float(v[5])),
                      0);
        } else if (word == "xover") {
            ASSERT_EQ(effectRespCurv_set_xover(c.get(), int(v[0]), int(v[1]), int(v[2]), int(v[3]),
                                               float(v[4]), int(v[5])),
                      0);
        } else if (word != "points") {
            const std::vector<double> pt = numbers(text);
            ASSERT_EQ(pt.size(), 3u) << text;
            freq.push_back(pt[0]);
            all.push_back(pt[1]);
            xoverOnly.push_back(pt[2]);
        }
    }
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(freq.size(), size_t(kPoints));
    const std::vector<float> ax = axis(c.get());
    // The file's frequencies must be this channel's axis, within 1e-6 relative.
    for (int j = 0; j < kPoints; ++j)
        ASSERT_NEAR(ax[j], freq[j], 1e-6 * freq[j]) << j;

    const std::vector<float> got = line(c.get());
    for (int j = 0; j < kPoints; ++j)
        ASSERT_NEAR(got[j], all[j], 5e-4 + 1e-5 * std::fabs(all[j])) << file << " " << freq[j];
    // With the EQ off only the crossovers remain, matched against the third column.
    ASSERT_EQ(effectRespCurv_set_eq_enable(c.get(), 0), 0);
    const std::vector<float> xo = line(c.get());
    for (int j = 0; j < kPoints; ++j)
        ASSERT_NEAR(xo[j], xoverOnly[j], 5e-4 + 1e-5 * std::fabs(xoverOnly[j])) << file << " " << freq[j];
}

TEST(RespCurv, ChannelLineMatchesCascadeGolden) {
    // Both rates, since every design depends on fs.
    checkChannelGolden("channel_golden_48k.txt");
    checkChannelGolden("channel_golden_96k.txt");
}

}  // namespace
