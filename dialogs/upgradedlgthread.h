// The firmware-upgrade workers. Each run (or retry) of the upgrade dialog
// moves a new worker to a new thread and drives it by queued signals; the
// worker calls tdsp_dev_ota once per image, which blocks for the transfer and
// the processor's programming.
#ifndef DIALOGS_UPGRADEDLGTHREAD_H
#define DIALOGS_UPGRADEDLGTHREAD_H

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QVector>

#include "sonarith/product/car_audio/tdsp_firmware.h"

Q_DECLARE_METATYPE(tOtaBin)

// The device's target name of each image type 0..4.
extern const char* const g_otaTargetNames[TDSP_OTA_MAX_TYPE + 1];

// Writes image `index` of otaBin, taken from fda at its offset (its own 8-byte
// header first), with the erase flag given. -6, writing nothing, for an index
// or a type outside the container or an image that does not lie inside fda;
// otherwise the result of tdsp_dev_ota. Blocks; runs on the worker's thread.
int writeOtaImage(const QByteArray& fda, int index, const tOtaBin& otaBin, int eraseFlag);

// Writes the images of one run, in list order.
class UpgradeDlgThread : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Every write of the run takes the erase flag that was in force when it started.
    void run(QByteArray fda, QVector<int> id_list, tOtaBin otaBin);

signals:
    void sendOtaId(int _otaId);
    void sendUpgradeState(int _state);
    void sendFinishState();
};

// Writes one image again.
class RetryUpgradeThread : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void run(QByteArray fda, int otaId, tOtaBin otaBin);

signals:
    void sendUpgradeState(int _state);
    void sendFinishState();
};

#endif
