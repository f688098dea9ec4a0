// Plot edits reaching the processor through a stand-in for the main window:
// paced writes, the EQ switch, reloads, the linked partner and 15-band models.
// Writes are read back from the frames the simulated processor received.
#include <cmath>

#include "eqfixture.h"
#include "sonarith/effectRespCurv.h"
#include "widgets/eqplotmath.h"

using namespace eqtest;

namespace {

// Node name that opens every band text written for channel 0's output PEQ; labelText and the
// column checks build their expected texts with it.
constexpr const char* kOut1 = "CPU_0:Out1_PEQ";

// Invokes the timeout signal directly, so a paced write happens on demand instead of after the
// timer's interval. QVERIFY fails the test if the signal cannot be invoked.
void tick(QTimer* timer) {
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

// The line the library gives for a channel's stored bands and crossovers,
// drawn as the plot's display rule asks (gain types only when on and not flat);
// `qBand`, when given, is drawn with Q `q` instead of its stored one.
std::vector<double> referenceLine(int channel, int qBand = -1, float q = 0) {
    // Sized for 33 entries and 800 points at the library's sample rate. Rows 0 to 30 hold biquads
    // and 31 and 32 hold crossovers, the same ids the plot gives its markers: 31 for the low-pass
    // and 32 for the high-pass, as the low-pass and 15-band tests use them.
    tRespCurv* curve = effectRespCurv_create(33, 800, tdsp_get_srate(), 0);
    // Uses the plot's 20 Hz to 20 kHz span, so that point i of this line pairs with point i of the
    // graph in maxDifference.
    effectRespCurv_set_xZone(curve, 20, 20000);
    for (int row = 0; row < 31; ++row)
        effectRespCurv_add_bqf(curve, row);
    effectRespCurv_add_xover(curve, 31);
    effectRespCurv_add_xover(curve, 32);
    // With the channel's EQ switch off, every band below is drawn as off.
    int eq = apiEqEnable(channel);
    for (int band = 0; band < 31; ++band) {
        Band b;
        // When the library refuses a band (nonzero return), that row is left as add_bqf set it up;
        // a 15-band model has no bands 15 to 30.
        if (tdsp_audio_output_eq_get_bqf(channel, band, &b.enable, &b.type, &b.freq, &b.q, &b.gain) != 0)
            continue;
        if (band == qBand)
            b.q = q;
        // Types 3, 4, 7, 8 and 9 count as gain types. Such a band within 0.01 of zero gain is
        // drawn off, while any other type is drawn whenever it is enabled and the EQ is on.
        bool gainType = b.type == 3 || b.type == 4 || b.type == 7 || b.type == 8 || b.type == 9;
        bool on = eq && b.enable && (!gainType || std::fabs(b.gain) > 0.01f);
        // An off band still passes its type, Q and frequency, but with enable 0 and gain 0.
        effectRespCurv_set_bqf(curve, band, on ? 1 : 0, b.type, on ? b.gain : 0.0f, b.q, b.freq);
    }
    int en = 0, func = 0, slope = 0;
    float freq = 0;
    // The same en, func, freq and slope serve both filters; each get overwrites them before the
    // matching set.
    tdsp_audio_output_lpf_get(channel, &en, &func, &freq, &slope);
    // The fourth argument tells the library which filter this is: 0 for the low-pass in row 31, 1
    // for the high-pass in row 32.
    effectRespCurv_set_xover(curve, 31, en, 0, func, freq, slope);
    tdsp_audio_output_hpf_get(channel, &en, &func, &freq, &slope);
    effectRespCurv_set_xover(curve, 32, en, 1, func, freq, slope);
    std::vector<float> line(800);
    effectRespCurv_get_line(curve, line.data());
    effectRespCurv_destroy(curve);
    // Converted to double so the values can be compared directly with the graph's data.
    return std::vector<double>(line.begin(), line.end());
}

// Walks the graph's points in order next to line and keeps the worst absolute gap. A graph point
// of 5.00002 against a line value of 5.0 gives 2e-5, which is under the 1e-4 the tests accept. The
// walk assumes the graph has no more points than line.
double maxDifference(ChannelGraph* graph, const std::vector<double>& line) {
    double worst = 0;
    int i = 0;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it, ++i)
        worst = std::max(worst, std::fabs(it->value - line[i]));
    return worst;
}

// Largest absolute value in the graph. The tests use it to show that a curve is not flat; for
// example, a 7-gain band must lift the peak above 6.5.
double peakOf(ChannelGraph* graph) {
    double peak = 0;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        peak = std::max(peak, std::fabs(it->value));
    return peak;
}

}  // namespace

class EqSyncTest : public tvtest::GuiTest {
    Q_OBJECT
private:
    // Simulated processor; each test opens it and cleanup closes it.
    SimProduct product;
    std::unique_ptr<CustomEqPlot> plot;
    // Built around the plot's raw pointer, so cleanup resets it before the plot.
    std::unique_ptr<WindowStandIn> window;

    // Gives channel 0 a known state: EQ on, band 17 enabled as type 9 at 1000 with Q 1 and gain 6,
    // and both crossovers off at 20000 and 20. Most tests press band 17's marker at 1000, 6.
    void open(const char* model = "QVB540") {
        QVERIFY(product.open(model));
        tdsp_audio_output_eq_set_enable(0, 1);
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, 1.0f, 6.0f);
        tdsp_audio_output_lpf_set(0, 0, 0, 20000, 3);
        tdsp_audio_output_hpf_set(0, 0, 0, 20, 3);
    }

    // A fixed 1000 by 400 size keeps the pixel-to-value mapping the same from run to run. The
    // replot lays out the markers before labelPixel reads them, and clearSent comes last so writes
    // made during setup are not counted.
    void showPlot(int channel = 0) {
        plot = std::make_unique<CustomEqPlot>();
        plot->resize(1000, 400);
        window = std::make_unique<WindowStandIn>(plot.get());
        window->select(channel);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->replot();
        product.clearSent();
    }

    // Expected text for a band as the plot shows it, with Q passed through eqplot::clampQ as the
    // plot writes it.
    std::string labelText(int id) {
        BqfItem* b = plot->findBqfItem(id);
        return bandText(kOut1, id, b->enable, b->type, b->gain, eqplot::clampQ(b->q), b->freq);
    }

private slots:
    void cleanup() {
        // The window holds the plot's pointer, so it goes first; the processor closes last.
        window.reset();
        plot.reset();
        product.close();
    }

    void ticksWriteOneMoreThanThereAreTicks_data() {
        QTest::addColumn<int>("ticks");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
    }

    // A press starts the pacing timer, each tick writes the band once, and the release writes once
    // more. With 3 ticks that is 4 texts; with none, only the release's 1.
    void ticksWriteOneMoreThanThereAreTicks() {
        QFETCH(int, ticks);
        open();
        showPlot();
        QTimer* timer = plot->transTimer();
        QPointF at = labelPixel(plot.get(), 17);
        press(plot.get(), at);
        QVERIFY(timer->isActive());
        for (int i = 1; i <= ticks; ++i) {
            // Every tick sees a new position, so each tick has a changed band to write.
            moveHeld(plot.get(), at + QPointF(3 * i, -7 * i));
            tick(timer);
        }
        moveHeld(plot.get(), at + QPointF(20, -30));
        release(plot.get(), at + QPointF(20, -30));
        QVERIFY(!timer->isActive());
        std::vector<std::string> bands = bandTexts(product);
        QCOMPARE(int(bands.size()), ticks + 1);
        QCOMPARE(QString::fromStdString(bands.back()), QString::fromStdString(labelText(17)));
        // The column shows what was written.
        BqfItem* b = plot->findBqfItem(17);
        // Read back through the product API, so the stored band must equal the marker's final gain
        // and frequency.
        Band stored = apiBand(0, 17);
        QCOMPARE(stored.gain, b->gain);
        QCOMPARE(stored.freq, b->freq);
    }

    // A press and release with no movement writes nothing, even when a tick fires while the button
    // is held, and the window is never told a band moved.
    void aClickWritesNothing() {
        open();
        showPlot();
        QPointF at = labelPixel(plot.get(), 17);
        press(plot.get(), at);
        tick(plot->transTimer());
        release(plot.get(), at);
        QVERIFY(bandTexts(product).empty());
        QCOMPARE(window->bqfMoved, 0);
    }

    void qEditAfterAClickIsWritten_data() {
        QTest::addColumn<bool>("byWheel");
        QTest::newRow("handle drag") << false;
        QTest::newRow("Ctrl+wheel") << true;
    }

    // Q edited after a bare click must still be written. The wheel writes once. The handle drag
    // writes once on its tick and once on release, hence 1 against 2.
    void qEditAfterAClickIsWritten() {
        QFETCH(bool, byWheel);
        open();
        showPlot();
        QPointF at = labelPixel(plot.get(), 17);
        press(plot.get(), at);
        release(plot.get(), at);
        QVERIFY(bandTexts(product).empty());
        if (byWheel) {
            // Ctrl with the wheel changes Q of band 17, the band the click just picked, as the
            // check on its q below shows.
            wheel(plot.get(), pixelOf(plot.get(), 300, 10), 120, Qt::ControlModifier);
        } else {
            QPointF from = handleCentre(plot->rightQHandle());
            press(plot.get(), from);
            moveHeld(plot.get(), from + QPointF(40, 0));
            tick(plot->transTimer());
            release(plot.get(), from + QPointF(40, 0));
        }
        float q = plot->findBqfItem(17)->q;
        // 1.0 is the Q that open() stored, so any other value shows the edit took effect.
        QVERIFY(q != 1.0f);
        std::vector<std::string> bands = bandTexts(product);
        QCOMPARE(int(bands.size()), byWheel ? 1 : 2);
        QCOMPARE(QString::fromStdString(bands.back()), QString::fromStdString(labelText(17)));
        QCOMPARE(apiBand(0, 17).q, q);
    }

    void anEditAfterTheEqWentOffKeepsTheOtherBands_data() {
        QTest::addColumn<bool>("bypass");
        QTest::newRow("bypass button") << true;
        QTest::newRow("shown with the EQ off") << false;
    }

    // The EQ is off either through the bypass button or before the plot is shown. Dragging a
    // marker must switch it back on without any outEqRecovery command, report true through
    // si_bqf_recovery, and leave bands 10 and 24 as stored on the device, in the plot and in the
    // column.
    void anEditAfterTheEqWentOffKeepsTheOtherBands() {
        QFETCH(bool, bypass);
        open();
        // Band 10 carries gain 5, and band 24 is a type-0 band at gain 0; neither may be lost when
        // the EQ comes back.
        tdsp_audio_output_eq_set_bqf(0, 10, 1, 9, 160, 2.0f, 5.0f);
        tdsp_audio_output_eq_set_bqf(0, 24, 1, 0, 5000, 0.707f, 0.0f);  // an all-pass in use
        if (!bypass)
            tdsp_audio_output_eq_set_enable(0, 0);
        showPlot();
        if (bypass) {
            window->bypass(true);
            // Under bypass the marker is drawn at gain 0 whatever its stored gain.
            QCOMPARE(plot->findBqfItem(10)->position->coords().y(), 0.0);
        }
        QCOMPARE(apiEqEnable(0), 0);
        product.clearSent();
        QSignalSpy recovery(plot.get(), &CustomEqPlot::si_bqf_recovery);
        // Moves band 17 to about 1000, 3, so its gain is checked near 3 within 0.2 further down.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 1000, 3));

        QVERIFY(product.commands("outEqRecovery").empty());
        QCOMPARE(apiEqEnable(0), 1);
        QCOMPARE(recovery.last().at(0).toBool(), true);
        Band kept = apiBand(0, 10);
        QCOMPARE(kept.enable, 1);
        QCOMPARE(kept.gain, 5.0f);
        // deviceBand reads the frames the processor received, while apiBand reads the product API,
        // so both paths are checked.
        Band onDevice = deviceBand(product, 0, 10);
        QCOMPARE(onDevice.enable, 1);
        QCOMPARE(onDevice.gain, 5.0f);
        QCOMPARE(deviceBand(product, 0, 24).enable, 1);
        QCOMPARE(plot->findBqfItem(10)->position->coords().y(), 5.0);
        QCOMPARE(window->columns[10]->findChild<QDoubleSpinBox*>("gainDoublespin")->value(), 5.0);
        QVERIFY(std::fabs(plot->findBqfItem(17)->gain - 3.0f) < 0.2f);
        QVERIFY(maxDifference(plot->currentChannelGraph(), referenceLine(0)) < 1e-4);
    }

    void aReShowAfterAnAutoOffDrawsTheStoredBands_data() {
        QTest::addColumn<bool>("musicEffect");
        QTest::newRow("music effect 1") << true;
        QTest::newRow("bands raised through the API") << false;
    }

    // Dragging band 17 to gain 0 leaves no audible band, and the EQ goes off by itself. After it
    // comes back through music effect 1, or through a raised band 20 and the switch, selecting the
    // channel again must draw the stored bands.
    void aReShowAfterAnAutoOffDrawsTheStoredBands() {
        QFETCH(bool, musicEffect);
        open();
        showPlot();
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 1000, 0));
        QCOMPARE(apiEqEnable(0), 0);
        if (musicEffect) {
            QCOMPARE(tdsp_audio_music_effect_set(1), 0);
        } else {
            tdsp_audio_output_eq_set_bqf(0, 20, 1, 9, 2000, 1.0f, 8.0f);
            tdsp_audio_output_eq_set_enable(0, 1);
        }
        QCOMPARE(apiEqEnable(0), 1);
        window->select(0);
        ChannelGraph* graph = plot->currentChannelGraph();
        // A peak above 1 shows the curve is not drawn flat.
        QVERIFY(peakOf(graph) > 1.0);
        QVERIFY(maxDifference(graph, referenceLine(0)) < 1e-4);
    }

    void aClickLeavesTheLowPassInPlace() {
        open();
        tdsp_audio_output_hpf_set(0, 1, 0, 100, 3);
        tdsp_audio_output_lpf_set(0, 1, 0, 5000, 3);
        showPlot();
        // The press lands a few pixels off the low-pass label; without movement, it must not shift
        // the filter off 5000.
        QPointF at = labelPixel(plot.get(), 31) + QPointF(6, 4);
        press(plot.get(), at);
        release(plot.get(), at);
        int en = 0, func = 0, slope = 0;
        float freq = 0;
        tdsp_audio_output_lpf_get(0, &en, &func, &freq, &slope);
        QCOMPARE(freq, 5000.0f);
        QCOMPARE(plot->findBqfItem(31)->position->coords().x(), 5000.0);
        // Every text sent to an _LPF node must still carry 5000.0; the loop passes when none was
        // sent.
        for (const std::string& text : product.nodeTexts("_LPF"))
            QVERIFY2(text.find("5000.0") != std::string::npos, text.c_str());
    }

    void jointPartnerFollows() {
        open();
        // Outputs 0 and 1 get speaker settings 1 and 2 before joint mode 1 is switched on, and the
        // read-back confirms the mode.
        QCOMPARE(tdsp_audio_output_speaker_set(0, 1, 0), 0);
        QCOMPARE(tdsp_audio_output_speaker_set(1, 2, 0), 0);
        QCOMPARE(tdsp_output_joint_set(1), 0);
        int mode = 0;
        QCOMPARE(tdsp_output_joint_get(&mode), 0);
        QCOMPARE(mode, 1);
        showPlot();
        // Makes sure channel 1 has a graph, so its line can be compared after the edit on channel
        // 0.
        ChannelGraph* partner = plot->ensureChannelGraph(1);
        QVERIFY(partner);
        product.clearSent();
        // Drags band 17 to 2500, 9; the partner's graph must then match its own reference and peak
        // above 8.
        drag(plot.get(), labelPixel(plot.get(), 17), pixelOf(plot.get(), 2500, 9));
        QVERIFY(maxDifference(partner, referenceLine(1)) < 1e-4);
        QVERIFY(maxDifference(plot->currentChannelGraph(), referenceLine(0)) < 1e-4);
        QVERIFY(peakOf(partner) > 8.0);
        bool first = false, second = false;
        for (const std::string& t : bandTexts(product)) {
            // rfind with position 0 is a prefix test. Both outputs' PEQ nodes must receive band
            // 17.
            first = first || t.rfind("CPU_0:Out1_PEQ,1,17,", 0) == 0;
            second = second || t.rfind("CPU_0:Out2_PEQ,1,17,", 0) == 0;
        }
        QVERIFY(first && second);
    }

    // A hold whose release never reaches the held widget still ends. A modal
    // dialog (the release lands on the blocked window), hiding or disabling
    // the widget cut it with nothing more written; a button that comes up
    // elsewhere ends it as its release would, the shown band written once.
    void aHoldWithoutItsReleaseEnds_data() {
        // Eight rows: the band column and the plot marker, each under the four cuts. The cut index
        // follows the order of cuts, which the test's enum repeats.
        QTest::addColumn<bool>("onColumn");
        QTest::addColumn<int>("cut");
        const char* const cuts[] = {"modal dialog", "hidden", "disabled", "released elsewhere"};
        for (int cut = 0; cut < 4; ++cut) {
            QTest::newRow(qPrintable(QString("band column, %1").arg(cuts[cut]))) << true << cut;
            QTest::newRow(qPrintable(QString("plot marker, %1").arg(cuts[cut]))) << false << cut;
        }
    }

    void aHoldWithoutItsReleaseEnds() {
        // Same order as the cuts array in the data function, so the fetched int selects the case.
        enum { Modal, Hidden, Disabled, ReleasedElsewhere };
        QFETCH(bool, onColumn);
        QFETCH(int, cut);
        open();
        showPlot();
        // A second top-level window at x 1200, away from the plot, to receive a release that
        // misses the held widget.
        QWidget elsewhere;
        elsewhere.setGeometry(1200, 0, 100, 100);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        EqCtrlWidget* column = window->columns[17].get();
        QWidget* held = plot.get();
        QTimer* timer = plot->transTimer();
        // By default the hold is on band 17's plot marker, moving 20 right and 30 up.
        QPoint at = labelPixel(plot.get(), 17).toPoint(), to = at + QPoint(20, -30);
        if (onColumn) {
            column->show();
            QVERIFY(QTest::qWaitForWindowExposed(column));
            auto* slider = column->findChild<QSlider*>("verticalSlider");
            // For the column, the press is on the slider handle mapped into column coordinates,
            // the move goes 20 up, and the column's own timer paces the writes.
            at = slider->mapTo(column, sliderHandle(slider));
            to = at - QPoint(0, 20);
            held = column;
            timer = column->findChild<QTimer*>();
        }
        // Press and move as the window system delivers them, so that the
        // application knows the button is down.
        QWindow* win = held->windowHandle();
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(win, to);
        QVERIFY(timer->isActive());
        // Waits until the hold has written at least once, then clears, so only writes after the
        // cut are counted.
        QTRY_VERIFY(!bandTexts(product).empty());
        product.clearSent();

        if (cut == Modal) {
            // The driver runs once the modal dialog is up: the release goes to the now-blocked
            // window, and accept lets exec return.
            tvtest::ModalDriver driver([&](QWidget* modal) {
                QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, to);
                static_cast<QDialog*>(modal)->accept();
            });
            QDialog dialog;
            dialog.exec();
            QVERIFY(driver.wait());
        } else if (cut == Hidden) {
            held->hide();
        } else if (cut == Disabled) {
            held->setEnabled(false);
        } else {
            QTest::mouseRelease(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        }
        if (cut == ReleasedElsewhere)  // the next tick finds the button up
            QTRY_VERIFY(!timer->isActive());
        // Four intervals give any leftover tick time to fire and write.
        QTest::qWait(4 * timer->interval());
        std::vector<std::string> bands = bandTexts(product);
        // Only a release elsewhere writes, once; the other cuts end the hold with nothing more
        // written.
        QCOMPARE(int(bands.size()), cut == ReleasedElsewhere ? 1 : 0);
        QVERIFY(!timer->isActive());
        // The device keeps the band as shown.
        BqfItem* b = plot->findBqfItem(17);
        Band stored = apiBand(0, 17);
        QCOMPARE(stored.gain, b->gain);
        QCOMPARE(stored.freq, b->freq);
        if (!bands.empty())
            QCOMPARE(QString::fromStdString(bands.back()), QString::fromStdString(labelText(17)));
        if (cut == Modal && !onColumn) {
            // The marker let go: a move without a button drags nothing.
            QPointF before = b->position->coords();
            // A buttonless move over the window must leave the marker where it was.
            QTest::mouseMove(win, to + QPoint(40, 40));
            QCOMPARE(b->position->coords(), before);
        }
        // Hidden and disabled cuts leave the button down as the window system sees it; this
        // release brings it up for the tests that follow.
        if (cut == Hidden || cut == Disabled)
            QTest::mouseRelease(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    }

    // A stored Q outside the edit range is drawn with the Q a drag writes.
    void anOutOfRangeStoredQIsDrawnAsWritten_data() {
        // Per row, the Q stored on the device and the Q the plot holds, draws and writes for it.
        QTest::addColumn<float>("stored");
        QTest::addColumn<float>("held");
        QTest::newRow("0.1 draws as 0.404") << 0.1f << 0.404f;
        QTest::newRow("40 draws as 28.852") << 40.0f << 28.852f;
    }

    void anOutOfRangeStoredQIsDrawnAsWritten() {
        QFETCH(float, stored);
        QFETCH(float, held);
        open();
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, stored, 6.0f);
        showPlot();
        ChannelGraph* graph = plot->currentChannelGraph();
        // Reference lines with band 17 at the held Q and at the stored Q. They must differ by more
        // than 0.5 so the check can tell which one the plot draws.
        const std::vector<double> asHeld = referenceLine(0, 17, held), asStored = referenceLine(0);
        double apart = 0;
        for (size_t i = 0; i < asHeld.size(); ++i)
            apart = std::max(apart, std::fabs(asHeld[i] - asStored[i]));
        QVERIFY2(apart > 0.5, "the two Qs must draw curves apart");
        QVERIFY2(maxDifference(graph, asHeld) < 1e-4,
                 qPrintable(QString::number(maxDifference(graph, asHeld))));
        QCOMPARE(plot->findBqfItem(17)->q, held);

        QPointF at = labelPixel(plot.get(), 17);
        // After the drag writes the held Q, the device stores it, so the reference built from
        // stored values matches the plot again.
        drag(plot.get(), at, at + QPointF(20, -30));
        std::vector<std::string> bands = bandTexts(product);
        QVERIFY(!bands.empty());
        BqfItem* b = plot->findBqfItem(17);
        QCOMPARE(QString::fromStdString(bands.back()),
                 QString::fromStdString(bandText(kOut1, 17, b->enable, b->type, b->gain, held, b->freq)));
        QCOMPARE(apiBand(0, 17).q, held);
        QVERIFY(maxDifference(plot->currentChannelGraph(), referenceLine(0)) < 1e-4);
    }

    void columnInStepWithThePlot() {
        open();
        showPlot();
        EqCtrlWidget* column = window->columns[17].get();
        auto* gain = column->findChild<QDoubleSpinBox*>("gainDoublespin");
        auto* slider = column->findChild<QSlider*>("verticalSlider");
        QCOMPARE(gain->value(), 6.0);
        column->show();
        QVERIFY(QTest::qWaitForWindowExposed(column));

        // A typed gain moves the marker and is written at once.
        gain->setValue(-4.0);
        // A typed gain of -4 moves the marker to 1000, -4, is written as one text and selects band
        // 17.
        QCOMPARE(plot->findBqfItem(17)->position->coords(), QPointF(1000, -4));
        QCOMPARE(bandTexts(product), std::vector<std::string>{bandText(kOut1, 17, 1, 9, -4.0, 1.0, 1000.0)});
        QCOMPARE(plot->selectedBqfItem(), plot->findBqfItem(17));

        // A held slider previews; its ticks and the release write.
        product.clearSent();
        QPoint at = sliderHandle(slider);
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
        // While the slider is held, value 50 shows as gain 5 on the plot but writes nothing until
        // a tick.
        slider->setValue(50);
        QCOMPARE(plot->findBqfItem(17)->position->coords(), QPointF(1000, 5));
        QVERIFY(bandTexts(product).empty());
        tick(column->findChild<QTimer*>());
        QCOMPARE(bandTexts(product).size(), size_t(1));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
        std::vector<std::string> bands = bandTexts(product);
        // One text from the tick and one from the release.
        QCOMPARE(bands.size(), size_t(2));
        QCOMPARE(QString::fromStdString(bands.back()),
                 QString::fromStdString(bandText(kOut1, 17, 1, 9, 5.0, 1.0, 1000.0)));
        QCOMPARE(apiBand(0, 17).gain, 5.0f);
    }

    void fifteenBands() {
        // QVA440 has 15 bands: markers 0 to 14 plus the crossovers 31 and 32 make 17.
        open("QVA440");
        // Band 5 at gain 7 lets the peak check exceed 6.5.
        tdsp_audio_output_eq_set_bqf(0, 5, 1, 9, 300, 1.5f, 7.0f);
        showPlot();
        int labels = 0;
        for (int id = 0; id < 33; ++id)
            labels += plot->findBqfItem(id) ? 1 : 0;
        QCOMPARE(labels, 17);
        QVERIFY(!plot->findBqfItem(15) && !plot->findBqfItem(30));
        QVERIFY(plot->findBqfItem(14) && plot->findBqfItem(31) && plot->findBqfItem(32));
        QVERIFY(maxDifference(plot->currentChannelGraph(), referenceLine(0)) < 1e-4);
        QVERIFY(peakOf(plot->currentChannelGraph()) > 6.5);
        // A column of a band the model does not have neither crashes nor writes.
        window->columns[20]->findChild<QDoubleSpinBox*>("gainDoublespin")->setValue(4.5);
        // Both update slots get band 20, which this model lacks; they must neither crash nor send
        // anything.
        plot->sl_update_curv_bqf(0, 20, 1, 9, 3000, 1.0f, 4.5f);
        plot->sl_ui_update_curv_bqf(0, 20, 1, 9, 3000, 1.0f, 4.5f);
        QVERIFY(bandTexts(product).empty());
        // Reloads and flat tests cover the 15 bands only.
        window->bypass(true);
        window->bypass(false);
        plot->reloadBqfFromDevice(0);
        QCOMPARE(labels, 17);
    }
};

TARVONDEL_GUI_TEST_MAIN(EqSyncTest)
#include "eqsync_test.moc"
