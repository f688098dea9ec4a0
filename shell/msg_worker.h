// The worker object on its own thread: it performs the long device
// operations that must not block the GUI thread. Frames are written by the
// thread that sends them, through sl_Hid_write called directly.
#ifndef SHELL_MSG_WORKER_H
#define SHELL_MSG_WORKER_H

#include <QByteArray>
#include <QObject>

class MsgWorker : public QObject {
    Q_OBJECT

public:
    explicit MsgWorker(QObject* parent = nullptr);

public slots:
    // Writes one frame as output reports under g_hidMutex, on the calling
    // thread: the send callback calls it directly from whichever thread
    // sends. Write errors reach no one: the command then times out.
    void sl_Hid_write(QByteArray frame);

    // Long operations, one at a time (msg_worker_ops.cpp). Each writes only
    // to the device handle open when it starts.
    // Link 1 links with a start signal first; 0 is the good-bye, queued
    // behind a link still running here and announced to no progress dialog.
    // attempt is the open generation of the handle the link was asked for
    // (0: the one open when it runs): a link whose handle has been closed or
    // replaced since is dropped, and a good-bye still ends the product API's
    // link but writes nothing to a newer handle.
    void sl_tdsp_dev_link(int link, quint64 attempt = 0);
    void sl_load_preset(int index);
    void sl_factory_reset();
    // Band changes are sent by the GUI thread itself; this only takes the lock.
    void sl_set_bqf_value();
    // Takes the oldest crossover request and sends its filter's pending
    // value, if the panel has not dropped it, under g_xoverWriteMutex.
    void sl_set_xover_value();
    void sl_load_clientScene(QString fileName);
    void sl_save_clientScene();
    void sl_load_wholeScene(QString fileName);
    void sl_save_wholeScene();

signals:
    // Right before a long operation (link, preset load, factory reset, scene
    // load or save) calls the product API.
    void si_process_start();
    // The non-zero result of a failed long operation.
    void si_process_error(int errorid);
    // The same two for a link, with the attempt it was asked for.
    void si_link_started(quint64 attempt);
    void si_link_failed(int errorid, quint64 attempt);
    // A failed crossover write.
    void si_setValue_error(int errorid);
};

// A crossover write of the panel (GUI thread), in the user's order with the
// drag writes of sl_set_xover_value: a pending drag value of the same filter
// was made before it, so it is dropped instead of being sent after it; the
// other filters' values stay. The product API's result.
int writePanelXover(int channel, bool highPass, int enable, int family, float freq, int slope);

// Scene files.
#include <cstdint>

// The write callback of the scene saves (worker thread), and what its last
// call gave: the length written, -1 when the file could not be written, 0
// before the first call of a save.
void sceneFileWriteCallback(const uint8_t* data, int length);
int lastSceneWriteResult();

// Replaces the file at path with bytes, or leaves it as it was: false when
// any part of the write failed.
bool replaceFileContents(const QString& path, const QByteArray& bytes);

#endif
