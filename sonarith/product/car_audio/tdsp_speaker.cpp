// Speaker roles, music effects, tone and reverse gear. Each setter sends its
// text command first while connected; a refusal is handed back and nothing
// changes, so the cache and the records always say what the processor holds.
#include "sonarith/product/car_audio/tdsp_speaker.h"

#include <cstdio>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/text.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"

namespace {

// Positions 0..8 and bands 0..6, the same ranges tdsp_xover_default accepts.
constexpr int kMaxPosition = 8;
constexpr int kMaxBand = 6;
constexpr int kEffects = 6;
// Effects go to the equaliser records of outputs 1 to 4, named Out1_PEQ to Out4_PEQ.
constexpr int kEffectOutputs = 4;
constexpr float kToneLimitDb = 12.0f;

// Index j is band j of a 31-band equaliser. The 15-band table plays the same role for 15-band
// models.
constexpr float kCentres31[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                                  250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                                  3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
constexpr float kCentres15[15] = {32,   50,   80,   126,  200,  318,   504,  800,
                                  1270, 2016, 3200, 5080, 8064, 12800, 20320};
// One Q for every band of an effect, chosen by the model's band count.
constexpr float kEffectQ31 = 4.32f;
constexpr float kEffectQ15 = 2.145f;

// The 31-band effects differ from flat only at these centres; every other band
// is 0 dB. The 15-band effects are all flat.
constexpr float kEffectCentres[12] = {40, 63, 125, 630, 800, 1250, 2000, 5000, 6300, 8000, 12500, 16000};
// Rows are effects and columns follow kEffectCentres. Row 0 is all zero, so effect 0 leaves every
// band off.
constexpr float kEffectGains[kEffects][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {3, 6, 2.5f, 0, -1, 0, -2, 0, 0, 1, 3, 2},
    {3, 4, 0, 0, -1, -1, -1.5f, 0, 0, 0, 5, 3.5f}, {2, 4, 3, 1, -1, -1, -1.5f, 2, 3, 0, 5, 3},
    {2, 4, 2, 0, 1, 2, -2, 2, 2, 0, 4, 3.5f},      {3.5f, 5, 1.5f, 0, -1, -2, -2.5f, 0, 3, 1, 4.5f, 3},
};

// Band j of an effect; a band is on exactly where it changes the sound.
tBqfBand effectBand(int effect, int bands, int j) {
    // Zero-initialised, so the 15-band path returns with gain 0 and enable 0.
    tBqfBand b{};
    b.type = BQF_PEAK;
    if (bands == 15) {
        b.Q = kEffectQ15;
        b.freq_Hz = kCentres15[j];
        return b;
    }
    b.Q = kEffectQ31;
    b.freq_Hz = kCentres31[j];
    // The exact float comparison works because both tables hold the same literals. Example: effect
    // 1, j = 3 gives 40 Hz, which matches c = 0, so gain is 3 and the band is on.
    for (int c = 0; c < 12; ++c)
        if (kEffectCentres[c] == b.freq_Hz)
            b.gain_dB = kEffectGains[effect][c];
    b.enable = b.gain_dB != 0.0f ? 1 : 0;
    return b;
}

bool validRole(int position, int band) {
    return position >= 0 && position <= kMaxPosition && band >= 0 && band <= kMaxBand;
}

// The role's crossovers, sent with the nodes; the result is the low-pass one.
int applyRoleCrossovers(int channel, const tXoverDefault& d) {
    // If the high-pass is refused, the low-pass is not sent.
    int rc = tdsp_audio_output_hpf_set(channel, d.hpf_enable, d.hpf_func, d.hpf_freq, d.hpf_slope);
    if (rc < 0)
        return rc;
    return tdsp_audio_output_lpf_set(channel, d.lpf_enable, d.lpf_func, d.lpf_freq, d.lpf_slope);
}

// Both speaker setters. The processor is told first: it sets its own
// crossovers with the role, and a refused role leaves ours as they were.
int setRole(const char* caller, int channel, int position, int band, const int* third,
            const std::string& text) {
    // Nothing is sent for a bad channel or role.
    if (!tdsp::validOutput(channel) || !validRole(position, band))
        return ERR_FAIL;
    if (tdsp_state.out_joint != 0) {
        rvk_log_printf(1, "[%s] <%d>...not allow to set speaker when output Joint\n\r", caller, __LINE__);
        return ERR_NOT_ALLOWED;
    }
    // The defaults are looked up before the command is sent, so a role without defaults sends
    // nothing.
    const tXoverDefault* d = tdsp_xover_default(position, band);
    if (!d)
        return ERR_FAIL;
    // A refusal returns here, before the cache changes.
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.spk_idx[channel] = position;
    tdsp_state.spk_type[channel] = band;
    // Only the v2 setter passes third; the plain setter leaves spk_third as it was.
    if (third)
        tdsp_state.spk_third[channel] = *third;
    return applyRoleCrossovers(channel, *d);
}

// Reset and clear: the processor resets its own crossovers, so ours are only
// written into the records.
int setAllRoles(const char* text, bool factory) {
    // While not connected, the records are still reset without a command. A refusal while
    // connected leaves everything unchanged.
    if (tdsp::isConnected()) {
        int rc = tdsp_prd_set(text);
        if (rc < 0)
            return rc;
    }
    const tProductDef* p = tdsp_state.product;
    int rc = 0;
    // Bounded by both the model's output count and the array size.
    for (int k = 0; k < tdsp::outputs() && k < TDSP_MAX_OUTPUTS; ++k) {
        // Reset takes each output's factory role from the product; clear sets position 0 and band
        // 0 everywhere.
        int position = factory ? p->spk_idx[k] : 0;
        int band = factory ? p->spk_type[k] : 0;
        tdsp_state.spk_idx[k] = position;
        tdsp_state.spk_type[k] = band;
        const tXoverDefault* d = tdsp_xover_default(position, band);
        if (!d)
            return ERR_FAIL;
        // The offline setters only write the records, since the processor sets its own crossovers
        // for these commands.
        rc = tdsp_audio_output_hpf_set_offline(k, d->hpf_enable, d->hpf_func, d->hpf_freq, d->hpf_slope);
        if (rc < 0)
            return rc;
        rc = tdsp_audio_output_lpf_set_offline(k, d->lpf_enable, d->lpf_func, d->lpf_freq, d->lpf_slope);
        if (rc < 0)
            return rc;
    }
    // The last low-pass result, or 0 when there are no outputs.
    return rc;
}

tPeqParam* effectRecord(int output, int bands) {
    char name[FLOW_NAME_SIZE];
    // Example: output 2 gives "Out3_PEQ".
    std::snprintf(name, sizeof name, "Out%d_PEQ", output + 1);
    tFlowNode* node = tdsp_find_node(name);
    auto* peq = node ? static_cast<tPeqParam*>(node->module.param) : nullptr;
    // A record with fewer bands than the effect cannot take it.
    if (!peq || !peq->bands || peq->band_count < bands)
        return nullptr;
    return peq;
}

}  // namespace

extern "C" {

// Null output pointers are skipped; a bad channel gives -6.
int tdsp_audio_output_speaker_get(int channel, int* position, int* band) {
    TDSP_REQUIRE_OPEN_READ();
    if (!tdsp::validOutput(channel))
        return ERR_RANGE;
    if (position)
        *position = tdsp_state.spk_idx[channel];
    if (band)
        *band = tdsp_state.spk_type[channel];
    TDSP_TRACE("ch[%d] idx[%d] type[%d]\n\r", channel, tdsp_state.spk_idx[channel],
               tdsp_state.spk_type[channel]);
    return 0;
}

// A function-try-block, so an exception from building or sending the text ends in
// SONARITH_C_CATCH(-1).
int tdsp_audio_output_speaker_set(int channel, int position, int band) try {
    TDSP_TRACE("ch[%d] idx[%d] type[%d]\n\r", channel, position, band);
    TDSP_REQUIRE_OPEN();
    char text[64];
    std::snprintf(text, sizeof text, "prefix=2;speaker=%d&%d&%d", channel, position, band);
    // No third value, so setRole keeps spk_third unchanged.
    return setRole(__func__, channel, position, band, nullptr, text);
}
SONARITH_C_CATCH(-1)

int tdsp_audio_output_speaker_get_v2(int channel, int* position, int* band, int* third) {
    TDSP_REQUIRE_OPEN_READ();
    if (!tdsp::validOutput(channel))
        return ERR_RANGE;
    if (position)
        *position = tdsp_state.spk_idx[channel];
    if (band)
        *band = tdsp_state.spk_type[channel];
    if (third)
        *third = tdsp_state.spk_third[channel];
    TDSP_TRACE("ch[%d] idx[%d] type[%d]\n\r", channel, tdsp_state.spk_idx[channel],
               tdsp_state.spk_type[channel]);
    return 0;
}

int tdsp_audio_output_speaker_set_v2(int channel, int position, int band, int third) try {
    TDSP_TRACE("ch[%d] idx[%d] type[%d]\n\r", channel, position, band);
    TDSP_REQUIRE_OPEN();
    char text[80];
    std::snprintf(text, sizeof text, "prefix=2;speakerV2=%d&%d&%d&%d", channel, position, band, third);
    return setRole(__func__, channel, position, band, &third, text);
}
SONARITH_C_CATCH(-1)

int tdsp_audio_output_speaker_reset(void) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN();
    // true picks each output's factory role.
    return setAllRoles("prefix=2;speakerReset=", true);
}

int tdsp_audio_output_speaker_clear(void) {
    TDSP_TRACE("\n\r");
    TDSP_REQUIRE_OPEN();
    return setAllRoles("prefix=2;speakerClear=", false);
}

int tdsp_audio_music_effect_set(int effect) try {
    TDSP_TRACE("type[%d]\n\r", effect);
    TDSP_REQUIRE_OPEN();
    // Effects 0 to 5; anything else gives -6.
    if (effect < 0 || effect >= kEffects)
        return ERR_RANGE;
    char text[48];
    std::snprintf(text, sizeof text, "prefix=2;musicEffect=%d", effect);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.music_effect = effect;
    // Only 15- and 31-band equalisers have effect tables.
    int bands = tdsp_state.product->peq_bands;
    if (bands != 15 && bands != 31)
        return ERR_FAIL;
    // All four records are checked before one is touched.
    tPeqParam* records[kEffectOutputs];
    // Every record is found before any is changed, so either all four take the effect or none do.
    for (int k = 0; k < kEffectOutputs; ++k) {
        records[k] = effectRecord(k, bands);
        if (!records[k])
            return ERR_FAIL;
    }
    // Only the records: the processor loads the effect itself.
    for (tPeqParam* peq : records) {
        // Every band is overwritten. Each record is enabled only for a non-flat effect, so effect
        // 0 turns all four off.
        for (int j = 0; j < bands; ++j)
            peq->bands[j] = effectBand(effect, bands, j);
        peq->enable = effect != 0 ? 1 : 0;
    }
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_audio_music_effect_get(int* effect) {
    TDSP_REQUIRE_OPEN_READ();
    if (effect)
        *effect = tdsp_state.music_effect;
    TDSP_TRACE("type[%d]\n\r", tdsp_state.music_effect);
    return 0;
}

int tdsp_audio_tone_set(int band, float gain_dB) try {
    TDSP_TRACE("tone band/gain [%d/%gdB]\n\r", band, static_cast<double>(gain_dB));
    TDSP_REQUIRE_OPEN();
    // Written as a negated range so that NaN fails too. Example: 12.5 dB gives -6.
    if (band < 0 || band > 2 || !(gain_dB >= -kToneLimitDb && gain_dB <= kToneLimitDb))
        return ERR_RANGE;
    int rc = tdsp::sendSetting("prefix=2;tone=" + std::to_string(band) + "&" + sonarith::formatG(gain_dB));
    if (rc < 0)
        return rc;
    // Stored only once the device has accepted the command.
    tdsp_state.tone[band] = gain_dB;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_audio_tone_get(int band, float* gain_dB) {
    TDSP_REQUIRE_OPEN_READ();
    if (band < 0 || band > 2)
        return ERR_RANGE;
    if (gain_dB)
        *gain_dB = tdsp_state.tone[band];
    TDSP_TRACE("tone band/gain [%d/%gdB]\n\r", band, static_cast<double>(tdsp_state.tone[band]));
    return 0;
}

int tdsp_carback_set(int type, int value) try {
    TDSP_TRACE("carback type [%d/%d]\n\r", type, value);
    TDSP_REQUIRE_OPEN();
    char text[80];
    // The first field is always 1, which is why carback_enable becomes 1 below.
    std::snprintf(text, sizeof text, "prefix=0;carback=%d&%d&%d", 1, type, value);
    int rc = tdsp::sendSetting(text);
    if (rc < 0)
        return rc;
    tdsp_state.carback_enable = 1;
    tdsp_state.carback_type = type;
    tdsp_state.carback_value = value;
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_carback_get(int* type, int* value) {
    // The enable flag is not returned: every successful set stores 1.
    TDSP_REQUIRE_OPEN_READ();
    if (type)
        *type = tdsp_state.carback_type;
    if (value)
        *value = tdsp_state.carback_value;
    TDSP_TRACE("carback enable/type/value [%d/%d/%d]\n\r", 1, tdsp_state.carback_type,
               tdsp_state.carback_value);
    return 0;
}

}  // extern "C"
