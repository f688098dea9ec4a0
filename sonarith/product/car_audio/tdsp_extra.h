// The remaining device features of the processor: steering-wheel keys, the
// Wi-Fi module, the USB-stick state, vocal enhancement and the data lock that
// protects the tuning with a password of up to six characters.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_EXTRA_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_EXTRA_H

#ifdef __cplusplus
extern "C" {
#endif

// Results are tErrCode values; not open gives -1. A function that talks to
// the device sends one command and waits for its reply (up to the link's reply
// timeout). Any thread may call them (tdsp_product.h: shared rules).

enum {
    TDSP_SWC_FUNCS = 7,        // function indexes 0..6
    TDSP_WIFI_TEXT_MAX = 127,  // the whole Wi-Fi command text
};

// One steering-wheel key function. The processor packs it into 32 bits:
// func in bits 24-31, state in 20-23, value in 16-19, code in 0-15.
typedef struct tSwcFunc {
    int func;   // function index 0..6
    int state;  // 0 empty, 1 lock, 2 study, 3 unsave
    int value;  // 4 bits
    int code;   // key code: type in bits 13-15, id in bits 0-12
} tSwcFunc;

// Fills funcs[TDSP_SWC_FUNCS] (indexed by function, zeroed first) from one
// query; -1 for null funcs, -2 while not connected, -8 for a malformed reply.
int tdsp_swc_get_all(tSwcFunc* funcs);
// One function from one query; -1 for null out, -8 for a malformed reply. It
// asks even while not connected, so the link's own failure comes back.
int tdsp_swc_getFunc(int func, tSwcFunc* out);
// Mode 0 or 1 assigns a function value (-1 for another mode); -2 while not
// connected.
int tdsp_swc_setFunc(int func, int mode, int value);
// Modes 2..4 control learning (-1 for another mode); -2 while not connected.
// The learning result arrives later as device report 3 on the report
// callback.
int tdsp_swc_set(int mode);

// Joins the Wi-Fi module to a network; password may be null (-8 for a null
// name). A name or password holding a line break, ';', '&' or '=' is refused
// (-6), as is a command longer than TDSP_WIFI_TEXT_MAX. The password is never
// traced and the command text is wiped after the send.
int tdsp_set_wifiap(const char* name, const char* password);
// The module's network state and signal strength from one query; -8 for a
// malformed reply. Null out-pointers are skipped.
int tdsp_check_wifiap(int* state, int* rssi);

// 1 while the processor reports a USB stick (device report 5); never blocks,
// works while closed.
int tdsp_get_udisk(void);

// Vocal enhancement level from the cache; the setter sends while connected
// and stores only what the device took (without a link it just stores).
int tdsp_voiceEnhance_get(int* level);
int tdsp_voiceEnhance_set(int level);

// Lock with (password, 1), unlock with (password, 0). The getter reads the
// cache. The setter refuses an empty password, one over TDSP_PASSWORD_MAX
// characters or one holding a separator (-7), gives -2 while not connected, and
// -7 when unlocking with another password than the one that locked; the
// password is kept only while the link lasts and wiped at close and good-bye.
int tdsp_encryption_get(int* enable);
int tdsp_encryption_set(const char* password, int enable);

#ifdef __cplusplus
}

// Wipes the cached lock password; for the close and the good-bye.
void tdsp_encryption_forget(void);
#endif

#endif
