/*
 * Turns libudev events for the hid subsystem into Qt signals. start() sets up the udev context and
 * a netlink monitor once. On success it hands the monitor's descriptor to a QSocketNotifier, whose
 * activation runs onReadable on the watcher's thread. Each readable event yields one device, and
 * only add and remove actions that have a syspath emit; they carry the vendor and product that
 * parseHidId reads from HID_ID. The destructor deletes the notifier before it releases the monitor
 * and context the notifier reads from.
 */
#include "app/device_watcher.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include <libudev.h>

HidId parseHidId(const QString& hidId) {
    HidId id;
    const QStringList fields = hidId.trimmed().split(':');
    int* out[] = {&id.bus, &id.vendor, &id.product};
    // Fields past the third are ignored and missing ones keep 0, as does any field above 0xFFFF.
    // For example, "0003:00001F3A:00000201" gives bus 3, vendor 0x1F3A and product 0x201.
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        bool ok = false;
        uint value = fields[i].toUInt(&ok, 16);
        *out[i] = ok && value <= 0xFFFF ? static_cast<int>(value) : 0;
    }
    return id;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent) {}

DeviceWatcher::~DeviceWatcher() {
    delete notifier_;
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

bool DeviceWatcher::start() {
    // Repeated calls do no new set-up; they only report whether the first call got a notifier.
    if (attempted_)
        return notifier_ != nullptr;
    attempted_ = true;
    udev_ = udev_new();
    if (udev_)
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    bool ok = monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hid", nullptr) >= 0 &&
              udev_monitor_enable_receiving(monitor_) >= 0;
    // On any failure everything acquired so far is released and nulled, so the destructor and
    // isWatching see a watcher that never started.
    if (!ok) {
        qDebug() << "no udev device monitor: the processor is found by the link button and at start only";
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (udev_)
            udev_unref(udev_);
        monitor_ = nullptr;
        udev_ = nullptr;
        return false;
    }
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceWatcher::onReadable);
    return true;
}

void DeviceWatcher::onReadable() {
    struct udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device)
        return;
    const char* action = udev_device_get_action(device);
    const char* syspath = udev_device_get_syspath(device);
    const char* hidId = udev_device_get_property_value(device, "HID_ID");
    bool added = action && std::strcmp(action, "add") == 0;
    bool removed = action && std::strcmp(action, "remove") == 0;
    if ((added || removed) && syspath) {
        // A device without HID_ID parses from an empty string to all zeros, so it will not match a
        // configured vendor and product.
        HidId id = parseHidId(QString::fromLatin1(hidId ? hidId : ""));
        std::printf(added ? "Adding %s\r\n" : "Removing %s\r\n", syspath);
        std::fflush(stdout);
        QString path = QString::fromLocal8Bit(syspath);
        if (added)
            emit si_hidArrived(path, id.vendor, id.product);
        else
            emit si_hidRemoved(path, id.vendor, id.product);
    }
    // The device reference is dropped on every path after receipt, whether or not a signal was
    // emitted.
    udev_device_unref(device);
}
