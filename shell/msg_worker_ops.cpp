// The worker's long device operations. They run on the worker thread; the
// frames they send are written at once, as are those other threads send
// meanwhile (each sender writes its own, under g_hidMutex).
#include <QDebug>
#include <QMutexLocker>

#include "shell/appdata.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_preset.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_sys.h"

void MsgWorker::sl_tdsp_dev_link(int link, quint64 attempt) {
    const hidlink::WriteBinding bind(attempt ? attempt : hidlink::openGeneration());
    if (!link) {
        tdsp_dev_link(0, 0);
        return;
    }
    if (attempt != 0 && attempt != hidlink::openGeneration()) {
        qDebug() << "link of a device handle closed since dropped";
        return;
    }
    emit si_process_start();
    emit si_link_started(attempt);
    const int ret = tdsp_dev_link(link, 0);
    if (ret != 0) {
        emit si_process_error(ret);
        emit si_link_failed(ret, attempt);
    }
}

// Announced like every long operation: the progress dialog counts a 100 only
// after this, so the 100 left by the previous operation cannot end it early.
void MsgWorker::sl_load_preset(int index) {
    const hidlink::WriteBinding bind(hidlink::openGeneration());
    emit si_process_start();
    const int ret = tdsp_dev_preset_load(index);
    if (ret != 0)
        emit si_process_error(ret);
}

void MsgWorker::sl_factory_reset() {
    const hidlink::WriteBinding bind(hidlink::openGeneration());
    emit si_process_start();
    const int ret = tdsp_dev_sys_set_factory();
    if (ret != 0)
        emit si_process_error(ret);
}

void MsgWorker::sl_set_bqf_value() {
    QMutexLocker lock(&g_bqfMutex);
}

void MsgWorker::sl_set_xover_value() {
    QMutexLocker order(&g_xoverWriteMutex);
    QMutexLocker lock(&g_xoverMutex);
    if (g_xoverRequests.isEmpty())
        return;
    const XoverFilter filter = g_xoverRequests.dequeue();
    const auto pending = g_pendingXovers.constFind(filter);
    // Gone: the panel has written the filter since the tick.
    if (pending == g_pendingXovers.constEnd())
        return;
    const XoverValue v = *pending;
    lock.unlock();
    const hidlink::WriteBinding bind(hidlink::openGeneration());
    const int ret = filter.highPass
                        ? tdsp_audio_output_hpf_set(filter.channel, v.enable, v.family, v.freq, v.slope)
                        : tdsp_audio_output_lpf_set(filter.channel, v.enable, v.family, v.freq, v.slope);
    if (ret < 0)
        emit si_setValue_error(ret);
}

int writePanelXover(int channel, bool highPass, int enable, int family, float freq, int slope) {
    QMutexLocker order(&g_xoverWriteMutex);
    {
        QMutexLocker lock(&g_xoverMutex);
        g_pendingXovers.remove(XoverFilter{channel, highPass});
    }
    return highPass ? tdsp_audio_output_hpf_set(channel, enable, family, freq, slope)
                    : tdsp_audio_output_lpf_set(channel, enable, family, freq, slope);
}
