// The response plot alone over the product API and the simulated processor:
// its frame, the curves it draws, label drags, Q handles and the picture.
#include <cmath>

#include "eqfixture.h"
#include "sonarith/effectRespCurv.h"
#include "widgets/qcpaxislog10ticker.h"

using namespace eqtest;

namespace {

// Curve value of a graph at the axis point nearest to freq.
double curveAt(ChannelGraph* graph, double freq) {
    // Starts with a distance no real point beats. On an empty graph the loop never runs and NAN
    // comes back, which fails every later comparison.
    double best = 1e9, value = NAN;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        // The distance is the absolute log of the frequency ratio, so 900 Hz and 1111 Hz are about
        // equally far from 1 kHz. Points are matched along the log axis the plot draws, not by
        // hertz.
        double d = std::fabs(std::log(it->key / freq));
        if (d < best) {
            best = d;
            value = it->value;
        }
    }
    return value;
}

// Returns the largest single-channel difference and ignores alpha, so (10, 20, 30) against (15,
// 50, 28) gives 30.
int colourDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Whether a pixel of colour c lies within `radius` rows of row y in column x.
bool colourNear(const QImage& image, int x, double y, QColor c, int radius = 2, int tolerance = 30) {
    for (int dy = -radius; dy <= radius; ++dy) {
        // Rounds y once and scans `radius` rows above and below it. Rows outside the image are
        // skipped, so a curve at the top or bottom edge is checked only on the rows that exist.
        int row = static_cast<int>(std::lround(y)) + dy;
        if (row >= 0 && row < image.height() && colourDistance(image.pixelColor(x, row), c) <= tolerance)
            return true;
    }
    return false;
}

}  // namespace

// Each private slot is one test. Qt Test runs init before each test and cleanup after it, so every
// test starts from a freshly opened product, channel 0's bands reset, and no plot.
class CustomEqPlotTest : public tvtest::GuiTest {
    Q_OBJECT
private:
    // Opened in init and closed in cleanup. Its record of sent commands and node texts is what the
    // command checks read.
    SimProduct product;
    std::unique_ptr<CustomEqPlot> plot;
    // Built on the plot's raw pointer, so it must be destroyed before the plot is.
    std::unique_ptr<WindowStandIn> window;

    // Every band a 0 dB PEAK at its own place but band 17 (+6 dB,
    // Q 1 at 1 kHz); crossovers off unless a test sets them.
    void setBands(int channel) {
        // Enables channel EQ, sets band 17 as described above, and writes both crossover filters
        // with 0 as their enable argument.
        tdsp_audio_output_eq_set_enable(channel, 1);
        tdsp_audio_output_eq_set_bqf(channel, 17, 1, 9, 1000, 1.0f, 6.0f);
        tdsp_audio_output_lpf_set(channel, 0, 0, 20000, 3);
        tdsp_audio_output_hpf_set(channel, 0, 0, 20, 3);
    }

    void showPlot(int channel = 0, bool locked = false) {
        // Builds a fresh plot on every call, replacing any earlier one. The fixed 1000 by 400 size
        // keeps pixel offsets comparable between tests.
        plot = std::make_unique<CustomEqPlot>();
        plot->resize(1000, 400);
        window = std::make_unique<WindowStandIn>(plot.get());
        window->select(channel, locked);
        plot->show();
        // Waiting for exposure and then replotting makes the axis-to-pixel mappings valid before
        // any pixel is computed or any event is sent.
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->replot();
        // Drops whatever the plot sent while opening, so command checks see only what the test's
        // own actions send.
        product.clearSent();
    }

private slots:

    void init() {
        // A failed open stops the test here, before setBands writes through the API.
        QVERIFY(product.open("QVB540"));
        setBands(0);
    }

    void cleanup() {
        // The window goes first because it holds the plot's raw pointer. The product closes last,
        // after everything that reads it.
        window.reset();
        plot.reset();
        product.close();
    }

    void tickerAndRanges() {
        QCPAxislog10Ticker ticker;
        QVector<double> ticks;
        QVector<QString> labels;
        // Generates ticks for the full 20 Hz to 20 kHz span. Labels are collected and the
        // tick-step output is null.
        ticker.generate(QCPRange(20, 20000), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
        QCOMPARE(ticks.size(), 28);
        QCOMPARE(ticks.first(), 20.0);
        QCOMPARE(ticks.last(), 20000.0);
        QStringList shown;
        // Keeps only labelled ticks. The list shows which of the 28 ticks carry text: the 1, 2, 5
        // steps of each decade, with thousands written as K.
        for (int i = 0; i < ticks.size(); ++i)
            if (!labels.value(i).isEmpty())
                shown << QString("%1=%2").arg(ticks[i]).arg(labels[i]);
        QCOMPARE(shown, QStringList({"20=20", "50=50", "100=100", "200=200", "500=500", "1000=1K", "2000=2K",
                                     "5000=5K", "10000=10K", "20000=20K"}));

        showPlot();
        // The plot's own x axis yields the same 28 ticks as the bare ticker.
        QCOMPARE(plot->xAxis->tickVector().size(), 28);
        // Labels pair with ticks by position: the 29th, "40K", has no tick.
        QVERIFY(!plot->xAxis->tickVectorLabels().mid(0, 28).contains("40K"));
        const QCPRange x = plot->xAxis->range(), y = plot->yAxis->range();
        QPointF middle = pixelOf(plot.get(), 300, 10);
        // Each modifier set wheels one notch in and three out. A plot that zoomed or scrolled on
        // any of them would not return to its starting ranges.
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
              Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            wheel(plot.get(), middle, 120, mods);
            wheel(plot.get(), middle, -360, mods);
        }
        // Lets any queued replot or range change land before the ranges are compared.
        QCoreApplication::processEvents();
        QCOMPARE(plot->xAxis->range(), x);
        QCOMPARE(plot->yAxis->range(), y);
    }

    void mappingMatchesThePlot() {
        showPlot();
        // The pure mapping and the plot library's agree to the pixel.
        for (double f : {20.0, 137.0, 1000.0, 19999.0}) {
            // Uses 19999 Hz to test near the right edge. The relative tolerance 1e-6 * f allows
            // about 0.02 Hz there.
            QPointF p = pixelOf(plot.get(), f, 7.5);
            QVERIFY(std::fabs(plot->xAxis->pixelToCoord(p.x()) - f) < 1e-6 * f);
            // Moving band 17's label to the same coordinates compares pixelOf with the library's
            // item-position path as well.
            BqfItem* item = plot->findBqfItem(17);
            item->position->setCoords(f, 7.5);
            QVERIFY((item->position->pixelPosition() - p).manhattanLength() < 1e-6);
        }
    }

    void curveFacts_data() {
        // Columns are band 17's enable, its type, the channel EQ enable, and the expected curve
        // value at 1 kHz in dB.
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("eqEnable");
        QTest::addColumn<double>("atCentre");
        QTest::newRow("PEAK +12 dB reads +12 at its centre") << 1 << 9 << 1 << 12.0;
        QTest::newRow("disabled PEAK adds nothing") << 0 << 9 << 1 << 0.0;
        QTest::newRow("PEAK under EQ off adds nothing") << 1 << 9 << 0 << 0.0;
        QTest::newRow("AP1 is 0 dB whatever its gain") << 1 << 0 << 1 << 0.0;
    }

    void curveFacts() {
        QFETCH(int, enable);
        QFETCH(int, type);
        QFETCH(int, eqEnable);
        QFETCH(double, atCentre);
        // Rewrites band 17 at +12 dB after init's setBands. The EQ enable is set last, so the
        // row's eqEnable wins.
        tdsp_audio_output_eq_set_bqf(0, 17, enable, type, 1000, 1.0f, 12.0f);
        tdsp_audio_output_eq_set_enable(0, eqEnable);
        showPlot();
        ChannelGraph* graph = plot->currentChannelGraph();
        QVERIFY(graph);
        QCOMPARE(graph->channelId, 0);
        // The curve is sampled at exactly 800 points.
        QCOMPARE(graph->data()->size(), 800);
        // A first-order shelf of +12 dB is half way (+6 dB) at its corner.
        double got = curveAt(graph, 1000);
        // Tolerance is 0.15 dB, and the failure message prints the value read.
        QVERIFY2(std::fabs(got - atCentre) < 0.15, qPrintable(QString::number(got)));
        // At 20 Hz, far below the 1 kHz band, the curve must stay within 0.2 dB of zero for every
        // type but 3.
        QVERIFY(std::fabs(curveAt(graph, 20)) < 0.2 || type == 3);
        // Checks the current channel's pen colour and its 2-pixel width.
        QCOMPARE(graph->pen().color(), QColor("#00AAF6"));
        QCOMPARE(graph->pen().widthF(), 2.0);
    }

    void lockedShowsFlatBesideBackground() {
        // Channel 0 gets a +12 dB band that must still show flat when locked. Channel 1 gets a 10
        // dB, Q 2 band at 3 kHz to feed the background curve.
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, 1.0f, 12.0f);
        setBands(1);
        tdsp_audio_output_eq_set_bqf(1, 17, 1, 9, 3000, 2.0f, 10.0f);
        showPlot(0, true);
        // Asking twice returns the same graph, so ensureChannelGraph creates at most one graph per
        // channel.
        ChannelGraph* background = plot->ensureChannelGraph(1);
        QVERIFY(background);
        QCOMPARE(plot->ensureChannelGraph(1), background);
        QCOMPARE(background->pen().color(), QColor("#A1DDFF"));
        ChannelGraph* shown = plot->currentChannelGraph();
        // In the locked view, channel 0's own curve reads exactly 0 dB at all three points despite
        // its +12 dB band.
        for (double f : {100.0, 1000.0, 10000.0})
            QCOMPARE(curveAt(shown, f), 0.0);
        // The background curve still shows channel 1's band: 10 dB at its 3 kHz centre, within
        // 0.15 dB.
        QVERIFY(std::fabs(curveAt(background, 3000) - 10.0) < 0.15);
        // Parked labels sit at (0, 0).
        QCOMPARE(plot->findBqfItem(17)->position->coords(), QPointF(0, 0));
        QCOMPARE(plot->findBqfItem(31)->position->coords(), QPointF(0, 0));
        // After removal findChannelGraph returns null, and the second removal must be a no-op.
        plot->removeChannelGraph(1);
        QVERIFY(!plot->findChannelGraph(1));
        plot->removeChannelGraph(1);  // a channel without a graph is ignored
    }

    void dragLands_data() {
        QTest::addColumn<QPointF>("offset");  // from the pixel of (200 Hz, 10 dB)
        QTest::addColumn<double>("freq");     // 0: pixelToCoord of the rounded point
        QTest::addColumn<double>("gain");
        // The offset is sub-pixel, so the expected values come from the target rounded to whole
        // pixels.
        QTest::newRow("inside") << QPointF(0.4, -0.3) << 0.0 << 0.0;
        // Targets 600 pixels left or 1200 pixels right of 200 Hz fall off the axis. These rows
        // expect the frequency held at 20 Hz or 20 kHz, with the gain still read from the pixel.
        QTest::newRow("left of 20 Hz") << QPointF(-600, 0) << 20.0 << 0.0;
        QTest::newRow("right of 20 kHz") << QPointF(1200, 0) << 20000.0 << 0.0;
        // Likewise, 400 pixels up or 600 down expect the gain held at +20 or -20 dB.
        QTest::newRow("above +20 dB") << QPointF(0, -400) << 0.0 << 20.0;
        QTest::newRow("below -20 dB") << QPointF(0, 600) << 0.0 << -20.0;
    }

    void dragLands() {
        QFETCH(QPointF, offset);
        QFETCH(double, freq);
        QFETCH(double, gain);
        showPlot();
        QPointF target = pixelOf(plot.get(), 200, 10) + offset;
        drag(plot.get(), labelPixel(plot.get(), 17), target);
        BqfItem* item = plot->findBqfItem(17);
        // A zero in the row means the expected value is read from the axis at the rounded target
        // pixel. For example, a target x of 312.4 is read at pixel 312.
        double wantF = freq != 0 ? freq : plot->xAxis->pixelToCoord(std::round(target.x()));
        double wantG = gain != 0 ? gain : plot->yAxis->pixelToCoord(std::round(target.y()));
        // Frequency must match within 0.1 percent and gain within 1e-4 dB.
        QVERIFY2(std::fabs(item->freq - wantF) < 1e-3 * wantF, qPrintable(QString::number(item->freq)));
        QVERIFY2(std::fabs(item->gain - wantG) < 1e-4, qPrintable(QString::number(item->gain)));
        // After the drag, the label's x coordinate must equal its stored frequency.
        QCOMPARE(item->position->coords().x(), double(item->freq));
    }

    void flatDragSwitchesTheEqOffAndBack() {
        showPlot();
        QSignalSpy recovery(plot.get(), &CustomEqPlot::si_bqf_recovery);
        BqfItem* item = plot->findBqfItem(17);
        // Dropping band 17 on the 0 dB line at 1 kHz disables the band and also the channel EQ, as
        // the next two checks require. The other bands are the flat peaks setBands leaves.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 1000, 0));
        QCOMPARE(item->enable, 0);
        QCOMPARE(apiEqEnable(0), 0);
        std::vector<std::string> texts = product.nodeTexts("_PEQ");
        // The exact node text must be among those sent for "_PEQ" nodes.
        QVERIFY(std::find(texts.begin(), texts.end(), "CPU_0:Out1_PEQ,0,0,31") != texts.end());
        QVERIFY(!recovery.isEmpty());
        // The last recovery signal carries false when the EQ switches off.
        QCOMPARE(recovery.last().at(0).toBool(), false);

        // Clearing here means the second half sees only the commands and signals of re-enabling.
        product.clearSent();
        recovery.clear();
        // Dragging the same label to +8 dB turns band 17 and the channel EQ back on.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 1000, 8));
        QCOMPARE(item->enable, 1);
        QCOMPARE(apiEqEnable(0), 1);
        // Every other band was a flat PEAK: the recovery loses nothing and runs.
        QCOMPARE(product.commands("outEqRecovery"), std::vector<std::string>{"prefix=2;outEqRecovery=0"});
        texts = product.nodeTexts("_PEQ");
        QVERIFY(std::find(texts.begin(), texts.end(), "CPU_0:Out1_PEQ,0,1,31") != texts.end());
        // Re-enabling ends with a recovery signal carrying true.
        QCOMPARE(recovery.last().at(0).toBool(), true);
    }

    void allPassStaysOnTheZeroLine() {
        // Band 17 becomes type 0 with 0 dB gain.
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 0, 1000, 1.0f, 0.0f);
        showPlot();
        QSignalSpy changed(plot.get(), &CustomEqPlot::si_bqf_changed);
        // The pointer goes to 3 kHz and +12 dB.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 3000, 12));
        BqfItem* item = plot->findBqfItem(17);
        // The label's gain coordinate stays exactly 0 even though the pointer went to +12 dB.
        QCOMPARE(item->position->coords().y(), 0.0);
        // Frequency follows the pointer within 30 Hz, which is one percent of 3 kHz.
        QVERIFY2(std::fabs(item->freq - 3000) < 30, qPrintable(QString::number(item->freq)));
        QVERIFY(!changed.isEmpty());
        // Every change signal during the drag carries 0 as its sixth argument.
        for (const QList<QVariant>& args : changed)
            QCOMPARE(args.at(5).toFloat(), 0.0f);
    }

    void graphicModeMovesOnlyGain() {
        // Sets EQ type 1 on channel 0, which the plot reports as the graph's eqType.
        tdsp_audio_output_eq_set_type(0, 1);
        showPlot();
        QCOMPARE(plot->currentChannelGraph()->eqType, qint16(1));
        const float before = plot->findBqfItem(17)->freq;
        // The pointer goes to 5 kHz and 12 dB. Only the gain may follow it.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 5000, 12));
        BqfItem* item = plot->findBqfItem(17);
        QCOMPARE(item->freq, before);
        QVERIFY(std::fabs(item->gain - 12) < 0.2);
        // In this mode the left Q handle stays hidden after the drag.
        QVERIFY(!plot->leftQHandle()->visible());
    }

    void lowPassStopsAtHighPass() {
        // Sets an enabled high-pass at 300 Hz and an enabled low-pass at 5 kHz.
        tdsp_audio_output_hpf_set(0, 1, 0, 300, 3);
        tdsp_audio_output_lpf_set(0, 1, 0, 5000, 3);
        showPlot();
        // Label 31, dragged down to 40 Hz, stops at the 300 Hz of the other filter. Its y
        // coordinate keeps the pointer's -10 dB.
        drag(plot.get(), labelPixel(plot.get(), 31), pixelOf(plot.get(), 40, -10));
        QCOMPARE(plot->findBqfItem(31)->freq, 300.0f);
        QCOMPARE(plot->findBqfItem(31)->position->coords(), QPointF(300, -10));
        // Label 32 starts at 300 Hz. With label 31 now also at 300 Hz, dragging 32 toward 15 kHz
        // leaves it at 300 Hz.
        drag(plot.get(), labelPixel(plot.get(), 32), pixelOf(plot.get(), 15000, -10));
        QCOMPARE(plot->findBqfItem(32)->freq, 300.0f);
    }

    void signalOrderAndOneReplotPerMove() {
        showPlot();
        // Records signal names in the order they are emitted.
        QStringList order;
        connect(plot.get(), &CustomEqPlot::si_bqf_selected, this,
                [&](int id) { order << QString("selected %1").arg(id); });
        connect(plot.get(), &CustomEqPlot::si_bqf_moved_if, this,
                [&](int m) { order << QString("moved %1").arg(m); });
        connect(plot.get(), &CustomEqPlot::si_bqf_changed, this,
                [&](int, int id) { order << QString("changed %1").arg(id); });
        connect(plot.get(), &CustomEqPlot::si_bqf_timer_changed, this,
                [&](int, int id) { order << QString("timer %1").arg(id); });
        QSignalSpy replots(plot.get(), &QCustomPlot::afterReplot);
        QPointF from = labelPixel(plot.get(), 17);
        // The press alone emits selected then moved with 0 and brings one replot. QTRY waits for
        // that replot.
        press(plot.get(), from);
        QCOMPARE(order, QStringList({"selected 17", "moved 0"}));
        QTRY_COMPARE(replots.count(), 1);
        order.clear();
        for (int i = 1; i <= 3; ++i) {
            // Each 5-pixel step upward must bring exactly one replot. processEvents then shows
            // that no extra replot was pending.
            moveHeld(plot.get(), from + QPointF(0, -5.0 * i));
            QTRY_COMPARE(replots.count(), 1 + i);
            QCoreApplication::processEvents();
            QCOMPARE(replots.count(), 1 + i);
        }
        // Releases at the last move's point. "timer 17" comes only on release, after the three
        // moved/changed pairs.
        release(plot.get(), from + QPointF(0, -15));
        QCOMPARE(order, QStringList({"moved 1", "changed 17", "moved 1", "changed 17", "moved 1",
                                     "changed 17", "timer 17"}));
    }

    void clickMovesNothing() {
        // Uses the same crossovers as lowPassStopsAtHighPass, so label 31 starts at 5 kHz.
        tdsp_audio_output_hpf_set(0, 1, 0, 300, 3);
        tdsp_audio_output_lpf_set(0, 1, 0, 5000, 3);
        showPlot();
        QSignalSpy moved(plot.get(), &CustomEqPlot::si_bqf_moved_if);
        QSignalSpy xover(plot.get(), &CustomEqPlot::si_xover_changed);
        // Off centre, within the label: the release point is not the band's.
        QPointF at = labelPixel(plot.get(), 31) + QPointF(5, 3);
        // Press and release at one point, with no movement in between.
        press(plot.get(), at);
        release(plot.get(), at);
        // The frequency stays at 5 kHz, no crossover signal fires, and moved fires once with 0. A
        // click only selects.
        QCOMPARE(plot->findBqfItem(31)->freq, 5000.0f);
        QCOMPARE(xover.count(), 0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), 0);
        QCOMPARE(plot->selectedBqfItem(), plot->findBqfItem(31));
        // For a crossover label, the value text shows the frequency only.
        QCOMPARE(plot->valueTextItem()->text(), QString("F:5000"));

        // A click on a band just off the 0 dB line keeps its enable.
        BqfItem* band = plot->findBqfItem(17);
        // Sets the gain on the item and mirrors it in the position, then replots so the label sits
        // 0.3 dB above the zero line.
        band->gain = 0.3f;
        band->position->setCoords(1000, 0.3);
        plot->replot();
        QPointF zero = pixelOf(plot.get(), 1000, 0);
        // The 0 dB pixel at 1 kHz still lies in the label's hit area, which selectTest reports as
        // 0.
        QVERIFY(band->selectTest(zero, false) == 0);
        press(plot.get(), zero);
        release(plot.get(), zero);
        QCOMPARE(plot->selectedBqfItem(), band);
        // Unlike the flat drag, the click leaves enable at 1.
        QCOMPARE(band->enable, 1);
    }

    void qHandlesPlace() {
        showPlot();
        // Selects band 17 by calling the slot directly with channel 0.
        plot->sl_bqfItem_selected(0, 17);
        QVERIFY(plot->leftQHandle()->visible() && plot->rightQHandle()->visible());
        // Band 17 is 1 kHz, Q 1, +6 dB, and its right handle is placed from the 1500 Hz pixel.
        double cx = plot->xAxis->coordToPixel(1000), fe = plot->xAxis->coordToPixel(1500);
        double cy = plot->yAxis->coordToPixel(6);
        QPointF right = plot->rightQHandle()->position->pixelPosition();
        QPointF left = plot->leftQHandle()->position->pixelPosition();
        // The right handle sits 14 pixels right of the 1500 Hz pixel and 9 above the 6 dB pixel.
        QVERIFY(std::fabs(right.x() - (fe + 14)) < 1e-6 && std::fabs(right.y() - (cy - 9)) < 1e-6);
        // The left handle mirrors the 1500 Hz pixel about the centre, then moves 32 pixels left.
        // With the centre at 500 and 1500 Hz at 560, it sits at 408 while the right one sits at
        // 574.
        QVERIFY(std::fabs(left.x() - (2 * cx - fe - 32)) < 1e-6 && std::fabs(left.y() - (cy - 9)) < 1e-6);
        // Shows frequency as an integer, Q to three decimals and gain to one, run together.
        QCOMPARE(plot->valueTextItem()->text(), QString("F:1000Q:1.000G:6.0"));
        plot->sl_bqfItem_selected(0, 31);
        // Selecting a crossover label hides both handles.
        QVERIFY(!plot->leftQHandle()->visible() && !plot->rightQHandle()->visible());
    }

    void resizeRePlacesHandlesAndText() {
        showPlot();
        plot->sl_bqfItem_selected(0, 17);
        // The spy is made after the resize, so QTRY waits for the replot the resize leaves
        // pending.
        plot->resize(700, 300);
        QSignalSpy replots(plot.get(), &QCustomPlot::afterReplot);
        QTRY_VERIFY(replots.count() > 0);
        double fe = plot->xAxis->coordToPixel(1500), cy = plot->yAxis->coordToPixel(6);
        QPointF right = plot->rightQHandle()->position->pixelPosition();
        // Applies the same offsets as qHandlesPlace, measured on the resized axes.
        QVERIFY2(std::fabs(right.x() - (fe + 14)) < 1e-6 && std::fabs(right.y() - (cy - 9)) < 1e-6,
                 qPrintable(QString("%1,%2").arg(right.x()).arg(right.y())));
        QPointF text = plot->valueTextItem()->position->pixelPosition();
        // The value text is centred on the 1 kHz pixel and sits 32 pixels below the 6 dB pixel.
        QVERIFY(std::fabs(text.x() - plot->xAxis->coordToPixel(1000)) < 1e-6);
        QVERIFY(std::fabs(text.y() - (cy + 32)) < 1e-6);
    }

    void qHandleDrags_data() {
        // A side of 1 picks the right handle and 0 the left.
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("toFreq");  // pointer lands on this frequency's pixel
        QTest::addColumn<float>("q");
        QTest::addColumn<int>("button");
        // Dragging the right handle past the centre expects 28.852, the same value ctrlWheel
        // expects when stepping up from 28.0.
        QTest::newRow("right handle left of the centre") << 1 << 700.0 << 28.852f << int(Qt::LeftButton);
        // Far-right and far-left drags both expect 0.404, which ctrlWheel also expects when
        // stepping down from 0.42.
        QTest::newRow("right handle far right") << 1 << 19000.0 << 0.404f << int(Qt::LeftButton);
        QTest::newRow("left handle far left") << 0 << 25.0 << 0.404f << int(Qt::LeftButton);
        QTest::newRow("right button drags too") << 1 << 19000.0 << 0.404f << int(Qt::RightButton);
        // Dropping the handle back at its start, 14 pixels right of the 1500 Hz pixel, expects Q 1
        // again within a looser 0.01.
        QTest::newRow("onto its own place") << 1 << 0.0 << 1.0f << int(Qt::LeftButton);
    }

    void qHandleDrags() {
        QFETCH(int, side);
        QFETCH(double, toFreq);
        QFETCH(float, q);
        QFETCH(int, button);
        showPlot();
        plot->sl_bqfItem_selected(0, 17);
        QValueItem* handle = side == 1 ? plot->rightQHandle() : plot->leftQHandle();
        // Starts the drag from the handle's centre, not from its anchor.
        QPointF from = handleCentre(handle);
        QPointF to = toFreq == 0 ? handle->position->pixelPosition() + QPointF(14 - 14, 9)
                                 : QPointF(plot->xAxis->coordToPixel(toFreq), from.y());
        if (toFreq == 0)  // the pointer at the handle's anchor gives back the same edge
            to = QPointF(plot->xAxis->coordToPixel(1500) + 14, from.y());
        QSignalSpy changed(plot.get(), &CustomEqPlot::si_bqf_changed);
        drag(plot.get(), from, to, 3, Qt::MouseButton(button));
        float got = plot->findBqfItem(17)->q;
        QVERIFY2(std::fabs(got - q) < (q == 1.0f ? 0.01f : 1e-5f), qPrintable(QString::number(got)));
        QVERIFY(!changed.isEmpty());
        // The last change signal's seventh argument carries the new Q.
        QCOMPARE(changed.last().at(6).toFloat(), got);
        // After release the handle must no longer count as pressed.
        QVERIFY(!handle->pressed);
    }

    void ctrlWheel_data() {
        QTest::addColumn<float>("q");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("eqType");
        QTest::addColumn<float>("expected");
        const int ctrl = Qt::ControlModifier;
        // One Ctrl notch up from 1.0 multiplies Q by 1.122018.
        QTest::newRow("1.0 up") << 1.0f << 120 << ctrl << 17 << 0 << 1.122018f;
        // 28.0 times 1.122018 would be about 31.4. The row expects 28.852 instead, the same value
        // a handle drag reaches.
        QTest::newRow("28.0 up") << 28.0f << 120 << ctrl << 17 << 0 << 28.852f;
        QTest::newRow("0.42 down") << 0.42f << -120 << ctrl << 17 << 0 << 0.404f;
        // A stored 0 stepping up expects 0.453296, about 0.404 times 1.122018, so the step starts
        // from 0.404.
        QTest::newRow("stored 0 up") << 0.0f << 120 << ctrl << 17 << 0 << 0.453296f;
        QTest::newRow("stored -1 down") << -1.0f << -120 << ctrl << 17 << 0 << 0.404f;
        // This row and the next three expect q back: no Ctrl, Ctrl with Shift, a crossover label
        // selected, or graphic type.
        QTest::newRow("no Ctrl") << 1.0f << 120 << int(Qt::NoModifier) << 17 << 0 << 1.0f;
        QTest::newRow("Ctrl+Shift") << 1.0f << 120 << int(Qt::ControlModifier | Qt::ShiftModifier) << 17 << 0
                                    << 1.0f;
        QTest::newRow("L selected") << 1.0f << 120 << ctrl << 31 << 0 << 1.0f;
        QTest::newRow("graphic") << 1.0f << 120 << ctrl << 17 << 1 << 1.0f;
    }

    void ctrlWheel() {
        QFETCH(float, q);
        QFETCH(int, delta);
        QFETCH(int, mods);
        QFETCH(int, selected);
        QFETCH(int, eqType);
        QFETCH(float, expected);
        // Rows that expect the stored Q back are wheels the plot ignores.
        const bool ignored = expected == q;
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, q, 6.0f);
        tdsp_audio_output_eq_set_type(0, eqType);
        showPlot();
        plot->sl_bqfItem_selected(0, selected);
        q = plot->findBqfItem(17)->q;  // the graphic type keeps Q of its own
        if (eqType != 0)
            expected = q;
        QSignalSpy timer(plot.get(), &CustomEqPlot::si_bqf_timer_changed);
        // Wheels at 300 Hz, 10 dB, away from the labels.
        wheel(plot.get(), pixelOf(plot.get(), 300, 10), delta, Qt::KeyboardModifiers(mods));
        float got = plot->findBqfItem(17)->q;
        if (ignored) {
            QCOMPARE(got, q);
            QCOMPARE(timer.count(), 0);
            return;
        }
        QVERIFY2(std::fabs(got - expected) < 1e-5f, qPrintable(QString::number(got, 'g', 8)));
        // Each accepted notch emits one timer signal whose seventh argument is the new, finite Q.
        QCOMPARE(timer.count(), 1);
        QVERIFY(std::isfinite(timer.at(0).at(6).toFloat()));
        QCOMPARE(timer.at(0).at(6).toFloat(), got);
        // The handles of a stored Q of 0 or -1 are placed finitely.
        QVERIFY(std::isfinite(plot->rightQHandle()->position->pixelPosition().x()));
    }

    void storedOddQStaysFinite() {
        // Tests both odd stored values in one test. Each pass rebuilds the plot from the product.
        for (float q : {0.0f, -1.0f}) {
            tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, q, 6.0f);
            showPlot();
            plot->sl_bqfItem_selected(0, 17);
            QPointF l = plot->leftQHandle()->position->pixelPosition();
            QPointF r = plot->rightQHandle()->position->pixelPosition();
            QVERIFY(std::isfinite(l.x()) && std::isfinite(r.x()) && std::isfinite(l.y()));
            QSignalSpy timer(plot.get(), &CustomEqPlot::si_bqf_timer_changed);
            // A plain click on the label emits one timer signal with Q 0.404, so a stored 0 or -1
            // goes out as 0.404.
            press(plot.get(), labelPixel(plot.get(), 17));
            release(plot.get(), labelPixel(plot.get(), 17));
            QCOMPARE(timer.count(), 1);
            QCOMPARE(timer.at(0).at(6).toFloat(), 0.404f);
            // Resets the window before the plot, as in cleanup. The next pass builds new ones.
            window.reset();
            plot.reset();
        }
    }

    void removingLabelsStopsTheSendTimer() {
        showPlot();
        QTimer* timer = plot->transTimer();
        // The timer repeats every 300 ms.
        QCOMPARE(timer->interval(), 300);
        QVERIFY(!timer->isSingleShot());
        // Pressing a label starts the timer.
        press(plot.get(), labelPixel(plot.get(), 17));
        QVERIFY(timer->isActive());
        // Removing channel 0's labels stops the timer and clears the selection.
        plot->removeBqfItems(0);
        QVERIFY(!timer->isActive());
        QVERIFY(!plot->findBqfItem(17));
        QVERIFY(!plot->selectedBqfItem());
        // The release of the vanished label reaches nobody.
        release(plot.get(), pixelOf(plot.get(), 1000, 6));
    }

    void closedProductDoesNothing() {
        // Closes the product before the plot is built, so the plot is constructed against a closed
        // product.
        product.close();
        CustomEqPlot closed;
        // With no product there are no curves and every lookup returns null. The update calls must
        // simply run without crashing.
        QCOMPARE(closed.curves()->count(), 0);
        closed.showChannel(0, false);
        QVERIFY(!closed.ensureChannelGraph(0));
        QVERIFY(!closed.currentChannelGraph());
        QVERIFY(!closed.findBqfItem(0));
        closed.sl_update_curv_bqf(0, 0, 1, 9, 1000, 1, 6);
        closed.updateOtherCurves();
    }

    void labelsAndTheirFont() {
        showPlot();
        // The UI font is not installed: the CJK font of the system stands in.
        if (QFontDatabase().families().contains("WenQuanYi Micro Hei"))
            QCOMPARE(QFontInfo(QFont("Microsoft Yahei", 8)).family(), QString("WenQuanYi Micro Hei"));
        // Ids are 0-based: id 0 shows "1" and id 30 shows "31". sizeText pads to two digits.
        BqfItem* one = plot->findBqfItem(0);
        BqfItem* last = plot->findBqfItem(30);
        QCOMPARE(one->text(), QString("1"));
        QCOMPARE(one->sizeText, QString("01"));
        QCOMPARE(last->sizeText, QString("31"));
        // Ids 31 and 32 show L and H, and 32's sizeText is "33".
        QCOMPARE(plot->findBqfItem(31)->text(), QString("L"));
        QCOMPARE(plot->findBqfItem(32)->text(), QString("H"));
        QCOMPARE(plot->findBqfItem(32)->sizeText, QString("33"));
        // Labels go on BQF_LAYER. Handles and the value text go on SUPPORT_LAYER.
        QCOMPARE(one->layer()->name(), QString("BQF_LAYER"));
        QCOMPARE(plot->leftQHandle()->layer()->name(), QString("SUPPORT_LAYER"));
        QCOMPARE(plot->valueTextItem()->layer()->name(), QString("SUPPORT_LAYER"));
        // A label is hit inside its text box grown by 5 pixels, not beside it.
        QPointF centre = labelPixel(plot.get(), 0);
        QFontMetrics metrics(one->font());
        // Half the text width plus a 5-pixel margin. A 6-pixel-wide "1" would give 8.
        double halfWidth = metrics.boundingRect(0, 0, 0, 0, Qt::AlignCenter, "1").width() / 2.0 + 5;
        // One pixel inside that edge is a hit (0). Four pixels past it, selectTest returns more
        // than 2.5.
        QCOMPARE(one->selectTest(centre + QPointF(halfWidth - 1, 0), false), 0.0);
        QVERIFY(one->selectTest(centre + QPointF(halfWidth + 4, 0), false) > 2.5);
    }

    void picture() {
        // A wide peak and a low shelf lift the curve clear of the 0 dB labels
        // at 100 Hz, 1 kHz and 10 kHz.
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 3000, 0.404f, 15.0f);
        // Band 13 is type 7 at 300 Hz, Q 0.707, +8 dB.
        tdsp_audio_output_eq_set_bqf(0, 13, 1, 7, 300, 0.707f, 8.0f);
        showPlot();
        plot->sl_bqfItem_selected(0, 17);
        plot->replot();
        QImage image = plot->grab().toImage();
        // The pixel at 25 Hz, 18.5 dB shows the background colour.
        QCOMPARE(image.pixelColor(pixelOf(plot.get(), 25, 18.5).toPoint()), QColor("#292c33"));
        ChannelGraph* graph = plot->currentChannelGraph();
        for (double f : {100.0, 1000.0, 10000.0}) {
            // Maps the curve's own value at each frequency to a pixel. The curve colour must
            // appear within 2 rows of it.
            QPointF p = pixelOf(plot.get(), f, curveAt(graph, f));
            QVERIFY2(colourNear(image, static_cast<int>(std::lround(p.x())), p.y(), QColor("#00AAF6")),
                     qPrintable(QString("curve at %1 Hz").arg(f)));
        }
        // The selected label's red disc shows 8 pixels above its centre.
        QPointF disc = labelPixel(plot.get(), 17) + QPointF(0, -8);
        QCOMPARE(image.pixelColor(disc.toPoint()), QColor(255, 53, 53));
        QPointF handle = plot->rightQHandle()->position->pixelPosition();
        // The point 5 pixels right and 9 down from the handle's anchor lies in its fill.
        QPoint inside(static_cast<int>(handle.x()) + 5, static_cast<int>(handle.y()) + 9);
        QCOMPARE(image.pixelColor(inside), QColor(208, 208, 11));
    }

    void discsOfOneAndThirtyOneMatch() {
        showPlot();
        auto discWidth = [this](int id) {
            plot->sl_bqfItem_selected(0, id);
            plot->replot();
            QImage image = plot->grab().toImage();
            QPoint c = labelPixel(plot.get(), id).toPoint();
            // Counts exactly red pixels along the row 8 above the centre, over 81 columns clipped
            // to the image.
            int width = 0;
            for (int x = c.x() - 40; x <= c.x() + 40; ++x)
                if (x >= 0 && x < image.width() && image.pixelColor(x, c.y() - 8) == QColor(255, 53, 53))
                    ++width;
            return width;
        };
        int one = discWidth(0);
        QVERIFY(one > 6);
        // Label 0 shows "1" and label 30 shows "31", but both have a two-character sizeText. Their
        // disc widths must match.
        QCOMPARE(discWidth(30), one);
    }

    void lockedPicture() {
        setBands(1);
        tdsp_audio_output_eq_set_bqf(1, 17, 1, 9, 3000, 1.0f, 10.0f);
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, 1.0f, 12.0f);
        showPlot(0, true);
        // Adds channel 1's background graph explicitly before grabbing.
        plot->ensureChannelGraph(1);
        plot->replot();
        QImage image = plot->grab().toImage();
        QPointF flat = pixelOf(plot.get(), 1000, 0);
        // Locked channel 0 draws its flat line in its usual colour at the 0 dB pixel of 1 kHz.
        QVERIFY(colourNear(image, static_cast<int>(flat.x()), flat.y(), QColor("#00AAF6")));
        QPointF peak = pixelOf(plot.get(), 3000, curveAt(plot->findChannelGraph(1), 3000));
        // Channel 1's peak at 3 kHz is drawn in the background colour.
        QVERIFY(colourNear(image, static_cast<int>(std::lround(peak.x())), peak.y(), QColor("#A1DDFF")));
    }
};

// This is the test entry point. The moc include supplies the meta-object code for the Q_OBJECT
// class declared in this .cpp.
TARVONDEL_GUI_TEST_MAIN(CustomEqPlotTest)
#include "customeqplot_test.moc"
