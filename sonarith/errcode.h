// tErrCode: the integer result of the library and product-API functions.
// Negative values are failures, 0 and positive values success. A command's
// result can also be the status byte the device sent (1 to 127, or -128 to -1
// in an error reply), which can coincide with a code below. The application's
// own codes (-3, -11 to -14) stay the application's.
#ifndef SONARITH_ERRCODE_H
#define SONARITH_ERRCODE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int tErrCode;

// Plain int constants, so that they mix with other int results anywhere.
#define ERR_OK 0                // success
#define ERR_FAIL (-1)           // failure, not open, no reply or a reply of another type
#define ERR_NOT_CONNECTED (-2)  // not connected, or the send callback failed
#define ERR_EMPTY (-4)          // empty reply, or a check failed
#define ERR_UNSUPPORTED (-5)  // not supported, a message that cannot be built, a query answered without text
#define ERR_RANGE (-6)        // argument out of range
#define ERR_NOT_ALLOWED (-7)  // not allowed, or a link without send callback
#define ERR_FORMAT (-8)       // reply in the wrong format, or too long
#define ERR_TIMEOUT (-10)     // no reply within the timeout

// The short name of a code for traces ("OK", "FAIL", "TIMEOUT", ...), "?" for
// any other value. A static text.
const char* err_code_name(int code);

#ifdef __cplusplus
}
#endif

#endif
