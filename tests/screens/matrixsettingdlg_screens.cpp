// Pictures of the mixer on a QVB540: the high-level source (8 inputs x 10
// outputs) and AUX (left and right), saved to SCREENS_DIR.
#include "screens/screens.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_matrix.h"
#include "widgets/matrixsettingdlg.h"

class MatrixSettingDlgScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    void mixer_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("file");
        QTest::newRow("high level") << 3 << "mixer_high_level.png";
        QTest::newRow("AUX") << 1 << "mixer_aux.png";
    }

    void mixer() {
        QFETCH(int, source);
        QFETCH(QString, file);
        tvtest::Product product(QStringLiteral("QVB540"));
        QVERIFY(product.isOpen());
        // A few levels and one cell switched off, so the picture shows all states.
        tdsp_set_matrix(source, 0, 2, 1, 50);
        tdsp_set_matrix(source, 1, 3, 1, 75);
        tdsp_set_matrix(source, 0, 4, 0, 60);
        tdsp_set_matrix(source, 1, 9, 1, 25);
        int saved = g_inputSource;
        g_inputSource = source;
        auto* dlg = new MatrixSettingDlg(nullptr);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QVERIFY(tvtest::savePicture(dlg->grab(), file));
        delete dlg;
        g_inputSource = saved;
    }
};

TARVONDEL_GUI_TEST_MAIN(MatrixSettingDlgScreens)
#include "matrixsettingdlg_screens.moc"
