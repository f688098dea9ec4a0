/*
 * Builds and owns one response-curve object for each main channel of the open product, sized for
 * the band rows and the two crossover rows. It passes band, EQ-switch and crossover settings, and
 * the axis and line reads, to the object of a channel. Until create has run, and for a channel
 * whose object failed to create, every call returns -6 without touching the library.
 */
#include "widgets/eqcurveset.h"

#include "shell/appdata.h"
#include "sonarith/effectRespCurv.h"
#include "sonarith/product/car_audio/tdsp_product.h"

EqCurveSet::~EqCurveSet() {
    clear();
}

void EqCurveSet::clear() {
    // Each create and the destructor come through here, so objects from an earlier create are
    // destroyed before the vector forgets them.
    for (tRespCurv* curve : curves_)
        effectRespCurv_destroy(curve);
    curves_.clear();
}

void EqCurveSet::create() {
    // Releases the previous objects first, so calling create again replaces them rather than
    // leaking them.
    clear();
    int channels = AppData::mainChannelCount();
    int srate = tdsp_get_srate();
    float top = static_cast<float>(AppData::maxFrequency());
    for (int ch = 0; ch < channels; ++ch) {
        // A null result is still pushed below so that vector index keeps matching channel number;
        // contains then rejects that channel.
        tRespCurv* curve = effectRespCurv_create(kRows, kPoints, srate, 0);
        if (curve) {
            effectRespCurv_set_xZone(curve, 20.0f, top);
            // kLowPassRow is 31, so this makes rows 0..30 band rows; the two rows after them
            // become crossovers.
            for (int row = 0; row < kLowPassRow; ++row)
                effectRespCurv_add_bqf(curve, row);
            effectRespCurv_add_xover(curve, kLowPassRow);
            effectRespCurv_add_xover(curve, kHighPassRow);
        }
        curves_.push_back(curve);
    }
}

int EqCurveSet::getAxisX(int channel, float* out) {
    return contains(channel) ? effectRespCurv_get_axisX(curves_[channel], out) : -6;
}

int EqCurveSet::getLine(int channel, float* out) {
    return contains(channel) ? effectRespCurv_get_line(curves_[channel], out) : -6;
}

int EqCurveSet::setBqf(int channel, int band, int enable, int type, float gain, float Q, float freq) {
    if (!contains(channel))
        return -6;
    return effectRespCurv_set_bqf(curves_[channel], band, enable, type, gain, Q, freq);
}

int EqCurveSet::setEqEnable(int channel, int enable) {
    return contains(channel) ? effectRespCurv_set_eq_enable(curves_[channel], enable) : -6;
}

int EqCurveSet::setLpf(int channel, int enable, int func, float freq, int slope) {
    if (!contains(channel))
        return -6;
    return effectRespCurv_set_xover(curves_[channel], kLowPassRow, enable, RESPCURV_LOWPASS, func, freq,
                                    slope);
}

int EqCurveSet::setHpf(int channel, int enable, int func, float freq, int slope) {
    if (!contains(channel))
        return -6;
    return effectRespCurv_set_xover(curves_[channel], kHighPassRow, enable, RESPCURV_HIGHPASS, func, freq,
                                    slope);
}

int EqCurveSet::setXover(int channel, int row, int enable, int func, float freq, int slope) {
    // Only the two crossover rows are accepted; a band row number here gives -6.
    if (row == kLowPassRow)
        return setLpf(channel, enable, func, freq, slope);
    if (row == kHighPassRow)
        return setHpf(channel, enable, func, freq, slope);
    return -6;
}
