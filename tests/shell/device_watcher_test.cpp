// The hot-plug watcher: the HID_ID parse, a start that neither fails nor
// blocks where udev is missing, and the poll that stands in for udev there.
#include <QSignalSpy>

#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "shell/device_watcher.h"
#include "shell/timings.h"

// Each slot is a QtTest case; a slot ending in _data fills the table that the slot of the same
// name without it reads row by row through QFETCH.
class DeviceWatcherTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void parseHidId_data();
    void parseHidId();
    void startsWithoutBlocking();
    void pollAnnouncesArrivalsOnly_data();
    void pollAnnouncesArrivalsOnly();
};

// Missing trailing fields come out as 0. A field that fails to parse, or is wider than 16 bits,
// also gives 0, while the other fields still parse.
void DeviceWatcherTest::parseHidId_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bus");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::newRow("the processor") << "0003:00001F3A:00000201" << 3 << 0x1F3A << 0x0201;
    QTest::newRow("another product") << "0003:0000046D:0000C52B" << 3 << 0x046D << 0xC52B;
    // Lower-case hex is accepted: 0x1F3A is 7994 and 0x0201 is 513.
    QTest::newRow("lower case") << "0003:00001f3a:00000201" << 3 << 7994 << 513;
    QTest::newRow("bluetooth bus") << "0005:0000054C:000009CC" << 5 << 0x054C << 0x09CC;
    QTest::newRow("no product") << "0003:00001F3A" << 3 << 7994 << 0;
    QTest::newRow("bus only") << "0003" << 3 << 0 << 0;
    QTest::newRow("empty vendor field") << "0003::00000201" << 3 << 0 << 513;
    QTest::newRow("empty") << "" << 0 << 0 << 0;
    // Here the first field is not hex, so even the bus is 0.
    QTest::newRow("garbage") << "usb:v1F3Ap0201" << 0 << 0 << 0;
    QTest::newRow("garbage fields") << "zz:yy:xx" << 0 << 0 << 0;
    // 0x11F3A is 73530, above 0xFFFF, so the vendor drops to 0 while the product still parses to
    // 513.
    QTest::newRow("wider than 16 bits") << "0003:00011F3A:00000201" << 3 << 0 << 513;
}

void DeviceWatcherTest::parseHidId() {
    QFETCH(QString, text);
    QFETCH(int, bus);
    QFETCH(int, vendor);
    QFETCH(int, product);
    // The leading :: picks the free function rather than this slot of the same name.
    HidId id = ::parseHidId(text);
    QCOMPARE(id.bus, bus);
    QCOMPARE(id.vendor, vendor);
    QCOMPARE(id.product, product);
}

// Whatever start() returns must match isWatching(), and a repeat call must return the same thing.
void DeviceWatcherTest::startsWithoutBlocking() {
    DeviceWatcher watcher;
    QSignalSpy arrived(&watcher, &DeviceWatcher::si_hidArrived);
    QSignalSpy removed(&watcher, &DeviceWatcher::si_hidRemoved);
    bool watching = watcher.start();  // whether udev is there or not, it returns
    QCOMPARE(watcher.isWatching(), watching);
    QVERIFY(!watcher.isPolling());        // nothing to look for without setFallbackPoll
    QCOMPARE(watcher.start(), watching);  // a second start changes nothing
    QCoreApplication::processEvents();
    // Tests stand in for udev by emitting the signals themselves.
    emit watcher.si_hidArrived("/sys/devices/x/0003:1F3A:0201.0001", 0x1F3A, 0x0201);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().at(1).toInt(), 7994);
    QCOMPARE(removed.count(), 0);
}

// When the device is present at start, start's own enumeration already knows it, so the first poll
// announces nothing. When it is plugged in later, that poll announces one arrival.
void DeviceWatcherTest::pollAnnouncesArrivalsOnly_data() {
    QTest::addColumn<bool>("pluggedAtStart");
    QTest::addColumn<int>("firstArrivals");
    QTest::newRow("there at start: the start-up opens it") << true << 0;
    QTest::newRow("plugged in after the start") << false << 1;
}

// Polled by hand here: one step sets the fake and the link, then polls.
void DeviceWatcherTest::pollAnnouncesArrivalsOnly() {
    QFETCH(bool, pluggedAtStart);
    QFETCH(int, firstArrivals);
    struct Step {
        const char* what;
        bool plugged;
        bool linked;
        int arrivals;      // in this step
        int enumerations;  // in this step
    };
    // Arrivals come only when a poll that enumerates finds the device after one that missed it.
    // While the link predicate returns true, polls do not enumerate, so an unplug-and-replug then
    // goes unseen.
    const Step steps[] = {
        {"plugged", true, false, firstArrivals, 1},
        {"stays plugged", true, false, 0, 1},
        {"unplugged", false, false, 0, 1},
        {"still out", false, false, 0, 1},
        {"back", true, false, 1, 1},
        {"linked", true, true, 0, 0},
        {"unplugged and back while linked", false, true, 0, 0},
        {"link button: still plugged", true, false, 0, 1},
        {"linked again", true, true, 0, 0},
        {"link lost, unplugged", false, false, 0, 1},
        {"back again", true, false, 1, 1},
    };
    fakehid::reset();
    if (!pluggedAtStart)
        fakehid::unplug();
    const int savedPoll = timings::hidPollMs;
    // An hour-long interval keeps the timer from firing, so only pollNow() polls.
    timings::hidPollMs = 3600 * 1000;  // no tick during the test
    // With udev disabled, start() has to fall back to polling.
    DeviceWatcher::udevAllowed = false;
    // The guard restores the globals and the fake even when a failing QVERIFY returns early.
    auto restore = qScopeGuard([savedPoll] {
        DeviceWatcher::udevAllowed = true;
        timings::hidPollMs = savedPoll;
        fakehid::reset();
    });
    bool linked = false;
    {
        DeviceWatcher watcher;
        // The predicate captures linked by reference, so each poll reads the value the loop set
        // for the current step.
        watcher.setFallbackPoll(0x1F3A, 0x0201, [&linked] { return linked; });
        QSignalSpy arrived(&watcher, &DeviceWatcher::si_hidArrived);
        QVERIFY(!watcher.start());
        QVERIFY(!watcher.isWatching());
        QVERIFY(watcher.isPolling());
        QCOMPARE(fakehid::enumerations(), 1);  // where the start stands
        int arrivals = 0;
        // Starts at 1 to count start's enumeration.
        int enumerations = 1;
        for (const Step& step : steps) {
            step.plugged ? fakehid::plug() : fakehid::unplug();
            // Must be set before pollNow(), since the predicate is read during the poll.
            linked = step.linked;
            watcher.pollNow();
            arrivals += step.arrivals;
            enumerations += step.enumerations;
            QVERIFY2(arrived.count() == arrivals, step.what);
            QVERIFY2(fakehid::enumerations() == enumerations, step.what);
        }
        for (const QList<QVariant>& args : arrived) {
            QCOMPARE(args.at(1).toInt(), 0x1F3A);
            QCOMPARE(args.at(2).toInt(), 0x0201);
        }
    }
}

TARVONDEL_GUI_TEST_MAIN(DeviceWatcherTest)
#include "device_watcher_test.moc"
