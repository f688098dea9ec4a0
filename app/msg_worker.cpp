/*
 * Forwards each frame to writeHidFrame on whichever thread calls the slot.
 */
#include "app/msg_worker.h"

#include "app/hid_link.h"

MsgWorker::MsgWorker(QObject* parent) : QObject(parent) {}

void MsgWorker::sl_Hid_write(QByteArray frame) { writeHidFrame(frame); }
