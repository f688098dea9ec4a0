// The device-to-host scanner: the input is cut into chunks whose sizes come
// from the input itself, as a transport would deliver them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_quiet.h"
#include "sonarith/msgCom_core.h"

namespace {
int onFrame(void*, int type, const uint8_t* payload, int length) {
    // Touch every byte so a bad length shows under the sanitizers.
    unsigned sum = static_cast<unsigned>(type);
    for (int i = 0; i <= length; ++i)
        sum += payload[i];
    return static_cast<int>(sum & 0x7F);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQuietLog();
    static tMsgCore* core = [] {
        tMsgCore* c = msgCore_create(0, 2048);
        msgCore_setSlaveCallBack(c, onFrame, nullptr);
        return c;
    }();
    msgCore_clear_slaveData(core);
    size_t pos = 0;
    while (pos < size) {
        size_t n = 1 + data[pos] % 80;
        if (data[pos] == 0xFF)
            n = 529;  // an over-long chunk now and then
        ++pos;
        n = n < size - pos ? n : size - pos;
        msgCore_putSlaveData(core, data + pos, static_cast<int>(n));
        pos += n;
    }
    return 0;
}
