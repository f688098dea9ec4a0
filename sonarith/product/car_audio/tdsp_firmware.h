// Firmware: the processor's version texts.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIRMWARE_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIRMWARE_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TDSP_VERSION_SIZE = 128,      // tdsp_dev_get_version's text
    TDSP_VERSION_TEXT_SIZE = 512, // the MCU version and product type texts
};

int tdsp_dev_get_version(char* version);
int tdsp_dev_get_mcu_version(char* version);
int tdsp_dev_get_type(char* type);

#ifdef __cplusplus
}
#endif

#endif
