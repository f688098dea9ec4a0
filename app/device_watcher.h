// Arrival and removal of HID interfaces on Linux, from a libudev monitor
// (source "udev", so that the rules have run and the node is usable;
// subsystem "hid") read on the GUI thread through a QSocketNotifier. Without
// udev (containers, CI) start() logs one line and the watcher never emits.
#ifndef APP_DEVICE_WATCHER_H
#define APP_DEVICE_WATCHER_H

#include <QObject>
#include <QString>

class QSocketNotifier;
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

    // Starts listening; false (after one log line) when udev is not there.
    // Never blocks; a second call only repeats the first one's answer.
    bool start();
    bool isWatching() const { return notifier_ != nullptr; }

signals:
    void si_hidArrived(const QString& syspath, int vendor, int product);
    void si_hidRemoved(const QString& syspath, int vendor, int product);

private:
    void onReadable();

    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    bool attempted_ = false;
};

#endif
