// The firmware container check on arbitrary files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sonarith/product/car_audio/tdsp_firmware.h"
#include "sonarith/rvk_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        rvk_log_set_console(std::fopen("/dev/null", "w"));
        rvk_log_set_level(0);
        return true;
    }();
    (void)quiet;
    tOtaBin result{};
    int count = tdsp_otaBin_parse(data, static_cast<unsigned>(size), &result);
    // Every entry of a passed container lies inside the file.
    if (count >= 0) {
        for (int i = 0; i < count; ++i) {
            const tOtaBinItem& item = result.items[i];
            if (!item.valid || static_cast<uint64_t>(item.offset) + item.size > size)
                std::abort();
        }
    } else if (result.count != 0) {
        std::abort();
    }
    return 0;
}
