// Shared pieces of the dialog tests: the real worker on a thread of its own,
// which a test can hold busy, and short poll timings.
#ifndef TESTS_DIALOGS_DIALOG_RIG_H
#define TESTS_DIALOGS_DIALOG_RIG_H

#include <QSemaphore>
#include <QThread>

#include "shell/msg_worker.h"
#include "shell/timings.h"

namespace tvtest {

// A MsgWorker moved to its own thread, as the main window runs it.
class WorkerThread {
public:
    WorkerThread() {
        worker = new MsgWorker;
        worker->moveToThread(&thread);
        thread.start();
    }
    ~WorkerThread() {
        hold.release(100);
        thread.quit();
        thread.wait();
        delete worker;
    }
    // Keeps the worker busy until release(): what a slow crossover write does.
    void block() {
        QMetaObject::invokeMethod(
            worker, [this] { hold.acquire(); }, Qt::QueuedConnection);
    }
    void release() { hold.release(); }

    QThread thread;
    MsgWorker* worker = nullptr;
    QSemaphore hold;
};

inline void useShortTimings() {
    timings::progressPollMs = 20;
}

}  // namespace tvtest

#endif
