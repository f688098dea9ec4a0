// Start-up run in-process: boot.ini, the model dialog, the window it builds,
// the single-instance lock, and SIGTERM/SIGINT at the dialog and the window.
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <csignal>

#include "app/modelselectdlg.h"
#include "app/ostrelaudio.h"
#include "app/startup.h"
#include "dialogs/linkprocessdlg.h"
#include "widgets/channelframe.h"
#include "window_rig.h"

namespace {

// Returns the first visible top-level OstrelAudio, or null. This lets callbacks reach the window
// that startup::run builds internally.
OstrelAudio* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<OstrelAudio*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Runs `action` once on the shown main window when it is linked.
class WhenLinked {
public:
    // Polls every 20 ms. It fires only once a shown window reports link state 2 and no modal
    // dialog is active, which means the link's progress dialog has closed. The timer stops before
    // the action, so the action runs once.
    explicit WhenLinked(std::function<void(OstrelAudio*)> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            OstrelAudio* w = shownWindow();
            if (!w || w->linkStateValue() != 2 || QApplication::activeModalWidget())
                return;
            timer_.stop();
            done = true;
            action_(w);
        });
        timer_.start(20);
    }
    // Stays false when the window never links, which the tests compare against.
    bool done = false;

private:
    std::function<void(OstrelAudio*)> action_;
    QTimer timer_;
};

// These values are captured inside the run and compared after run returns, by which time the
// window has closed.
struct Seen {
    QString title;
    QString type;
    int strips = 0;
    QList<bool> labelsShown;
    QColor palette;
    QString sheet;
    int pixelSize = 0;
    QString family;
    int modelType = -1;
    int channels = 0;
    QPoint pos;
    QPoint centre;
};

}  // namespace

class StartupTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void startsAndClosesLinked() {
        tvtest::WindowRig rig;
        // Removing boot.ini makes this the first start, so the file the run creates can be checked
        // afterwards.
        QFile::remove(AppData::bootIniPath());
        Seen seen;
        // The driver is set up before run, so it presses OK in the model dialog that run shows.
        // The WhenLinked action then records what it sees and clicks close, which ends run.
        tvtest::ModalDriver model = tvtest::clickInNextModal("OK");
        WhenLinked check([&](OstrelAudio* w) {
            seen.title = w->windowTitle();
            seen.type = w->form()->typeLab->text();
            seen.strips = w->form()->channelGridLay->count();
            for (int i = 1; i <= 16; ++i)
                seen.labelsShown << w->findChild<QWidget*>(QString("chLab%1").arg(i))->isVisible();
            seen.palette = QApplication::palette().color(QPalette::Button);
            seen.sheet = qApp->styleSheet();
            seen.pixelSize = QApplication::font().pixelSize();
            seen.family = QApplication::font().family();
            seen.modelType = g_modelType;
            seen.channels = AppData::mainChannelCount();
            seen.pos = w->pos();
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            // The expected position centres the window in the free area. For example, 1920
            // available width and a 1200-wide window give x = 360.
            seen.centre =
                QPoint((available.width() - w->width()) / 2, (available.height() - w->height()) / 2);
            QTest::mouseClick(w->form()->closeBtn, Qt::LeftButton);
        });
        QCOMPARE(startup::run(), 0);
        QVERIFY(model.done());
        QVERIFY(check.done);
        QCOMPARE(seen.title, QString("Tarvondel"));
        QCOMPARE(seen.type, QString("QVXS960E"));
        QCOMPARE(seen.strips, 10);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(seen.labelsShown.at(i), i < 10);
        QCOMPARE(seen.palette, QColor("#292c33"));
        // Only the first 29 characters of the style sheet are compared.
        QCOMPARE(seen.sheet.left(29), QString("QPalette{background:#292c33;}"));
        QCOMPARE(seen.pixelSize, 13);
        QCOMPARE(seen.family, QString("Microsoft Yahei"));
        QCOMPARE(seen.modelType, 4);
        QCOMPARE(seen.channels, 10);
        QCOMPARE(seen.pos, seen.centre);
        // Closing the window must leave no handle of the fake HID open.
        QCOMPARE(fakehid::openHandles(), 0);

        const QFileInfo boot(AppData::bootIniPath());
        QVERIFY(boot.exists());
        QCOMPARE(boot.size(), 0);
        const QDateTime written = boot.lastModified();
        // A second start leaves the file as it is.
        tvtest::ModalDriver cancel = tvtest::rejectNextModal();
        QCOMPARE(startup::run(), 0);
        QVERIFY(cancel.done());
        QCOMPARE(QFileInfo(AppData::bootIniPath()).size(), 0);
        QCOMPARE(QFileInfo(AppData::bootIniPath()).lastModified(), written);
    }

    // A fresh dialog preselects index 4, "QVXS960E", in a disabled combo. It offers twelve names
    // in fixed order and a picture at most 380 wide.
    void modelDialog() {
        ModelSelectDlg dialog;
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("型号选择"));
        QCOMPARE(dialog.size(), QSize(400, 250));
        TV_FIND(combo, QComboBox, &dialog, "comboBox");
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->currentIndex(), 4);
        const QStringList names = {"QVA400", "QVA440", "QVB440", "QVB460", "QVXS960E", "QVB740",
                                   "QVB760", "QVB780", "QVB940", "QVB960", "QVB980",   "QVC460"};
        QCOMPARE(combo->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(combo->itemText(i), names.at(i));
        TV_FIND(label, QLabel, &dialog, "label");
        QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(label->pixmap(Qt::ReturnByValue).width() <= 380);
    }

    void modelChoice_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("QVA400 opens QVB540") << 0 << true;
        QTest::newRow("QVB460") << 3 << true;
        QTest::newRow("QVXS960E") << 4 << true;
        QTest::newRow("QVB740 refused") << 5 << false;
        QTest::newRow("QVC460 refused") << 11 << false;
    }

    void modelChoice() {
        QFETCH(int, index);
        QFETCH(bool, accepted);
        // Model 10 is set first, so a refused choice can be seen leaving it unchanged.
        AppData::setModelType(10);
        ModelSelectDlg dialog;
        dialog.show();
        TV_FIND(combo, QComboBox, &dialog, "comboBox");
        TV_FIND(ok, QPushButton, &dialog, "pushButton");
        combo->setCurrentIndex(index);
        // The watcher starts before the click because the click shows the notice box. It records
        // the box's title and text, then closes it.
        tvtest::NoticeWatcher notice([](NoDevInfoDlg* box) { box->close(); });
        QSignalSpy done(&dialog, &QDialog::accepted);
        ok->click();
        // An accepted choice emits accepted once and stores the combo index as g_modelType. A
        // refused one shows the notice and keeps the dialog open.
        QCOMPARE(done.count(), accepted ? 1 : 0);
        QCOMPARE(notice.done, !accepted);
        if (accepted) {
            QCOMPARE(g_modelType, index);
        } else {
            QCOMPARE(notice.title, QString::fromUtf8("错误提示"));
            QCOMPARE(notice.text, QString::fromUtf8("该型号不可使用！"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(g_modelType, 10);
        }
    }

    // A second start ends at once with 0, showing nothing.
    void secondInstance() {
        // The test holds the lock itself, so run finds it taken. run must return 0 within 2 s, and
        // no modal may appear within 500 ms.
        QLockFile held(startup::lockFilePath());
        QVERIFY(held.tryLock(0));
        tvtest::ModalDriver none = tvtest::rejectNextModal(500);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(startup::run(), 0);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!none.wait());
#ifdef TARVONDEL_BINARY
        // When the built program's path is defined, it is also started as a separate process on
        // the offscreen platform. It must exit normally with 0 in under 2 s; sanitizer runs are
        // exempt from the time limit.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        clock.restart();
        program.start(TARVONDEL_BINARY, QStringList());
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(clock.elapsed() < 2000 || qEnvironmentVariableIsSet("ASAN_OPTIONS"),
                 qPrintable(QString::number(clock.elapsed())));
#endif
    }

    // A lock left by a process that is gone is taken over.
    void staleLock() {
        // "true" exits at once, so its process id belongs to no running process; 999999 stands in
        // when no id was reported. A lock file naming that id is written, and run must take it
        // over and leave no lock file behind.
        QProcess gone;
        gone.start("true", QStringList());
        QVERIFY(gone.waitForFinished(10000));
        const qint64 pid = gone.processId() > 0 ? gone.processId() : 999999;
        QFile lock(startup::lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\ntarvondel-tuner\n\n");
        lock.close();
        tvtest::ModalDriver model = tvtest::rejectNextModal();
        QCOMPARE(startup::run(), 0);
        QVERIFY(model.done());
        QVERIFY(!QFile::exists(startup::lockFilePath()));
    }

    void quitSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("atWindow");
        QTest::newRow("SIGTERM at the model dialog") << SIGTERM << false;
        QTest::newRow("SIGINT at the model dialog") << SIGINT << false;
        QTest::newRow("SIGTERM at the window") << SIGTERM << true;
        QTest::newRow("SIGINT at the window") << SIGINT << true;
    }

    void quitSignal() {
        QFETCH(int, signal);
        QFETCH(bool, atWindow);
        tvtest::WindowRig rig;
        // With a 20 s limit, the driver either presses OK in the model dialog, so the signal
        // arrives at the linked window, or raises the signal while the dialog shows.
        tvtest::ModalDriver model(
            [&](QWidget* modal) {
                if (atWindow)
                    modal->findChild<QPushButton*>("pushButton")->click();
                else
                    ::raise(signal);
            },
            20000);
        WhenLinked linked([&](OstrelAudio*) { ::raise(signal); });
        QCOMPARE(startup::run(), 0);
        QVERIFY(model.done());
        // The linked action runs only in the window case. Either way, run returns 0 with no window
        // shown and no HID handle open.
        QCOMPARE(linked.done, atWindow);
        QVERIFY(!shownWindow());
        QCOMPARE(fakehid::openHandles(), 0);
        // run's quit would make later event loops return at once; this clears it for the next row.
        tvtest::resetQuit();
    }

    // The window closed while its first link runs: the program ends once the
    // link's dialog closes, instead of going on without a window.
    void closedDuringTheFirstLink() {
        tvtest::WindowRig rig;
        tvtest::ModalDriver model = tvtest::clickInNextModal("OK");
        bool closed = false;
        QTimer poll;
        // The poll waits until a shown window has the link's progress dialog as the active modal,
        // then closes the window once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            OstrelAudio* w = shownWindow();
            if (!w || !qobject_cast<LinkProcessDlg*>(QApplication::activeModalWidget()))
                return;
            poll.stop();
            closed = true;
            w->close();
        });
        poll.start(20);
        // A program that never ends its loop fails here instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Exit code 99 makes the comparison with 0 below fail instead of the test hanging.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(60000);
        QCOMPARE(startup::run(), 0);
        QVERIFY(model.done());
        QVERIFY(closed);
        QVERIFY(!shownWindow());
        QCOMPARE(fakehid::openHandles(), 0);
    }

    // No device at start: the window shows the notice of -12 in its loop's first turn.
    void startsWithoutDevice() {
        // The QVB540 is simulated unplugged, so the first link fails with the device-missing
        // notice.
        tvtest::WindowRig rig("QVB540", false);
        tvtest::ModalDriver model = tvtest::clickInNextModal("OK");
        QString linkText;
        // The link button's text is read while the notice shows. The box is then closed, and the
        // close click is queued for the next loop turn so that run ends.
        tvtest::NoticeWatcher notice([&](NoDevInfoDlg* box) {
            linkText = shownWindow()->form()->linkBtn->text();
            box->close();
            QTimer::singleShot(0, [] { QTest::mouseClick(shownWindow()->form()->closeBtn, Qt::LeftButton); });
        });
        QCOMPARE(startup::run(), 0);
        QVERIFY(notice.done);
        QCOMPARE(notice.title, QString::fromUtf8("错误提示"));
        QCOMPARE(notice.text, QString::fromUtf8("设备未连接到电脑！"));
        QCOMPARE(linkText, QString::fromUtf8("未连接"));
    }
};

TARVONDEL_GUI_TEST_MAIN(StartupTest)
#include "startup_test.moc"
