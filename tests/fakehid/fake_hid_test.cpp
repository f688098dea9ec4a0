// The fake hidapi itself: what the HID tests rely on it to notice.
#include <iterator>
#include <thread>

#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "sim/sim_processor.h"
#include "sim/wire.h"

#include <hidapi/hidapi.h>

namespace {

// Builds a 65-byte write: report ID 0, the length byte, the piece, then zero padding. reportsOf
// keeps pieces to at most 63 bytes, which fill bytes 2..64.
fakehid::Bytes report(const fakehid::Bytes& piece) {
    fakehid::Bytes r(65, 0);
    r[1] = static_cast<uint8_t>(piece.size());
    std::copy(piece.begin(), piece.end(), r.begin() + 2);
    return r;
}

// The reports of a stream cut into pieces of 63 bytes.
std::vector<fakehid::Bytes> reportsOf(const wire::Bytes& stream) {
    std::vector<fakehid::Bytes> reports;
    // For example, a 130-byte stream gives pieces of 63, 63 and 4 bytes.
    for (size_t pos = 0; pos < stream.size(); pos += 63) {
        size_t n = std::min<size_t>(63, stream.size() - pos);
        reports.push_back(report(fakehid::Bytes(stream.begin() + static_cast<long>(pos),
                                                stream.begin() + static_cast<long>(pos + n))));
    }
    return reports;
}

}  // namespace

// Each slot starts and ends with reset(), so plug state, counters and sinks never carry from one
// test to the next.
class FakeHidTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void init() { fakehid::reset(); }
    void cleanup() { fakehid::reset(); }
    void checksReports_data();
    void checksReports();
    void passesEachReportToTheSink();
    void processorJoinsReportsIntoFrames();
    void unplugBetweenTwoReports();
    void cutsDeviceBytesIntoInputReports();
    void flagsOverlapsAndClosedHandles();
    void unplugAndReplug();
    void enumerates_data();
    void enumerates();
    void enumerationDuringAReadIsNoOverlap();
};

// Each faulty row changes one field of a good report. The expected text is checkReport's message,
// and it is empty for the good row.
void FakeHidTest::checksReports_data() {
    QTest::addColumn<fakehid::Bytes>("bytes");
    QTest::addColumn<QString>("fault");
    fakehid::Bytes good = report({1, 2, 3});
    // Dropping the last byte leaves 64 bytes.
    fakehid::Bytes shortReport(good.begin(), good.end() - 1);
    fakehid::Bytes badId = good;
    badId[0] = 1;
    fakehid::Bytes zeroLength = good;
    zeroLength[1] = 0;
    fakehid::Bytes longPiece = good;
    longPiece[1] = 64;
    fakehid::Bytes dirty = good;
    // With L = 3 the frame bytes end at byte 4, so byte 64 is padding.
    dirty[64] = 9;
    QTest::newRow("good") << good << "";
    QTest::newRow("64 bytes") << shortReport << "report of 64 bytes";
    QTest::newRow("report ID 1") << badId << "report ID 1";
    QTest::newRow("L 0") << zeroLength << "length byte 0";
    QTest::newRow("L 64") << longPiece << "length byte 64";
    QTest::newRow("padding") << dirty << "padding byte 64 not zero";
}

// Even a faulty report is recorded with the writing thread and returns its full length. Only the
// first fault text is compared.
void FakeHidTest::checksReports() {
    QFETCH(fakehid::Bytes, bytes);
    QFETCH(QString, fault);
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    QCOMPARE(hid_write(dev, bytes.data(), bytes.size()), static_cast<int>(bytes.size()));
    QCOMPARE(fakehid::writes().size(), size_t{1});
    QVERIFY(fakehid::writes()[0].bytes == bytes);
    QVERIFY(fakehid::writes()[0].thread == std::this_thread::get_id());
    std::vector<std::string> faults = fakehid::faults();
    QCOMPARE(faults.empty() ? QString() : QString::fromStdString(faults.front()), fault);
    hid_close(dev);
}

// The sink runs on this thread inside hid_write, so pieces is filled by the time each write
// returns.
void FakeHidTest::passesEachReportToTheSink() {
    std::vector<fakehid::Bytes> pieces;
    fakehid::setReportSink([&pieces](const uint8_t* b, int n) { pieces.emplace_back(b, b + n); });
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    fakehid::Bytes bad = report({1, 2, 3});
    bad[64] = 9;
    // Sent first, so pieces lining up with sent shows the faulty report was skipped.
    QCOMPARE(hid_write(dev, bad.data(), bad.size()), 65);  // flagged, not passed on
    const fakehid::Bytes sent[] = {{0xFA}, {0x11, 0x22, 0x33}, fakehid::Bytes(63, 0x44)};
    for (const fakehid::Bytes& piece : sent) {
        fakehid::Bytes r = report(piece);
        QCOMPARE(hid_write(dev, r.data(), r.size()), 65);
    }
    QCOMPARE(pieces.size(), std::size(sent));
    for (size_t i = 0; i < pieces.size(); ++i)
        QVERIFY(pieces[i] == sent[i]);
    QCOMPARE(fakehid::faults().size(), size_t{1});
    hid_close(dev);
}

// The processor's scanner joins the reports into frames, stray bytes dropped.
void FakeHidTest::processorJoinsReportsIntoFrames() {
    sim::Processor processor;
    fakehid::setReportSink(
        [&processor](const uint8_t* b, int n) { sim::Processor::receive(&processor, b, n); });
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    wire::Bytes first = wire::frame(5, std::string(100, 'a'));
    wire::Bytes second = wire::frame(6, std::string("Out1_Gain,0"));
    // Two stray bytes lead the stream, and the 100-byte frame spans more than one report, so
    // frames cross report boundaries.
    for (const fakehid::Bytes& r : reportsOf(wire::concat({{0x11, 0x22}, first, second})))
        QCOMPARE(hid_write(dev, r.data(), r.size()), 65);
    const std::vector<wire::Bytes> frames = processor.receivedRaw();
    QCOMPARE(frames.size(), size_t{2});
    QVERIFY(frames[0] == first);
    QVERIFY(frames[1] == second);
    fakehid::setReportSink(nullptr);
    hid_close(dev);
}

// A cable pulled between two reports of one frame: the reports before the
// cut reach the processor, the rest fail. The processor stays powered and
// holds the half frame: the rest of it, sent after the replug, completes it.
void FakeHidTest::unplugBetweenTwoReports() {
    sim::Processor processor;
    fakehid::setReportSink(
        [&processor](const uint8_t* b, int n) { sim::Processor::receive(&processor, b, n); });
    wire::Bytes frame = wire::frame(7, std::string(300, 'x'));
    std::vector<fakehid::Bytes> reports = reportsOf(frame);
    QCOMPARE(reports.size(), size_t{5});
    std::vector<fakehid::Bytes> shown;
    // Answers true on the third report, so reports 0 and 1 reach the processor and report 2
    // unplugs it.
    fakehid::unplugAt([&shown](const fakehid::Bytes& piece) {
        shown.push_back(piece);
        return shown.size() == 3;
    });
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    QCOMPARE(hid_write(dev, reports[0].data(), reports[0].size()), 65);
    QCOMPARE(hid_write(dev, reports[1].data(), reports[1].size()), 65);
    QVERIFY(fakehid::plugged());
    QCOMPARE(hid_write(dev, reports[2].data(), reports[2].size()), -1);
    QVERIFY(!fakehid::plugged());
    QCOMPARE(hid_write(dev, reports[3].data(), reports[3].size()), -1);
    unsigned char in[64];
    QCOMPARE(hid_read_timeout(dev, in, sizeof in, 3), -1);
    // Only the two writes made while plugged are recorded.
    QCOMPARE(fakehid::writes().size(), size_t{2});
    QCOMPARE(shown.size(), size_t{3});  // asked no more once unplugged
    // cut saw the report without its report ID byte.
    QVERIFY(shown[2] == fakehid::Bytes(reports[2].begin() + 1, reports[2].end()));
    hid_close(dev);

    // cut was cleared by its true answer, so the writes after the replug are not cut again.
    fakehid::plug();
    dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    // Two reports of the frame arrived, which is not yet a whole frame.
    QVERIFY(processor.receivedRaw().empty());
    // Resending from report 2 completes the held half frame.
    for (size_t i = 2; i < reports.size(); ++i)
        QCOMPARE(hid_write(dev, reports[i].data(), reports[i].size()), 65);
    QCOMPARE(processor.receivedRaw().size(), size_t{1});
    QVERIFY(processor.receivedRaw()[0] == frame);
    fakehid::setReportSink(nullptr);
    hid_close(dev);
}

void FakeHidTest::cutsDeviceBytesIntoInputReports() {
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    // The values 1..130 contain no zero, so the padding check cannot mistake data for padding.
    fakehid::Bytes bytes(130);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    fakehid::deviceBytes(bytes.data(), static_cast<int>(bytes.size()));
    fakehid::Bytes joined;
    for (int expected : {63, 63, 4}) {
        unsigned char in[64] = {};
        QCOMPARE(hid_read_timeout(dev, in, sizeof in, 1000), 64);
        QCOMPARE(int(in[0]), expected);
        joined.insert(joined.end(), in + 1, in + 1 + expected);
        for (int k = 1 + expected; k < 64; ++k)
            QCOMPARE(int(in[k]), 0);
    }
    QVERIFY(joined == bytes);
    unsigned char in[64];
    // The queue is empty, so the read times out with 0.
    QCOMPARE(hid_read_timeout(dev, in, sizeof in, 5), 0);  // nothing more
    hid_close(dev);
}

void FakeHidTest::flagsOverlapsAndClosedHandles() {
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    std::thread reader([dev] {
        unsigned char in[64];
        hid_read_timeout(dev, in, sizeof in, 2000);
    });
    // Waits until the reader is inside hid_read_timeout, so the write below runs during it.
    QTRY_VERIFY(fakehid::readCalls() == 1);
    fakehid::Bytes r = report({7});
    hid_write(dev, r.data(), r.size());  // while the read waits: not serialised
    fakehid::deviceBytes(r.data(), 1);   // ends the read
    reader.join();
    QVERIFY(fakehid::overlaps() >= 1);

    QCOMPARE(fakehid::closedHandleUses(), 0);
    hid_close(dev);
    QCOMPARE(fakehid::closes(), 1);
    QCOMPARE(hid_write(dev, r.data(), r.size()), -1);
    unsigned char in[64];
    QCOMPARE(hid_read_timeout(dev, in, sizeof in, 3), -1);
    hid_close(dev);
    // The write, the read and the second close each count once.
    QCOMPARE(fakehid::closedHandleUses(), 3);
    QCOMPARE(fakehid::closes(), 1);
}

void FakeHidTest::unplugAndReplug() {
    QVERIFY(hid_open(0x1F3A, 0x0202, nullptr) == nullptr);  // another product
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    fakehid::unplug();
    fakehid::Bytes r = report({1});
    unsigned char in[64];
    QCOMPARE(hid_write(dev, r.data(), r.size()), -1);
    QCOMPARE(hid_read_timeout(dev, in, sizeof in, 3), -1);
    QVERIFY(hid_open(0x1F3A, 0x0201, nullptr) == nullptr);
    QVERIFY(QString::fromWCharArray(hid_error(dev)).size() > 0);
    hid_close(dev);
    fakehid::plug();
    hid_device* again = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(again);
    QCOMPARE(hid_write(again, r.data(), r.size()), 65);
    // The failed opens are not counted, which leaves the first open and the one after the replug.
    QCOMPARE(fakehid::opens(), 2);
    hid_close(again);
    QCOMPARE(fakehid::openHandles(), 0);
}

void FakeHidTest::enumerates_data() {
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<bool>("listed");
    QTest::newRow("the processor") << 0x1F3A << 0x0201 << true << true;
    QTest::newRow("unplugged") << 0x1F3A << 0x0201 << false << false;
    QTest::newRow("another product") << 0x1F3A << 0x0202 << true << false;
    QTest::newRow("another vendor") << 0x1F3B << 0x0201 << true << false;
    // Zero IDs match any device, as in hidapi.
    QTest::newRow("any device") << 0 << 0 << true << true;
    QTest::newRow("any device, unplugged") << 0 << 0 << false << false;
}

void FakeHidTest::enumerates() {
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(bool, plugged);
    QFETCH(bool, listed);
    if (!plugged)
        fakehid::unplug();
    hid_device_info* devs =
        hid_enumerate(static_cast<unsigned short>(vendor), static_cast<unsigned short>(product));
    QCOMPARE(devs != nullptr, listed);
    if (devs) {
        QCOMPARE(int(devs->vendor_id), 0x1F3A);
        QCOMPARE(int(devs->product_id), 0x0201);
        QVERIFY(devs->path && devs->path[0]);
        QVERIFY(devs->next == nullptr);
    }
    hid_free_enumeration(devs);
    // reset() in init makes this the row's only enumeration. No hid_open is running, so there is
    // no overlap.
    QCOMPARE(fakehid::enumerations(), 1);
    QCOMPARE(fakehid::overlaps(), 0);
}

// An enumeration holds no handle: one during a read is no overlap, a write
// during the same read still is.
void FakeHidTest::enumerationDuringAReadIsNoOverlap() {
    hid_device* dev = hid_open(0x1F3A, 0x0201, nullptr);
    QVERIFY(dev);
    std::thread reader([dev] {
        unsigned char in[64];
        hid_read_timeout(dev, in, sizeof in, 5000);
    });
    QTRY_VERIFY(fakehid::readCalls() == 1);
    // hid_enumerate takes no CallGuard, so the waiting reader does not make this an overlap.
    hid_free_enumeration(hid_enumerate(0x1F3A, 0x0201));
    QCOMPARE(fakehid::overlaps(), 0);
    fakehid::Bytes r = report({7});
    hid_write(dev, r.data(), r.size());
    // The write takes a CallGuard while the reader is inside, which gives exactly one overlap.
    QCOMPARE(fakehid::overlaps(), 1);
    fakehid::deviceBytes(r.data(), 1);  // ends the read
    reader.join();
    hid_close(dev);
}

TARVONDEL_GUI_TEST_MAIN(FakeHidTest)
#include "fake_hid_test.moc"
