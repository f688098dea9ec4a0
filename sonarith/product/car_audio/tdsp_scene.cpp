// Scene files.
#include "sonarith/product/car_audio/tdsp_scene.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sonarith/errcode.h"
#include "sonarith/flow_file.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_product.h"

namespace {

// Zeroed by zalloc, these bytes also count against the size limit in sceneSave, so that total plus
// kSlack still fits in an int.
constexpr int kSlack = 4;  // zero bytes after a buffer, so a text scan always ends
// The device file name for one scene. Save and load both use it, so a saved scene loads back into
// the same file.
constexpr const char* kSceneFile = "scence";
constexpr const char* kWholeSceneFile = "wholeScence";

// The key is a setting the GUI thread may change while the worker scrambles:
// each scrambling takes a copy under the lock.
std::mutex g_keyMutex;
// Written only by tdsp_set_scene_key and read only by currentKey, both under g_keyMutex.
char g_key[TDSP_SCENE_KEY_SIZE] = TDSP_SCENE_DEFAULT_KEY;

// Needs exactly 15 lower-case letters or digits followed by a NUL. For "abc" the loop meets the
// NUL at i = 3, which is not a letter or digit, so it returns false without reading further.
bool validKey(const char* key) {
    if (!key)
        return false;
    for (int i = 0; i < TDSP_SCENE_KEY_SIZE - 1; ++i) {
        char c = key[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return key[TDSP_SCENE_KEY_SIZE - 1] == 0;
}

// The cipher gets a copy, so a key set from the GUI thread mid-transfer cannot change the key
// between blocks.
void currentKey(uint8_t key[TDSP_SCENE_KEY_SIZE]) {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    std::memcpy(key, g_key, TDSP_SCENE_KEY_SIZE);
}

bool isBreak(uint8_t c) {
    return c == '\r' || c == '\n';
}

int sceneSave(const char* file, tSceneWriteFn write) {
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    uint8_t* data = nullptr;
    // flow_get_dev_file hands back a buffer in data, which is freed on every path below, errors
    // included.
    int length = flow_get_dev_file(tdsp_state.flow, FILE_TYPE_OTHER, file, &data, tdsp_sync_progress_cb);
    if (length < 0) {
        std::free(data);
        return length;
    }
    if (length == 0) {
        // Nothing arrived, so there is no file to write.
        std::free(data);
        return ERR_EMPTY;
    }

    size_t headerLength = std::strlen(tdsp_scene_header);
    size_t total = headerLength + static_cast<size_t>(length);
    // Example: a 40-byte header and 100 bytes of data give total 140, far below the limit; the
    // check keeps the int casts below exact.
    if (total > static_cast<size_t>(INT32_MAX - kSlack)) {
        std::free(data);
        return ERR_FAIL;
    }
    auto* fileBytes = static_cast<uint8_t*>(sonarith::zalloc(total + kSlack));
    if (!fileBytes) {
        std::free(data);
        return ERR_FAIL;
    }
    std::memcpy(fileBytes, tdsp_scene_header, headerLength);
    std::memcpy(fileBytes + headerLength, data, static_cast<size_t>(length));
    std::free(data);

    uint8_t key[TDSP_SCENE_KEY_SIZE];
    currentKey(key);
    // Scrambles in place with encrypt = 1. For total 140, 128 bytes are scrambled and the last 12
    // stay plain.
    int rc = tdsp_scene_crypt(key, 1, fileBytes, static_cast<int>(total));
    if (rc == 0) {
        // A null write still counts as success: the upload and scrambling happened, and the
        // percentage is set to done.
        if (write)
            write(fileBytes, static_cast<int>(total));
        tdsp_sync_percent.store(TDSP_PROCESS_DONE);
    }
    // Freed as soon as write returns, so write must copy anything it keeps.
    std::free(fileBytes);
    return rc;
}

int sceneLoad(const char* file, const uint8_t* bytes, int size) {
    // Phase 0 while the body downloads, so a progress poll reads the download percentage. Phase 1
    // is set just before the read-back.
    tdsp_progress_phase.store(0);
    tdsp_sync_percent.store(0);
    tdsp_download_percent.store(0);
    if (!bytes || size < 1)
        return ERR_FAIL;
    // A copy, because the caller's bytes are only read and tdsp_scene_crypt works in place.
    auto* plain = static_cast<uint8_t*>(sonarith::zalloc(static_cast<size_t>(size) + kSlack));
    if (!plain)
        return ERR_FAIL;
    std::memcpy(plain, bytes, static_cast<size_t>(size));
    uint8_t key[TDSP_SCENE_KEY_SIZE];
    currentKey(key);
    int body = 0;
    // Unscrambles, then checks the header against the open product's name. Without a product,
    // model is null and the check fails.
    int rc = tdsp_scene_crypt(key, 0, plain, size);
    if (rc == 0)
        rc = tdsp_scene_check_header(plain, size, tdsp_state.product ? tdsp_state.product->name : nullptr,
                                     &body);
    if (rc == 0) {
        // Only the body after the header line goes to the device: size minus body bytes, starting
        // at body.
        rc = flow_runtime_download_withCB(tdsp_state.flow, file, 0, FILE_TYPE_OTHER, plain + body,
                                          size - body, tdsp_download_progress_cb);
    }
    // Freed before the read-back, which does not need the file.
    std::free(plain);
    if (rc < 0)
        return rc;
    tdsp_progress_phase.store(1);
    return tdsp_resync_after_change();
}

}  // namespace

extern "C" {

int tdsp_set_scene_key(const char* key) {
    TDSP_TRACE("\n\r");
    if (!validKey(key))
        return ERR_RANGE;
    std::lock_guard<std::mutex> lock(g_keyMutex);
    std::memcpy(g_key, key, TDSP_SCENE_KEY_SIZE);
    return 0;
}

// blocks is length rounded down to whole 16-byte blocks. For length 40 it is 32, and 8 tail bytes
// stay as they are. Any length under 16 returns 0 with data untouched.
int tdsp_scene_crypt(const uint8_t key[16], int encrypt, uint8_t* data, int length) {
    if (!key || length < 0 || (length > 0 && !data))
        return ERR_FAIL;
    int blocks = length - length % 16;
    if (blocks == 0)
        return 0;
    // A context of its own per call: nothing is shared between threads.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return ERR_FAIL;
    int out = 0;
    // Padding is off, so one update writes exactly blocks bytes over the input. ECB needs no IV,
    // hence the null pointer.
    int ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
             EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
             EVP_CipherUpdate(ctx, data, &out, data, blocks) == 1 && out == blocks;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? 0 : ERR_FAIL;
}

int tdsp_scene_check_header(const uint8_t* plain, int size, const char* model, int* body) {
    if (!plain || size < 1 || !model || !body)
        return ERR_FAIL;
    // The length limit holds before anything is copied: the line break must
    // come within the first 256 bytes.
    int end = 0;
    // end can reach 256 here, so a break at index 255 still passes and a header of up to 255
    // characters fits.
    while (end < size && end <= TDSP_SCENE_HEADER_MAX && !isBreak(plain[end]))
        ++end;
    if (end > TDSP_SCENE_HEADER_MAX || end >= size || !isBreak(plain[end]))
        return ERR_FAIL;  // no line break in reach: too long, or a file without a body
    // A NUL before the break cuts the header text short, but the body still starts after the
    // break. A leading break gives length 0 and fails.
    size_t textLength = strnlen(reinterpret_cast<const char*>(plain), static_cast<size_t>(end));
    if (textLength == 0)
        return ERR_FAIL;

    // 255 characters plus the terminator.
    char header[TDSP_SCENE_HEADER_MAX + 1];
    std::memcpy(header, plain, textLength);
    header[textLength] = 0;
    // Every ";" starts the next field, empty ones included.
    const char* fields[TDSP_SCENE_HEADER_FIELDS];
    int count = 0;
    char* piece = header;
    // Example: "a;b;c" gives 3 fields and "a;;c" gives 3 with an empty middle one. "a;b;c;" gives
    // 4 and fails below.
    while (true) {
        if (count == TDSP_SCENE_HEADER_FIELDS)
            return ERR_FAIL;
        fields[count++] = piece;
        char* sep = std::strchr(piece, ';');
        if (!sep)
            break;
        *sep = 0;
        piece = sep + 1;
    }
    // The second field is not checked. The first must match the fixed tag and the third the model
    // name exactly.
    if (count != 3 || std::strcmp(fields[0], "qorx") != 0 || std::strcmp(fields[2], model) != 0)
        return ERR_FAIL;

    int at = end;
    // Skips every CR and LF in a row, so "\r\n" and blank lines all stay out of the body.
    while (at < size && isBreak(plain[at]))
        ++at;
    *body = at;
    return 0;
}

int tdsp_client_scence_save(tSceneWriteFn write) {
    TDSP_TRACE("\n\r");
    // The save reports through the sync percentage, which sceneSave sets to done only on success.
    tdsp_progress_phase.store(1);
    tdsp_sync_percent.store(0);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    return sceneSave(kSceneFile, write);
}

int tdsp_client_wholeScence_save(tSceneWriteFn write) {
    TDSP_TRACE("\n\r");
    tdsp_progress_phase.store(1);
    tdsp_sync_percent.store(0);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    return sceneSave(kWholeSceneFile, write);
}

int tdsp_client_scence_load(const uint8_t* bytes, int size) {
    TDSP_TRACE("size[%d]\n\r", size);
    // The progress values are reset inside sceneLoad, after these checks.
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    return sceneLoad(kSceneFile, bytes, size);
}

int tdsp_client_wholeScence_load(const uint8_t* bytes, int size) {
    TDSP_TRACE("size[%d]\n\r", size);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    // The scene load leaves this check to sceneLoad, which also rejects negative sizes.
    if (!bytes || size == 0)
        return ERR_FAIL;
    return sceneLoad(kWholeSceneFile, bytes, size);
}

}  // extern "C"
