/*
 * Opens and closes a flow's command link to a device and sends device commands over it: system
 * queries and settings, product texts, reports and the shake-hand. flow_runtime_open must come
 * first; it sets the runtime flag and the link that flow_runtime_require and each operation's
 * null-link check test, and flow_runtime_close clears both. Queries go through sysGet, which reads
 * the reply into the caller's buffer and NUL-terminates it. Settings go through sysSet as a
 * decimal text. Product texts are copied into a stack buffer that is zeroed once sent.
 */
#include "sonarith/flow_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "sonarith_ext";
// A fixed non-null value that is stored as the engine pointer when the runtime opens;
// flow_runtime_getAefIns hands it back.
constexpr intptr_t kEngineMarker = 0x1234567;

tMsgCom* linkOf(tFlow* flow) {
    return flow ? flow->link : nullptr;
}

// Texts longer than FLOW_PRD_MAX are refused before the copy into buffer. wait chooses between the
// call that waits for the reply and the one that returns at once.
int sendPrd(tFlow* flow, int type, const char* text, int length, bool wait) {
    if (!text || length < 0 || length > FLOW_PRD_MAX)
        return ERR_RANGE;
    uint8_t buffer[FLOW_PRD_MAX];
    std::memcpy(buffer, text, static_cast<size_t>(length));
    tMsgReq req{0, buffer, length, 0};
    int rc = wait ? msgCom_sendCmd(flow->link, type, &req) : msgCom_sendCmd_noWait(flow->link, type, &req);
    sonarith::wipe(buffer, static_cast<size_t>(length));  // the text may hold a password
    return rc;
}

// A type-2 query whose reply text (at most 255 bytes) lands NUL-terminated in text.
int sysGet(tFlow* flow, int sub, char* text, int cap) {
    // The reply may fill at most cap - 1 bytes, which leaves room for the terminator written
    // below; on failure the text becomes empty.
    tMsgReq req{sub, reinterpret_cast<uint8_t*>(text), 0, cap - 1};
    int rc = msgCom_sendCmd(flow->link, MSG_SYS_GET, &req);
    text[rc < 0 ? 0 : req.len] = 0;
    return rc < 0 ? rc : req.len;
}

int sysSet(tFlow* flow, int sub, const char* data) {
    tMsgReq req{sub, reinterpret_cast<uint8_t*>(const_cast<char*>(data)), static_cast<int>(std::strlen(data)),
                0};
    return msgCom_sendCmd(flow->link, MSG_SYS_SET, &req);
}

}  // namespace

namespace {

// Shake-hand and good-bye carry the same text; only the good-bye waits for no reply.
int shakehand(tFlow* flow, const char* word, bool hello) {
    if (!flow)
        return ERR_FAIL;
    char text[FLOW_PRD_MAX];
    // The word is cut to FLOW_WORD_MAX characters, so with the 10-character prefix the text is at
    // most 127 bytes and fits; a null word is sent as unknown.
    int n = std::snprintf(text, sizeof text, "shakehand=%.*s", FLOW_WORD_MAX, word ? word : "unknown");
    int rc = hello ? flow_set_prd(flow, text, n) : flow_set_prd_nowait(flow, text, n);
    if (rc < 0)
        return rc;
    rvk_log_printf(3, hello ? "dev shake-hand:%d\n\r" : "dev goodbye:%d\n\r", rc);
    // Any non-negative result counts as success and is reported as 0.
    return 0;
}

}  // namespace

extern "C" {

int flow_runtime_require(tFlow* flow, const char* caller) {
    // Both the runtime flag and a nonzero mode are needed.
    if (flow && flow->runtime.load() && flow->runtime_mode != 0)
        return 1;
    rvk_log_printf(1, "[%s] not support called in non-runtime\n\n\r", caller);
    return 0;
}

int flow_runtime_open(tFlow* flow, int mode, const tRuntimeCfg* transport) {
    if (!flow)
        return ERR_FAIL;
    // Reopening an open flow first closes the old link, so the new one replaces it.
    if (flow->runtime.load()) {
        msgCom_close(flow->link);
        flow->link = nullptr;
        flow->runtime.store(0);
    }
    flow->runtime_mode = mode;
    // Without a transport, every field of the stored copy is null or zero.
    flow->transport = transport ? *transport : tRuntimeCfg{nullptr, nullptr, 0};

    // The texts that describe the graph are current when the device is reached.
    if (flow->graph) {
        // Both texts are marked stale and fetched before the mode check, so this also happens when
        // mode is 0 and the open fails.
        flow->graph->flowstr_stale = 1;
        flow->graph->paramstr_stale = 1;
        flow_get_flowStr(flow);
        flow_get_paramStr(flow);
        flow->graph->graph_option = flow->graph_option;
    }
    if (mode == 0) {
        RVK_LOG(1, kSrc, "aef create failed\n\r");
        return ERR_FAIL;
    }
    flow->engine = reinterpret_cast<void*>(kEngineMarker);
    flow->runtime.store(1);
    // The link uses the transport's timeout and a 2048-byte buffer; the write callback is attached
    // only once the link exists.
    flow->link = msgCom_open(flow->transport.timeout_ms, FLOW_RUNTIME_BUFFER_SIZE);
    if (!flow->link)
        return ERR_FAIL;
    msgCom_setSlaveComWrite(flow->link, flow->transport.write, flow->transport.user);
    return 0;
}

int flow_runtime_close(tFlow* flow) {
    if (!flow)
        return ERR_FAIL;
    // Closing a flow that is not open is logged and refused, and the link is left untouched.
    if (!flow->runtime.load()) {
        RVK_LOG(2, kSrc, "something maybe wrong\n\r");
        return ERR_FAIL;
    }
    msgCom_close(flow->link);
    flow->link = nullptr;
    flow->runtime.store(0);
    return 0;
}

tMsgCom* flow_runtime_get_comIns(tFlow* flow) {
    return linkOf(flow);
}

void* flow_runtime_getAefIns(tFlow* flow) {
    return flow ? flow->engine : nullptr;
}

int flow_runtime_writeFeedBack(tFlow* flow, const uint8_t* data, int length) {
    if (!flow || !flow->runtime.load())
        return ERR_FAIL;
    return msgCom_writeRespData(flow->link, data, length);
}

void flow_runtime_clear(tFlow* flow) {
    if (flow && flow->runtime.load() && flow->link)
        msgCom_clear(flow->link);
}

int flow_runtime_asyncMsg_run(void) {
    return ERR_FAIL;
}

// Returns ERR_FAIL on every path; the log line says whether the runtime or the engine was missing.
int flow_runtime_update_param(tFlow* flow, ...) {
    if (!flow)
        return ERR_FAIL;
    if (!flow->runtime.load())
        rvk_log_printf(1, "not support in non-runtime\n\r");
    else if (!flow->engine)
        rvk_log_printf(1, "only support in local mode, aefIns is null\n\r");
    return ERR_FAIL;
}

int flow_runtime_saveParam(tFlow* flow, int value) {
    if (!linkOf(flow))
        return ERR_FAIL;
    // Only the low byte is sent: a value of 0x1FF goes out as 0xFF.
    uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    tMsgReq req{MSG_SYS_SET_SAVE, &byte, 1, 0};
    int rc = msgCom_sendCmd(flow->link, MSG_SYS_SET, &req);
    return rc < 0 ? rc : 0;
}

int flow_runtime_get_errcode(tFlow* flow, void* record) {
    if (!flow || !record || !flow->link)
        return ERR_FAIL;
    return msgCom_get_errCode(flow->link, record);
}

int flow_dev_shakehand(tFlow* flow, const char* word) {
    return shakehand(flow, word, true);
}

int flow_dev_goodbye(tFlow* flow, const char* word) {
    return shakehand(flow, word, false);
}

int flow_get_dev_mode_option(tFlow* flow, char** names) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    char text[FLOW_QUERY_REPLY_MAX + 1];
    int n = sysGet(flow, MSG_SYS_GET_MODE_LIST, text, sizeof text);
    if (n < 0)
        return n;
    // An empty reply is a failure, not a list of zero modes.
    if (n == 0)
        return ERR_FAIL;
    int count = 0;
    char* save = nullptr;
    // strtok_r skips empty items, so "a;;b" gives two names. At most 32 items are counted, and
    // only the first FLOW_MAX_MODES are copied, each cut to FLOW_MODE_NAME_SIZE - 1 characters.
    for (char* item = strtok_r(text, ";", &save); item && count < 32; item = strtok_r(nullptr, ";", &save)) {
        if (count < FLOW_MAX_MODES && names && names[count])
            std::snprintf(names[count], FLOW_MODE_NAME_SIZE, "%s", item);
        ++count;
    }
    // The result is capped, so a 20-item list returns 16.
    return count < FLOW_MAX_MODES ? count : FLOW_MAX_MODES;
}

int flow_get_dev_cur_mode(tFlow* flow) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    char text[FLOW_QUERY_REPLY_MAX + 1];
    int n = sysGet(flow, MSG_SYS_GET_CUR_MODE, text, sizeof text);
    if (n < 0)
        return n;
    if (n == 0)
        return ERR_FAIL;
    // The reply is read as a decimal number: "3" gives mode 3, and text without leading digits
    // gives 0.
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

int flow_set_dev_cur_mode(tFlow* flow, int mode) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    // 16 bytes hold any int in decimal, with its sign and terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", mode);
    int rc = sysSet(flow, MSG_SYS_SET_MODE, text);
    if (rc < 0) {
        rvk_log_printf(1, "[%s] set mode faild:%d\n\n\r", __func__, rc);
        return rc;
    }
    return 0;
}

int flow_get_dev_version(tFlow* flow, char* version) {
    if (!flow || !version)
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    // version must hold FLOW_VERSION_MAX + 1 bytes. Unlike the mode calls, this one needs only a
    // link and skips the runtime check.
    int n = sysGet(flow, MSG_SYS_GET_VERSION, version, FLOW_VERSION_MAX + 1);
    return n < 0 ? n : 0;
}

int flow_set_dev_reboot(tFlow* flow) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    char text[4];
    std::snprintf(text, sizeof text, "%d", 1);
    int rc = sysSet(flow, MSG_SYS_SET_REBOOT, text);
    return rc < 0 ? rc : 0;
}

int flow_report_todev(tFlow* flow, int sub, const uint8_t* data, int length) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    // The payload is 0 to 256 bytes, and data may be null only when it is empty; the report is
    // sent without waiting.
    if (!flow->link || length < 0 || length > 256 || (length > 0 && !data))
        return ERR_FAIL;
    tMsgReq req{sub, const_cast<uint8_t*>(data), length, 0};
    return msgCom_sendCmd_noWait(flow->link, MSG_REPORT, &req);
}

int flow_set_prd(tFlow* flow, const char* text, int length) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    int rc = sendPrd(flow, MSG_PRD_SET, text, length, true);
    return rc < 0 ? rc : 0;
}

int flow_set_prd_nowait(tFlow* flow, const char* text, int length) {
    if (!flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    if (!flow->link)
        return ERR_FAIL;
    return sendPrd(flow, MSG_PRD_SET, text, length, false);
}

int flow_get_prd(tFlow* flow, const char* text, int length, char* reply, int* replyLength) {
    // Needs only a link and skips the runtime check.
    if (!flow || !text || !flow->link || !reply || !replyLength)
        return ERR_FAIL;
    if (length < 0 || length > FLOW_PRD_MAX)
        return ERR_RANGE;
    uint8_t buffer[FLOW_PRD_MAX];
    std::memcpy(buffer, text, static_cast<size_t>(length));
    // The query and its reply share buffer, so a reply of up to FLOW_PRD_MAX bytes overwrites the
    // query text.
    tMsgReq req{0, buffer, length, FLOW_PRD_MAX};
    int rc = msgCom_sendCmd(flow->link, MSG_PRD_GET, &req);
    if (rc < 0)
        return rc;
    // reply gets the bytes without a terminator, so it must hold FLOW_PRD_MAX bytes; the byte
    // count goes to *replyLength.
    std::memcpy(reply, buffer, static_cast<size_t>(req.len));
    *replyLength = req.len;
    return 0;
}

}  // extern "C"
