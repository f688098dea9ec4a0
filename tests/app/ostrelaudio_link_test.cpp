// The main window's link to the processor through the HID transport: link at
// start, no device, hot-plug, removal, refused and stalled links, reports,
// the worker's crossover slot and the window's ends.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include "app/ostrelaudio.h"
#include "dialogs/devscenedlg.h"
#include "dialogs/nodevinfodlg.h"
#include "shell/device_watcher.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "shell/timings.h"
#include "sim/sim_graph.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "window_rig.h"

namespace {

const char* const kHello = "prefix=0;shakehand=0&1";
const char* const kGoodbye = "prefix=0;shakehand=0&0";
const char* const kLinkedStyle = "background-color:#292c33;";
const char* const kUnlinkedStyle = "background-color:#6a2a32;";
constexpr int kLinkTimeoutMs = 60000;

std::thread::id workerThreadId(OstrelAudio& w) {
    std::thread::id id;
    QMetaObject::invokeMethod(
        w.workerObject(), [&id] { id = std::this_thread::get_id(); }, Qt::BlockingQueuedConnection);
    return id;
}

void drainWorker(OstrelAudio& w) {
    tvtest::drainWorker(w.workerObject());
}

using tvtest::arrive;
using tvtest::removeDevice;

}  // namespace

Q_DECLARE_METATYPE(XoverFilter)

class OstrelAudioLinkTest : public tvtest::GuiTest {
    Q_OBJECT

    bool link(OstrelAudio& w) { return tvtest::linkMainWindow(w); }

private slots:
    void linksAtStart() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        const std::thread::id worker = workerThreadId(w);
        QVERIFY(link(w));
        QCOMPARE(w.form()->linkBtn->text(), QString::fromUtf8("已连接"));
        QCOMPARE(w.form()->linkBtn->styleSheet(), QString(kLinkedStyle));
        QVERIFY(g_deviceConnected);
        QCOMPARE(rig.countSets(kHello), 1);
        drainWorker(w);
        // Each sender writes its own frames: the link's come from the worker
        // that runs it, the window's refresh after it (the input source
        // written back) from the GUI thread, heartbeats (0x8C) from the
        // product API's own thread.
        const std::vector<fakehid::Report> writes = fakehid::writes();
        QVERIFY(!writes.empty());
        int frameType = -1;
        int fromWorker = 0;
        for (const fakehid::Report& report : writes) {
            const fakehid::Bytes& b = report.bytes;
            if (b.size() > 6 && b[1] >= 5 && b[2] == 0xFA)
                frameType = b[6];
            if (frameType == 0x8C)
                continue;
            fromWorker += report.thread == worker;
            QVERIFY(report.thread == worker || report.thread == std::this_thread::get_id());
        }
        QVERIFY(fromWorker > 20);
        QVERIFY(fakehid::faults().empty());
        QCOMPARE(fakehid::overlaps(), 0);
        QCOMPARE(fakehid::closedHandleUses(), 0);
        QCOMPARE(fakehid::opens(), 1);
    }

    // The heartbeat thread writes its own frames: one falls due while the
    // worker still runs the read-back and goes out then, and the link still
    // completes.
    void heartbeatDuringReadBack() {
        tvtest::WindowRig rig;
        // One late answer near the end keeps the link running past a heartbeat.
        rig.car().answerLate("voice", 2000);
        OstrelAudio w;
        w.show();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link(w));
        // A heartbeat goes out every 1.2 s while connected.
        QVERIFY2(clock.elapsed() > 1500, "the link ended before a heartbeat was due");
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const sim::Frame& f : rig.car().processor().received())
                    if ((f.type & 0x7F) == MSG_REPORT)
                        return true;
                return false;
            }(),
            10000);
        const std::vector<sim::Frame> frames = rig.car().processor().received();
        int firstReport = -1;
        int lastLockQuery = -1;
        for (int i = 0; i < int(frames.size()); ++i) {
            const std::string text(frames[i].payload.begin(), frames[i].payload.end());
            if ((frames[i].type & 0x7F) == MSG_REPORT && firstReport < 0)
                firstReport = i;
            if (text.find("encrypt") != std::string::npos && lastLockQuery < 0)
                lastLockQuery = i;
        }
        QVERIFY(lastLockQuery >= 0);
        QVERIFY2(firstReport < lastLockQuery, "the heartbeat waited for the read-back");
        QCOMPARE(w.linkStateValue(), 2);
    }

    void noDeviceThenArrival() {
        tvtest::WindowRig rig("QVB540", false);
        OstrelAudio w;
        w.show();
        auto notice = tvtest::closeNextNotice();
        w.sl_open_hid();
        QVERIFY(notice->done);
        QCOMPARE(notice->title, QString::fromUtf8("错误提示"));
        QCOMPARE(notice->text, QString::fromUtf8("设备未连接到电脑！"));
        QCOMPARE(w.form()->linkBtn->text(), QString::fromUtf8("未连接"));
        QCOMPARE(w.form()->linkBtn->styleSheet(), QString(kUnlinkedStyle));
        QCOMPARE(w.linkStateValue(), 0);

        fakehid::plug();
        QElapsedTimer clock;
        clock.start();
        arrive(w);
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::opens(), 1, 10000);
        QVERIFY(clock.elapsed() >= timings::reconnectMs * 9 / 10);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
    }

    void twoArrivalsOpenAfterTheSecond() {
        tvtest::WindowRig rig;
        // The wait between the arrivals stays well inside the delay even when
        // it ends late on a busy machine.
        timings::reconnectMs = 1600;
        OstrelAudio w;
        w.show();
        arrive(w);
        QTest::qWait(timings::reconnectMs / 4);
        QCOMPARE(fakehid::opens(), 0);
        QElapsedTimer clock;
        clock.start();
        arrive(w);
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::opens(), 1, 10000);
        QVERIFY(clock.elapsed() >= timings::reconnectMs * 9 / 10);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
        QCOMPARE(fakehid::opens(), 1);
    }

    void otherDevicesAndLinkedArrivalsDoNothing() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        arrive(w, 0x1F3A, 0x0202);
        arrive(w, 0x1234, 0x0201);
        QVERIFY(!w.reconnectTimerObject()->isActive());
        QVERIFY(link(w));
        arrive(w);
        QVERIFY(!w.reconnectTimerObject()->isActive());
        removeDevice(w, 0x1F3A, 0x0202);
        drainWorker(w);
        QCOMPARE(w.linkStateValue(), 2);
        QCOMPARE(rig.countSets(kGoodbye), 0);
        QCOMPARE(fakehid::closes(), 0);
    }

    // A read error reported for a handle closed since (an unplug just before
    // the replug) leaves the link of the handle open now alone.
    void staleReadErrorKeepsTheNewLink() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        HidReadThread* reader = w.readerThreadObject();
        emit reader->si_readError(nullptr, reader->openGeneration() - 1);
        drainWorker(w);
        QTest::qWait(100);
        QCOMPARE(w.linkStateValue(), 2);
        QVERIFY(g_deviceConnected);
        QCOMPARE(fakehid::closes(), 0);
        QCOMPARE(rig.countSets(kGoodbye), 0);
        // The same report for the open handle ends the link.
        emit reader->si_readError(nullptr, reader->openGeneration());
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QCOMPARE(w.linkStateValue(), 0);
    }

    // A removal and a read error end the link alike.
    void removalEndsTheLink_data() {
        QTest::addColumn<bool>("readError");
        QTest::newRow("removal") << false;
        QTest::newRow("read error") << true;
    }

    void removalEndsTheLink() {
        QFETCH(bool, readError);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        if (readError)
            fakehid::failReads(true);
        else
            removeDevice(w);
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QCOMPARE(rig.countSets(kGoodbye), 1);
        QCOMPARE(w.form()->linkBtn->text(), QString::fromUtf8("未连接"));
        QCOMPARE(w.form()->linkBtn->styleSheet(), QString(kUnlinkedStyle));
        QCOMPARE(w.linkStateValue(), 0);
        QVERIFY(!g_deviceConnected);
        // A second notice of the same loss changes nothing.
        removeDevice(w);
        drainWorker(w);
        QTest::qWait(100);
        QCOMPARE(fakehid::closes(), 1);
        QCOMPARE(fakehid::closedHandleUses(), 0);
    }

    void failedShakeHandShowsItsText_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << false << -5 << -5;
        QTest::newRow("silent") << true << 0 << -10;
    }

    void failedShakeHandShowsItsText() {
        QFETCH(bool, silent);
        QFETCH(int, status);
        QFETCH(int, code);
        tvtest::WindowRig rig;
        if (silent)
            rig.car().silence("shakehand");
        else
            rig.car().refuse("shakehand", status);
        OstrelAudio w;
        w.show();
        auto notice = tvtest::closeNextNotice();
        QTimer::singleShot(0, &w, &OstrelAudio::sl_open_hid);
        QTRY_VERIFY_WITH_TIMEOUT(notice->done, kLinkTimeoutMs);
        QCOMPARE(notice->title, QString::fromUtf8("错误提示"));
        QCOMPARE(notice->text, AppData::errorText(code));
        QVERIFY(!notice->text.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 20000);
        QCOMPARE(w.linkStateValue(), 0);
        QCOMPARE(w.form()->linkBtn->text(), QString::fromUtf8("未连接"));
    }

    // The progress dialog gives up on a link that stalls; the link still
    // succeeds later on the worker. The good-bye follows it there, so the
    // next link starts from a closed link and succeeds.
    void linkAfterAStalledLinkSucceeds() {
        tvtest::WindowRig rig;
        rig.car().answerLate("encrypt", 10 * timings::progressPollMs + 2000);
        OstrelAudio w;
        w.show();
        auto notice = tvtest::closeNextNotice();
        QTimer::singleShot(0, &w, &OstrelAudio::sl_open_hid);
        QTRY_VERIFY_WITH_TIMEOUT(notice->done, kLinkTimeoutMs);
        QCOMPARE(notice->text, AppData::errorText(-10));
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 20000);
        QCOMPARE(rig.countSets(kGoodbye), 1);
        const std::vector<std::string> sets = rig.car().sets();
        QCOMPARE(sets.back(), std::string(kGoodbye));
        QVERIFY(!rig.car().state().linked);

        rig.car().clearFaults();
        arrive(w);
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
        QCOMPARE(rig.countSets(kHello), 2);
    }

    // A link ended while the worker is still busy queues its good-bye and
    // close behind the busy command; a link pressed at once opens a new
    // handle before the worker gets to them. That close must leave the new
    // handle open, so the first press links, round after round.
    void relinkWhileTheWorkerIsBusy_data() {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("link button off and on") << false;
        QTest::newRow("unplug and replug") << true;
    }

    void relinkWhileTheWorkerIsBusy() {
        QFETCH(bool, unplug);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        for (int round = 0; round < 3; ++round) {
            tvtest::WorkerHold hold(w.workerObject());
            QVERIFY(hold.waitHeld());
            if (unplug) {
                fakehid::unplug();
                // The reader's failed read counts as the removal.
                QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 0, 10000);
                fakehid::plug();
            } else {
                w.form()->linkBtn->click();
                QCOMPARE(w.linkStateValue(), 0);
            }
            QTimer::singleShot(300, &w, [&hold] { hold.release(); });
            tvtest::NoticeWatcher failure([](NoDevInfoDlg* box) { box->close(); });
            w.form()->linkBtn->click();
            QVERIFY2(!failure.done, qPrintable(QString("round %1: %2").arg(round).arg(failure.text)));
            QCOMPARE(w.linkStateValue(), 2);
            drainWorker(w);
            QTest::qWait(100);  // the reader serves any close request it was given
            QCOMPARE(fakehid::openHandles(), 1);
            QVERIFY(g_hidDevice != nullptr);
            QCOMPARE(rig.countSets(kHello), round + 2);
        }
        QCOMPARE(fakehid::closedHandleUses(), 0);
        // The new handle is opened only once the old one is closed, never
        // beside its reads.
        QCOMPARE(fakehid::overlaps(), 0);
    }

    // A retry pressed right after a link the progress dialog gave up on
    // ("超时"), while that link still runs on the worker, links.
    void retryRightAfterAStalledLink() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        for (int round = 0; round < 2; ++round) {
            rig.car().answerLate("encrypt", 10 * timings::progressPollMs + 2000);
            {
                auto stalled = tvtest::closeNextNotice();
                w.form()->linkBtn->click();
                QVERIFY(stalled->done);
                QCOMPARE(stalled->text, AppData::errorText(-10));
            }
            rig.car().clearFaults();
            tvtest::NoticeWatcher failure([](NoDevInfoDlg* box) { box->close(); });
            w.form()->linkBtn->click();
            QVERIFY2(!failure.done, qPrintable(QString("round %1: %2").arg(round).arg(failure.text)));
            QCOMPARE(w.linkStateValue(), 2);
            drainWorker(w);
            QTest::qWait(100);
            QCOMPARE(fakehid::openHandles(), 1);
            QVERIFY(rig.car().state().linked);
            // Off again for the next round; the reader closes the handle.
            w.form()->linkBtn->click();
            drainWorker(w);
            QTRY_COMPARE_WITH_TIMEOUT(fakehid::openHandles(), 0, 10000);
        }
        QCOMPARE(fakehid::closedHandleUses(), 0);
    }

    // The processor unplugged while the worker waits in a scene save: the
    // save's retries keep the worker busy long after the replug. The first
    // press of the link button after the replug links, every round.
    void relinkAfterAnUnplugDuringASceneSave() {
        tvtest::WindowRig rig;
        timings::replyTimeoutMs = 4000;  // the program's own
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        for (int round = 0; round < 3; ++round) {
            drainWorker(w);
            rig.car().processor().waitIdle();
            rig.car().processor().clearReceived();
            rig.car().processor().setSilent(true);
            QMetaObject::invokeMethod(w.workerObject(), "sl_save_clientScene", Qt::QueuedConnection);
            QVERIFY(rig.car().processor().waitReceivedUntil(
                [](const std::vector<sim::Frame>& frames) {
                    for (const sim::Frame& f : frames)
                        if ((f.type & 0x7F) == MSG_FILE_UPLOAD)
                            return true;
                    return false;
                },
                10000));
            fakehid::unplug();
            QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 0, 10000);
            rig.car().processor().setSilent(false);
            fakehid::plug();
            const int hellos = rig.countSets(kHello);
            tvtest::NoticeWatcher failure([](NoDevInfoDlg* box) { box->close(); });
            w.form()->linkBtn->click();
            QVERIFY2(!failure.done, qPrintable(QString("round %1: %2").arg(round).arg(failure.text)));
            QCOMPARE(w.linkStateValue(), 2);
            QCOMPARE(rig.countSets(kHello), hellos + 1);
            drainWorker(w);
            QTest::qWait(100);
            QCOMPARE(fakehid::openHandles(), 1);
        }
        QCOMPARE(fakehid::closedHandleUses(), 0);
    }

    // The processor reports its input source in the middle of a preset load
    // and the window writes it back on the GUI thread. The frame goes out at
    // once, although the worker is busy with the load: the write-back is
    // answered, the load completes, and the window never freezes for the
    // reply timeout.
    void sourceWriteBackDuringAPresetLoad() {
        tvtest::WindowRig rig;
        timings::replyTimeoutMs = 4000;  // the program's own
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        rig.car().edit([](sim::CarAudioState& s) {
            s.presets[1] = "Club";
            s.inSrc = 2;
        });
        rig.car().clearLog();
        rig.car().processor().clearReceived();

        bool reported = false;
        QTimer reporter;
        connect(&reporter, &QTimer::timeout, [&] {
            if (!reported && rig.countSets("prefix=1;presetLoad=1") == 1) {
                reported = true;
                rig.car().reportItems("insrc=2");
            }
        });
        reporter.start(5);
        QElapsedTimer tick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { longestGap = qMax(longestGap, tick.restart()); });
        tick.start();
        ticker.start(20);

        auto failure = tvtest::closeNextNotice();
        tvtest::ModalDriver driver =
            tvtest::nextModalOf<DevSceneDlg>(tvtest::loadSecondPreset, kLinkTimeoutMs);
        w.sl_load_dev_preset_scene();
        QVERIFY(driver.wait());
        ticker.stop();
        QVERIFY(reported);
        QVERIFY2(!failure->done, qPrintable(failure->text));
        QVERIFY2(longestGap < 2000,
                 qPrintable(QString("the GUI thread stood still for %1 ms").arg(longestGap)));

        // The write-back reached the processor while the load still read it back.
        int writeBack = -1;
        int lastRead = -1;
        const std::vector<sim::Frame> frames = rig.car().processor().received();
        for (int i = 0; i < int(frames.size()); ++i) {
            const std::string text(frames[i].payload.begin(), frames[i].payload.end());
            if (writeBack < 0 && text.find("inSrc=2") != std::string::npos)
                writeBack = i;
            if (text.find("encrypt") != std::string::npos)
                lastRead = i;
        }
        QVERIFY(writeBack >= 0);
        QVERIFY2(writeBack < lastRead, "the write-back went out only after the load");
        QVERIFY(rig.countSets("prefix=2;inSrc=2") >= 1);
        QCOMPARE(w.form()->audioSourceCom->currentIndex(), 1);
        QCOMPARE(w.linkStateValue(), 2);
    }

    // The processor loses its answer to the read-back's first query of a
    // node and reports a setting at once. While the worker waits out the
    // reply timeout, the window handles the report on the GUI thread: the
    // getters it calls must not wait for the read-back, so the GUI thread
    // never stands still for more than a small part of the timeout.
    void reportWhileTheReadBackWaitsForALostReply_data() {
        QTest::addColumn<QString>("report");
        QTest::newRow("main volume") << "mainVol=-20&0";
    }

    void reportWhileTheReadBackWaitsForALostReply() {
        QFETCH(QString, report);
        // Before the rig: the processor's node handler uses them until the rig goes.
        std::unique_ptr<sim::DeviceGraph> graph = tvtest::modelGraph("QVB540");
        QVERIFY(graph);
        std::atomic<bool> dropped{false};
        tvtest::WindowRig rig;
        timings::replyTimeoutMs = 4000;  // the program's own
        sim::Processor& processor = rig.car().processor();
        processor.setAefHandler([&processor, &dropped, answer = graph->handler()](
                                    int op, const std::string& name, int argtype, std::string& text) {
            if (op == 1 && name.ends_with("Out1_PEQ") && !dropped.exchange(true))
                processor.dropThisReply();
            return answer(op, name, argtype, text);
        });
        OstrelAudio w;
        w.show();
        QElapsedTimer clock;
        qint64 reportedAt = -1;
        // Connected after the window's own handlers, so this runs once they have returned.
        qint64 handledAt = -1;
        auto handled = [&] {
            if (handledAt < 0 && reportedAt >= 0)
                handledAt = clock.elapsed();
        };
        connect(&w, &OstrelAudio::si_mainvolReport, &w, handled);
        connect(&w, &OstrelAudio::si_sourceReport, &w, handled);

        // Only gaps that begin while the worker still waits for the lost reply
        // count; what the link's end does on the GUI thread is not measured.
        const qint64 waitMs = timings::replyTimeoutMs * 3 / 4;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (reportedAt >= 0 && lastTick >= reportedAt && lastTick < reportedAt + waitMs)
                longestGap = qMax(longestGap, now - lastTick);
            lastTick = now;
            if (reportedAt < 0 && dropped) {
                reportedAt = now;
                rig.car().reportItems(report.toStdString());
            }
        });
        clock.start();
        ticker.start(10);

        // The link fails on the lost reply or recovers; its notice is closed.
        QString failure;
        const bool linked = tvtest::linkWindow(
            &w, [&w] { return w.linkStateValue(); }, &failure);
        qDebug() << "link" << (linked ? "recovered" : "failed:") << failure;
        QVERIFY(dropped);
        QTRY_VERIFY_WITH_TIMEOUT(reportedAt >= 0 && lastTick >= reportedAt + waitMs, 30000);
        ticker.stop();
        qDebug() << "longest gap" << longestGap << "ms";
        // A fifth: room for a machine loaded with sanitizer runs, far below the timeout.
        QVERIFY2(longestGap < timings::replyTimeoutMs / 5,
                 qPrintable(QString("the GUI thread stood still for %1 ms").arg(longestGap)));
        // The report was handled while the worker still waited.
        QVERIFY(handledAt >= 0);
        QVERIFY2(handledAt < reportedAt + waitMs,
                 qPrintable(QString("handled %1 ms after the report").arg(handledAt - reportedAt)));
    }

    void errorDialogKeepsTimeouts() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        QString afterTimeout;
        QString afterOther;
        tvtest::NoticeWatcher watcher([&](NoDevInfoDlg* box) {
            w.showErrorDialog(-10);
            afterTimeout = box->text();
            w.showErrorDialog(-6);
            afterOther = box->text();
            box->close();
        });
        w.showErrorDialog(-5);
        QVERIFY(watcher.done);
        QCOMPARE(watcher.title, QString::fromUtf8("错误提示"));
        QCOMPARE(watcher.text, AppData::errorText(-5));
        QCOMPARE(afterTimeout, AppData::errorText(-5));
        QCOMPARE(afterOther, AppData::errorText(-6));
        QVERIFY(!w.errorDialog()->isVisible());
        // Closing hides the box; the next error shows it again.
        tvtest::NoticeWatcher again([](NoDevInfoDlg* box) { box->close(); });
        w.showErrorDialog(-10);
        QVERIFY(again.done);
        QCOMPARE(again.text, AppData::errorText(-10));
    }

    // Source and volume reports reach the GUI thread while it makes and
    // deletes widgets; heartbeat and stick reports do nothing.
    void reports() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        QThread* gui = QThread::currentThread();
        int sources = 0;
        int volumes = 0;
        bool offThread = false;
        connect(&w, &OstrelAudio::si_sourceReport, &w, [&] {
            offThread |= QThread::currentThread() != gui;
            ++sources;
        });
        connect(&w, &OstrelAudio::si_mainvolReport, &w, [&] {
            offThread |= QThread::currentThread() != gui;
            ++volumes;
        });
        rig.car().edit([](sim::CarAudioState& s) { s.mixSrc = 2; });
        // A stick in place: a reported USB source is then taken without a notice box.
        rig.car().reportItems("udisk=1");
        QTRY_COMPARE(tdsp_get_udisk(), 1);
        for (int round = 0; round < 20; ++round) {
            rig.car().reportItems("insrc=" + std::to_string(1 + round % 6) + ";mainVol=-" +
                                  std::to_string(round + 1) + ".0&0");
            for (int i = 0; i < 20; ++i)
                delete new QLabel(QStringLiteral("churn"));
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(volumes, 20, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sources >= 16, 10000);
        QVERIFY(!offThread);

        const int mixIndex = w.form()->matrixSourceCom->currentIndex();
        sources = 0;
        volumes = 0;
        rig.car().reportItems("beat=1");
        rig.car().reportItems("udisk=1");
        rig.car().reportItems("udisk=0");
        rig.car().processor().waitIdle();
        QTest::qWait(200);
        QCOMPARE(sources, 0);
        QCOMPARE(volumes, 0);
        QCOMPARE(w.form()->matrixSourceCom->currentIndex(), mixIndex);
        QCOMPARE(w.linkStateValue(), 2);
    }

    // The worker's crossover slot takes the oldest request and sends the
    // pending value of that filter only; the value stays for later requests.
    void pendingCrossover_data() {
        QTest::addColumn<QList<XoverFilter>>("values");
        QTest::addColumn<QList<XoverFilter>>("requests");
        QTest::addColumn<bool>("sends");
        const XoverFilter high0{0, true};
        QTest::newRow("the request's filter")
            << QList<XoverFilter>{high0} << QList<XoverFilter>{high0} << true;
        QTest::newRow("the other filter only")
            << QList<XoverFilter>{{0, false}} << QList<XoverFilter>{high0} << false;
        QTest::newRow("another channel only")
            << QList<XoverFilter>{{1, true}} << QList<XoverFilter>{high0} << false;
        QTest::newRow("no request") << QList<XoverFilter>{high0} << QList<XoverFilter>{} << false;
        QTest::newRow("empty") << QList<XoverFilter>{} << QList<XoverFilter>{} << false;
    }

    void pendingCrossover() {
        QFETCH(QList<XoverFilter>, values);
        QFETCH(QList<XoverFilter>, requests);
        QFETCH(bool, sends);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(link(w));
        drainWorker(w);
        rig.car().processor().waitIdle();
        rig.car().processor().clearReceived();
        const XoverValue value{1, 0, 120.0f, 3};
        QMap<XoverFilter, XoverValue> pending;
        for (const XoverFilter& filter : values)
            pending.insert(filter, value);
        {
            QMutexLocker lock(&g_xoverMutex);
            g_pendingXovers = pending;
            g_xoverRequests = QQueue<XoverFilter>();
            for (const XoverFilter& filter : requests)
                g_xoverRequests.enqueue(filter);
        }
        emit w.si_xover_valueChange();
        drainWorker(w);
        rig.car().processor().waitIdle();
        bool sent = false;
        for (const sim::Frame& f : rig.car().processor().received())
            sent |= (f.type & 0x7F) != MSG_REPORT;
        QCOMPARE(sent, sends);
        QMutexLocker lock(&g_xoverMutex);
        QVERIFY(g_pendingXovers == pending);
        QVERIFY(g_xoverRequests.isEmpty());
        g_pendingXovers.clear();
    }

    void closeWhileLinked() {
        tvtest::WindowRig rig;
        {
            OstrelAudio w;
            w.show();
            QVERIFY(link(w));
        }
        QCOMPARE(fakehid::openHandles(), 0);
        QCOMPARE(fakehid::closes(), 1);
        QCOMPARE(fakehid::closedHandleUses(), 0);
        QVERIFY(!tdsp_check_connecting());
    }

    // The worker waits for a silent processor when the event loop quits (a
    // signal): the window goes within the reply timeout and a second.
    void closeWhileTheWorkerWaits() {
        tvtest::WindowRig rig;
        rig.car().silence("shakehand");
        QElapsedTimer clock;
        {
            OstrelAudio w;
            w.show();
            QTimer quit;
            connect(&quit, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (rig.countSets(kHello) == 1 && modal && modal->inherits("LinkProcessDlg")) {
                    quit.stop();
                    QCoreApplication::exit(0);
                }
            });
            quit.start(20);
            w.sl_open_hid();
            QVERIFY(!quit.isActive());
            clock.start();
        }
        QVERIFY2(clock.elapsed() < timings::replyTimeoutMs + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(fakehid::openHandles(), 0);
        tvtest::resetQuit();
    }

    void windowWithTheApiClosed() {
        tvtest::WindowRig rig;
        AppData::setModelType(10);
        {
            OstrelAudio w;
            w.show();
            QCOMPARE(AppData::mainChannelCount(), 0);
            QCOMPARE(w.form()->typeLab->text(), QString("QVB980"));
            auto notice = tvtest::closeNextNotice();
            QTimer::singleShot(0, &w, &OstrelAudio::sl_open_hid);
            QTRY_VERIFY_WITH_TIMEOUT(notice->done, kLinkTimeoutMs);
            QCOMPARE(notice->text, AppData::errorText(-1));
            QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 20000);
        }
        QCOMPARE(fakehid::openHandles(), 0);
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioLinkTest)
#include "ostrelaudio_link_test.moc"
