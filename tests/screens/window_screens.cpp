// Pictures of the main window for `make screens`: the model dialog, the box
// shown when no processor is there, the window linked to a simulated QVB540,
// after the processor was unplugged, in the other languages and locked. Each
// PNG goes into the folder named by SCREENS_DIR (a temporary folder when it
// is not set).
#include <QDir>
#include <QPixmap>
#include <QScreen>

#include "../app/window_rig.h"
#include "app/modelselectdlg.h"
#include "app/ostrelaudio.h"
#include "dialogs/nodevinfodlg.h"
#include "screens/screens.h"
#include "shell/device_watcher.h"

namespace {

// The whole screen where there is one (Xvfb), so that a box over the window
// shows as a user sees it; the widget alone on the offscreen platform.
QPixmap picture(QWidget* widget, QWidget* over = nullptr) {
    QCoreApplication::processEvents();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QRect area = widget->frameGeometry();
        if (over)
            area = area.united(over->frameGeometry());
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                            area.height());
    }
    QPixmap shot = widget->grab();
    if (over) {
        QPainter p(&shot);
        p.drawPixmap(over->geometry().topLeft() - widget->geometry().topLeft(), over->grab());
    }
    return shot;
}

}  // namespace

class WindowScreens : public tvtest::ScreensTest {
    Q_OBJECT

    bool settle(QWidget* w) {
        if (!QTest::qWaitForWindowExposed(w))
            return false;
        QTest::qWait(300);
        return true;
    }

private slots:
    void modelDialog() {
        ModelSelectDlg dialog;
        dialog.show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        dialog.move(screen.center() - dialog.rect().center());
        QVERIFY(settle(&dialog));
        QVERIFY(tvtest::savePicture(picture(&dialog), "model_dialog.png"));
    }

    void noDeviceLinkedUnplugged() {
        tvtest::WindowRig rig("QVB540", false);
        OstrelAudio w;
        w.setWindowTitle("Tarvondel");
        // As the start-up does before it shows the window.
        w.refreshAllFromDevice();
        w.move(0, 0);
        w.show();
        QVERIFY(settle(&w));

        bool shot = false;
        tvtest::NoticeWatcher notice([&](NoDevInfoDlg* box) {
            box->move(w.geometry().center() - box->rect().center());
            QTest::qWait(300);
            shot = tvtest::savePicture(picture(&w, box), "no_device.png");
            box->close();
        });
        w.sl_open_hid();
        QVERIFY(notice.done);
        QVERIFY(shot);

        fakehid::plug();
        emit w.deviceWatcher()->si_hidArrived("/sys/devices/fake", 0x1F3A, 0x0201);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, 60000);
        QVERIFY(settle(&w));
        QVERIFY(tvtest::savePicture(picture(&w), "linked.png"));

        fakehid::unplug();
        emit w.deviceWatcher()->si_hidRemoved("/sys/devices/fake", 0x1F3A, 0x0201);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QVERIFY(settle(&w));
        QVERIFY(tvtest::savePicture(picture(&w), "unplugged.png"));
    }

    // The linked window in the other two languages, and locked.
    void languagesAndLock() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.setWindowTitle("Tarvondel");
        w.move(0, 0);
        w.show();
        QVERIFY(settle(&w));
        QVERIFY(tvtest::linkMainWindow(w));
        w.sl_english();
        QVERIFY(settle(&w));
        QVERIFY(tvtest::savePicture(picture(&w), "linked_english.png"));
        w.sl_traditonal_chinese();
        QVERIFY(settle(&w));
        QVERIFY(tvtest::savePicture(picture(&w), "linked_traditional.png"));
        w.sl_simplified_chinese();
        w.showLockScreen();
        QVERIFY(settle(&w));
        QWidget* overlay = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("JMScreenDlg") && top->isVisible())
                overlay = top;
        QVERIFY(overlay);
        QVERIFY(tvtest::savePicture(picture(&w, overlay), "linked_locked.png"));
        overlay->hide();
    }
};

TARVONDEL_GUI_TEST_MAIN(WindowScreens)
#include "window_screens.moc"
