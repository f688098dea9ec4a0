/*
 * Forwards each frame to writeHidFrame on the calling thread, discarding its count.
 */
#include "shell/msg_worker.h"

#include "shell/hid_link.h"

MsgWorker::MsgWorker(QObject* parent) : QObject(parent) {}

void MsgWorker::sl_Hid_write(QByteArray frame) {
    writeHidFrame(frame);
}
