// The device role's dispatch: every message type with every handler
// registered. The input is a sequence of frames: [type][length][payload].
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_quiet.h"
#include "sonarith/msgCom.h"

namespace {
// The host write sink reports every byte as sent, so no reply write fails.
int sink(void*, const uint8_t*, int length) {
    return length;
}
const char* text() {
    return "V1.0";
}
int number() {
    return 42;
}
int setNumber(int) {
    return 0;
}
int action() {
    return 0;
}
// For op 1 it fills length - 1 bytes of the text buffer with 'a'. Every other op leaves the buffer
// untouched.
int aef(void*, int op, const char*, int, char* text, int length) {
    if (op == 1)
        std::memset(text, 'a', static_cast<size_t>(length - 1));  // as long as allowed
    return 0;
}
int written(void*, int, int, const uint8_t* data, int size, const char*) {
    return data[size] == 0 ? 0 : -1;
}
// Each read gets a fresh buffer of strlen(name) * 37 + 1 bytes of 'f', and the reported size is
// one less. For example, "ab" allocates 75 bytes and reports 74.
int readFile(void*, const char* name, int, int, uint8_t** data, int* size) {
    int n = static_cast<int>(std::strlen(name)) * 37;
    *data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n) + 1));
    std::memset(*data, 'f', static_cast<size_t>(n) + 1);
    *size = n;
    return 0;
}
// Returns kind * 10, so a frame write of kind 0 reports 0 and any other kind reports a nonzero
// value.
int otaFrame(const char*, int, int, int kind, const uint8_t*, int) {
    return kind * 10;
}
// Shared by the device-test and tts handlers: the reply is payload[0] * 2 bytes of 't', or empty
// when the payload is empty.
int test(const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    int n = length > 0 ? payload[0] * 2 : 0;  // up to 510
    std::memset(reply, 't', static_cast<size_t>(n));
    *replyLength = n;
    return 0;
}
int prdSet(const char*, int) {
    return 0;
}
int prdGet(const char*, int length, char* reply, int* replyLength) {
    // The reply length follows the request length as 31 * length mod 511. For example, a 20-byte
    // request gives 620 % 511 = 109 bytes.
    int n = (length * 31) % 511;
    std::memset(reply, 'r', static_cast<size_t>(n));
    *replyLength = n;
    return 0;
}
int report(const uint8_t*, int) {
    return 0;
}

// Builds one link that uses the sink for host writes and registers every handler above before any
// frame is fed in.
tMsgCom* makeLink() {
    tMsgCom* l = msgCom_open(10, 2048);
    msgCom_setHostComWrite(l, sink, nullptr);
    msgCom_setCB_Aef(l, aef, nullptr);
    msgCom_setCB_FileOps(l, written, readFile, nullptr);
    msgCom_setCB_getVersion(l, text);
    msgCom_setCB_getModeList(l, text);
    msgCom_setCB_getCurMode(l, number);
    msgCom_setCB_setCurMode(l, setNumber);
    msgCom_setCB_saveAefParam(l, setNumber);
    msgCom_setCB_reboot(l, action);
    msgCom_setCB_otaStart(l, action);
    msgCom_setCB_otaPercent(l, number);
    msgCom_setCB_otaFrameWrite(l, otaFrame);
    msgCom_setCB_devTest(l, test);
    msgCom_setCB_tts(l, test);
    msgCom_setCB_getRegisted(l, number);
    msgCom_setCB_PrdSetGeneral(l, prdSet);
    msgCom_setCB_PrdGetGeneral(l, prdGet);
    msgCom_setHostCB_sys(l, report);
    return l;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQuietLog();
    // A fresh link per input, so the download and upload states start idle.
    tMsgCom* link = makeLink();
    uint8_t frame[MSGCORE_MAX_FRAME];
    size_t pos = 0;
    // Each frame needs both header bytes, so a single byte left at the end is dropped.
    while (pos + 2 <= size) {
        int type = data[pos];
        size_t n = data[pos + 1];
        // 0xFF stands for 512, so a frame can ask for more than one byte can state.
        if (n == 0xFF)
            n = 512;
        pos += 2;
        // Clamped to the bytes left. With 3 bytes remaining after a header that asks for 10, n
        // becomes 3.
        n = n < size - pos ? n : size - pos;
        // The payload starts at offset 5. msgCore_seal_frame is then given the type and payload
        // length, and returns the frame length that is written.
        std::memcpy(frame + 5, data + pos, n);
        pos += n;
        int length = msgCore_seal_frame(frame, type, static_cast<int>(n));
        msgCom_writeData(link, frame, length);
    }
    // Closing the link here means no state carries over to the next input.
    msgCom_close(link);
    return 0;
}
