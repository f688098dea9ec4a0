// The remaining device features of the processor: steering-wheel keys, the
// Wi-Fi module, the USB-stick state, vocal enhancement and the data lock that
// protects the tuning with a password of up to six characters.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_EXTRA_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_EXTRA_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TDSP_SWC_FUNCS = 7,          // function indexes 0..6
    TDSP_WIFI_TEXT_MAX = 127,    // the whole Wi-Fi command text
};

// One steering-wheel key function. The processor packs it into 32 bits:
// func in bits 24-31, state in 20-23, value in 16-19, code in 0-15.
typedef struct tSwcFunc {
    int func;   // function index 0..6
    int state;  // 0 empty, 1 lock, 2 study, 3 unsave
    int value;  // 4 bits
    int code;   // key code: type in bits 13-15, id in bits 0-12
} tSwcFunc;

int tdsp_swc_get_all(tSwcFunc* funcs);
int tdsp_swc_getFunc(int func, tSwcFunc* out);
// Mode 0 or 1 assigns a function; modes 2..4 control learning.
int tdsp_swc_setFunc(int func, int mode, int value);
int tdsp_swc_set(int mode);

// Joins the Wi-Fi module to a network; password may be null.
int tdsp_set_wifiap(const char* name, const char* password);
int tdsp_check_wifiap(int* state, int* rssi);

// 1 while the processor reports a USB stick.
int tdsp_get_udisk(void);

int tdsp_voiceEnhance_get(int* level);
int tdsp_voiceEnhance_set(int level);

// Lock with (password, 1), unlock with (password, 0).
int tdsp_encryption_get(int* enable);
int tdsp_encryption_set(const char* password, int enable);

#ifdef __cplusplus
}

// Wipes the cached lock password; for the close and the good-bye.
void tdsp_encryption_forget(void);
#endif

#endif
