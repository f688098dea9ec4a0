// The worker's scene-file operations: files on the computer, read and
// written on the worker thread under the progress dialog.
#include "app/appdata.h"
#include "app/msg_worker.h"

void MsgWorker::sl_load_clientScene(QString fileName) {
    Q_UNUSED(fileName);
}

void MsgWorker::sl_save_clientScene() {}

void MsgWorker::sl_load_wholeScene(QString fileName) {
    Q_UNUSED(fileName);
}

void MsgWorker::sl_save_wholeScene() {}
