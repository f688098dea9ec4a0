// Frame layer: turns a byte stream into checked frames and frames into bytes.
//
//   0xFA | N (u16 LE, <= 512) | CRC-8/MAXIM(type, payload) | type | payload[N] | 0xFB
//
// Bit 0x80 of the type marks a message that expects no reply. The slave side
// faces the device this program talks to; the host side faces an upstream
// controller when the library runs inside a device.
#ifndef SONARITH_MSGCOM_CORE_H
#define SONARITH_MSGCOM_CORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    MSGCORE_HEAD = 0xFA,
    MSGCORE_TAIL = 0xFB,
    MSGCORE_NO_REPLY = 0x80,
    MSGCORE_MAX_PAYLOAD = 512,
    MSGCORE_OVERHEAD = 6,
    MSGCORE_MAX_FRAME = MSGCORE_MAX_PAYLOAD + MSGCORE_OVERHEAD,
    MSGCORE_MAX_SLAVE_CHUNK = 528,
    MSGCORE_REPLY_DATA_SIZE = 528,
    // Reply data of a host callback: status byte plus data must fit one payload.
    MSGCORE_MAX_REPLY_DATA = MSGCORE_MAX_PAYLOAD - 1,
};

typedef struct tMsgCore tMsgCore;

// One encoded frame towards a transport; a negative result is a failed write.
typedef int (*tComWriteFn)(void* user, const uint8_t* frame, int length);
// A frame from the slave side; the result becomes the put's result.
typedef int (*tSlaveCallbackFn)(void* user, int type, const uint8_t* payload, int length);
// A frame from the host side. Result: 0 success, 1 this layer sends no reply,
// anything else an error code sent back in an error reply. The callback writes
// its reply data to replyData and its length (at most 511) to *replyLength.
typedef int (*tHostCallbackFn)(void* user, int type, const uint8_t* payload, int length, uint8_t* replyData,
                               int* replyLength);

tMsgCore* msgCore_create(int timeoutMs, int bufferSize);
void msgCore_destroy(tMsgCore* core);
void msgCore_clear_slaveData(tMsgCore* core);
void msgCore_clear_hostData(tMsgCore* core);
int msgCore_writeSlavePacket(tMsgCore* core, const uint8_t* frame, int length);
int msgCore_writeHostPacket(tMsgCore* core, const uint8_t* frame, int length);
int msgCore_putSlaveData(tMsgCore* core, const uint8_t* data, int length);
int msgCore_putHostData(tMsgCore* core, const uint8_t* data, int length);
int msgCore_setHostCallBack(tMsgCore* core, tHostCallbackFn callback, void* user);
int msgCore_setSlaveCallBack(tMsgCore* core, tSlaveCallbackFn callback, void* user);
int msgCore_setSlaveReportCallBack(tMsgCore* core, tSlaveCallbackFn callback, void* user);
int msgCore_setHostComWrite(tMsgCore* core, tComWriteFn write, void* user);
int msgCore_setSlaveComWrite(tMsgCore* core, tComWriteFn write, void* user);

// CRC-8/MAXIM (reflected 0x31, init 0, no final xor), table-driven. Also checks
// firmware containers.
uint8_t msgCore_crc8(const uint8_t* data, int length);
uint8_t msgCore_crc8_update(uint8_t crc, const uint8_t* data, int length);

// Completes a frame whose payload already stands at frame + 5: writes the start
// byte, length, CRC, type and end byte. Returns the frame length, or -1 for a
// payload longer than 512 bytes.
int msgCore_seal_frame(uint8_t* frame, int type, int payloadLength);

#ifdef __cplusplus
}
#endif

#endif
