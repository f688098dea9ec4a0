/*
 * Keeps a frequency axis and, for each band, a cached dB curve over it, and sums the enabled bands
 * on request. A band becomes an equaliser band with one section, or a crossover band with
 * XOVER_SECTIONS sections, through the add calls. A set call then designs its sections and redraws
 * its curve. axis_phi, derived from the axis, lets each section's magnitude be evaluated without
 * trigonometry. Changing the zone redraws every designed band, while get_line and get_nodeline
 * only combine or copy cached curves. The enable-switch calls, the EQ switch and the bypass flag
 * change only what those two read out.
 */
#include "sonarith/effectRespCurv.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/rvk_log.h"

namespace {

// This Q is substituted for any Q below kMinQ, including zero and negative values.
constexpr float kDefaultQ = 0.667f;
constexpr float kMinQ = 0.0001f;
// 10 log10(x) = 10 log10(2) * log2(x), so a power ratio of 2 gives about 3.01 dB.
constexpr double kTenLog10Of2 = 3.0102999566398119521;  // 10 log10(2)

template <typename T>
T* allocArray(int count, const char* func, int line) {
    // zalloc returns zeroed memory, so a new record's pointers start null and its counts start at
    // 0. A failure is logged with the caller's function and line, and null is returned.
    T* p = static_cast<T*>(sonarith::zalloc(sizeof(T) * static_cast<std::size_t>(count)));
    if (p == nullptr)
        rvk_log_console("[%s][%d] rvk_malloc failed\n", func, line);
    return p;
}

// dst and src never overlap. Blocks of eight let the compiler vectorise the
// sum at -O2, where it leaves a plain loop of unknown length scalar.
void addCurve(float* __restrict dst, const float* __restrict src, int n) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        for (int i = 0; i < 8; ++i)
            dst[j + i] += src[j + i];
    }
    for (; j < n; ++j)
        dst[j] += src[j];
}

bool validBand(const tRespCurv* curv, int band) {
    return curv != nullptr && band >= 0 && band < curv->band_count;
}

// |H|^2 as two quadratics in phi = sin^2(w / 2): with the axis' phi computed
// once, a section costs a few multiplies per point and no trigonometry, and
// the form keeps its precision where zeros sit at DC or Nyquist.
struct MagPoly {
    double n0, n1, n2;
    double d0, d1, d2;
};

// With a0 = 1, |B|^2 = n0 + n1 phi + n2 phi^2, and the denominator has the same form. At DC phi is
// 0 and the numerator is (b0+b1+b2)^2; at Nyquist phi is 1 and n0+n1+n2 works out to (b0-b1+b2)^2.
MagPoly magPoly(const tBqfSection& s) {
    const double bs = s.b0 + s.b1 + s.b2;
    const double as = 1.0 + s.a1 + s.a2;
    return MagPoly{
        bs * bs,
        -4.0 * (s.b0 * s.b1 + 4.0 * s.b0 * s.b2 + s.b1 * s.b2),
        16.0 * s.b0 * s.b2,
        as * as,
        -4.0 * (s.a1 + 4.0 * s.a2 + s.a1 * s.a2),
        16.0 * s.a2,
    };
}

void sectionCurve(const tRespCurv* curv, const tBqfSection& section, float* out) {
    // Example: a pass-through section has equal numerator and denominator at every point, so log2
    // of 1 gives 0 dB everywhere.
    const MagPoly p = magPoly(section);
    const double* phi = curv->axis_phi;
    for (int j = 0; j < curv->points; ++j) {
        const double x = phi[j];
        // At a zero of the response rounding can dip below 0: keep -inf, not NaN.
        const double num = std::fmax(p.n0 + x * (p.n1 + x * p.n2), 0.0);
        const double den = p.d0 + x * (p.d1 + x * p.d2);
        // 10 log10 through log2, which the C library computes faster.
        out[j] = static_cast<float>(kTenLog10Of2 * std::log2(num / den));
    }
}

void computeBqfCurve(tRespCurv* curv, tRespCurvBand* band) {
    // A section that was not designed is not part of the response: never
    // draw coefficients left over from an earlier frequency.
    if (band->sections[0].enable) {
        sectionCurve(curv, band->sections[0], band->curve);
    } else {
        std::memset(band->curve, 0, sizeof(float) * static_cast<std::size_t>(curv->points));
    }
}

void computeXoverCurve(tRespCurv* curv, tRespCurvBand* band) {
    const int n = curv->points;
    std::memset(band->curve, 0, sizeof(float) * static_cast<std::size_t>(n));
    // Adding dB curves multiplies magnitudes, which gives the response of the sections in cascade.
    // A disabled section adds nothing (0 dB), and scratch row k is only a work buffer.
    for (int k = 0; k < XOVER_SECTIONS; ++k) {
        if (!band->sections[k].enable)
            continue;
        float* scratch = curv->scratch[k];
        sectionCurve(curv, band->sections[k], scratch);
        addCurve(band->curve, scratch, n);
    }
}

void computeAxisPhi(tRespCurv* curv) {
    // phi = sin^2(pi f / fs), the squared sine of half the angular frequency: at f = fs/4, phi is
    // 0.5.
    const double scale = std::numbers::pi / static_cast<double>(curv->fs);
    for (int j = 0; j < curv->points; ++j) {
        const double s = std::sin(scale * static_cast<double>(curv->axis[j]));
        curv->axis_phi[j] = s * s;
    }
}

void fillAxis(tRespCurv* curv, float low, float high) {
    const int n = curv->points;
    if (curv->linear_axis) {
        // Both ends are included. The linear step divides by n-1, and the log axis spaces points
        // evenly in log2, so 10 to 20000 Hz with three points gives 10, about 447 and 20000.
        const float step = (high - low) / static_cast<float>(n - 1);
        for (int j = 0; j < n; ++j)
            curv->axis[j] = step * static_cast<float>(j) + low;
    } else {
        const double lo = std::log2(static_cast<double>(low));
        const double span = std::log2(static_cast<double>(high)) - lo;
        for (int j = 0; j < n; ++j) {
            curv->axis[j] = static_cast<float>(
                std::exp2(lo + static_cast<double>(j) * span / static_cast<double>(n - 1)));
        }
    }
    computeAxisPhi(curv);
}

// Gives the band `count` pass-through sections, reusing a large enough array.
bool ensureSections(tRespCurvBand* band, int count) {
    // The array only grows. A band that already has enough sections keeps them with their
    // coefficients, and on allocation failure the band keeps its old array.
    if (band->section_count >= count)
        return true;
    auto* sections = allocArray<tBqfSection>(count, __func__, __LINE__);
    if (sections == nullptr)
        return false;
    for (int k = 0; k < count; ++k)
        sections[k] = sonarith::kBqfPassThrough;
    std::free(band->sections);
    band->sections = sections;
    band->section_count = count;
    return true;
}

int makeKind(tRespCurv* curv, int index, int kind) {
    if (!validBand(curv, index))
        return ERR_FAIL;
    tRespCurvBand* band = &curv->bands[index];
    if (!ensureSections(band, kind == RESPCURV_KIND_XOVER ? XOVER_SECTIONS : 1))
        return ERR_FAIL;
    // Applying the same kind again changes nothing, so a designed band keeps its design. Switching
    // kind clears designed, so set_xZone skips the band until a set call designs it.
    if (band->kind != kind) {
        // The other kind's sections mean nothing here; the curve keeps its
        // values until the band is set again.
        for (int k = 0; k < band->section_count; ++k)
            band->sections[k] = sonarith::kBqfPassThrough;
        band->designed = 0;
        band->kind = kind;
    }
    return 0;
}

}  // namespace

extern "C" tRespCurv* effectRespCurv_create(int band_count, int points, int fs, int linear_axis) {
    // Fewer than two points leave no axis step to compute.
    if (band_count < 1 || points < 2)
        return nullptr;
    auto* curv = allocArray<tRespCurv>(1, __func__, __LINE__);
    if (curv == nullptr)
        return nullptr;
    curv->band_count = band_count;
    curv->fs = fs;
    curv->linear_axis = linear_axis;
    curv->points = points;
    curv->show_bypass = 0;
    curv->eq_enable = 1;

    // Allocation stops at the first failure. Because the record was zeroed, destroy can free every
    // pointer whether it was filled or not, and it reads band_count only when bands is non-null.
    bool ok = (curv->line = allocArray<float>(points, __func__, __LINE__)) != nullptr &&
              (curv->axis = allocArray<float>(points, __func__, __LINE__)) != nullptr &&
              (curv->axis_phi = allocArray<double>(points, __func__, __LINE__)) != nullptr;
    for (int k = 0; ok && k < XOVER_SECTIONS; ++k) {
        ok = (curv->scratch[k] = allocArray<float>(points, __func__, __LINE__)) != nullptr;
    }
    ok = ok && (curv->bands = allocArray<tRespCurvBand>(band_count, __func__, __LINE__)) != nullptr;
    for (int b = 0; ok && b < band_count; ++b) {
        ok = (curv->bands[b].curve = allocArray<float>(points, __func__, __LINE__)) != nullptr;
    }
    if (!ok) {
        effectRespCurv_destroy(curv);
        return nullptr;
    }
    // A new object starts on a 10 Hz to 20000 Hz axis, log or linear as requested.
    fillAxis(curv, 10.0f, 20000.0f);
    return curv;
}

extern "C" int effectRespCurv_destroy(tRespCurv* curv) {
    if (curv == nullptr)
        return ERR_FAIL;
    if (curv->bands != nullptr) {
        for (int b = 0; b < curv->band_count; ++b) {
            std::free(curv->bands[b].sections);
            std::free(curv->bands[b].curve);
        }
    }
    for (float* scratch : curv->scratch)
        std::free(scratch);
    std::free(curv->line);
    std::free(curv->bands);
    std::free(curv->axis);
    std::free(curv->axis_phi);
    std::free(curv);
    return 0;
}

extern "C" int effectRespCurv_set_xZone(tRespCurv* curv, float low_Hz, float high_Hz) {
    if (curv == nullptr)
        return ERR_FAIL;
    // A log axis has no point at 0 Hz and below, and an axis must rise; the
    // comparisons also refuse NaN.
    if (!(low_Hz > 0.0f) || !(high_Hz > low_Hz) || !std::isfinite(high_Hz))
        return ERR_FAIL;
    fillAxis(curv, low_Hz, high_Hz);
    // Sections do not depend on the axis, so each designed band is only redrawn from its stored
    // sections. Bands not yet designed keep whatever curve they hold.
    for (int b = 0; b < curv->band_count; ++b) {
        tRespCurvBand* band = &curv->bands[b];
        if (!band->designed)
            continue;
        if (band->kind == RESPCURV_KIND_XOVER) {
            computeXoverCurve(curv, band);
        } else {
            computeBqfCurve(curv, band);
        }
    }
    return 0;
}

extern "C" int effectRespCurv_update_freqs(tRespCurv* curv, const float* freqs_Hz, int count) {
    if (curv == nullptr || freqs_Hz == nullptr || count != curv->points)
        return ERR_FAIL;
    // Replaces the axis with the caller's frequencies, which need not be evenly spaced. Band
    // curves are not redrawn here; each follows the new axis from its next set call.
    std::memcpy(curv->axis, freqs_Hz, sizeof(float) * static_cast<std::size_t>(count));
    computeAxisPhi(curv);
    return 0;
}

extern "C" int effectRespCurv_get_axisX(tRespCurv* curv, float* out) {
    if (curv == nullptr || out == nullptr)
        return ERR_FAIL;
    std::memcpy(out, curv->axis, sizeof(float) * static_cast<std::size_t>(curv->points));
    return 0;
}

extern "C" int effectRespCurv_add_bqf(tRespCurv* curv, int band) {
    return makeKind(curv, band, RESPCURV_KIND_BQF);
}

extern "C" int effectRespCurv_add_xover(tRespCurv* curv, int band) {
    return makeKind(curv, band, RESPCURV_KIND_XOVER);
}

extern "C" int effectRespCurv_set_bqf(tRespCurv* curv, int index, int enable, int type, float gain_dB,
                                      float Q, float freq_Hz) {
    if (!validBand(curv, index))
        return ERR_FAIL;
    tRespCurvBand* band = &curv->bands[index];
    if (band->kind != RESPCURV_KIND_BQF)
        return ERR_FAIL;
    // A band whose kind already reads as equaliser but that has no section yet gets its one
    // section here.
    if (band->section_count < 1 && makeKind(curv, index, RESPCURV_KIND_BQF) != 0)
        return ERR_FAIL;

    band->enable = enable;
    band->bqf.enable = enable;
    band->bqf.type = type;
    band->bqf.gain_dB = gain_dB;
    // Example: Q 0 or -1 becomes 0.667. A NaN Q passes through, is refused for a type that uses Q,
    // and the disabled section then draws flat.
    band->bqf.Q = Q < kMinQ ? kDefaultQ : Q;
    band->bqf.freq_Hz = freq_Hz;
    band->bqf.fs = curv->fs;

    // Design with the enable on: the section's enable then says whether it
    // was designed, and a switched-off band keeps a curve to show later.
    tBqfDesign design = band->bqf;
    design.enable = 1;
    // A frequency at or above half the rate, or a refused design, disables section 0.
    // computeBqfCurve then draws a flat 0 dB curve, and this call still returns 0.
    bqf_design_checked(&band->sections[0], &design);
    computeBqfCurve(curv, band);
    band->designed = 1;
    return 0;
}

extern "C" int effectRespCurv_set_bqf_enable(tRespCurv* curv, int index, int enable) {
    if (!validBand(curv, index) || curv->bands[index].kind != RESPCURV_KIND_BQF)
        return ERR_FAIL;
    curv->bands[index].enable = enable;
    return 0;
}

extern "C" int effectRespCurv_set_xover(tRespCurv* curv, int index, int enable, int direction, int family,
                                        float freq_Hz, int slope) {
    if (!validBand(curv, index))
        return ERR_FAIL;
    tRespCurvBand* band = &curv->bands[index];
    if (band->kind != RESPCURV_KIND_XOVER || band->section_count < XOVER_SECTIONS)
        return ERR_FAIL;

    // If direction is neither lowpass nor highpass, nothing is designed, but the band is still
    // redrawn from its current sections and marked designed.
    band->enable = enable;
    band->xover.enable = enable;
    band->xover.func = family;
    band->xover.slope = slope;
    band->xover.freq_Hz = freq_Hz;
    band->direction = direction;

    // A refused design keeps the previous sections.
    if (direction == RESPCURV_LOWPASS) {
        xover_design_lpf(band->sections, &band->xover, curv->fs);
    } else if (direction == RESPCURV_HIGHPASS) {
        xover_design_hpf(band->sections, &band->xover, curv->fs);
    }
    computeXoverCurve(curv, band);
    band->designed = 1;
    return 0;
}

extern "C" int effectRespCurv_set_xover_enable(tRespCurv* curv, int index, int enable) {
    if (!validBand(curv, index) || curv->bands[index].kind != RESPCURV_KIND_XOVER)
        return ERR_FAIL;
    curv->bands[index].enable = enable;
    return 0;
}

extern "C" int effectRespCurv_set_eq_enable(tRespCurv* curv, int enable) {
    if (curv == nullptr)
        return ERR_FAIL;
    curv->eq_enable = enable;
    return 0;
}

extern "C" int effectRespCurv_nodeDisable_showbypass(tRespCurv* curv, int flag) {
    if (curv == nullptr)
        return ERR_FAIL;
    curv->show_bypass = flag;
    return 0;
}

extern "C" int effectRespCurv_get_line(tRespCurv* curv, float* out) {
    if (curv == nullptr || out == nullptr)
        return ERR_FAIL;
    const int n = curv->points;
    float* line = curv->line;
    // Bands are summed in dB, so the line is the response of all enabled bands in cascade. A band
    // never designed still holds its zeroed curve and adds 0 dB.
    std::memset(line, 0, sizeof(float) * static_cast<std::size_t>(n));
    for (int b = 0; b < curv->band_count; ++b) {
        const tRespCurvBand& band = curv->bands[b];
        if (!band.enable)
            continue;
        // The channel's EQ switch gates the equaliser bands, never the crossovers.
        if (band.kind == RESPCURV_KIND_BQF && !curv->eq_enable)
            continue;
        addCurve(line, band.curve, n);
    }
    std::memcpy(out, line, sizeof(float) * static_cast<std::size_t>(n));
    return 0;
}

extern "C" int effectRespCurv_get_nodeline(tRespCurv* curv, int index, float* out) {
    if (!validBand(curv, index) || out == nullptr)
        return ERR_FAIL;
    const tRespCurvBand& band = curv->bands[index];
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(curv->points);
    // A switched-off band reads as flat only when the bypass flag is exactly 1. Otherwise its
    // cached curve is returned even while the band is off, so it can still be shown.
    if (curv->show_bypass == 1 && !band.enable) {
        std::memset(out, 0, bytes);
    } else {
        std::memcpy(out, band.curve, bytes);
    }
    return 0;
}

extern "C" int effectRespCurv_ChangeViewMode(void) {
    return 0;
}
