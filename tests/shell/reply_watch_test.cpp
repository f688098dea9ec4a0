// The HID reader's choice whether it may pause, as plain code: the rule on its
// figures, then the watch fed pass by pass as the reader feeds it, each pass
// at a time of its own.
#include <chrono>

#include "gui/gui_test.h"
#include "shell/hid_link.h"
#include "shell/reply_watch.h"
#include "shell/timings.h"
#include "sim/wire.h"
#include "sonarith/msgCom.h"
#include "support/hid_frames.h"

namespace {

using testsupport::kLongReply;
using testsupport::kLongReport;
using testsupport::kOwnReport;
using testsupport::kReply;

// An error frame with one status byte, built the way wire::frame builds every frame; the "an error
// reply" row expects it to answer the request just like kReply does.
const QByteArray kErrorReply = testsupport::bytesOf(wire::frame(MSG_ERROR, wire::Bytes{0xF6}));
// The most one report carries. passes() cuts fed bytes into pieces of this size, so
// kLongReply.left(kPiece) is exactly the first report of a reply that spans several.
constexpr int kPiece = hidlink::kPieceMax;

// One pass of the reader: what stood written when its read began, then the
// bytes it read, or, for an empty read, the answer the watch must give.
struct Pass {
    // Offset in ms from the clock reading taken when passes() starts; every time in a row is
    // measured from that one point.
    int atMs = 0;
    // Generation and request count as the writer stood when the read began; each pass hands both
    // to ReplyWatch::written before it reads or asks.
    quint64 generation = 1;
    quint64 requests = 0;
    // Empty means the pass reads nothing and checks mayPause against pause instead.
    QByteArray bytes;
    // Checked only for passes with no bytes; feed() leaves it false.
    bool pause = false;
};

Pass ask(int atMs, quint64 generation, quint64 requests, bool pause) {
    return Pass{atMs, generation, requests, QByteArray(), pause};
}

Pass feed(int atMs, quint64 generation, quint64 requests, const QByteArray& bytes) {
    return Pass{atMs, generation, requests, bytes, false};
}

}  // namespace

// Lets QList<Pass> be a QTest data column.
Q_DECLARE_METATYPE(Pass)

class ReplyWatchTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void readerMayPause_data();
    void readerMayPause();
    void passes_data();
    void passes();
};

void ReplyWatchTest::readerMayPause_data() {
    using timings::kHidDataHoldMs;
    // A frame counts as unanswered until data has been read after it; -1 stands for no unanswered
    // frame at all.
    QTest::addColumn<int>("unansweredForMs");  // -1: every frame asking for a reply had data after it
    QTest::addColumn<int>("sinceDataMs");
    QTest::addColumn<bool>("pause");
    QTest::newRow("all answered, quiet long") << -1 << 60000 << true;
    QTest::newRow("all answered, data just now") << -1 << 0 << false;
    // With a 50 ms hold, 49 ms since data still holds and 50 ms does not: the hold ends exactly at
    // kHidDataHoldMs.
    QTest::newRow("all answered, within the hold") << -1 << kHidDataHoldMs - 1 << false;
    QTest::newRow("all answered, hold over") << -1 << kHidDataHoldMs << true;
    QTest::newRow("reply asked just now") << 0 << 60000 << false;
    // The timeout passed in readerMayPause() is 4000 ms: 3999 ms still owes the reply and 4000 ms
    // gives it up.
    QTest::newRow("reply owed to the timeout") << 3999 << 60000 << false;
    QTest::newRow("reply timed out") << 4000 << 60000 << true;
    // A timed-out reply does not release the reader while fresh data still holds it.
    QTest::newRow("timed out, data just now") << 4000 << 0 << false;
}

void ReplyWatchTest::readerMayPause() {
    QFETCH(int, unansweredForMs);
    QFETCH(int, sinceDataMs);
    QFETCH(bool, pause);
    QCOMPARE(hidlink::readerMayPause(std::chrono::milliseconds(unansweredForMs),
                                     std::chrono::milliseconds(sinceDataMs), std::chrono::milliseconds(4000)),
             pause);
}

// Every row's watch is made for generation 1 with `before` frames already
// written; the reply timeout is 4000 ms and the data hold 50 ms.
void ReplyWatchTest::passes_data() {
    // The row times depend on this value: each pause expected true falls exactly 50 ms after the
    // last feed, for example feed at 10 and ask at 60.
    QCOMPARE(timings::kHidDataHoldMs, 50);
    QTest::addColumn<int>("before");
    QTest::addColumn<QList<Pass>>("passes");
    const auto row = [](const char* name, int before, const QList<Pass>& passes) {
        QTest::newRow(name) << before << passes;
    };
    // The first report leaves request 1 owed, so 100 ms gives no pause; only after the second
    // piece at 101 is it answered, and 151 = 101 + 50 ends the hold.
    row("a reply split over several reports", 0,
        {ask(0, 1, 1, false), feed(1, 1, 1, kLongReply.left(kPiece)), ask(100, 1, 1, false),
         feed(101, 1, 1, kLongReply.mid(kPiece)), ask(151, 1, 1, true)});
    row("several frames in one report", 0,
        {ask(0, 1, 1, false), feed(10, 1, 1, kOwnReport + kReply), ask(60, 1, 1, true)});
    row("a report of the processor's own, then the timeout", 0,
        {ask(0, 1, 1, false), feed(10, 1, 1, kLongReport), ask(60, 1, 1, false), ask(3999, 1, 1, false),
         ask(4000, 1, 1, true)});
    row("an error reply", 0, {ask(0, 1, 1, false), feed(10, 1, 1, kErrorReply), ask(60, 1, 1, true)});
    // The reply at 0 answers request 1, and 50 ends its hold. Request 2, written by 60, is then
    // owed until 60 + 4000 = 4060.
    row("a frame written after the reply's read is owed", 0,
        {feed(0, 1, 1, kReply), ask(50, 1, 1, true), ask(60, 1, 2, false), ask(4059, 1, 2, false),
         ask(4060, 1, 2, true)});
    // With before = 3, the watch treats the three frames already written as owing nothing, so it
    // may pause at 0. Request 4 at 10 is owed until the reply at 20 and its hold end at 70.
    row("frames written before the watch was made", 3,
        {ask(0, 1, 3, true), ask(10, 1, 4, false), feed(20, 1, 4, kReply), ask(70, 1, 4, true)});
    // The half of kLongReply read in generation 1 is still held when generation 3 starts. The row
    // expects kReply at 201 to answer request 1, and kLongReport at 305 not to answer request 2,
    // so the pass at 355 stays false until kReply at 500.
    row("a new generation while a half frame is held", 0,
        {ask(0, 1, 1, false), feed(1, 1, 1, kLongReply.left(kPiece)), ask(100, 1, 1, false),
         ask(200, 3, 1, false), feed(201, 3, 1, kReply), ask(251, 3, 1, true), ask(300, 3, 2, false),
         feed(305, 3, 2, kLongReport), ask(355, 3, 2, false), feed(500, 3, 2, kReply), ask(550, 3, 2, true)});
    // At 10 the generation is 2 with no requests yet, so request 1 of generation 1 no longer keeps
    // the reader awake; request 1 of generation 2 at 20 does.
    row("a new generation owes nothing of the old one's", 0,
        {ask(0, 1, 1, false), ask(10, 2, 0, true), ask(20, 2, 1, false)});
    // Data fed at 0 still holds at 10, but at 11 the generation has changed and that hold no
    // longer applies, although 50 ms have not passed.
    row("a new generation holds for no data of the old one's", 0,
        {feed(0, 1, 0, kOwnReport), ask(10, 1, 0, false), ask(11, 3, 0, true)});
    // Data fed at 10 holds through 59; at 60 = 10 + 50 the reader may pause again.
    row("the data hold", 0,
        {ask(0, 1, 0, true), feed(10, 1, 0, kOwnReport), ask(10, 1, 0, false), ask(59, 1, 0, false),
         ask(60, 1, 0, true)});
}

void ReplyWatchTest::passes() {
    QFETCH(int, before);
    QFETCH(QList<Pass>, passes);
    // All pass times are offsets from this single reading, so how long the test really takes does
    // not change the results.
    const auto start = hidlink::ReplyWatch::Clock::now();
    // Every row starts in generation 1. `before` is the count of frames written before the watch
    // existed.
    hidlink::ReplyWatch watch(1, static_cast<quint64>(before));
    for (int i = 0; i < passes.size(); ++i) {
        const Pass& pass = passes[i];
        const auto now = start + std::chrono::milliseconds(pass.atMs);
        // Called on every pass, feed or ask, as the reader records what stood written when each
        // read began.
        watch.written(pass.generation, pass.requests, now);
        if (!pass.bytes.isEmpty()) {
            // The reader feeds one report at a time.
            for (int pos = 0; pos < pass.bytes.size(); pos += kPiece) {
                // mid() returns a shorter last piece, so a 100-byte text with pieces of 64 gives
                // reads of 64 and 36.
                const QByteArray piece = pass.bytes.mid(pos, kPiece);
                watch.read(reinterpret_cast<const uint8_t*>(piece.constData()),
                           static_cast<int>(piece.size()), now);
            }
            // A feed pass checks nothing; only empty passes ask mayPause.
            continue;
        }
        // The message names the pass index and its time, so a failing row shows which step went
        // wrong.
        QVERIFY2(watch.mayPause(now, std::chrono::milliseconds(4000)) == pass.pause,
                 qPrintable(QString("pass %1 at %2 ms").arg(i).arg(pass.atMs)));
    }
}

TARVONDEL_GUI_TEST_MAIN(ReplyWatchTest)
#include "reply_watch_test.moc"
