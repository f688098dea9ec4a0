// Cached system settings and the stand-alone queries that fill the cache.
#include "sonarith/product/car_audio/tdsp_sys.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/text.h"
#include "sonarith/product/car_audio/tdsp_output.h"

namespace {

// Upper bound on the items one reply is split into; the per-output parsers stage their values in
// arrays of this size.
constexpr int kMaxFields = 32;
// Size of every reply buffer, also passed to tdsp_prd_query as its capacity.
constexpr int kValueCap = 512;
// The subwoofer volume calls act only on channels whose spk_type equals this band, and the speaker
// read-back accepts bands 0..6.
constexpr int kSubwooferBand = 6;

// Input types run 1..6 inclusive; the input-volume calls and the input-source setter use this,
// while default and mix sources also allow 0.
bool validInputType(int intype) {
    return intype >= 1 && intype <= 6;
}

// dB + 60 truncated toward zero; held within int so that no value read from
// the device makes the conversion undefined.
int levelOf(float db) {
    // Example: -12.5 dB gives 47.5 and then 47; -60.7 dB gives -0.7 and then 0, since the cast
    // truncates toward zero.
    float shifted = db + 60.0f;
    // A NaN is the only value unequal to itself, so a NaN reading yields level 0.
    if (!(shifted == shifted))
        return 0;
    // 2147483520 is the largest float below 2^31, so a value at or beyond it saturates to INT_MAX
    // instead of overflowing the cast; the negative bound gives INT_MIN the same way.
    if (shifted >= 2147483520.0f)
        return INT_MAX;
    if (shifted <= -2147483520.0f)
        return INT_MIN;
    return static_cast<int>(shifted);
}

// The queries that carry one int. Values used as indices or codes have a range;
// a reply outside it is refused before it reaches the cache.
struct IntQuery {
    const char* name;
    const char* text;
    const char* key;
    // Member of tdsp_state that a reply passing the range check is written to.
    int tTdspState::*field;
    // When false, min and max are ignored and any parsed value is stored; when true, the range is
    // inclusive.
    bool ranged;
    int min;
    int max;
};

// Unranged: any threshold the device reports is cached.
constexpr IntQuery kNoisegate{
    "dev_sys_get_noisegate", "prefix=2;noisegt=", "noisegt", &tTdspState::noisegate, false, 0, 0};
constexpr IntQuery kDefaultSource{"dev_sys_get_default_source",
                                  "prefix=2;defaultInSrc=",
                                  "defaultInSrc",
                                  &tTdspState::default_source,
                                  true,
                                  0,
                                  6};
// The input source allows only 1..6, matching validInputType, while the default and mix sources
// also accept 0.
constexpr IntQuery kInputSource{
    "dev_sys_get_input_source", "prefix=2;inSrc=", "inSrc", &tTdspState::input_source, true, 1, 6};
constexpr IntQuery kMixSource{
    "dev_sys_get_mix_source", "prefix=2;mixSrc=", "mixSrc", &tTdspState::mix_source, true, 0, 6};
constexpr IntQuery kMainSrcDecay{"dev_sys_get_mainSource_attenuation",
                                 "prefix=2;mainSrcDecay=",
                                 "mainSrcDecay",
                                 &tTdspState::main_src_decay,
                                 false,
                                 0,
                                 0};
constexpr IntQuery kMusicEffect{
    "dev_sys_get_musicEffect", "prefix=2;musicEffect=", "musicEffect", &tTdspState::music_effect, true, 0, 5};
constexpr IntQuery kOutJoint{
    "dev_sys_get_outJoint", "prefix=0;outJoint=", "outJoint", &tTdspState::out_joint, true, 0, 2};
constexpr IntQuery kVoice{"dev_sys_get_voice", "prefix=0;voice=", "voice", &tTdspState::voice, true, 0, 10};

// The enable "&" count pairs of the power settings.
struct PairQuery {
    const char* name;
    const char* text;
    const char* key;
    // enable takes the number before '&', and value takes the number after it.
    int tTdspState::*enable;
    int tTdspState::*value;
};

constexpr PairQuery kStartup{"dev_sys_get_startupDelay", "prefix=0;startupDelay=", "startupDelay",
                             &tTdspState::startup_enable, &tTdspState::startup_seconds};
constexpr PairQuery kShutdown{"dev_sys_get_shutdownDelay", "prefix=0;shutdownDelay=", "shutdownDelay",
                              &tTdspState::shutdown_enable, &tTdspState::shutdown_seconds};
constexpr PairQuery kPowersave{"dev_sys_get_powersave", "prefix=0;powersave=", "powersave",
                               &tTdspState::powersave_enable, &tTdspState::powersave_seconds};

// Returns ERR_FAIL when the link is not open and ERR_NOT_CONNECTED when it is open but not
// connected; otherwise it returns tdsp_prd_query's result. Only a negative result is traced, with
// the query name and the line the macro passes in.
int devQuery(const char* name, int line, const char* text, const char* key, char* value) {
    if (!tdsp::isOpen()) {
        rvk_log_printf(4, "[%s] <%d>...tdsp not open\n\r", name, line);
        return ERR_FAIL;
    }
    // Not connected is returned without a trace, unlike not open.
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    int rc = tdsp_prd_query(text, key, value, kValueCap);
    if (rc < 0)
        rvk_log_printf(1, "{%s} [%s] <%d>...ret:%d\n\r", tdsp::kSrc, name, line, rc);
    return rc;
}

}  // namespace

// The common head of every stand-alone query: open, connected, sent. The
// value text lands in `value` (kValueCap bytes); the traces name the query.
#define TDSP_DEV_QUERY(name, text, key, value)                          \
    do {                                                                \
        int sent_ = devQuery((name), __LINE__, (text), (key), (value)); \
        if (sent_ < 0)                                                  \
            return sent_;                                               \
    } while (0)

namespace {

// Example: an input-source reply of "0" parses to 0, which is below min 1, so ERR_FORMAT is
// returned and the cached source keeps its earlier value.
int queryInt(const IntQuery& q) {
    char value[kValueCap];
    TDSP_DEV_QUERY(q.name, q.text, q.key, value);
    int v = sonarith::wordToInt(value);
    if (q.ranged && (v < q.min || v > q.max))
        return ERR_FORMAT;
    // The settings mutex is taken only for the store, after the range check, so a refused value
    // never reaches readers.
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.*q.field = v;
    return 0;
}

// Example: a startup-delay reply "1&30" sets startup_enable to 1 and startup_seconds to 30.
int queryPair(const PairQuery& q) {
    char value[kValueCap];
    TDSP_DEV_QUERY(q.name, q.text, q.key, value);
    const char* amp = std::strchr(value, '&');
    // A reply without '&' is not an error: 0 is returned and both cached members stay untouched.
    if (!amp)
        return 0;  // kept as it was
    tdsp_state.*q.enable = sonarith::wordToInt(value);
    tdsp_state.*q.value = sonarith::wordToInt(amp + 1);
    return 0;
}

// One "," item per output, each an int within [min, max].
int queryPerOutputInt(const char* name, const char* text, const char* key, int* target, int min, int max) {
    char value[kValueCap];
    TDSP_DEV_QUERY(name, text, key, value);
    char* fields[kMaxFields];
    // The reply must hold exactly one item per output, as tdsp::outputs() counts them; any other
    // count returns ERR_FORMAT with target untouched.
    int n = tdsp_split(value, ',', fields, kMaxFields);
    if (n != tdsp::outputs())
        return ERR_FORMAT;
    // Values are staged here and copied only after every item has passed the range check, so one
    // bad item leaves target untouched.
    int parsed[kMaxFields];
    for (int i = 0; i < n; ++i) {
        parsed[i] = sonarith::wordToInt(fields[i]);
        if (parsed[i] < min || parsed[i] > max)
            return ERR_FORMAT;
    }
    for (int i = 0; i < n; ++i)
        target[i] = parsed[i];
    return 0;
}

}  // namespace

// ---- stand-alone queries of the read-back ----

int dev_sys_get_noisegate(void) {
    // Exported: callers outside a read-back hold no entry of their own.
    tdsp::Entry entry;
    // An unusable entry returns ERR_FAIL before anything is sent.
    if (!entry.ok()) {
        RVK_PLOG(4, "tdsp not open\n\r");
        return ERR_FAIL;
    }
    TDSP_REFUSE_ON_RECEIVE_PATH();
    // The Step object lives until queryInt returns, so it spans the whole exchange.
    const tdsp::Step step;
    return queryInt(kNoisegate);
}
// Unlike dev_sys_get_noisegate, these wrappers take no entry of their own and go straight to the
// shared query.
int dev_sys_get_default_source(void) {
    return queryInt(kDefaultSource);
}
int dev_sys_get_input_source(void) {
    return queryInt(kInputSource);
}
int dev_sys_get_mix_source(void) {
    return queryInt(kMixSource);
}
int dev_sys_get_mainSource_attenuation(void) {
    return queryInt(kMainSrcDecay);
}
int dev_sys_get_musicEffect(void) {
    return queryInt(kMusicEffect);
}
int dev_sys_get_outJoint(void) {
    return queryInt(kOutJoint);
}
int dev_sys_get_voice(void) {
    return queryInt(kVoice);
}
int dev_sys_get_startupDelay(void) {
    return queryPair(kStartup);
}
int dev_sys_get_shutdownDelay(void) {
    return queryPair(kShutdown);
}
int dev_sys_get_powersave(void) {
    return queryPair(kPowersave);
}

int dev_sys_get_inupt_volume(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=2;inVol=", "inVol", value);
    char* fields[kMaxFields];
    // The reply needs exactly TDSP_INPUT_TYPES items; item i is stored in in_volume[i] with no
    // range check, and a wrong count stores nothing.
    if (tdsp_split(value, ',', fields, kMaxFields) != TDSP_INPUT_TYPES)
        return ERR_FORMAT;
    for (int i = 0; i < TDSP_INPUT_TYPES; ++i)
        tdsp_state.in_volume[i] = sonarith::wordToInt(fields[i]);
    return 0;
}

int dev_sys_get_main_volume(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=2;mainVol=", "mainVol", value);
    // Example: "-12.5&0" caches main_volume -12.5 and main_mute 0; without '&', ERR_FORMAT is
    // returned and both stay as they were.
    const char* amp = std::strchr(value, '&');
    if (!amp)
        return ERR_FORMAT;
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.main_volume = sonarith::wordToFloat(value);
    tdsp_state.main_mute = sonarith::wordToInt(amp + 1);
    return 0;
}

int dev_sys_get_output_speaker(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=2;speaker=", "speaker", value);
    char* fields[kMaxFields];
    int n = tdsp_split(value, ',', fields, kMaxFields);
    if (n != tdsp::outputs())
        return ERR_FORMAT;
    int position[kMaxFields];
    int band[kMaxFields];
    for (int i = 0; i < n; ++i) {
        // Each item reads "position&band"; for example, "2&6" is position 2 in the subwoofer band.
        const char* amp = std::strchr(fields[i], '&');
        if (!amp)
            return ERR_FORMAT;
        position[i] = sonarith::wordToInt(fields[i]);
        band[i] = sonarith::wordToInt(amp + 1);
        // Position must be 0..8 and band 0..6, inclusive; an item outside these, or one missing
        // '&', refuses the whole reply before either array is written.
        if (position[i] < 0 || position[i] > 8 || band[i] < 0 || band[i] > 6)
            return ERR_FORMAT;
    }
    for (int i = 0; i < n; ++i) {
        tdsp_state.spk_idx[i] = position[i];
        tdsp_state.spk_type[i] = band[i];
    }
    return 0;
}

int dev_sys_output_eqType(void) {
    // Each per-output EQ type must be 0 or 1, and a refusal stores nothing, as in
    // queryPerOutputInt.
    return queryPerOutputInt(__func__, "prefix=2;outEqType=", "outEqType", tdsp_state.eq_type, 0, 1);
}

int dev_sys_get_outphase(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=2;outphase=", "outphase", value);
    char* fields[kMaxFields];
    int n = tdsp_split(value, ',', fields, kMaxFields);
    // Only the count is checked; the phases are stored as parsed floats with no range.
    if (n != tdsp::outputs())
        return ERR_FORMAT;
    for (int i = 0; i < n; ++i)
        tdsp_state.phase[i] = sonarith::wordToFloat(fields[i]);
    return 0;
}

int dev_sys_get_tone(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=2;tone=", "tone", value);
    char* fields[kMaxFields];
    // The reply needs exactly three '&'-separated floats; any other count stores nothing.
    if (tdsp_split(value, '&', fields, kMaxFields) != 3)
        return ERR_FORMAT;
    for (int i = 0; i < 3; ++i)
        tdsp_state.tone[i] = sonarith::wordToFloat(fields[i]);
    return 0;
}

int dev_sys_get_carback(void) {
    char value[kValueCap];
    TDSP_DEV_QUERY(__func__, "prefix=0;carback=", "carback", value);
    char* fields[kMaxFields];
    // The reply needs three '&'-separated ints, stored in order as enable, type and value.
    if (tdsp_split(value, '&', fields, kMaxFields) != 3)
        return ERR_FORMAT;
    tdsp_state.carback_enable = sonarith::wordToInt(fields[0]);
    tdsp_state.carback_type = sonarith::wordToInt(fields[1]);
    tdsp_state.carback_value = sonarith::wordToInt(fields[2]);
    return 0;
}

int dev_sys_get_encyption(void) {
    char value[kValueCap];
    // The reply carries the lock password: the copy here goes with the call.
    sonarith::WipeOnExit wipeOnReturn(value, sizeof value);
    // The wipe guard is built before this macro, so the macro's early returns also clear the
    // buffer.
    TDSP_DEV_QUERY(__func__, "prefix=0;encrypt=", "encrypt", value);
    char* amp = std::strchr(value, '&');
    // A reply without '&' returns ERR_FAIL and leaves both lock and password unchanged.
    if (!amp)
        return ERR_FAIL;
    *amp = 0;
    // The '&' has just been replaced by a terminator, so only the lock text is parsed here.
    tdsp_state.lock = sonarith::wordToInt(value);
    // Copied, not formatted: see tdsp_encryption_set.
    size_t length = strnlen(amp + 1, TDSP_PASSWORD_MAX);
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    // length is at most TDSP_PASSWORD_MAX, and the terminator goes at that index; for example,
    // "1&abcd" caches lock 1 and password "abcd".
    std::memcpy(tdsp_state.password, amp + 1, length);
    tdsp_state.password[length] = 0;
    return 0;
}

// ---- cached settings ----

extern "C" {

// Reads only the cache; a null threshold gives ERR_RANGE.
int tdsp_dev_sys_get_noisegate(int* threshold) {
    TDSP_REQUIRE_OPEN_READ();
    if (!threshold)
        return ERR_RANGE;
    *threshold = tdsp_state.noisegate;
    TDSP_TRACE("threshold[%d]\n\r", *threshold);
    return 0;
}

// Example: threshold 15 sends "prefix=2;noisegt=15". The cache changes only if sendSetting returns
// a non-negative result, and an exception from the body goes to the SONARITH_C_CATCH(-1) handler.
int tdsp_dev_sys_set_noisegate(int threshold) try {
    TDSP_TRACE("threshold[%d]\n\r", threshold);
    TDSP_REQUIRE_OPEN();
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;noisegt=%d", threshold);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.noisegate = threshold;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_inupt_volume(int intype, int* volume) {
    TDSP_REQUIRE_OPEN_READ();
    // intype indexes in_volume directly, so a value outside 1..6 is refused before any access.
    if (!validInputType(intype)) {
        RVK_PLOG(1, "intype not allowed\n\r");
        return ERR_RANGE;
    }
    if (!volume)
        return ERR_RANGE;
    *volume = tdsp_state.in_volume[intype];
    TDSP_TRACE("intype[%d] vol[%d]\n\r", intype, *volume);
    return 0;
}

int tdsp_dev_sys_set_inupt_volume(int intype, int volume) try {
    TDSP_TRACE("intype[%d] vol[%d]\n\r", intype, volume);
    TDSP_REQUIRE_OPEN();
    if (!validInputType(intype)) {
        RVK_PLOG(1, "intype not allowed\n\r");
        return ERR_RANGE;
    }
    // Clamped rather than refused: -5 becomes 0 and 70 becomes 50, and the clamped value is what
    // gets sent and cached.
    volume = volume < 0 ? 0 : volume > 50 ? 50 : volume;
    char text[64];
    // Example: intype 3 with volume 70 sends "prefix=2;inVol=3&50".
    std::snprintf(text, sizeof text, "prefix=2;inVol=%d&%d", intype, volume);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.in_volume[intype] = volume;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_default_source(int* intype) {
    TDSP_REQUIRE_OPEN_READ();
    if (!intype)
        return ERR_RANGE;
    *intype = tdsp_state.default_source;
    TDSP_TRACE("intype:%d\n\r", *intype);
    return 0;
}

int tdsp_dev_sys_set_default_source(int intype) try {
    TDSP_TRACE("intype:%d\n\r", intype);
    TDSP_REQUIRE_OPEN();
    // Uses the same 0..6 range as the default-source read-back.
    if (intype < 0 || intype > 6)
        return ERR_RANGE;
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;defaultInSrc=%d", intype);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.default_source = intype;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_input_source(int* intype) {
    TDSP_REQUIRE_ENTRY();  // the settings mutex guards the source alone
    if (!intype)
        return ERR_RANGE;
    {
        // Read under the settings mutex because device reports can change the source while the
        // caller runs.
        std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
        *intype = tdsp_state.input_source;
    }
    TDSP_TRACE("intype:%d\n\r", *intype);
    return 0;
}

int tdsp_dev_sys_set_input_source(int intype) try {
    TDSP_TRACE("intype[%d]\n\r", intype);
    TDSP_REQUIRE_OPEN();
    if (!validInputType(intype))
        return ERR_RANGE;
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;inSrc=%d", intype);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    // The store takes the settings mutex to match the locked reader.
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.input_source = intype;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_mix_source(int* intype) {
    TDSP_REQUIRE_OPEN_READ();
    if (!intype)
        return ERR_RANGE;
    *intype = tdsp_state.mix_source;
    TDSP_TRACE("intype:%d\n\r", *intype);
    return 0;
}

int tdsp_dev_sys_set_mix_source(int intype) try {
    TDSP_TRACE("intype:%d\n\r", intype);
    TDSP_REQUIRE_OPEN();
    // Uses the same 0..6 range as the mix-source read-back.
    if (intype < 0 || intype > 6)
        return ERR_RANGE;
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;mixSrc=%d", intype);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.mix_source = intype;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_mainSource_attenuation(int* percent) {
    TDSP_REQUIRE_OPEN_READ();
    if (!percent)
        return ERR_RANGE;
    *percent = tdsp_state.main_src_decay;
    TDSP_TRACE("percent[%d]\n\r", *percent);
    return 0;
}

int tdsp_dev_sys_set_mainSource_attenuation(int percent) try {
    TDSP_TRACE("percent[%d]\n\r", percent);
    TDSP_REQUIRE_OPEN();
    // No range check: any percent is sent and, if the send succeeds, cached.
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;mainSrcDecay=%d", percent);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.main_src_decay = percent;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_main_volume(float* volumeDb, int* mute) {
    TDSP_REQUIRE_ENTRY();  // the settings mutex guards the volume and mute alone
    if (!volumeDb || !mute)
        return ERR_RANGE;
    {
        // Both values are copied under one lock, so volume and mute come from the same update.
        std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
        *volumeDb = tdsp_state.main_volume;
        *mute = tdsp_state.main_mute;
    }
    TDSP_TRACE("voldB/mute [%g/%d]\n\r", static_cast<double>(*volumeDb), *mute);
    return 0;
}

int tdsp_dev_sys_set_main_volume(float volumeDb, int mute) try {
    TDSP_TRACE("voldB/mute [%g/%d]\n\r", static_cast<double>(volumeDb), mute);
    TDSP_REQUIRE_OPEN();
    // The command is built as a std::string: formatG's text for the dB value, then '&' and the
    // mute number.
    int rc =
        tdsp::sendSetting("prefix=2;mainVol=" + sonarith::formatG(volumeDb) + "&" + std::to_string(mute));
    if (rc < 0)
        return rc;
    // Volume and mute are stored together under the mutex, and only after the device took the
    // setting.
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.main_volume = volumeDb;
    tdsp_state.main_mute = mute;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_main_volume_linear(int* level, int* mute) {
    TDSP_REQUIRE_ENTRY();  // as tdsp_dev_sys_get_main_volume
    if (!level || !mute)
        return ERR_RANGE;
    // Example: a cached -20 dB gives level 40, and -75 dB gives -15, because this getter does not
    // clamp.
    float db;
    int muted;
    {
        // The values are copied under the lock and converted only after it is released.
        std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
        db = tdsp_state.main_volume;
        muted = tdsp_state.main_mute;
    }
    TDSP_TRACE("voldB/mute [%g/%d]\n\r", static_cast<double>(db), muted);
    *level = levelOf(db);
    *mute = muted;
    return 0;
}

int tdsp_dev_sys_set_main_volume_linear(int level, int mute) try {
    // Level 40 becomes -20 dB; there is no clamp, so level 100 asks for +40 dB. The send and the
    // cache update are done by the dB setter.
    return tdsp_dev_sys_set_main_volume(static_cast<float>(level) - 60.0f, mute);
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_set_subwoofer_volume_linear(int level, int mute) {
    TDSP_TRACE("voldB/mute [%d/%d]\n\r", level, mute);
    TDSP_REQUIRE_OPEN();
    // Example: level 75 gives 0 dB, -3 gives -60 dB, and 25 gives -35 dB.
    float db = level > 60 ? 0.0f : level < 0 ? -60.0f : static_cast<float>(level - 60);
    // With no subwoofer channel the loop does nothing and 0 is returned; otherwise the last
    // channel's non-negative result is returned.
    int rc = 0;
    for (int ch = 0; ch < tdsp::outputs(); ++ch) {
        if (tdsp_state.spk_type[ch] != kSubwooferBand)
            continue;
        // Each subwoofer channel gets its own gain command; the first failure returns at once, and
        // channels already set keep their new gain.
        rc = tdsp_audio_output_gain_set_gain(ch, db, mute);
        if (rc < 0)
            return rc;
    }
    return rc;
}

int tdsp_dev_sys_get_subwoofer_volume_linear(int* level, int* mute) {
    TDSP_REQUIRE_OPEN_READ();
    if (!level || !mute)
        return ERR_RANGE;
    *level = 0;
    *mute = 0;
    // Only the first channel in the subwoofer band is read; the loop breaks after it.
    for (int ch = 0; ch < tdsp::outputs(); ++ch) {
        if (tdsp_state.spk_type[ch] != kSubwooferBand)
            continue;
        int phase = 0;
        float db = 0.0f;
        int m = 0;
        // A failed gain read returns ERR_FAIL, with both outputs already set to 0.
        if (tdsp_audio_output_gain_get(ch, &phase, &db, &m) < 0)
            return ERR_FAIL;
        // Anything below -60 dB, and NaN, reads as -60 dB, so the level is never negative; gains
        // above 0 dB still give levels above 60.
        if (!(db >= -60.0f))
            db = -60.0f;
        *level = levelOf(db);
        *mute = m;
        break;
    }
    TDSP_TRACE("voldB/mute [%d/%d]\n\r", *level, *mute);
    return 0;
}

int tdsp_dev_sys_get_startup_delay(int* enable, int* delay) {
    TDSP_REQUIRE_OPEN_READ();
    if (!enable || !delay)
        return ERR_RANGE;
    *enable = tdsp_state.startup_enable;
    *delay = tdsp_state.startup_seconds;
    TDSP_TRACE("dev startup delay, enable/seconds[%d/%d]\n\r", *enable, *delay);
    return 0;
}

int tdsp_dev_sys_set_startup_delay(int enable, int delay) try {
    TDSP_TRACE("dev startup delay:enable/seconds [%d/%d]\n\r", enable, delay);
    TDSP_REQUIRE_OPEN();
    char text[64];
    // Example: enable 1 and delay 30 send "prefix=0;startupDelay=1&30"; neither value is
    // range-checked.
    std::snprintf(text, sizeof text, "prefix=0;startupDelay=%d&%d", enable, delay);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.startup_enable = enable;
    tdsp_state.startup_seconds = delay;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_shutdown_delay(int* enable, int* delay) {
    TDSP_REQUIRE_OPEN_READ();
    if (!enable || !delay)
        return ERR_RANGE;
    *enable = tdsp_state.shutdown_enable;
    *delay = tdsp_state.shutdown_seconds;
    TDSP_TRACE("##dev shutdown delay, enable/seconds[%d/%d]\n\r", *enable, *delay);
    return 0;
}

int tdsp_dev_sys_set_shutdown_delay(int enable, int delay) try {
    TDSP_TRACE("##dev shutdown delay:enable/seconds [%d/%d]\n\r", enable, delay);
    TDSP_REQUIRE_OPEN();
    char text[64];
    // Uses the same "enable&delay" layout as the startup delay; the cache keeps the pair only
    // after a successful send.
    std::snprintf(text, sizeof text, "prefix=0;shutdownDelay=%d&%d", enable, delay);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.shutdown_enable = enable;
    tdsp_state.shutdown_seconds = delay;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_dev_sys_get_powersave(int* enable, int* seconds) {
    TDSP_REQUIRE_OPEN_READ();
    if (!enable || !seconds)
        return ERR_RANGE;
    *enable = tdsp_state.powersave_enable;
    *seconds = tdsp_state.powersave_seconds;
    TDSP_TRACE("##dev power-save delay, enable/seconds[%d/%d]\n\r", *enable, *seconds);
    return 0;
}

int tdsp_dev_sys_set_powersave(int enable, int seconds) try {
    TDSP_TRACE("##dev power-save delay:enable/seconds [%d/%d]\n\r", enable, seconds);
    TDSP_REQUIRE_OPEN();
    char text[64];
    // Seconds go after '&' as in the other enable pairs, and neither value is range-checked.
    std::snprintf(text, sizeof text, "prefix=0;powersave=%d&%d", enable, seconds);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.powersave_enable = enable;
    tdsp_state.powersave_seconds = seconds;
    return 0;
}
SONARITH_C_CATCH(-1)

}  // extern "C"
