// The about box and the input, source and power settings dialogs against the
// product API over a simulated processor: what they show, and the exact
// command each change sends.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "dialogs/aboutdlg.h"
#include "dialogs/bootdefaultsourcedlg.h"
#include "dialogs/inputvoldlg.h"
#include "dialogs/noisegatedlg.h"
#include "dialogs/poweron_offdlg.h"
#include "dialogs/powersavedlg.h"
#include "dialogs/reversesourcedlg.h"
#include "dialogs/srcattenuationdlg.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_sys.h"

namespace {

// Returns the car's write log without the entries that start with "prefix=2;shakehand". rfind(s,
// 0) == 0 is a starts-with test. What is left is only what a dialog sent.
QStringList setsOf(sim::CarAudio& car) {
    QStringList out;
    for (const std::string& s : car.sets())
        if (s.rfind("prefix=2;shakehand", 0) != 0)
            out << QString::fromStdString(s);
    return out;
}

}  // namespace

class SettingsDlgsTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // aboutBox sets the global connected flag, so it is cleared after every test.
    void cleanup() { AppData::setConnected(false); }

    // Inputs use the layout of the C __DATE__ and __TIME__ macros, with a day padded by a space.
    // The output is yyyyMMddhhmmss, for example "Sep  7 2023" and "01:02:03" give 20230907010203.
    void buildVersionString_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("version");
        QTest::newRow("day padded with a space") << "Sep  7 2023"
                                                 << "01:02:03"
                                                 << "20230907010203";
        QTest::newRow("December") << "Dec 31 1999"
                                  << "23:59:59"
                                  << "19991231235959";
        QTest::newRow("January, midnight") << "Jan  1 2024"
                                           << "00:00:00"
                                           << "20240101000000";
        QTest::newRow("two-digit day") << "Sep 27 2023"
                                       << "11:12:51"
                                       << "20230927111251";
    }

    void buildVersionString() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, version);
        QCOMPARE(::buildVersionString(date, time), version);
    }

    void aboutBox_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");
        QString v127(127, QLatin1Char('v'));
        // Unconnected, the line shows a fixed text that differs from the simulated model QVB540.
        QTest::newRow("unconnected") << false << false << ""
                                     << "设备版本信息：QVXS960E";
        QTest::newRow("connected") << true << false << "QVB540_V1.0.7"
                                   << "设备版本信息：QVB540_V1.0.7";
        // 127 characters are shown whole, with no cut.
        QTest::newRow("127 characters whole") << true << false << v127 << "设备版本信息：" + v127;
        // A processor that does not answer produces the failure text instead of a version.
        QTest::newRow("silent processor") << true << true << ""
                                          << "设备版本信息：获取设备版本失败";
    }

    void aboutBox() {
        QFETCH(bool, connected);
        QFETCH(bool, silent);
        QFETCH(QString, version);
        QFETCH(QString, line);
        tvtest::Product product("QVB540", 300);
        product.setConnected(connected);
        AppData::setConnected(connected);
        if (!version.isEmpty())
            product.car().edit([&](sim::CarAudioState& s) { s.version = version.toStdString(); });
        product.car().processor().setSilent(silent);
        auto* dlg = new AboutDlg;
        QPointer<AboutDlg> guard(dlg);
        TV_FIND(label, QLabel, dlg, "label");
        TV_FIND(label2, QLabel, dlg, "label_2");
        QCOMPARE(dlg->windowTitle(), QStringLiteral("关于"));
        QVERIFY(label->text().startsWith(QStringLiteral("软件版本信息：")));
        // A 7-character prefix plus the 14 digits from buildVersionString.
        QCOMPARE(label->text().size(), 7 + 14);
        QCOMPARE(label2->text(), line);
        // Plain text, so a version string from the device is shown literally and not read as
        // markup.
        QCOMPARE(label2->textFormat(), Qt::PlainText);
        QCOMPARE(dlg->size(), QSize(300, 120));
        // The driver rejects the dialog once exec() has shown it; the dialog then deletes itself,
        // which the guard checks.
        tvtest::ModalDriver driver = tvtest::rejectNextModal();
        dlg->exec();
        QVERIFY(driver.wait());
        QTRY_VERIFY(guard.isNull());
        product.car().processor().setSilent(false);
    }

    void inputVolumes() {
        tvtest::Product product;
        InputVolDlg before;
        TV_FIND(coax, QSlider, &before, "coaxSlider");
        TV_FIND(usb, QSlider, &before, "usbSlider");
        TV_FIND(bt, QSlider, &before, "btSlider");
        TV_FIND(coaxLab, QLabel, &before, "coaxVolLab");
        // Before connecting, the sliders show defaults of 15, 15 and 50, and nothing is sent.
        QCOMPARE((QList<int>{coax->value(), usb->value(), bt->value()}), (QList<int>{15, 15, 50}));
        QCOMPARE(coaxLab->text(), QStringLiteral("15"));

        product.setConnected(true);
        product.car().clearLog();
        coax->setValue(20);
        usb->setValue(3);
        bt->setValue(44);
        // Each setValue sends one write at once, with channel numbers 5, 6 and 2 for coax, USB and
        // Bluetooth.
        QCOMPARE(setsOf(product.car()),
                 (QStringList{"prefix=2;inVol=5&20", "prefix=2;inVol=6&3", "prefix=2;inVol=2&44"}));
        QCOMPARE(coaxLab->text(), QStringLiteral("20"));
        product.car().refuse("inVol", -5);
        bt->setValue(10);
        // The refused write puts the slider back to its last accepted value, and the label keeps
        // it too.
        QCOMPARE(bt->value(), 44);
        TV_FIND(btLab, QLabel, &before, "btVolLab");
        QCOMPARE(btLab->text(), QStringLiteral("44"));
    }

    // On opening, the dialog writes the cached gate value back once when it is 7. It does not
    // write when the value is 0 or 25.
    void noiseGate_data() {
        QTest::addColumn<int>("cached");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("0 writes nothing") << 0 << QStringList{};
        QTest::newRow("7 written back once") << 7 << QStringList{"prefix=2;noisegt=7"};
        QTest::newRow("outside 0..20 not written") << 25 << QStringList{};
    }

    void noiseGate() {
        QFETCH(int, cached);
        QFETCH(QStringList, sent);
        tvtest::Product product;
        tdsp_dev_sys_set_noisegate(cached);
        product.setConnected(true);
        product.car().clearLog();
        NoisegateDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("噪音门"));
        QCOMPARE(setsOf(product.car()), sent);
        TV_FIND(spin, QSpinBox, &dlg, "spinBox");
        product.car().refuse("noisegt", -5);
        spin->setValue(12);
        int kept = 0;
        tdsp_dev_sys_get_noisegate(&kept);
        // After a refused write, the spin box shows the cached value clamped to 0..20 instead of
        // the 12 that was set.
        QCOMPARE(spin->value(), qBound(0, kept, 20));
    }

    // Cached source 2 shows as AUX, and opening the dialog sends nothing.
    void bootSource() {
        tvtest::Product product;
        tdsp_dev_sys_set_default_source(2);
        product.setConnected(true);
        product.car().clearLog();
        BootDefaultSourceDlg dlg;
        TV_FIND(combo, QComboBox, &dlg, "comboBox");
        QCOMPARE(combo->currentText(), QStringLiteral("AUX"));
        QCOMPARE(setsOf(product.car()), QStringList());
        combo->setCurrentIndex(5);
        combo->setCurrentIndex(3);
        // Combo indexes are not source codes: index 5 sends 0, and index 3 sends 5.
        QCOMPARE(setsOf(product.car()), (QStringList{"prefix=2;defaultInSrc=0", "prefix=2;defaultInSrc=5"}));
        product.car().refuse("defaultInSrc", -5);
        combo->setCurrentIndex(4);
        // After the refused write, the box returns to the last accepted choice, index 3.
        QCOMPARE(combo->currentText(), QStringLiteral("同轴"));
    }

    void attenuation() {
        tvtest::Product product;
        product.setConnected(true);
        product.car().clearLog();
        SRCattenuationDlg dlg;
        TV_FIND(slider, QSlider, &dlg, "horizontalSlider");
        TV_FIND(value, QLabel, &dlg, "label_2");
        QCOMPARE(value->text(), QStringLiteral("50"));
        // The label follows the slider, and each move sends one write.
        slider->setValue(37);
        QCOMPARE(value->text(), QStringLiteral("37"));
        QCOMPARE(setsOf(product.car()), (QStringList{"prefix=2;mainSrcDecay=37"}));
        product.car().refuse("mainSrcDecay", -5);
        slider->setValue(80);
        // A refused write puts both the slider and the label back to 37.
        QCOMPARE(slider->value(), 37);
        QCOMPARE(value->text(), QStringLiteral("37"));
    }

    // The entry list depends on the product's model. With no product at all, only the two outer
    // entries remain.
    void reverseSource_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("API closed") << "" << QStringList{"空", "AUX"};
        QTest::newRow("QVA440") << "QVA440" << QStringList{"空", "高电平1/ 2", "高电平3/ 4", "AUX"};
        QTest::newRow("QVB540") << "QVB540" << QStringList{"空",         "高电平1/ 2", "高电平3/ 4",
                                                           "高电平5/ 6", "高电平7/ 8", "AUX"};
    }

    void reverseSource() {
        QFETCH(QString, model);
        QFETCH(QStringList, entries);
        // Left empty for the "API closed" row, so no product exists there.
        std::unique_ptr<tvtest::Product> product;
        if (!model.isEmpty()) {
            product = std::make_unique<tvtest::Product>(model);
            product->setConnected(true);
            product->car().clearLog();
        }
        ReverseSourceDlg dlg;
        TV_FIND(combo, QComboBox, &dlg, "comboBox");
        TV_FIND(button, QPushButton, &dlg, "pushButton");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, entries);
        QCOMPARE(button->text(), QStringLiteral("OFF"));
        QCOMPARE(dlg.sourceCode(), 0);
        combo->setCurrentIndex(combo->count() - 1);
        // The last entry, AUX, has code 9 whatever the number of pairs, while index 2 has code 2.
        QCOMPARE(dlg.sourceCode(), 9);
        // Only lists with more than three entries have a pair at index 2.
        if (combo->count() > 3) {
            combo->setCurrentIndex(2);
            QCOMPARE(dlg.sourceCode(), 2);
        }
        button->click();
        QCOMPARE(button->text(), QStringLiteral("ON"));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("OFF"));
        if (product)
            QCOMPARE(setsOf(product->car()), QStringList());
    }

    // Delays are in tenths of a second: 2 shows as 0.2 and 100 as 10. Values not in the list of
    // 24, such as 0, 7 and 120, show the first entry, 0.1.
    void powerDelaysShown_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("stopText");
        QTest::newRow("defaults") << 2 << 15 << "0.2"
                                  << "1.5";
        QTest::newRow("0 and 7 not in the list") << 0 << 7 << "0.1"
                                                 << "0.1";
        QTest::newRow("120 not in the list, 100") << 120 << 100 << "0.1"
                                                  << "10";
    }

    void powerDelaysShown() {
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(QString, startText);
        QFETCH(QString, stopText);
        tvtest::Product product;
        tdsp_dev_sys_set_startup_delay(0, start);
        tdsp_dev_sys_set_shutdown_delay(1, stop);
        product.setConnected(true);
        product.car().clearLog();
        PowerOn_OffDlg dlg;
        TV_FIND(startBox, QComboBox, &dlg, "comboBox");
        TV_FIND(stopBox, QComboBox, &dlg, "comboBox_2");
        QCOMPARE(startBox->currentText(), startText);
        QCOMPARE(stopBox->currentText(), stopText);
        QCOMPARE(startBox->count(), 24);
        QCOMPARE(setsOf(product.car()), QStringList());
    }

    void powerDelaysWritten() {
        // Mirrors the 24 combo entries in order, so index i must send tenths[i].
        const QList<int> tenths = {1,  2,  3,  4,  5,  10, 15, 20, 25, 30, 35, 40,
                                   45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
        tvtest::Product product;
        product.setConnected(true);
        PowerOn_OffDlg dlg;
        TV_FIND(startBox, QComboBox, &dlg, "comboBox");
        TV_FIND(stopBox, QComboBox, &dlg, "comboBox_2");
        product.car().clearLog();
        QStringList expected;
        // Each index change sends one startup and one shutdown write, 48 writes in all.
        for (int i = 23; i >= 0; --i) {
            startBox->setCurrentIndex(i);
            stopBox->setCurrentIndex(i);
            expected << QStringLiteral("prefix=0;startupDelay=1&%1").arg(tenths[i])
                     << QStringLiteral("prefix=0;shutdownDelay=1&%1").arg(tenths[i]);
        }
        QCOMPARE(setsOf(product.car()), expected);
        // Refused: the box shows the cached 1 tenth ("0.1") again.
        product.car().refuse("startupDelay", -5);
        startBox->setCurrentIndex(9);
        // Index 0, 1 tenth, was the last accepted value, so the refused index 9 falls back to 0.1.
        QCOMPARE(startBox->currentText(), QStringLiteral("0.1"));
    }

    void powerSaveSwitch() {
        tvtest::Product product;
        product.setConnected(true);
        product.car().clearLog();
        PowerSaveDlg dlg;
        TV_FIND(button, QPushButton, &dlg, "pushButton");
        TV_FIND(slider, QSlider, &dlg, "horizontalSlider");
        TV_FIND(spin, QSpinBox, &dlg, "spinBox");
        QCOMPARE(button->text(), QStringLiteral("OFF"));
        // At first the button is checked yet reads OFF, the controls are disabled and the spin box
        // shows 0.
        QVERIFY(button->isChecked() && !slider->isEnabled() && !spin->isEnabled());
        QCOMPARE(spin->value(), 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("ON"));
        // Switching on starts at 10 and sends 1&10.
        QCOMPARE(spin->value(), 10);
        slider->setValue(250);
        QCOMPARE(spin->value(), 250);
        QTest::mouseClick(button, Qt::LeftButton);
        // Switching off shows 0 but sends 0&250, so the 250 is kept and comes back when the switch
        // turns on again.
        QCOMPARE(spin->value(), 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spin->value(), 250);
        QCOMPARE(setsOf(product.car()),
                 (QStringList{"prefix=0;powersave=1&10", "prefix=0;powersave=1&250",
                              "prefix=0;powersave=0&250", "prefix=0;powersave=1&250"}));
    }

    // A cached 5 is below the 10 that switching on uses, so it switches on at 10 rather than 5.
    void powerSaveBelowTenSwitchesOnAtTen() {
        tvtest::Product product;
        tdsp_dev_sys_set_powersave(0, 5);
        product.setConnected(true);
        product.car().clearLog();
        PowerSaveDlg dlg;
        TV_FIND(button, QPushButton, &dlg, "pushButton");
        TV_FIND(spin, QSpinBox, &dlg, "spinBox");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spin->value(), 10);
        QCOMPARE(setsOf(product.car()), (QStringList{"prefix=0;powersave=1&10"}));
    }

    // The range is 10..600 in steps of 1. Arrows or the wheel at a bound change and send nothing,
    // and Return sends the current value.
    void powerSaveKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("Up at 600") << 600 << int(Qt::Key_Up) << 600 << QStringList{};
        QTest::newRow("Down at 10") << 10 << int(Qt::Key_Down) << 10 << QStringList{};
        QTest::newRow("Up at 300") << 300 << int(Qt::Key_Up) << 301
                                   << QStringList{"prefix=0;powersave=1&301"};
        QTest::newRow("Down at 300") << 300 << int(Qt::Key_Down) << 299
                                     << QStringList{"prefix=0;powersave=1&299"};
        QTest::newRow("wheel forward at 600") << 600 << 1 << 600 << QStringList{};
        QTest::newRow("wheel back at 300") << 300 << -1 << 299 << QStringList{"prefix=0;powersave=1&299"};
        QTest::newRow("Return at 120")
            << 120 << int(Qt::Key_Return) << 120 << QStringList{"prefix=0;powersave=1&120"};
    }

    void powerSaveKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, shown);
        QFETCH(QStringList, sent);
        tvtest::Product product;
        tdsp_dev_sys_set_powersave(1, start);
        product.setConnected(true);
        product.car().clearLog();
        PowerSaveDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        TV_FIND(spin, QSpinBox, &dlg, "spinBox");
        TV_FIND(slider, QSlider, &dlg, "horizontalSlider");
        TV_FIND(button, QPushButton, &dlg, "pushButton");
        QCOMPARE(spin->value(), start);
        // 1 and -1 cannot collide with Qt key codes, so here the key column also gives the wheel
        // direction: 120 angle units is one notch.
        if (key == 1 || key == -1) {
            QWheelEvent wheel(QPointF(5, 5), spin->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120 * key),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        } else {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(spin, &press);
        }
        QCOMPARE(spin->value(), shown);
        QCOMPARE(slider->value(), shown);
        QCOMPARE(setsOf(product.car()), sent);
        if (key == Qt::Key_Return)
            QTRY_VERIFY(button->hasFocus());
    }

    // Space, Return and Escape sent straight to the switch neither toggle it nor close the dialog,
    // and nothing is written.
    void powerSaveButtonIgnoresKeys() {
        tvtest::Product product;
        product.setConnected(true);
        product.car().clearLog();
        auto* dlg = new PowerSaveDlg(nullptr);
        QPointer<PowerSaveDlg> guard(dlg);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        TV_FIND(button, QPushButton, dlg, "pushButton");
        for (int key : {int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
        }
        QVERIFY(dlg->isVisible());
        QCOMPARE(button->text(), QStringLiteral("OFF"));
        QCOMPARE(setsOf(product.car()), QStringList());
        dlg->close();
        // The close goes through delete-on-close, so the guard becomes null only later.
        QTRY_VERIFY(guard.isNull());
    }
};

TARVONDEL_GUI_TEST_MAIN(SettingsDlgsTest)
#include "settingsdlgs_test.moc"
