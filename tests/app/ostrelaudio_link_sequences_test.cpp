// The main window's link under any order of events: random sequences of
// unplugs, replugs, link-button presses, silent query keys and arrivals (from
// udev and from the poll), with random delays and notices closed or left
// alone. Whatever the order, once events settle the window, the link button,
// g_deviceConnected, the product API, the processor and the open handle
// agree, and one press of the link button with the processor plugged in
// ends linked. Plus the sequences users met, by name.
#include <QPushButton>
#include <QScopeGuard>

#include <random>

#include "app/ostrelaudio.h"
#include "shell/device_watcher.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "window_rig.h"

namespace {

// The program's reply timeout and reconnect delay scaled down together.
constexpr int kReplyMs = 2000;
constexpr int kReconnectMs = 1000;
constexpr int kHidPollMs = 100;
// Generous bounds for a busy machine; a QTRY waits up to three times as long
// before it reports, within the test function's watchdog.
constexpr int kSettleMs = 60000;
constexpr int kStuckMs = 120000;

const char* const kQueryKeys[] = {"shakehand", "prdType", "encrypt", "voice", "presetList"};

enum class Kind { Unplug, Plug, Press, Silence, Answer, UdevArrival, PollArrival };

// By Kind, in its order.
const char* const kKindNames[] = {"unplug", "plug",         "press",       "silence",
                                  "answer", "udev-arrival", "poll-arrival"};

const char* kindName(Kind kind) {
    return kKindNames[static_cast<int>(kind)];
}

struct Step {
    int atMs;  // from the start of the sequence
    Kind kind;
    const char* key = nullptr;  // for Silence
};

// What the seed makes: 4 to 8 steps, up to a reconnect delay apart, and
// the choices for the notices that show meanwhile.
struct Sequence {
    std::vector<Step> steps;
    uint32_t noticeSeed = 0;
};

Sequence makeSequence(uint32_t seed) {
    std::mt19937 rng(seed);
    Sequence seq;
    const int count = std::uniform_int_distribution<int>(4, 8)(rng);
    int at = 0;
    for (int i = 0; i < count; ++i) {
        at += std::uniform_int_distribution<int>(0, kReconnectMs)(rng);
        Step step{at, static_cast<Kind>(
                          std::uniform_int_distribution<int>(0, int(std::size(kKindNames)) - 1)(rng))};
        if (step.kind == Kind::Silence)
            step.key = kQueryKeys[std::uniform_int_distribution<int>(0, int(std::size(kQueryKeys)) - 1)(rng)];
        seq.steps.push_back(step);
    }
    seq.noticeSeed = static_cast<uint32_t>(rng());
    return seq;
}

QString describe(const std::vector<Step>& steps) {
    QStringList parts;
    for (const Step& s : steps)
        parts
            << QString("%1ms %2%3").arg(s.atMs).arg(kindName(s.kind)).arg(s.key ? QString(" ") + s.key : "");
    return parts.join(", ");
}

QList<NoDevInfoDlg*> visibleNotices() {
    QList<NoDevInfoDlg*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<NoDevInfoDlg*>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Once started, closes every notice that shows, from whatever event loop
// runs, modal loops nested anywhere included, for as long as it lives.
class NoticeCloser {
public:
    NoticeCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (NoDevInfoDlg* box : visibleNotices())
                box->close();
        });
    }
    void start() { timer_.start(50); }

private:
    QTimer timer_;
};

// A sequence that leaves a modal loop that never ends would hold the test
// until its watchdog kills the program: past the deadline this names the
// sequence in a warning (which fails the test) and closes every dialog, so
// the loops unwind and the test goes on to report.
class StuckGuard {
public:
    StuckGuard(const QString& what, int deadlineMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this, what] {
            if (!warned_)
                qWarning().noquote() << "the sequence never came to rest:" << what;
            warned_ = true;
            timer_.setInterval(100);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->close();
        });
        timer_.start(deadlineMs);
    }

private:
    QTimer timer_;
    bool warned_ = false;
};

// A window in the rig, with the steps a user and the cable make.
class Bench {
public:
    explicit Bench(tvtest::WindowRig& rig) : rig_(rig) {
        w.show();
        // Each notice that shows is closed by its button after a while, or
        // left to end on its own.
        QObject::connect(&noticeTimer_, &QTimer::timeout, [this] {
            for (NoDevInfoDlg* box : visibleNotices()) {
                if (seen_.contains(box) && seen_.value(box) == box->text())
                    continue;
                seen_.insert(box, box->text());
                if (std::uniform_int_distribution<int>(0, 1)(noticeRng_) == 0)
                    continue;
                const int after = std::uniform_int_distribution<int>(0, kReconnectMs)(noticeRng_);
                QTimer::singleShot(after, box, [box] { box->close(); });
            }
            for (auto it = seen_.begin(); it != seen_.end();)
                it = it.key()->isVisible() ? std::next(it) : seen_.erase(it);
        });
    }

    void watchNotices(uint32_t seed) {
        noticeRng_.seed(seed);
        noticeTimer_.start(20);
    }

    void stopWatchingNotices() { noticeTimer_.stop(); }

    // A user presses the link button only when no modal box stands over the
    // window: a notice is closed first, a running link is waited for.
    void press() {
        for (NoDevInfoDlg* box : visibleNotices())
            box->close();
        if (tvtest::progressDialogVisible())
            return;
        w.form()->linkBtn->click();
    }

    void run(const Step& step) {
        switch (step.kind) {
        case Kind::Unplug:
            fakehid::unplug();
            break;
        case Kind::Plug:
            fakehid::plug();
            break;
        case Kind::Press:
            press();
            break;
        case Kind::Silence:
            rig_.car().silence(step.key);
            break;
        case Kind::Answer:
            rig_.car().clearFaults();
            break;
        case Kind::UdevArrival:
            // udev announces only what is there.
            if (fakehid::plugged())
                tvtest::arrive(w);
            break;
        case Kind::PollArrival:
            w.deviceWatcher()->pollNow();
            break;
        }
    }

    // Fires every step at its time from the event loop, wherever a modal
    // loop nests; true once the last one has run and the modal loops it
    // left have ended (the notices left open are closed then).
    bool play(const std::vector<Step>& steps) {
        int done = 0;
        QObject context;
        NoticeCloser closer;
        for (const Step& step : steps)
            // Counted before it runs: a press may stay in a modal loop while
            // the later steps run under it.
            QTimer::singleShot(step.atMs, &context, [this, step, &done, &closer, &steps] {
                if (++done == int(steps.size()))
                    closer.start();
                run(step);
            });
        return QTest::qWaitFor([&] { return done == int(steps.size()); }, kSettleMs);
    }

    // Until nothing is pending: no notice, no link running, no reconnect
    // armed, the worker and the processor idle and any close served. A
    // notice may open late, inside a modal loop that this loop cannot reach
    // (a failed link's notice over the link dialog): a timer closes notices
    // from whatever loop runs, for as long as this waits.
    bool settle() {
        NoticeCloser closer;
        closer.start();
        QElapsedTimer clock;
        clock.start();
        int calm = 0;
        while (calm < 3) {
            if (clock.elapsed() > kSettleMs)
                return false;
            const QList<NoDevInfoDlg*> boxes = visibleNotices();
            for (NoDevInfoDlg* box : boxes)
                box->close();
            if (!boxes.isEmpty() || w.linkStateValue() == 1 || w.reconnectTimerObject()->isActive() ||
                tvtest::progressDialogVisible()) {
                calm = 0;
                QTest::qWait(50);
                continue;
            }
            tvtest::drainWorker(w.workerObject());
            rig_.car().processor().waitIdle();
            QTest::qWait(150);
            ++calm;
        }
        return true;
    }

    // Empty when the window, the button, the flag, the product API, the
    // processor and the handles agree; otherwise what disagrees.
    QString disagreement() {
        const bool linked = w.linkStateValue() == 2;
        QStringList wrong;
        if (w.linkStateValue() == 1)
            wrong << "still connecting";
        if (w.form()->linkBtn->text() != QString::fromUtf8(linked ? "已连接" : "未连接"))
            wrong << "button shows " + w.form()->linkBtn->text();
        if (g_deviceConnected != linked)
            wrong << QString("g_deviceConnected %1").arg(g_deviceConnected);
        if (tdsp_check_connecting() != int(linked))
            wrong << QString("product API link %1").arg(tdsp_check_connecting());
        if (fakehid::openHandles() != int(linked))
            wrong << QString("%1 open handles").arg(fakehid::openHandles());
        {
            QMutexLocker lock(&g_hidMutex);
            if ((g_hidDevice != nullptr) != linked)
                wrong << "g_hidDevice " + QString(g_hidDevice ? "set" : "null");
        }
        if (linked && !rig_.car().state().linked)
            wrong << "the processor is not linked";
        if (fakehid::closedHandleUses() != 0)
            wrong << QString("%1 uses of closed handles").arg(fakehid::closedHandleUses());
        if (fakehid::overlaps() != 0)
            wrong << QString("%1 overlapping calls").arg(fakehid::overlaps());
        return wrong.join("; ");
    }

    // Plugged in and unlinked: one press of the link button links.
    QString pressEndsLinked() {
        if (w.linkStateValue() == 2)
            return {};
        QTimer::singleShot(0, &w, [this] { w.form()->linkBtn->click(); });
        bool failed = false;
        QString text;
        tvtest::NoticeWatcher failure([&](NoDevInfoDlg* box) {
            failed = true;
            text = box->text();
            box->close();
        });
        if (!QTest::qWaitFor([&] { return w.linkStateValue() == 2 || failed; }, kSettleMs))
            return "no link after one press";
        if (failed)
            return "the press failed: " + text;
        return {};
    }

    OstrelAudio w;

private:
    tvtest::WindowRig& rig_;
    QTimer noticeTimer_;
    std::mt19937 noticeRng_;
    QHash<NoDevInfoDlg*, QString> seen_;
};

}  // namespace

class OstrelAudioLinkSequencesTest : public tvtest::GuiTest {
    Q_OBJECT

    int savedPoll_ = 0;

    // The rig's timings for one test, with the reply timeout and the
    // reconnect delay in the program's proportion.
    void shortTimings() {
        timings::replyTimeoutMs = kReplyMs;
        timings::reconnectMs = kReconnectMs;
    }

private slots:
    void init() {
        savedPoll_ = timings::hidPollMs;
        timings::hidPollMs = kHidPollMs;
        DeviceWatcher::udevAllowed = false;
    }

    void cleanup() {
        timings::hidPollMs = savedPoll_;
        DeviceWatcher::udevAllowed = true;
    }

    void anyOrder_data() {
        QTest::addColumn<uint>("seed");
        for (uint seed = 1; seed <= 16; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }

    void anyOrder() {
        QFETCH(uint, seed);
        const Sequence seq = makeSequence(seed);
        const QString what = describe(seq.steps);
        tvtest::WindowRig rig;
        shortTimings();
        Bench bench(rig);
        const StuckGuard guard(what, kStuckMs);
        QVERIFY2(tvtest::linkMainWindow(bench.w), qPrintable(what));

        bench.watchNotices(seq.noticeSeed);
        QVERIFY2(bench.play(seq.steps), qPrintable("steps did not end: " + what));
        bench.stopWatchingNotices();

        rig.car().clearFaults();
        fakehid::plug();
        QVERIFY2(bench.settle(), qPrintable("no rest after: " + what));
        QString wrong = bench.disagreement();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + " after: " + what));
        wrong = bench.pressEndsLinked();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + " after: " + what));
        QVERIFY2(bench.settle(), qPrintable("no rest after the press: " + what));
        wrong = bench.disagreement();
        QVERIFY2(wrong.isEmpty() && bench.w.linkStateValue() == 2,
                 qPrintable((wrong.isEmpty() ? "not linked" : wrong) + " after: " + what));
    }

    // The processor plugged in and the link button pressed within the
    // reconnect delay: the press's link holds when the delay has passed.
    void pressDuringTheReconnectDelay() {
        tvtest::WindowRig rig;
        shortTimings();
        Bench bench(rig);
        tvtest::arrive(bench.w);
        QVERIFY(bench.w.reconnectTimerObject()->isActive());
        tvtest::NoticeWatcher failure([](NoDevInfoDlg* box) { box->close(); });
        QTimer::singleShot(kReconnectMs / 4, &bench.w, [&bench] { bench.w.form()->linkBtn->click(); });
        QTRY_COMPARE_WITH_TIMEOUT(bench.w.linkStateValue(), 2, kSettleMs);
        QTest::qWait(kReconnectMs * 2);
        QVERIFY2(!failure.done, qPrintable(failure.text));
        QVERIFY(bench.settle());
        QCOMPARE(bench.disagreement(), QString());
        QCOMPARE(bench.w.linkStateValue(), 2);
        QCOMPARE(rig.countSets("prefix=0;shakehand=0&1"), 1);
        QCOMPARE(fakehid::opens(), 1);
    }

    // The cable drops out during a link and is back within a reconnect
    // delay: the arrival's link ends linked, and everything agrees.
    void cableDropsDuringALink() {
        tvtest::WindowRig rig;
        shortTimings();
        rig.car().answerLate("encrypt", kReconnectMs);
        Bench bench(rig);
        bool dropped = false;
        QTimer cable;
        QObject::connect(&cable, &QTimer::timeout, [&] {
            if (!dropped && rig.car().queries().size() > 3 && bench.w.linkStateValue() == 1) {
                dropped = true;
                fakehid::unplug();
                QTimer::singleShot(kReconnectMs / 3, [] { fakehid::plug(); });
            }
        });
        cable.start(5);
        auto closer = std::make_unique<tvtest::NoticeWatcher>([](NoDevInfoDlg* box) { box->close(); });
        QTimer::singleShot(0, &bench.w, [&bench] { bench.w.form()->linkBtn->click(); });
        QTRY_VERIFY_WITH_TIMEOUT(dropped, kSettleMs);
        rig.car().clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(bench.w.linkStateValue(), 2, kSettleMs);
        QVERIFY(bench.settle());
        QCOMPARE(bench.disagreement(), QString());
        QCOMPARE(bench.w.linkStateValue(), 2);
    }

    // A processor still waking leaves the shake-hand unanswered: the link's
    // progress stalls at 0 % for seven polls, and then the cable is pulled.
    // Plugged back in, the processor answers the next shake-hand 2 s late,
    // well within ten polls: the new link must not inherit the old polls.
    void replugAfterALinkStalledAndPulled() {
        tvtest::WindowRig rig;  // its reply timeout outlasts the stall limit
        rig.car().silence("shakehand");
        Bench bench(rig);
        tvtest::NoticeWatcher notice([](NoDevInfoDlg* box) { box->close(); });
        // The cable goes right after the poll that makes the seventh repeat,
        // long before the next poll.
        bool pulled = false;
        LinkProcessDlg::setProgressReader([&](int* phase, int* percent) {
            tdsp_dev_get_process(phase, percent);
            if (!pulled && LinkProcessDlg::linkStallCount() == 6 &&
                *percent == LinkProcessDlg::lastLinkPercent()) {
                pulled = true;
                QTimer::singleShot(0, &bench.w, [&bench] {
                    fakehid::unplug();
                    tvtest::removeDevice(bench.w);
                });
            }
            return *phase;
        });
        const auto restoreReader = qScopeGuard([] { LinkProcessDlg::setProgressReader(nullptr); });
        QTimer::singleShot(0, &bench.w, [&bench] { bench.w.form()->linkBtn->click(); });
        QTRY_VERIFY_WITH_TIMEOUT(pulled, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(bench.w.linkStateValue() == 0 && !tvtest::progressDialogVisible(),
                                 kSettleMs);
        QVERIFY2(!notice.done, qPrintable(notice.text));

        rig.car().clearFaults();
        rig.car().answerLate("shakehand", 2000);
        fakehid::plug();
        tvtest::arrive(bench.w);
        QTRY_VERIFY_WITH_TIMEOUT(bench.w.linkStateValue() == 2 || notice.done, kSettleMs);
        QVERIFY2(!notice.done, qPrintable("the replug's link failed: " + notice.text));
        rig.car().clearFaults();
        QVERIFY(bench.settle());
        QCOMPARE(bench.disagreement(), QString());
        QCOMPARE(bench.w.linkStateValue(), 2);
        QVERIFY(!notice.done);
    }

    // The reconnect delay ends while a notice shows; the open closes it and
    // fails again: the second failure shows its notice, and nothing is run
    // twice (Qt would warn of a recursive exec).
    void aFailureUnderAShowingNotice_data() {
        QTest::addColumn<bool>("linkFails");
        QTest::newRow("no device, twice") << false;
        QTest::newRow("a link fails, twice") << true;
    }

    void aFailureUnderAShowingNotice() {
        QFETCH(bool, linkFails);
        tvtest::WindowRig rig("QVB540", linkFails);
        shortTimings();
        if (linkFails)
            rig.car().refuse("shakehand", -5);
        Bench bench(rig);
        // The first failure's notice shows; an arrival comes under it, and the
        // reconnect's open fails again while that notice's exec() is still on
        // the stack.
        const QString expected = AppData::errorText(linkFails ? -5 : -12);
        int phase = 0;
        QString secondText;
        // Runs after the window's own slot, the second failure included.
        QObject::connect(bench.w.reconnectTimerObject(), &QTimer::timeout, [&] {
            if (phase == 1)
                phase = 2;
        });
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QList<NoDevInfoDlg*> boxes = visibleNotices();
            if (phase == 0 && !boxes.isEmpty()) {
                phase = 1;
                if (!linkFails)
                    fakehid::plug();
                tvtest::arrive(bench.w);
                if (!linkFails)
                    fakehid::unplug();
            } else if (phase == 2 && !boxes.isEmpty()) {
                phase = 3;
                secondText = boxes.first()->text();
                boxes.first()->close();
            }
        });
        look.start(10);
        QTimer::singleShot(0, &bench.w, [&bench] { bench.w.form()->linkBtn->click(); });
        QTRY_VERIFY_WITH_TIMEOUT(phase == 3, kSettleMs);
        QCOMPARE(secondText, expected);
        look.stop();
        rig.car().clearFaults();
        fakehid::plug();
        QVERIFY(bench.settle());
        QCOMPARE(bench.disagreement(), QString());
        QCOMPARE(bench.pressEndsLinked(), QString());
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioLinkSequencesTest)
#include "ostrelaudio_link_sequences_test.moc"
