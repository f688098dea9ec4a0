// The USB HID link over the fake hidapi: report framing, the reader, the
// whole path of a link, close and open, and failing reads.
#include <QElapsedTimer>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "shell/timings.h"
#include "sim/wire.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "sonarith/rvk_log.h"
#include "support/hid_frames.h"

namespace {

QByteArray pattern(int length) {
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>(0x80 ^ (i * 7 + 1)));
    return bytes;
}

using Clock = std::chrono::steady_clock;

// Bytes a reader's receive function was given, in order.
struct Received {
    std::mutex mutex;
    QByteArray bytes;
    int calls = 0;
    std::thread::id thread;
    Clock::time_point lastAt{};

    HidReadThread::ReceiveFn fn() {
        return [this](const uint8_t* data, int length) {
            std::lock_guard<std::mutex> lock(mutex);
            bytes.append(reinterpret_cast<const char*>(data), length);
            ++calls;
            thread = std::this_thread::get_id();
            lastAt = Clock::now();
            return length;
        };
    }
    QByteArray take() {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    int callCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Milliseconds from `sent` to the last call.
    double msAfter(Clock::time_point sent) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::chrono::duration<double, std::milli>(lastAt - sent).count();
    }
};

// Closes whatever handle a test left in g_hidDevice.
void closeDevice() {
    QMutexLocker lock(&g_hidMutex);
    if (g_hidDevice)
        hid_close(g_hidDevice);
    g_hidDevice = nullptr;
}

// g_hidDevice as the reader sees it, under its mutex.
hid_device* currentDevice() {
    QMutexLocker lock(&g_hidMutex);
    return g_hidDevice;
}

std::thread::id threadIdOf(QObject* object) {
    std::thread::id id;
    QMetaObject::invokeMethod(
        object, [&id] { id = std::this_thread::get_id(); }, Qt::BlockingQueuedConnection);
    return id;
}

// The processor's own record of an output's equaliser.
tPeqParam* devicePeq(tvtest::HidLink& link, int channel) {
    std::string name = "Out" + std::to_string(channel + 1) + "_PEQ";
    tFlowNode* node = tdsp_find_node(name.c_str());
    if (!node || !link.product().graph())
        return nullptr;
    std::string deviceName =
        node->level && node->level->is_subflow ? std::string(node->level->name) + ":" + name : name;
    tFlowNode* device = link.product().graph()->node(deviceName);
    return device ? static_cast<tPeqParam*>(device->module.param) : nullptr;
}

constexpr int kNoReply = MSGCORE_NO_REPLY;

using testsupport::bytesOf;
using testsupport::kLongReply;
using testsupport::kLongReport;
using testsupport::kOwnReport;
using testsupport::kQuery;
using testsupport::kReply;

void fromDevice(const QByteArray& bytes) {
    fakehid::deviceBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
}

// The reader's pause while it lives, for readers started meanwhile.
class PauseFor {
public:
    explicit PauseFor(int ms) : saved_(timings::hidQuietMs) { timings::hidQuietMs = ms; }
    ~PauseFor() { timings::hidQuietMs = saved_; }
    PauseFor(const PauseFor&) = delete;
    PauseFor& operator=(const PauseFor&) = delete;

private:
    int saved_;
};

// Long enough that a reply which waited for a pause stands far apart from one
// read at once, even on a loaded machine; a reply read at once comes within
// a quarter of it.
constexpr int kLongPauseMs = 1000;
constexpr double kReadAtOnceMs = kLongPauseMs / 4.0;

// Reads the reader makes over one second.
int readsInASecond() {
    const int before = fakehid::readCalls();
    QTest::qWait(1000);
    return fakehid::readCalls() - before;
}

int linkOnWorker(tvtest::HidLink& link) {
    int rc = -99;
    QMetaObject::invokeMethod(
        &link.worker(), [&rc] { rc = tdsp_dev_link(1, 0); }, Qt::BlockingQueuedConnection);
    rvk_log_set_level(1);
    return rc;
}

// Writes a frame as the writer does, but with a report boundary after its
// first `cut` bytes, and pulls the cable there: those reports reach the
// processor, the rest fail.
void writeCutFrame(const wire::Bytes& frame, int cut) {
    const QByteArray bytes(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
    QList<QByteArray> pieces = hidlink::cutFrame(bytes.left(cut));
    const int before = static_cast<int>(pieces.size());
    pieces.append(hidlink::cutFrame(bytes.mid(cut)));
    QMutexLocker lock(&g_hidMutex);  // no heartbeat in between
    int left = before;
    fakehid::unplugAt([left](const fakehid::Bytes&) mutable { return left-- == 0; });
    for (const QByteArray& piece : pieces)
        writeOutputReport(g_hidDevice, reinterpret_cast<const unsigned char*>(piece.constData()),
                          static_cast<int>(piece.size()));
}

}  // namespace

class HidLinkTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framing_data();
    void framing();
    void writesWithoutDevice();
    void reader_data();
    void reader();
    void readerDropsBadLengths();
    void asksReply_data();
    void asksReply();
    void pausesOnlyWhileNoReplyIsOwed();
    void writersCloseAndStopEndAPause();
    void aReplyOwedOutlastsOtherData_data();
    void aReplyOwedOutlastsOtherData();
    void aWriterBesideThePauseEndsIt_data();
    void aWriterBesideThePauseEndsIt();
    void aNewHandleOwesOnlyItsOwnReplies_data();
    void aNewHandleOwesOnlyItsOwnReplies();
    void hidPathLinks_data();
    void hidPathLinks();
    void closeRequest();
    void openWhileClosePending();
    void closeForAnOlderHandle();
    void writesBoundToAReplacedHandle();
    void failingReads();
    void firstLinkAfterACutInsideAFrame_data();
    void firstLinkAfterACutInsideAFrame();
};

void HidLinkTest::init() {
    fakehid::reset();
    closeDevice();
}

void HidLinkTest::cleanup() {
    closeDevice();
    fakehid::reset();
}

void HidLinkTest::framing_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("pieces");
    QTest::newRow("0") << 0 << QList<int>{};
    QTest::newRow("1") << 1 << QList<int>{1};
    QTest::newRow("62") << 62 << QList<int>{62};
    QTest::newRow("63") << 63 << QList<int>{63};
    QTest::newRow("64") << 64 << QList<int>{63, 1};
    QTest::newRow("126") << 126 << QList<int>{63, 63};
    QTest::newRow("127") << 127 << QList<int>{63, 63, 1};
    QTest::newRow("518") << 518 << QList<int>{63, 63, 63, 63, 63, 63, 63, 63, 14};
}

void HidLinkTest::framing() {
    QFETCH(int, length);
    QFETCH(QList<int>, pieces);
    HidReadThread opener;  // not started: only its open step
    QVERIFY(opener.openDevice());
    fakehid::clearWrites();  // the open's own reports
    QByteArray frame = pattern(length);
    QCOMPARE(writeHidFrame(frame), pieces.size());

    std::vector<fakehid::Report> reports = fakehid::writes();
    QCOMPARE(static_cast<int>(reports.size()), pieces.size());
    int offset = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const fakehid::Bytes& r = reports[static_cast<size_t>(i)].bytes;
        QCOMPARE(static_cast<int>(r.size()), 65);
        QCOMPARE(int(r[0]), 0);  // report ID
        QCOMPARE(int(r[1]), pieces[i]);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.data()) + 2, pieces[i]),
                 frame.mid(offset, pieces[i]));
        for (size_t k = 2 + static_cast<size_t>(pieces[i]); k < r.size(); ++k)
            QCOMPARE(int(r[k]), 0);
        offset += pieces[i];
    }
    QCOMPARE(offset, length);
    QVERIFY(fakehid::faults().empty());
}

void HidLinkTest::writesWithoutDevice() {
    const unsigned char piece[] = {1, 0x55};
    QCOMPARE(writeOutputReport(nullptr, piece, 2), 0);
    QCOMPARE(writeHidFrame(pattern(10)), 0);  // nothing open
    HidReadThread opener;
    QVERIFY(opener.openDevice());
    QCOMPARE(writeOutputReport(g_hidDevice, piece, 2), 65);
    fakehid::unplug();
    QCOMPARE(writeOutputReport(g_hidDevice, piece, 2), -1);
    QCOMPARE(writeHidFrame(pattern(100)), -1);
    QVERIFY(!opener.openDevice());  // unplugged: no device, and the old handle closed
    QVERIFY(g_hidDevice == nullptr);
    QCOMPARE(fakehid::closes(), 1);
}

void HidLinkTest::reader_data() {
    QTest::addColumn<int>("cut");
    for (int cut = 1; cut <= 63; ++cut)
        QTest::addRow("L %d", cut) << cut;
}

void HidLinkTest::reader() {
    QFETCH(int, cut);
    // A stretch of the processor's stream: frames back to back.
    QByteArray stream;
    for (const wire::Bytes& f : {wire::frame(0x86, std::string("prefix=0;version=1.2.3")),
                                 wire::frame(0x8C, std::string(150, 'r')), wire::frame(0x85, wire::Bytes{0})})
        stream.append(reinterpret_cast<const char*>(f.data()), static_cast<int>(f.size()));

    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    for (int pos = 0; pos < stream.size(); pos += cut) {
        QByteArray piece = stream.mid(pos, cut);
        fakehid::Bytes report(64, 0);
        report[0] = static_cast<uint8_t>(piece.size());
        std::copy(piece.begin(), piece.end(), report.begin() + 1);
        fakehid::inputReport(report);
    }
    QTRY_COMPARE(received.take().size(), stream.size());
    QCOMPARE(received.take(), stream);
    QCOMPARE(received.callCount(), (stream.size() + cut - 1) / cut);
}

void HidLinkTest::readerDropsBadLengths() {
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    for (int length : {0, 64, 255}) {
        fakehid::Bytes report(64, 0x33);
        report[0] = static_cast<uint8_t>(length);
        fakehid::inputReport(report);
    }
    fakehid::inputReport({3, 'a', 'b', 'c'});
    QTRY_COMPARE(received.callCount(), 1);
    QCOMPARE(received.take(), QByteArray("abc"));
}

void HidLinkTest::asksReply_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asks");
    QTest::newRow("node query") << bytesOf(wire::frame(MSG_AEF_GET, std::string("Gain1,0,"))) << true;
    QTest::newRow("text command") << bytesOf(wire::frame(MSG_PRD_SET, std::string("prefix=0;x=1"))) << true;
    QTest::newRow("heartbeat") << bytesOf(wire::frame(MSG_REPORT_NOREPLY, wire::Bytes{})) << false;
    QTest::newRow("good-bye without wait")
        << bytesOf(wire::frame(MSG_PRD_SET | kNoReply, std::string("prefix=0;shakehand=0&0"))) << false;
    QTest::newRow("five bytes") << QByteArray("\xFA\x00\x00\x00\x06", 5) << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void HidLinkTest::asksReply() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asks);
    QCOMPARE(hidlink::asksReply(bytes), asks);
}

// Linked and idle the reader pauses between reads, yet a report of the
// processor's own still arrives; a frame that asks for a reply keeps it on
// its reads until data comes. A busy machine only makes fewer reads, so the
// bounds on paused reads hold there; the reads while a reply is owed exceed
// what pauses allow many times over.
void HidLinkTest::pausesOnlyWhileNoReplyIsOwed() {
    const int pausedMax = 1000 / timings::hidQuietMs + 2;
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    QCOMPARE(writeHidFrame(bytesOf(wire::frame(MSG_REPORT_NOREPLY, wire::Bytes{}))), 1);
    int reads = readsInASecond();
    QVERIFY2(reads <= pausedMax, qPrintable(QString("%1 reads while idle").arg(reads)));
    fromDevice(kOwnReport);
    QTRY_COMPARE(received.take(), kOwnReport);

    QCOMPARE(writeHidFrame(kQuery), 1);
    reads = readsInASecond();
    QVERIFY2(reads > 2 * pausedMax, qPrintable(QString("%1 reads while a reply is owed").arg(reads)));
    fromDevice(kReply);
    QTRY_COMPARE(received.take(), kOwnReport + kReply);
    QTest::qWait(2 * timings::kHidDataHoldMs);
    reads = readsInASecond();
    QVERIFY2(reads <= pausedMax, qPrintable(QString("%1 reads once answered").arg(reads)));
}

// With pauses far longer than any wait here, each thing that must end one
// does: a writer, even one that has come and gone before the reader woke (its
// reply arrives), a close request and stop().
void HidLinkTest::writersCloseAndStopEndAPause() {
    const PauseFor longPauses(600000);
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    for (int i = 1; i <= 3; ++i) {
        QTest::qWait(2 * timings::kHidDataHoldMs + 50);  // read, then into the pause
        QCOMPARE(writeHidFrame(kQuery), 1);
        fromDevice(kReply);
        QTRY_COMPARE(received.callCount(), i);
    }
    QTest::qWait(2 * timings::kHidDataHoldMs + 50);
    reader.requestClose();
    QTRY_COMPARE(fakehid::closes(), 1);
    QVERIFY(reader.openDevice());
    QTest::qWait(2 * timings::kHidDataHoldMs + 50);
    reader.stop();
    QVERIFY(reader.wait(10000));
}

// Only a whole reply ends the reply owed: neither a report of the
// processor's own nor the first report of a long reply lets the reader pause
// before the reply is in.
void HidLinkTest::aReplyOwedOutlastsOtherData_data() {
    QTest::addColumn<QByteArray>("early");  // 5 ms after the query
    QTest::addColumn<QByteArray>("late");   // 200 ms after it
    QTest::newRow("a report first") << kOwnReport << kReply;
    QTest::newRow("the long reply's first report first")
        << kLongReply.left(hidlink::kPieceMax) << kLongReply.mid(hidlink::kPieceMax);
    QTest::newRow("nothing before the reply") << QByteArray() << kReply;
}

void HidLinkTest::aReplyOwedOutlastsOtherData() {
    QFETCH(QByteArray, early);
    QFETCH(QByteArray, late);
    const PauseFor longPauses(kLongPauseMs);
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    const auto queried = Clock::now();
    QCOMPARE(writeHidFrame(kQuery), 1);
    if (!early.isEmpty()) {
        std::this_thread::sleep_until(queried + std::chrono::milliseconds(5));
        fromDevice(early);
    }
    std::this_thread::sleep_until(queried + std::chrono::milliseconds(200));
    const auto replied = Clock::now();
    fromDevice(late);
    QTRY_COMPARE_WITH_TIMEOUT(received.take(), early + late, 10000);
    const double ms = received.msAfter(replied);
    QVERIFY2(ms < kReadAtOnceMs, qPrintable(QString("the reply was read %1 ms after it came").arg(ms)));
}

// A writer that comes and goes after the reader's empty read, before its
// pause begins, ends that pause as one during the pause does.
void HidLinkTest::aWriterBesideThePauseEndsIt_data() {
    QTest::addColumn<bool>("inTheGap");
    QTest::newRow("between the empty read and the pause") << true;
    QTest::newRow("during the pause") << false;
}

void HidLinkTest::aWriterBesideThePauseEndsIt() {
    QFETCH(bool, inTheGap);
    const PauseFor longPauses(kLongPauseMs);
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    std::atomic<bool> armed{false}, pausing{false};
    std::mutex repliedMutex;
    Clock::time_point replied{};
    std::atomic<int> written{-1};
    auto writeAndAnswer = [&repliedMutex, &replied, &written] {
        // The writer is gone before the processor answers.
        std::thread writer([&written] { written.store(writeHidFrame(kQuery)); });
        writer.join();
        std::lock_guard<std::mutex> lock(repliedMutex);
        replied = Clock::now();
        fromDevice(kReply);
    };
    reader.setPauseSeam([&] {
        if (!armed.exchange(false))
            return;
        if (inTheGap)
            writeAndAnswer();
        pausing.store(true);
    });
    QVERIFY(reader.openDevice());
    reader.start();
    armed.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(pausing.load(), 10000);
    if (!inTheGap) {
        QTest::qWait(100);
        writeAndAnswer();
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.take(), kReply, 10000);
    QCOMPARE(written.load(), 1);
    std::lock_guard<std::mutex> lock(repliedMutex);
    const double ms = received.msAfter(replied);
    QVERIFY2(ms < kReadAtOnceMs, qPrintable(QString("the reply was read %1 ms after it came").arg(ms)));
}

// The cable pulled while a long reply comes in, after its first report, and
// plugged back: the new handle's bytes must not continue that frame. Its
// first reply lets the reader pause, and a report ahead of its next reply is
// not taken for it, with the held frame's length reached meanwhile.
void HidLinkTest::aNewHandleOwesOnlyItsOwnReplies_data() {
    QTest::addColumn<QByteArray>("beforeThePull");
    QTest::newRow("half a reply") << kLongReply.left(hidlink::kPieceMax);
    QTest::newRow("a whole reply") << kReply;
}

void HidLinkTest::aNewHandleOwesOnlyItsOwnReplies() {
    QFETCH(QByteArray, beforeThePull);
    const PauseFor longPauses(kLongPauseMs);
    // The rest of a data hold, and one pause.
    const int pausedMax = timings::kHidDataHoldMs / timings::kHidReadTimeoutMs + 3;
    QVERIFY(kReply.size() + kLongReport.size() >= kLongReply.size() - hidlink::kPieceMax);
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    std::atomic<int> readErrors{0};
    QObject::connect(
        &reader, &HidReadThread::si_readError, &reader, [&readErrors] { ++readErrors; },
        Qt::DirectConnection);
    QVERIFY(reader.openDevice());
    reader.start();
    QCOMPARE(writeHidFrame(kQuery), 1);
    fromDevice(beforeThePull);
    QTRY_COMPARE(received.take(), beforeThePull);
    fakehid::unplug();
    QTRY_COMPARE(readErrors.load(), 1);
    fakehid::plug();
    QVERIFY(reader.openDevice());

    QCOMPARE(writeHidFrame(kQuery), 1);
    fromDevice(kReply);
    QTRY_COMPARE(received.take(), beforeThePull + kReply);
    QTest::qWait(2 * timings::kHidDataHoldMs);
    const int reads = readsInASecond();

    const auto queried = Clock::now();
    QCOMPARE(writeHidFrame(kQuery), 1);
    std::this_thread::sleep_until(queried + std::chrono::milliseconds(5));
    fromDevice(kLongReport);
    std::this_thread::sleep_until(queried + std::chrono::milliseconds(200));
    const auto replied = Clock::now();
    fromDevice(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(received.take(), beforeThePull + kReply + kLongReport + kReply, 10000);
    const double ms = received.msAfter(replied);
    const QString figures =
        QString("%1 reads in the second after the first reply; the next reply read %2 ms after it came")
            .arg(reads)
            .arg(ms);
    QVERIFY2(reads <= pausedMax, qPrintable(figures));
    QVERIFY2(ms < kReadAtOnceMs, qPrintable(figures));
}

void HidLinkTest::hidPathLinks_data() {
    QTest::addColumn<QString>("model");
    QTest::newRow("QVA440") << "QVA440";
    QTest::newRow("QVB440") << "QVB440";
    QTest::newRow("QVB540") << "QVB540";
}

void HidLinkTest::hidPathLinks() {
    QFETCH(QString, model);
    tvtest::HidLink link(model);
    QVERIFY(link.product().isOpen());
    QVERIFY(link.product().attachGraph());
    // Settings the processor holds apart from its defaults, so the read-back shows.
    link.car().edit([](sim::CarAudioState& s) {
        s.noisegate = 9;
        s.inSrc = 5;
        s.mainVolDb = -12.5f;
        s.mainMute = 1;
        for (size_t ch = 0; ch < s.outputs.size(); ++ch) {
            s.outputs[ch].gainDb = -0.5f * static_cast<float>(ch + 1);
            s.outputs[ch].mute = static_cast<int>(ch % 2);
            s.outputs[ch].delaySeconds = 0.0005f * static_cast<float>(ch);
            s.outputs[ch].hpf = sim::CarXover{1, 1, 40.0f + 10.0f * static_cast<float>(ch), 2};
            s.outputs[ch].lpf = sim::CarXover{1, 2, 15000.0f - 500.0f * static_cast<float>(ch), 3};
        }
    });
    // One equaliser band per channel, changed on the device side.
    const int outputs = static_cast<int>(link.car().state().outputs.size());
    for (int ch = 0; ch < outputs; ++ch) {
        tPeqParam* peq = devicePeq(link, ch);
        QVERIFY(peq);
        peq->bands[ch % peq->band_count] =
            tBqfBand{1, 9, -1.5f - static_cast<float>(ch), 2.0f, 200.0f * static_cast<float>(ch + 1)};
    }
    QVERIFY(link.open());
    std::thread::id workerId = threadIdOf(&link.worker());

    // The link runs on the worker, as the window starts it.
    int rc = -99;
    QMetaObject::invokeMethod(
        &link.worker(), [&rc] { rc = tdsp_dev_link(1, 0); }, Qt::BlockingQueuedConnection);
    QCOMPARE(rc, 0);
    int phase = -1, percent = -1;
    tdsp_dev_get_process(&phase, &percent);
    QCOMPARE(percent, 100);
    QCOMPARE(tdsp_check_connecting(), 1);

    sim::CarAudioState device = link.car().state();
    int value = 0, mute = 0;
    float dB = 0;
    tdsp_dev_sys_get_noisegate(&value);
    QCOMPARE(value, device.noisegate);
    tdsp_dev_sys_get_input_source(&value);
    QCOMPARE(value, device.inSrc);
    tdsp_dev_sys_get_main_volume(&dB, &mute);
    QCOMPARE(dB, device.mainVolDb);
    QCOMPARE(mute, device.mainMute);
    QCOMPARE(AppData::mainChannelCount(), static_cast<int>(device.outputs.size()));
    for (int ch = 0; ch < AppData::mainChannelCount(); ++ch) {
        const sim::CarOutput& out = device.outputs[static_cast<size_t>(ch)];
        int phaseInvert = 0, enable = 0, func = 0, slope = 0, position = 0, band = 0;
        float seconds = 0, freq = 0;
        QCOMPARE(tdsp_audio_output_gain_get(ch, &phaseInvert, &dB, &mute), 0);
        QCOMPARE(dB, out.gainDb);
        QCOMPARE(mute, out.mute);
        QCOMPARE(tdsp_audio_output_delay_get(ch, &seconds), 0);
        QCOMPARE(seconds, out.delaySeconds);
        QCOMPARE(tdsp_audio_output_hpf_get(ch, &enable, &func, &freq, &slope), 0);
        QCOMPARE(freq, out.hpf.freq);
        QCOMPARE(func, out.hpf.family);
        QCOMPARE(slope, out.hpf.slope);
        QCOMPARE(tdsp_audio_output_lpf_get(ch, &enable, &func, &freq, &slope), 0);
        QCOMPARE(freq, out.lpf.freq);
        QCOMPARE(func, out.lpf.family);
        QCOMPARE(slope, out.lpf.slope);
        QCOMPARE(tdsp_audio_output_speaker_get(ch, &position, &band), 0);
        QCOMPARE(position, out.speakerPosition);
        QCOMPARE(band, out.speakerBand);
        const tPeqParam* peq = devicePeq(link, ch);
        for (int b = 0; b < peq->band_count; ++b) {
            int type = 0;
            float q = 0, gain = 0;
            QCOMPARE(tdsp_audio_output_eq_get_bqf(ch, b, &enable, &type, &freq, &q, &gain), 0);
            QCOMPARE(enable, peq->bands[b].enable);
            QCOMPARE(type, peq->bands[b].type);
            QCOMPARE(freq, peq->bands[b].freq_Hz);
            QCOMPARE(q, peq->bands[b].Q);
            QCOMPARE(gain, peq->bands[b].gain_dB);
        }
    }

    rvk_log_set_level(1);
    // A setting from the GUI thread is written on the GUI thread, at once;
    // its reply comes back through the reader.
    const size_t linkReports = fakehid::writes().size();
    size_t before = link.car().processor().received().size();
    QCOMPARE(tdsp_audio_output_gain_set(1, 0, -3.0f, 0), 0);
    QVERIFY(link.car().processor().received().size() > before);

    // Each frame's reports come from the thread that sent it: the link's from
    // the worker, the setting's from this thread; heartbeats (0x8C) from the
    // product API's own thread. The open's resync reports, before any frame,
    // from the thread that opened.
    std::vector<fakehid::Report> reports = fakehid::writes();
    QVERIFY(linkReports > 20);
    QVERIFY(reports.size() > linkReports);
    int frameType = -1;
    int commandReports = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        const fakehid::Bytes& b = reports[i].bytes;
        if (b.size() > 6 && b[1] >= 5 && b[2] == 0xFA)
            frameType = b[6];
        if (frameType == 0x8C)
            continue;
        if (frameType == -1) {
            QVERIFY(reports[i].thread == std::this_thread::get_id());
            continue;
        }
        ++commandReports;
        QVERIFY(reports[i].thread == (i < linkReports ? workerId : std::this_thread::get_id()));
    }
    QVERIFY(commandReports > 20);
    QVERIFY2(fakehid::faults().empty(), fakehid::faults().empty() ? "" : fakehid::faults().front().c_str());
    QCOMPARE(fakehid::overlaps(), 0);
    QCOMPARE(fakehid::closedHandleUses(), 0);
}

void HidLinkTest::closeRequest() {
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    reader.start();
    fakehid::inputReport({1, 'x'});
    QTRY_COMPARE(received.callCount(), 1);  // learns the reader's thread
    reader.requestClose();
    QTRY_COMPARE(fakehid::closes(), 1);
    QTRY_VERIFY(currentDevice() == nullptr);
    QCOMPARE(fakehid::closeThreads().front(), received.thread);
    QVERIFY(received.thread != std::this_thread::get_id());
    QCOMPARE(writeHidFrame(pattern(20)), 0);
    int reads = fakehid::readCalls();
    QTest::qWait(100);  // idle passes: nothing read, nothing closed again
    QCOMPARE(fakehid::readCalls(), reads);
    QCOMPARE(fakehid::closes(), 1);
    QCOMPARE(fakehid::closedHandleUses(), 0);
}

void HidLinkTest::openWhileClosePending() {
    Received received;
    HidReadThread reader;  // started only after the second open
    reader.setReceive(received.fn());
    QVERIFY(reader.openDevice());
    hid_device* first = g_hidDevice;
    reader.requestClose();
    QVERIFY(reader.openDevice());
    QVERIFY(g_hidDevice != nullptr);
    QVERIFY(g_hidDevice != first);
    QCOMPARE(fakehid::closes(), 1);  // the old handle, right away
    reader.start();
    QTRY_VERIFY(fakehid::readCalls() >= 3);  // the reader has made several passes
    QCOMPARE(fakehid::closes(), 1);
    QCOMPARE(fakehid::openHandles(), 1);
    QCOMPARE(writeHidFrame(pattern(70)), 2);
    fakehid::inputReport({2, 'o', 'k'});
    QTRY_COMPARE(received.take(), QByteArray("ok"));
    QCOMPARE(fakehid::closedHandleUses(), 0);
}

// A close asked for the handle of one open reaches the reader only after the
// next open: it leaves the newer handle open. One for the handle open now
// closes it.
void HidLinkTest::closeForAnOlderHandle() {
    Received received;
    HidReadThread reader;
    reader.setReceive(received.fn());
    reader.start();
    QVERIFY(reader.openDevice());
    const quint64 first = reader.openGeneration();
    QVERIFY(reader.openDevice());
    const quint64 second = reader.openGeneration();
    QVERIFY(second != first);
    QCOMPARE(fakehid::closes(), 1);
    reader.requestClose(first);
    QTRY_VERIFY(fakehid::readCalls() >= 3);
    QTest::qWait(100);
    QCOMPARE(fakehid::closes(), 1);
    QVERIFY(currentDevice() != nullptr);
    fakehid::inputReport({2, 'o', 'k'});
    QTRY_COMPARE(received.take(), QByteArray("ok"));
    QCOMPARE(writeHidFrame(pattern(10)), 1);

    // Of an older and a current request waiting together, the current one counts.
    reader.stop();
    reader.wait();
    reader.requestClose(second);
    reader.requestClose(first);
    reader.stopFlag.store(false);
    reader.start();
    QTRY_COMPARE(fakehid::closes(), 2);
    QTRY_VERIFY(currentDevice() == nullptr);
    QCOMPARE(fakehid::closedHandleUses(), 0);
}

// An operation's frames belong to the handle open when it began: once that
// handle is replaced or closed they go nowhere, while the thread's frames
// outside the binding, and other threads', reach the new handle.
void HidLinkTest::writesBoundToAReplacedHandle() {
    HidReadThread reader;
    QVERIFY(reader.openDevice());
    const quint64 first = hidlink::openGeneration();
    QCOMPARE(reader.openGeneration(), first);
    {
        const hidlink::WriteBinding bind(first);
        QCOMPARE(writeHidFrame(pattern(70)), 2);
        QVERIFY(reader.openDevice());
        QVERIFY(hidlink::openGeneration() != first);
        fakehid::clearWrites();
        QCOMPARE(writeHidFrame(pattern(70)), 0);
        int fromOther = -1;
        std::thread other([&fromOther] { fromOther = writeHidFrame(pattern(10)); });
        other.join();
        QCOMPARE(fromOther, 1);
        {
            const hidlink::WriteBinding unbound(0);
            QCOMPARE(writeHidFrame(pattern(10)), 1);
        }
        QCOMPARE(writeHidFrame(pattern(10)), 0);
    }
    QCOMPARE(writeHidFrame(pattern(10)), 1);
    QCOMPARE(int(fakehid::writes().size()), 3);
    {
        const hidlink::WriteBinding bind(hidlink::openGeneration());
        reader.requestClose();
        reader.start();
        QTRY_VERIFY(currentDevice() == nullptr);
        QVERIFY(reader.openDevice());
        fakehid::clearWrites();
        QCOMPARE(writeHidFrame(pattern(10)), 0);
    }
    QVERIFY(fakehid::writes().empty());
    QCOMPARE(fakehid::closedHandleUses(), 0);
}

void HidLinkTest::failingReads() {
    HidReadThread reader;
    reader.setReceive([](const uint8_t*, int n) { return n; });
    QSignalSpy errors(&reader, &HidReadThread::si_readError);
    QVERIFY(reader.openDevice());
    hid_device* handle = g_hidDevice;
    fakehid::failReads(true);
    QElapsedTimer clock;
    clock.start();
    int before = fakehid::readCalls();
    reader.start();
    QVERIFY(errors.wait(10000));
    QTest::qWait(1000);
    double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    int reads = fakehid::readCalls() - before;
    QVERIFY2(reads <= 60 * seconds + 1, qPrintable(QString("%1 reads in %2 s").arg(reads).arg(seconds)));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<hid_device*>(), handle);
    // The writer is not starved meanwhile.
    QCOMPARE(writeHidFrame(pattern(64)), 2);
    // Once closed and opened again, the new handle is read.
    reader.requestClose();
    QTRY_VERIFY(currentDevice() == nullptr);
    fakehid::failReads(false);
    QVERIFY(reader.openDevice());
    int afterOpen = fakehid::readCalls();
    QTRY_VERIFY(fakehid::readCalls() > afterOpen + 2);
    QCOMPARE(errors.count(), 1);
}

// The cable pulled between two reports of a frame and plugged back: the
// processor, powered all along, still holds the half frame. The first link
// after the replug must not be swallowed by it.
void HidLinkTest::firstLinkAfterACutInsideAFrame_data() {
    QTest::addColumn<wire::Bytes>("frame");
    QTest::addColumn<int>("cut");  // bytes of the frame that reached the processor; -1 none
    QByteArray payload = pattern(512);
    const wire::Bytes longest(payload.begin(), payload.end());
    const wire::Bytes frame = wire::frame(MSG_FILE_DOWNLOAD, longest);
    QCOMPARE(frame.size(), size_t{518});
    // A start byte asking for the longest frame just before the cut: the
    // scanner, rejecting the held frame, rescans from there.
    wire::Bytes inner = frame;
    inner[514] = 0xFA;
    inner[515] = 0x00;
    inner[516] = 0x02;
    QTest::newRow("no half frame") << frame << -1;
    QTest::newRow("after the start byte") << frame << 1;
    QTest::newRow("inside the header") << frame << 3;
    QTest::newRow("after one report") << frame << 63;
    QTest::newRow("inside the payload") << frame << 300;
    QTest::newRow("one byte before the end") << frame << 517;
    QTest::newRow("a start byte before the cut") << inner << 517;
    QTest::newRow("five-report frame after two")
        << wire::frame(MSG_FILE_DOWNLOAD, wire::Bytes(longest.begin(), longest.begin() + 300)) << 126;
}

void HidLinkTest::firstLinkAfterACutInsideAFrame() {
    QFETCH(wire::Bytes, frame);
    QFETCH(int, cut);
    tvtest::HidLink link;
    QVERIFY(link.product().attachGraph());
    QVERIFY(link.open());
    QCOMPARE(linkOnWorker(link), 0);
    link.car().processor().waitIdle();
    if (cut >= 0)
        writeCutFrame(frame, cut);
    else
        fakehid::unplug();
    QVERIFY(!fakehid::plugged());
    tdsp_dev_link(0, 0);  // as on a removal; the good-bye is lost
    link.car().processor().waitIdle();
    link.car().processor().clearReceived();

    fakehid::plug();
    QVERIFY(link.open());
    link.car().processor().waitIdle();
    QVERIFY(link.car().processor().received().empty());  // the open completes no frame
    // Back at a frame boundary: even the shortest frame is taken as it arrives.
    const wire::Bytes probe = wire::frame(MSG_REPORT_NOREPLY, wire::Bytes{1});
    QCOMPARE(writeHidFrame(
                 QByteArray(reinterpret_cast<const char*>(probe.data()), static_cast<int>(probe.size()))),
             1);
    QCOMPARE(link.car().processor().receivedRaw().size(), size_t{1});
    QVERIFY(link.car().processor().receivedRaw()[0] == probe);
    QCOMPARE(linkOnWorker(link), 0);
    QVERIFY(link.car().state().linked);
}

TARVONDEL_GUI_TEST_MAIN(HidLinkTest)
#include "hid_link_test.moc"
