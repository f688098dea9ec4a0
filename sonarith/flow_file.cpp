/*
 * Moves files between the host and a device over the flow's msgCom link. A download sends a head
 * record with id, type and size, then the body as text lines or fixed-size chunks, then an end
 * record. An upload opens the file, takes its size and name from the reply, and pulls chunks into
 * one buffer at rising offsets, retrying timeouts. The device text getters and flow_get_dev_file
 * wrap the upload. flow_set_dev_ota downloads a firmware image, then polls the device's percent
 * until done, stalled or aborted; the poll interval is process-wide, the abort flag is per flow.
 */
#include "sonarith/flow_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/msgCom_priv.h"
#include "sonarith/rvk_log.h"

namespace {

// Shared by every flow and read once per OTA poll, so a change takes effect at the next sleep.
std::atomic<int> g_pollIntervalMs{OTA_POLL_INTERVAL_MS};

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

// Reports a percent when it differs from the last one reported.
struct Progress {
    tProgressFn fn;
    int last = -1;
    // last is updated even without a callback, so the same percent is never reported twice in a
    // row.
    void report(int percent) {
        if (fn && percent != last)
            fn(percent);
        last = percent;
    }
};

int sendHead(tMsgCom* link, const char* name, int id, int type, uint32_t size) {
    // The head is [id low byte][type][size, 4 bytes LE][name][0]. For name "eq" and size 0x1234 it
    // is id, type, 34 12 00 00, 'e', 'q', 0: nine bytes. The name is cut at FILE_NAME_MAX and the
    // zeroed buffer supplies the terminator.
    uint8_t data[DOWNLOAD_HEAD_FIXED - 1 + FILE_NAME_MAX + 1] = {};
    data[0] = static_cast<uint8_t>(id & 0xFF);
    data[1] = static_cast<uint8_t>(type);
    for (int i = 0; i < 4; ++i)
        data[2 + i] = static_cast<uint8_t>(size >> (8 * i));
    int nameLength = name ? static_cast<int>(strnlen(name, FILE_NAME_MAX)) : 0;
    if (nameLength)
        std::memcpy(data + 6, name, static_cast<size_t>(nameLength));
    tMsgReq req{DOWNLOAD_HEAD, data, 6 + nameLength + 1, static_cast<int>(sizeof data)};
    return msgCom_sendCmd(link, MSG_FILE_DOWNLOAD, &req);
}

// One data record; the device's reply carries its percent as the one data byte.
int sendData(tMsgCom* link, const uint8_t* bytes, int length, Progress& progress, int* replyBytes) {
    uint8_t buffer[MSGCOM_MAX_REQ_DATA];
    // The bytes are copied into a local buffer because the reply is written back into the
    // request's buffer, with req.len becoming the reply length. length must not exceed
    // MSGCOM_MAX_REQ_DATA.
    std::memcpy(buffer, bytes, static_cast<size_t>(length));
    tMsgReq req{DOWNLOAD_DATA, buffer, length, static_cast<int>(sizeof buffer)};
    int rc = msgCom_sendCmd(link, MSG_FILE_DOWNLOAD, &req);
    if (rc < 0)
        return rc;
    *replyBytes = req.len;
    // Only a reply of exactly one byte is taken as the device's percent.
    if (req.len == 1)
        progress.report(buffer[0]);
    return rc;
}

int sendText(tMsgCom* link, std::string text, Progress& progress) {
    // Each CR/LF run ends a line, and each line goes as its own record with "\r\n" appended, so
    // runs of breaks collapse. The one exception is a leading break, which sends one empty line:
    // "\n\na\r\nb" sends "\r\n", "a\r\n" and "b\r\n". The first failing record ends the send.
    size_t pos = 0;
    auto sendLine = [&](size_t begin, size_t end) {
        std::string line = text.substr(begin, end - begin) + "\r\n";
        int replyBytes = 0;
        int rc = sendData(link, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()),
                          progress, &replyBytes);
        if (rc >= 0)
            rvk_log_console("[download:%d]\n", replyBytes);
        return rc;
    };
    auto skipBreaks = [&] {
        while (pos < text.size() && isBreak(text[pos]))
            ++pos;
    };
    if (!text.empty() && isBreak(text[0])) {
        int rc = sendLine(0, 0);
        if (rc < 0)
            return rc;
        skipBreaks();
    }
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        int rc = sendLine(pos, end);
        if (rc < 0)
            return rc;
        pos = end;
        skipBreaks();
    }
    return 0;
}

bool linesFit(const std::string& text) {
    // The longest run between breaks may be at most DOWNLOAD_MAX_LINE characters. The check runs
    // before the head, so a text with a longer line sends nothing.
    size_t run = 0;
    for (char c : text) {
        run = isBreak(c) ? 0 : run + 1;
        if (run > DOWNLOAD_MAX_LINE)
            return false;
    }
    return true;
}

int sendBytes(tMsgCom* link, const uint8_t* data, int length, Progress& progress) {
    // Sends chunks of DOWNLOAD_MAX_CHUNK bytes with the remainder last: two and a half chunks'
    // worth goes as two full records and one half record.
    for (int pos = 0; pos < length; pos += DOWNLOAD_MAX_CHUNK) {
        int n = std::min<int>(DOWNLOAD_MAX_CHUNK, length - pos);
        int replyBytes = 0;
        int rc = sendData(link, data + pos, n, progress, &replyBytes);
        if (rc < 0)
            return rc;
        rvk_log_console(".");
    }
    rvk_log_console("data TX over:%d bytes\n", length);
    return 0;
}

int32_t readLe32(const uint8_t* p) {
    // The bytes are assembled unsigned and then cast, so a size with the top bit set comes out
    // negative and the upload rejects it.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// The chunk that reaches the end of the file, and only that one, carries the
// last-chunk kind.
bool chunkInPlace(int kind, int length, int64_t remaining) {
    // With 100 bytes left, a CHUNK of 40 fits, but a CHUNK of 100 does not, because the final
    // bytes must come as LAST_CHUNK. A LAST_CHUNK of 40 does not fit either, and any other kind
    // never fits.
    if (length > remaining)
        return false;
    if (kind == UPLOAD_LAST_CHUNK)
        return length == remaining;
    return kind == UPLOAD_CHUNK && length < remaining;
}

int uploadText(tFlow* flow, char* name, int type, char** text, tProgressFn progress) {
    uint8_t* data = nullptr;
    int length = 0;
    int rc = flow_runtime_get_file(flow, name, type, &data, &length, progress);
    if (rc < 0)
        return rc;
    if (data)
        data[length] = 0;
    *text = reinterpret_cast<char*>(data);
    return rc;
}

}  // namespace

extern "C" {

void flow_set_ota_poll_interval(int ms) {
    // A zero or negative interval restores OTA_POLL_INTERVAL_MS.
    g_pollIntervalMs.store(ms > 0 ? ms : OTA_POLL_INTERVAL_MS);
}

int flow_runtime_download_withCB(tFlow* flow, const char* name, int id, int type, const uint8_t* data,
                                 int length, tProgressFn progressFn) try {
    if (!flow || !flow->link)
        return ERR_FAIL;
    std::string text;
    const uint8_t* bytes = data;
    switch (type) {
    case FILE_TYPE_FLOWSTR:
    case FILE_TYPE_PARAMSTR: {
        const char* source = reinterpret_cast<const char*>(data);
        // With no text given, the graph's own text is used. It is marked stale first so it is
        // regenerated from the current graph, not taken from the cache.
        if (!source && flow->graph) {
            if (type == FILE_TYPE_FLOWSTR)
                flow->graph->flowstr_stale = 1;
            else
                flow->graph->paramstr_stale = 1;
            source = type == FILE_TYPE_FLOWSTR ? flow_get_flowStr(flow) : flow_get_paramStr(flow);
        }
        if (!source)
            return ERR_FAIL;
        text = source;  // the line splitting works on a private copy
        // For text types the length argument is replaced by the text's own length.
        length = static_cast<int>(text.size());
        if (!linesFit(text))
            return ERR_FAIL;
        break;
    }
    case FILE_TYPE_FIR:
        if (!name)
            return ERR_FAIL;
        // A FIR download with no data sends the named set's coefficients at four bytes per tap.
        // Data that is given goes as it is, with the caller's length.
        if (!bytes) {
            tFirOption* fir = flow_get_fir_options_byname(flow, name);
            if (!fir || !fir->coeffs)
                return ERR_FAIL;
            bytes = reinterpret_cast<const uint8_t*>(fir->coeffs);
            length = fir->taps * 4;
        }
        break;
    case FILE_TYPE_FIRMWARE:
    case FILE_TYPE_OTHER:
        break;
    default:
        return ERR_FAIL;
    }
    // These checks rely on the type order: both text types compare at or below FILE_TYPE_PARAMSTR,
    // and the binary types at or above FILE_TYPE_FIR.
    if (type >= FILE_TYPE_FIR && !bytes)
        return ERR_FAIL;
    if (length <= 0)
        return ERR_FAIL;

    // The head, body and end record go in that order. A failing step returns its result, and no
    // end record is sent.
    int rc = sendHead(flow->link, name, id, type, static_cast<uint32_t>(length));
    if (rc < 0)
        return rc;
    Progress progress{progressFn};
    rc = type <= FILE_TYPE_PARAMSTR ? sendText(flow->link, text, progress)
                                    : sendBytes(flow->link, bytes, length, progress);
    if (rc < 0)
        return rc;
    tMsgReq end{DOWNLOAD_END, nullptr, 0, 0};
    return msgCom_sendCmd(flow->link, MSG_FILE_DOWNLOAD, &end);
}
SONARITH_C_CATCH(-1)

int flow_runtime_download(tFlow* flow, const char* name, int id, int type, const uint8_t* data,
                          int length) try {
    return flow_runtime_download_withCB(flow, name, id, type, data, length, nullptr);
}
SONARITH_C_CATCH(-1)

int flow_runtime_get_file(tFlow* flow, char* name, int type, uint8_t** data, int* length,
                          tProgressFn progressFn) {
    // The outputs are cleared first, so a failure leaves *data null and *length 0.
    if (!flow || !flow->link || !data || !length)
        return ERR_FAIL;
    *data = nullptr;
    *length = 0;

    uint8_t open[UPLOAD_OPEN_REPLY_SIZE + 8] = {};
    open[0] = 0;  // id
    open[1] = static_cast<uint8_t>(type);
    int nameLength = name ? static_cast<int>(strnlen(name, FILE_NAME_MAX)) : 0;
    if (nameLength)
        std::memcpy(open + 6, name, static_cast<size_t>(nameLength));
    // The open request is [id 0][type][4 zero bytes][name][0]. The same buffer receives the reply.
    tMsgReq req{UPLOAD_OPEN, open, 6 + nameLength + 1, static_cast<int>(sizeof open)};
    int rc = msgCom_sendCmd(flow->link, MSG_FILE_UPLOAD, &req);
    if (rc < 0) {
        rvk_log_printf(1, "[%s][%d] up file:%d\n\n\r", __func__, __LINE__, rc);
        return rc;
    }
    // The reply's data: [id][type][size i32 LE][name 32 bytes].
    if (req.len < 6 + FILE_NAME_FIELD)
        return ERR_FORMAT;
    // The device's name replaces the caller's, so name must hold FILE_NAME_FIELD bytes.
    if (name) {
        std::memcpy(name, open + 6, FILE_NAME_FIELD);
        name[FILE_NAME_FIELD - 1] = 0;
    }
    // A size the device cannot mean (negative, or more than any device file
    // holds) is a broken reply, not an empty file.
    int64_t size = readLe32(open + 2);
    if (size < 0 || size > FILE_MAX_SIZE) {
        rvk_log_printf(1, "[%s][%d] up file size:%lld\n\n\r", __func__, __LINE__,
                       static_cast<long long>(size));
        return ERR_FORMAT;
    }
    // The buffer is zeroed and has FILE_UPLOAD_SPARE bytes past the file. A zero size skips the
    // loop and returns the buffer with length 0.
    int64_t capacity = size + FILE_UPLOAD_SPARE;
    auto* buffer = static_cast<uint8_t*>(sonarith::zalloc(static_cast<size_t>(capacity)));
    if (!buffer) {
        rvk_log_printf(1, "[%s] malloc[%d] failed\n\n\r", __func__, static_cast<int>(capacity));
        return ERR_FAIL;
    }

    int64_t received = 0;
    int retries = 0;
    int lastPercent = -1;
    while (received < size) {
        // The request is built where the chunk will land.
        uint8_t* at = buffer + received;
        // The request is [UPLOAD_OFFSET_MARK][received, 4 bytes LE]. The reply data overwrites it
        // in place, with room up to the buffer's end.
        at[0] = UPLOAD_OFFSET_MARK;
        for (int i = 0; i < 4; ++i)
            at[1 + i] = static_cast<uint8_t>(received >> (8 * i));
        tMsgReq chunk{UPLOAD_CHUNK, at, UPLOAD_CHUNK_REQUEST_SIZE - 1, static_cast<int>(capacity - received)};
        int kind = -1;
        rc = msgCom_sendCmd_echo(flow->link, MSG_FILE_UPLOAD, &chunk, &kind);
        if (rc >= 0 && chunk.len == 0)
            rc = ERR_TIMEOUT;  // nothing came: retried like a lost reply
        if (rc >= 0 && !chunkInPlace(kind, chunk.len, size - received)) {
            // A chunk reply carries no offset: one that does not fit where the
            // file stands belongs to another request, and the data would shift.
            rvk_log_printf(1, "[%s][%d] up file lost its place: kind %d, %d bytes at [%d/%d]\n\n\r", __func__,
                           __LINE__, kind, chunk.len, static_cast<int>(received), static_cast<int>(size));
            std::free(buffer);
            return ERR_FORMAT;
        }
        if (rc < 0) {
            rvk_log_printf(1, "[%s][%d] up file:%d, [%d/%d]\n\n\r", __func__, __LINE__, rc,
                           static_cast<int>(received), static_cast<int>(size));
            // Only timeouts, including empty replies, are retried, at most FILE_UPLOAD_RETRIES in
            // a row, for the same offset. A good chunk resets the count.
            if (rc == ERR_TIMEOUT && retries < FILE_UPLOAD_RETRIES) {
                ++retries;
                continue;
            }
            std::free(buffer);
            return rc;
        }
        retries = 0;
        received += chunk.len;
        if (progressFn) {
            // Percent of the file received: size 1000 with 250 received gives 25.
            int percent = static_cast<int>(std::min<int64_t>(received, size) * 100 / (size ? size : 1));
            if (percent != lastPercent)
                progressFn(percent);
            lastPercent = percent;
        }
    }
    // Clears everything past the file, including request bytes written at the last offset that a
    // final chunk shorter than the request did not overwrite.
    std::memset(buffer + size, 0, static_cast<size_t>(capacity - size));
    *data = buffer;
    *length = static_cast<int>(size);
    // On success this is the last chunk request's result, 0 or above, and the caller owns the
    // buffer.
    return rc;
}

int flow_get_dev_flowStr_byname(tFlow* flow, char* name, char** text, tProgressFn progress) {
    // Any upload failure becomes -1, while a success passes its result on.
    if (!text || !flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    rvk_log_printf(3, "get flow string\n\r");
    int rc = uploadText(flow, name, FILE_TYPE_FLOWSTR, text, progress);
    if (rc < 0) {
        rvk_log_printf(1, "[%s] return failed:%d\n\n\r", __func__, rc);
        return ERR_FAIL;
    }
    return rc;
}

int flow_get_dev_flowStr(tFlow* flow, char** text, tProgressFn progress) {
    // The upload may overwrite this 256-byte "default" buffer with the device's name.
    char name[256] = "default";
    return flow_get_dev_flowStr_byname(flow, name, text, progress);
}

int flow_get_dev_paramStr_byname(tFlow* flow, char* name, char** text, tProgressFn progress) {
    if (!text || !flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    rvk_log_printf(3, "get param string\n\r");
    int rc = uploadText(flow, name, FILE_TYPE_PARAMSTR, text, progress);
    return rc < 0 ? ERR_FAIL : rc;
}

int flow_get_dev_paramStr(tFlow* flow, char** text, tProgressFn progress) {
    char name[256] = "default";
    return flow_get_dev_paramStr_byname(flow, name, text, progress);
}

int flow_get_dev_file(tFlow* flow, int type, const char* name, uint8_t** data, tProgressFn progress) {
    if (!data || !flow_runtime_require(flow, __func__))
        return ERR_FAIL;
    // The name goes into a field-sized local buffer because the upload writes the device's name
    // back into it; the caller's name is only read.
    char own[FILE_NAME_FIELD] = {};
    std::snprintf(own, sizeof own, "%s", name ? name : "");
    int length = 0;
    int rc = flow_runtime_get_file(flow, own, type, data, &length, progress);
    if (rc < 0)
        return rc;
    if (*data)
        (*data)[length] = 0;
    // Returns the byte count, with a 0 written after the data.
    return length;
}

int flow_set_dev_ota(tFlow* flow, const char* target, int id, const uint8_t* image, int length,
                     tProgressFn progress) try {
    if (!flow)
        return ERR_FAIL;
    // An abort belongs to the update it was pressed during: one left from
    // before this update started is dropped.
    flow->ota_abort.store(0);
    // Clears the flag on every way out of the body, so a late abort cannot stop the next update.
    struct ClearAbort {
        tFlow* flow;
        ~ClearAbort() { flow->ota_abort.store(0); }
    } clearOnReturn{flow};

    // The abort flag is not checked during the download; it is seen only once polling starts.
    int rc = flow_runtime_download_withCB(flow, target, id, FILE_TYPE_FIRMWARE, image, length, progress);
    if (rc < 0) {
        rvk_log_printf(1, "ota download failed[%d]\n\n\r", rc);
        return rc;
    }
    int last = -1;
    int unchanged = 0;
    // Each pass checks the abort flag, then reads the device's percent as decimal text. A rise is
    // reported and restarts the stall count. A drop, or OTA_STALL_POLLS equal readings in a row
    // after a rise, ends the wait, with 0 only when the current reading is 100 or more.
    while (!flow->ota_abort.load()) {
        char text[FLOW_QUERY_REPLY_MAX + 1];
        tMsgReq req{MSG_SYS_GET_OTA_PERCENT, reinterpret_cast<uint8_t*>(text), 0, FLOW_QUERY_REPLY_MAX};
        rc = msgCom_sendCmd(flow->link, MSG_SYS_GET, &req);
        if (rc < 0 || req.len == 0)
            return ERR_FAIL;
        text[req.len] = 0;
        int p = static_cast<int>(std::strtol(text, nullptr, 10));
        if (p < 0)
            return ERR_FAIL;
        // The first reading always counts as a rise because last starts at -1, so 0% is reported
        // too.
        if (p > last) {
            if (progress)
                progress(p);
            last = p;
            unchanged = 1;
        } else if (p < last) {
            return p >= 100 ? 0 : ERR_FAIL;
        } else if (++unchanged > OTA_STALL_POLLS) {
            return p >= 100 ? 0 : ERR_FAIL;
        }
        // Exactly 100 ends at once; a value above 100 ends only after one more sleep.
        if (p == 100)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(g_pollIntervalMs.load()));
        if (p > 100)
            return 0;
    }
    return ERR_FAIL;
}
SONARITH_C_CATCH(-1)

int flow_set_dev_ota_break(tFlow* flow) {
    if (!flow)
        return ERR_FAIL;
    // Another thread can call this during flow_set_dev_ota; the loop sees the flag at its next
    // check, after the current poll and sleep. A call made when no update runs is dropped when the
    // next update starts.
    flow->ota_abort.store(1);
    return 0;
}

}  // extern "C"
