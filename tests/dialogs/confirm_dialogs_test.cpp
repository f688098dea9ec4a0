// The confirmation and notice boxes: signals per button, closing, titles.
#include "dialogs/factorysettingdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/outlinkeddlg.h"
#include "dialogs/outresetdlg.h"
#include "dialogs/reseteqpassdlg.h"
#include "dialogs/restorebalance.h"
#include "gui/gui_test.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"

namespace {

// Builds the dialog named by cls. Any name that matches none of the first four tests gets a
// RestoreBalance. setMode is called only for a mode of zero or more, so -1 leaves the mode the
// dialog starts with.
QDialog* make(const QString& cls, int mode) {
    if (cls == "FactorySettingDlg")
        return new FactorySettingDlg;
    if (cls == "OutLinkedDlg")
        return new OutLinkedDlg;
    if (cls == "OutResetDlg")
        return new OutResetDlg;
    if (cls == "ResetEqPassDlg")
        return new ResetEqPassDlg;
    auto* r = new RestoreBalance;
    if (mode >= 0)
        r->setMode(mode);
    return r;
}

}  // namespace

// log_ records hooked signal names in the order they are emitted, so each test compares the whole
// sequence and not just a count.
class ConfirmDialogsTest : public tvtest::GuiTest {
    Q_OBJECT

    QStringList log_;

    // Clears the log, then connects every listed signal of the dialog's concrete type to a lambda
    // that appends the signal's name. The two int-carrying signals log their argument, as in
    // "si_sure(2)". The qobject_cast chain takes at most one branch, and a dialog of any other
    // type gets no connections.
    void hook(QDialog* dlg) {
        log_.clear();
        if (auto* d = qobject_cast<FactorySettingDlg*>(dlg)) {
            connect(d, &FactorySettingDlg::si_factory_reset, this, [this] { log_ << "si_factory_reset"; });
            connect(d, &FactorySettingDlg::si_sure, this, [this] { log_ << "si_sure"; });
            connect(d, &FactorySettingDlg::si_cancel, this, [this] { log_ << "si_cancel"; });
        } else if (auto* d = qobject_cast<OutLinkedDlg*>(dlg)) {
            connect(d, &OutLinkedDlg::si_sure, this,
                    [this](int f) { log_ << QString("si_sure(%1)").arg(f); });
            connect(d, &OutLinkedDlg::si_cancel, this, [this] { log_ << "si_cancel"; });
        } else if (auto* d = qobject_cast<OutResetDlg*>(dlg)) {
            connect(d, &OutResetDlg::si_out_reset, this,
                    [this](int c) { log_ << QString("si_out_reset(%1)").arg(c); });
        } else if (auto* d = qobject_cast<ResetEqPassDlg*>(dlg)) {
            connect(d, &ResetEqPassDlg::si_reset_eq, this, [this] { log_ << "si_reset_eq"; });
        } else if (auto* d = qobject_cast<RestoreBalance*>(dlg)) {
            connect(d, &RestoreBalance::restore_balance, this, [this] { log_ << "restore_balance"; });
            connect(d, &RestoreBalance::eq_banlance, this, [this] { log_ << "eq_banlance"; });
        }
    }

private slots:
    // Each row names the dialog, a mode (-1 leaves it untouched), the object names of the buttons
    // to click joined by '+', the signals expected in order, and whether the dialog ends up
    // hidden.
    void buttons_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("closes");
        // Confirming emits si_factory_reset before si_sure, and the dialog is still visible
        // afterwards.
        QTest::newRow("factory confirm")
            << "FactorySettingDlg" << -1 << "sureBtn" << QStringList{"si_factory_reset", "si_sure"} << false;
        QTest::newRow("factory cancel")
            << "FactorySettingDlg" << -1 << "cancelBtn" << QStringList{"si_cancel"} << true;
        QTest::newRow("link untouched")
            << "OutLinkedDlg" << -1 << "sureBtn" << QStringList{"si_sure(1)"} << false;
        // Clicking r2lBtn and then sureBtn turns the argument of si_sure from 1 into 2. The choice
        // is reported only when sureBtn is clicked, since r2lBtn emits no hooked signal.
        QTest::newRow("link right to left")
            << "OutLinkedDlg" << -1 << "r2lBtn+sureBtn" << QStringList{"si_sure(2)"} << false;
        // Cancelling the linked-output box emits si_cancel but leaves the dialog showing.
        QTest::newRow("link cancel") << "OutLinkedDlg" << -1 << "cancelBtn" << QStringList{"si_cancel"}
                                     << false;
        QTest::newRow("reset eq yes")
            << "ResetEqPassDlg" << -1 << "sureBtn" << QStringList{"si_reset_eq"} << true;
        // Rows with an empty list hide the dialog without emitting any hooked signal.
        QTest::newRow("reset eq no") << "ResetEqPassDlg" << -1 << "cancelBtn" << QStringList{} << true;
        QTest::newRow("balance mode 1")
            << "RestoreBalance" << 1 << "Confirm" << QStringList{"restore_balance"} << true;
        QTest::newRow("balance mode 0")
            << "RestoreBalance" << 0 << "Confirm" << QStringList{"eq_banlance"} << true;
        // With setMode never called, Confirm emits eq_banlance, the same as mode 0.
        QTest::newRow("balance untouched mode")
            << "RestoreBalance" << -1 << "Confirm" << QStringList{"eq_banlance"} << true;
        // "Cancer" is the object name the dialog's cancel button carries.
        QTest::newRow("balance no") << "RestoreBalance" << 1 << "Cancer" << QStringList{} << true;
        QTest::newRow("output cancel") << "OutResetDlg" << -1 << "cancelBtn" << QStringList{} << true;
    }

    // The QPointer turns null if the dialog destroys itself, so the final delete does nothing in
    // that case.
    void buttons() {
        QFETCH(QString, cls);
        QFETCH(int, mode);
        QFETCH(QString, button);
        QFETCH(QStringList, emitted);
        QFETCH(bool, closes);
        QPointer<QDialog> dlg = make(cls, mode);
        hook(dlg);
        dlg->show();
        // Clicks are sent only after the window is exposed, so they reach a mapped widget.
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        // A name without '+' gives a one-element list. Each named button must exist, or the row
        // fails before anything is clicked.
        for (const QString& name : button.split('+')) {
            auto* b = dlg->findChild<QAbstractButton*>(name);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(log_, emitted);
        // closes is true exactly when the dialog is no longer visible after the clicks.
        QCOMPARE(!dlg->isVisible(), closes);
        delete dlg;
    }

    // One row per dialog class, so the title-bar close path is checked for each of the five.
    void titleBarCloseEmitsNothing_data() {
        QTest::addColumn<QString>("cls");
        for (const char* c :
             {"FactorySettingDlg", "OutLinkedDlg", "OutResetDlg", "ResetEqPassDlg", "RestoreBalance"})
            QTest::newRow(c) << QString(c);
    }

    // Mode 1 matters only for RestoreBalance. close() must reject exactly once and emit none of
    // the hooked signals. QTRY_VERIFY then polls until the QPointer is null, so each dialog has to
    // destroy itself after being closed.
    void titleBarCloseEmitsNothing() {
        QFETCH(QString, cls);
        QPointer<QDialog> dlg = make(cls, 1);
        hook(dlg);
        // The spy is attached before show(), so a rejection triggered by showing or closing is
        // counted.
        QSignalSpy rejected(dlg.data(), &QDialog::rejected);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        dlg->close();
        QCOMPARE(log_, QStringList());
        QCOMPARE(rejected.count(), 1);
        // Every one of them is released, the joint-mode box through its rejection.
        QTRY_VERIFY(dlg.isNull());
    }

    // Each row pairs a dialog with its expected title and size. Minimum equal to maximum means the
    // size is fixed. The dialogs are never shown, so every check reads state set up at
    // construction.
    void forms() {
        struct Row {
            QDialog* dlg;
            const char* title;
            QSize size;
        };
        // The notice keeps its own typed pointer because setTitle and setText are called on it
        // further down.
        NoDevInfoDlg* notice = new NoDevInfoDlg;
        const Row rows[] = {
            {new FactorySettingDlg, "恢复出厂设置", {300, 120}},
            {notice, "提示", {400, 120}},
            {new OutLinkedDlg, "输出联调", {300, 120}},
            {new OutResetDlg, "重置输出", {300, 120}},
            {new ResetEqPassDlg, "提示", {300, 120}},
            {new RestoreBalance, "提示", {300, 120}},
        };
        for (const Row& r : rows) {
            QCOMPARE(r.dlg->windowTitle(), QString(r.title));
            QCOMPARE(r.dlg->minimumSize(), r.size);
            QCOMPARE(r.dlg->maximumSize(), r.size);
            QVERIFY(!(r.dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
            // The class name comes from each dialog's metaObject, so every row is checked against
            // its own class plus "Class".
            QCOMPARE(r.dlg->objectName(), QString(r.dlg->metaObject()->className()) + "Class");
        }
        QCOMPARE(notice->findChild<QLabel*>("label")->text(), QString("未连接到设备！"));
        // The notice box has no buttons; it can be dismissed only through the title-bar close
        // button checked next.
        QVERIFY(notice->findChildren<QAbstractButton*>().isEmpty());
        QVERIFY(notice->windowFlags() & Qt::WindowCloseButtonHint);
        // Masking with Qt::WindowType_Mask isolates the window type, which must be exactly
        // Qt::Dialog and not, for example, a tool window.
        QCOMPARE(notice->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        // rows[2] is the OutLinkedDlg. It must not carry WA_DeleteOnClose, which leaves its
        // deletion to whoever holds it.
        QVERIFY(!rows[2].dlg->testAttribute(Qt::WA_DeleteOnClose));
        // Before any setMode, the Tips label holds a text that differs from what setMode(0)
        // writes, so setMode rewrites the label on every call.
        QCOMPARE(rows[5].dlg->findChild<QLabel*>("Tips")->text(), QString("是否改为恢复均衡？"));
        static_cast<RestoreBalance*>(rows[5].dlg)->setMode(1);
        QCOMPARE(rows[5].dlg->findChild<QLabel*>("Tips")->text(), QString("是否改为直通均衡"));
        static_cast<RestoreBalance*>(rows[5].dlg)->setMode(0);
        QCOMPARE(rows[5].dlg->findChild<QLabel*>("Tips")->text(), QString("是否改为恢复均衡"));
        notice->setTitle("错误提示");
        notice->setText("超时");
        QCOMPARE(notice->windowTitle(), QString("错误提示"));
        QCOMPARE(notice->findChild<QLabel*>("label")->text(), QString("超时"));
        // None of these dialogs was shown or closed, so all six are still alive and deleted here.
        for (const Row& r : rows)
            delete r.dlg;
    }

    // Clear maps to choice 0 and default to choice 1. The unconnected rows expect the same signal
    // and local result but no command sent to the processor.
    void outputReset_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("choice");
        QTest::newRow("clear") << true << "clearBtn"
                               << "prefix=2;speakerClear=" << 0;
        QTest::newRow("default") << true << "defaultBtn"
                                 << "prefix=2;speakerReset=" << 1;
        QTest::newRow("clear unconnected") << false << "clearBtn"
                                           << "" << 0;
        QTest::newRow("default unconnected") << false << "defaultBtn"
                                             << "" << 1;
    }

    // A fresh tvtest::Product per row keeps the speaker table of one row from leaking into the
    // next.
    void outputReset() {
        QFETCH(bool, connected);
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(int, choice);
        tvtest::Product product;
        product.setConnected(connected);
        // The default rows start from a cleared table, so a non-zero position afterwards can only
        // come from the reset.
        if (choice == 1)
            QCOMPARE(tdsp_audio_output_speaker_clear(), 0);  // so that the defaults show
        // The log is cleared after any setup call, so sets() holds only what the button click
        // sent.
        product.car().clearLog();
        QPointer<OutResetDlg> dlg = new OutResetDlg;
        QSignalSpy spy(dlg.data(), &OutResetDlg::si_out_reset);
        dlg->show();
        QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
        // Exactly one si_out_reset must be emitted, carrying the row's choice as its first
        // argument.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), choice);
        // The dialog must delete itself once a choice is made.
        QTRY_VERIFY(dlg.isNull());
        // waitIdle lets queued commands reach the simulated processor before its log is read.
        product.car().processor().waitIdle();
        const std::vector<std::string> sets = product.car().sets();
        if (command.isEmpty())
            QVERIFY(sets.empty());
        else
            QCOMPARE(QString::fromStdString(sets.at(0)), command);
        int position = -1, kind = -1;
        // Output 0 is read through the local API, which must return 0 whether or not a processor
        // is connected.
        QCOMPARE(tdsp_audio_output_speaker_get(0, &position, &kind), 0);
        // Cleared, or output 0's default role back, also without a processor.
        if (choice == 0)
            QCOMPARE(position, 0);
        else
            QVERIFY(position != 0);
    }
};

TARVONDEL_GUI_TEST_MAIN(ConfirmDialogsTest)
#include "confirm_dialogs_test.moc"
