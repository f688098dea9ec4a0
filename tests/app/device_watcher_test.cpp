// The hot-plug watcher: the HID_ID parse and a start that neither fails nor
// blocks where udev is missing.
#include <QSignalSpy>

#include "app/device_watcher.h"
#include "gui/gui_test.h"

class DeviceWatcherTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void parseHidId_data();
    void parseHidId();
    void startsWithoutBlocking();
};

// Each row pairs an HID_ID text with the bus, vendor and product expected from it. The fields read
// as hexadecimal in either case, and missing trailing fields give 0. A field that is empty, not
// hexadecimal or wider than 16 bits gives 0 for that field alone, as the last row shows with
// vendor 0 and product 513.
void DeviceWatcherTest::parseHidId_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bus");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::newRow("the processor") << "0003:00001F3A:00000201" << 3 << 0x1F3A << 0x0201;
    QTest::newRow("another product") << "0003:0000046D:0000C52B" << 3 << 0x046D << 0xC52B;
    // 7994 and 513 are 0x1F3A and 0x0201 written in decimal, which shows that lower-case digits
    // give the same result.
    QTest::newRow("lower case") << "0003:00001f3a:00000201" << 3 << 7994 << 513;
    QTest::newRow("bluetooth bus") << "0005:0000054C:000009CC" << 5 << 0x054C << 0x09CC;
    QTest::newRow("no product") << "0003:00001F3A" << 3 << 7994 << 0;
    QTest::newRow("bus only") << "0003" << 3 << 0 << 0;
    QTest::newRow("empty vendor field") << "0003::00000201" << 3 << 0 << 513;
    QTest::newRow("empty") << "" << 0 << 0 << 0;
    QTest::newRow("garbage") << "usb:v1F3Ap0201" << 0 << 0 << 0;
    QTest::newRow("garbage fields") << "zz:yy:xx" << 0 << 0 << 0;
    QTest::newRow("wider than 16 bits") << "0003:00011F3A:00000201" << 3 << 0 << 513;
}

void DeviceWatcherTest::parseHidId() {
    QFETCH(QString, text);
    QFETCH(int, bus);
    QFETCH(int, vendor);
    QFETCH(int, product);
    // The call is qualified with :: because the slot shares its name with the free parser.
    HidId id = ::parseHidId(text);
    QCOMPARE(id.bus, bus);
    QCOMPARE(id.vendor, vendor);
    QCOMPARE(id.product, product);
}

void DeviceWatcherTest::startsWithoutBlocking() {
    DeviceWatcher watcher;
    QSignalSpy arrived(&watcher, &DeviceWatcher::si_hidArrived);
    QSignalSpy removed(&watcher, &DeviceWatcher::si_hidRemoved);
    bool watching = watcher.start();  // whether udev is there or not, it returns
    QCOMPARE(watcher.isWatching(), watching);
    QCOMPARE(watcher.start(), watching);  // a second start changes nothing
    // Work queued by start is delivered here. The single arrival counted below therefore also
    // shows that start emitted no arrival of its own.
    QCoreApplication::processEvents();
    // Tests stand in for udev by emitting the signals themselves.
    emit watcher.si_hidArrived("/sys/devices/x/0003:1F3A:0201.0001", 0x1F3A, 0x0201);
    QCOMPARE(arrived.count(), 1);
    // Argument 1 is the vendor, 0x1F3A, which is 7994.
    QCOMPARE(arrived.first().at(1).toInt(), 7994);
    QCOMPARE(removed.count(), 0);
}

TARVONDEL_GUI_TEST_MAIN(DeviceWatcherTest)
#include "device_watcher_test.moc"
