// The main window where no udev daemon reports arrivals: a replugged
// processor is linked again on its own, one that stays plugged in while
// unlinked is not announced again, and nothing is enumerated while linked.
#include <QPushButton>
#include <QSignalSpy>

#include "app/ostrelaudio.h"
#include "shell/device_watcher.h"
#include "window_rig.h"

namespace {

const char* const kHello = "prefix=0;shakehand=0&1";
constexpr int kLinkTimeoutMs = 60000;
constexpr int kPollMs = 100;

}  // namespace

class OstrelAudioHotplugTest : public tvtest::GuiTest {
    Q_OBJECT

    int savedPoll_ = 0;

private slots:
    void init() {
        savedPoll_ = timings::hidPollMs;
        timings::hidPollMs = kPollMs;
        DeviceWatcher::udevAllowed = false;
    }

    void cleanup() {
        timings::hidPollMs = savedPoll_;
        DeviceWatcher::udevAllowed = true;
    }

    void replugRelinks() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(w.deviceWatcher()->isPolling());
        QVERIFY(tvtest::linkMainWindow(w));

        const int linkedEnumerations = fakehid::enumerations();
        QTest::qWait(10 * kPollMs);
        QCOMPARE(fakehid::enumerations(), linkedEnumerations);

        fakehid::unplug();
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QCOMPARE(w.linkStateValue(), 0);
        // Seen absent while unlinked, so that the plug below is a change.
        QTRY_VERIFY_WITH_TIMEOUT(fakehid::enumerations() > linkedEnumerations, 10000);
        QCOMPARE(fakehid::opens(), 1);

        QSignalSpy arrived(w.deviceWatcher(), &DeviceWatcher::si_hidArrived);
        fakehid::plug();
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived.first().at(1).toInt(), 0x1F3A);
        QCOMPARE(arrived.first().at(2).toInt(), 0x0201);
        QCOMPARE(fakehid::opens(), 2);
        QCOMPARE(rig.countSets(kHello), 2);
        QCOMPARE(fakehid::overlaps(), 0);
        QCOMPARE(fakehid::closedHandleUses(), 0);
    }

    // A processor that stays plugged in while unlinked is no arrival.
    void pluggedAndUnlinkedIsNotAnnounced_data() {
        QTest::addColumn<bool>("linkFirst");
        QTest::newRow("there at start, never linked") << false;
        QTest::newRow("linked, then the link button") << true;
    }

    void pluggedAndUnlinkedIsNotAnnounced() {
        QFETCH(bool, linkFirst);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QSignalSpy arrived(w.deviceWatcher(), &DeviceWatcher::si_hidArrived);
        if (linkFirst) {
            QVERIFY(tvtest::linkMainWindow(w));
            QTest::mouseClick(w.form()->linkBtn, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
            QCOMPARE(w.linkStateValue(), 0);
        }
        const int before = fakehid::enumerations();
        QTRY_VERIFY_WITH_TIMEOUT(fakehid::enumerations() >= before + 10, 20000);
        QCOMPARE(arrived.count(), 0);
        QVERIFY(!w.reconnectTimerObject()->isActive());
        QCOMPARE(fakehid::opens(), linkFirst ? 1 : 0);
        QCOMPARE(w.linkStateValue(), 0);
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioHotplugTest)
#include "ostrelaudio_hotplug_test.moc"
