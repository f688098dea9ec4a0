// Pictures of the maintenance dialogs for `make screens`: the preset manager
// with names and its current-preset mark, a progress dialog, the name editor,
// the data-lock dialog with a message, the lock overlay over a window, and the
// confirmation boxes. Each PNG goes into the folder named by SCREENS_DIR.
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>

#include "dialogs/devscenedlg.h"
#include "dialogs/enterjmvalue.h"
#include "dialogs/factorysettingdlg.h"
#include "dialogs/jmscreendlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/mylineedit.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/outlinkeddlg.h"
#include "dialogs/outresetdlg.h"
#include "dialogs/renamedlg.h"
#include "dialogs/reseteqpassdlg.h"
#include "dialogs/restorebalance.h"
#include "screens/screens.h"
#include "shell/appdata.h"

namespace {

// The screen area of the widget where there is a screen (Xvfb), so the frame
// shows; the widget alone on the offscreen platform.
bool save(QWidget* widget, const QString& name) {
    widget->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The widget is shown first so it has its size, then centred in the available screen area. For
    // example, take a 350 × 480 dialog on a 1920 × 1080 area at the origin. Its rect centre is
    // (174, 239) and the area centre is (959, 539), so it moves to (785, 300).
    widget->move(screen.center() - widget->rect().center());
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    // Another 300 ms so the frame and contents are painted before the capture.
    QTest::qWait(300);
    QPixmap shot;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const QRect area = widget->frameGeometry();
        // Window id 0 grabs from the whole screen, and the frame geometry includes the
        // decorations.
        shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        shot = widget->grab();
    }
    return tvtest::savePicture(shot, name);
}

}  // namespace

class PresetDialogsScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    // Preset slots 0, 1 and 3 get names, and slot 3 is current. g_deviceConnected is set only
    // while the dialog is built and saved, then cleared.
    void presetManager() {
        tvtest::Product product;
        product.setConnected(true);
        product.car().edit([](sim::CarAudioState& s) {
            s.presets[0] = "Club";
            s.presets[1] = "场景一";
            s.presets[3] = "Road2";
            s.presetCur = 3;
        });
        g_deviceConnected = true;
        QScopedPointer<DevSceneDlg> dlg(new DevSceneDlg(0));
        dlg->resize(350, 480);
        QVERIFY(save(dlg.data(), "dialog_preset_manager.png"));
        g_deviceConnected = false;
    }

    void progress() {
        // The reader always reports phase 1 at 42 percent and returns 1. The QTRY below waits
        // until the dialog's bar shows that 42.
        LinkProcessDlg::setProgressReader([](int* phase, int* percent) {
            *phase = 1;
            *percent = 42;
            return 1;
        });
        QScopedPointer<LinkProcessDlg> dlg(new LinkProcessDlg);
        dlg->start(0);
        dlg->sl_query_start();
        QTRY_COMPARE(dlg->findChild<QProgressBar*>()->value(), 42);
        QVERIFY(save(dlg.data(), "dialog_progress.png"));
        // The dialog's timer is stopped before the reader is cleared, so no tick runs without a
        // reader.
        dlg->findChild<QTimer*>()->stop();
        LinkProcessDlg::setProgressReader(nullptr);
    }

    void rename() {
        QScopedPointer<RenameDlg> dlg(new RenameDlg);
        dlg->setSceneName("场景Club1");
        QVERIFY(save(dlg.data(), "dialog_rename.png"));
    }

    void lock() {
        QScopedPointer<EnterJmValue> dlg(new EnterJmValue);
        // Mode 0 with text typed in, then a second dialog in mode 1 showing a message in its line
        // edit.
        dlg->setMode(0);
        dlg->findChild<MyLineEdit*>()->setText("abc");
        QVERIFY(save(dlg.data(), "dialog_lock.png"));
        QScopedPointer<EnterJmValue> unlock(new EnterJmValue);
        unlock->setMode(1);
        unlock->findChild<MyLineEdit*>()->showMessage("密码错误");
        QVERIFY(save(unlock.data(), "dialog_unlock_message.png"));
    }

    void overlay() {
        QWidget window;
        window.resize(800, 500);
        window.setStyleSheet("background-color: rgb(40, 60, 90);");
        auto* text = new QLabel("tuning controls", &window);
        text->setGeometry(40, 120, 300, 40);
        auto* button = new QPushButton("EQ", &window);
        button->setGeometry(40, 200, 120, 40);
        QVERIFY(save(&window, "dialog_lock_overlay_window.png"));
        JMScreenDlg overlay(&window);
        const QRect g = window.geometry();
        // Covers the window below its top 64 pixels. The overlay is then drawn at the same
        // 64-pixel offset into the window's picture.
        overlay.showAt(g.x(), g.y() + 64, g.width(), g.height() - 64);
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QTest::qWait(300);
        // Composed by hand: without a compositing manager (Xvfb) a translucent
        // window shows black, where a desktop dims what lies below.
        QPixmap shot = window.grab();
        QPainter p(&shot);
        p.drawPixmap(0, 64, overlay.grab());
        p.end();
        QVERIFY(tvtest::savePicture(shot, "dialog_lock_overlay.png"));
    }

    void confirmations() {
        // These dialogs are created with new and are not freed by save. The loop at the end
        // deletes every top-level QDialog once the event loop handles deferred deletions.
        QVERIFY(save(new FactorySettingDlg, "dialog_factory_reset.png"));
        QVERIFY(save(new OutLinkedDlg, "dialog_output_link.png"));
        QVERIFY(save(new OutResetDlg, "dialog_output_reset.png"));
        QVERIFY(save(new ResetEqPassDlg, "dialog_eq_reset.png"));
        auto* balance = new RestoreBalance;
        balance->setMode(1);
        QVERIFY(save(balance, "dialog_eq_bypass.png"));
        auto* error = new NoDevInfoDlg;
        error->setTitle("错误提示");
        // The body text is the one AppData gives for error code -4.
        error->setText(AppData::errorText(-4));
        QVERIFY(save(error, "dialog_error.png"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->deleteLater();
    }
};

TARVONDEL_GUI_TEST_MAIN(PresetDialogsScreens)
#include "presetdialogs_screens.moc"
