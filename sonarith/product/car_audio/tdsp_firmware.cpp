/*
 * Reads the processor's version and type texts into fixed-size caller buffers, checks a firmware
 * container before any of it is used, and hands one image to the flow library's download. The text
 * getters share one pattern: a state check under tdsp::Entry, one query, then a copy truncated to
 * the caller's size, with a fixed fallback text on most failures. tdsp_otaBin_parse needs no link:
 * it walks the container twice, first proving every length fits, then checking types and CRCs
 * while filling a local result. tdsp_dev_ota keeps tdsp_ota_running raised for exactly the length
 * of the download call, and the heartbeat reads it to hold back its beats.
 */
#include "sonarith/product/car_audio/tdsp_firmware.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/msgCom_core.h"

namespace {

// The text after "key=" of a product query, within the caller's 512 bytes.
int productText(const char* query, const char* key, char* out) {
    return tdsp_prd_query(query, key, out, TDSP_VERSION_TEXT_SIZE);
}

uint32_t le16(const uint8_t* p) {
    // Little-endian: bytes 0x34, 0x12 give 0x1234; le24 and le32 add the following bytes as higher
    // bits.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}
uint32_t le24(const uint8_t* p) {
    return le16(p) | (static_cast<uint32_t>(p[2]) << 16);
}
uint32_t le32(const uint8_t* p) {
    return le24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

// The frame layer's CRC-8 over lengths past what one int holds.
uint8_t crcOf(const uint8_t* data, uint64_t length) {
    // Each 2^30-byte chunk fits in an int and the CRC carries from chunk to chunk, so 3*2^30+5
    // bytes take four calls.
    constexpr uint64_t kStep = 1u << 30;
    uint8_t crc = 0;
    while (length > 0) {
        uint64_t n = std::min(length, kStep);
        crc = msgCore_crc8_update(crc, data, static_cast<int>(n));
        data += n;
        length -= n;
    }
    return crc;
}

int otaFail(const char* message) {
    rvk_log_console("%s", message);
    return ERR_FAIL;
}

// Clears the firmware flag however the download ends.
struct OtaRunning {
    // Raised in the constructor and cleared in the destructor, so every way out of the download
    // clears it.
    OtaRunning() { tdsp_ota_running.store(1); }
    ~OtaRunning() { tdsp_ota_running.store(0); }
};

}  // namespace

extern "C" {

int tdsp_dev_get_version(char* version) {
    TDSP_TRACE("\n\r");
    if (!version)
        return ERR_FAIL;
    tdsp::Entry entry;
    // Not entered or not open gives -1, open but not connected -2, otherwise 0 and the query runs.
    int rc = !entry.ok() || !tdsp::isOpen() ? ERR_FAIL : !tdsp::isConnected() ? ERR_NOT_CONNECTED : 0;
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
    // Every failure, the library's included, leaves "0.0.0".
    std::snprintf(version, TDSP_VERSION_SIZE, "%s", "0.0.0");
    return rc;
}

int tdsp_dev_get_mcu_version(char* version) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!version)
        return ERR_FAIL;
    if (tdsp::isConnected()) {
        char text[TDSP_VERSION_TEXT_SIZE];
        int rc = productText("prefix=0;version=", "version", text);
        // -1 and any other non-zero result fall through to "unknown" with -1.
        if (rc < -1)
            return rc;  // the command layer's error leaves the output alone
        if (rc == 0) {
            // Callers hand in 256 bytes.
            size_t n = std::min<size_t>(std::strlen(text), TDSP_MCU_VERSION_SIZE - 1);
            std::memcpy(version, text, n);
            version[n] = 0;
            return 0;
        }
    }
    std::snprintf(version, TDSP_MCU_VERSION_SIZE, "%s", "unknown");
    return ERR_FAIL;
}

int tdsp_dev_get_type(char* type) {
    TDSP_TRACE("\n\r");
    if (!type)
        return ERR_FAIL;
    tdsp::Entry entry;
    if (!entry.ok() || !tdsp::isOpen()) {
        std::snprintf(type, TDSP_VERSION_TEXT_SIZE, "%s", "unkown");
        return ERR_FAIL;
    }
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char text[TDSP_VERSION_TEXT_SIZE];
    int rc = productText("prefix=0;prdType=", "prdType", text);
    if (rc != 0)
        return rc;
    // type must hold TDSP_VERSION_TEXT_SIZE bytes, the same cap productText gives the query.
    std::memcpy(type, text, std::strlen(text) + 1);
    return 0;
}

int tdsp_otaBin_parse(const uint8_t* file, unsigned int size, tOtaBin* result) {
    // Nothing is entered until the whole container passed: a refused file
    // leaves no valid entry behind.
    if (result)
        std::memset(result, 0, sizeof *result);
    if (!file || !result || size < TDSP_OTA_HEADER_SIZE)
        return otaFail("[OTA]inValid param\n");
    // Container header: byte 0 the image count, byte 3 the CRC-8 of everything after the header,
    // bytes 4-7 the length of that remainder. One image of 100 data bytes gives size 116 and
    // length 108.
    uint32_t count = file[0];
    // Summed in 64 bits so a length near UINT32_MAX cannot wrap round to match size.
    if (static_cast<uint64_t>(le32(file + 4)) + TDSP_OTA_HEADER_SIZE != size || count > TDSP_OTA_MAX_IMAGES)
        return otaFail("[OTA] wrong bin size\n");

    // Every image header and its data must lie inside the file before any of
    // them is looked at.
    uint64_t at = TDSP_OTA_HEADER_SIZE;
    for (uint32_t i = 0; i < count; ++i) {
        // at never exceeds size here, so the unsigned subtraction cannot wrap; each image needs a
        // full 8-byte header.
        if (size - at < TDSP_OTA_HEADER_SIZE)
            return otaFail("[OTA] wrong bin size\n");
        // Image header: byte 0 type, bytes 1-3 data length, bytes 4-5 version, byte 7 CRC-8 of the
        // data.
        uint64_t length = le24(file + at + 1);
        if (length > size - at - TDSP_OTA_HEADER_SIZE)
            return otaFail("[OTA] wrong bin size\n");
        at += TDSP_OTA_HEADER_SIZE + length;
    }
    if (crcOf(file + TDSP_OTA_HEADER_SIZE, size - TDSP_OTA_HEADER_SIZE) != file[3])
        return otaFail("[OTA] wrong CRC\n");

    // Built locally and copied to result only once every image passed.
    tOtaBin parsed{};
    at = TDSP_OTA_HEADER_SIZE;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* image = file + at;
        uint32_t length = le24(image + 1);
        if (image[0] > TDSP_OTA_MAX_TYPE)
            return otaFail("[OTA] wrong bin type\n");
        if (crcOf(image + TDSP_OTA_HEADER_SIZE, length) != image[7])
            return otaFail("[OTA] wrong CRC\n");
        tOtaBinItem& item = parsed.items[i];
        item.valid = 1;
        item.type = image[0];
        item.version = static_cast<uint16_t>(le16(image + 4));
        // offset points at the image header, so header and data can be sent together as
        // tdsp_dev_ota takes them.
        item.offset = static_cast<uint32_t>(at);
        item.size = length + TDSP_OTA_HEADER_SIZE;
        ++parsed.count;
        at += TDSP_OTA_HEADER_SIZE + length;
    }
    *result = parsed;
    // count is at most TDSP_OTA_MAX_IMAGES, so the cast holds; a container with no images passes
    // with 0.
    return static_cast<int>(parsed.count);
}

int tdsp_dev_ota(const char* target, int erase, const uint8_t* image, int length, tProgressFn progress) {
    TDSP_TRACE("ota [%s,flag:%d,  %dbytes]\n\r", target ? target : "", erase, length);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    // Raised only after the checks passed, so a refused call leaves the heartbeat beating.
    OtaRunning running;
    return flow_set_dev_ota(tdsp_state.flow, target, erase, image, length, progress);
}

int tdsp_dev_ota_break(void) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_ENTRY();  // only raises a flag: any thread
    flow_set_dev_ota_break(tdsp_state.flow);
    return 0;
}

}  // extern "C"
