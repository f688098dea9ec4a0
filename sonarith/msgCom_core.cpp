/*
 * Splits the byte streams of two sides into checked frames and builds frames for the way back.
 * Bytes fed in are appended to that side's RxBuffer, scanOnce pulls one verified frame at a time
 * out of it, and each frame goes to the side's callback. Frames from the host side are also
 * answered here through replyToHost, unless the frame is marked no-reply or the callback returns
 * 1. Each transport write runs under its own mutex, and buffered, consumed and reply bytes are
 * wiped once they are no longer needed.
 */
#include "sonarith/msgCom_core.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/msgCore_areas.h"
#include "sonarith/rvk_log.h"

namespace {

constexpr const char* kSrc = "msgCom_core";

// CRC-8/MAXIM table of the reflected polynomial 0x8C.
constexpr auto makeCrcTable() {
    struct Table {
        uint8_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = static_cast<uint8_t>(i);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
        t.v[i] = crc;
    }
    return t;
}
constexpr auto kCrcTable = makeCrcTable();

// Bytes from one side not yet consumed; fill counts valid bytes from data[0] and stays within
// capacity.
struct RxBuffer {
    uint8_t* data = nullptr;
    int capacity = 0;
    int fill = 0;
};

struct Frame {
    int type;
    int length;
    // One byte more than the largest payload, so scanOnce can always end the payload with a NUL
    // and handlers can read it as text.
    uint8_t payload[MSGCORE_MAX_PAYLOAD + 1];
};

}  // namespace

struct tMsgCore {
    // replyData is filled by the host callback; replyFrame holds the sealed reply and must fit the
    // longest frame of 518 bytes.
    uint8_t replyData[MSGCORE_REPLY_DATA_SIZE];
    uint8_t replyFrame[532];
    // One mutex per transport keeps concurrent frames towards the same side from interleaving.
    std::mutex hostWriteMutex;
    std::mutex slaveWriteMutex;
    RxBuffer host;
    RxBuffer slave;
    tHostCallbackFn hostCallback = nullptr;
    void* hostUser = nullptr;
    tSlaveCallbackFn slaveCallback = nullptr;
    void* slaveUser = nullptr;
    tSlaveCallbackFn slaveReportCallback = nullptr;
    tComWriteFn hostWrite = nullptr;
    void* hostWriteUser = nullptr;
    tComWriteFn slaveWrite = nullptr;
    void* slaveWriteUser = nullptr;
    int timeoutMs = 0;
};

namespace {

void append(RxBuffer& b, const uint8_t* data, int length) {
    // When new bytes do not fit, everything buffered is dropped first so a stale partial frame
    // cannot block the buffer; both callers refuse chunks longer than capacity, so the copy after
    // the reset stays inside data.
    if (b.fill + length > b.capacity) {
        rvk_log_console("[msgcom] buffer full, clear the buffer first\n");
        b.fill = 0;
    }
    if (length > 0) {
        std::memcpy(b.data + b.fill, data, static_cast<size_t>(length));
        b.fill += length;
    }
}

enum class Scan { Taken, None, Dropped };

// One pass of the scanner over the buffered bytes; takes at most one frame.
Scan scanOnce(RxBuffer& b, Frame* out) {
    const uint8_t* buf = b.data;
    int pos = 0;
    Scan result = Scan::None;
    // With fewer than seven bytes left from pos the scan stops and keeps them for the next feed.
    while (b.fill - pos >= 7) {
        if (buf[pos] != MSGCORE_HEAD) {
            ++pos;
            continue;
        }
        // Length is little endian: bytes 02 00 give n = 2, so the frame spans 8 bytes and its end
        // byte sits at pos + 7.
        int n = buf[pos + 1] | (buf[pos + 2] << 8);
        // A length above 512 cannot come from msgCore_seal_frame; the whole buffer is dropped
        // instead of being rescanned byte by byte.
        if (n > MSGCORE_MAX_PAYLOAD) {
            b.fill = 0;
            return Scan::Dropped;
        }
        // The frame is not complete yet: everything from pos is kept so the rest can arrive in a
        // later feed.
        if (b.fill - pos < n + MSGCORE_OVERHEAD)
            break;
        // A wrong end byte means the start byte was ordinary data, so the scan moves on by one
        // byte.
        if (buf[pos + 5 + n] != MSGCORE_TAIL) {
            ++pos;
            continue;
        }
        // The CRC covers the type and payload, n + 1 bytes from pos + 4; a frame failing it is
        // skipped whole rather than searched inside.
        if (msgCore_crc8(buf + pos + 4, n + 1) != buf[pos + 3]) {
            pos += n + MSGCORE_OVERHEAD;
            continue;
        }
        out->type = buf[pos + 4];
        out->length = n;
        std::memcpy(out->payload, buf + pos + 5, static_cast<size_t>(n));
        out->payload[n] = 0;
        pos += n + MSGCORE_OVERHEAD;
        result = Scan::Taken;
        break;
    }
    // Unconsumed bytes move to the front. For example, with fill 20 and one 9-byte frame taken at
    // pos 0, kept is 11 and bytes 11 to 19 are wiped.
    int kept = b.fill - pos;
    if (kept > 0 && pos > 0)
        std::memmove(b.data, b.data + pos, static_cast<size_t>(kept));
    // Consumed bytes do not stay behind: a reply may have carried a secret.
    if (pos > 0)
        sonarith::wipe(b.data + kept, static_cast<size_t>(b.fill - kept));
    b.fill = kept;
    return result;
}

int writeLocked(std::mutex& mutex, tComWriteFn write, void* user, const uint8_t* frame, int length) {
    // A missing transport gives ERR_NOT_ALLOWED without locking; any negative write result becomes
    // ERR_NOT_CONNECTED.
    if (!write)
        return ERR_NOT_ALLOWED;
    std::lock_guard<std::mutex> lock(mutex);
    return write(user, frame, length) < 0 ? ERR_NOT_CONNECTED : 0;
}

// Builds and sends the reply to a host request; returns the write result.
int replyToHost(tMsgCore* core, int requestType, int status, int replyLength) {
    uint8_t* frame = core->replyFrame;
    uint8_t* payload = frame + 5;
    int type = requestType;
    // A non-zero status turns the reply into type 0 and its low 8 bits go out as the first payload
    // byte, so -3 is sent as 0xFD.
    if (status != 0) {
        type = 0;
        RVK_LOG(1, kSrc, "[type:%d]err happend, code:%d\n\n\r", requestType, status);
    }
    payload[0] = static_cast<uint8_t>(status & 0xFF);
    // msgCore_putHostData holds replyLength to at most 511, so status byte plus data fit the
    // 512-byte payload.
    std::memcpy(payload + 1, core->replyData, static_cast<size_t>(replyLength));
    int length = msgCore_seal_frame(frame, type, replyLength + 1);
    return writeLocked(core->hostWriteMutex, core->hostWrite, core->hostWriteUser, frame, length);
}

}  // namespace

extern "C" {

uint8_t msgCore_crc8_update(uint8_t crc, const uint8_t* data, int length) {
    for (int i = 0; i < length; ++i)
        crc = kCrcTable.v[crc ^ data[i]];
    return crc;
}

uint8_t msgCore_crc8(const uint8_t* data, int length) {
    return msgCore_crc8_update(0, data, length);
}

int msgCore_seal_frame(uint8_t* frame, int type, int payloadLength) {
    if (payloadLength < 0 || payloadLength > MSGCORE_MAX_PAYLOAD)
        return ERR_FAIL;
    frame[0] = MSGCORE_HEAD;
    frame[1] = static_cast<uint8_t>(payloadLength & 0xFF);
    frame[2] = static_cast<uint8_t>(payloadLength >> 8);
    // The type is written before the CRC because the CRC is taken over frame[4] and the payload;
    // for payloadLength 3 the result is 9 and the end byte lands at frame[8].
    frame[4] = static_cast<uint8_t>(type);
    frame[3] = msgCore_crc8(frame + 4, payloadLength + 1);
    frame[5 + payloadLength] = MSGCORE_TAIL;
    return payloadLength + MSGCORE_OVERHEAD;
}

tMsgCore* msgCore_create(int timeoutMs, int bufferSize) {
    if (bufferSize <= 0)
        return nullptr;
    tMsgCore* core = sonarith::create<tMsgCore>();
    if (!core)
        return nullptr;
    core->timeoutMs = timeoutMs;
    core->host.data = static_cast<uint8_t*>(sonarith::zalloc(static_cast<size_t>(bufferSize)));
    // The slave buffer is allocated only after the host buffer; on failure both capacities are
    // still 0, so msgCore_destroy frees without wiping.
    if (core->host.data)
        core->slave.data = static_cast<uint8_t*>(sonarith::zalloc(static_cast<size_t>(bufferSize)));
    if (!core->host.data || !core->slave.data) {
        rvk_log_console("msgCom malloc [%d] failed\n", bufferSize);
        msgCore_destroy(core);
        return nullptr;
    }
    core->host.capacity = bufferSize;
    core->slave.capacity = bufferSize;
    return core;
}

void msgCore_destroy(tMsgCore* core) {
    if (!core)
        return;
    if (core->host.data)
        sonarith::wipe(core->host.data, static_cast<size_t>(core->host.capacity));
    if (core->slave.data)
        sonarith::wipe(core->slave.data, static_cast<size_t>(core->slave.capacity));
    std::free(core->host.data);
    std::free(core->slave.data);
    sonarith::wipe(core->replyData, sizeof core->replyData);
    sonarith::wipe(core->replyFrame, sizeof core->replyFrame);
    sonarith::destroy(core);
}

// Lists up to max memory regions that hold frame data, skipping buffers not allocated; returns how
// many were written.
int msgCore_areas(tMsgCore* core, tMsgCoreArea* areas, int max) {
    if (!core || !areas)
        return 0;
    const tMsgCoreArea all[] = {
        {"host receive buffer", core->host.data, core->host.capacity},
        {"slave receive buffer", core->slave.data, core->slave.capacity},
        {"reply data", core->replyData, static_cast<int>(sizeof core->replyData)},
        {"reply frame", core->replyFrame, static_cast<int>(sizeof core->replyFrame)},
    };
    int n = 0;
    for (const tMsgCoreArea& a : all)
        if (n < max && a.data)
            areas[n++] = a;
    return n;
}

void msgCore_clear_slaveData(tMsgCore* core) {
    if (core && core->slave.fill > 0) {
        rvk_log_console("#msgCom clear slave buf\n");
        // Only the filled part is wiped; bytes past fill were already wiped by scanOnce.
        sonarith::wipe(core->slave.data, static_cast<size_t>(core->slave.fill));
        core->slave.fill = 0;
    }
}

void msgCore_clear_hostData(tMsgCore* core) {
    if (core && core->host.fill > 0) {
        rvk_log_console("#msgCom clear host buf\n");
        sonarith::wipe(core->host.data, static_cast<size_t>(core->host.fill));
        core->host.fill = 0;
    }
}

int msgCore_writeSlavePacket(tMsgCore* core, const uint8_t* frame, int length) {
    if (!core)
        return ERR_FAIL;
    return writeLocked(core->slaveWriteMutex, core->slaveWrite, core->slaveWriteUser, frame, length);
}

int msgCore_writeHostPacket(tMsgCore* core, const uint8_t* frame, int length) {
    if (!core)
        return ERR_FAIL;
    return writeLocked(core->hostWriteMutex, core->hostWrite, core->hostWriteUser, frame, length);
}

int msgCore_putSlaveData(tMsgCore* core, const uint8_t* data, int length) {
    if (!core)
        return ERR_FAIL;
    // Slave chunks over 528 bytes are refused before the buffer capacity is even checked.
    if (length > MSGCORE_MAX_SLAVE_CHUNK) {
        RVK_LOG(1, kSrc, "recv feedback too long\n\r");
        return ERR_FAIL;
    }
    // A buffer made smaller than the longest chunk refuses what it cannot hold.
    if (length < 0 || length > core->slave.capacity || (length > 0 && !data))
        return ERR_FAIL;
    append(core->slave, data, length);
    int result = 0;
    Frame frame;
    // Every complete frame buffered is handled in one call; the result is the last slave
    // callback's result, or 0 when no callback ran.
    while (scanOnce(core->slave, &frame) == Scan::Taken) {
        if (core->slaveCallback)
            result = core->slaveCallback(core->slaveUser, frame.type, frame.payload, frame.length);
        // The frame copy is wiped, its NUL included, before the next frame reuses it.
        sonarith::wipe(frame.payload, static_cast<size_t>(frame.length) + 1);
    }
    return result;
}

int msgCore_putHostData(tMsgCore* core, const uint8_t* data, int length) {
    if (!core)
        return ERR_FAIL;
    // Longer chunks than the buffer holds are refused rather than cut.
    if (length < 0 || length > core->host.capacity || (length > 0 && !data))
        return ERR_FAIL;
    append(core->host, data, length);
    int outcome = 0;
    Frame frame;
    while (scanOnce(core->host, &frame) == Scan::Taken) {
        // Without a host callback frames are still consumed, but dropped unanswered.
        if (!core->hostCallback)
            continue;
        core->replyData[0] = 0;
        // Starting at length 0 means a callback that writes nothing gets a reply holding only the
        // status byte.
        int replyLength = 0;
        int status = core->hostCallback(core->hostUser, frame.type, frame.payload, frame.length,
                                        core->replyData, &replyLength);
        // Status 1 means no reply is sent here, so its length is not checked; otherwise an
        // out-of-range length becomes an ERR_FORMAT error reply without data.
        if (status != 1 && (replyLength < 0 || replyLength > MSGCORE_MAX_REPLY_DATA)) {
            RVK_LOG(1, kSrc, "[type:%d] reply of %d bytes too long\n\r", frame.type, replyLength);
            status = ERR_FORMAT;
            replyLength = 0;
        }
        outcome = status;
        // Frames with 0x80 set get no reply and the outcome is the callback's status; others give
        // the write result. For example, type 2 returning 0 with 4 bytes sends type 2 with payload
        // 00 plus those 4 bytes, an 11-byte frame.
        if (frame.type < MSGCORE_NO_REPLY && status != 1)
            outcome = replyToHost(core, frame.type, status, replyLength);
    }
    return outcome;
}

int msgCore_setHostCallBack(tMsgCore* core, tHostCallbackFn callback, void* user) {
    if (!core)
        return ERR_FAIL;
    core->hostCallback = callback;
    core->hostUser = user;
    return 0;
}

int msgCore_setSlaveCallBack(tMsgCore* core, tSlaveCallbackFn callback, void* user) {
    if (!core)
        return ERR_FAIL;
    core->slaveCallback = callback;
    core->slaveUser = user;
    return 0;
}

int msgCore_setSlaveReportCallBack(tMsgCore* core, tSlaveCallbackFn callback, void* user) {
    if (!core)
        return ERR_FAIL;
    core->slaveReportCallback = callback;
    core->slaveUser = user;  // shares its slot with the slave callback's
    return 0;
}

int msgCore_setHostComWrite(tMsgCore* core, tComWriteFn write, void* user) {
    if (!core)
        return ERR_FAIL;
    core->hostWrite = write;
    core->hostWriteUser = user;
    return 0;
}

int msgCore_setSlaveComWrite(tMsgCore* core, tComWriteFn write, void* user) {
    if (!core)
        return ERR_FAIL;
    core->slaveWrite = write;
    core->slaveWriteUser = user;
    return 0;
}

}  // extern "C"
