// The plot's arithmetic against values worked out by hand: the log frequency
// axis, drag clamps, display rules, Q handles and Q steps.
#include <QtTest>
#include <cmath>

#include "gui/gui_test.h"
#include "widgets/eqplotmath.h"

using namespace eqplot;

namespace {
// A 1000 x 400 axis rectangle at (50, 10): 20 Hz at x 50, 20 kHz at 1050,
// three decades of 333.33 pixels; +20 dB at row 10, -20 dB at row 409.
AxisFrame frame() {
    AxisFrame f;
    f.left = 50;
    f.bottom = 409;
    f.width = 999.0;
    f.height = 400;
    return f;
}
}  // namespace

// Each _data slot feeds the slot of the same name row by row; the slots are defined below.
class EqPlotMathTest : public tvtest::GuiTest {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void dragClamp_data();
    void dragClamp();
    void bandRules_data();
    void bandRules();
    void handles();
    void qFromHandle_data();
    void qFromHandle();
    void wheel_data();
    void wheel();
    void clampQ_data();
    void clampQ();
    void valueText_data();
    void valueText();
    void boxes();
    void slider_data();
    void slider();
    void xoverOrder();
};

void EqPlotMathTest::mapping_data() {
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("x");
    // x = 50 + log10(f / 20) / 3 * 999
    QTest::newRow("20 Hz") << 20.0 << 50.0;
    // A decade spans 333 pixels: 200 Hz at 50 + 333 = 383, 2 kHz at 716, 20 kHz at 1049; 40 kHz
    // lands 333 x log10 2, about 100 pixels, past the right edge, so the mapping does not clamp.
    QTest::newRow("200 Hz") << 200.0 << 383.0;
    QTest::newRow("2 kHz") << 2000.0 << 716.0;
    QTest::newRow("20 kHz") << 20000.0 << 1049.0;
    QTest::newRow("40 kHz, past the edge") << 40000.0 << 1049.0 + 333.0 * std::log10(2.0);
}

void EqPlotMathTest::mapping() {
    QFETCH(double, freq);
    QFETCH(double, x);
    AxisFrame f = frame();
    // Checks both directions; the frequency tolerance is relative to the frequency.
    QVERIFY(std::fabs(f.xOf(freq) - x) < 1e-9);
    QVERIFY(std::fabs(f.freqOf(x) - freq) < 1e-9 * freq);
    // Gain rows: 20 dB per 200 rows down from the top.
    QCOMPARE(f.yOf(20), 9.0);
    // At ten rows per decibel below row 209, yOf(20) is 9 and gainOf(409) is -20.
    QCOMPARE(f.yOf(0), 209.0);
    QCOMPARE(f.gainOf(209.0), 0.0);
    QCOMPARE(f.gainOf(409.0), -20.0);
}

void EqPlotMathTest::dragClamp_data() {
    QTest::addColumn<QPointF>("pixel");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    // x 382.6 maps a little under 200 Hz and row 209.4 to -0.04 dB, both expected rounded to 200
    // Hz and 0 dB; points beyond the frame clamp to 20 Hz, the 20000 limit passed in, and ±20 dB.
    QTest::newRow("inside, rounded to 200 Hz and 0 dB") << QPointF(382.6, 209.4) << 200.0 << 0.0;
    QTest::newRow("left of the axis") << QPointF(-40, 209) << 20.0 << 0.0;
    QTest::newRow("right of the axis") << QPointF(1400, 209) << 20000.0 << 0.0;
    QTest::newRow("above") << QPointF(383, -100) << 200.0 << 20.0;
    QTest::newRow("below") << QPointF(383, 900) << 200.0 << -20.0;
}

void EqPlotMathTest::dragClamp() {
    QFETCH(QPointF, pixel);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QPointF v = dragValue(frame(), pixel, 20000);
    QVERIFY2(std::fabs(v.x() - freq) < 1e-6 * freq, qPrintable(QString::number(v.x())));
    QVERIFY2(std::fabs(v.y() - gain) < 1e-9, qPrintable(QString::number(v.y())));
    // NaN input must still come back finite.
    QPointF nan = clampDrag(std::nan(""), std::nan(""), 20000);
    QVERIFY(std::isfinite(nan.x()) && std::isfinite(nan.y()));
}

// displayBand is what the plot draws, backgroundBand the drawing under EQ on or off, isActiveLabel
// whether the label counts as active, enableAfterDrag the enable a drag leaves. PEAK +0.01 is flat
// and off while -0.02 stays on; a disabled PEAK at +5 draws flat yet stays active and a drag
// enables it; both eq 0 rows draw flat and disabled; NaN gain is off.
void EqPlotMathTest::bandRules_data() {
    QTest::addColumn<int>("eq");
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("shownEnable");
    QTest::addColumn<float>("shownGain");
    QTest::addColumn<int>("backEnable");
    QTest::addColumn<float>("backGain");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("afterDrag");
    QTest::newRow("PEAK +6") << 1 << 1 << 9 << 6.0f << 1 << 6.0f << 1 << 6.0f << true << 1;
    QTest::newRow("PEAK +0.01 is flat") << 1 << 1 << 9 << 0.01f << 0 << 0.0f << 0 << 0.0f << false << 0;
    QTest::newRow("PEAK -0.02") << 1 << 1 << 9 << -0.02f << 1 << -0.02f << 1 << -0.02f << true << 1;
    QTest::newRow("PEAK off at +5") << 1 << 0 << 9 << 5.0f << 0 << 0.0f << 0 << 0.0f << true << 1;
    QTest::newRow("PEAK under EQ off") << 0 << 1 << 9 << 5.0f << 1 << 5.0f << 0 << 0.0f << true << 1;
    QTest::newRow("HS2 gain NaN") << 1 << 1 << 8 << float(NAN) << 0 << 0.0f << 0 << 0.0f << false << 0;
    QTest::newRow("AP1 on") << 1 << 1 << 0 << 3.0f << 1 << 3.0f << 1 << 3.0f << true << 1;
    QTest::newRow("AP2 off") << 1 << 0 << 11 << 0.0f << 0 << 0.0f << 0 << 0.0f << false << 0;
    QTest::newRow("AP1 under EQ off") << 0 << 1 << 0 << 0.0f << 1 << 0.0f << 0 << 0.0f << true << 1;
}

void EqPlotMathTest::bandRules() {
    QFETCH(int, eq);
    QFETCH(int, enable);
    QFETCH(int, type);
    QFETCH(float, gain);
    QFETCH(int, shownEnable);
    QFETCH(float, shownGain);
    QFETCH(int, backEnable);
    QFETCH(float, backGain);
    QFETCH(bool, active);
    QFETCH(int, afterDrag);
    BandShown shown = displayBand(enable, type, gain);
    QCOMPARE(shown.enable, shownEnable);
    QCOMPARE(shown.gain, shownGain);
    BandShown back = backgroundBand(eq, enable, type, gain);
    QCOMPARE(back.enable, backEnable);
    QCOMPARE(back.gain, backGain);
    QCOMPARE(isActiveLabel(enable, type, gain), active);
    QCOMPARE(enableAfterDrag(enable, type, gain), afterDrag);
}

void EqPlotMathTest::handles() {
    AxisFrame f = frame();
    // 1 kHz, Q 1: the upper half-bandwidth point is 1500 Hz.
    double cx = f.xOf(1000), fe = f.xOf(1500), cy = f.yOf(6);
    QHandles h = qHandlePositions(f, 1000, 6, 1.0f);
    // The right handle sits 14 pixels right of the upper half-bandwidth point and 9 above the gain
    // row; the left one mirrors that point about the centre and sits 32 further left.
    QCOMPARE(h.right, QPointF(fe + 14, cy - 9));
    QCOMPARE(h.left, QPointF(2 * cx - fe - 32, cy - 9));
    // A Q the processor stored as 0, -1 or NaN is placed as 0.404.
    QHandles low = qHandlePositions(f, 1000, 6, 0.404f);
    // Zero, negative, NaN and infinite Q must give finite positions, and all but infinity must
    // land exactly where Q 0.404 does.
    for (float bad : {0.0f, -1.0f, float(NAN), float(INFINITY)}) {
        QHandles odd = qHandlePositions(f, 1000, 6, bad);
        QVERIFY(std::isfinite(odd.left.x()) && std::isfinite(odd.right.x()));
        if (bad != float(INFINITY))
            QCOMPARE(odd.right, low.right);
    }
}

// With f = 1000, Q = f / (2 (fr - f)): 1250 Hz gives 2, 2100 Hz gives 0.4545, and 2300 Hz gives
// 0.385, clamped to 0.404, reached at about 2238 Hz (2.24 f); an edge at or left of the centre
// gives the top bound 28.852.
void EqPlotMathTest::qFromHandle_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("edgeFreq");  // where the handle's pointer offset lands
    QTest::addColumn<float>("q");
    // Right handle at pixel(fr) + 14: Q = f / (2 (fr - f)).
    QTest::newRow("right onto its own place, Q 1") << 1 << 1500.0 << 1.0f;
    QTest::newRow("right at 1250 Hz, Q 2") << 1 << 1250.0 << 2.0f;
    QTest::newRow("right left of the centre") << 1 << 800.0 << 28.852f;
    QTest::newRow("right far right") << 1 << 19000.0 << 0.404f;
    QTest::newRow("right just inside the 0.404 edge") << 1 << 2100.0 << 0.4545f;
    QTest::newRow("right just past the 0.404 edge at 2.24 f") << 1 << 2300.0 << 0.404f;
    QTest::newRow("left mirrored, Q 1") << 0 << 1500.0 << 1.0f;
    QTest::newRow("left past the centre") << 0 << 700.0 << 28.852f;
}

void EqPlotMathTest::qFromHandle() {
    QFETCH(int, side);
    QFETCH(double, edgeFreq);
    QFETCH(float, q);
    AxisFrame f = frame();
    double cx = f.xOf(1000);
    double edge = f.xOf(edgeFreq);
    // Pointer x for a handle whose offset point is `edge`.
    double pointer = side == 1 ? edge + 14 : 2 * cx - edge - 32;
    // Pixels are whole: compare against the Q of the rounded pointer's edge.
    int x = static_cast<int>(std::lround(pointer));
    float got = eqplot::qFromHandle(f, side, x, 1000, cx);
    // Clamped rows must match exactly; the others get 1% of Q, since rounding the pointer to a
    // whole pixel shifts the edge frequency.
    double tolerance = q == 0.404f || q == 28.852f ? 1e-6 : 0.01 * q;
    QVERIFY2(std::fabs(got - q) <= tolerance, qPrintable(QString("%1 for %2").arg(got).arg(q)));
}

void EqPlotMathTest::wheel_data() {
    QTest::addColumn<float>("q");
    QTest::addColumn<int>("delta");
    QTest::addColumn<float>("expected");
    // A notch up multiplies Q by 1.122018, down by its reciprocal 0.891251, delta 0 counting as
    // down; results clamp to 0.404–28.852 (28 x 1.122 = 31.4 caps, 0.42 x 0.891 = 0.374 floors),
    // and a stored 0, NaN or negative Q starts from 0.404, so up gives about 0.4533.
    QTest::newRow("1.0 up") << 1.0f << 120 << 1.122018f;
    QTest::newRow("1.0 down") << 1.0f << -120 << 0.891251f;
    QTest::newRow("delta 0 is down") << 1.0f << 0 << 0.891251f;
    QTest::newRow("28.0 up stops at 28.852") << 28.0f << 120 << 28.852f;
    QTest::newRow("0.42 down stops at 0.404") << 0.42f << -120 << 0.404f;
    QTest::newRow("stored 0 up from 0.404") << 0.0f << 120 << 0.453296f;
    QTest::newRow("stored NaN down") << float(NAN) << -120 << 0.404f;
    QTest::newRow("stored -1 down") << -1.0f << -120 << 0.404f;
}

void EqPlotMathTest::wheel() {
    QFETCH(float, q);
    QFETCH(int, delta);
    QFETCH(float, expected);
    float got = qWheelStep(q, delta);
    QVERIFY(std::isfinite(got));
    QVERIFY2(std::fabs(got - expected) < 1e-5f, qPrintable(QString::number(got, 'g', 9)));
}

void EqPlotMathTest::clampQ_data() {
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("expected");
    // NaN and values at or below zero go to the lower bound 0.404, infinity and 40 to the upper
    // 28.852.
    QTest::newRow("inside") << 4.32f << 4.32f;
    QTest::newRow("zero") << 0.0f << 0.404f;
    QTest::newRow("negative") << -1.0f << 0.404f;
    QTest::newRow("NaN") << float(NAN) << 0.404f;
    QTest::newRow("above") << 40.0f << 28.852f;
    QTest::newRow("infinite") << float(INFINITY) << 28.852f;
}

void EqPlotMathTest::clampQ() {
    QFETCH(float, q);
    QFETCH(float, expected);
    QCOMPARE(eqplot::clampQ(q), expected);
}

void EqPlotMathTest::valueText_data() {
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("width");
    QTest::addColumn<QPointF>("expected");
    AxisFrame f = frame();
    AxisFrame narrow = frame();
    narrow.width = 600;
    // On a 999-pixel axis 40 kHz lies 100 pixels past 20 kHz, so the right
    // rule takes only axes narrower than about 850 pixels.
    double x40k = narrow.xOf(40000);
    // x20 = 50, y(-12) = 329.
    QTest::newRow("middle, high: text below")
        << 1000.0 << 6.0 << 999.0 << QPointF(f.xOf(1000), f.yOf(6) + 32);
    QTest::newRow("near 20 Hz: 68 right of the line") << 25.0 << 6.0 << 999.0 << QPointF(118, f.yOf(6) + 32);
    QTest::newRow("20 kHz on a wide axis stays")
        << 20000.0 << 6.0 << 999.0 << QPointF(f.xOf(20000), f.yOf(6) + 32);
    QTest::newRow("near the right edge, narrow")
        << 19000.0 << 6.0 << 600.0 << QPointF(x40k - 88, f.yOf(6) + 32);
    // y(-12) is 329: 3.3 dB above it is 33 rows, row 296, which still puts the text 32 above; 3.4
    // dB is row 295 and flips it below, and anything under -12 dB puts it above.
    QTest::newRow("33 px above -12 dB: text above")
        << 1000.0 << -12.0 + 33 * 0.1 << 999.0 << QPointF(f.xOf(1000), 296.0 - 32);
    QTest::newRow("34 px above -12 dB: below")
        << 1000.0 << -12.0 + 34 * 0.1 << 999.0 << QPointF(f.xOf(1000), 295.0 + 32);
    QTest::newRow("below -12 dB") << 1000.0 << -18.0 << 999.0 << QPointF(f.xOf(1000), f.yOf(-18) - 32);
}

void EqPlotMathTest::valueText() {
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, width);
    QFETCH(QPointF, expected);
    AxisFrame f = frame();
    f.width = width;
    QPointF got = valueTextPosition(f, freq, gain);
    QVERIFY2(std::fabs(got.x() - expected.x()) < 1e-6 && std::fabs(got.y() - expected.y()) < 1e-6,
             qPrintable(QString("%1,%2").arg(got.x()).arg(got.y())));
}

void EqPlotMathTest::boxes() {
    // A label "31" of 14 x 16 text pixels with 5-pixel margins: 24 x 26 box.
    QRectF box = labelBox(QPointF(100, 100), QSizeF(14, 16), 5);
    // The box centres on the point with the margin on each side: 14 + 2 x 5 = 24 wide from 88, 16
    // + 2 x 5 = 26 tall from 87.
    QCOMPARE(box, QRectF(88, 87, 24, 26));
    // Distance is 0 inside and Euclidean outside: (115, 100) is 3 right of edge 112, (100, 80) 7
    // above top 87, and (115, 117) 3 right and 4 below bottom 113, giving 5.
    QCOMPARE(boxDistance(box, QPointF(100, 100)), 0.0);
    QCOMPARE(boxDistance(box, QPointF(115, 100)), 3.0);
    QCOMPARE(boxDistance(box, QPointF(100, 80)), 7.0);
    QCOMPARE(boxDistance(box, QPointF(115, 117)), 5.0);
    // A Q handle box is anchored at its top-left and is 19 x 18, so its far corner (29, 38) is
    // still at distance 0 and (35, 30) is 6 right of it.
    QRectF handle = qHandleBox(QPointF(10, 20));
    QCOMPARE(handle, QRectF(10, 20, 19, 18));
    QCOMPARE(boxDistance(handle, QPointF(29, 38)), 0.0);
    QCOMPARE(boxDistance(handle, QPointF(35, 30)), 6.0);
}

void EqPlotMathTest::slider_data() {
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("tenths");
    // Gain to slider tenths, rounded: 3.46 gives 34.6 and so 35, -0.04 gives 0, and NaN gives 0.
    QTest::newRow("0.7") << 0.7f << 7;
    QTest::newRow("2.3") << 2.3f << 23;
    QTest::newRow("-19.3") << -19.3f << -193;
    QTest::newRow("3.46 rounds up") << 3.46f << 35;
    QTest::newRow("-0.04 is zero") << -0.04f << 0;
    QTest::newRow("NaN") << float(NAN) << 0;
}

void EqPlotMathTest::slider() {
    QFETCH(float, gain);
    QFETCH(int, tenths);
    QCOMPARE(sliderOfGain(gain), tenths);
}

void EqPlotMathTest::xoverOrder() {
    // The low-pass (31) stops at the high-pass frequency from below, the
    // high-pass (32) at the low-pass frequency from above.
    QCOMPARE(orderedXover(kLowPassId, 50.0f, 80.0f), 80.0f);
    // A low-pass proposed at 500 Hz, above the 80 Hz high-pass, keeps its value; a high-pass at
    // 9000 Hz against a 5000 Hz low-pass is lowered to 5000, while one at 90 Hz is kept.
    QCOMPARE(orderedXover(kLowPassId, 500.0f, 80.0f), 500.0f);
    QCOMPARE(orderedXover(kHighPassId, 9000.0f, 5000.0f), 5000.0f);
    QCOMPARE(orderedXover(kHighPassId, 90.0f, 5000.0f), 90.0f);
}

TARVONDEL_GUI_TEST_MAIN(EqPlotMathTest)
#include "eqplotmath_test.moc"
