// The host-to-device scanner and the layer's own reply builder, with a host
// callback whose reply length and status come from the request.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_quiet.h"
#include "sonarith/msgCom_core.h"

namespace {
int onRequest(void*, int, const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
    int n = length > 0 ? payload[0] * 3 : 0;  // up to 765: past the limit too
    for (int i = 0; i < n && i < MSGCORE_REPLY_DATA_SIZE; ++i)
        reply[i] = static_cast<uint8_t>(i);
    *replyLength = n;
    return length > 1 ? static_cast<int8_t>(payload[1]) % 3 : 0;
}
int sink(void*, const uint8_t* frame, int length) {
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += frame[i];
    return static_cast<int>(sum & 1) - 1 + length;  // sometimes fails
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQuietLog();
    static tMsgCore* core = [] {
        tMsgCore* c = msgCore_create(0, 2048);
        msgCore_setHostCallBack(c, onRequest, nullptr);
        msgCore_setHostComWrite(c, sink, nullptr);
        return c;
    }();
    msgCore_clear_hostData(core);
    for (size_t pos = 0; pos < size; pos += 300) {
        size_t n = size - pos < 300 ? size - pos : 300;
        msgCore_putHostData(core, data + pos, static_cast<int>(n));
    }
    return 0;
}
