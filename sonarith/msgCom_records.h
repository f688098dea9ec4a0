// Records of the file transfer messages (type 3 download, type 4 upload), shared
// by the host that sends them and the device that serves them.
#ifndef SONARITH_MSGCOM_RECORDS_H
#define SONARITH_MSGCOM_RECORDS_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    // File types, one byte in the head and open records.
    FILE_TYPE_FLOWSTR = 0,
    FILE_TYPE_PARAMSTR = 1,
    FILE_TYPE_FIR = 2,
    FILE_TYPE_FIRMWARE = 3,
    FILE_TYPE_OTHER = 4,

    // Download records: [kind] ... ; each is answered [status][kind][percent].
    DOWNLOAD_HEAD = 0,         // [0][id][type][size u32 LE][name <= 31][NUL]
    DOWNLOAD_DATA = 1,         // [1][bytes]
    DOWNLOAD_END = 2,          // [2]
    DOWNLOAD_HEAD_FIXED = 7,   // kind, id, type, size
    DOWNLOAD_MAX_CHUNK = 256,  // bytes of a byte file per data record
    DOWNLOAD_MAX_LINE = 509,   // characters of a text line before its CR LF

    // Upload records.
    UPLOAD_OPEN = 0,        // [0][id 0][type][4 bytes ignored][name <= 31][NUL]
    UPLOAD_CHUNK = 1,       // [1][0xF1][offset u32 LE]
    UPLOAD_LAST_CHUNK = 2,  // kind byte of the chunk reply that reaches the end
    UPLOAD_OFFSET_MARK = 0xF1,
    UPLOAD_OPEN_FIXED = 7,        // kind, id, type, 4 ignored bytes
    UPLOAD_OPEN_REPLY_SIZE = 39,  // [0][id][type][size i32 LE][name 32 bytes]
    UPLOAD_CHUNK_REQUEST_SIZE = 6,
    UPLOAD_MAX_CHUNK = 200,  // bytes per chunk a device on this library serves

    FILE_NAME_MAX = 31,
    FILE_NAME_FIELD = 32,

    // A device buffers at most this much of one downloaded file.
    FILE_MAX_SIZE = 16 * 1024 * 1024,
    // Spare room after a buffered download.
    FILE_BUFFER_SPARE = 128,
};

#ifdef __cplusplus
}
#endif

#endif
