// The steps of a command that the host role and the device role's relay
// share: building a frame, the wait for its reply and the last-error record.
// Below msgCom.cpp and msgCom_device.cpp, which both use them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/msgCom_priv.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "msgCom";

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
    if (length >= static_cast<int>(sizeof kPrefix - 1) &&
        std::memcmp(text, kPrefix, sizeof kPrefix - 1) == 0) {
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
    // A stray reply stored before this command must not satisfy it.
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
}

int msgCom_await_reply(tMsgCom* link, int type, tMsgComReply* out) {
    link->errorValid.store(false);
    std::unique_lock<std::mutex> lock(link->replyMutex);
    auto woken = [link] { return link->reply.present || link->cancelled.load(); };
    bool released = true;
    if (link->timeoutMs > 0)
        released = link->replyArrived.wait_for(lock, std::chrono::milliseconds(link->timeoutMs), woken);
    else
        link->replyArrived.wait(lock, woken);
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
