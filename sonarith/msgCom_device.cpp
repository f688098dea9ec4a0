// Command layer, device role: answers the frames an upstream host sends,
// relays marked message types to a downstream slave, buffers downloads and
// serves uploads.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/msgCom_priv.h"
#include "sonarith/rvk_log.h"

namespace {

// Text buffers of aefSet and aefGet; the sscanf widths of 527 leave room for the NUL.
constexpr int kParamTextCap = MSGCOM_BUFFER_SIZE;
// 510 bytes: the 511-byte reply data limit less the first byte that echoes the sub or kind.
constexpr int kMaxHandlerReply = MSGCORE_MAX_REPLY_DATA - 1;  // after the sub/kind byte

// Little endian: bytes 10 27 00 00 give 10000.
uint32_t readLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void copyName(char* dst, const char* src) {
    // At most FILE_NAME_MAX characters plus NUL, so dst must hold FILE_NAME_MAX + 1 bytes; a null
    // source gives an empty name.
    std::snprintf(dst, FILE_NAME_MAX + 1, "%s", src ? src : "");
}

// Relays a host frame to the slave and the slave's reply back to the host, as
// a command of the host role would wait for it.
int relayToSlave(tMsgCom* link, int type, const uint8_t* payload, int length) {
    // Holding commandMutex makes the relay take its turn with host-role commands of this link,
    // which use the same begin, await and end sequence.
    std::lock_guard<std::mutex> command(link->commandMutex);
    // relayFrame carries the request and is then reused for the reply; the payload goes to offset
    // 5, where msgCore_seal_frame expects it.
    std::memcpy(link->relayFrame + 5, payload, static_cast<size_t>(length));
    int frameLength = msgCore_seal_frame(link->relayFrame, type, length);
    // The wait is begun before the frame is written and ended on every path, even when the write
    // fails.
    msgCom_begin_wait(link, type, nullptr);
    int result = msgCore_writeSlavePacket(link->core, link->relayFrame, frameLength);
    tMsgComReply reply;
    if (result == 0)
        result = msgCom_await_reply(link, type, &reply);
    msgCom_end_wait(link);
    if (result == 0) {
        // The slave's reply is forwarded with its own type and payload unchanged, status byte
        // included.
        std::memcpy(link->relayFrame + 5, reply.payload, static_cast<size_t>(reply.length));
        frameLength = msgCore_seal_frame(link->relayFrame, reply.type, reply.length);
        result = msgCore_writeHostPacket(link->core, link->relayFrame, frameLength);
    }
    if (result != 0) {
        msgCom_record_error(link, result, type);
        return result;
    }
    // Returning 1 tells the frame layer to send nothing more; a failure instead goes back to the
    // host as an error reply and is recorded for msgCom_get_errCode.
    return 1;  // the reply went out already
}

int sysSet(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    if (length < 1)
        return ERR_FAIL;
    int sub = payload[0];
    // The reply echoes the sub byte; for a missing reboot or OTA start handler the length drops to
    // 0, so the error reply carries only the status.
    reply[0] = static_cast<uint8_t>(sub);
    *replyLength = 1;
    switch (sub) {
    case MSG_SYS_SET_REBOOT:
        if (!link->reboot) {
            *replyLength = 0;
            rvk_log_printf(1, "sys_reboot not register\n\n\r");
            return ERR_FAIL;
        }
        if (link->reboot() < 0) {
            rvk_log_printf(1, "sys-reboot failed\n\n\r");
            return ERR_FAIL;
        }
        rvk_log_printf(3, "sys-reboot OK\n\n\r");
        return 0;
    case MSG_SYS_SET_MODE: {
        if (!link->setCurMode) {
            rvk_log_printf(1, "sys_set_cur_mode not register\n\n\r");
            return ERR_FAIL;
        }
        // The mode arrives as decimal text after the sub byte; the frame layer ends every payload
        // with a NUL, so strtol stops at its end: "12" gives 12, text without digits gives 0.
        int mode = static_cast<int>(std::strtol(reinterpret_cast<const char*>(payload + 1), nullptr, 10));
        if (link->setCurMode(mode) < 0) {
            rvk_log_printf(1, "sys-set-mode failed\n\n\r");
            return ERR_FAIL;
        }
        rvk_log_printf(3, "sys-set-mode OK\n\n\r");
        return 0;
    }
    case MSG_SYS_SET_SAVE: {
        if (!link->saveAefParam) {
            rvk_log_printf(1, "sys_save_aefParam not register\n\n\r");
            return ERR_FAIL;
        }
        // Read as a signed byte, 0xFF gives -1; with a one-byte payload this reads the terminating
        // NUL and gives 0.
        int value = static_cast<int8_t>(payload[1]);
        if (link->saveAefParam(value) < 0) {
            rvk_log_printf(1, "sys save param[%d] failed\n\n\r", value);
            return ERR_FAIL;
        }
        return 0;
    }
    case MSG_SYS_SET_OTA_START:
        if (!link->otaStart) {
            *replyLength = 0;
            rvk_log_printf(1, "sys_ota_start not register\n\n\r");
            return ERR_FAIL;
        }
        if (link->otaStart() < 0) {
            rvk_log_printf(1, "sys-ota-start failed\n\n\r");
            return ERR_FAIL;
        }
        rvk_log_printf(3, "sys-ota-start OK\n\n\r");
        return 0;
    default:
        return ERR_FAIL;
    }
}

// Type 2: the reply is [sub][text], the text's NUL not counted.
int sysGet(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    if (length < 1)
        return ERR_FAIL;
    int sub = payload[0];
    // snprintf returns the full length even when it truncates, so a text over 510 bytes is refused
    // with ERR_FORMAT below instead of being cut.
    char text[MSGCORE_MAX_PAYLOAD];
    const char* missing = nullptr;
    const char* ok = nullptr;
    int n = -1;
    switch (sub) {
    case MSG_SYS_GET_VERSION:
        if (link->getVersion) {
            const char* v = link->getVersion();
            n = std::snprintf(text, sizeof text, "%s", v ? v : "");
            ok = "sys-get version OK\n\n\r";
        } else {
            missing = "sys_get_version not register\n\n\r";
        }
        break;
    case MSG_SYS_GET_MODE_LIST:
        if (link->getModeList) {
            const char* v = link->getModeList();
            n = std::snprintf(text, sizeof text, "%s", v ? v : "");
            ok = "sys-get mode list OK\n\n\r";
        } else {
            missing = "sys_get_mode_list not register\n\n\r";
        }
        break;
    case MSG_SYS_GET_CUR_MODE:
        if (link->getCurMode) {
            n = std::snprintf(text, sizeof text, "%d", link->getCurMode());
            ok = "sys-get_cur_mode OK\n\n\r";
        } else {
            missing = "sys_get_cur_mode not register\n\n\r";
        }
        break;
    case MSG_SYS_GET_OTA_PERCENT:
        if (link->otaPercent)
            n = std::snprintf(text, sizeof text, "%d", link->otaPercent());
        else
            missing = "sys_get_ota_percent not register\n\n\r";
        break;
    case MSG_SYS_GET_REGISTED:
        if (link->getRegisted) {
            int state = link->getRegisted();
            n = std::snprintf(text, sizeof text, "%d", state);
            rvk_log_printf(3, "sys_get_registed OK:%d\n\n\r", state);
        } else {
            missing = "sys_get_registed not register\n\n\r";
        }
        break;
    default:
        return ERR_FAIL;
    }
    // A missing handler gives ERR_UNSUPPORTED, while an unknown sub gives ERR_FAIL.
    if (missing) {
        rvk_log_printf(1, "%s", missing);
        return ERR_UNSUPPORTED;
    }
    if (n < 0 || n > kMaxHandlerReply)
        return ERR_FORMAT;
    if (ok)
        rvk_log_printf(3, "%s", ok);
    // For example, version "1.2" gives the reply 00 31 2E 32 with length 4.
    reply[0] = static_cast<uint8_t>(sub);
    std::memcpy(reply + 1, text, static_cast<size_t>(n));
    *replyLength = n + 1;
    return 0;
}

// Keeps the buffer and the head values; only the count and state are reset, and the buffer is
// freed at the next head or at release.
void resetDownload(tMsgCom::Download& d) {
    d.received = 0;
    d.state = tMsgCom::kDownloadIdle;
}

int percentOf(int64_t received, int64_t size) {
    // 64-bit math keeps received * 100 from overflowing: 300 of 1200 gives 25, and size 0 gives 0.
    return size > 0 ? static_cast<int>(received * 100 / size) : 0;
}

int downloadFile(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    if (length < 1)
        return ERR_FAIL;
    tMsgCom::Download& d = link->download;
    // The first byte selects head, data or end; the rest is file data.
    int kind = payload[0];
    const uint8_t* data = payload + 1;
    int dataLength = length - 1;

    int id, type;
    int64_t size;
    const char* name;
    // A head is [kind][id][type][size LE32] with the name from DOWNLOAD_HEAD_FIXED; data and end
    // frames reuse the values stored at the head.
    if (kind == DOWNLOAD_HEAD) {
        if (length < DOWNLOAD_HEAD_FIXED)
            return ERR_FAIL;
        id = payload[1];
        type = payload[2];
        size = readLe32(payload + 3);
        name = reinterpret_cast<const char*>(payload + DOWNLOAD_HEAD_FIXED);
    } else {
        id = d.id;
        type = d.type;
        size = d.size;
        name = d.name;
    }
    if (type & 0x80) {
        rvk_log_printf(1, "filehead type:%d\n\r", type);
        return ERR_FAIL;
    }
    // Firmware with an OTA writer is streamed: no buffer is kept, the FILE_MAX_SIZE limit does not
    // apply and every frame goes to otaFrameWrite.
    bool streaming = type == FILE_TYPE_FIRMWARE && link->otaFrameWrite;
    int status = 0;
    int percent = 0;

    switch (kind) {
    case DOWNLOAD_HEAD:
        // A new head restarts any download under way and frees its buffer.
        d.received = 0;
        d.counter = 0;
        if (size < 1 || (!streaming && size > FILE_MAX_SIZE))
            return ERR_FAIL;
        d.state = tMsgCom::kDownloadReceiving;
        std::free(d.buffer);
        d.buffer = nullptr;
        d.capacity = 0;
        if (!streaming) {
            // The spare room past size holds the NUL written after the data at the end, so
            // fileWritten gets terminated data.
            d.capacity = size + FILE_BUFFER_SPARE;
            d.buffer = static_cast<uint8_t*>(sonarith::zalloc(static_cast<size_t>(d.capacity)));
            if (!d.buffer) {
                d.capacity = 0;
                resetDownload(d);
                return ERR_FAIL;
            }
            rvk_log_console("file down buffer:%x, %d\n",
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(d.buffer) & 0xFFFFFFFFu),
                            static_cast<int>(d.capacity));
        }
        d.id = id;
        d.type = type;
        d.size = size;
        copyName(d.name, name);
        rvk_log_printf(3, "file[%s] id:%d, type:%d, size:%d\n\r", d.name, id, type, static_cast<int>(size));
        break;
    case DOWNLOAD_DATA:
        if (!streaming) {
            // Data outside a started download, or past the buffer, aborts the download.
            if (d.state != tMsgCom::kDownloadReceiving || d.received + dataLength > d.capacity) {
                resetDownload(d);
                return ERR_FAIL;
            }
            std::memcpy(d.buffer + d.received, data, static_cast<size_t>(dataLength));
            d.received += dataLength;
            percent = percentOf(d.received, d.size);
        }
        // counter feeds the progress log in both modes; when streaming it is the only count that
        // advances.
        d.counter += dataLength;
        rvk_log_console("get downfile frame[%d:%d/%d]\r", 1, static_cast<int>(d.counter),
                        static_cast<int>(size));
        break;
    case DOWNLOAD_END:
        if (d.state != tMsgCom::kDownloadReceiving) {
            resetDownload(d);
            return ERR_FAIL;
        }
        d.state = tMsgCom::kDownloadEnded;
        if (!streaming) {
            if (d.received + dataLength > d.capacity) {
                resetDownload(d);
                return ERR_FAIL;
            }
            std::memcpy(d.buffer + d.received, data, static_cast<size_t>(dataLength));
            d.received += dataLength;
            // The data must add up to exactly the size given in the head; any other total drops
            // the file without calling fileWritten.
            if (d.received != d.size) {
                rvk_log_printf(1, "##ERROR:downfile size not right[%d], expect: %d\n\r",
                               static_cast<int>(d.received), static_cast<int>(d.size));
                resetDownload(d);
                return ERR_FAIL;
            }
            d.buffer[d.received] = 0;
            if (link->fileWritten) {
                rvk_log_printf(3, "\nfile download all!\n\r");
                // A failed fileWritten makes the status ERR_FAIL, yet the [kind][percent] bytes
                // still go out inside the error reply.
                if (link->fileWritten(link->fileUser, d.id, d.type, d.buffer, static_cast<int>(d.size),
                                      d.name) < 0)
                    status = ERR_FAIL;
            }
            percent = percentOf(d.received, d.size);
        }
        resetDownload(d);
        break;
    default:
        rvk_log_printf(1, "##ERROR:downfile frame[%d], len of %d\n\r", kind, dataLength);
        // An unknown kind is answered with success and no data, leaving the download untouched.
        return 0;
    }

    if (streaming) {
        // When streaming, the OTA writer's result is the percent sent back for every kind, the
        // head included; a negative result becomes the status.
        percent = link->otaFrameWrite(name, static_cast<int>(size), id, kind, data, dataLength);
        if (percent < 0)
            status = percent;
    }
    // The reply is [kind][percent]; in buffered mode percent runs 0 to 100, reaching 100 at the
    // end.
    reply[0] = static_cast<uint8_t>(kind);
    reply[1] = static_cast<uint8_t>(percent);
    *replyLength = 2;
    return status;
}

void releaseUpload(tMsgCom::Upload& u) {
    std::free(u.data);
    u.data = nullptr;
    u.size = 0;
    u.offset = 0;
    u.state = tMsgCom::kUploadIdle;
}

int uploadFile(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    if (length < 1)
        return ERR_FAIL;
    tMsgCom::Upload& u = link->upload;
    // An open request names the file from UPLOAD_OPEN_FIXED; any earlier upload is released first,
    // even when this open fails.
    if (payload[0] == UPLOAD_OPEN) {
        releaseUpload(u);
        if (!link->fileRead) {
            rvk_log_printf(1, "read file not register\n\n\r");
            return ERR_FAIL;
        }
        if (length < UPLOAD_OPEN_FIXED + 1)
            return ERR_FAIL;
        copyName(u.name, reinterpret_cast<const char*>(payload + UPLOAD_OPEN_FIXED));
        u.id = payload[1];
        u.type = payload[2];
        uint8_t* data = nullptr;
        int size = 0;
        // fileRead allocates with malloc; on refusal whatever it returned is freed here, and on
        // success the data belongs to u until the last chunk or the next open.
        int rc = link->fileRead(link->fileUser, u.name, u.id, u.type, &data, &size);
        if (rc < 0 || size < 0 || (size > 0 && !data) || size > FILE_MAX_SIZE) {
            std::free(data);
            rvk_log_printf(1, "read file error\n\n\r");
            return ERR_FAIL;
        }
        u.data = data;
        u.size = size;
        u.offset = 0;
        u.state = tMsgCom::kUploadOpen;
        // The open reply has a fixed, zero-filled size: [open][id][type][size LE32], then the name
        // from byte 7.
        std::memset(reply, 0, UPLOAD_OPEN_REPLY_SIZE);
        reply[0] = UPLOAD_OPEN;
        reply[1] = static_cast<uint8_t>(u.id);
        reply[2] = static_cast<uint8_t>(u.type);
        writeLe32(reply + 3, static_cast<uint32_t>(size));
        std::memcpy(reply + 7, u.name, std::strlen(u.name));
        *replyLength = UPLOAD_OPEN_REPLY_SIZE;
        return 0;
    }

    if (u.state != tMsgCom::kUploadOpen || !u.data) {
        rvk_log_printf(1, " no file data\n\n\r");
        return ERR_FAIL;
    }
    // An optional UPLOAD_OFFSET_MARK byte with a LE32 offset moves the read position; an offset at
    // or past the end is ignored.
    if (length > 5 && payload[1] == UPLOAD_OFFSET_MARK) {
        int64_t offset = readLe32(payload + 2);
        if (offset < u.size)
            u.offset = offset;
    }
    rvk_log_console("#### request data from:%d\n", static_cast<int>(u.offset));
    // Each chunk holds at most UPLOAD_MAX_CHUNK bytes; a file of two and a half chunks goes out as
    // full, full, half, the third tagged as the last.
    int64_t chunk = std::min<int64_t>(UPLOAD_MAX_CHUNK, u.size - u.offset);
    if (chunk <= 0) {
        rvk_log_printf(1, "[%s] something wrong\n\n\r", "msg_cmd_uploadFile");
        return ERR_FAIL;
    }
    std::memcpy(reply + 1, u.data + u.offset, static_cast<size_t>(chunk));
    u.offset += chunk;
    reply[0] = UPLOAD_CHUNK;
    *replyLength = static_cast<int>(chunk) + 1;
    // The last chunk frees the data, so further chunk requests fail until the next open.
    if (u.offset >= u.size) {
        reply[0] = UPLOAD_LAST_CHUNK;
        releaseUpload(u);
    }
    return 0;
}

int aefSet(tMsgCom* link, const uint8_t* payload, uint8_t* reply, int* replyLength) {
    char name[MSGCOM_NODE_NAME_SIZE] = {};
    char text[kParamTextCap] = {};
    int argtype = 0;
    // The payload is "name,argtype,values", values limited to lowercase letters, digits, commas,
    // dots, apostrophes, newlines and hyphens: "eq1,2,0.5,1" gives eq1, 2 and "0.5,1". All three
    // fields are needed, else ERR_EMPTY.
    int n = std::sscanf(reinterpret_cast<const char*>(payload), "%63[^,],%d,%527[a-z0-9,.'\n'-]", name,
                        &argtype, text);
    if (n != 3)
        return ERR_EMPTY;
    int nameLength = static_cast<int>(std::strlen(name));
    // The reply is the name, also sent when the handler fails, inside the error reply.
    std::memcpy(reply, name, static_cast<size_t>(nameLength));
    *replyLength = nameLength;
    if (!link->aefHandler)
        return -9;
    // Op 0 is set; the length passed excludes the NUL.
    return link->aefHandler(link->aefUser, 0, name, argtype, text, static_cast<int>(std::strlen(text)));
}

int aefGet(tMsgCom* link, const uint8_t* payload, uint8_t* reply, int* replyLength) {
    char name[MSGCOM_NODE_NAME_SIZE] = {};
    char text[kParamTextCap] = {};
    int argtype = 0;
    // For a get the values are optional, so two fields suffice; %527s stops at whitespace.
    int n = std::sscanf(reinterpret_cast<const char*>(payload), "%63[^,],%d,%527s", name, &argtype, text);
    if (n < 2)
        return ERR_EMPTY;
    if (!link->aefHandler)
        return -9;
    // Op 1 lets the handler fill text up to its full 528 bytes; the last byte is then forced to
    // NUL.
    int status = link->aefHandler(link->aefUser, 1, name, argtype, text, kParamTextCap);
    text[kParamTextCap - 1] = 0;
    // Reply text is sent only on success; another status gives an error reply without data.
    if (status == 0) {
        int textLength = static_cast<int>(std::strlen(text));
        if (textLength > MSGCORE_MAX_REPLY_DATA)
            return ERR_FORMAT;
        std::memcpy(reply, text, static_cast<size_t>(textLength));
        *replyLength = textLength;
    }
    return status;
}

int devTest(tDevTestFn callback, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    if (!callback)
        return ERR_UNSUPPORTED;
    // Echoes the first payload byte, which is the frame layer's NUL for an empty payload; the
    // callback writes after it. Serves both device test and TTS.
    reply[0] = payload[0];
    int n = 0;
    int status = callback(payload, length, reply + 1, &n);
    if (n < 0 || n > kMaxHandlerReply)
        return ERR_FORMAT;
    *replyLength = n + 1;
    return status;
}

// Product texts can carry passwords: the trace shows the command up to its
// values, never the values.
int commandHead(const char* text) {
    // The search for '=' starts at ';' when there is one: "wifi;psk=secret" gives 9, printing
    // "wifi;psk=". Text without '=' is printed whole.
    const char* keyStart = std::strchr(text, ';');
    const char* eq = std::strchr(keyStart ? keyStart : text, '=');
    return eq ? static_cast<int>(eq - text + 1) : static_cast<int>(std::strlen(text));
}

int prdSet(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    // Only sub 0 is accepted; the text after it has length - 1 bytes, and a negative callback
    // result is returned as the error reply's code.
    if (length < 1 || payload[0] != 0)
        return ERR_UNSUPPORTED;
    const char* text = reinterpret_cast<const char*>(payload + 1);
    rvk_log_printf(4, "prd-set general:%.*s\n\n\r", commandHead(text), text);
    reply[0] = 0;
    *replyLength = 1;
    if (!link->prdSet) {
        rvk_log_printf(1, "prd general not register\n\n\r");
        return ERR_UNSUPPORTED;
    }
    int rc = link->prdSet(text, length - 1);
    if (rc < 0) {
        rvk_log_printf(1, "prd-set general failed\n\n\r");
        return rc;
    }
    return 0;
}

int prdGet(tMsgCom* link, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    // A wrong sub gives ERR_FAIL here where prdSet gives ERR_UNSUPPORTED.
    if (length < 1 || payload[0] != 0)
        return ERR_FAIL;
    const char* text = reinterpret_cast<const char*>(payload + 1);
    rvk_log_printf(4, "prd-get general:%.*s\n\n\r", commandHead(text), text);
    reply[0] = 0;
    *replyLength = 1;
    if (!link->prdGet) {
        rvk_log_printf(1, "prd general not register\n\n\r");
        return ERR_UNSUPPORTED;
    }
    int n = 0;
    // The reply is [0] plus the callback's data of at most 510 bytes; on failure it stays the
    // single 0 byte.
    int rc = link->prdGet(text, length - 1, reinterpret_cast<char*>(reply + 1), &n);
    if (rc >= 0) {
        if (n < 0 || n > kMaxHandlerReply)
            return ERR_FORMAT;
        *replyLength = n + 1;
    } else {
        rvk_log_printf(1, "prd-get general failed\n\n\r");
    }
    return rc;
}

}  // namespace

// Frees the download and upload buffers; the download's state fields stay as they are.
void msgCom_release_device_state(tMsgCom* link) {
    std::free(link->download.buffer);
    link->download.buffer = nullptr;
    releaseUpload(link->upload);
}

int msgCom_hostDataCallback(void* user, int type, const uint8_t* payload, int length, uint8_t* reply,
                            int* replyLength) {
    tMsgCom* link = static_cast<tMsgCom*>(user);
    if (!link)
        return ERR_FAIL;
    // Relaying looks at the raw type, so variants with 0x80 set are never relayed and are handled
    // here.
    if (type < 12 && link->relay[type].load())
        return relayToSlave(link, type, payload, length);

    // Dispatch uses the low 7 bits, so no-reply variants reach the same handlers; the frame layer
    // then sends no reply.
    switch (type & 0x7F) {
    case MSG_SYS_SET:
        return sysSet(link, payload, length, reply, replyLength);
    case MSG_SYS_GET:
        return sysGet(link, payload, length, reply, replyLength);
    case MSG_FILE_DOWNLOAD:
        return downloadFile(link, payload, length, reply, replyLength);
    case MSG_FILE_UPLOAD:
        return uploadFile(link, payload, length, reply, replyLength);
    case MSG_AEF_SET:
        return aefSet(link, payload, reply, replyLength);
    case MSG_AEF_GET:
        return aefGet(link, payload, reply, replyLength);
    case MSG_NOP:
        return 0;
    case MSG_DEV_TEST:
        return devTest(link->devTest, payload, length, reply, replyLength);
    case MSG_TTS:
        return devTest(link->tts, payload, length, reply, replyLength);
    case MSG_PRD_SET:
        return prdSet(link, payload, length, reply, replyLength);
    case MSG_PRD_GET:
        return prdGet(link, payload, length, reply, replyLength);
    case MSG_REPORT:
        return link->reportCallback ? link->reportCallback(payload, length) : ERR_UNSUPPORTED;
    default:
        return ERR_UNSUPPORTED;
    }
}

extern "C" {

int msgCom_writeData(tMsgCom* link, const uint8_t* data, int length) {
    if (!link || !link->core)
        return ERR_FAIL;
    // exchange reads and clears the flag in one step, so a clear asked by msgCom_clear on another
    // thread is carried out once, here on the feeding thread, before the new bytes.
    if (link->clearHost.exchange(false))
        msgCore_clear_hostData(link->core);
    return msgCore_putHostData(link->core, data, length);
}

int msgCom_reportCmd(tMsgCom* link, int type, tMsgReq* request) {
    if (!link || !link->core)
        return ERR_FAIL;
    // reportMutex guards the shared reportFrame so reports from several threads do not overwrite
    // each other.
    std::lock_guard<std::mutex> lock(link->reportMutex);
    int length = 0;
    int result = msgCom_build_packet(link, type | MSGCORE_NO_REPLY, request, link->reportFrame, &length);
    if (result != 0)
        return result;
    return msgCore_writeHostPacket(link->core, link->reportFrame, length);
}

int msgCom_setHostComWrite(tMsgCom* link, tComWriteFn write, void* user) {
    if (!link || !link->core)
        return ERR_FAIL;
    return msgCore_setHostComWrite(link->core, write, user);
}

int msgCom_markSlavePacket(tMsgCom* link, int type) {
    // 0 to 11 matches the relay flags read by msgCom_hostDataCallback; this call only sets a mark,
    // never clears one.
    if (!link || !link->core || type < 0 || type > 11)
        return ERR_FAIL;
    link->relay[type].store(true);
    return 0;
}

// Generated setters check only the link, not its core, and store the callback without a user
// pointer.
#define SETTER(fn, field, T)            \
    int fn(tMsgCom* link, T callback) { \
        if (!link)                      \
            return ERR_FAIL;            \
        link->field = callback;         \
        return 0;                       \
    }

SETTER(msgCom_setCB_getVersion, getVersion, tGetTextFn)
SETTER(msgCom_setCB_getModeList, getModeList, tGetTextFn)
SETTER(msgCom_setCB_getCurMode, getCurMode, tGetIntFn)
SETTER(msgCom_setCB_setCurMode, setCurMode, tSetIntFn)
SETTER(msgCom_setCB_saveAefParam, saveAefParam, tSetIntFn)
SETTER(msgCom_setCB_reboot, reboot, tActionFn)
SETTER(msgCom_setCB_otaStart, otaStart, tActionFn)
SETTER(msgCom_setCB_otaPercent, otaPercent, tGetIntFn)
SETTER(msgCom_setCB_otaFrameWrite, otaFrameWrite, tOtaFrameWriteFn)
SETTER(msgCom_setCB_devTest, devTest, tDevTestFn)
SETTER(msgCom_setCB_tts, tts, tDevTestFn)
SETTER(msgCom_setCB_getRegisted, getRegisted, tGetIntFn)
SETTER(msgCom_setCB_PrdSetGeneral, prdSet, tPrdSetFn)
SETTER(msgCom_setCB_PrdGetGeneral, prdGet, tPrdGetFn)
#undef SETTER

int msgCom_setCB_Aef(tMsgCom* link, tAefHandlerFn handler, void* user) {
    if (!link)
        return ERR_FAIL;
    link->aefHandler = handler;
    link->aefUser = user;
    return 0;
}

// Both file callbacks share one user pointer.
int msgCom_setCB_FileOps(tMsgCom* link, tFileWrittenFn written, tFileReadFn read, void* user) {
    if (!link)
        return ERR_FAIL;
    link->fileWritten = written;
    link->fileRead = read;
    link->fileUser = user;
    return 0;
}

}  // extern "C"
