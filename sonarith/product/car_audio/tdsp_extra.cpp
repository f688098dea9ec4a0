// Steering-wheel keys, Wi-Fi, USB stick, vocal enhancement and the data lock.
// Passwords never reach the log: traces show a mask in their place.
#include "sonarith/product/car_audio/tdsp_extra.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/text.h"

namespace {

constexpr int kValueCap = 512;
// kValueCap bounds each reply text and is passed as its cap; kMaxItems bounds how many
// comma-separated words one SWC reply is split into.
constexpr int kMaxItems = 32;
// Traced in place of any non-null password.
constexpr const char* kMask = "******";

// Items are unsigned 32-bit words; anything beyond that range is held at its
// end, so no text can wrap into a small function index.
uint32_t packedOf(const char* text) {
    // strtoll stops at the first non-digit and gives 0 for text with no number, which unpacks to
    // function 0.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > static_cast<long long>(UINT32_MAX))
        v = UINT32_MAX;
    // A negative number becomes UINT32_MAX, whose top byte 255 makes unpack refuse it.
    if (v < 0)
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// False for a function index the processor does not have.
bool unpack(uint32_t packed, tSwcFunc& f) {
    // Example: 0x01234567 unpacks to func 1, state 2, value 3, code 0x4567. Only func is
    // range-checked; the other fields come straight from their bits.
    f.func = static_cast<int>(packed >> 24);
    f.state = static_cast<int>((packed >> 20) & 0xF);
    f.value = static_cast<int>((packed >> 16) & 0xF);
    f.code = static_cast<int>(packed & 0xFFFF);
    return f.func < TDSP_SWC_FUNCS;
}

// One "swc" query into value, which must hold kValueCap bytes; a negative result is logged with
// the caller's name and line and passed back unchanged.
int swcQuery(const char* caller, int line, const char* text, char* value) {
    int rc = tdsp_prd_query(text, "swc", value, kValueCap);
    if (rc < 0)
        rvk_log_printf(1, "{%s} [%s] <%d>...ret:%d\n\r", tdsp::kSrc, caller, line, rc);
    return rc;
}

// Characters that would end a field or an item of the command text.
bool hasSeparator(const char* text) {
    // Used on names and passwords before they are pasted into a "key=value" command, where such a
    // character would split or end a field.
    return std::strpbrk(text, "\n;&=") != nullptr;
}

}  // namespace

// Takes tdsp_settings_mutex, so a caller already holding it would deadlock; tdsp_encryption_set
// releases it before calling.
void tdsp_encryption_forget(void) {
    // The good-bye and the heartbeat forget it without waiting for a step.
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    sonarith::wipe(tdsp_state.password, sizeof tdsp_state.password);
}

extern "C" {

int tdsp_swc_get_all(tSwcFunc* funcs) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!funcs)
        return ERR_FAIL;
    // Zeroed before any other check, so a not-connected or failed call still leaves funcs all
    // zero.
    std::memset(funcs, 0, sizeof(tSwcFunc) * TDSP_SWC_FUNCS);
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char value[kValueCap];
    int rc = swcQuery(__func__, __LINE__, "prefix=0;swc=all", value);
    if (rc < 0)
        return rc;
    char* items[kMaxItems];
    // The reply is a comma-separated list of packed words; at most kMaxItems of them are taken.
    int n = tdsp_split(value, ',', items, kMaxItems);
    // Gathered here and copied out only when every word unpacked, so a malformed reply leaves
    // funcs zeroed rather than half filled; a function the reply omits stays zero and a repeated
    // index keeps its last word.
    tSwcFunc parsed[TDSP_SWC_FUNCS] = {};
    for (int i = 0; i < n; ++i) {
        tSwcFunc f;
        if (!unpack(packedOf(items[i]), f)) {
            rvk_log_printf(1, "wrong swc func\n\r");
            return ERR_FORMAT;
        }
        parsed[f.func] = f;
    }
    std::memcpy(funcs, parsed, sizeof parsed);
    return 0;
}

int tdsp_swc_getFunc(int func, tSwcFunc* out) {
    TDSP_TRACE("func[%d]\n\r", func);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!out)
        return ERR_FAIL;
    char text[48];
    std::snprintf(text, sizeof text, "prefix=0;swc=%d", func);
    char value[kValueCap];
    int rc = swcQuery(__func__, __LINE__, text, value);
    if (rc < 0)
        return rc;
    tSwcFunc f;
    // The whole reply is one packed word.
    if (!unpack(packedOf(value), f)) {
        rvk_log_printf(1, "wrong swc func\n\r");
        return ERR_FORMAT;
    }
    *out = f;
    return 0;
}

int tdsp_swc_setFunc(int func, int mode, int value) {
    TDSP_TRACE("func[%d] mode[%d] value[%d]\n\r", func, mode, value);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (mode < 0 || mode > 1)
        return ERR_FAIL;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char text[80];
    // The device takes mode first, then function, then value: mode 1, func 3, value 5 gives
    // "prefix=0;swc=1&3&5".
    std::snprintf(text, sizeof text, "prefix=0;swc=%d&%d&%d", mode, func, value);
    return tdsp_prd_set(text);
}

int tdsp_swc_set(int mode) {
    TDSP_TRACE("mode[%d]\n\r", mode);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (mode < 2 || mode > 4)
        return ERR_FAIL;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char text[48];
    // Learning modes carry zero for function and value.
    std::snprintf(text, sizeof text, "prefix=0;swc=%d&%d&%d", mode, 0, 0);
    return tdsp_prd_set(text);
}

// A function-try-block: an exception while building the string is handed to SONARITH_C_CATCH with
// -1.
int tdsp_set_wifiap(const char* name, const char* password) try {
    // A name that would shift the fields is not shown either.
    TDSP_TRACE("ssid[%s] pwd[%s]\n\r",
               !name                ? "(null)"
               : hasSeparator(name) ? "(refused)"
                                    : name,
               password ? kMask : "(null)");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!name)
        return ERR_FORMAT;
    if (hasSeparator(name) || (password && hasSeparator(password)))
        return ERR_RANGE;
    // A line break separates name from password, which is why one is refused inside either.
    std::string text = std::string("prefix=0;wifiap=") + name + "\n" + (password ? password : "");
    // The prefix "prefix=0;wifiap=" takes 16 of the TDSP_WIFI_TEXT_MAX characters; a 10-character
    // name and 8-character password make 35. An overlong text is not sent but is still wiped
    // below.
    int rc = text.size() <= TDSP_WIFI_TEXT_MAX ? tdsp_prd_set(text.c_str()) : ERR_RANGE;
    // Wiped whatever the result, before the string frees its buffer.
    sonarith::wipe(text.data(), text.size());
    return rc;
}
SONARITH_C_CATCH(-1)

int tdsp_check_wifiap(int* state, int* rssi) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN_UNLOCKED();
    char value[kValueCap];
    // The reply is "state&rssi"; "1&-60" gives state 1 and rssi -60.
    int rc = tdsp_prd_query("prefix=0;wifinet=", "wifinet", value, kValueCap);
    if (rc < 0) {
        RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
        return rc;
    }
    const char* amp = std::strchr(value, '&');
    if (!amp)
        return ERR_FORMAT;
    // Out-pointers are written only after the reply parsed.
    int s = sonarith::wordToInt(value);
    int r = sonarith::wordToInt(amp + 1);
    if (state)
        *state = s;
    if (rssi)
        *rssi = r;
    rvk_log_printf(3, "wifinet:%d,RSSI:%d\n\n\r", s, r);
    return 0;
}

int tdsp_get_udisk(void) {
    // Atomic read of the value reportUdisk stores; no entry or open check is made.
    return tdsp_udisk_state.load();
}

int tdsp_voiceEnhance_get(int* level) {
    // Cache only; nothing is asked of the device.
    TDSP_REQUIRE_OPEN_READ();
    if (level)
        *level = tdsp_state.voice;
    TDSP_TRACE("voice enhance level [%d]\n\r", tdsp_state.voice);
    return 0;
}

int tdsp_voiceEnhance_set(int level) {
    TDSP_TRACE("voice enhance level [%d]\n\r", level);
    TDSP_REQUIRE_OPEN();
    char text[48];
    std::snprintf(text, sizeof text, "prefix=0;voice=%d", level);
    // The cache follows only a setting sendSetting accepted; a failure keeps the old level.
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.voice = level;
    return 0;
}

int tdsp_encryption_get(int* enable) {
    TDSP_REQUIRE_OPEN_READ();
    if (enable)
        *enable = tdsp_state.lock;
    TDSP_TRACE("encrtption enable [%d]\n\r", tdsp_state.lock);
    return 0;
}

int tdsp_encryption_set(const char* password, int enable) {
    TDSP_TRACE("encryption [%d]\n\r", enable);
    TDSP_REQUIRE_OPEN();
    // Checked before the connection, so a bad password gives -7 even with no link.
    if (!password || !password[0] || std::strlen(password) > TDSP_PASSWORD_MAX || hasSeparator(password))
        return ERR_NOT_ALLOWED;
    // Only the processor holds the lock; a flag set here alone would protect nothing.
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    // The password is copied, never formatted: the formatter's own stack
    // buffers would keep a copy that nothing wipes.
    char text[48];
    // n is where the password goes; enable 1 gives the 19-character prefix "prefix=0;encrypt=1&".
    int n = std::snprintf(text, sizeof text, "prefix=0;encrypt=%d&", enable);
    size_t length = std::strlen(password);
    // length + 1 copies the terminating NUL too.
    std::memcpy(text + n, password, length + 1);
    int rc = tdsp_prd_set(text);
    // All 48 bytes are wiped, whether the send worked or not.
    sonarith::wipe(text, sizeof text);
    if (rc < 0)
        return rc;
    // The cache changes only after the device took the command.
    std::unique_lock<std::mutex> lock(tdsp_settings_mutex);
    if (enable) {
        // Locking stores the flag and the password that a later unlock must match.
        tdsp_state.lock = enable;
        std::memcpy(tdsp_state.password, password, length + 1);
        return 0;
    }
    // A different password than the cached one returns -7 and leaves the cached lock and password
    // as they were; with no cached password any password clears the cache.
    if (tdsp_state.lock == 1 && tdsp_state.password[0] && std::strcmp(password, tdsp_state.password) != 0)
        return ERR_NOT_ALLOWED;
    tdsp_state.lock = 0;
    // Released first because tdsp_encryption_forget takes the same non-recursive mutex.
    lock.unlock();
    tdsp_encryption_forget();
    return 0;
}

}  // extern "C"
