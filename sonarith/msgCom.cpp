// Command layer, host role: one command outstanding per link, its reply handed
// over from the feeding thread through the reply store and a semaphore.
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
            link->replySem.release();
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
    case MSG_SYS_GET: case MSG_FILE_DOWNLOAD: case MSG_FILE_UPLOAD: case MSG_NOP:
    case MSG_DEV_TEST: case MSG_TTS: case MSG_PRD_GET:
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

// How long a command is held for the replies that timed-out commands still owe.
std::chrono::milliseconds quietInterval(const tMsgCom* link) {
    return std::chrono::milliseconds(std::clamp(link->timeoutMs, 100, 1000));
}

// The key of a text command "prefix=P;key=values" (or "key=values").
bool commandKey(const uint8_t* data, int length, char* key, size_t cap) {
    if (!data || length <= 0)
        return false;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + length;
    constexpr char kPrefix[] = "prefix=";
    if (length >= static_cast<int>(sizeof kPrefix - 1) && std::memcmp(text, kPrefix, sizeof kPrefix - 1) == 0) {
        const char* semicolon = std::find(text, end, ';');
        if (semicolon == end)
            return false;
        text = semicolon + 1;
    }
    const char* equals = std::find(text, end, '=');
    size_t n = static_cast<size_t>(equals - text);
    if (equals == end || n == 0 || n >= cap)
        return false;
    std::memcpy(key, text, n);
    key[n] = 0;
    return true;
}

void setEcho(tMsgCom* link, int type, const void* request) {
    link->echoType = 0;
    link->echo[0] = 0;
    if (!request)
        return;
    int m = type & 0x7F;
    if (m == MSG_AEF_SET) {
        const tAefReq* req = static_cast<const tAefReq*>(request);
        std::snprintf(link->echo, sizeof link->echo, "%.*s", MSGCOM_NODE_NAME_SIZE - 1, req->name);
        link->echoType = m;
    } else if (m == MSG_PRD_GET) {
        const tMsgReq* req = static_cast<const tMsgReq*>(request);
        if (commandKey(req->data, req->len, link->echo, sizeof link->echo))
            link->echoType = m;
    }
}

// False when the reply carries an echo of another command: a type-5 reply
// names its node, a type-11 reply begins with its key.
bool echoMatches(const tMsgCom* link, const tMsgComReply& reply) {
    if (link->echoType == MSG_AEF_SET && (reply.type == MSG_AEF_SET || reply.type == MSG_ERROR)) {
        const char* name = reinterpret_cast<const char*>(reply.payload + 1);
        size_t n = strnlen(name, static_cast<size_t>(std::max(reply.length - 1, 0)));
        return n == 0 || (n == std::strlen(link->echo) && std::memcmp(name, link->echo, n) == 0);
    }
    if (link->echoType == MSG_PRD_GET && reply.type == MSG_PRD_GET && reply.length > 2) {
        const char* text = reinterpret_cast<const char*>(reply.payload + 2);
        const char* end = text + (reply.length - 2);
        const char* equals = std::find(text, end, '=');
        if (equals == end)
            return true;
        size_t n = static_cast<size_t>(equals - text);
        return n == std::strlen(link->echo) && std::memcmp(text, link->echo, n) == 0;
    }
    return true;
}

// The reply this command waits for is still to come: the next command is held for it.
void owe(tMsgCom* link) {
    ++link->owed;
    link->owedSince = std::chrono::steady_clock::now();
}

}  // namespace

// ---- shared with the device role ----

int msgCom_build_packet(tMsgCom* link, int type, const void* request, uint8_t* frame, int* frameLength) {
    if (!link || !frame || !frameLength)
        return ERR_FAIL;
    if (type < 0 || type > 0xFF)
        return ERR_UNSUPPORTED;
    int m = type & 0x7F;
    uint8_t* payload = frame + 5;
    int n = 0;
    if (m == MSG_AEF_SET || m == MSG_AEF_GET) {
        const tAefReq* req = static_cast<const tAefReq*>(request);
        if (!req)
            return ERR_RANGE;
        char name[MSGCOM_NODE_NAME_SIZE];
        std::memcpy(name, req->name, sizeof name);
        name[sizeof name - 1] = 0;
        char* out = reinterpret_cast<char*>(payload);
        if (req->text && req->text[0])
            n = std::snprintf(out, MSGCORE_MAX_PAYLOAD + 1, "%s,%d,%s", name, req->argtype, req->text);
        else
            n = std::snprintf(out, MSGCORE_MAX_PAYLOAD + 1, "%s,%d", name, req->argtype);
        if (n < 0 || n > MSGCORE_MAX_PAYLOAD)
            return ERR_RANGE;
    } else if ((m >= 1 && m <= 4) || (m >= 7 && m <= 12)) {
        const tMsgReq* req = static_cast<const tMsgReq*>(request);
        if (!req || req->len < 0 || req->len > MSGCOM_MAX_REQ_DATA || (req->len > 0 && !req->data))
            return ERR_RANGE;
        payload[0] = static_cast<uint8_t>(req->sub & 0xFF);
        if (req->len > 0)
            std::memcpy(payload + 1, req->data, static_cast<size_t>(req->len));
        n = req->len + 1;
    } else {
        return ERR_UNSUPPORTED;
    }
    *frameLength = msgCore_seal_frame(frame, type, n);
    return 0;
}

void msgCom_begin_wait(tMsgCom* link, int type, const void* request) {
    std::unique_lock<std::mutex> lock(link->replyMutex);
    if (link->owed > 0) {
        link->replyArrived.wait_until(lock, link->owedSince + quietInterval(link),
                                      [link] { return link->owed == 0 || link->cancelled.load(); });
        if (link->owed > 0)
            RVK_LOG(2, kSrc, "%d late replies never came\n\r", link->owed);
        link->owed = 0;
    }
    // The end of every wait drains the counts of replies, so none should be
    // left; a stray one must not satisfy this command.
    while (link->replySem.try_acquire()) {
    }
    link->reply.present = false;
    setEcho(link, type, request);
    link->waiting.store(true);
}

void msgCom_end_wait(tMsgCom* link) {
    std::lock_guard<std::mutex> lock(link->replyMutex);
    link->waiting.store(false);
    link->reply.present = false;
    sonarith::wipe(link->reply.payload, static_cast<size_t>(link->reply.length) + 1);
    link->reply.length = 0;
    link->echoType = 0;
    while (link->replySem.try_acquire()) {
    }
}

int msgCom_await_reply(tMsgCom* link, int type, tMsgComReply* out) {
    link->errorValid.store(false);
    bool released;
    if (link->timeoutMs > 0)
        released = link->replySem.try_acquire_for(std::chrono::milliseconds(link->timeoutMs));
    else {
        link->replySem.acquire();
        released = true;
    }
    std::lock_guard<std::mutex> lock(link->replyMutex);
    if (link->cancelled.load()) {
        link->waiting.store(false);
        return ERR_NOT_CONNECTED;
    }
    if (!released) {
        // From now on the reply is late: should it still come, it is dropped.
        link->waiting.store(false);
        if (!link->reply.present)
            owe(link);
        link->reply.present = false;
        return ERR_TIMEOUT;
    }
    if (!link->reply.present)
        return ERR_FAIL;
    int expected = type & 0x7F;
    if ((link->reply.type != expected && link->reply.type != MSG_ERROR) || !echoMatches(link, link->reply)) {
        // Another command's reply: this command's own is still to come.
        RVK_LOG(2, kSrc, "[type:%d] reply of another command dropped\n\r", expected);
        link->waiting.store(false);
        link->reply.present = false;
        owe(link);
        return ERR_FAIL;
    }
    *out = link->reply;
    link->reply.present = false;
    return 0;
}

void msgCom_record_error(tMsgCom* link, int code, int type) {
    std::lock_guard<std::mutex> lock(link->errorMutex);
    link->lastError = tMsgErr{};
    link->lastError.code = code;
    link->lastError.type = type;
    link->errorValid.store(true);
}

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
    std::lock_guard<std::mutex> command(link->commandMutex);
    int length = 0;
    int result = msgCom_build_packet(link, type, request, link->commandFrame, &length);
    if (result != 0)
        return result;
    msgCom_begin_wait(link, type, request);
    result = link->cancelled.load() ? ERR_NOT_CONNECTED : msgCore_writeSlavePacket(link->core, link->commandFrame, length);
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
    {
        std::lock_guard<std::mutex> lock(link->replyMutex);
        link->cancelled.store(true);
        link->replyArrived.notify_all();
    }
    link->replySem.release();
}

int msgCom_writeRespData(tMsgCom* link, const uint8_t* data, int length) {
    if (!link || !link->core)
        return ERR_FAIL;
    if (link->clearSlave.exchange(false))
        msgCore_clear_slaveData(link->core);
    return msgCore_putSlaveData(link->core, data, length);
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
