// Pictures of the delay editor: QVA440 at 48 kHz (CH7 .. CH10 absent) and
// QVB540 at 96 kHz, each with a delay group, saved to SCREENS_DIR.
#include "screens/screens.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/delaydlg.h"

class DelayDlgScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    void editor_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("file");
        QTest::newRow("48 kHz") << "QVA440"
                                << "delay_editor_48k_group.png";
        QTest::newRow("96 kHz") << "QVB540"
                                << "delay_editor_96k_group.png";
    }

    void editor() {
        QFETCH(QString, model);
        QFETCH(QString, file);
        tvtest::Product product(model);
        QVERIFY(product.isOpen());
        // CH1, CH2 and CH4 in group 1, CH3 in group 2, the others in none.
        const float seconds[] = {0.0025f, 0.004f, 0.0012f, 0.0065f, 0.0f, 0.0105f, 0.0f, 0.0f, 0.002f, 0.02f};
        for (int i = 0; i < 10; ++i)
            tdsp_audio_output_delay_set(i, seconds[i]);
        g_delayGroups = QVector<int>{1, 1, 2, 1, 0, 0, 0, 0, 0, 0};
        auto* dlg = new DelayDlg(nullptr);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QVERIFY(tvtest::savePicture(dlg->grab(), file));
        delete dlg;
        g_delayGroups = QVector<int>(10, 0);
    }
};

TARVONDEL_GUI_TEST_MAIN(DelayDlgScreens)
#include "delaydlg_screens.moc"
