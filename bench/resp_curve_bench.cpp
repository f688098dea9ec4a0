// What a marker drag costs on one output channel's plot (33 bands, 800
// points), beside a plain evaluation of every section point by point with
// complex arithmetic, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "sonarith/effectRespCurv.h"

namespace {

// The 33 bands are 31 peaking sections plus two crossovers, evaluated at 800 points; band 12 is
// the one dragged.
constexpr int kBands = 33;
constexpr int kPoints = 800;
constexpr int kFs = 48000;
constexpr int kDragged = 12;

// The peaking centres are spaced logarithmically: b=0 is 20 Hz, b=15 is about 632 Hz and b=30 is
// 20 kHz. Gains cycle from -3 dB to +3 dB through b%7-3.
tRespCurv* makeChannel() {
    tRespCurv* c = effectRespCurv_create(kBands, kPoints, kFs, 0);
    for (int b = 0; b < 31; ++b)
        effectRespCurv_add_bqf(c, b);
    effectRespCurv_add_xover(c, 31);
    effectRespCurv_add_xover(c, 32);
    effectRespCurv_set_xZone(c, 20, 20000);
    for (int b = 0; b < 31; ++b) {
        const float f = 20.0f * std::pow(1000.0f, float(b) / 30.0f);
        effectRespCurv_set_bqf(c, b, 1, BQF_PEAK, float(b % 7) - 3.0f, 4.32f, f);
    }
    // Steepest slopes: four sections each.
    effectRespCurv_set_xover(c, 31, 1, RESPCURV_LOWPASS, XOVER_LINKREILY, 8000, 7);
    effectRespCurv_set_xover(c, 32, 1, RESPCURV_HIGHPASS, XOVER_BUTTWORTH, 60, 7);
    return c;
}

// Evaluates H(z) = (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²) at z = e^{jw}, where w =
// 2π·f/fs. Each point's dB magnitude is added into line, so the caller zeroes line first.
void plainSection(const tBqfSection& s, const float* axis, float* line) {
    for (int j = 0; j < kPoints; ++j) {
        const double w = 2.0 * std::numbers::pi * axis[j] / kFs;
        const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
        const std::complex<double> z2 = std::exp(std::complex<double>(0.0, -2.0 * w));
        const std::complex<double> num = s.b0 + s.b1 * z1 + s.b2 * z2;
        const std::complex<double> den = 1.0 + s.a1 * z1 + s.a2 * z2;
        line[j] += static_cast<float>(20.0 * std::log10(std::abs(num) / std::abs(den)));
    }
}

// The plain way: axis from scratch, every section of every band evaluated.
void plainFullLine(const tRespCurv* c, std::vector<float>& axis, std::vector<float>& line) {
    // The axis is logarithmic in base 2, so j=0 gives 20 Hz and j=799 gives 20000 Hz.
    const double lo = std::log2(20.0), span = std::log2(20000.0) - lo;
    for (int j = 0; j < kPoints; ++j)
        axis[j] = float(std::exp2(lo + j * span / (kPoints - 1)));
    std::fill(line.begin(), line.end(), 0.0f);
    for (int b = 0; b < c->band_count; ++b) {
        const tRespCurvBand& band = c->bands[b];
        if (!band.enable)
            continue;
        // Crossover bands hold XOVER_SECTIONS sections and every other band holds one. Disabled
        // bands and disabled sections add nothing.
        const int n = band.kind == RESPCURV_KIND_XOVER ? XOVER_SECTIONS : 1;
        for (int k = 0; k < n; ++k) {
            if (band.sections[k].enable)
                plainSection(band.sections[k], axis.data(), line.data());
        }
    }
}

// Plain, but already limited to the one band: its sections point by point,
// then the stored band lines summed.
void plainOneBand(const tRespCurv* c, int index, std::vector<float>& bandLine, std::vector<float>& line) {
    // Only section 0 of the dragged band is evaluated, on the library's own axis. That result
    // replaces the band's stored curve in the sum, while every other band's stored curve is used
    // as it is.
    std::fill(bandLine.begin(), bandLine.end(), 0.0f);
    plainSection(c->bands[index].sections[0], c->axis, bandLine.data());
    std::fill(line.begin(), line.end(), 0.0f);
    for (int b = 0; b < c->band_count; ++b) {
        const float* curve = b == index ? bandLine.data() : c->bands[b].curve;
        for (int j = 0; j < kPoints; ++j)
            line[j] += curve[j];
    }
}

// Returns the mean wall time of one call in microseconds over the given number of calls.
template <typename Fn>
double microsPerCall(Fn&& fn, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        fn();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
}

// Each iteration moves band 12 to a frequency between 1000 Hz and 1099 Hz and then takes the line.
// The loop is timed with steady_clock and divided by the iteration count. After the loop, both
// plain versions are timed on the channel in its final state. A ratio above 1 means the library
// path is faster.
void BM_OneBandUpdate(benchmark::State& state) {
    tRespCurv* c = makeChannel();
    std::vector<float> out(kPoints), axis(kPoints), bandLine(kPoints);
    int step = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const float f = 1000.0f + float(step++ % 100);
        effectRespCurv_set_bqf(c, kDragged, 1, BQF_PEAK, 6.0f, 2.0f, f);
        effectRespCurv_get_line(c, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double fast =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / double(state.iterations());
    const double plainFull = microsPerCall(
        [&] {
            plainFullLine(c, axis, out);
            benchmark::DoNotOptimize(out.data());
        },
        50);
    const double plainBand = microsPerCall(
        [&] {
            plainOneBand(c, kDragged, bandLine, out);
            benchmark::DoNotOptimize(out.data());
        },
        500);
    state.counters["us"] = fast;
    state.counters["plain_full_us"] = plainFull;
    state.counters["ratio_full"] = plainFull / fast;
    state.counters["plain_band_us"] = plainBand;
    state.counters["ratio_band"] = plainBand / fast;
    effectRespCurv_destroy(c);
}
BENCHMARK(BM_OneBandUpdate)->Unit(benchmark::kMicrosecond);

// Each iteration sets the same 20 Hz to 20 kHz zone again before taking the line. It is compared
// with plainFullLine, which rebuilds the axis and evaluates every enabled section.
void BM_FullRecompute(benchmark::State& state) {
    tRespCurv* c = makeChannel();
    std::vector<float> out(kPoints), axis(kPoints);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        effectRespCurv_set_xZone(c, 20, 20000);
        effectRespCurv_get_line(c, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double fast =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / double(state.iterations());
    const double plain = microsPerCall(
        [&] {
            plainFullLine(c, axis, out);
            benchmark::DoNotOptimize(out.data());
        },
        50);
    state.counters["us"] = fast;
    state.counters["plain_us"] = plain;
    state.counters["ratio"] = plain / fast;
    effectRespCurv_destroy(c);
}
BENCHMARK(BM_FullRecompute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
