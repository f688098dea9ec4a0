/*
 * Tests the car-audio output setters and getters (gain, delay, high- and low-pass, parametric and
 * graphic equaliser, phase, delay groups and joint mode) against a simulated processor. Each check
 * has up to three sides. record() reads a channel's parameter records by node name. stateText()
 * flattens every record and cache the setters touch, so a whole-state comparison shows whether
 * anything changed. sent() lists the frames the processor received, to match against exact command
 * texts. reopen() reloads a model, so each table case starts from that model's defaults. The Joint
 * fixture adds a console capture so copies between paired outputs can be read back from "#joint"
 * lines.
 */
#include "sonarith/product/car_audio/tdsp_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../failing_new.h"
#include "../../log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/msgCom.h"
#include "support/test_locale.h"
#include "tdsp_fixture.h"

namespace {

// Builds the node name from the one-based channel and the suffix, so channel 0 with "Gain" looks
// up "Out1_Gain". It returns null when no node has that name. The cast assumes the caller pairs
// each suffix with its matching record type.
template <typename T>
T* record(const char* suffix, int channel) {
    char name[32];
    std::snprintf(name, sizeof name, "Out%d_%s", channel + 1, suffix);
    tFlowNode* node = tdsp_find_node(name);
    return node ? static_cast<T*>(node->module.param) : nullptr;
}

tGainParam* gainOf(int ch) {
    return record<tGainParam>("Gain", ch);
}
tPeqParam* peqOf(int ch) {
    return record<tPeqParam>("PEQ", ch);
}
tXoverParam* hpfOf(int ch) {
    return record<tXoverParam>("HPF", ch);
}

// Every record and cache the output setters touch, as one text per model, so
// that "unchanged" can be checked whole.
std::string stateText() {
    // Kept in scope for every snprintf below, so %g prints numbers the same way whatever locale
    // the test process runs in.
    testsupport::ClassicNumbers classic;
    std::string out;
    char line[160];
    // The records are dereferenced without null checks, so any model passed to reopen() must have
    // all five nodes for every output.
    for (int ch = 0; ch < tdsp::outputs(); ++ch) {
        const tGainParam* g = gainOf(ch);
        const tDelayParam* d = record<tDelayParam>("Delay", ch);
        const tXoverParam* h = hpfOf(ch);
        const tXoverParam* l = record<tXoverParam>("LPF", ch);
        const tPeqParam* p = peqOf(ch);
        // Two values here are not node records but caches in tdsp_state: the equaliser type and
        // the phase. Lines longer than 160 bytes would be cut by snprintf.
        std::snprintf(line, sizeof line,
                      "%d: g=%g/%d/%d d=%g h=%d/%d/%g/%d/%d l=%d/%d/%g/%d/%d eq=%d/%d ph=%g |", ch,
                      g->gain_dB, g->phase, g->mute, d->delay_s, h->enable, h->kind, h->freq_Hz, h->func,
                      h->slope, l->enable, l->kind, l->freq_Hz, l->func, l->slope, tdsp_state.eq_type[ch],
                      p->enable, tdsp_state.phase[ch]);
        out += line;
        // Only band_count bands are printed, so a 15-band layout yields 15 entries per line rather
        // than 31.
        for (int j = 0; j < p->band_count; ++j) {
            const tBqfBand& b = p->bands[j];
            std::snprintf(line, sizeof line, " %d/%d/%g/%g/%g", b.enable, b.type, b.gain_dB, b.Q, b.freq_Hz);
            out += line;
        }
        out += "\n";
    }
    // The joint mode goes last, so a mode change alone also makes the text differ.
    return out + "joint=" + std::to_string(tdsp_state.out_joint);
}

// Same fields and format as the per-band part of stateText. For example, a band {1, 9, 6.0, 1.0,
// 25.0} prints "1/9/6/1/25".
std::string bandText(int ch, int band) {
    const tBqfBand& b = peqOf(ch)->bands[band];
    testsupport::ClassicNumbers classic;
    char text[96];
    std::snprintf(text, sizeof text, "%d/%d/%g/%g/%g", b.enable, b.type, b.gain_dB, b.Q, b.freq_Hz);
    return text;
}

class Output : public TdspGraphFixture {
protected:
    // What reached the processor, in order: node texts (type 5) as their
    // payload, text commands (type 10) without their leading sub byte.
    std::vector<std::string> sent() {
        // waitIdle comes first so that every frame still being sent asynchronously is already in
        // received() before the list is read.
        car->processor().waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : car->processor().received()) {
            // The top bit of the type byte is masked off, so a frame with that bit set still
            // counts as its base type.
            int type = f.type & 0x7F;
            if (type == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
            else if (type == MSG_PRD_SET && !f.payload.empty())
                out.emplace_back(f.payload.begin() + 1, f.payload.end());
        }
        return out;
    }

    // It waits before clearing, so frames still in flight from the previous call cannot turn up in
    // the next sent().
    void clearSent() {
        car->processor().waitIdle();
        car->processor().clearReceived();
    }
};

using Texts = std::vector<std::string>;

// One labelled call that returns the API status, with the exact texts it must send. An empty list
// means the call must send nothing.
struct SetterCase {
    const char* what;
    std::function<int()> call;
    Texts sent;
};

// QVB540 from its built-in defaults: every gain 0 dB ON, min -90, max 0; every
// delay 0 of at most 0.03 s; Out1..Out3 inside CPU_0, Out4..Out10 inside CPU_1.
const std::vector<SetterCase>& setterCases() {
    // Built once and shared by two tests; the lambdas capture nothing. Examples of derived values:
    // -75 dB is below the -60 floor, so -120.00 is sent. Level 24 sends -36.00 because level 60
    // stands for 0 dB. Level 80 is held at 0 dB, and level -5 falls to the floor. A 0.5 s delay is
    // sent as given, beside the unchanged 0.030 maximum. The offline filter setters send nothing.
    // An enabled PEQ node text ends with its band count, 31.
    static const std::vector<SetterCase> cases = {
        {"gain",
         [] { return tdsp_audio_output_gain_set(0, 1, -6.5f, 1); },
         {"CPU_0:Out1_Gain,0,1,-6.50,1,1,-90.0,0.0"}},
        {"gain at -75 dB",
         [] { return tdsp_audio_output_gain_set(4, 0, -75.0f, 0); },
         {"CPU_1:Out5_Gain,0,1,-120.00,0,0,-90.0,0.0"}},
        {"gain and mute",
         [] { return tdsp_audio_output_gain_set_gain(1, -3.25f, 1); },
         {"CPU_0:Out2_Gain,0,1,-3.25,0,1,-90.0,0.0"}},
        {"gain as level",
         [] { return tdsp_audio_output_gain_set_linear(0, 1, 24, 0); },
         {"CPU_0:Out1_Gain,0,1,-36.00,1,0,-90.0,0.0"}},
        {"gain level 80 held at 0 dB",
         [] { return tdsp_audio_output_gain_set_gainlinear(0, 80, 1); },
         {"CPU_0:Out1_Gain,0,1,0.00,0,1,-90.0,0.0"}},
        {"gain level -5 held at -60 dB",
         [] { return tdsp_audio_output_gain_set_gainlinear(9, -5, 1); },
         {"CPU_1:Out10_Gain,0,1,-120.00,0,1,-90.0,0.0"}},
        {"delay",
         [] { return tdsp_audio_output_delay_set(0, 0.0025f); },
         {"CPU_0:Out1_Delay,0,1,0.002500,0.030"}},
        {"delay beyond the maximum",
         [] { return tdsp_audio_output_delay_set(5, 0.5f); },
         {"CPU_1:Out6_Delay,0,1,0.500000,0.030"}},
        {"high-pass",
         [] { return tdsp_audio_output_hpf_set(0, 0, 2, 80.5f, 3); },
         {"CPU_0:Out1_HPF,0,0,1,80.5,2,3"}},
        {"low-pass",
         [] { return tdsp_audio_output_lpf_set(4, 1, 1, 12000.0f, 5); },
         {"CPU_1:Out5_LPF,0,1,0,12000.0,1,5"}},
        {"high-pass offline", [] { return tdsp_audio_output_hpf_set_offline(2, 1, 1, 100.0f, 1); }, {}},
        {"low-pass offline", [] { return tdsp_audio_output_lpf_set_offline(2, 1, 1, 5000.0f, 1); }, {}},
        {"eq enable", [] { return tdsp_audio_output_eq_set_enable(1, 1); }, {"CPU_0:Out2_PEQ,0,1,31"}},
        {"eq band",
         [] { return tdsp_audio_output_eq_set_bqf(0, 4, 1, 3, 120.0f, 0.7f, 3.5f); },
         {"CPU_0:Out1_PEQ,1,4,1,3,3.50,0.700,120.0"}},
        {"eq last band",
         [] { return tdsp_audio_output_eq_set_bqf(6, 30, 0, 9, 18000.0f, 2.5f, -12.25f); },
         {"CPU_1:Out7_PEQ,1,30,0,9,-12.25,2.500,18000.0"}},
        {"eq type graphic", [] { return tdsp_audio_output_eq_set_type(1, 1); }, {"prefix=2;outEqType=1&1"}},
        {"eq reset", [] { return tdsp_audio_output_eq_reset(4); }, {"prefix=2;outEqReset=4"}},
        {"eq recovery", [] { return tdsp_audio_output_eq_recovery(0); }, {"prefix=2;outEqRecovery=0"}},
        {"phase", [] { return tdsp_audio_output_phase_set(2, 90.0f); }, {"prefix=0;outphase=2&90.000"}},
        {"phase step",
         [] { return tdsp_audio_output_phase_set(8, 354.375f); },
         {"prefix=0;outphase=8&354.375"}},
        {"delay group",
         [] {
             // The group goes out as one text command that joins "channel&seconds" items with
             // commas, giving "0&0.001,9&0.0025".
             const int ch[] = {0, 9};
             const float s[] = {0.001f, 0.0025f};
             return tdsp_audio_output_delayGroup_set(ch, s, 2);
         },
         {"prefix=2;delayGroup=0&0.001,9&0.0025"}},
        {"joint on", [] { return tdsp_output_joint_set(1); }, {"prefix=0;outJoint=1"}},
    };
    return cases;
}

TEST_F(Output, EverySetterSendsItsText) {
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.what);
        // Reopening before every case discards the records and frames left by the case before it.
        reopen("QVB540");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(sent(), c.sent);
    }
}

TEST_F(Output, NotConnectedTheRecordsChangeAsWhenConnectedAndNothingIsSent) {
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.what);
        reopen("QVB540");
        // The connected run is done first to record what each call does to the state. The
        // unconnected run must then reach exactly that state while sending nothing.
        std::string initial = stateText();
        ASSERT_EQ(c.call(), 0);
        std::string connected = stateText();
        EXPECT_NE(connected, initial) << "every case changes something";

        // The second argument opens the model unconnected, so nothing may reach the processor.
        reopen("QVB540", false);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(stateText(), connected);
        EXPECT_TRUE(car->processor().received().empty());
    }
}

// Text commands change the records and caches only once the device accepts them. When the key is
// refused, the refusal code comes back and the state stays as it was. Node texts behave the other
// way, as the next test shows.
TEST_F(Output, RefusedTextCommandsLeaveRecordsAndCaches) {
    struct Case {
        const char* what;
        std::function<int()> call;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"eq type graphic", [] { return tdsp_audio_output_eq_set_type(2, 1); }, "outEqType"},
        {"eq reset", [] { return tdsp_audio_output_eq_reset(2); }, "outEqReset"},
        {"eq recovery", [] { return tdsp_audio_output_eq_recovery(2); }, "outEqRecovery"},
        {"phase", [] { return tdsp_audio_output_phase_set(2, 45.0f); }, "outphase"},
        {"delay group",
         [] {
             const int ch[] = {2, 3};
             const float s[] = {0.004f, 0.005f};
             return tdsp_audio_output_delayGroup_set(ch, s, 2);
         },
         "delayGroup"},
        {"joint", [] { return tdsp_output_joint_set(2); }, "outJoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen("QVB540");
        // Something for each command to change.
        peqOf(2)->bands[5] = tBqfBand{1, 3, 4.0f, 1.5f, 70.0f};
        peqOf(2)->enable = 1;
        peqOf(3)->bands[5] = tBqfBand{1, 4, -2.0f, 0.9f, 900.0f};
        gainOf(3)->gain_dB = -9.0f;
        tdsp_test_set_phase(2, 11.25f);
        std::string before = stateText();
        // The simulated car answers every command with this key using the given code.
        car->refuse(c.key, -3);
        EXPECT_EQ(c.call(), -3);
        EXPECT_EQ(stateText(), before);
    }
}

TEST_F(Output, RefusedNodeTextsAreReturnedAndTheRecordKeepsTheNewValue) {
    // Every node text is refused with -3. The records still take the new values, because they are
    // written before the text is sent.
    car->processor().setAefHandler([](int, const std::string&, int, std::string&) { return -3; });
    EXPECT_EQ(tdsp_audio_output_gain_set(0, 1, -6.0f, 1), -3);
    EXPECT_FLOAT_EQ(gainOf(0)->gain_dB, -6.0f);
    EXPECT_EQ(gainOf(0)->mute, 1);
    EXPECT_EQ(tdsp_audio_output_hpf_set(1, 1, 2, 90.0f, 4), -3);
    EXPECT_FLOAT_EQ(hpfOf(1)->freq_Hz, 90.0f);
    EXPECT_EQ(tdsp_audio_output_eq_set_bqf(2, 0, 1, 9, 25.0f, 1.0f, 6.0f), -3);
    // The refused band keeps enable 1, type 9, gain 6, Q 1 and 25 Hz.
    EXPECT_EQ(bandText(2, 0), "1/9/6/1/25");
}

TEST_F(Output, GainFloorAndLinearLevels) {
    // Sentinel values, so a getter that fails to write an output would show up.
    int phase = -1, mute = -1, level = -1;
    float dB = 1;
    ASSERT_EQ(tdsp_audio_output_gain_set(0, 1, -75.0f, 1), 0);
    // Below the -60 dB floor, the record stores -120, while the getter reports the floor, -60.
    EXPECT_FLOAT_EQ(gainOf(0)->gain_dB, -120.0f);
    ASSERT_EQ(tdsp_audio_output_gain_get(0, &phase, &dB, &mute), 0);
    EXPECT_EQ(phase, 1);
    EXPECT_FLOAT_EQ(dB, -60.0f);
    EXPECT_EQ(mute, 1);
    ASSERT_EQ(tdsp_audio_output_gain_get_linear(0, &phase, &level, &mute), 0);
    EXPECT_EQ(level, 0);

    struct Case {
        float stored;
        float reported;
        int level;
    };
    // The level is dB + 60 with any fraction dropped: -12.5 dB gives 47, -59.5 gives 0, and +6
    // gives 66.
    const Case cases[] = {
        {-60.0f, -60.0f, 0}, {-59.5f, -59.5f, 0}, {-12.5f, -12.5f, 47}, {0.0f, 0.0f, 60}, {6.0f, 6.0f, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        gainOf(1)->gain_dB = c.stored;
        // Null phase and mute pointers are accepted when only the gain is wanted.
        ASSERT_EQ(tdsp_audio_output_gain_get(1, nullptr, &dB, nullptr), 0);
        EXPECT_FLOAT_EQ(dB, c.reported);
        ASSERT_EQ(tdsp_audio_output_gain_get_linear(1, nullptr, &level, nullptr), 0);
        EXPECT_EQ(level, c.level);
    }
    // -60 exactly is at the floor, so it is stored as -120.
    ASSERT_EQ(tdsp_audio_output_gain_set_linear(2, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(gainOf(2)->gain_dB, -120.0f);

    // Channel 10 is out of range on this ten-output model. The failing read still writes 60 into
    // the level.
    EXPECT_EQ(tdsp_audio_output_gain_get_linear(10, &phase, &level, &mute), -6);
    EXPECT_EQ(level, 60) << "a failed read reports level 60";
}

// A product call whose command text cannot be built ends at the C boundary:
// -1, no exception, nothing sent and the delays as they were.
TEST_F(Output, FailedTextAllocationInACommandGivesMinusOne) {
    const int channels[] = {0, 1};
    const float seconds[] = {0.002f, 0.003f};
    float before = -1;
    ASSERT_EQ(tdsp_audio_output_delay_get(0, &before), 0);
    car->processor().clearReceived();
    int result = 0;
    {
        // The failure is scoped to this one call, so the reads and the retry after the block
        // allocate normally.
        testnew::FailNewAfter fail(0);
        EXPECT_NO_THROW(result = tdsp_audio_output_delayGroup_set(channels, seconds, 2));
    }
    EXPECT_EQ(result, ERR_FAIL);
    EXPECT_TRUE(sent().empty());
    float after = -1;
    ASSERT_EQ(tdsp_audio_output_delay_get(0, &after), 0);
    EXPECT_EQ(after, before);
    // The retry succeeds, so the failed allocation left no state behind that would block later
    // commands.
    EXPECT_EQ(tdsp_audio_output_delayGroup_set(channels, seconds, 2), 0) << "and works again after";
}

TEST_F(Output, OutOfRangeChannelsAndBands) {
    // Each call takes the channel as its only variable. The getters pass null output pointers, so
    // a range refusal must come before any write through them.
    const std::vector<std::function<int(int)>> calls = {
        [](int ch) { return tdsp_audio_output_gain_get(ch, nullptr, nullptr, nullptr); },
        [](int ch) { return tdsp_audio_output_gain_set(ch, 0, 0, 0); },
        [](int ch) { return tdsp_audio_output_gain_set_gain(ch, 0, 0); },
        [](int ch) { return tdsp_audio_output_gain_set_gainlinear(ch, 10, 0); },
        [](int ch) { return tdsp_audio_output_delay_get(ch, nullptr); },
        [](int ch) { return tdsp_audio_output_delay_set(ch, 0.001f); },
        [](int ch) { return tdsp_audio_output_hpf_get(ch, nullptr, nullptr, nullptr, nullptr); },
        [](int ch) { return tdsp_audio_output_hpf_set(ch, 1, 0, 100, 1); },
        [](int ch) { return tdsp_audio_output_lpf_set(ch, 1, 0, 100, 1); },
        [](int ch) { return tdsp_audio_output_hpf_set_offline(ch, 1, 0, 100, 1); },
        [](int ch) { return tdsp_audio_output_eq_get_type(ch, nullptr); },
        [](int ch) { return tdsp_audio_output_eq_set_type(ch, 1); },
        [](int ch) { return tdsp_audio_output_eq_reset(ch); },
        [](int ch) { return tdsp_audio_output_eq_recovery(ch); },
        [](int ch) { return tdsp_audio_output_eq_set_enable(ch, 1); },
        [](int ch) {
            return tdsp_audio_output_eq_get_bqf(ch, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        },
        [](int ch) { return tdsp_audio_output_eq_set_bqf(ch, 0, 1, 9, 100, 1, 0); },
        [](int ch) { return tdsp_audio_output_phase_get(ch, nullptr); },
        [](int ch) { return tdsp_audio_output_phase_set(ch, 90); },
    };
    std::string before = stateText();
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // -1 and 10 lie on either side of QVB540's outputs 0..9.
        EXPECT_EQ(calls[i](-1), ERR_RANGE);
        EXPECT_EQ(calls[i](10), ERR_RANGE);
    }
    // The bands are checked on channel 0, whose layout has 31 bands, 0..30.
    for (int band : {-1, 31}) {
        SCOPED_TRACE(band);
        EXPECT_EQ(tdsp_audio_output_eq_get_bqf(0, band, nullptr, nullptr, nullptr, nullptr, nullptr),
                  ERR_RANGE);
        EXPECT_EQ(tdsp_audio_output_eq_set_bqf(0, band, 1, 9, 100, 1, 0), ERR_RANGE);
    }
    EXPECT_EQ(stateText(), before);
    EXPECT_TRUE(sent().empty());

    // Once the model is closed, even valid channel 0 gives ERR_FAIL. The joint calls are checked
    // the same way.
    tdsp_close();
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](0), ERR_FAIL) << i;
    const int ch[] = {0};
    const float s[] = {0.001f};
    EXPECT_EQ(tdsp_audio_output_delayGroup_set(ch, s, 1), ERR_FAIL);
    EXPECT_EQ(tdsp_output_joint_set(1), ERR_FAIL);
    EXPECT_EQ(tdsp_output_joint_get(nullptr), ERR_FAIL);
    EXPECT_EQ(dsp_output_joint_copy(0, 1), ERR_FAIL);
    EXPECT_EQ(tdsp_output_joint_partner(0), ERR_FAIL);
}

TEST_F(Output, GettersReadTheRecords) {
    ASSERT_EQ(tdsp_audio_output_delay_set(3, 0.0125f), 0);
    ASSERT_EQ(tdsp_audio_output_lpf_set(3, 1, 2, 3150.0f, 6), 0);
    ASSERT_EQ(tdsp_audio_output_eq_set_bqf(3, 7, 1, 4, 2000.0f, 0.5f, -4.5f), 0);
    ASSERT_EQ(tdsp_audio_output_eq_set_enable(3, 1), 0);
    float seconds = 0, freq = 0, Q = 0, gain = 0;
    int enable = -1, func = -1, slope = -1, type = -1;
    ASSERT_EQ(tdsp_audio_output_delay_get(3, &seconds), 0);
    EXPECT_FLOAT_EQ(seconds, 0.0125f);
    ASSERT_EQ(tdsp_audio_output_lpf_get(3, &enable, &func, &freq, &slope), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(func, 2);
    EXPECT_FLOAT_EQ(freq, 3150.0f);
    EXPECT_EQ(slope, 6);
    // lpf_set leaves the LPF record's kind as it was, while the hpf_set call below leaves the HPF
    // kind at 1.
    EXPECT_EQ(record<tXoverParam>("LPF", 3)->kind, 0) << "the kind is never touched";
    ASSERT_EQ(tdsp_audio_output_hpf_set(3, 1, 1, 63.0f, 2), 0);
    EXPECT_EQ(hpfOf(3)->kind, 1);
    ASSERT_EQ(tdsp_audio_output_eq_get_bqf(3, 7, &enable, &type, &freq, &Q, &gain), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(type, 4);
    EXPECT_FLOAT_EQ(freq, 2000.0f);
    EXPECT_FLOAT_EQ(Q, 0.5f);
    EXPECT_FLOAT_EQ(gain, -4.5f);
    ASSERT_EQ(tdsp_audio_output_eq_get_enable(3, &enable), 0);
    EXPECT_EQ(enable, 1);
    // The device holds what was sent.
    std::string values;
    // This reads the value back from the simulated device node, not from the local record. The
    // text is enable, delay and maximum.
    ASSERT_EQ(graph->get("CPU_1:Out4_Delay", 0, values), 0);
    EXPECT_EQ(values, "1,0.012500,0.030");
}

TEST_F(Output, GraphicEqualiserLoading) {
    // 31 bands: band 4 LS1 at +3 dB, band 6 PEAK at +2 dB.
    peqOf(2)->bands[4] = tBqfBand{1, 3, 3.0f, 0.7f, 55.0f};
    peqOf(2)->bands[6] = tBqfBand{1, 9, 2.0f, 1.0f, 85.0f};
    peqOf(2)->bands[7] = tBqfBand{0, 9, -1.5f, 1.0f, 90.0f};
    peqOf(2)->enable = 1;
    // Switching to graphic rewrites every band to PEAK (type 9) with Q 4.32 on the graphic centre
    // frequencies (band 0 at 20 Hz up to band 30 at 20000 Hz). Bands that were PEAK keep their
    // gain and enable, as bands 6 and 7 do. Band 4 was a shelf, so it ends at 0 dB and off. The
    // node enable is kept. Only the text command is sent, because the device switches its own
    // bands.
    ASSERT_EQ(tdsp_audio_output_eq_set_type(2, 1), 0);
    int type = -1;
    ASSERT_EQ(tdsp_audio_output_eq_get_type(2, &type), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(bandText(2, 4), "0/9/0/4.32/50");
    EXPECT_EQ(bandText(2, 6), "1/9/2/4.32/80");
    EXPECT_EQ(bandText(2, 7), "0/9/-1.5/4.32/100");
    EXPECT_EQ(bandText(2, 0), "1/9/0/4.32/20");
    EXPECT_EQ(bandText(2, 30), "1/9/0/4.32/20000");
    EXPECT_EQ(peqOf(2)->enable, 1);
    EXPECT_EQ(sent(), Texts{"prefix=2;outEqType=2&1"}) << "the device switches its own equaliser";

    // Back to parametric: only the type changes.
    std::string graphic = stateText();
    ASSERT_EQ(tdsp_audio_output_eq_set_type(2, 0), 0);
    // The bands stay in their graphic layout after the switch back.
    EXPECT_EQ(bandText(2, 4), "0/9/0/4.32/50");

    // Reset: every band PEAK 0 dB off on the graphic centres, the node off.
    peqOf(2)->bands[4] = tBqfBand{1, 3, 3.0f, 0.7f, 55.0f};
    // Reset rewrites band 4 even though it held a shelf again, and it turns the node off.
    ASSERT_EQ(tdsp_audio_output_eq_reset(2), 0);
    EXPECT_EQ(bandText(2, 4), "0/9/0/4.32/50");
    EXPECT_EQ(bandText(2, 6), "0/9/0/4.32/80");
    EXPECT_EQ(peqOf(2)->enable, 0);

    // Recovery: gains 0 and bands off, type, Q, frequency and the node enable kept.
    peqOf(2)->bands[4] = tBqfBand{1, 3, 3.0f, 0.7f, 55.0f};
    peqOf(2)->enable = 1;
    // Recovery zeroes the gains and turns the bands off, but it leaves type, Q, frequency and the
    // node enable as they were.
    ASSERT_EQ(tdsp_audio_output_eq_recovery(2), 0);
    EXPECT_EQ(bandText(2, 4), "0/3/0/0.7/55");
    EXPECT_EQ(peqOf(2)->enable, 1);
    // The simulated car counts the reset and the recovery separately from the type change before
    // them.
    EXPECT_EQ(car->state().eqResets, std::vector<int>{2});
    EXPECT_EQ(car->state().eqRecoveries, std::vector<int>{2});
}

TEST_F(Output, GraphicEqualiserOfFifteenBands) {
    reopen("QVA440");
    ASSERT_EQ(peqOf(0)->band_count, 15);
    peqOf(0)->bands[3] = tBqfBand{1, 4, 5.0f, 0.7f, 99.0f};
    ASSERT_EQ(tdsp_audio_output_eq_set_type(0, 1), 0);
    // The 15-band layout uses Q 2.145 and its own centres, from 32 Hz at band 0 to 20320 Hz at
    // band 14.
    EXPECT_EQ(bandText(0, 3), "0/9/0/2.145/126");
    EXPECT_EQ(bandText(0, 0), "1/9/0/2.145/32");
    EXPECT_EQ(bandText(0, 14), "1/9/0/2.145/20320");
    peqOf(0)->band_count = 12;  // a layout without a graphic list
    // Type, reset and recovery all depend on a graphic list for the band count, and there is none
    // for 12.
    EXPECT_EQ(tdsp_audio_output_eq_set_type(0, 1), ERR_FAIL);
    EXPECT_EQ(tdsp_audio_output_eq_reset(0), ERR_FAIL);
    EXPECT_EQ(tdsp_audio_output_eq_recovery(0), ERR_FAIL);
    // Restored so the fixture later sees the model's own layout.
    peqOf(0)->band_count = 15;
}

TEST_F(Output, PhaseIsReportedOnlyForTweeterMidrangeAndSubwoofer) {
    const int bands[] = {0, 1, 2, 3, 4, 5, 6};
    const float reported[] = {0, 90, 90, 0, 0, 0, 90};
    // The stored phase is 90 for every speaker band tried. Only bands 1, 2 and 6 read it back; the
    // other bands read 0.
    ASSERT_EQ(tdsp_audio_output_phase_set(0, 90.0f), 0);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(bands[i]);
        tdsp_test_set_speaker_band(0, bands[i]);
        float degrees = -1;
        ASSERT_EQ(tdsp_audio_output_phase_get(0, &degrees), 0);
        EXPECT_FLOAT_EQ(degrees, reported[i]);
        // Neither the cache nor the device value is changed by what the getter reports.
        EXPECT_FLOAT_EQ(tdsp_state.phase[0], 90.0f);
    }
    EXPECT_FLOAT_EQ(car->state().outputs[0].phaseDegrees, 90.0f);
}

TEST_F(Output, DelayGroup) {
    const int ch[] = {0, 9};
    const float s[] = {0.001f, 0.0025f};
    // One call writes both delay records and the simulated device's own state, yet sends only the
    // group text.
    ASSERT_EQ(tdsp_audio_output_delayGroup_set(ch, s, 2), 0);
    EXPECT_FLOAT_EQ(record<tDelayParam>("Delay", 0)->delay_s, 0.001f);
    EXPECT_FLOAT_EQ(record<tDelayParam>("Delay", 9)->delay_s, 0.0025f);
    EXPECT_FLOAT_EQ(car->state().outputs[9].delaySeconds, 0.0025f);
    EXPECT_EQ(sent(), Texts{"prefix=2;delayGroup=0&0.001,9&0.0025"})
        << "no node text: the device applied the group";

    clearSent();
    std::string before = stateText();
    const int bad[] = {0, 10};
    // One bad channel refuses the whole group before anything is written, so channel 0 keeps its
    // earlier delay.
    EXPECT_EQ(tdsp_audio_output_delayGroup_set(bad, s, 2), ERR_RANGE);
    const int negative[] = {-1};
    EXPECT_EQ(tdsp_audio_output_delayGroup_set(negative, s, 1), ERR_RANGE);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stateText(), before);
}

TEST_F(Output, DelayGroupTextMustFitOneCommand) {
    // "prefix=2;delayGroup=" is 20 characters, "0&0.001" 7, "0&0.0012" 8,
    // "0&0.00123457" 12, and a comma between items.
    std::vector<int> channels(29, 0);
    std::vector<float> seconds(29, 0.001f);
    seconds[28] = 0.00123457f;  // 20 + 28 * 7 + 12 + 28 = 256
    // The same channel repeated 29 times is accepted, and the text reaches exactly 256 characters.
    ASSERT_EQ(tdsp_audio_output_delayGroup_set(channels.data(), seconds.data(), 29), 0);
    Texts texts = sent();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), 256u);
    EXPECT_EQ(texts[0].substr(texts[0].size() - 20), "0&0.001,0&0.00123457");

    clearSent();
    std::string before = stateText();
    seconds[27] = 0.0012f;  // 257
    // One character over 256 refuses the group whole: nothing is sent and no record changes.
    EXPECT_EQ(tdsp_audio_output_delayGroup_set(channels.data(), seconds.data(), 29), ERR_RANGE);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stateText(), before);
}

class Joint : public Output {
protected:
    // The capture is made after the base setup and released before the base teardown, so it sees
    // only this test's console output.
    void SetUp() override {
        Output::SetUp();
        log_ = std::make_unique<testlog::LogCapture>();
    }
    void TearDown() override {
        log_.reset();
        Output::TearDown();
    }
    // The joint copy lines among the console output.
    std::string copies() {
        // Starting from mark_, each line beginning with "#joint" is collected with its newline, in
        // the order printed.
        std::string all = log_->since(mark_), out;
        for (size_t at = all.find("#joint"); at != std::string::npos; at = all.find("#joint", at + 1))
            out += all.substr(at, all.find('\n', at) + 1 - at);
        return out;
    }

    std::unique_ptr<testlog::LogCapture> log_;
    size_t mark_ = 0;  // where the current case's output begins
};

// Mode 1 copies the lower output of each pair to the higher one, and mode 2 copies the other way.
// The pairs are 0/1, 2/3 and 8/9. Gain, HPF frequency, bands, PEQ enable and equaliser type are
// copied. The centre (4) and any unpaired output, such as 5, are left alone.
TEST_F(Joint, CopiesOneSideOfEveryPair) {
    // QVB540: outputs 0..3 front and rear full range, 4 centre, 8 and 9 rear subwoofers.
    struct Case {
        int mode;
        const char* trace;
        int from[3];
        int to[3];
    };
    const Case cases[] = {
        {1, "#joint cp:0->1\n#joint cp:2->3\n#joint cp:8->9\n", {0, 2, 8}, {1, 3, 9}},
        {2, "#joint cp:1->0\n#joint cp:3->2\n#joint cp:9->8\n", {1, 3, 9}, {0, 2, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        reopen("QVB540");
        // Marking per case keeps the first case's copy lines out of the second case's comparison.
        mark_ = log_->mark();
        for (int i = 0; i < 3; ++i) {
            int src = c.from[i];
            gainOf(src)->gain_dB = -4.0f - i;
            hpfOf(src)->freq_Hz = 100.0f + i;
            peqOf(src)->bands[i] = tBqfBand{1, 3, 2.5f, 0.8f, 300.0f};
            peqOf(src)->enable = 1;
            tdsp_test_set_eq_type(src, 1);
        }
        gainOf(4)->gain_dB = -20.0f;
        ASSERT_EQ(tdsp_output_joint_set(c.mode), 0);
        EXPECT_EQ(copies(), c.trace);
        // Only the mode text is sent. The partner records change locally, without node texts.
        EXPECT_EQ(sent(), Texts{"prefix=0;outJoint=" + std::to_string(c.mode)}) << "the copies are local";
        for (int i = 0; i < 3; ++i) {
            int dst = c.to[i];
            EXPECT_FLOAT_EQ(gainOf(dst)->gain_dB, -4.0f - i);
            EXPECT_FLOAT_EQ(hpfOf(dst)->freq_Hz, 100.0f + i);
            EXPECT_EQ(bandText(dst, i), "1/3/2.5/0.8/300");
            EXPECT_EQ(peqOf(dst)->enable, 1);
            EXPECT_EQ(tdsp_state.eq_type[dst], 1);
            EXPECT_EQ(tdsp_output_joint_partner(dst), c.from[i]);
            EXPECT_EQ(tdsp_output_joint_partner(c.from[i]), dst);
        }
        EXPECT_EQ(tdsp_output_joint_partner(4), ERR_FAIL) << "the centre has no partner";
        EXPECT_FLOAT_EQ(gainOf(5)->gain_dB, 0.0f);
        int mode = -1;
        ASSERT_EQ(tdsp_output_joint_get(&mode), 0);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(car->state().outJoint, c.mode);
    }
}

TEST_F(Joint, SettersRepeatOnThePartner) {
    // Mode 1 pairs 0/1, 2/3 and 8/9. Each matching setter sends the channel's own text first, then
    // the same change for its partner, in either direction (9 to 8, 1 to 0). gain_set copies only
    // the gain, so the partner keeps phase and mute at 0. gain_set_gain carries the mute over as
    // well. Delay and phase are not repeated, and the centre has no partner.
    ASSERT_EQ(tdsp_output_joint_set(1), 0);
    clearSent();
    const std::vector<SetterCase> cases = {
        {"gain copies only the gain",
         [] { return tdsp_audio_output_gain_set(0, 1, -6.0f, 1); },
         {"CPU_0:Out1_Gain,0,1,-6.00,1,1,-90.0,0.0", "CPU_0:Out2_Gain,0,1,-6.00,0,0,-90.0,0.0"}},
        {"gain and mute on both",
         [] { return tdsp_audio_output_gain_set_gain(9, -10.0f, 1); },
         {"CPU_1:Out10_Gain,0,1,-10.00,0,1,-90.0,0.0", "CPU_1:Out9_Gain,0,1,-10.00,0,1,-90.0,0.0"}},
        {"high-pass",
         [] { return tdsp_audio_output_hpf_set(2, 1, 1, 150.0f, 2); },
         {"CPU_0:Out3_HPF,0,1,1,150.0,1,2", "CPU_1:Out4_HPF,0,1,1,150.0,1,2"}},
        {"low-pass",
         [] { return tdsp_audio_output_lpf_set(1, 1, 0, 8000.0f, 3); },
         {"CPU_0:Out2_LPF,0,1,0,8000.0,0,3", "CPU_0:Out1_LPF,0,1,0,8000.0,0,3"}},
        {"eq enable",
         [] { return tdsp_audio_output_eq_set_enable(8, 1); },
         {"CPU_1:Out9_PEQ,0,1,31", "CPU_1:Out10_PEQ,0,1,31"}},
        {"eq band",
         [] { return tdsp_audio_output_eq_set_bqf(3, 2, 1, 9, 40.0f, 2.0f, -3.0f); },
         {"CPU_1:Out4_PEQ,1,2,1,9,-3.00,2.000,40.0", "CPU_0:Out3_PEQ,1,2,1,9,-3.00,2.000,40.0"}},
        {"eq type",
         [] { return tdsp_audio_output_eq_set_type(2, 1); },
         {"prefix=2;outEqType=2&1", "prefix=2;outEqType=3&1"}},
        {"eq reset",
         [] { return tdsp_audio_output_eq_reset(3); },
         {"prefix=2;outEqReset=3", "prefix=2;outEqReset=2"}},
        {"eq recovery",
         [] { return tdsp_audio_output_eq_recovery(0); },
         {"prefix=2;outEqRecovery=0", "prefix=2;outEqRecovery=1"}},
        {"delay on the channel only",
         [] { return tdsp_audio_output_delay_set(0, 0.001f); },
         {"CPU_0:Out1_Delay,0,1,0.001000,0.030"}},
        {"phase on the channel only",
         [] { return tdsp_audio_output_phase_set(0, 180.0f); },
         {"prefix=0;outphase=0&180.000"}},
        {"centre alone",
         [] { return tdsp_audio_output_hpf_set(4, 1, 0, 60.0f, 1); },
         {"CPU_1:Out5_HPF,0,1,1,60.0,0,1"}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(sent(), c.sent);
        clearSent();
    }
    // The partners' untouched fields confirm what the texts above showed.
    EXPECT_EQ(gainOf(1)->phase, 0);
    EXPECT_EQ(gainOf(1)->mute, 0);
    EXPECT_EQ(tdsp_state.eq_type[3], 1);
    EXPECT_FLOAT_EQ(record<tDelayParam>("Delay", 1)->delay_s, 0.0f);
}

TEST_F(Joint, ModeOffHasNoPartners) {
    // No mode has been set in this test, and every output reports no partner.
    for (int ch = 0; ch < 10; ++ch)
        EXPECT_EQ(tdsp_output_joint_partner(ch), ERR_FAIL) << ch;
    ASSERT_EQ(tdsp_audio_output_gain_set(0, 0, -3.0f, 0), 0);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(Joint, NoPairTurnsJointOff) {
    ASSERT_EQ(tdsp_output_joint_set(2), 0);
    clearSent();
    for (int ch = 0; ch < 10; ++ch)
        tdsp_test_set_speaker_position(ch, 0);
    EXPECT_EQ(tdsp_output_joint_set(1), ERR_NOT_ALLOWED);
    EXPECT_EQ(tdsp_state.out_joint, 0);
    EXPECT_EQ(tdsp_output_joint_set(2), ERR_NOT_ALLOWED);
    EXPECT_TRUE(sent().empty());
    // Turning off needs no pair.
    EXPECT_EQ(tdsp_output_joint_set(0), 0);
    EXPECT_EQ(sent(), Texts{"prefix=0;outJoint=0"});
}

TEST_F(Joint, ModesOutsideZeroToTwoAreRefused) {
    ASSERT_EQ(tdsp_output_joint_set(1), 0);
    clearSent();
    std::string before = stateText();
    // Only 0..2 are accepted. Values above, below and far out of that range all fail before
    // anything changes.
    for (int mode : {3, -1, 255}) {
        EXPECT_EQ(tdsp_output_joint_set(mode), ERR_RANGE) << mode;
        EXPECT_EQ(stateText(), before);
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(Joint, ARefusedCommandTakesTheCopiesBack) {
    gainOf(0)->gain_dB = -7.0f;
    gainOf(1)->gain_dB = -2.0f;
    peqOf(0)->bands[3] = tBqfBand{1, 4, 6.0f, 0.5f, 5000.0f};
    tdsp_test_set_eq_type(0, 1);
    std::string before = stateText();
    // The copy is made before the command. When the command is refused, the copy is undone and the
    // mode stays 0.
    car->refuse("outJoint", -3);
    EXPECT_EQ(tdsp_output_joint_set(1), -3);
    EXPECT_EQ(stateText(), before);
    EXPECT_EQ(tdsp_state.out_joint, 0);

    setConnected(false);
    // Unconnected, the mode is stored and the copy is still made locally, so output 1 takes output
    // 0's -7 dB.
    EXPECT_EQ(tdsp_output_joint_set(1), 0) << "not connected the mode is only stored";
    EXPECT_EQ(tdsp_state.out_joint, 1);
    EXPECT_FLOAT_EQ(gainOf(1)->gain_dB, -7.0f);
}

TEST_F(Joint, CopyLeavesMuteAndPhaseInversion) {
    gainOf(0)->gain_dB = -5.0f;
    gainOf(0)->mute = 1;
    gainOf(0)->phase = 1;
    record<tXoverParam>("LPF", 0)->freq_Hz = 7000.0f;
    record<tXoverParam>("LPF", 5)->kind = 1;
    // The target's mute and phase are set to 0 even though the source has both at 1. The LPF kind
    // keeps the target's own value, and nothing is sent.
    ASSERT_EQ(dsp_output_joint_copy(0, 5), 0);
    EXPECT_FLOAT_EQ(gainOf(5)->gain_dB, -5.0f);
    EXPECT_EQ(gainOf(5)->mute, 0);
    EXPECT_EQ(gainOf(5)->phase, 0);
    EXPECT_FLOAT_EQ(record<tXoverParam>("LPF", 5)->freq_Hz, 7000.0f);
    EXPECT_EQ(record<tXoverParam>("LPF", 5)->kind, 1) << "the kind is not copied";
    EXPECT_TRUE(sent().empty());

    // The old entry only warns.
    std::string before = stateText();
    EXPECT_EQ(tdsp_output_joint_copy(0, 6), 0);
    EXPECT_EQ(stateText(), before);
}

}  // namespace
