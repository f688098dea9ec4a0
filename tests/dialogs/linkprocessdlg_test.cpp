// The progress dialog over scripted progress and over the real worker.
#include <QProgressBar>
#include <QScopeGuard>

#include "dialogs/devscenedlg.h"
#include "dialogs/linkprocessdlg.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_scene.h"
#include "tests/dialogs/dialog_rig.h"

namespace {

using Step = QPair<int, int>;  // phase, percent

// Scripted progress: each poll takes the next step, the last one repeats.
struct Script {
    // Every script needs at least one step, because the reader indexes steps.at(qMin(polls,
    // steps.size() - 1)).
    QVector<Step> steps;
    int polls = 0;
    // The lambda captures this, so the Script must outlive every poll; each test function ends
    // with cleanup(), which clears the reader with setProgressReader(nullptr).
    void install() {
        LinkProcessDlg::setProgressReader([this](int* phase, int* percent) {
            // Example with steps {{1, 5}, {1, 100}}: poll 0 reads index 0, poll 1 reads index 1,
            // and poll 5 reads qMin(5, 1) = 1, so the 100 repeats.
            const Step s = steps.at(qMin(polls, steps.size() - 1));
            // Calls past the end of the script are counted too, so tests can compare polls with
            // the exact number of reads the dialog made.
            ++polls;
            *phase = s.first;
            *percent = s.second;
            // The phase is both written through the pointer and returned.
            return s.first;
        });
    }
};

// Creates a spy on the result signal of an operation type and hands it to the caller, who owns it.
// The index is the type later given to start(), so type must be 0..6. The return value is always 0
// and is not used.
int resultOf(LinkProcessDlg* dlg, int type, QSignalSpy** spy) {
    // The order follows the rows below: 0 preset load, 1 and 2 client scene load and save, 3 and 4
    // whole scene load and save, 5 device link, 6 factory reset.
    const char* signal[] = {SIGNAL(si_load_preset_ret(int)),     SIGNAL(si_load_clinetScene_ret(int)),
                            SIGNAL(si_save_clineScene_ret(int)), SIGNAL(si_load_wholeScene_ret(int)),
                            SIGNAL(si_save_WholeScene_ret(int)), SIGNAL(si_tdsp_dev_link_ret(int)),
                            SIGNAL(si_factory_reset_ret(int))};
    *spy = new QSignalSpy(dlg, signal[type]);
    return 0;
}

// Builds runs of identical polls, which is what the link stall rule counts.
QVector<Step> repeat(Step s, int n) {
    return QVector<Step>(n, s);
}

}  // namespace

// The reader, the link stall count and the last link percentage are reached through static members
// of LinkProcessDlg, so each test case relies on cleanup() to reset them.
class LinkProcessDlgTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // With a 20 ms poll, scripted sequences end quickly, and waits such as qWait(100) cover about
    // five polls.
    void initTestCase() { tvtest::useShortTimings(); }
    void cleanup() {
        // Without this, a reader capturing a Script that no longer exists would stay installed for
        // the next test.
        LinkProcessDlg::setProgressReader(nullptr);
        // Clears the stall count and the last link percentage, both of which outlive a single
        // dialog, as lastLinkPercentCarriesOver shows.
        LinkProcessDlg::resetLinkState();
    }

    // Columns: the operation type for start(), the scripted polls, the value the result signal
    // must carry, the exact number of polls made by the time it arrives, and the label text.
    void sequences_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<Step>>("steps");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("polls");
        QTest::addColumn<QString>("label");
        // 1 + 9 + 1 + 1 = 12 polls: nine unchanged repeats of {1, 5} do not end a link, the change
        // to 6 keeps it going, and {1, 100} ends it with 100.
        QTest::newRow("link, 9 repeats then a change goes on")
            << 5 << (QVector<Step>{{1, 5}} + repeat({1, 5}, 9) + QVector<Step>{{1, 6}, {1, 100}}) << 100 << 12
            << QString("正在连接设备，请稍侯。");
        // 1 + 10 = 11 polls: the tenth unchanged repeat ends the link with -10, so the final {1,
        // 100} is never read.
        QTest::newRow("link, 10 repeats stall at the tenth")
            << 5 << (QVector<Step>{{1, 5}} + repeat({1, 5}, 10) + QVector<Step>{{1, 100}}) << -10 << 11
            << QString("正在连接设备，请稍侯。");
        // In phase 1, the first 100 ends a preset load on the third poll.
        QTest::newRow("preset load") << 0 << QVector<Step>{{1, 0}, {1, 40}, {1, 100}} << 100 << 3
                                     << QString("正在加载设备场景");
        // The phase-0 steps are not enough, even at 100. Only {1, 100} on the fourth poll ends the
        // scene load.
        QTest::newRow("scene load waits for phase 1")
            << 1 << QVector<Step>{{0, 50}, {0, 100}, {1, 30}, {1, 100}} << 100 << 4
            << QString("正在从设备读取场景数据");
        // A single poll already at {1, 100} ends the save.
        QTest::newRow("scene save") << 2 << QVector<Step>{{1, 100}} << 100 << 1
                                    << QString("正在保存当前场景到电脑");
        // Both phase-0 readings of 100 are passed over, and the third poll ends the load.
        QTest::newRow("whole scene load waits for phase 1")
            << 3 << QVector<Step>{{0, 100}, {0, 100}, {1, 100}} << 100 << 3
            << QString("正在从设备读取场景数据");
        QTest::newRow("whole scene save")
            << 4 << QVector<Step>{{1, 20}, {1, 100}} << 100 << 2 << QString("正在保存整机场景");
        QTest::newRow("factory reset")
            << 6 << QVector<Step>{{1, 0}, {1, 100}} << 100 << 2 << QString("正在恢复出厂设置");
    }

    // Drives one row: script, spy, start(type), then sl_query_start(), which is the slot the
    // worker's si_process_start reaches in the tests further down.
    void sequences() {
        QFETCH(int, type);
        QFETCH(QVector<Step>, steps);
        QFETCH(int, result);
        QFETCH(int, polls);
        QFETCH(QString, label);
        Script script{steps};
        script.install();
        auto* dlg = new LinkProcessDlg;
        QSignalSpy* raw = nullptr;
        // The spy comes back through the out-parameter, and the QScopedPointer below deletes it
        // when the test returns.
        resultOf(dlg, type, &raw);
        QScopedPointer<QSignalSpy> spy(raw);
        dlg->start(type);
        dlg->sl_query_start();
        dlg->show();
        // The 20 s timeout is generous: the longest row needs 12 polls, about a quarter second at
        // 20 ms.
        QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 1, 20000);
        QCOMPARE(spy->at(0).at(0).toInt(), result);
        // The exact count shows that polling stops on the poll that produced the result, with none
        // after it.
        QCOMPARE(script.polls, polls);
        QCOMPARE(dlg->findChild<QLabel*>("label")->text(), label);
        // A late error and further polls are ignored: one result per dialog.
        dlg->sl_error(-4);
        // 100 ms is about five poll intervals, so a timer still running would have raised
        // script.polls.
        QTest::qWait(100);
        QCOMPARE(spy->count(), 1);
        QCOMPARE(script.polls, polls);
        delete dlg;
    }

    // A scene load that stays in phase 0 at 100 never ends. The label shows a phase-0 text that
    // differs from the row label in sequences, and the bar still shows 100.
    void scenePhaseZeroHundredKeepsOpen() {
        Script script{{{0, 100}}};
        script.install();
        auto* dlg = new LinkProcessDlg;
        QSignalSpy spy(dlg, &LinkProcessDlg::si_load_clinetScene_ret);
        dlg->start(1);
        dlg->sl_query_start();
        // Five polls are enough to show that the dialog is not just waiting for its first reading.
        QTRY_VERIFY(script.polls >= 5);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(dlg->findChild<QLabel*>("label")->text(), QString("正在加载电脑场景文件"));
        QCOMPARE(dlg->findChild<QProgressBar*>("progressBar")->value(), 100);
        delete dlg;
    }

    // A link stuck at {1, 37} stalls out with -10, and its 37 outlives the dialog as
    // lastLinkPercent().
    void lastLinkPercentCarriesOver() {
        Script script{{{1, 37}}};
        script.install();
        auto* first = new LinkProcessDlg;
        QSignalSpy stalled(first, &LinkProcessDlg::si_tdsp_dev_link_ret);
        first->start(5);
        first->sl_query_start();
        QTRY_COMPARE_WITH_TIMEOUT(stalled.count(), 1, 20000);
        QCOMPARE(stalled.at(0).at(0).toInt(), -10);
        delete first;
        QCOMPARE(LinkProcessDlg::lastLinkPercent(), 37);

        // The script keeps answering {1, 37}, so the next link's first reading equals the
        // carried-over percentage.
        script.polls = 0;
        auto* second = new LinkProcessDlg;
        second->start(5);
        second->sl_query_start();
        QTRY_VERIFY(script.polls >= 1);
        // findChild takes the dialog's first QTimer, the poll timer here. Stopping it freezes the
        // counts for the comparisons that follow.
        second->findChild<QTimer*>()->stop();
        // For example, if three polls ran before the stop, the count is 3 rather than 2, because
        // even the first reading matched the carried-over 37.
        QCOMPARE(LinkProcessDlg::linkStallCount(), script.polls);  // its first poll already repeats
        // sl_error zeroes the stall count of a link ...
        second->sl_error(-2);
        QCOMPARE(LinkProcessDlg::linkStallCount(), 0);
        delete second;

        // ... and leaves it alone for the other types.
        script.polls = 0;
        // A third link builds a non-zero stall count, so the loop below can show that other types'
        // errors leave it alone.
        auto* link = new LinkProcessDlg;
        link->start(5);
        link->sl_query_start();
        QTRY_VERIFY(script.polls >= 2);
        link->findChild<QTimer*>()->stop();
        const int count = LinkProcessDlg::linkStallCount();
        // Every reading is {1, 37}, so two polls give at least two stalls.
        QVERIFY(count >= 2);
        // Each of these dialogs is started, errored and deleted without returning to the event
        // loop, so none of them polls, and only sl_error can touch the count.
        for (int type : {0, 1, 2, 3, 4, 6}) {
            auto* other = new LinkProcessDlg;
            other->start(type);
            other->sl_error(-4);
            delete other;
            QCOMPARE(LinkProcessDlg::linkStallCount(), count);
        }
        delete link;
    }

    // A link dialog that goes without a result (closed by the window when the
    // cable is pulled, or deleted when the program quits) polls no more and
    // leaves no stalls behind; the last percentage still carries over.
    void anAbandonedLinkLeavesNoStalls_data() {
        // "closed" goes through close() and delete-on-close; "deleted" destroys the dialog at
        // once.
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed") << false;
        QTest::newRow("deleted") << true;
    }

    // A constant {0, 0} makes every reading after the first a repeat, even in phase 0, so stalls
    // build while no result comes.
    void anAbandonedLinkLeavesNoStalls() {
        QFETCH(bool, deleted);
        Script script{{{0, 0}}};
        script.install();
        // A QPointer, because close() frees the dialog later through delete-on-close, and the test
        // must see when that happens.
        QPointer<LinkProcessDlg> first = new LinkProcessDlg;
        QSignalSpy result(first.data(), &LinkProcessDlg::si_tdsp_dev_link_ret);
        first->start(5);
        first->sl_query_start();
        first->show();
        QTRY_VERIFY(LinkProcessDlg::linkStallCount() >= 3);
        if (deleted)
            delete first;
        else
            first->close();
        // Closing and deleting both clear the stalls at once, before any deferred deletion runs.
        QCOMPARE(LinkProcessDlg::linkStallCount(), 0);
        const int polls = script.polls;
        // Three poll intervals without a new read show that the timer stopped along with the
        // dialog.
        QTest::qWait(3 * timings::progressPollMs);
        QCOMPARE(script.polls, polls);
        QCOMPARE(result.count(), 0);
        // In the closed row the deletion is deferred, hence QTRY. In the deleted row the pointer
        // is already null.
        QTRY_VERIFY(!first);  // delete-on-close

        auto* second = new LinkProcessDlg;
        second->start(5);
        second->sl_query_start();
        QTRY_VERIFY(script.polls > polls);
        second->findChild<QTimer*>()->stop();
        // The abandoned link's 0 is still the carried-over percentage.
        QCOMPARE(LinkProcessDlg::lastLinkPercent(), 0);
        // Every poll of the second link repeats the carried-over 0, so each one counts as a stall.
        QCOMPARE(LinkProcessDlg::linkStallCount(), script.polls - polls);
        delete second;
    }

    void presetAndFactoryPollBeforeTheStart_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("preset load") << 0;
        QTest::newRow("factory reset") << 6;
    }

    // Preset load and factory reset start polling in start(). A leftover {1, 100} neither ends
    // them nor moves the bar; only after sl_query_start does the same reading produce the result.
    void presetAndFactoryPollBeforeTheStart() {
        QFETCH(int, type);
        Script script{{{1, 100}}};  // the previous operation's end
        script.install();
        auto* dlg = new LinkProcessDlg;
        QSignalSpy* raw = nullptr;
        resultOf(dlg, type, &raw);
        QScopedPointer<QSignalSpy> spy(raw);
        dlg->start(type);
        QTRY_VERIFY(script.polls >= 5);
        QCOMPARE(spy->count(), 0);
        QCOMPARE(dlg->findChild<QProgressBar*>("progressBar")->value(), 0);  // a stale 100 is not shown
        dlg->sl_query_start();
        QTRY_COMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toInt(), 100);
        delete dlg;
    }

    // 100 ms, about five intervals, with no read at all: these types do not poll until
    // sl_query_start.
    void otherTypesWaitForTheStart() {
        Script script{{{1, 100}}};
        script.install();
        for (int type : {1, 2, 3, 4, 5}) {
            auto* dlg = new LinkProcessDlg;
            dlg->start(type);
            QTest::qWait(100);
            QCOMPARE(script.polls, 0);
            delete dlg;
        }
    }

    // The reader is installed after start(6) but before the event loop runs, so the first poll
    // already reads {1, 10} and the factory reset stays open while keys are sent.
    void keysDoNothingAndFrameless() {
        auto* dlg = new LinkProcessDlg;
        dlg->start(6);
        LinkProcessDlg::setProgressReader([](int* phase, int* percent) {
            *phase = 1;
            *percent = 10;
            return 1;
        });
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dlg->testAttribute(Qt::WA_DeleteOnClose));
        QTest::keyClick(dlg, Qt::Key_Escape);
        QTest::keyClick(dlg, Qt::Key_Return);
        // Alt+F4 is sent as a key event to the widget, not through the window manager.
        QTest::keyClick(dlg, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(dlg->isVisible());
        delete dlg;
    }

    // After a link, a preset load queued behind a busy worker must not end on
    // the link's 100: only the load's own read-back ends it.
    void staleHundredAfterALink() {
        // Slot 2 gets a name, and the link leaves the device's progress at 100, the stale reading
        // the preset load must not accept.
        tvtest::Product product;
        product.car().edit([](sim::CarAudioState& s) { s.presets[2] = "Club"; });
        QCOMPARE(product.link(), 0);
        int phase = 0, percent = 0;
        tdsp_dev_get_process(&phase, &percent);
        QCOMPARE(percent, 100);
        // Cleared at the end, so later tests start unconnected.
        g_deviceConnected = true;
        tvtest::WorkerThread worker;
        auto* dlg = new DevSceneDlg(0);
        // Wired as the main window wires it: the request goes to the worker on its own thread, and
        // the worker's start and error signals come back to the scene dialog.
        connect(dlg, &DevSceneDlg::si_load_dev_preset, worker.worker, &MsgWorker::sl_load_preset);
        connect(worker.worker, &MsgWorker::si_process_error, dlg, &DevSceneDlg::si_error);
        connect(worker.worker, &MsgWorker::si_process_start, dlg, &DevSceneDlg::si_process_start);
        QSignalSpy loaded(dlg, &DevSceneDlg::si_load_scene_success);
        auto* table = dlg->findChild<QTableWidget*>("tableWidget");
        QVERIFY(table);
        // Sixteen rows: row 2 is the one the menu loads.
        QCOMPARE(table->rowCount(), 16);
        // The load request queues behind this block, so the progress dialog keeps polling the
        // link's 100 with no start signal.
        worker.block();
        product.car().clearLog();
        bool waitedOpen = false;
        // trigger() does not return until the load is done (loaded is checked right after), so
        // this timer fires inside the progress dialog's modal loop. It records that the dialog is
        // still up with nothing loaded or written, then lets the worker go.
        QTimer::singleShot(400, [&] {
            waitedOpen = qobject_cast<LinkProcessDlg*>(QApplication::activeModalWidget()) != nullptr &&
                         loaded.isEmpty() && product.car().sets().empty();
            worker.release();
        });
        // Emitting the table's signal at the centre of row 2, column 1 opens the menu the same way
        // a right click would.
        emit table->customContextMenuRequested(table->visualItemRect(table->item(2, 1)).center());
        QMenu* menu = dlg->findChild<QMenu*>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // Closed first, so the action runs with no menu on screen.
        menu->close();
        menu->actions().at(0)->trigger();  // "加载": runs the progress dialog
        QVERIFY(waitedOpen);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        const std::vector<std::string> sets = product.car().sets();
        QVERIFY(!sets.empty());
        // The first write after the release is the load of slot 2, with prefix 1.
        QCOMPARE(QString::fromStdString(sets.front()), QString("prefix=1;presetLoad=2"));
        // Row 2's first column gains the current-scene mark, while row 0 keeps its plain 1-based
        // number.
        QCOMPARE(table->item(2, 0)->text(), QString("3-当前场景"));
        QCOMPARE(table->item(0, 0)->text(), QString("1"));
        delete dlg;
        g_deviceConnected = false;
    }

    // A real link through the worker, then a factory reset after a scene load
    // refused in its download phase: both end with 100.
    void realLinkAndFactoryResetAfterARefusedSceneLoad() {
        // The stall rule counts polls: at the real interval a busy machine cannot trip it.
        const int fastPoll = timings::progressPollMs;
        // The scope guard restores the fast value even when a failed check returns early from the
        // test.
        timings::progressPollMs = 500;
        const auto restorePoll = qScopeGuard([fastPoll] { timings::progressPollMs = fastPoll; });
        tvtest::Product product;
        QVERIFY(product.attachGraph());
        tvtest::WorkerThread worker;
        {
            auto* dlg = new LinkProcessDlg;
            QSignalSpy spy(dlg, &LinkProcessDlg::si_tdsp_dev_link_ret);
            // start() comes first so the dialog is ready before the worker's signals are connected
            // to it.
            dlg->start(5);
            connect(worker.worker, &MsgWorker::si_process_error, dlg, &LinkProcessDlg::sl_error);
            connect(worker.worker, &MsgWorker::si_process_start, dlg, &LinkProcessDlg::sl_query_start);
            // Queued, so the link runs on the worker thread. This invocation by name needs
            // sl_tdsp_dev_link to be an invokable slot that takes one int.
            QMetaObject::invokeMethod(worker.worker, "sl_tdsp_dev_link", Qt::QueuedConnection, Q_ARG(int, 1));
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
            QCOMPARE(spy.at(0).at(0).toInt(), 100);
            delete dlg;
        }
        // 300 bytes of 'x' are not a valid scene. The load must fail with a negative value and
        // leave the device in phase 0.
        const QByteArray junk(300, 'x');
        QVERIFY(tdsp_client_scence_load(reinterpret_cast<const uint8_t*>(junk.constData()), junk.size()) < 0);
        int phase = -1, percent = -1;
        tdsp_dev_get_process(&phase, &percent);
        QCOMPARE(phase, 0);
        {
            auto* dlg = new LinkProcessDlg;
            QSignalSpy spy(dlg, &LinkProcessDlg::si_factory_reset_ret);
            // The factory reset starts from that phase-0 state and must still end with 100.
            dlg->start(6);
            connect(worker.worker, &MsgWorker::si_process_error, dlg, &LinkProcessDlg::sl_error);
            connect(worker.worker, &MsgWorker::si_process_start, dlg, &LinkProcessDlg::sl_query_start);
            QMetaObject::invokeMethod(worker.worker, "sl_factory_reset", Qt::QueuedConnection);
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
            QCOMPARE(spy.at(0).at(0).toInt(), 100);
            delete dlg;
        }
        // The simulator counts exactly one reset, so the dialog's result came from a real reset.
        QCOMPARE(product.car().state().resets, 1);
    }
};

TARVONDEL_GUI_TEST_MAIN(LinkProcessDlgTest)
#include "linkprocessdlg_test.moc"
