// Device presets.
#include "sonarith/product/car_audio/tdsp_preset.h"

#include <cstdio>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/text.h"

namespace {

constexpr int kReplyCap = 512;
// What a processor that is not linked would answer: six empty names.
constexpr const char* kOfflineList = ";;;;;";

// The names reach a caller through slots of its own thread: a list read on
// another thread (the worker's read-back) never rewrites them while the caller
// reads them. They stay valid until this thread's next list read.
thread_local char t_names[TDSP_PRESET_SLOTS][TDSP_PRESET_NAME_MAX + 1];

bool validId(int id) {
    return id >= 0 && id < TDSP_PRESET_SLOTS;
}

// The name travels inside "id&name" of a command: anything that would end the
// field, the item or the command is refused, as is a name the slots cannot hold.
bool validName(const char* name) {
    if (!name)
        return false;
    size_t length = std::strlen(name);
    if (length > TDSP_PRESET_NAME_MAX)
        return false;
    return std::strpbrk(name, ";&=,\r\n") == nullptr;
}

// Copies at most 36 bytes of piece into slot, never ending inside a UTF-8
// character.
void storeName(char* slot, const char* piece, size_t length) {
    if (length > TDSP_PRESET_NAME_MAX) {
        length = TDSP_PRESET_NAME_MAX;
        while (length > 0 && (static_cast<unsigned char>(piece[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(slot, piece, length);
    slot[length] = 0;
}

int sendIdCommand(const char* key, int id) {
    char text[64];
    std::snprintf(text, sizeof text, "prefix=1;%s=%d", key, id);
    return tdsp_prd_set(text);
}

int sendNameCommand(const char* key, int id, const char* name) {
    char text[96];
    std::snprintf(text, sizeof text, "prefix=1;%s=%d&%s", key, id, name);
    return tdsp_prd_set(text);
}

}  // namespace

extern "C" {

int tdsp_dev_get_preset_list(char** names) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN();
    char value[kReplyCap];
    if (tdsp::isConnected()) {
        int rc = tdsp_prd_query("prefix=1;presetList=", "presetList", value, sizeof value);
        if (rc < 0)
            return rc;  // the stored list stays as it was
    } else {
        std::snprintf(value, sizeof value, "%s", kOfflineList);
    }

    // Empty names are kept: every ";" starts the next one.
    int count = 0;
    const char* piece = value;
    while (count < TDSP_PRESET_SLOTS) {
        const char* end = std::strchr(piece, ';');
        size_t length = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
        storeName(tdsp_state.preset_names[count], piece, length);
        ++count;
        if (!end)
            break;
        piece = end + 1;
    }
    tdsp_state.preset_count = count;
    if (names) {
        for (int j = 0; j < count; ++j) {
            if (!names[j])
                continue;
            std::memcpy(t_names[j], tdsp_state.preset_names[j], sizeof t_names[j]);
            names[j] = t_names[j];
        }
    }
    return count;
}

int tdsp_dev_get_current_preset(void) {
    TDSP_REQUIRE_OPEN();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char value[kReplyCap];
    int rc = tdsp_prd_query("prefix=1;presetCur=", "presetCur", value, sizeof value);
    if (rc < 0)
        return rc;
    int id = sonarith::wordToInt(value);
    TDSP_TRACE("id:%d\n\r", id);
    if (!validId(id))
        return ERR_FORMAT;
    tdsp_state.preset_cur = id;
    return id;
}

int tdsp_dev_preset_save(int id, const char* name) {
    TDSP_TRACE("id[%d] name[%s]\n\r", id, name ? name : "");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!validId(id) || !validName(name))
        return ERR_RANGE;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    return sendNameCommand("presetSave", id, name);
}

int tdsp_dev_preset_del(int id) {
    TDSP_TRACE("id[%d]\n\r", id);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!validId(id))
        return ERR_RANGE;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    return sendIdCommand("presetDel", id);
}

int tdsp_dev_preset_rename(int id, const char* name) {
    TDSP_TRACE("id[%d] name[%s]\n\r", id, name ? name : "");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!validId(id) || !validName(name))
        return ERR_RANGE;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    return sendNameCommand("presetRename", id, name);
}

}  // extern "C"
