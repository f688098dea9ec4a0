// Text commands of the product API: "prefix=P;key=values" out, "key=values" back.
#include "sonarith/internal/tdsp_state.h"

#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/msgCom.h"

int tdsp_prd_set(const char* text) {
    if (!text)
        return ERR_RANGE;
    // The object lives until the return, so its construction and destruction bracket the
    // flow_set_prd call.
    const tdsp::RecordsReleased out;
    return flow_set_prd(tdsp_state.flow, text, static_cast<int>(std::strlen(text)));
}

int tdsp_prd_set_nowait(const char* text) {
    if (!text)
        return ERR_RANGE;
    const tdsp::RecordsReleased out;
    return flow_set_prd_nowait(tdsp_state.flow, text, static_cast<int>(std::strlen(text)));
}

// Sends the text as a MSG_PRD_GET command and lets the reply overwrite the same buffer, with
// req.len becoming the reply length. It then accepts the reply only if the part before '=' is
// exactly key. For key "vol" and reply "vol=12", cap 3 copies "12" and its NUL, while cap 2 gives
// ERR_FORMAT. A reply without '=' or with another key gives ERR_FAIL, and value stays empty.
int tdsp_prd_query(const char* text, const char* key, char* value, int cap) {
    if (!text || !key || !value || cap <= 0)
        return ERR_RANGE;
    value[0] = 0;
    size_t length = std::strlen(text);
    if (length > FLOW_PRD_MAX)
        return ERR_RANGE;
    // The reply replaces the request in the same buffer; one more byte for its NUL.
    uint8_t buffer[MSGCOM_MAX_REPLY_DATA + 1];
    std::memcpy(buffer, text, length);
    tMsgReq req{0, buffer, static_cast<int>(length), MSGCOM_MAX_REPLY_DATA};
    int rc;
    {
        const tdsp::RecordsReleased out;
        rc = msgCom_sendCmd(flow_runtime_get_comIns(tdsp_state.flow), MSG_PRD_GET, &req);
    }
    // The reply may hold a password (the lock's read-back).
    sonarith::WipeOnExit wipeOnReturn(buffer, sizeof buffer);
    if (rc < 0)
        return rc;
    // Terminates the reply so strchr and strlen stop inside the buffer; the extra byte in its size
    // makes room for this even at full length.
    buffer[req.len] = 0;
    const char* reply = reinterpret_cast<const char*>(buffer);
    const char* equals = std::strchr(reply, '=');
    if (!equals)
        return ERR_FAIL;
    size_t keyLength = std::strlen(key);
    if (static_cast<size_t>(equals - reply) != keyLength || std::memcmp(reply, key, keyLength) != 0)
        return ERR_FAIL;
    size_t valueLength = std::strlen(equals + 1);
    if (valueLength + 1 > static_cast<size_t>(cap))
        return ERR_FORMAT;
    std::memcpy(value, equals + 1, valueLength + 1);
    return 0;
}

// Bad input yields 0 fields; the single separator is turned into a one-character set for
// splitFields.
int tdsp_split(char* text, char sep, char** fields, int max) {
    if (!text || !fields || max <= 0)
        return 0;
    const char seps[] = {sep, '\0'};
    return sonarith::splitFields(text, seps, fields, max);
}
