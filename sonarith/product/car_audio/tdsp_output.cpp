// Output channel settings live in the nodes "Out%d_..." of the graph; each
// setter edits the node's record and, while connected, sends it.
#include "sonarith/product/car_audio/tdsp_output.h"

#include <cstdio>
#include <string>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/text.h"
#include "sonarith/modules/am_params.h"

namespace {

// Setters store any gain at or below this floor as the muted value, and the getter reports stored
// values below it as the floor. For example, a set of -60 dB stores -120 and later reads back as
// -60.
constexpr float kGainFloor = -60.0f;
constexpr float kGainMuted = -120.0f;

// These are the centre frequencies in Hz that loadGraphic writes to a 31-band PEQ record. Entry j
// goes to band j, so the table length must match the band count it is chosen for.
constexpr float kGraphic31[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                                  250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                                  3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
// These centres are used only when the PEQ record holds exactly 15 bands.
constexpr float kGraphic15[15] = {32,   50,   80,   126,  200,  318,   504,  800,
                                  1270, 2016, 3200, 5080, 8064, 12800, 20320};
// Each band of a graphic layout gets one shared Q, chosen by band count: this value for 31 bands,
// the next for 15.
constexpr float kGraphicQ31 = 4.32f;
constexpr float kGraphicQ15 = 2.145f;

// Output channels are 0-based, but node names are 1-based. For example, channel 0 with suffix
// "Gain" looks up "Out1_Gain". A name longer than FLOW_NAME_SIZE is cut by snprintf, so that
// lookup would miss.
tFlowNode* channelNode(const char* suffix, int channel) {
    char name[FLOW_NAME_SIZE];
    std::snprintf(name, sizeof name, "Out%d_%s", channel + 1, suffix);
    return tdsp_find_node(name);
}

// A null node gives null. Otherwise the node's parameter block is reinterpreted as T with no
// check, so callers must pair each suffix with its record type.
template <typename T>
T* recordOf(tFlowNode* node) {
    return node ? static_cast<T*>(node->module.param) : nullptr;
}

// Sends the node's whole record, unlike the PEQ setters below, which send only the enable or a
// single band.
int syncNode(tFlowNode* node) {
    return tdsp::sendNode([node] { return flow_node_sync_param(node); });
}

// Callers pass a user gain and get back the value to store. Anything at or below the floor becomes
// the muted value, and anything above it is stored unchanged.
float storedGain(float dB) {
    return dB <= kGainFloor ? kGainMuted : dB;
}

// What one channel's edit gives: a refusal that ends the call at once (a
// missing node, a band out of range), or the result of its send.
struct Step {
    // A nonzero value is an error code that stops the joint walk before any further channel is
    // touched.
    int refused;
    // The send's return code is carried through so the caller can report it.
    int sent;
};
// A refusal carries no send result.
constexpr Step refuse(int code) {
    return {code, 0};
}
// A send result of 0 is treated like any other result. Only a nonzero refused field ends the walk.
constexpr Step sent(int rc) {
    return {0, rc};
}

// The channel, then its joint partner when there is one; the result is that
// of the last send.
template <typename F>
int forChannelAndPartner(int channel, F&& apply) {
    // The channel itself is always edited first. A send failure here does not stop the partner's
    // edit, so the call then returns the partner's send result.
    Step step = apply(channel);
    if (step.refused)
        return step.refused;
    // This is -1 whenever joint mode is off, the channel has no mirrored output, or the library is
    // not open, so the channel is edited alone.
    int partner = tdsp_output_joint_partner(channel);
    if (partner >= 0) {
        step = apply(partner);
        if (step.refused)
            return step.refused;
    }
    return step.sent;
}

// With send false, only the given channel's record changes. The joint partner is neither edited
// nor sent, which lets the offline setters stage a value locally.
int setXover(const char* suffix, int channel, int enable, int func, float freq, int slope, bool send) {
    auto apply = [&](int ch) {
        tFlowNode* node = channelNode(suffix, ch);
        auto* x = recordOf<tXoverParam>(node);
        if (!x)
            return refuse(ERR_FAIL);
        x->enable = enable;
        x->func = func;
        x->freq_Hz = freq;
        x->slope = slope;
        return sent(send ? syncNode(node) : 0);
    };
    // Only the sending path follows the joint partner.
    if (send)
        return forChannelAndPartner(channel, apply);
    Step step = apply(channel);
    return step.refused ? step.refused : step.sent;
}

// Reads the local record without any device round trip, and each null out-pointer is skipped. A
// missing node gives ERR_FAIL and leaves every output untouched.
int getXover(const char* suffix, int channel, int* enable, int* func, float* freq, int* slope) {
    auto* x = recordOf<tXoverParam>(channelNode(suffix, channel));
    if (!x)
        return ERR_FAIL;
    if (enable)
        *enable = x->enable;
    if (func)
        *func = x->func;
    if (freq)
        *freq = x->freq_Hz;
    if (slope)
        *slope = x->slope;
    TDSP_TRACE("ch[%d] enable[%d] func[%d] freq[%g] slope[%d]\n\r", channel, x->enable, x->func, x->freq_Hz,
               x->slope);
    return 0;
}

// Every band PEAK on its graphic centre; reset also zeroes every band.
int loadGraphic(tPeqParam* peq, bool reset) {
    // Any band count other than 15 or 31 is refused before a single band is touched.
    const float* centres;
    float q;
    if (peq->band_count == 31) {
        centres = kGraphic31;
        q = kGraphicQ31;
    } else if (peq->band_count == 15) {
        centres = kGraphic15;
        q = kGraphicQ15;
    } else {
        return ERR_FAIL;
    }
    for (int j = 0; j < peq->band_count; ++j) {
        tBqfBand& b = peq->bands[j];
        // A band already set to PEAK keeps its gain and enable unless this is a reset. Any other
        // band type is turned into a disabled PEAK at 0 dB. Frequency and Q are rewritten in every
        // case.
        if (reset || b.type != BQF_PEAK) {
            b.type = BQF_PEAK;
            b.gain_dB = 0;
            b.enable = 0;
        }
        b.Q = q;
        b.freq_Hz = centres[j];
    }
    return 0;
}

// Speaker positions pair up as 1 with 2, 3 with 4 and 7 with 8. Every other position has no mirror
// and gets -1. The mapping is its own inverse, so partnership works in both directions.
int mirror(int position) {
    switch (position) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 3;
    case 7:
        return 8;
    case 8:
        return 7;
    default:
        return -1;
    }
}

// Two outputs are partners when they are distinct, share a speaker type and sit on mirrored
// positions. For example, output 0 at position 3 and output 5 at position 4, both of the same
// type, are partners.
bool arePartners(int a, int b) {
    int m = mirror(tdsp_state.spk_idx[a]);
    return a != b && m >= 0 && tdsp_state.spk_type[a] == tdsp_state.spk_type[b] && tdsp_state.spk_idx[b] == m;
}

// What a joint copy may change on every output, so that a refused joint
// command can take the copies back.
class JointSnapshot {
public:
    // Takes a copy per output of the equalizer type, the Gain, HPF and LPF records, and the PEQ
    // enable and bands. A missing node leaves that part zero-initialised.
    JointSnapshot() {
        for (int ch = 0; ch < tdsp::outputs(); ++ch) {
            Channel c{};
            c.eqType = tdsp_state.eq_type[ch];
            if (auto* g = recordOf<tGainParam>(channelNode("Gain", ch)))
                c.gain = *g;
            if (auto* x = recordOf<tXoverParam>(channelNode("HPF", ch)))
                c.hpf = *x;
            if (auto* x = recordOf<tXoverParam>(channelNode("LPF", ch)))
                c.lpf = *x;
            if (auto* p = recordOf<tPeqParam>(channelNode("PEQ", ch))) {
                c.peqEnable = p->enable;
                c.bands.assign(p->bands, p->bands + p->band_count);
            }
            channels_.push_back(std::move(c));
        }
    }

    // Writes the saved values back into the local records only and sends nothing to the device.
    // PEQ bands are restored only when the record's band count still equals the saved count, so a
    // changed layout is never overrun.
    void restore() const {
        for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
            const Channel& c = channels_[static_cast<size_t>(ch)];
            tdsp_state.eq_type[ch] = c.eqType;
            if (auto* g = recordOf<tGainParam>(channelNode("Gain", ch)))
                *g = c.gain;
            if (auto* x = recordOf<tXoverParam>(channelNode("HPF", ch)))
                *x = c.hpf;
            if (auto* x = recordOf<tXoverParam>(channelNode("LPF", ch)))
                *x = c.lpf;
            auto* p = recordOf<tPeqParam>(channelNode("PEQ", ch));
            if (p && static_cast<size_t>(p->band_count) == c.bands.size()) {
                p->enable = c.peqEnable;
                for (size_t j = 0; j < c.bands.size(); ++j)
                    p->bands[j] = c.bands[j];
            }
        }
    }

private:
    // Holds one output's worth of joint-copied state. The bands vector is sized from the PEQ
    // record at snapshot time.
    struct Channel {
        int eqType;
        tGainParam gain;
        tXoverParam hpf;
        tXoverParam lpf;
        int peqEnable;
        std::vector<tBqfBand> bands;
    };
    std::vector<Channel> channels_;
};

// Rejects a closed library through TDSP_REQUIRE_OPEN, then an invalid output index with -6, which
// is ERR_RANGE's value in the header. These checks run before any record is read.
#define TDSP_REQUIRE_CHANNEL(ch) \
    TDSP_REQUIRE_OPEN();         \
    if (!tdsp::validOutput(ch))  \
    return -6
// This is the read variant, used by getters. It uses the read form of the open check.
#define TDSP_REQUIRE_CHANNEL_READ(ch) \
    TDSP_REQUIRE_OPEN_READ();         \
    if (!tdsp::validOutput(ch))       \
    return -6

}  // namespace

extern "C" {

// Muted gains are stored at -120, but callers see the floor of -60. So dB stays within the range
// that tdsp_audio_output_gain_set accepts, with -60 round-tripping to mute.
int tdsp_audio_output_gain_get(int channel, int* phase, float* gain_dB, int* mute) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    auto* g = recordOf<tGainParam>(channelNode("Gain", channel));
    if (!g)
        return ERR_FAIL;
    float dB = g->gain_dB < kGainFloor ? kGainFloor : g->gain_dB;
    if (phase)
        *phase = g->phase;
    if (gain_dB)
        *gain_dB = dB;
    if (mute)
        *mute = g->mute;
    TDSP_TRACE("ch[%d], mute/phase/dB:%d/%d/%g\n\r", channel, g->mute, g->phase, dB);
    return 0;
}

// The partner copies only the gain. Phase and mute stay per channel, so muting one side of a joint
// pair leaves the other playing.
int tdsp_audio_output_gain_set(int channel, int phase, float gain_dB, int mute) {
    TDSP_TRACE("ch[%d] mute/phase/gaindB:%d/%d/%g\n\r", channel, mute, phase, gain_dB);
    TDSP_REQUIRE_CHANNEL(channel);
    bool first = true;
    return forChannelAndPartner(channel, [&](int ch) {
        tFlowNode* node = channelNode("Gain", ch);
        auto* g = recordOf<tGainParam>(node);
        if (!g)
            return refuse(ERR_FAIL);
        if (first) {  // the partner takes only the gain
            g->phase = phase;
            g->mute = mute;
            first = false;
        }
        g->gain_dB = storedGain(gain_dB);
        return sent(syncNode(node));
    });
}

// Unlike the full setter, this one writes mute to the partner as well as gain.
int tdsp_audio_output_gain_set_gain(int channel, float gain_dB, int mute) {
    TDSP_TRACE("ch[%d] mute/phase/gaindB:%d/%g\n\r", channel, mute, gain_dB);
    TDSP_REQUIRE_CHANNEL(channel);
    return forChannelAndPartner(channel, [&](int ch) {
        tFlowNode* node = channelNode("Gain", ch);
        auto* g = recordOf<tGainParam>(node);
        if (!g)
            return refuse(ERR_FAIL);
        g->gain_dB = storedGain(gain_dB);
        g->mute = mute;
        return sent(syncNode(node));
    });
}

// Level is dB + 60, truncated toward zero. For example, -12.5 dB gives 47 and a muted channel
// gives 0. Any failure reports 60, which equals 0 dB.
int tdsp_audio_output_gain_get_linear(int channel, int* phase, int* level, int* mute) {
    float dB = 0;
    int rc = tdsp_audio_output_gain_get(channel, phase, &dB, mute);
    if (level)
        *level = rc == 0 ? static_cast<int>(dB + 60) : 60;
    return rc;
}

// There is no clamp here. Level 0 maps to -60 dB, which is stored as muted, and level 70 gives +10
// dB.
int tdsp_audio_output_gain_set_linear(int channel, int phase, int level, int mute) {
    return tdsp_audio_output_gain_set(channel, phase, static_cast<float>(level - 60), mute);
}

// Level is clamped to 0..60, so this variant can never boost above 0 dB.
int tdsp_audio_output_gain_set_gainlinear(int channel, int level, int mute) {
    level = level < 0 ? 0 : level > 60 ? 60 : level;
    return tdsp_audio_output_gain_set_gain(channel, static_cast<float>(level - 60), mute);
}

// Reads the local copy of the delay in seconds.
int tdsp_audio_output_delay_get(int channel, float* seconds) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    auto* d = recordOf<tDelayParam>(channelNode("Delay", channel));
    if (!d)
        return ERR_FAIL;
    if (seconds)
        *seconds = d->delay_s;
    TDSP_TRACE("ch[%d] %g\n\r", channel, d->delay_s);
    return 0;
}

// Delay is per channel and is never mirrored to a joint partner.
int tdsp_audio_output_delay_set(int channel, float seconds) {
    TDSP_TRACE("ch[%d] %g\n\r", channel, seconds);
    TDSP_REQUIRE_CHANNEL(channel);
    tFlowNode* node = channelNode("Delay", channel);
    auto* d = recordOf<tDelayParam>(node);
    if (!d)
        return ERR_FAIL;
    d->delay_s = seconds;
    return syncNode(node);
}

// Every index is validated before any send or record change, so a bad entry changes nothing. A
// count of 0 with null arrays is accepted.
int tdsp_audio_output_delayGroup_set(const int* channels, const float* seconds, int count) try {
    TDSP_TRACE("count[%d]\n\r", count);
    TDSP_REQUIRE_OPEN();
    if (count < 0 || (count > 0 && (!channels || !seconds)))
        return ERR_RANGE;
    for (int i = 0; i < count; ++i)
        if (!tdsp::validOutput(channels[i]))
            return ERR_RANGE;
    // While disconnected, the loop below only updates the local records.
    if (tdsp::isConnected()) {
        // The text carries channel&seconds pairs separated by commas. For example, channels {0,3}
        // become "0&...,3&..." after the prefix.
        std::string text = "prefix=2;delayGroup=";
        for (int i = 0; i < count; ++i) {
            if (i)
                text += ',';
            text += std::to_string(channels[i]) + "&" + sonarith::formatG(seconds[i]);
        }
        // One command carries the whole group; a cut text would set other delays.
        if (text.size() > FLOW_PRD_MAX)
            return ERR_RANGE;
        // The device applies the group itself; a refusal leaves the records alone.
        int rc = tdsp_prd_set(text.c_str());
        // Local records are left alone after a refusal, so they keep matching the device.
        if (rc < 0)
            return rc;
    }
    // If a Delay node is missing partway through, the earlier channels have already been updated
    // when ERR_FAIL returns.
    for (int i = 0; i < count; ++i) {
        auto* d = recordOf<tDelayParam>(channelNode("Delay", channels[i]));
        if (!d)
            return ERR_FAIL;
        d->delay_s = seconds[i];
    }
    return 0;
}
// The function-try-block routes any exception out of the body, such as a failed string allocation,
// to this handler with -1. No exception then crosses the C boundary.
SONARITH_C_CATCH(-1)

int tdsp_audio_output_hpf_get(int channel, int* enable, int* func, float* freq, int* slope) {
    // HPF and LPF share the crossover record layout and differ only in the node suffix.
    TDSP_REQUIRE_CHANNEL_READ(channel);
    return getXover("HPF", channel, enable, func, freq, slope);
}

// The edit and the send go to the channel and then to its joint partner.
int tdsp_audio_output_hpf_set(int channel, int enable, int func, float freq, int slope) {
    TDSP_TRACE("ch[%d] enable[%d] func[%d] freq[%g] slope[%d]\n\r", channel, enable, func, freq, slope);
    TDSP_REQUIRE_CHANNEL(channel);
    return setXover("HPF", channel, enable, func, freq, slope, true);
}

// This is the same read path as the HPF getter, applied to the "LPF" node.
int tdsp_audio_output_lpf_get(int channel, int* enable, int* func, float* freq, int* slope) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    return getXover("LPF", channel, enable, func, freq, slope);
}

// This setter also edits and sends the joint partner.
int tdsp_audio_output_lpf_set(int channel, int enable, int func, float freq, int slope) {
    TDSP_TRACE("ch[%d] enable[%d] func[%d] freq[%g] slope[%d]\n\r", channel, enable, func, freq, slope);
    TDSP_REQUIRE_CHANNEL(channel);
    return setXover("LPF", channel, enable, func, freq, slope, true);
}

// The equalizer type lives in the library state, not in a node record.
int tdsp_audio_output_eq_get_type(int channel, int* type) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    if (type)
        *type = tdsp_state.eq_type[channel];
    TDSP_TRACE("ch[%d] type[%d]\n\r", channel, tdsp_state.eq_type[channel]);
    return 0;
}

// For each of the channel and its partner, the setting is sent before the local type changes. If
// the partner's send fails, the channel has already been changed.
int tdsp_audio_output_eq_set_type(int channel, int type) try {
    TDSP_TRACE("ch[%d] type[%d]\n\r", channel, type);
    TDSP_REQUIRE_CHANNEL(channel);
    int result = 0;
    int partner = tdsp_output_joint_partner(channel);
    for (int ch : {channel, partner}) {
        if (ch < 0)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "prefix=2;outEqType=%d&%d", ch, type);
        result = tdsp::sendSetting(text);
        if (result < 0)
            return result;
        tdsp_state.eq_type[ch] = type;
        // Type 1 lays the PEQ out as a graphic equalizer. Existing PEAK gains are kept, because
        // reset is false.
        if (type == 1) {
            auto* peq = recordOf<tPeqParam>(channelNode("PEQ", ch));
            if (!peq || loadGraphic(peq, false) != 0)
                return ERR_FAIL;
        }
    }
    return result;
}
SONARITH_C_CATCH(-1)

int tdsp_audio_output_eq_reset(int channel) try {
    TDSP_TRACE("ch[%d]\n\r", channel);
    TDSP_REQUIRE_CHANNEL(channel);
    int partner = tdsp_output_joint_partner(channel);
    for (int ch : {channel, partner}) {
        if (ch < 0)
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "prefix=2;outEqReset=%d", ch);
        int rc = tdsp::sendSetting(text);
        if (rc < 0)
            return rc;
        auto* peq = recordOf<tPeqParam>(channelNode("PEQ", ch));
        if (!peq || loadGraphic(peq, true) != 0)
            return ERR_FAIL;
        peq->enable = 0;
    }
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_audio_output_eq_recovery(int channel) try {
    TDSP_TRACE("ch[%d]\n\r", channel);
    TDSP_REQUIRE_CHANNEL(channel);
    int partner = tdsp_output_joint_partner(channel);
    for (int ch : {channel, partner}) {
        if (ch < 0)
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "prefix=2;outEqRecovery=%d", ch);
        int rc = tdsp::sendSetting(text);
        if (rc < 0)
            return rc;
        auto* peq = recordOf<tPeqParam>(channelNode("PEQ", ch));
        // Recovery is refused for any band count other than 15 or 31. The device may already have
        // applied it by then.
        if (!peq || (peq->band_count != 15 && peq->band_count != 31))
            return ERR_FAIL;
        for (int j = 0; j < peq->band_count; ++j) {
            peq->bands[j].gain_dB = 0;
            peq->bands[j].enable = 0;
        }
    }
    return 0;
}
SONARITH_C_CATCH(-1)

int tdsp_audio_output_eq_get_enable(int channel, int* enable) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    auto* peq = recordOf<tPeqParam>(channelNode("PEQ", channel));
    if (!peq)
        return ERR_FAIL;
    if (enable)
        *enable = peq->enable;
    TDSP_TRACE("ch[%d]  enable[%d] \n\r", channel, peq->enable);
    return 0;
}

// Only the enable flag is sent for each channel, not the band data.
int tdsp_audio_output_eq_set_enable(int channel, int enable) {
    TDSP_TRACE("ch[%d]\tenable[%d] \n\r", channel, enable);
    TDSP_REQUIRE_CHANNEL(channel);
    return forChannelAndPartner(channel, [&](int ch) {
        tFlowNode* node = channelNode("PEQ", ch);
        auto* peq = recordOf<tPeqParam>(node);
        if (!peq)
            return refuse(ERR_FAIL);
        peq->enable = enable;
        return sent(tdsp::sendNode([node] { return peq_node_sync_enable(node); }));
    });
}

// The band index is checked against this channel's own band count, so it stays within
// 0..band_count-1.
int tdsp_audio_output_eq_get_bqf(int channel, int band, int* enable, int* type, float* freq, float* Q,
                                 float* gain_dB) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    auto* peq = recordOf<tPeqParam>(channelNode("PEQ", channel));
    if (!peq)
        return ERR_FAIL;
    if (band < 0 || band >= peq->band_count)
        return ERR_RANGE;
    const tBqfBand& b = peq->bands[band];
    if (enable)
        *enable = b.enable;
    if (type)
        *type = b.type;
    if (freq)
        *freq = b.freq_Hz;
    if (Q)
        *Q = b.Q;
    if (gain_dB)
        *gain_dB = b.gain_dB;
    TDSP_TRACE("ch[%d] bqfid[%d] enable[%d] type[%d] freq[%g] Q[%g] gain[%g]\n\r", channel, band, b.enable,
               b.type, b.freq_Hz, b.Q, b.gain_dB);
    return 0;
}

int tdsp_audio_output_eq_set_bqf(int channel, int band, int enable, int type, float freq, float Q,
                                 float gain_dB) {
    TDSP_TRACE("ch[%d] bqfid[%d] enable[%d] type[%d] freq[%g] Q[%g] gain[%g]\n\r", channel, band, enable,
               type, freq, Q, gain_dB);
    TDSP_REQUIRE_CHANNEL(channel);
    // The band range is checked per channel. If the partner's record is shorter, the main channel
    // is already written and sent when ERR_RANGE returns.
    return forChannelAndPartner(channel, [&](int ch) {
        tFlowNode* node = channelNode("PEQ", ch);
        auto* peq = recordOf<tPeqParam>(node);
        if (!peq)
            return refuse(ERR_FAIL);
        if (band < 0 || band >= peq->band_count)
            return refuse(ERR_RANGE);
        // The aggregate's values follow tBqfBand's field order: enable, type, gain, Q, frequency.
        // Reordering the struct would silently swap values here.
        peq->bands[band] = tBqfBand{enable, type, gain_dB, Q, freq};
        return sent(tdsp::sendNode([node, band] { return peq_node_sync_bqf(node, band); }));
    });
}

// Stored phase is reported only for speaker types 1, 2 and 6. Every other type reads 0, whatever
// was last set.
int tdsp_audio_output_phase_get(int channel, float* degrees) {
    TDSP_REQUIRE_CHANNEL_READ(channel);
    int band = tdsp_state.spk_type[channel];
    float phase = (band == 1 || band == 2 || band == 6) ? tdsp_state.phase[channel] : 0.0f;
    if (degrees)
        *degrees = phase;
    TDSP_TRACE("ch[%d] phase[%f]\n\r", channel, phase);
    return 0;
}

// The degrees value is sent with three decimals. It is stored locally only after the device
// accepts it, and never goes to a joint partner.
int tdsp_audio_output_phase_set(int channel, float degrees) try {
    TDSP_TRACE("ch[%d] phase[%f]\n\r", channel, degrees);
    TDSP_REQUIRE_CHANNEL(channel);
    int rc = tdsp::sendSetting("prefix=0;outphase=" + std::to_string(channel) + "&" +
                               sonarith::formatFixed(degrees, 3));
    if (rc < 0)
        return rc;
    tdsp_state.phase[channel] = degrees;
    return rc;
}
SONARITH_C_CATCH(-1)

int tdsp_output_joint_partner(int channel) {
    tdsp::Entry entry;
    if (!entry.ok() || !tdsp::isOpen())
        return -1;
    // The record lock is held across reading the joint mode and the speaker table.
    const tdsp::RecordLock records;
    if (tdsp_state.out_joint == 0 || !tdsp::validOutput(channel))
        return -1;
    for (int i = 0; i < tdsp::outputs(); ++i)
        if (arePartners(channel, i))
            return i;
    return -1;
}

// Copies gain (not phase or mute), both crossovers, the equalizer type, and the PEQ bands and
// enable. It sends nothing. If a node is missing partway through, the earlier copies remain.
int dsp_output_joint_copy(int source, int destination) {
    TDSP_REQUIRE_OPEN();
    if (!tdsp::validOutput(source) || !tdsp::validOutput(destination))
        return ERR_FAIL;
    auto* gs = recordOf<tGainParam>(channelNode("Gain", source));
    auto* gd = recordOf<tGainParam>(channelNode("Gain", destination));
    if (!gs || !gd)
        return ERR_FAIL;
    gd->gain_dB = gs->gain_dB;
    for (const char* suffix : {"HPF", "LPF"}) {
        auto* xs = recordOf<tXoverParam>(channelNode(suffix, source));
        auto* xd = recordOf<tXoverParam>(channelNode(suffix, destination));
        if (!xs || !xd)
            return ERR_FAIL;
        xd->enable = xs->enable;
        xd->func = xs->func;
        xd->freq_Hz = xs->freq_Hz;
        xd->slope = xs->slope;
    }
    auto* ps = recordOf<tPeqParam>(channelNode("PEQ", source));
    auto* pd = recordOf<tPeqParam>(channelNode("PEQ", destination));
    if (!ps || !pd)
        return ERR_FAIL;
    tdsp_state.eq_type[destination] = tdsp_state.eq_type[source];
    // Both records of one model have the same band count; never copy past the shorter.
    int bands = ps->band_count < pd->band_count ? ps->band_count : pd->band_count;
    for (int j = 0; j < bands; ++j)
        pd->bands[j] = ps->bands[j];
    pd->enable = ps->enable;
    return 0;
}

int tdsp_output_joint_set(int mode) try {
    TDSP_TRACE("output-joint[%d]\n\r", mode);
    TDSP_REQUIRE_OPEN();
    if (mode < 0 || mode > 2)
        return ERR_RANGE;
    int result = 0;
    // The snapshot is taken before any copy, so a refusal from the device can undo what
    // tdsp_output_joint_apply wrote.
    JointSnapshot before;
    // Apply returns false only when it found no pair, in which case no record was copied. Joint
    // mode is then turned off.
    if ((mode == 1 || mode == 2) && !tdsp_output_joint_apply(mode)) {
        tdsp_state.out_joint = 0;
        result = ERR_NOT_ALLOWED;
    } else if (tdsp::isConnected()) {
        char text[48];
        std::snprintf(text, sizeof text, "prefix=0;outJoint=%d", mode);
        result = tdsp_prd_set(text);
        if (result < 0) {
            rvk_log_printf(1, "flow_set_prd:%d\n\r", result);
            // The device is not joint: its channels still hold what ours held.
            before.restore();
        } else {
            // The mode is recorded only after the device accepts it. On a refusal, the previous
            // mode is left in place.
            tdsp_state.out_joint = mode;
        }
    } else {
        // While disconnected, the mode is held locally.
        tdsp_state.out_joint = mode;
    }
    TDSP_TRACE("output-joint final [%d], ret:%d\n\r", tdsp_state.out_joint, result);
    return result;
}
SONARITH_C_CATCH(-1)

int tdsp_output_joint_get(int* mode) {
    TDSP_REQUIRE_OPEN_READ();
    if (mode)
        *mode = tdsp_state.out_joint;
    TDSP_TRACE("output-joint[%d]\n\r", tdsp_state.out_joint);
    return 0;
}

// This does nothing but trace a warning and return 0. Joint copies are made through
// dsp_output_joint_copy.
int tdsp_output_joint_copy(int source, int destination) {
    TDSP_TRACE("[Warn] should not call this joint-copy api again [ch %d->%d]\n\r", source, destination);
    return 0;
}

}  // extern "C"

// This writes only this channel's HPF record. It does not touch the partner or the device.
int tdsp_audio_output_hpf_set_offline(int channel, int enable, int func, float freq, int slope) {
    TDSP_TRACE("ch[%d] enable[%d] func[%d] freq[%g] slope[%d]\n\r", channel, enable, func, freq, slope);
    TDSP_REQUIRE_CHANNEL(channel);
    return setXover("HPF", channel, enable, func, freq, slope, false);
}

// This is the LPF counterpart of the offline HPF setter.
int tdsp_audio_output_lpf_set_offline(int channel, int enable, int func, float freq, int slope) {
    TDSP_TRACE("ch[%d] enable[%d] func[%d] freq[%g] slope[%d]\n\r", channel, enable, func, freq, slope);
    TDSP_REQUIRE_CHANNEL(channel);
    return setXover("LPF", channel, enable, func, freq, slope, false);
}

// Mode 0 never copies. For each output, only its first partner above it is handled, and the result
// reports whether any pair was copied.
bool tdsp_output_joint_apply(int mode) {
    if (mode == 0)
        return false;
    bool found = false;
    int n = tdsp::outputs();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!arePartners(i, j))
                continue;
            // The output on an odd position (1, 3 or 7) counts as left. Mode 1 copies left to
            // right, and mode 2 copies right to left.
            bool iIsLeft = tdsp_state.spk_idx[i] % 2 == 1;
            int left = iIsLeft ? i : j;
            int right = iIsLeft ? j : i;
            int source = mode == 1 ? left : right;
            int destination = mode == 1 ? right : left;
            // This logs each pair's copy direction to the console.
            rvk_log_console("#joint cp:%d->%d\n", source, destination);
            dsp_output_joint_copy(source, destination);
            tdsp_state.eq_type[j] = tdsp_state.eq_type[i];
            found = true;
            break;
        }
    }
    return found;
}
