// Pictures of the response plot and a few band columns for `make screens`:
// channel 1 (index 0) with raised bands and its band 18 selected, channel 2
// behind it as a background curve. PNGs go to the folder in SCREENS_DIR.
#include <QHBoxLayout>

#include "../widgets/eqfixture.h"
#include "screens/screens.h"

using namespace eqtest;

class EqPlotScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    // Runs once, before any test slot.
    void initTestCase() { quietLibrary(); }

    void plotWithSelectedBand() {
        SimProduct product;
        QVERIFY(product.open("QVB540"));
        tdsp_audio_output_eq_set_enable(0, 1);
        // Channel 0 gets three enabled bands at indices 17, 8 and 26 plus high- and low-pass
        // filters. Channel 1 gets band 12, so both curves differ from flat.
        tdsp_audio_output_eq_set_bqf(0, 17, 1, 9, 1000, 1.0f, 6.0f);
        tdsp_audio_output_eq_set_bqf(0, 8, 1, 9, 125, 2.0f, -5.0f);
        tdsp_audio_output_eq_set_bqf(0, 26, 1, 8, 8000, 0.707f, 4.0f);
        tdsp_audio_output_hpf_set(0, 1, 2, 60, 3);
        tdsp_audio_output_lpf_set(0, 1, 2, 16000, 3);
        tdsp_audio_output_eq_set_enable(1, 1);
        tdsp_audio_output_eq_set_bqf(1, 12, 1, 9, 315, 1.5f, 8.0f);

        CustomEqPlot plot;
        plot.resize(1000, 400);
        // select(0) makes channel 0 current, and ensureChannelGraph(1) adds channel 1 as a second
        // curve.
        WindowStandIn window(&plot);
        window.select(0);
        plot.ensureChannelGraph(1);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.replot();
        // Selects band index 17 of channel 0, the band raised by 6 dB above, then replots so the
        // mark shows.
        plot.sl_bqfItem_selected(0, 17);
        plot.replot();
        QVERIFY(tvtest::savePicture(plot.grab(), "eqplot.png"));

        QWidget strip;
        auto* layout = new QHBoxLayout(&strip);
        layout->setContentsMargins(4, 4, 4, 4);
        for (int id : {7, 8, 9, 16, 17, 18, 25, 26}) {
            EqCtrlWidget* column = window.columns[id].get();
            column->setParent(&strip);
            layout->addWidget(column);
        }
        // 36 pixels per column: 8 × 36 = 288 wide.
        strip.resize(8 * 36, 300);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QVERIFY(tvtest::savePicture(strip.grab(), "eqcolumns.png"));
        // Each column gets no parent again before the strip is destroyed. Otherwise the strip
        // would delete its children while window.columns still owns them.
        for (int id : {7, 8, 9, 16, 17, 18, 25, 26})
            window.columns[id]->setParent(nullptr);
    }
};

TARVONDEL_GUI_TEST_MAIN(EqPlotScreens)
#include "eqplot_screens.moc"
