/*
 * Tests the setters and getters for speaker roles, crossovers, music effects, tone and "carback"
 * against a simulated processor. Helper functions turn the library's cached state into text (each
 * output's role and crossovers, the first four equalisers, the effect, carback and tone), so a
 * test can compare snapshots taken before and after a call. The Speaker fixture opens a model,
 * attaches its graph and wraps the graph's node handler so that every node-parameter set is
 * recorded as text before being passed on. The tests cover the command and node texts each setter
 * sends, refusals and timeouts leaving everything unchanged, default crossovers per role, reset
 * and clear, joint mode, argument ranges, offline caching and the effect equaliser tables.
 */
#include "sonarith/product/car_audio/tdsp_speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "tdsp_fixture.h"

namespace {

// The crossovers of one output as "HP on 70 / LP on 20000" (family and slope
// are checked apart).
std::string crossovers(int ch) {
    // Enable, family and slope start at -1 and the corners at 0; if either getter fails the whole
    // result is "missing". The %g format drops trailing zeros, so 3400.0 prints as "HP on 3400 f0
    // s1".
    int he = -1, hf = -1, hs = -1, le = -1, lf = -1, ls = -1;
    float hz = 0, lz = 0;
    if (tdsp_audio_output_hpf_get(ch, &he, &hf, &hz, &hs) != 0 ||
        tdsp_audio_output_lpf_get(ch, &le, &lf, &lz, &ls) != 0)
        return "missing";
    char text[96];
    std::snprintf(text, sizeof text, "HP %s %g f%d s%d / LP %s %g f%d s%d", he ? "on" : "off",
                  static_cast<double>(hz), hf, hs, le ? "on" : "off", static_cast<double>(lz), lf, ls);
    return text;
}

// Gives "position,band,third" from the v2 getter, or "none" if it fails.
std::string role(int ch) {
    int p = -1, b = -1, t = -1;
    if (tdsp_audio_output_speaker_get_v2(ch, &p, &b, &t) != 0)
        return "none";
    return std::to_string(p) + "," + std::to_string(b) + "," + std::to_string(t);
}

// Equaliser nodes are numbered from 1, so channel 0 is "Out1_PEQ"; returns null when the graph has
// no such node.
tPeqParam* peqOf(int ch) {
    std::string name = "Out" + std::to_string(ch + 1) + "_PEQ";
    tFlowNode* node = tdsp_find_node(name.c_str());
    return node ? static_cast<tPeqParam*>(node->module.param) : nullptr;
}

// Writes the enable flag, then each band as enable/type/gain/Q/frequency, so any change to a band
// changes the text.
std::string peqText(int ch) {
    tPeqParam* peq = peqOf(ch);
    if (!peq)
        return "missing";
    std::string text = peq->enable ? "on:" : "off:";
    for (int j = 0; j < peq->band_count; ++j) {
        const tBqfBand& b = peq->bands[j];
        char band[80];
        std::snprintf(band, sizeof band, " %d/%d/%g/%g/%g", b.enable, b.type, static_cast<double>(b.gain_dB),
                      static_cast<double>(b.Q), static_cast<double>(b.freq_Hz));
        text += band;
    }
    return text;
}

// Everything the setters of this file may change, as one text.
std::string snapshot() {
    // Covers every main output the product reports, but only the first four equalisers, the ones
    // the music effects change.
    std::string text;
    int outputs = 0;
    tdsp_get_product_mainChannels(nullptr, &outputs);
    for (int ch = 0; ch < outputs; ++ch)
        text += role(ch) + " " + crossovers(ch) + "\n";
    for (int ch = 0; ch < 4; ++ch)
        text += peqText(ch) + "\n";
    int effect = -1, type = -1, value = -1;
    tdsp_audio_music_effect_get(&effect);
    tdsp_carback_get(&type, &value);
    text +=
        "effect " + std::to_string(effect) + " carback " + std::to_string(type) + "&" + std::to_string(value);
    for (int band = 0; band < 3; ++band) {
        // Starts at 99, outside the tone range, so a failed get shows in the text.
        float db = 99;
        tdsp_audio_tone_get(band, &db);
        text += " tone " + std::to_string(db);
    }
    return text;
}

class Speaker : public TdspFixture {
protected:
    // Every test starts on QVB540 unless it reopens with another model.
    void SetUp() override { open("QVB540"); }

    // The model over the simulated processor, whose node-parameter sets are
    // recorded as "device name,argtype,text".
    void open(const std::string& model, bool connected = true) {
        openModel(model, connected);
        attachGraph();
        // Keeps the graph's own handler so the wrapper can forward every call and the simulated
        // processor still applies what it is sent.
        auto inner = graph->handler();
        {
            // The same mutex guards every access to nodeTexts_, here, in the handler and in
            // nodeTexts().
            std::lock_guard<std::mutex> lock(mutex_);
            nodeTexts_.clear();
        }
        car->processor().setAefHandler(
            [this, inner](int op, const std::string& name, int argtype, std::string& text) {
                // Only op 0, a set, is recorded; every op, recorded or not, is then passed to the
                // graph.
                if (op == 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    nodeTexts_.push_back(name + "," + std::to_string(argtype) + "," + text);
                }
                return inner(op, name, argtype, text);
            });
    }

    // Waits for the processor to go idle so sets still queued are included, then returns a copy
    // taken under the lock.
    std::vector<std::string> nodeTexts() {
        car->processor().waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        return nodeTexts_;
    }

    std::mutex mutex_;
    std::vector<std::string> nodeTexts_;
};

// One setter call with the exact command texts and node texts it has to produce when connected.
struct SendCase {
    const char* what;
    std::function<int()> call;
    // The command key that ARefusedCommandChangesNoRecordAndNoCache makes the processor refuse for
    // this call.
    const char* key;                 // refused in the second pass
    std::vector<std::string> sets;   // command texts, in order
    std::vector<std::string> nodes;  // node texts, in order
};

const std::vector<SendCase>& sendCases() {
    // Built once and shared by both tests that walk it. Roles that change crossovers produce one
    // HPF and one LPF node text each, while reset, clear, effect, tone and carback produce none.
    static const std::vector<SendCase> cases = {
        {"tweeter front left on output 5",
         [] { return tdsp_audio_output_speaker_set(4, 1, 1); },
         "speaker",
         {"prefix=2;speaker=4&1&1"},
         {"CPU_1:Out5_HPF,0,1,1,3400.0,0,1", "CPU_1:Out5_LPF,0,1,0,20000.0,0,1"}},
        {"subwoofer rear left on output 1",
         [] { return tdsp_audio_output_speaker_set(0, 3, 6); },
         "speaker",
         {"prefix=2;speaker=0&3&6"},
         {"CPU_0:Out1_HPF,0,1,1,27.0,0,1", "CPU_0:Out1_LPF,0,1,0,80.0,0,1"}},
        {"no speaker on output 3",
         [] { return tdsp_audio_output_speaker_set(2, 0, 0); },
         "speaker",
         {"prefix=2;speaker=2&0&0"},
         {"CPU_0:Out3_HPF,0,0,1,20.0,0,1", "CPU_0:Out3_LPF,0,0,0,20000.0,0,1"}},
        {"midrange right surround with a third value",
         [] { return tdsp_audio_output_speaker_set_v2(9, 8, 2, 5); },
         "speakerV2",
         {"prefix=2;speakerV2=9&8&2&5"},
         {"CPU_1:Out10_HPF,0,1,1,600.0,0,1", "CPU_1:Out10_LPF,0,1,0,1900.0,0,1"}},
        {"full-range left surround",
         [] { return tdsp_audio_output_speaker_set_v2(6, 7, 0, -2); },
         "speakerV2",
         {"prefix=2;speakerV2=6&7&0&-2"},
         {"CPU_1:Out7_HPF,0,1,1,250.0,0,1", "CPU_1:Out7_LPF,0,1,0,20000.0,0,1"}},
        {"reset",
         [] { return tdsp_audio_output_speaker_reset(); },
         "speakerReset",
         {"prefix=2;speakerReset="},
         {}},
        {"clear",
         [] { return tdsp_audio_output_speaker_clear(); },
         "speakerClear",
         {"prefix=2;speakerClear="},
         {}},
        {"music effect 3",
         [] { return tdsp_audio_music_effect_set(3); },
         "musicEffect",
         {"prefix=2;musicEffect=3"},
         {}},
        {"music effect 0",
         [] { return tdsp_audio_music_effect_set(0); },
         "musicEffect",
         {"prefix=2;musicEffect=0"},
         {}},
        {"tone", [] { return tdsp_audio_tone_set(1, -3.5f); }, "tone", {"prefix=2;tone=1&-3.5"}, {}},
        {"tone at the top", [] { return tdsp_audio_tone_set(2, 12.0f); }, "tone", {"prefix=2;tone=2&12"}, {}},
        {"reverse gear", [] { return tdsp_carback_set(0, 25); }, "carback", {"prefix=0;carback=1&0&25"}, {}},
    };
    return cases;
}

TEST_F(Speaker, EverySetterSendsItsCommandAndNodeTexts) {
    for (const SendCase& c : sendCases()) {
        SCOPED_TRACE(c.what);
        // Reopened for each case so the command log, the node texts and the cache start fresh.
        open("QVB540");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(car->sets(), c.sets);
        EXPECT_EQ(nodeTexts(), c.nodes);
    }
}

TEST_F(Speaker, ARefusedCommandChangesNoRecordAndNoCache) {
    for (const SendCase& c : sendCases()) {
        SCOPED_TRACE(c.what);
        open("QVB540");
        // Away from the defaults, so that reset and clear would show.
        ASSERT_EQ(tdsp_audio_output_speaker_set_v2(1, 5, 3, 4), 0);
        ASSERT_EQ(tdsp_audio_music_effect_set(2), 0);
        car->clearLog();
        const std::string before = snapshot();
        // The processor answers this key with -3, and the setter has to pass that code back.
        car->refuse(c.key, -3);
        EXPECT_EQ(c.call(), -3);
        EXPECT_EQ(car->sets(), c.sets) << "sent, and refused";
        EXPECT_EQ(nodeTexts().size(), 2u) << "only the role set up before";
        // A refused command leaves the role, crossovers, equalisers, effect, carback and tone
        // exactly as they were.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Speaker, ASilentProcessorTimesOut) {
    // The processor stays silent on "speaker"; with the short timeout the setter gives ERR_TIMEOUT
    // and the cache is left unchanged.
    car->silence("speaker");
    const std::string before = snapshot();
    testsupport::ShortReplyTimeout noReply(link());
    EXPECT_EQ(tdsp_audio_output_speaker_set(4, 1, 1), ERR_TIMEOUT);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Speaker, TheProcessorTakesTheRole) {
    ASSERT_EQ(tdsp_audio_output_speaker_set_v2(4, 1, 1, 9), 0);
    // The simulated device stores all three values, including the third one, which only the v2
    // setter sends.
    sim::CarOutput out = car->state().outputs[4];
    EXPECT_EQ(out.speakerPosition, 1);
    EXPECT_EQ(out.speakerBand, 1);
    EXPECT_EQ(out.speakerThird, 9);
    EXPECT_EQ(role(4), "1,1,9");
    EXPECT_EQ(crossovers(4), "HP on 3400 f0 s1 / LP on 20000 f0 s1");
}

// The corners of the default crossovers per band, high-pass and low-pass, all
// Butterworth 12 dB; no speaker at full range is off at 20 and 20000 Hz, and
// the QVB540 full-range surround starts at 250 Hz.
constexpr float kCorner[7][2] = {{70, 20000},  {3400, 20000}, {600, 1900}, {70, 320},
                                 {600, 20000}, {70, 1900},    {27, 80}};

// group = (position + 1) / 2 pairs the positions: 1 and 2 give 1, 3 and 4 give 2, and so on up to
// 7 and 8, which give 4. Only position 0 with band 0 is off; position 0 with another band still
// gets that band's corners. For example, position 3 with band 6 gives group 2 and "HP on 27 / LP
// on 80".
std::string expectedCrossovers(const std::string& model, int position, int band) {
    int group = (position + 1) / 2;
    char text[96];
    if (group == 0 && band == 0)
        return "HP off 20 f0 s1 / LP off 20000 f0 s1";
    float hp = kCorner[band][0];
    if (model == "QVB540" && group == 4 && band == 0)
        hp = 250;
    std::snprintf(text, sizeof text, "HP on %g f0 s1 / LP on %g f0 s1", static_cast<double>(hp),
                  static_cast<double>(kCorner[band][1]));
    return text;
}

// Each model is opened offline, so the crossovers have to come from the cache alone, and nothing
// may be sent.
TEST_F(Speaker, EveryRoleAppliesItsDefaultCrossovers) {
    for (const char* model : {"QVA440", "QVB440", "QVB540"}) {
        open(model, false);
        for (int position = 0; position <= 8; ++position) {
            for (int band = 0; band <= 6; ++band) {
                SCOPED_TRACE(std::string(model) + " position " + std::to_string(position) + " band " +
                             std::to_string(band));
                // Spreads the 63 position-band pairs over outputs 0 to 5, which all three models
                // have; position 2 with band 3 gives 17 % 6 = 5.
                int ch = (position * 7 + band) % 6;
                ASSERT_EQ(tdsp_audio_output_speaker_set(ch, position, band), 0);
                EXPECT_EQ(crossovers(ch), expectedCrossovers(model, position, band));
                EXPECT_EQ(role(ch), std::to_string(position) + "," + std::to_string(band) + ",0");
            }
        }
        EXPECT_TRUE(car->sets().empty()) << "not connected";
        EXPECT_TRUE(nodeTexts().empty());
    }
}

TEST_F(Speaker, ResetGivesTheFactoryRolesAndClearRemovesThem) {
    struct Model {
        const char* name;
        std::vector<std::string> roles;
    };
    // Factory roles as "position,band" for each output; the list length is the model's output
    // count, which is 6, 8 or 10.
    const Model models[] = {
        {"QVA440", {"1,0", "2,0", "3,0", "4,0", "3,6", "4,6"}},
        {"QVB440", {"1,0", "2,0", "3,0", "4,0", "5,0", "0,0", "3,6", "4,6"}},
        {"QVB540", {"1,0", "2,0", "3,0", "4,0", "5,0", "0,0", "0,0", "0,0", "3,6", "4,6"}},
    };
    const std::string fullRange = "HP on 70 f0 s1 / LP on 20000 f0 s1";
    const std::string off = "HP off 20 f0 s1 / LP off 20000 f0 s1";
    const std::string sub = "HP on 27 f0 s1 / LP on 80 f0 s1";
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        open(m.name);
        const size_t outputs = m.roles.size();
        // Every output first gets 7,1,3, so reset and clear both show, and the third value 3 shows
        // whether they keep it.
        for (size_t ch = 0; ch < outputs; ++ch)
            ASSERT_EQ(tdsp_audio_output_speaker_set_v2(static_cast<int>(ch), 7, 1, 3), 0);

        car->clearLog();
        EXPECT_EQ(tdsp_audio_output_speaker_clear(), 0);
        for (size_t ch = 0; ch < outputs; ++ch) {
            EXPECT_EQ(role(static_cast<int>(ch)), "0,0,3") << "the third value stays";
            EXPECT_EQ(crossovers(static_cast<int>(ch)), off);
        }

        EXPECT_EQ(tdsp_audio_output_speaker_reset(), 0);
        for (size_t ch = 0; ch < outputs; ++ch) {
            SCOPED_TRACE(ch);
            const std::string& r = m.roles[ch];
            EXPECT_EQ(role(static_cast<int>(ch)), r + ",3");
            // An output with position 0 and band 0 is off, band 6 gets the 27–80 Hz subwoofer
            // corners, and every other factory role is full range from 70 to 20000 Hz.
            EXPECT_EQ(crossovers(static_cast<int>(ch)), r == "0,0" ? off : r.back() == '6' ? sub : fullRange);
        }
        EXPECT_EQ(car->sets(),
                  (std::vector<std::string>{"prefix=2;speakerClear=", "prefix=2;speakerReset="}));
        // Only the set_v2 loop's two node texts per output are present, so neither clear nor reset
        // sent any node text.
        EXPECT_TRUE(nodeTexts().size() == outputs * 2) << "only the roles set up before";
        sim::CarAudioState s = car->state();
        // The simulated device applied the reset too: its first output is back at position 1 and
        // its last at band 6.
        EXPECT_EQ(s.outputs[0].speakerPosition, 1);
        EXPECT_EQ(s.outputs[outputs - 1].speakerBand, 6);
    }
}

TEST_F(Speaker, JointModeRefusesRolesButNotResetAndClear) {
    // In joint mode the role setters give ERR_NOT_ALLOWED and send nothing, but clear and reset
    // still run.
    ASSERT_EQ(tdsp_output_joint_set(1), 0);
    car->clearLog();
    const std::string before = snapshot();
    EXPECT_EQ(tdsp_audio_output_speaker_set(0, 1, 1), ERR_NOT_ALLOWED);
    EXPECT_EQ(tdsp_audio_output_speaker_set_v2(0, 1, 1, 1), ERR_NOT_ALLOWED);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(car->sets().empty());

    EXPECT_EQ(tdsp_audio_output_speaker_clear(), 0);
    EXPECT_EQ(role(0), "0,0,0");
    EXPECT_EQ(tdsp_audio_output_speaker_reset(), 0);
    // The third value is 0 here because it was never set in this test.
    EXPECT_EQ(role(0), "1,0,0");
}

TEST_F(Speaker, ArgumentsOutOfRange) {
    int p = 77, b = 77, t = 77;
    // Channel 10 is one past the last of QVB540's ten outputs. The getters must leave their
    // outputs untouched, which is checked through the 77s.
    EXPECT_EQ(tdsp_audio_output_speaker_get(10, &p, &b), ERR_RANGE);
    EXPECT_EQ(tdsp_audio_output_speaker_get(-1, &p, &b), ERR_RANGE);
    EXPECT_EQ(tdsp_audio_output_speaker_get_v2(10, &p, &b, &t), ERR_RANGE);
    EXPECT_EQ(p, 77);
    EXPECT_EQ(b, 77);
    EXPECT_EQ(t, 77);

    const std::string before = snapshot();
    // Bad channel, position (0–8) or band (0–6) makes a role setter give ERR_FAIL, not ERR_RANGE.
    const std::function<int()> refused[] = {
        [] { return tdsp_audio_output_speaker_set(10, 1, 1); },
        [] { return tdsp_audio_output_speaker_set(-1, 1, 1); },
        [] { return tdsp_audio_output_speaker_set(0, 9, 1); },
        [] { return tdsp_audio_output_speaker_set(0, -1, 1); },
        [] { return tdsp_audio_output_speaker_set(0, 1, 7); },
        [] { return tdsp_audio_output_speaker_set(0, 1, -1); },
        [] { return tdsp_audio_output_speaker_set_v2(10, 1, 1, 0); },
        [] { return tdsp_audio_output_speaker_set_v2(0, 9, 1, 0); },
    };
    for (const auto& call : refused)
        EXPECT_EQ(call(), ERR_FAIL);

    float db = 5;
    // Effects run from 0 to 5, tone bands from 0 to 2, and tone gains from -12 to 12 dB with both
    // ends included (12 is sent in sendCases); NaN is refused as well.
    const std::function<int()> outOfRange[] = {
        [] { return tdsp_audio_music_effect_set(6); },
        [] { return tdsp_audio_music_effect_set(-1); },
        [] { return tdsp_audio_tone_set(0, 12.5f); },
        [] { return tdsp_audio_tone_set(0, -12.5f); },
        [] { return tdsp_audio_tone_set(0, std::numeric_limits<float>::quiet_NaN()); },
        [] { return tdsp_audio_tone_set(3, 0.0f); },
        [] { return tdsp_audio_tone_set(-1, 0.0f); },
        [&] { return tdsp_audio_tone_get(3, &db); },
    };
    for (const auto& call : outOfRange)
        EXPECT_EQ(call(), ERR_RANGE);
    // The refused tone_get did not write through its pointer.
    EXPECT_EQ(db, 5);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(car->sets().empty());
    EXPECT_TRUE(nodeTexts().empty());
}

// Offline, each setter returns 0 and updates only the cache, which the getters then read back, and
// no command or node text is sent.
TEST_F(Speaker, WhileNotConnectedSettersOnlyCache) {
    open("QVB540", false);
    EXPECT_EQ(tdsp_audio_output_speaker_set(4, 1, 1), 0);
    EXPECT_EQ(tdsp_audio_tone_set(0, -12.0f), 0);
    EXPECT_EQ(tdsp_carback_set(0, 75), 0);
    EXPECT_EQ(tdsp_audio_music_effect_set(4), 0);
    EXPECT_EQ(role(4), "1,1,0");
    EXPECT_EQ(crossovers(4), "HP on 3400 f0 s1 / LP on 20000 f0 s1");
    float db = 0;
    int type = -1, value = -1, effect = -1;
    tdsp_audio_tone_get(0, &db);
    tdsp_carback_get(&type, &value);
    tdsp_audio_music_effect_get(&effect);
    EXPECT_EQ(db, -12.0f);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, 75);
    EXPECT_EQ(effect, 4);
    EXPECT_TRUE(car->sets().empty());
    EXPECT_TRUE(nodeTexts().empty());
}

TEST_F(Speaker, GettersStartFromTheDefaults) {
    int type = -1, value = -1, effect = -1;
    EXPECT_EQ(tdsp_carback_get(&type, &value), 0);
    EXPECT_EQ(tdsp_audio_music_effect_get(&effect), 0);
    // The defaults are carback type 1 with value 0 and effect 0. Outputs 1 and 10 have QVB540's
    // first and last factory roles.
    EXPECT_EQ(type, 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(effect, 0);
    EXPECT_EQ(role(0), "1,0,0");
    EXPECT_EQ(role(9), "4,6,0");
}

// The 31-band effects: the gain per centre where it is not 0 dB.
struct EffectBand {
    float freq;
    float gain;
};
// Indexed by effect number. Effect 0 is empty, which means every band is at 0 dB.
const std::vector<EffectBand> kEffect31[6] = {
    {},
    {{40, 3}, {63, 6}, {125, 2.5f}, {800, -1}, {2000, -2}, {8000, 1}, {12500, 3}, {16000, 2}},
    {{40, 3}, {63, 4}, {800, -1}, {1250, -1}, {2000, -1.5f}, {12500, 5}, {16000, 3.5f}},
    {{40, 2},
     {63, 4},
     {125, 3},
     {630, 1},
     {800, -1},
     {1250, -1},
     {2000, -1.5f},
     {5000, 2},
     {6300, 3},
     {12500, 5},
     {16000, 3}},
    {{40, 2},
     {63, 4},
     {125, 2},
     {800, 1},
     {1250, 2},
     {2000, -2},
     {5000, 2},
     {6300, 2},
     {12500, 4},
     {16000, 3.5f}},
    {{40, 3.5f},
     {63, 5},
     {125, 1.5f},
     {800, -1},
     {1250, -2},
     {2000, -2.5f},
     {6300, 3},
     {8000, 1},
     {12500, 4.5f},
     {16000, 3}},
};
// The centre frequencies of the 31-band equaliser, in band order.
const float kCentres31[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                              250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                              3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
// The centre frequencies of the 15-band equaliser, in band order.
const float kCentres15[15] = {32,   50,   80,   126,  200,  318,   504,  800,
                              1270, 2016, 3200, 5080, 8064, 12800, 20320};

TEST_F(Speaker, MusicEffectsLoadTheFirstFourEqualisers) {
    // Output 5's equaliser is captured before any effect, to show the effects never touch it.
    const std::string fifth = peqText(4);
    // Effects are applied out of order and end on 0, so each one has to overwrite the previous one
    // completely.
    for (int effect : {3, 1, 2, 4, 5, 0}) {
        SCOPED_TRACE(effect);
        ASSERT_EQ(tdsp_audio_music_effect_set(effect), 0);
        for (int ch = 0; ch < 4; ++ch) {
            tPeqParam* peq = peqOf(ch);
            ASSERT_NE(peq, nullptr);
            ASSERT_EQ(peq->band_count, 31);
            EXPECT_EQ(peq->enable, effect != 0 ? 1 : 0);
            for (int j = 0; j < 31; ++j) {
                float gain = 0;
                // Takes the table gain for this centre, or 0 dB when the effect does not list it;
                // bands left at 0 dB are expected to be disabled.
                for (const EffectBand& e : kEffect31[effect])
                    if (e.freq == kCentres31[j])
                        gain = e.gain;
                const tBqfBand& b = peq->bands[j];
                EXPECT_EQ(b.enable, gain != 0 ? 1 : 0) << kCentres31[j];
                EXPECT_EQ(b.type, 9);
                EXPECT_FLOAT_EQ(b.gain_dB, gain) << kCentres31[j];
                EXPECT_FLOAT_EQ(b.Q, 4.32f);
                EXPECT_FLOAT_EQ(b.freq_Hz, kCentres31[j]);
            }
        }
        EXPECT_EQ(peqText(4), fifth) << "output 5 keeps its equaliser";
    }
    EXPECT_TRUE(nodeTexts().empty()) << "the processor loads the effect itself";
    // The processor's state ends on effect 0, the last one set in the loop.
    EXPECT_EQ(car->state().musicEffect, 0);
}

TEST_F(Speaker, OnFifteenBandsEveryEffectIsFlat) {
    // QVA440's equalisers have 15 bands; every effect there leaves all bands disabled at 0 dB with
    // Q 2.145, and only the equaliser's enable flag follows the effect.
    open("QVA440");
    for (int effect = 0; effect <= 5; ++effect) {
        SCOPED_TRACE(effect);
        ASSERT_EQ(tdsp_audio_music_effect_set(effect), 0);
        for (int ch = 0; ch < 4; ++ch) {
            tPeqParam* peq = peqOf(ch);
            ASSERT_NE(peq, nullptr);
            ASSERT_EQ(peq->band_count, 15);
            EXPECT_EQ(peq->enable, effect != 0 ? 1 : 0);
            for (int j = 0; j < 15; ++j) {
                const tBqfBand& b = peq->bands[j];
                EXPECT_EQ(b.enable, 0);
                EXPECT_EQ(b.type, 9);
                EXPECT_EQ(b.gain_dB, 0.0f);
                EXPECT_FLOAT_EQ(b.Q, 2.145f);
                EXPECT_FLOAT_EQ(b.freq_Hz, kCentres15[j]);
            }
        }
    }
}

TEST_F(Speaker, NotOpenEveryFunctionSaysSo) {
    // With the model closed, every setter and getter gives ERR_FAIL and leaves its output
    // arguments at 7.
    closeModel();
    int a = 7, b = 7, c = 7;
    float f = 7;
    const std::function<int()> calls[] = {
        [&] { return tdsp_audio_output_speaker_get(0, &a, &b); },
        [] { return tdsp_audio_output_speaker_set(0, 1, 1); },
        [&] { return tdsp_audio_output_speaker_get_v2(0, &a, &b, &c); },
        [] { return tdsp_audio_output_speaker_set_v2(0, 1, 1, 1); },
        [] { return tdsp_audio_output_speaker_reset(); },
        [] { return tdsp_audio_output_speaker_clear(); },
        [] { return tdsp_audio_music_effect_set(1); },
        [&] { return tdsp_audio_music_effect_get(&a); },
        [] { return tdsp_audio_tone_set(0, 1.0f); },
        [&] { return tdsp_audio_tone_get(0, &f); },
        [] { return tdsp_carback_set(0, 0); },
        [&] { return tdsp_carback_get(&a, &b); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), ERR_FAIL);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(f, 7);
}

}  // namespace
