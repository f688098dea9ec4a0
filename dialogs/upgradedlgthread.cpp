/*
 * Holds the table of target names by image type, a bounds-checked single-image writer, and the run
 * slots of the two workers that call it. The workers report each image's index and result, and the
 * end of the run, by signals.
 */
#include "dialogs/upgradedlgthread.h"

#include "dialogs/upgradeprogress.h"

// Indexed by item.type, which writeOtaImage first checks against TDSP_OTA_MAX_TYPE.
const char* const g_otaTargetNames[TDSP_OTA_MAX_TYPE + 1] = {"OTA_DSP", "OTA_BT", "DSP_WIFI", "DSP_LINE",
                                                             "DSP_DSD"};

int writeOtaImage(const QByteArray& fda, int index, const tOtaBin& otaBin, int eraseFlag) {
    // Checked before items is indexed, so a stale or negative index reads nothing.
    if (index < 0 || index >= static_cast<int>(otaBin.count) || index >= TDSP_OTA_MAX_IMAGES)
        return -6;
    const tOtaBinItem& item = otaBin.items[index];
    if (item.type > TDSP_OTA_MAX_TYPE)
        return -6;
    // The container and the bytes travel separately; never read past the bytes.
    const quint64 end = static_cast<quint64>(item.offset) + item.size;
    // The end is summed in 64 bits, so offset plus size cannot wrap past this check. A zero-size
    // image is rejected as well.
    if (item.size == 0 || end > static_cast<quint64>(fda.size()))
        return -6;
    const auto* image = reinterpret_cast<const uint8_t*>(fda.constData()) + item.offset;
    return tdsp_dev_ota(g_otaTargetNames[item.type], eraseFlag, image, static_cast<int>(item.size),
                        otaProgressCallback);
}

void UpgradeDlgThread::run(QByteArray fda, QVector<int> id_list, tOtaBin otaBin) {
    // Read once, so a change to the flag during the run does not alter later images.
    const int erase = g_upgradeEraseFlag.load();
    for (int index : id_list) {
        // Sent before the write, so the dialog marks the row before its progress and result
        // arrive.
        emit sendOtaId(index);
        emit sendUpgradeState(writeOtaImage(fda, index, otaBin, erase));
    }
    emit sendFinishState();
}

void RetryUpgradeThread::run(QByteArray fda, int otaId, tOtaBin otaBin) {
    // A retry reads the flag at its own start, so it uses the checkbox state set when the retry
    // was clicked.
    emit sendUpgradeState(writeOtaImage(fda, otaId, otaBin, g_upgradeEraseFlag.load()));
    emit sendFinishState();
}
