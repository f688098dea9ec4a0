/*
 * Reports HID interfaces being added or removed. Where a udev daemon runs, a netlink monitor is
 * read on the GUI thread whenever its socket becomes readable. Otherwise a timer enumerates the
 * configured vendor and product for as long as the link callback reports not linked.
 * setFallbackPoll must come before start() for the polling path to exist. Both paths print an
 * "Adding"/"Removing" line and emit si_hidArrived or si_hidRemoved with a path and IDs.
 */
#include "shell/device_watcher.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include "shell/timings.h"

// Fields are split on ':' and read in base 16, so "0003:00001F3A:00000201" gives bus 3, vendor
// 0x1F3A, product 0x201; a field that is not hex or exceeds 0xFFFF becomes 0, and fields past the
// third are ignored.
HidId parseHidId(const QString& hidId) {
    HidId id;
    const QStringList fields = hidId.trimmed().split(':');
    int* out[] = {&id.bus, &id.vendor, &id.product};
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        bool ok = false;
        uint value = fields[i].toUInt(&ok, 16);
        *out[i] = ok && value <= 0xFFFF ? static_cast<int>(value) : 0;
    }
    return id;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent) {}

// The notifier is deleted first so it stops watching the monitor's descriptor before the monitor
// is released.
DeviceWatcher::~DeviceWatcher() {
    delete notifier_;
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

void DeviceWatcher::setFallbackPoll(int vendor, int product, std::function<bool()> linked) {
    pollVendor_ = vendor;
    pollProduct_ = product;
    linked_ = std::move(linked);
}

bool DeviceWatcher::start() {
    // A repeated call only reports whether the monitor path was taken; it neither retries udev nor
    // makes a second timer.
    if (attempted_)
        return notifier_ != nullptr;
    attempted_ = true;
    if (openMonitor()) {
        notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &DeviceWatcher::onReadable);
        return true;
    }
    if (!linked_) {
        qDebug() << "no udev device monitor: the processor is found by the link button and at start only";
        return false;
    }
    qDebug().noquote()
        << QStringLiteral("no udev device monitor: the processor is looked for every %1 ms while not linked")
               .arg(timings::hidPollMs);
    poller_ = new QTimer(this);
    poller_->setInterval(timings::hidPollMs);
    connect(poller_, &QTimer::timeout, this, &DeviceWatcher::pollNow);
    // A processor already there is the start-up's to open, not an arrival.
    present_ = linked_() || processorPresent(nullptr);
    poller_->start();
    return false;
}

// Without a running udev daemon libudev still hands out a monitor, one that
// never receives anything; that counts as no monitor.
bool DeviceWatcher::openMonitor() {
    if (!udevAllowed)
        return false;
    udev_ = udev_new();
    if (udev_) {
        struct udev_queue* queue = udev_queue_new(udev_);
        // A queue that cannot be made or reports no active daemon leaves monitor_ null, which the
        // check below treats as failure.
        const bool daemon = queue && udev_queue_get_udev_is_active(queue) > 0;
        if (queue)
            udev_queue_unref(queue);
        if (daemon)
            monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    }
    // Any failing step releases and nulls both handles, so the destructor and isWatching see no
    // monitor.
    bool ok = monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hid", nullptr) >= 0 &&
              udev_monitor_enable_receiving(monitor_) >= 0;
    if (!ok) {
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (udev_)
            udev_unref(udev_);
        monitor_ = nullptr;
        udev_ = nullptr;
    }
    return ok;
}

// Only a change from absent to present is an arrival: a processor that stays
// plugged in after a failed link or the link button is not announced again.
void DeviceWatcher::pollNow() {
    if (!poller_)
        return;
    // No enumeration runs while linked; marking present_ keeps a processor that stays plugged in
    // past an unlink from counting as an arrival.
    if (linked_()) {
        present_ = true;
        return;
    }
    QString path;
    const bool present = processorPresent(&path);
    const bool arrived = present && !present_;
    present_ = present;
    if (!arrived)
        return;
    std::printf("Adding %s\r\n", qPrintable(path));
    std::fflush(stdout);
    // The polled IDs are sent because enumeration supplies no HID_ID to parse.
    emit si_hidArrived(path, pollVendor_, pollProduct_);
}

bool DeviceWatcher::processorPresent(QString* path) const {
    hid_device_info* devs =
        hid_enumerate(static_cast<unsigned short>(pollVendor_), static_cast<unsigned short>(pollProduct_));
    // Only the first matching interface's path is taken; any match at all counts as present.
    if (path && devs && devs->path)
        *path = QString::fromLocal8Bit(devs->path);
    const bool present = devs != nullptr;
    hid_free_enumeration(devs);
    return present;
}

void DeviceWatcher::onReadable() {
    struct udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device)
        return;
    const char* action = udev_device_get_action(device);
    const char* syspath = udev_device_get_syspath(device);
    const char* hidId = udev_device_get_property_value(device, "HID_ID");
    // Actions other than "add" and "remove" emit nothing, but the device is still unreferenced
    // below.
    bool added = action && std::strcmp(action, "add") == 0;
    bool removed = action && std::strcmp(action, "remove") == 0;
    if ((added || removed) && syspath) {
        // A missing HID_ID parses as an empty text, so the signal carries vendor and product 0
        // rather than being skipped.
        HidId id = parseHidId(QString::fromLatin1(hidId ? hidId : ""));
        std::printf(added ? "Adding %s\r\n" : "Removing %s\r\n", syspath);
        std::fflush(stdout);
        QString path = QString::fromLocal8Bit(syspath);
        if (added)
            emit si_hidArrived(path, id.vendor, id.product);
        else
            emit si_hidRemoved(path, id.vendor, id.product);
    }
    udev_device_unref(device);
}
