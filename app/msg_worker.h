// The worker object on its own thread: it performs every HID write, and the
// long device operations that must not block the GUI thread.
#ifndef APP_MSG_WORKER_H
#define APP_MSG_WORKER_H

#include <QByteArray>
#include <QObject>

class MsgWorker : public QObject {
    Q_OBJECT

public:
    explicit MsgWorker(QObject* parent = nullptr);

public slots:
    // Writes one frame as output reports under g_hidMutex. Queued from the
    // send callback on other threads; called directly when the worker itself
    // sends. Write errors reach no one: the command then times out.
    void sl_Hid_write(QByteArray frame);

signals:
    // Right before a link or a scene load or save calls the product API.
    void si_process_start();
    // The non-zero result of a failed long operation.
    void si_process_error(int errorid);
};

#endif
