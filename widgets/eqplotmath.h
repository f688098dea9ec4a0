// The response plot's arithmetic, kept apart from drawing so that tables can
// check it without a window: frequency and gain against pixels, the label and
// handle hit boxes, drag clamps, the display rules of a band, the Q handles
// and the Q steps.
#ifndef WIDGETS_EQPLOTMATH_H
#define WIDGETS_EQPLOTMATH_H

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace eqplot {

constexpr float kMinFreq = 20.0f;
constexpr float kMinGain = -20.0f;
constexpr float kMaxGain = 20.0f;
constexpr float kMinQ = 0.404f;
constexpr float kMaxQ = 28.852f;
constexpr float kFlatDb = 0.01f;
constexpr float kXoverGain = -10.0f;
constexpr int kBandCount = 31;
constexpr int kLowPassId = 31;
constexpr int kHighPassId = 32;
constexpr int kLabelCount = 33;
// 10^0.05: one wheel step of Q.
constexpr double kQStepLog = 0.05;

// The axis rectangle and ranges of the plot: logarithmic frequency across,
// linear gain upwards. Pixels as the plot library maps them (bottom is the
// last pixel row of the rectangle).
struct AxisFrame {
    double left = 0;
    double bottom = 0;
    double width = 1;
    double height = 1;
    double fLow = 20;
    double fHigh = 20000;
    double gLow = -20;
    double gHigh = 20;

    double xOf(double freq) const;
    double freqOf(double x) const;
    double yOf(double gain) const;
    double gainOf(double y) const;
};

// Filter types that carry a gain: LS1, HS1, LS2, HS2, PEAK.
bool isGainType(int type);
// A gain within 0.01 dB of zero; a gain that is not a number is not flat.
bool isFlatGain(float gain);

struct BandShown {
    int enable;
    float gain;
};
// What goes into the curve and onto the label of the shown channel: a gain
// type that is off or flat draws at 0 dB, disabled.
BandShown displayBand(int enable, int type, float gain);
// The same for a background curve, which also follows the channel's EQ switch.
BandShown backgroundBand(int eqEnable, int enable, int type, float gain);
// Whether a band label counts as active for the label flat test (a gain type
// by its gain alone, any other type by its enable).
bool isActiveLabel(int enable, int type, float gain);
// The band's enable after a drag to this gain.
int enableAfterDrag(int enable, int type, float gain);

// A drag point in plot coordinates: the pixel rounded on each axis, then the
// frequency held to 20..maxFreq and the gain to +-20 dB.
QPointF dragValue(const AxisFrame& frame, const QPointF& pixel, double maxFreq);
QPointF clampDrag(double freq, double gain, double maxFreq);

// Crossover order: the low-pass never below the high-pass.
float orderedXover(int id, float freq, float otherFreq);

// Q as the handles and the wheel use it: non-finite or out-of-range values
// held to 0.404..28.852.
float clampQ(float q);

// Top-left pixel points of the two Q handles of a band at (freq, gain).
struct QHandles {
    QPointF left;
    QPointF right;
};
QHandles qHandlePositions(const AxisFrame& frame, double freq, double gain, float q);
// Q from a handle dragged to pixel x (side 0 left, 1 right); the band sits at
// freq with pixel column cx.
float qFromHandle(const AxisFrame& frame, int side, int x, double freq, double cx);
// One wheel step: up multiplies by 10^0.05, down (delta 0 or below) divides.
float qWheelStep(float q, int delta);

// Centre of the value text of a label at (freq, gain).
QPointF valueTextPosition(const AxisFrame& frame, double freq, double gain);

// The box of a label: its text's size grown by the margins, centred.
QRectF labelBox(const QPointF& centre, const QSizeF& textSize, double margin);
// The 19 x 18 box of a Q handle at its top-left pixel point.
QRectF qHandleBox(const QPointF& topLeft);
// Distance of a point from a filled box: 0 inside, else to its nearest edge.
double boxDistance(const QRectF& box, const QPointF& point);

// Slider steps (tenths of a dB) of a gain, rounded to the nearest tenth.
int sliderOfGain(float gain);

}  // namespace eqplot

#endif
