// Command layer: one request/reply exchange per device message on top of the
// frame layer, plus the device role that answers such messages.
#ifndef SONARITH_MSGCOM_H
#define SONARITH_MSGCOM_H

#include <stdint.h>

#include "sonarith/msgCom_core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Message types (low 7 bits of the type byte).
enum {
    MSG_ERROR = 0,
    MSG_SYS_SET = 1,
    MSG_SYS_GET = 2,
    MSG_FILE_DOWNLOAD = 3,
    MSG_FILE_UPLOAD = 4,
    MSG_AEF_SET = 5,
    MSG_AEF_GET = 6,
    MSG_NOP = 7,
    MSG_DEV_TEST = 8,
    MSG_TTS = 9,
    MSG_PRD_SET = 10,
    MSG_PRD_GET = 11,
    MSG_REPORT = 12,
    MSG_REPORT_NOREPLY = 0x8C,

    MSG_SYS_SET_REBOOT = 0,
    MSG_SYS_SET_MODE = 1,
    MSG_SYS_SET_SAVE = 2,
    MSG_SYS_SET_OTA_START = 3,
    MSG_SYS_GET_VERSION = 0,
    MSG_SYS_GET_MODE_LIST = 1,
    MSG_SYS_GET_CUR_MODE = 2,
    MSG_SYS_GET_OTA_PERCENT = 3,
    MSG_SYS_GET_REGISTED = 4,

    MSGCOM_BUFFER_SIZE = 528,
    MSGCOM_ERR_RECORD_SIZE = 336,
    MSGCOM_NODE_NAME_SIZE = 64,
    MSGCOM_MAX_REQ_DATA = MSGCORE_MAX_PAYLOAD - 1,
    MSGCOM_MAX_REPLY_DATA = MSGCORE_MAX_PAYLOAD - 2,
    MSGCOM_SEM_MAX = 4095,
};

typedef struct tMsgCom tMsgCom;
typedef struct tFlow tFlow;

// Request of every message type except 5 and 6. For a reply of type 2, 3, 4,
// 7, 8, 9 or 11 the reply data is copied back into data (at most cap bytes)
// and len becomes its count.
typedef struct tMsgReq {
    int sub;
    uint8_t* data;
    int len;
    int cap;
} tMsgReq;

// Request of types 5 (set) and 6 (get). For type 6 text receives the reply's
// values text, at most text_cap bytes with its NUL; it is sent along only when
// it is not empty.
typedef struct tAefReq {
    tFlow* flow;
    char name[MSGCOM_NODE_NAME_SIZE];
    int node_type;
    int argtype;
    char* text;
    int text_cap;
} tAefReq;

// The last failed command, 336 bytes as the device tools read it.
typedef struct tMsgErr {
    int code;
    char msg[64];
    int type;
    int reserved;
    uint8_t pad[MSGCOM_ERR_RECORD_SIZE - 64 - 3 * 4];
} tMsgErr;

// Device reports (type 0x8C) for the host role; type 12 requests in the device role.
typedef int (*tMsgReportFn)(const uint8_t* payload, int length);
typedef int (*tMsgAnyFn)(const uint8_t* payload, int length);

// Results are tErrCode values; a null link gives -1. Callbacks are set before
// traffic starts and are not changed while it runs.

// ---- host role ----
// A link whose commands wait timeoutMs for their reply (0 or less: forever);
// bufferSize sizes the frame layer's receive buffers. Null when memory runs
// out. Free it with msgCom_close.
tMsgCom* msgCom_open(int timeoutMs, int bufferSize);
// Frees the link; no command may be running and no thread may still feed it.
int msgCom_close(tMsgCom* link);
// Asks both receive sides to drop what they hold; done by the next call that
// feeds each side. Never blocks.
void msgCom_clear(tMsgCom* link);
// Sends one command (request: a tAefReq for types 5 and 6, a tMsgReq for the
// others) and waits for its reply: the device's status (0, or its own code), or
// -10 after the timeout, -1 for a reply of another type, -4 for an empty one,
// -8 for data that does not fit the request, -6/-5 for a request that cannot be
// built, the send callback's failure (-2). Commands of one link run one at a
// time; a second caller waits for the first. The reply arrives through
// msgCom_writeRespData on another thread: on the thread inside it (a report
// callback) a command is refused with -7 and nothing is sent.
int msgCom_sendCmd(tMsgCom* link, int type, void* request);
// Sends type | 0x80 and returns once written; it does not wait for a command
// that waits for its reply.
int msgCom_sendCmd_noWait(tMsgCom* link, int type, void* request);
// For a link about to close: wakes the command waiting for its reply (it
// returns -2) and makes every later command on the link fail with -2 at once.
// Any thread; the link stays valid until msgCom_close.
void msgCom_cancel(tMsgCom* link);
// Feeds bytes received from the device (any split). On this thread a waiting
// command's reply is handed over and the report callbacks run. The bytes are
// only read.
int msgCom_writeRespData(tMsgCom* link, const uint8_t* data, int length);
// Copies the last failed command (tMsgErr, 336 bytes) into record; -1 when
// none failed since the last command started.
int msgCom_get_errCode(tMsgCom* link, void* record);
// The transport towards the device: write gets each encoded frame with user,
// on the thread of the command that sends it.
int msgCom_setSlaveComWrite(tMsgCom* link, tComWriteFn write, void* user);
// Device reports (type 0x8C), run on the thread that feeds msgCom_writeRespData.
int msgCom_setHostCB_sys(tMsgCom* link, tMsgReportFn callback);
// Stored for the device's speech and audio messages.
int msgCom_setHostCB_tts(tMsgCom* link, tMsgAnyFn callback);
int msgCom_setHostCB_audio(tMsgCom* link, tMsgAnyFn callback);

// ---- device role ----
typedef int (*tAefHandlerFn)(void* user, int op, const char* name, int argtype, char* text, int length);
typedef int (*tFileWrittenFn)(void* user, int id, int type, const uint8_t* data, int size, const char* name);
// Returns the file's data in *data, allocated with malloc; the layer frees it.
typedef int (*tFileReadFn)(void* user, const char* name, int id, int type, uint8_t** data, int* size);
typedef const char* (*tGetTextFn)(void);
typedef int (*tGetIntFn)(void);
typedef int (*tSetIntFn)(int value);
typedef int (*tActionFn)(void);
typedef int (*tOtaFrameWriteFn)(const char* name, int size, int id, int kind, const uint8_t* data,
                                int length);
// Writes its reply data to reply (at most 510 bytes) and its count to *replyLength.
typedef int (*tDevTestFn)(const uint8_t* payload, int length, uint8_t* reply, int* replyLength);
typedef int (*tPrdSetFn)(const char* text, int length);
typedef int (*tPrdGetFn)(const char* text, int length, char* reply, int* replyLength);

// Feeds bytes from the host. Each whole request is answered on this thread:
// the handler callbacks below run inside this call and the reply goes out
// through the host transport.
int msgCom_writeData(tMsgCom* link, const uint8_t* data, int length);
// Sends one report (marked "no reply") to the host; never waits.
int msgCom_reportCmd(tMsgCom* link, int type, tMsgReq* request);
// The transport towards the host, called with each encoded reply or report.
int msgCom_setHostComWrite(tMsgCom* link, tComWriteFn write, void* user);
// Requests of type (0..11, -1 otherwise) are relayed to the slave side as
// they are instead of being answered here.
int msgCom_markSlavePacket(tMsgCom* link, int type);

// Handlers of the device role, each run on the thread that feeds
// msgCom_writeData; a request whose handler is not set is answered with an
// error (logged). Every setter gives 0, or -1 for a null link.
int msgCom_setCB_Aef(tMsgCom* link, tAefHandlerFn handler, void* user);
int msgCom_setCB_FileOps(tMsgCom* link, tFileWrittenFn written, tFileReadFn read, void* user);
int msgCom_setCB_getVersion(tMsgCom* link, tGetTextFn getter);
int msgCom_setCB_getModeList(tMsgCom* link, tGetTextFn getter);
int msgCom_setCB_getCurMode(tMsgCom* link, tGetIntFn getter);
int msgCom_setCB_setCurMode(tMsgCom* link, tSetIntFn setter);
int msgCom_setCB_saveAefParam(tMsgCom* link, tSetIntFn saver);
int msgCom_setCB_reboot(tMsgCom* link, tActionFn reboot);
int msgCom_setCB_otaStart(tMsgCom* link, tActionFn start);
int msgCom_setCB_otaPercent(tMsgCom* link, tGetIntFn getter);
int msgCom_setCB_otaFrameWrite(tMsgCom* link, tOtaFrameWriteFn write);
int msgCom_setCB_devTest(tMsgCom* link, tDevTestFn test);
int msgCom_setCB_tts(tMsgCom* link, tDevTestFn tts);
int msgCom_setCB_getRegisted(tMsgCom* link, tGetIntFn getter);
int msgCom_setCB_PrdSetGeneral(tMsgCom* link, tPrdSetFn set);
int msgCom_setCB_PrdGetGeneral(tMsgCom* link, tPrdGetFn get);

#ifdef __cplusplus
}
#endif

#endif
