// The link object of the command layer, shared by the host role and the
// device role.
#ifndef SONARITH_INTERNAL_MSGCOM_PRIV_H
#define SONARITH_INTERNAL_MSGCOM_PRIV_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sonarith/msgCom.h"
#include "sonarith/msgCom_records.h"

struct tMsgComReply {
    uint8_t payload[MSGCOM_BUFFER_SIZE + 1];
    int length = 0;
    int type = 0;
    bool present = false;
};

struct tMsgCom {
    tMsgCore* core = nullptr;
    std::mutex commandMutex;
    int timeoutMs = 0;

    // The store is filled by the feeding thread only while a command waits;
    // replyMutex makes "waiting, store, wake" one step against the waiter.
    // The waiter sleeps on replyArrived until its reply is present, it is
    // cancelled or its time is up: a wait that never spins, and a reply that
    // is only ever seen by the command it belongs to.
    std::mutex replyMutex;
    std::atomic<bool> waiting{false};
    tMsgComReply reply;

    // Replies owed by commands that gave up waiting. The protocol has no
    // sequence number, so the next command is held until they arrived (and
    // were dropped) or a quiet interval passed; replyArrived wakes the hold too.
    int owed = 0;
    std::chrono::steady_clock::time_point owedSince;
    std::condition_variable replyArrived;
    // The echo the waiting command's reply must carry: the node name of a
    // type-5 reply, the key of a type-11 reply; echoType 0 checks nothing.
    int echoType = 0;
    char echo[MSGCOM_NODE_NAME_SIZE] = {};
    // Set by msgCom_cancel: the waiting command and every later one fail.
    std::atomic<bool> cancelled{false};

    uint8_t commandFrame[MSGCOM_BUFFER_SIZE];
    // Commands without a reply are built apart, so that they never wait
    // behind a command that waits for its reply.
    uint8_t noWaitFrame[MSGCOM_BUFFER_SIZE];
    std::mutex noWaitMutex;
    uint8_t reportFrame[MSGCOM_BUFFER_SIZE];
    std::mutex reportMutex;

    std::mutex errorMutex;
    tMsgErr lastError{};
    std::atomic<bool> errorValid{false};

    std::atomic<bool> clearSlave{false};
    std::atomic<bool> clearHost{false};

    tMsgReportFn reportCallback = nullptr;
    tMsgAnyFn ttsCallback = nullptr;
    tMsgAnyFn audioCallback = nullptr;

    // Device role.
    std::atomic<bool> relay[12] = {};
    uint8_t relayFrame[MSGCOM_BUFFER_SIZE];
    tAefHandlerFn aefHandler = nullptr;
    void* aefUser = nullptr;
    tFileWrittenFn fileWritten = nullptr;
    tFileReadFn fileRead = nullptr;
    void* fileUser = nullptr;
    tGetTextFn getVersion = nullptr;
    tGetTextFn getModeList = nullptr;
    tGetIntFn getCurMode = nullptr;
    tSetIntFn setCurMode = nullptr;
    tSetIntFn saveAefParam = nullptr;
    tActionFn reboot = nullptr;
    tActionFn otaStart = nullptr;
    tGetIntFn otaPercent = nullptr;
    tOtaFrameWriteFn otaFrameWrite = nullptr;
    tDevTestFn devTest = nullptr;
    tDevTestFn tts = nullptr;
    tGetIntFn getRegisted = nullptr;
    tPrdSetFn prdSet = nullptr;
    tPrdGetFn prdGet = nullptr;

    // Transfer states of the device role: a download runs idle, receiving (after
    // its head record), ended (after its end record, back to idle once handled);
    // an upload runs idle, open (after its open, idle after the last chunk).
    enum { kDownloadIdle = 0, kDownloadReceiving = 1, kDownloadEnded = 2 };
    enum { kUploadIdle = 0, kUploadOpen = 1 };

    struct Download {
        int state = kDownloadIdle;
        uint8_t* buffer = nullptr;
        int64_t capacity = 0;
        int64_t received = 0;
        int64_t counter = 0;  // running byte count of the current file, for the trace
        int id = 0;
        int type = 0;
        int64_t size = 0;
        char name[FILE_NAME_MAX + 1] = {};
    } download;

    struct Upload {
        int state = kUploadIdle;
        uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t offset = 0;
        int id = 0;
        int type = 0;
        char name[FILE_NAME_MAX + 1] = {};
    } upload;
};

// Shared by both roles.
int msgCom_build_packet(tMsgCom* link, int type, const void* request, uint8_t* frame, int* frameLength);
// Waits for the stored reply of a command of type t that was just written and
// copies it out: 0, -10 no reply within the timeout, -1 none stored or another type.
int msgCom_await_reply(tMsgCom* link, int type, tMsgComReply* out);
// Holds until the replies owed by commands that timed out arrived or a quiet
// interval passed, then marks the link waiting for the reply of a command of
// `type` (request: its tMsgReq or tAefReq, for the echo check; may be null) /
// no longer waiting. Called with the command mutex held.
void msgCom_begin_wait(tMsgCom* link, int type, const void* request);
void msgCom_end_wait(tMsgCom* link);
// msgCom_sendCmd that also hands back byte 1 of the reply (the sub-command or
// record kind the device echoes), -1 when the reply has none.
extern "C" int msgCom_sendCmd_echo(tMsgCom* link, int type, void* request, int* echo);
void msgCom_record_error(tMsgCom* link, int code, int type);
int msgCom_hostDataCallback(void* user, int type, const uint8_t* payload, int length, uint8_t* replyData,
                            int* replyLength);
void msgCom_release_device_state(tMsgCom* link);

#endif
