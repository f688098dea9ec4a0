// Arrival and removal of HID interfaces on Linux, from a libudev monitor
// (source "udev", so that the rules have run and the node is usable;
// subsystem "hid") read on the GUI thread through a QSocketNotifier. Without
// a udev daemon (containers, CI, minimal desktops) the monitor would never
// hear anything: start() logs one line instead and, when setFallbackPoll was
// called, enumerates the processor on the GUI thread every timings::hidPollMs
// while it is not linked, emitting an arrival when it shows up.
#ifndef SHELL_DEVICE_WATCHER_H
#define SHELL_DEVICE_WATCHER_H

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

// The bus, vendor and product of a HID_ID property ("0003:00001F3A:00000201",
// hex fields); zeros for a field that is missing or does not convert.
struct HidId {
    int bus = 0;
    int vendor = 0;
    int product = 0;
};
HidId parseHidId(const QString& hidId);

class DeviceWatcher : public QObject {
    Q_OBJECT

public:
    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;

    // The device to look for where udev is missing, and whether it is linked
    // (asked on every poll; no enumeration while it says true). Before start().
    void setFallbackPoll(int vendor, int product, std::function<bool()> linked);

    // Starts listening; false (after one log line) when udev is not there,
    // and then polls if setFallbackPoll was called. Never blocks; a second
    // call only repeats the first one's answer.
    bool start();
    bool isWatching() const { return notifier_ != nullptr; }
    bool isPolling() const { return poller_ != nullptr; }

    // One poll at once (a read error: the processor may be gone already, and
    // back before the next tick). Nothing unless polling.
    void pollNow();

    // Tests clear it to stand where udev is missing on any machine.
    static inline bool udevAllowed = true;

signals:
    void si_hidArrived(const QString& syspath, int vendor, int product);
    void si_hidRemoved(const QString& syspath, int vendor, int product);

private:
    void onReadable();
    bool openMonitor();
    // One enumeration; the first interface's path into path when not null.
    bool processorPresent(QString* path) const;

    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    bool attempted_ = false;

    int pollVendor_ = 0;
    int pollProduct_ = 0;
    std::function<bool()> linked_;
    QTimer* poller_ = nullptr;
    bool present_ = false;  // at the last poll; assumed while linked
};

#endif
