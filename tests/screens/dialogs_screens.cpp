// Pictures of the maintenance dialogs on a simulated QVB540: the firmware
// upgrade during a run and after a retry, the about box and every settings
// dialog, saved to SCREENS_DIR.
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include "dialogs/aboutdlg.h"
#include "dialogs/bootdefaultsourcedlg.h"
#include "dialogs/inputvoldlg.h"
#include "dialogs/noisegatedlg.h"
#include "dialogs/poweron_offdlg.h"
#include "dialogs/powersavedlg.h"
#include "dialogs/reversesourcedlg.h"
#include "dialogs/srcattenuationdlg.h"
#include "dialogs/upgradedlg.h"
#include "screens/screens.h"
#include "shell/appdata.h"
#include "sim/firmware_container.h"
#include "sonarith/flow_file.h"
#include "sonarith/product/car_audio/tdsp_sys.h"

namespace {

// Shows the widget, waits until the window system has exposed it and then grabs it. Returns false
// when the window is never exposed, and otherwise whatever savePicture gives, which is false for a
// null image or a failed PNG write.
bool save(QWidget* widget, const QString& name) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    // A widget just shown or hidden asks its layout to run later, before the
    // next paint the user would see: let it run before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // grab() renders only the widget's own contents, so no window frame appears in these pictures.
    return tvtest::savePicture(widget->grab(), name);
}

}  // namespace

class DialogsScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    // Builds a firmware file of three images, loads it into the upgrade dialog and ticks every
    // row. Pictures are taken when loaded, while running, after the run and after a retry of the
    // refused row.
    void upgrade() {
        tvtest::Product product;
        product.setConnected(true);
        product.car().replyWith("version", "version=DSP: QVB540_V1.0.7\nBT: 2.3.1\nLINE: 1.4");
        // Changed for this test only, and put back to 0 at the end so later tests start from 0.
        flow_set_ota_poll_interval(40);
        product.car().edit([](sim::CarAudioState& s) {
            // The list is replaced, not appended to: a hundred progress reports, 1 to 100.
            s.otaPercents.clear();
            for (int p = 1; p <= 100; ++p)
                s.otaPercents.push_back(p);
        });
        std::vector<fwbin::Image> images = {{1, 0x0204, fwbin::pattern(3000, 1)},
                                            {3, 0x0103, fwbin::pattern(2000, 2)},
                                            {0, 0x0108, fwbin::pattern(4000, 3)}};
        fwbin::Bytes file = fwbin::container(images);
        QString path = tvtest::tempPath("QVB540_firmware.bin");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Writes the container bytes as they are; the dialog reads them back from this path.
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
        out.close();
        auto* dlg = new UpgradeDlg;
        QPointer<UpgradeDlg> guard(dlg);
        dlg->setFirmwarePath(path);
        TV_FIND(table, QTableWidget, dlg, "tableWidget");
        TV_FIND(upgradeBtn, QPushButton, dlg, "upgradeBtn");
        QVERIFY(save(dlg, "upgrade_loaded.png"));
        // Column 0 of each of the three rows holds a checkbox, and all three are ticked so every
        // image is sent.
        for (int r = 0; r < 3; ++r)
            table->cellWidget(r, 0)->findChild<QCheckBox*>()->setChecked(true);
        // LINE's transfer is refused, so its row offers a retry.
        product.car().failFileRecord(3 + 12 + 1, 0xFD);
        upgradeBtn->click();
        // Waits up to 20 s until the third row's column-4 button carries the label compared here.
        QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<QPushButton*>(table->cellWidget(2, 4))->text(),
                                  QStringLiteral("正在升级"), 20000);
        // Another 800 ms passes so the picture shows the run under way.
        QTest::qWait(800);
        QVERIFY(save(dlg, "upgrade_running.png"));
        // One last report of 100 replaces what is left of the list, so the remaining transfers end
        // at once.
        product.car().edit([](sim::CarAudioState& s) { s.otaPercents = {100}; });
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isUpgrading(), 30000);
        QVERIFY(save(dlg, "upgrade_after_run.png"));
        auto* retry = qobject_cast<QPushButton*>(table->cellWidget(1, 4));
        // The retry runs only when the button is enabled; a fourth picture is saved either way.
        if (retry->isEnabled()) {
            product.car().edit([](sim::CarAudioState& s) { s.otaPercents = {100}; });
            retry->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->isUpgrading(), 30000);
        }
        QVERIFY(save(dlg, "upgrade_after_retry.png"));
        delete dlg;
        flow_set_ota_poll_interval(0);
    }

    void about() {
        tvtest::Product product;
        // The simulated product and AppData are both marked connected for the first picture. A new
        // dialog is built after the flag is cleared, for the second picture.
        product.setConnected(true);
        AppData::setConnected(true);
        auto* dlg = new AboutDlg;
        QVERIFY(save(dlg, "about_connected.png"));
        delete dlg;
        AppData::setConnected(false);
        dlg = new AboutDlg;
        QVERIFY(save(dlg, "about_unconnected.png"));
        delete dlg;
    }

    // The noise-gate and power-save values are written into the product before it is connected and
    // before any dialog is built.
    void settings() {
        tvtest::Product product;
        tdsp_dev_sys_set_noisegate(7);
        tdsp_dev_sys_set_powersave(1, 120);
        product.setConnected(true);
        // Each dialog is a temporary that lives until the end of its full expression, so it is
        // destroyed right after its picture is saved.
        QVERIFY(save(std::make_unique<InputVolDlg>().get(), "settings_input_volume.png"));
        QVERIFY(save(std::make_unique<NoisegateDlg>().get(), "settings_noise_gate.png"));
        QVERIFY(save(std::make_unique<BootDefaultSourceDlg>().get(), "settings_boot_source.png"));
        QVERIFY(save(std::make_unique<SRCattenuationDlg>().get(), "settings_attenuation.png"));
        QVERIFY(save(std::make_unique<ReverseSourceDlg>().get(), "settings_reverse_source.png"));
        QVERIFY(save(std::make_unique<PowerOn_OffDlg>().get(), "settings_power_delays.png"));
        QVERIFY(save(std::make_unique<PowerSaveDlg>().get(), "settings_power_save.png"));
    }
};

TARVONDEL_GUI_TEST_MAIN(DialogsScreens)
#include "dialogs_screens.moc"
