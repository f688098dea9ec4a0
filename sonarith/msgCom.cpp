// Command layer, host role: one command outstanding per link, its reply handed
// over from the feeding thread through the reply store, under the reply mutex.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/msgCom_priv.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "msgCom";

// The link this thread feeds received bytes to, while it does: a command sent
// from here (a report callback's) could only be answered by this thread.
thread_local const tMsgCom* t_feeding = nullptr;

int slaveDataCallback(void* user, int type, const uint8_t* payload, int length) {
    tMsgCom* link = static_cast<tMsgCom*>(user);
    if (!link)
        return ERR_FAIL;
    if (length > MSGCORE_MAX_FRAME)
        return ERR_FORMAT;
    if (type < MSGCORE_NO_REPLY) {
        std::lock_guard<std::mutex> lock(link->replyMutex);
        if (link->owed > 0) {
            // The late reply of a command that gave up: dropped, and the
            // command held behind it may go.
            --link->owed;
            link->replyArrived.notify_all();
            return 0;
        }
        // Only the first reply to a waiting command is kept; anything else is
        // late or unasked for.
        if (link->waiting.load() && !link->reply.present) {
            std::memcpy(link->reply.payload, payload, static_cast<size_t>(length));
            link->reply.payload[length] = 0;
            link->reply.length = length;
            link->reply.type = type;
            link->reply.present = true;
            link->replyArrived.notify_all();
        }
        return 0;
    }
    if (type == MSG_REPORT_NOREPLY) {
        if (link->reportCallback)
            return link->reportCallback(payload, length);
        rvk_log_printf(1, "slave dataCallback, type:0x%02x,err:%d\n\n\r", type, -5);
        return ERR_UNSUPPORTED;
    }
    return 0;
}

bool carriesData(int type) {
    switch (type) {
    case MSG_SYS_GET:
    case MSG_FILE_DOWNLOAD:
    case MSG_FILE_UPLOAD:
    case MSG_NOP:
    case MSG_DEV_TEST:
    case MSG_TTS:
    case MSG_PRD_GET:
        return true;
    default:
        return false;
    }
}

// Turns the reply of a command of type t into its result, copying its data
// into the request within the request's capacity.
int takeReply(int t, const tMsgComReply& reply, void* request, int* echo) {
    if (echo)
        *echo = reply.length >= 2 ? reply.payload[1] : -1;
    if (reply.length == 0)
        return ERR_EMPTY;
    int status = static_cast<int8_t>(reply.payload[0]);
    if (reply.type == MSG_ERROR)
        return status;
    if (t == MSG_AEF_GET) {
        tAefReq* req = static_cast<tAefReq*>(request);
        int textLength = reply.length - 1;
        if (!req->text || req->text_cap <= 0)
            return textLength > 0 ? ERR_FORMAT : ERR_UNSUPPORTED;
        req->text[0] = 0;
        if (textLength == 0)
            return ERR_UNSUPPORTED;
        if (textLength + 1 > req->text_cap)
            return ERR_FORMAT;
        std::memcpy(req->text, reply.payload + 1, static_cast<size_t>(textLength));
        req->text[textLength] = 0;
        return status;
    }
    if (carriesData(t)) {
        tMsgReq* req = static_cast<tMsgReq*>(request);
        if (!req->data)
            return status;
        if (reply.length <= 2) {
            if (req->cap > 0)
                req->data[0] = 0;
            req->len = 0;
            return status;
        }
        int n = reply.length - 2;
        if (n > req->cap) {
            req->len = 0;
            return ERR_FORMAT;
        }
        std::memcpy(req->data, reply.payload + 2, static_cast<size_t>(n));
        req->len = n;
    }
    return status;
}

int waitFeedback(tMsgCom* link, int t, void* request, int* echo) {
    tMsgComReply reply;
    int result = msgCom_await_reply(link, t, &reply);
    if (result == 0)
        result = takeReply(t, reply, request, echo);
    sonarith::wipe(reply.payload, static_cast<size_t>(reply.length) + 1);
    if (result != 0)
        msgCom_record_error(link, result, t);
    return result;
}

}  // namespace

extern "C" {

tMsgCom* msgCom_open(int timeoutMs, int bufferSize) {
    tMsgCom* link = sonarith::create<tMsgCom>();
    if (!link) {
        RVK_LOG(1, kSrc, "msgCom open malloc failed, used embeded\n\n\r");
        return nullptr;
    }
    link->timeoutMs = timeoutMs;
    link->core = msgCore_create(timeoutMs, bufferSize);
    if (!link->core) {
        RVK_LOG(1, kSrc, "msgCore create failed\n\n\r");
        sonarith::destroy(link);
        return nullptr;
    }
    msgCore_setSlaveCallBack(link->core, slaveDataCallback, link);
    msgCore_setHostCallBack(link->core, msgCom_hostDataCallback, link);
    return link;
}

int msgCom_close(tMsgCom* link) {
    if (!link)
        return ERR_FAIL;
    msgCore_destroy(link->core);
    msgCom_release_device_state(link);
    // Nothing a command carried outlives the link.
    sonarith::wipe(link->commandFrame, sizeof link->commandFrame);
    sonarith::wipe(link->noWaitFrame, sizeof link->noWaitFrame);
    sonarith::wipe(link->reply.payload, sizeof link->reply.payload);
    sonarith::destroy(link);
    return 0;
}

void msgCom_clear(tMsgCom* link) {
    if (!link)
        return;
    link->clearSlave.store(true);
    link->clearHost.store(true);
}

int msgCom_sendCmd_echo(tMsgCom* link, int type, void* request, int* echo) {
    if (echo)
        *echo = -1;
    if (!link || !link->core)
        return ERR_FAIL;
    if (link->cancelled.load())
        return ERR_NOT_CONNECTED;
    if (t_feeding == link) {
        RVK_LOG(1, kSrc, "a command from the thread that feeds the replies is refused\n\r");
        return ERR_NOT_ALLOWED;
    }
    std::lock_guard<std::mutex> command(link->commandMutex);
    int length = 0;
    int result = msgCom_build_packet(link, type, request, link->commandFrame, &length);
    if (result != 0)
        return result;
    msgCom_begin_wait(link, type, request);
    result = link->cancelled.load() ? ERR_NOT_CONNECTED
                                    : msgCore_writeSlavePacket(link->core, link->commandFrame, length);
    if (result == 0)
        result = waitFeedback(link, type, request, echo);
    msgCom_end_wait(link);
    // A frame may carry a secret (a password): it does not outlive its command.
    sonarith::wipe(link->commandFrame, static_cast<size_t>(length));
    return result;
}

int msgCom_sendCmd(tMsgCom* link, int type, void* request) {
    return msgCom_sendCmd_echo(link, type, request, nullptr);
}

int msgCom_sendCmd_noWait(tMsgCom* link, int type, void* request) {
    if (!link || !link->core)
        return ERR_FAIL;
    if (link->cancelled.load())
        return ERR_NOT_CONNECTED;
    // Not the command mutex: a good-bye must not wait for a command in flight;
    // the frame goes out as soon as the writer is free.
    std::lock_guard<std::mutex> lock(link->noWaitMutex);
    int length = 0;
    int result = msgCom_build_packet(link, type | MSGCORE_NO_REPLY, request, link->noWaitFrame, &length);
    if (result != 0)
        return result;
    result = msgCore_writeSlavePacket(link->core, link->noWaitFrame, length);
    sonarith::wipe(link->noWaitFrame, static_cast<size_t>(length));
    return result;
}

void msgCom_cancel(tMsgCom* link) {
    if (!link)
        return;
    std::lock_guard<std::mutex> lock(link->replyMutex);
    link->cancelled.store(true);
    link->replyArrived.notify_all();
}

int msgCom_writeRespData(tMsgCom* link, const uint8_t* data, int length) {
    if (!link || !link->core)
        return ERR_FAIL;
    if (link->clearSlave.exchange(false))
        msgCore_clear_slaveData(link->core);
    const tMsgCom* outer = t_feeding;
    t_feeding = link;
    int result = msgCore_putSlaveData(link->core, data, length);
    t_feeding = outer;
    return result;
}

int msgCom_get_errCode(tMsgCom* link, void* record) {
    if (!link || !link->core || !record || !link->errorValid.load())
        return ERR_FAIL;
    std::lock_guard<std::mutex> lock(link->errorMutex);
    std::memcpy(record, &link->lastError, sizeof link->lastError);
    return 0;
}

int msgCom_setSlaveComWrite(tMsgCom* link, tComWriteFn write, void* user) {
    if (!link || !link->core)
        return ERR_FAIL;
    return msgCore_setSlaveComWrite(link->core, write, user);
}

int msgCom_setHostCB_sys(tMsgCom* link, tMsgReportFn callback) {
    if (!link)
        return ERR_FAIL;
    link->reportCallback = callback;
    return 0;
}

int msgCom_setHostCB_tts(tMsgCom* link, tMsgAnyFn callback) {
    if (!link)
        return ERR_FAIL;
    link->ttsCallback = callback;
    return 0;
}

int msgCom_setHostCB_audio(tMsgCom* link, tMsgAnyFn callback) {
    if (!link)
        return ERR_FAIL;
    link->audioCallback = callback;
    return 0;
}

}  // extern "C"
