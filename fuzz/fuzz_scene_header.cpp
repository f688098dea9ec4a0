// The header line check of an unscrambled scene file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sonarith/product/car_audio/tdsp_scene.h"
#include "sonarith/rvk_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        rvk_log_set_console(std::fopen("/dev/null", "w"));
        rvk_log_set_level(0);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    // An exact copy, so the sanitizer sees any read past the end.
    std::vector<uint8_t> file(data, data + size);
    int body = -1;
    int rc = tdsp_scene_check_header(file.data(), static_cast<int>(size), "QVB540", &body);
    if (rc == 0 && (body < 1 || static_cast<size_t>(body) > size))
        std::abort();
    return 0;
}
