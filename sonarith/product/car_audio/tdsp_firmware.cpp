#include "sonarith/product/car_audio/tdsp_firmware.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sonarith/flow_runtime.h"
#include "sonarith/product/car_audio/tdsp_state.h"

namespace {

// The text after "key=" of a product query, within the caller's 512 bytes.
int productText(const char* query, const char* key, char* out) {
    return tdsp_prd_query(query, key, out, TDSP_VERSION_TEXT_SIZE);
}

}  // namespace

extern "C" {

int tdsp_dev_get_version(char* version) {
    TDSP_TRACE("\n\r");
    if (!version)
        return -1;
    int rc = !tdsp::isOpen() ? -1 : !tdsp::isConnected() ? -2 : 0;
    if (rc == 0) {
        char text[FLOW_VERSION_MAX + 1];
        rc = flow_get_dev_version(tdsp_state.flow, text);
        if (rc == 0) {
            // The about box shows at most 127 characters.
            size_t n = std::min<size_t>(std::strlen(text), TDSP_VERSION_SIZE - 1);
            std::memcpy(version, text, n);
            version[n] = 0;
            return 0;
        }
    }
    std::snprintf(version, TDSP_VERSION_SIZE, "%s", "0.0.0");
    return rc;
}

int tdsp_dev_get_mcu_version(char* version) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN();
    if (!version)
        return -1;
    if (tdsp::isConnected()) {
        char text[TDSP_VERSION_TEXT_SIZE];
        int rc = productText("prefix=0;version=", "version", text);
        if (rc < -1)
            return rc;  // the command layer's error leaves the output alone
        if (rc == 0) {
            std::memcpy(version, text, std::strlen(text) + 1);
            return 0;
        }
    }
    std::snprintf(version, TDSP_VERSION_TEXT_SIZE, "%s", "unknown");
    return -1;
}

int tdsp_dev_get_type(char* type) {
    TDSP_TRACE("\n\r");
    if (!type)
        return -1;
    if (!tdsp::isOpen()) {
        std::snprintf(type, TDSP_VERSION_TEXT_SIZE, "%s", "unkown");
        return -1;
    }
    if (!tdsp::isConnected())
        return -2;
    char text[TDSP_VERSION_TEXT_SIZE];
    int rc = productText("prefix=0;prdType=", "prdType", text);
    if (rc != 0)
        return rc;
    std::memcpy(type, text, std::strlen(text) + 1);
    return 0;
}

}  // extern "C"
