/*
 * Pure arithmetic behind the response plot. AxisFrame maps frequency logarithmically and gain
 * linearly to pixels and back, and the free functions build on it for drag values, Q handle
 * placement and readback, and label placement and hit testing. The band display rules all key on
 * isGainType and isFlatGain, so a gain type at about 0 dB is drawn and counted as off.
 */
#include "widgets/eqplotmath.h"

#include <algorithm>
#include <cmath>

namespace eqplot {

double AxisFrame::xOf(double freq) const {
    // With fLow 20, fHigh 20000, left 0 and width 300, 200 Hz gives log(10)/log(1000)*300 = 100
    // px.
    return std::log(freq / fLow) / std::log(fHigh / fLow) * width + left;
}

double AxisFrame::freqOf(double x) const {
    // Inverse of xOf: with the same frame, x 100 gives 1000^(1/3)*20 = 200 Hz.
    return std::pow(fHigh / fLow, (x - left) / width) * fLow;
}

double AxisFrame::yOf(double gain) const {
    // Pixel y grows downward, hence the subtraction: with gLow -20, gHigh 20, height 400 and
    // bottom 400, +10 dB gives 400 - 30/40*400 = 100.
    return bottom - (gain - gLow) / (gHigh - gLow) * height;
}

double AxisFrame::gainOf(double y) const {
    return (bottom - y) / height * (gHigh - gLow) + gLow;
}

bool isGainType(int type) {
    return type == 3 || type == 4 || type == 7 || type == 8 || type == 9;
}

// Written as "not above" so that a gain that is not a number is drawn flat
// rather than poisoning the whole curve.
bool isFlatGain(float gain) {
    return !(std::fabs(gain) > kFlatDb);
}

BandShown displayBand(int enable, int type, float gain) {
    if (isGainType(type) && (enable == 0 || isFlatGain(gain)))
        return {0, 0.0f};
    return {enable, gain};
}

BandShown backgroundBand(int eqEnable, int enable, int type, float gain) {
    if (isGainType(type)) {
        if (eqEnable != 0 && enable != 0 && !isFlatGain(gain))
            return {enable, gain};
        return {0, 0.0f};
    }
    // A non-gain type keeps its gain value; only its enable drops to 0 when either the EQ switch
    // or the band is off.
    return {eqEnable != 0 && enable != 0 ? enable : 0, gain};
}

bool isActiveLabel(int enable, int type, float gain) {
    return isGainType(type) ? !isFlatGain(gain) : enable != 0;
}

int enableAfterDrag(int enable, int type, float gain) {
    if (!isGainType(type))
        return enable;
    // A gain type is on exactly when its dragged gain is off zero, so dragging a peak to 0.005 dB
    // turns it off.
    return isFlatGain(gain) ? 0 : 1;
}

QPointF clampDrag(double freq, double gain, double maxFreq) {
    // The negated test also sends NaN to the lower limit rather than letting it through.
    if (!(freq >= kMinFreq))
        freq = kMinFreq;
    else if (freq > maxFreq)
        freq = maxFreq;
    if (!(gain >= kMinGain))
        gain = kMinGain;
    else if (gain > kMaxGain)
        gain = kMaxGain;
    return {freq, gain};
}

QPointF dragValue(const AxisFrame& frame, const QPointF& pixel, double maxFreq) {
    double x = std::round(pixel.x());
    double y = std::round(pixel.y());
    return clampDrag(frame.freqOf(x), frame.gainOf(y), maxFreq);
}

float orderedXover(int id, float freq, float otherFreq) {
    if (id == kLowPassId)
        return std::max(freq, otherFreq);
    return std::min(freq, otherFreq);
}

float clampQ(float q) {
    if (!(q >= kMinQ))
        return kMinQ;
    if (q > kMaxQ)
        return kMaxQ;
    return q;
}

QHandles qHandlePositions(const AxisFrame& frame, double freq, double gain, float q) {
    double qq = clampQ(q);
    double cx = frame.xOf(freq);
    double cy = frame.yOf(gain);
    // fe is the pixel of the upper half-bandwidth edge, freq + freq/(2Q); for 1000 Hz and Q 2 that
    // is 1250 Hz. The left handle mirrors that distance about cx and sits 32 px further out, and
    // the right handle sits 14 px beyond fe. Both are 9 px above the band point.
    double fe = frame.xOf(freq + (freq / qq) * 0.5);
    return {QPointF(cx - (fe - cx) - 32, cy - 9), QPointF(fe + 14, cy - 9)};
}

float qFromHandle(const AxisFrame& frame, int side, int x, double freq, double cx) {
    // This undoes the offsets of qHandlePositions. A handle dragged onto or past the centre gives
    // a bandwidth of 0 or less, which the max below lifts to freq/kMaxQ, so Q becomes 28.852.
    double edge = side == 1 ? frame.freqOf(x - 14) : frame.freqOf(2 * cx - (x + 32));
    double bw = 2 * (edge - freq);
    if (bw > freq / kMinQ)
        bw = freq / kMinQ;
    else
        bw = std::max(bw, freq / kMaxQ);
    return clampQ(static_cast<float>(freq / bw));
}

float qWheelStep(float q, int delta) {
    // Steps in log10 so every step is the same ratio: Q 1 becomes about 1.122 going up and 0.891
    // going down.
    double base = std::log10(static_cast<double>(clampQ(q)));
    if (delta > 0)
        return std::min(static_cast<float>(std::pow(10.0, base + kQStepLog)), kMaxQ);
    return std::max(static_cast<float>(std::pow(10.0, base - kQStepLog)), kMinQ);
}

QPointF valueTextPosition(const AxisFrame& frame, double freq, double gain) {
    double cx = frame.xOf(freq);
    double cy = frame.yOf(gain);
    double x20 = frame.xOf(20);
    double x40k = frame.xOf(40000);
    double y12 = frame.yOf(-12);
    double x = cx;
    // Near the 20 Hz end the text moves 68 px in, and near 40 kHz it moves 88 px in. Vertically it
    // goes 32 px above the point when the point is less than 34 px above the -12 dB line, and 32
    // px below otherwise.
    if (cx - x20 < 65)
        x = x20 + 68;
    else if (x40k - cx < 85)
        x = x40k - 88;
    double y = y12 - cy < 34 ? cy - 32 : cy + 32;
    return {x, y};
}

QRectF labelBox(const QPointF& centre, const QSizeF& textSize, double margin) {
    QRectF box(0, 0, textSize.width() + 2 * margin, textSize.height() + 2 * margin);
    box.moveCenter(centre);
    return box;
}

QRectF qHandleBox(const QPointF& topLeft) {
    return QRectF(topLeft, QSizeF(19, 18));
}

double boxDistance(const QRectF& box, const QPointF& point) {
    // Each axis gives 0 when the point lies between that axis's edges, so only the overshoot
    // beyond an edge counts.
    double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    return std::sqrt(dx * dx + dy * dy);
}

int sliderOfGain(float gain) {
    // std::lround has no defined result for NaN or infinity, so those show as slider 0.
    if (!std::isfinite(gain))
        return 0;
    // Rounds half away from zero: 3.25 dB gives 33 and -1.25 dB gives -13.
    return static_cast<int>(std::lround(static_cast<double>(gain) * 10.0));
}

}  // namespace eqplot
