// The data lock: the password dialog and its field, and the overlay.
#include <cstdio>

#include "dialogs/enterjmvalue.h"
#include "dialogs/jmscreendlg.h"
#include "dialogs/mylineedit.h"
#include "dialogs/nodevinfodlg.h"
#include "gui/gui_test.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"

namespace {

// g_debug collects the text of every Qt message while recordDebug is installed. g_previous keeps
// the handler it replaced.
QStringList g_debug;
QtMessageHandler g_previous = nullptr;

// Appends the message, then passes it on to the earlier handler when qInstallMessageHandler
// returned one, so normal output still appears.
void recordDebug(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_debug << message;
    if (g_previous)
        g_previous(type, context, message);
}

}  // namespace

class DataLockTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // mode 0 locks and mode 1 unlocks. message is the text expected in the field or in the notice
    // box, sure says whether si_sure fires, command is the first one the processor receives, and
    // lockAfter is the lock state read afterwards.
    void confirm_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fault");  // "", "refuse", "unconnected"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sure");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("lockAfter");
        // A five-character password is rejected before anything is sent, so command is empty and
        // the lock stays 0.
        QTest::newRow("lock, 5 characters") << 0 << "abc12"
                                            << ""
                                            << "请输入六位字符" << false << "" << 0;
        QTest::newRow("lock") << 0 << "abc123"
                              << ""
                              << "" << true << "prefix=0;encrypt=1&abc123" << 1;
        // With encrypt refused with -4, the command is still sent, but the field shows the failure
        // text and the lock stays 0.
        QTest::newRow("lock refused") << 0 << "abc123"
                                      << "refuse"
                                      << "加密失败" << false << "prefix=0;encrypt=1&abc123" << 0;
        QTest::newRow("lock, no processor") << 0 << "abc123"
                                            << "unconnected"
                                            << "未连接到设备！" << false << "" << 0;
        // Unlocking with five characters gives the wrong-password text without sending a command.
        QTest::newRow("unlock, 5 characters") << 1 << "abc12"
                                              << ""
                                              << "密码错误" << false << "" << 1;
        QTest::newRow("unlock") << 1 << "Pass01"
                                << ""
                                << "" << true << "prefix=0;encrypt=0&Pass01" << 0;
        QTest::newRow("unlock, wrong") << 1 << "Pass02"
                                       << ""
                                       << "密码错误" << false << "prefix=0;encrypt=0&Pass02" << 1;
        // A refused unlock shows the same text as a wrong password, and the lock stays 1.
        QTest::newRow("unlock refused") << 1 << "Pass01"
                                        << "refuse"
                                        << "密码错误" << false << "prefix=0;encrypt=0&Pass01" << 1;
        QTest::newRow("unlock, no processor") << 1 << "Pass01"
                                              << "unconnected"
                                              << "未连接到设备！" << false << "" << 1;
    }

    // The product is connected first so that mode 1 can lock with "Pass01" on the processor. The
    // fault is applied only afterwards, so an unconnected unlock row still starts out locked.
    void confirm() {
        QFETCH(int, mode);
        QFETCH(QString, input);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, sure);
        QFETCH(QString, command);
        QFETCH(int, lockAfter);
        tvtest::Product product;
        product.setConnected(true);
        if (mode == 1) {
            QCOMPARE(tdsp_encryption_set("Pass01", 1), 0);
            // waitIdle makes the setup lock arrive before clearLog, which keeps it out of the
            // checked commands.
            product.car().processor().waitIdle();
        }
        product.car().clearLog();
        if (fault == "refuse")
            product.car().refuse("encrypt", -4);
        if (fault == "unconnected")
            product.setConnected(false);
        // The QPointer lets the success branch wait for the dialog to delete itself.
        QPointer<EnterJmValue> dlg = new EnterJmValue;
        dlg->setMode(mode);
        QSignalSpy sureSpy(dlg.data(), &EnterJmValue::si_sure);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        auto* field = dlg->findChild<MyLineEdit*>("lineEdit");
        field->setFocus();
        QTest::keyClicks(field, input);
        // The field masks the text while it is being typed.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QString notice;
        // The driver is set up before Return is pressed, because the notice appears as a modal.
        // Its callback reads the label only of a NoDevInfoDlg and closes it; other modals are
        // ignored.
        tvtest::ModalDriver driver([&](QWidget* modal) {
            if (auto* box = qobject_cast<NoDevInfoDlg*>(modal)) {
                notice = box->findChild<QLabel*>("label")->text();
                box->close();
            }
        });
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(sureSpy.count(), sure ? 1 : 0);
        // Without a processor, the notice shows the message, the dialog stays open, and the typed
        // text is kept.
        if (fault == "unconnected") {
            QVERIFY(driver.wait());
            QCOMPARE(notice, message);
            QVERIFY(dlg && dlg->isVisible());
            QCOMPARE(field->text(), input);
        } else if (!sure) {
            QCOMPARE(field->text(), message);
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
            QVERIFY(field->isReadOnly());
            // A click on the message brings the masked input back.
            QTest::mouseClick(field, Qt::LeftButton);
            QCOMPARE(field->text(), input);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(!field->isReadOnly());
        } else {
            QTRY_VERIFY(dlg.isNull());
        }
        // waitIdle before reading sets() lets any command still in flight be recorded.
        product.car().processor().waitIdle();
        const std::vector<std::string> sets = product.car().sets();
        if (command.isEmpty())
            QVERIFY(sets.empty());
        else
            QCOMPARE(QString::fromStdString(sets.at(0)), command);
        int locked = -1;
        // The local lock state must match lockAfter. The processor's own state is compared only
        // when it was connected.
        QCOMPARE(tdsp_encryption_get(&locked), 0);
        QCOMPARE(locked, lockAfter);
        if (fault != "unconnected")
            QCOMPARE(product.car().state().encrypt, lockAfter);
        delete dlg;
    }

    // The field keeps at most six characters, so "Z" is dropped. Spaces and punctuation are
    // refused, and text given through insert() is filtered the same way as keystrokes, so the
    // accented letter never appears.
    void typingIsLimited() {
        QScopedPointer<EnterJmValue> dlg(new EnterJmValue);
        dlg->show();
        auto* field = dlg->findChild<MyLineEdit*>("lineEdit");
        field->setFocus();
        QTest::keyClicks(field, "ab1234Z");
        QCOMPARE(field->text(), QString("ab1234"));
        field->clear();
        QTest::keyClicks(field, "a b,c.");
        QCOMPARE(field->text(), QString("abc"));
        field->insert(QString::fromUtf8("é"));
        QCOMPARE(field->text(), QString("abc"));
    }

    // The pushButton text and the window title depend on the mode. Clicking the button emits
    // si_clearJm only in unlock mode (count equals mode), closes the dialog and never emits
    // si_sure.
    void buttonsAndKeys() {
        for (int mode : {0, 1}) {
            QPointer<EnterJmValue> dlg = new EnterJmValue;
            dlg->setMode(mode);
            QCOMPARE(dlg->windowTitle(), mode ? QString("解密") : QString("加密"));
            QSignalSpy clear(dlg.data(), &EnterJmValue::si_clearJm);
            QSignalSpy sure(dlg.data(), &EnterJmValue::si_sure);
            dlg->show();
            auto* button = dlg->findChild<QPushButton*>("pushButton");
            QCOMPARE(button->text(), mode ? QString("清除数据") : QString("取消"));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(clear.count(), mode);
            QTRY_VERIFY(dlg.isNull());
            QCOMPARE(sure.count(), 0);

            // The QPointer is null again at this point, so it is reused for a fresh dialog that
            // checks Escape.
            dlg = new EnterJmValue;
            dlg->setMode(mode);
            QSignalSpy clear2(dlg.data(), &EnterJmValue::si_clearJm);
            QSignalSpy sure2(dlg.data(), &EnterJmValue::si_sure);
            dlg->show();
            QTest::keyClick(dlg->findChild<MyLineEdit*>("lineEdit"), Qt::Key_Escape);
            QTRY_VERIFY(dlg.isNull());
            // Escape closes the dialog without emitting si_clearJm or si_sure.
            QCOMPARE(clear2.count() + sure2.count(), 0);
        }
    }

    // Through a lock, an unlock and a read-back at the most talkative log
    // level, the password shows up nowhere but in the masked field.
    void passwordStaysSecret() {
        // link() must return 0 so the lock and unlock really exchange commands with the simulated
        // processor.
        tvtest::Product product;
        QCOMPARE(product.link(), 0);
        const QString password = "Zq7Xw9";
        char* consoleText = nullptr;
        size_t consoleSize = 0;
        // open_memstream gives a FILE whose writes go into a growing buffer. Routing the library
        // console there lets the test search everything it logged.
        FILE* console = open_memstream(&consoleText, &consoleSize);
        QVERIFY(console);
        rvk_log_set_console(console);
        rvk_log_set_level(4);
        g_debug.clear();
        // Qt messages are captured as well, so the password is looked for in both log channels.
        g_previous = qInstallMessageHandler(recordDebug);
        QStringList widgetTexts;
        for (int mode : {0, 1}) {
            auto* dlg = new EnterJmValue;
            dlg->setMode(mode);
            QSignalSpy sure(dlg, &EnterJmValue::si_sure);
            dlg->show();
            auto* field = dlg->findChild<MyLineEdit*>("lineEdit");
            field->setFocus();
            QTest::keyClicks(field, password);
            // Every label, button text, window title and tooltip is gathered while the password
            // sits in the field, to be searched afterwards.
            for (QWidget* w : dlg->findChildren<QWidget*>()) {
                if (auto* l = qobject_cast<QLabel*>(w))
                    widgetTexts << l->text();
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    widgetTexts << b->text();
                widgetTexts << w->windowTitle() << w->toolTip();
            }
            widgetTexts << dlg->windowTitle();
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(sure.count(), 1);
            if (mode == 0) {
                // The read-back carries the password.
                tdsp_dev_link(0, 0);
                // The second link call must succeed, and the lock must then read 1, so the lock
                // really took effect on the processor.
                QCOMPARE(tdsp_dev_link(1, 0), 0);
                int locked = 0;
                tdsp_encryption_get(&locked);
                QCOMPARE(locked, 1);
            }
        }
        // The Qt handler, the log level and stdout are restored before fclose, so the logger never
        // writes to a closed stream.
        qInstallMessageHandler(g_previous);
        rvk_log_set_level(1);
        rvk_log_set_console(stdout);
        std::fclose(console);
        // After fclose, consoleText and consoleSize describe the whole captured buffer. The buffer
        // is released with free as open_memstream requires.
        const QString consoleOut = QString::fromUtf8(consoleText, static_cast<int>(consoleSize));
        std::free(consoleText);
        // A non-empty capture shows that logging happened, so the absence check that follows means
        // something.
        QVERIFY(!consoleOut.isEmpty());
        QVERIFY(!consoleOut.contains(password));
        for (const QString& m : g_debug)
            QVERIFY2(!m.contains(password), qPrintable(m));
        for (const QString& t : widgetTexts)
            QVERIFY(!t.contains(password));
    }

    // The main window covers 100,100 to 900,700 on screen, and the button sits inside it. The
    // overlay is created as a child of the window, starts hidden, and takes exactly the rectangle
    // given to showAt as a fixed size.
    void overlay() {
        QWidget window;
        window.setGeometry(100, 100, 800, 600);
        auto* button = new QPushButton("tune", &window);
        button->setGeometry(200, 200, 100, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* overlay = new JMScreenDlg(&window);
        QVERIFY(overlay->isHidden());
        QCOMPARE(overlay->findChild<QLabel*>("label")->text(), QString("数据已加密"));
        overlay->showAt(100, 164, 800, 536);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        QCOMPARE(overlay->geometry(), QRect(100, 164, 800, 536));
        QCOMPARE(overlay->minimumSize(), QSize(800, 536));
        QCOMPARE(overlay->maximumSize(), QSize(800, 536));
        QVERIFY(overlay->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(overlay->testAttribute(Qt::WA_TranslucentBackground));
        // The widget under the button's centre belongs to the overlay's window, so the overlay
        // sits above the button as a window of its own.
        QWidget* hit = QApplication::widgetAt(button->mapToGlobal(button->rect().center()));
        QVERIFY(hit);
        QCOMPARE(hit->window(), static_cast<QWidget*>(overlay));
        QSignalSpy clicked(button, &QPushButton::clicked);
        // Neither Escape nor Space hides the overlay, and retranslate keeps the same label.
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTest::keyClick(overlay, Qt::Key_Space);
        QVERIFY(overlay->isVisible());
        overlay->retranslate();
        QCOMPARE(overlay->findChild<QLabel*>("label")->text(), QString("数据已加密"));
        overlay->hide();
        // No click reached the button while the overlay covered it.
        QCOMPARE(clicked.count(), 0);
    }
};

TARVONDEL_GUI_TEST_MAIN(DataLockTest)
#include "datalock_test.moc"
