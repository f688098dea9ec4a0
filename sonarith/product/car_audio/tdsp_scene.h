// Scene files: the processor's own scene data (one scene, or the whole device
// with its presets) behind a header line naming the platform and the model,
// scrambled with AES-128. The application writes and reads the files; the
// product API only hands over and takes the bytes.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_SCENE_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_SCENE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TDSP_SCENE_KEY_SIZE = 16,     // 15 lower-case letters or digits and a NUL
    TDSP_SCENE_HEADER_MAX = 255,  // characters of the header line
    TDSP_SCENE_HEADER_FIELDS = 32,
};

// The key in use until the application sets its own. A placeholder: files
// written by other installations open only with the key they were written with.
#define TDSP_SCENE_DEFAULT_KEY "000000000000000"

// Receives the scrambled file once per successful save; its result is ignored.
typedef void (*tSceneWriteFn)(const uint8_t* data, int length);

// Results are tErrCode values; not open -1, not connected -2. All four block
// for a whole file transfer and report progress through tdsp_dev_get_process.

// Uploads the scene (or the whole device) from the processor, puts the header
// line before it, scrambles it and hands it to write on the calling thread; the
// bytes are the library's and gone after write returns. -4 when the processor
// sent nothing.
int tdsp_client_scence_save(tSceneWriteFn write);
int tdsp_client_wholeScence_save(tSceneWriteFn write);
// Unscrambles bytes (the caller's, only read), checks the header against the
// open model (-1 when it does not match), downloads the body, waits 1000 ms and
// reads the whole processor back.
int tdsp_client_scence_load(const uint8_t* bytes, int size);
int tdsp_client_wholeScence_load(const uint8_t* bytes, int size);

// The key scene files are scrambled with: 15 lower-case letters or digits.
// 0, or -6 for a key of another form (the key in use stays). Works while
// closed; safe from any thread.
int tdsp_set_scene_key(const char* key);

// Shared with the tests and the fuzz targets.
// AES-128 in ECB mode over the whole 16-byte blocks of data, in place; the
// tail of length mod 16 bytes stays as it is. 0, or -1 when the cipher fails.
int tdsp_scene_crypt(const uint8_t key[16], int encrypt, uint8_t* data, int length);
// Checks the header line of an unscrambled file against the model; the body's
// offset lands in body. 0, or -1 for a bad header or a file without a body.
int tdsp_scene_check_header(const uint8_t* plain, int size, const char* model, int* body);

#ifdef __cplusplus
}
#endif

#endif
