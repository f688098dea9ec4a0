// Firmware: the processor's version texts, the check of a firmware container
// and the download of its images.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIRMWARE_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIRMWARE_H

#include <stdint.h>

#include "sonarith/flow_file.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TDSP_VERSION_SIZE = 128,       // tdsp_dev_get_version's text
    TDSP_VERSION_TEXT_SIZE = 512,  // the product type text
    TDSP_MCU_VERSION_SIZE = 256,   // what callers of tdsp_dev_get_mcu_version pass
    TDSP_OTA_MAX_IMAGES = 8,
    TDSP_OTA_MAX_TYPE = 4,     // 0 OTA_DSP, 1 OTA_BT, 2 DSP_WIFI, 3 DSP_LINE, 4 DSP_DSD
    TDSP_OTA_HEADER_SIZE = 8,  // of the container and of each image
};

// One image of a container. offset: where its 8-byte header starts in the
// file; size: its data length plus that header.
typedef struct tOtaBinItem {
    uint8_t valid;
    uint8_t type;
    uint16_t version;
    uint32_t offset;
    uint32_t size;
} tOtaBinItem;

typedef struct tOtaBin {
    uint32_t count;
    tOtaBinItem items[TDSP_OTA_MAX_IMAGES];
} tOtaBin;

// Results are tErrCode values. Each query sends one command and waits for its
// reply (up to the link's reply timeout).

// The DSP version text into version[TDSP_VERSION_SIZE]; "0.0.0" with -1 when
// not open, -2 while not connected, or the link's failure. -1 for null version.
int tdsp_dev_get_version(char* version);
// The MCU version text into version[TDSP_MCU_VERSION_SIZE]; "unknown" with -1
// while not connected or for a reply under another key; a link failure leaves
// version alone. Not open: -1.
int tdsp_dev_get_mcu_version(char* version);
// The product type text into type[TDSP_VERSION_TEXT_SIZE]; "unkown" with -1
// when not open, -2 while not connected (type untouched).
int tdsp_dev_get_type(char* type);

// Checks the lengths, types and CRC-8 sums of a container. The CRC only
// catches damage in transit or on disk; it says nothing about who built the
// file. The image count, or -1 with no valid entry in result. Pure: no link,
// works while closed.
int tdsp_otaBin_parse(const uint8_t* file, unsigned int size, tOtaBin* result);
// Downloads one image (its 8-byte header included) to the target part and
// follows the update by polling its percentage every OTA_POLL_INTERVAL_MS:
// blocks for the whole download and update. progress runs on the calling
// thread with rising percentages. 0 once the device reports 100, -1 when the
// poll fails, stalls or the break came; -2 while not connected, not open -1.
// The heartbeat keeps quiet meanwhile.
int tdsp_dev_ota(const char* target, int erase, const uint8_t* image, int length, tProgressFn progress);
// Asks a running tdsp_dev_ota (on another thread) to stop at its next poll.
// Never blocks; 0, or -1 when not open.
int tdsp_dev_ota_break(void);

#ifdef __cplusplus
}
#endif

#endif
