/*
 * Tests the car-audio system settings layer against the simulated processor that TdspFixture
 * supplies as car. Each setter in the table is expected to send one text command of the form
 * "prefix=N;key=value" and to update the cache in tdsp_state only when the processor accepts it. A
 * refused, silent or out-of-range call leaves the cache as it was. Stand-alone queries send
 * "prefix=N;key=", and the table-driven reply cases fix how a reply is split, matched by key,
 * range-checked and cached. Each table row calls openModel first so it starts from kDefaults, and
 * later tests cover factory-reset progress and the shared split and query helpers.
 */
#include "sonarith/product/car_audio/tdsp_sys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "support/test_locale.h"
#include "tdsp_fixture.h"

namespace {

// The cached settings as one line, so a table can say what it expects.
std::string cacheText() {
    // Reads the cache only through the public getters, so a broken getter shows up here as well as
    // a broken setter. v has seven slots so that input types 1 to 6 index it directly, and slot 0
    // is left unused.
    int ng = 0, v[7] = {}, def = 0, src = 0, mix = 0, decay = 0, mute = 0;
    int se = 0, sd = 0, he = 0, hd = 0, pe = 0, ps = 0;
    float db = 0;
    tdsp_dev_sys_get_noisegate(&ng);
    // Input types run from 1 to 6. Types 0 and 7 are refused with ERR_RANGE, as
    // ArgumentsOutOfRangeAreRefusedBeforeSending checks, so slot 0 is never read here.
    for (int t = 1; t <= 6; ++t)
        tdsp_dev_sys_get_inupt_volume(t, &v[t]);
    tdsp_dev_sys_get_default_source(&def);
    tdsp_dev_sys_get_input_source(&src);
    tdsp_dev_sys_get_mix_source(&mix);
    tdsp_dev_sys_get_mainSource_attenuation(&decay);
    // The main volume is a float in dB plus a mute flag. %g prints -12.5 as "-12.5" and 0 as "0",
    // which is the form the expected strings use.
    tdsp_dev_sys_get_main_volume(&db, &mute);
    tdsp_dev_sys_get_startup_delay(&se, &sd);
    tdsp_dev_sys_get_shutdown_delay(&he, &hd);
    tdsp_dev_sys_get_powersave(&pe, &ps);
    // 256 bytes holds the longest line the tables expect with room to spare. snprintf truncates
    // rather than overruns if the numbers grow.
    char text[256];
    // The guard from the test-locale support stays in scope across snprintf, so the float
    // formatting matches the expected text whatever locale the process runs under.
    testsupport::ClassicNumbers classic;
    std::snprintf(
        text, sizeof text,
        "ng=%d vol=%d,%d,%d,%d,%d,%d def=%d src=%d mix=%d decay=%d main=%g&%d up=%d&%d down=%d&%d save=%d&%d",
        ng, v[1], v[2], v[3], v[4], v[5], v[6], def, src, mix, decay, static_cast<double>(db), mute, se, sd,
        he, hd, pe, ps);
    return text;
}

// The cache right after openModel("QVB540"), as OpenStartsFromTheDefaults expects: input volumes
// are 50 for types 1 to 3 and 15 for types 4 to 6, input source is 3, start-up is 1&2, shut-down
// is 1&15 and power save is 0&10.
const char* kDefaults =
    "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10";

// One row per setter, reused by the success, refusal and disconnected tests. The same call must
// therefore give its cache line in the first and third tests and leave kDefaults in the second.
struct SetterCase {
    const char* what;
    // Calls the setter with fixed arguments and returns its status, so the loops can run every
    // setter without knowing its signature.
    std::function<int()> call;
    const char* sent;   // the command text, or null when nothing may be sent
    const char* key;    // the key a refusal is set up for
    const char* cache;  // the cache afterwards
};

// A function-local static builds the table once and keeps it alive for the whole run. Worked rows:
// input volume 80 for type 4 is clamped to 50 in both the text and the cache, and -3 is clamped to
// 0. A linear main volume becomes dB as level minus 60, so 24 gives -36, and 75 gives +15 with no
// cap at 60. The three power-related keys use prefix=0, and the rest use prefix=2.
const std::vector<SetterCase>& setterCases() {
    static const std::vector<SetterCase> cases = {
        {"noise gate", [] { return tdsp_dev_sys_set_noisegate(12); }, "prefix=2;noisegt=12", "noisegt",
         "ng=12 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"input volume clamped high", [] { return tdsp_dev_sys_set_inupt_volume(4, 80); },
         "prefix=2;inVol=4&50", "inVol",
         "ng=5 vol=50,50,50,50,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"input volume clamped low", [] { return tdsp_dev_sys_set_inupt_volume(2, -3); },
         "prefix=2;inVol=2&0", "inVol",
         "ng=5 vol=50,0,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"input volume of USB", [] { return tdsp_dev_sys_set_inupt_volume(6, 33); }, "prefix=2;inVol=6&33",
         "inVol",
         "ng=5 vol=50,50,50,15,15,33 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"default source", [] { return tdsp_dev_sys_set_default_source(6); }, "prefix=2;defaultInSrc=6",
         "defaultInSrc",
         "ng=5 vol=50,50,50,15,15,15 def=6 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"input source", [] { return tdsp_dev_sys_set_input_source(5); }, "prefix=2;inSrc=5", "inSrc",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=5 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"mix source", [] { return tdsp_dev_sys_set_mix_source(2); }, "prefix=2;mixSrc=2", "mixSrc",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=2 decay=50 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"main-source attenuation", [] { return tdsp_dev_sys_set_mainSource_attenuation(75); },
         "prefix=2;mainSrcDecay=75", "mainSrcDecay",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=75 main=0&0 up=1&2 down=1&15 save=0&10"},
        {"main volume", [] { return tdsp_dev_sys_set_main_volume(-12.5f, 1); }, "prefix=2;mainVol=-12.5&1",
         "mainVol",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=-12.5&1 up=1&2 down=1&15 save=0&10"},
        {"main volume as level", [] { return tdsp_dev_sys_set_main_volume_linear(24, 0); },
         "prefix=2;mainVol=-36&0", "mainVol",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=-36&0 up=1&2 down=1&15 save=0&10"},
        {"main volume level beyond 60", [] { return tdsp_dev_sys_set_main_volume_linear(75, 0); },
         "prefix=2;mainVol=15&0", "mainVol",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=15&0 up=1&2 down=1&15 save=0&10"},
        {"start-up delay", [] { return tdsp_dev_sys_set_startup_delay(1, 30); }, "prefix=0;startupDelay=1&30",
         "startupDelay",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&30 down=1&15 save=0&10"},
        {"shut-down delay", [] { return tdsp_dev_sys_set_shutdown_delay(0, 5); },
         "prefix=0;shutdownDelay=0&5", "shutdownDelay",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=0&5 save=0&10"},
        {"power save", [] { return tdsp_dev_sys_set_powersave(1, 600); }, "prefix=0;powersave=1&600",
         "powersave",
         "ng=5 vol=50,50,50,15,15,15 def=0 src=3 mix=0 decay=50 main=0&0 up=1&2 down=1&15 save=1&600"},
    };
    return cases;
}

// Adds nothing to TdspFixture, which provides car, openModel, setConnected and link, and has
// already opened a model before each body runs.
class SysSettings : public TdspFixture {};

// No openModel call here: the fixture's own opening must already give exactly the defaults.
TEST_F(SysSettings, OpenStartsFromTheDefaults) {
    EXPECT_EQ(cacheText(), kDefaults);
}

// Reopening the model for each row resets the cache and the simulator's record of sets. Comparing
// sets() with a one-element vector then proves exactly one command was sent per setter.
TEST_F(SysSettings, EverySetterSendsItsTextAndCachesTheValue) {
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.what);
        openModel("QVB540");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(car->sets(), std::vector<std::string>{c.sent});
        EXPECT_EQ(cacheText(), c.cache);
    }
}

// Checks the simulated processor itself, not just the cache, so the clamped value of 50, not the
// requested 80, must have reached it.
TEST_F(SysSettings, TheProcessorHoldsWhatTheSettersSent) {
    ASSERT_EQ(tdsp_dev_sys_set_inupt_volume(4, 80), 0);
    ASSERT_EQ(tdsp_dev_sys_set_main_volume(-12.5f, 1), 0);
    ASSERT_EQ(tdsp_dev_sys_set_shutdown_delay(0, 5), 0);
    sim::CarAudioState s = car->state();
    EXPECT_EQ(s.inVol[4], 50);
    EXPECT_FLOAT_EQ(s.mainVolDb, -12.5f);
    EXPECT_EQ(s.mainMute, 1);
    EXPECT_EQ(s.shutdownDelay[0], 0);
    EXPECT_EQ(s.shutdownDelay[1], 5);
}

// refuse makes the simulator reject that row's key with status -3. The setter must return that
// status unchanged, the command must still have been sent, and the cache must stay at kDefaults
// for every row.
TEST_F(SysSettings, ARefusedSetterReturnsTheStatusAndKeepsTheCache) {
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.what);
        openModel("QVB540");
        car->refuse(c.key, -3);
        EXPECT_EQ(c.call(), -3);
        EXPECT_EQ(car->sets(), std::vector<std::string>{c.sent}) << "sent, and refused";
        EXPECT_EQ(cacheText(), kDefaults);
    }
}

// ShortReplyTimeout shortens the link's wait only inside this block, and silence makes the
// processor drop replies for the key. Both silent setters must fail, and neither may touch the
// cache.
TEST_F(SysSettings, ASilentProcessorTimesOutAndTheCacheStays) {
    {
        testsupport::ShortReplyTimeout noReply(link());
        car->silence("mainVol");
        EXPECT_EQ(tdsp_dev_sys_set_main_volume(-10.0f, 0), -10);
        car->silence("noisegt");
        EXPECT_EQ(tdsp_dev_sys_set_noisegate(3), ERR_TIMEOUT);
    }
    EXPECT_EQ(cacheText(), kDefaults);

    // clearFaults undoes the silences. answerLate delays the noisegt reply by 100, which falls
    // within the normal timeout now that the short-timeout guard is gone, so the set succeeds and
    // caches 3.
    car->clearFaults();
    car->answerLate("noisegt", 100);
    EXPECT_EQ(tdsp_dev_sys_set_noisegate(3), 0) << "late but within the timeout";
    int ng = 0;
    tdsp_dev_sys_get_noisegate(&ng);
    EXPECT_EQ(ng, 3);
}

// With the link down, every setter still returns 0 and updates the cache, but nothing is sent.
// openModel's second argument opens the model without connecting.
TEST_F(SysSettings, WhileNotConnectedSettersOnlyCache) {
    setConnected(false);
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.what);
        openModel("QVB540", false);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(cacheText(), c.cache);
        EXPECT_TRUE(car->sets().empty());
    }
    // Factory reset is the one call here that needs the processor, so it fails with
    // ERR_NOT_CONNECTED instead of caching.
    EXPECT_EQ(tdsp_dev_sys_set_factory(), ERR_NOT_CONNECTED);
    // Waiting for the processor to go idle first means a message sent asynchronously would already
    // show in received() before the emptiness check.
    car->processor().waitIdle();
    EXPECT_TRUE(car->processor().received().empty());
}

// Input types and input sources must lie in 1 to 6, while default and mix sources must lie in 0 to
// 6. Both bounds are probed for each, and a refused call must not send or cache anything.
TEST_F(SysSettings, ArgumentsOutOfRangeAreRefusedBeforeSending) {
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    int v = 0;
    const Case cases[] = {
        {"input volume of type 0", [] { return tdsp_dev_sys_set_inupt_volume(0, 10); }},
        {"input volume of type 7", [] { return tdsp_dev_sys_set_inupt_volume(7, 10); }},
        {"read input volume of type 0", [&] { return tdsp_dev_sys_get_inupt_volume(0, &v); }},
        {"read input volume of type 7", [&] { return tdsp_dev_sys_get_inupt_volume(7, &v); }},
        {"input source 0", [] { return tdsp_dev_sys_set_input_source(0); }},
        {"input source 7", [] { return tdsp_dev_sys_set_input_source(7); }},
        {"default source -1", [] { return tdsp_dev_sys_set_default_source(-1); }},
        {"default source 7", [] { return tdsp_dev_sys_set_default_source(7); }},
        {"mix source -1", [] { return tdsp_dev_sys_set_mix_source(-1); }},
        {"mix source 7", [] { return tdsp_dev_sys_set_mix_source(7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), ERR_RANGE);
    }
    // Drains the processor before checking sets(), so a command still in flight cannot slip past
    // the check.
    car->processor().waitIdle();
    EXPECT_TRUE(car->sets().empty());
    EXPECT_EQ(cacheText(), kDefaults);

    // Probes the lower bound from the accepted side: source 0 passes for mix and default, although
    // it is refused as an input source.
    EXPECT_EQ(tdsp_dev_sys_set_mix_source(0), 0) << "0 turns the mix off";
    EXPECT_EQ(tdsp_dev_sys_set_default_source(0), 0) << "0 is no power-on source";
}

// After closeModel, every getter, setter and stand-alone query returns ERR_FAIL. The sentinel 7 in
// a, b and f shows that no getter wrote its outputs.
TEST_F(SysSettings, NotOpenEveryFunctionSaysSo) {
    closeModel();
    int a = 7, b = 7;
    float f = 7;
    const std::function<int()> calls[] = {
        [] { return tdsp_dev_sys_set_factory(); },
        [&] { return tdsp_dev_sys_get_noisegate(&a); },
        [] { return tdsp_dev_sys_set_noisegate(1); },
        [&] { return tdsp_dev_sys_get_inupt_volume(1, &a); },
        [] { return tdsp_dev_sys_set_inupt_volume(1, 1); },
        [&] { return tdsp_dev_sys_get_default_source(&a); },
        [] { return tdsp_dev_sys_set_default_source(1); },
        [&] { return tdsp_dev_sys_get_input_source(&a); },
        [] { return tdsp_dev_sys_set_input_source(1); },
        [&] { return tdsp_dev_sys_get_mix_source(&a); },
        [] { return tdsp_dev_sys_set_mix_source(1); },
        [&] { return tdsp_dev_sys_get_mainSource_attenuation(&a); },
        [] { return tdsp_dev_sys_set_mainSource_attenuation(1); },
        [&] { return tdsp_dev_sys_get_main_volume(&f, &a); },
        [] { return tdsp_dev_sys_set_main_volume(1, 1); },
        [&] { return tdsp_dev_sys_get_main_volume_linear(&a, &b); },
        [] { return tdsp_dev_sys_set_main_volume_linear(1, 1); },
        [] { return tdsp_dev_sys_set_subwoofer_volume_linear(1, 1); },
        [&] { return tdsp_dev_sys_get_subwoofer_volume_linear(&a, &b); },
        [&] { return tdsp_dev_sys_get_startup_delay(&a, &b); },
        [] { return tdsp_dev_sys_set_startup_delay(1, 1); },
        [&] { return tdsp_dev_sys_get_shutdown_delay(&a, &b); },
        [] { return tdsp_dev_sys_set_shutdown_delay(1, 1); },
        [&] { return tdsp_dev_sys_get_powersave(&a, &b); },
        [] { return tdsp_dev_sys_set_powersave(1, 1); },
        [] { return dev_sys_get_noisegate(); },
        [] { return dev_sys_get_inupt_volume(); },
        [] { return dev_sys_get_main_volume(); },
        [] { return dev_sys_get_output_speaker(); },
        [] { return dev_sys_get_encyption(); },
    };
    // The sizeof division counts the array entries, and the index in the message identifies which
    // call failed.
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
        EXPECT_EQ(calls[i](), ERR_FAIL) << "call " << i;
    EXPECT_EQ(a, 7) << "nothing written";
    EXPECT_EQ(b, 7);
    EXPECT_EQ(f, 7);
}

// The level is the dB value plus 60, truncated toward zero, with no clamping. So -35.5 gives 24.5,
// which becomes 24. -60.5 gives -0.5, which becomes 0, not -1. -61.5 gives -1, and 12.9 gives
// 72.9, which becomes 72.
TEST_F(SysSettings, MainVolumeAsLevelTruncatesTowardZero) {
    struct Case {
        float db;
        int level;
    };
    const Case cases[] = {{-35.5f, 24}, {0.0f, 60}, {-60.5f, 0}, {-61.5f, -1}, {12.9f, 72}};
    for (const Case& c : cases) {
        // Writes the cache directly through the test hook, so no command or reply is involved.
        tdsp_test_set_main_volume(c.db, 1);
        int level = -99, mute = -99;
        EXPECT_EQ(tdsp_dev_sys_get_main_volume_linear(&level, &mute), 0);
        EXPECT_EQ(level, c.level) << c.db;
        EXPECT_EQ(mute, 1);
    }
}

// Input levels are clamped to 0 to 60 and stored as level minus 60 dB on every output whose band
// is 6. So 75 is stored as 0 dB and reads back as 60, and -5 is stored as -60 dB and reads back as
// 0. The read-back is derived from those outputs' gains.
TEST_F(SysSettings, SubwooferLevelSetsEveryBandSixOutput) {
    setConnected(false);  // the gains then land in the node records only
    struct Case {
        int level;
        float db;
        int readBack;
    };
    const Case cases[] = {{75, 0.0f, 60}, {60, 0.0f, 60}, {30, -30.0f, 30}, {0, -60.0f, 0}, {-5, -60.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(tdsp_dev_sys_set_subwoofer_volume_linear(c.level, 1), 0);
        // In the QVB540 defaults only outputs 8 and 9 carry band 6, as kSpeakers below shows.
        for (int ch : {8, 9}) {
            int phase = 0, mute = 0;
            float db = 99;
            ASSERT_EQ(tdsp_audio_output_gain_get(ch, &phase, &db, &mute), 0);
            EXPECT_FLOAT_EQ(db, c.db) << "output " << ch;
            EXPECT_EQ(mute, 1);
        }
        int level = -1, mute = -1;
        EXPECT_EQ(tdsp_dev_sys_get_subwoofer_volume_linear(&level, &mute), 0);
        EXPECT_EQ(level, c.readBack);
        EXPECT_EQ(mute, 1);
    }
    int phase = 0, mute = 0;
    float db = 99;
    // Output 0 has band 0, so its gain must stay at the 0 dB default.
    ASSERT_EQ(tdsp_audio_output_gain_get(0, &phase, &db, &mute), 0);
    EXPECT_FLOAT_EQ(db, 0.0f) << "a full-range output is left alone";

    // With every band cleared, no output is a subwoofer. The set still returns 0, but the
    // read-back falls to level 0 with mute 0.
    for (int ch = 0; ch < TDSP_MAX_OUTPUTS; ++ch)
        tdsp_test_set_speaker_band(ch, 0);
    EXPECT_EQ(tdsp_dev_sys_set_subwoofer_volume_linear(10, 0), 0) << "no subwoofer";
    int level = -1;
    mute = -1;
    EXPECT_EQ(tdsp_dev_sys_get_subwoofer_volume_linear(&level, &mute), 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(mute, 0);
}

// ---- the stand-alone queries of the read-back ----

class SysQueries : public TdspFixture {};

// Edits the simulator's state, then runs every query once. Each query must send exactly one
// command in list order, and the parsed replies must land in the cache. Fields left unedited, such
// as tone[1], carback_enable and the spk_idx and spk_type of output 9, come back with the
// simulator's own defaults.
TEST_F(SysQueries, EachQueryStoresWhatTheProcessorHolds) {
    car->edit([](sim::CarAudioState& s) {
        s.noisegate = 9;
        const int vol[7] = {1, 11, 22, 33, 44, 45, 46};
        std::copy(vol, vol + 7, s.inVol);
        s.defaultInSrc = 2;
        s.inSrc = 6;
        s.mixSrc = 1;
        s.mainSrcDecay = 35;
        s.mainVolDb = -20.5f;
        s.mainMute = 1;
        s.musicEffect = 4;
        s.tone[0] = -3.5f;
        s.tone[2] = 6;
        s.startupDelay[1] = 40;
        s.shutdownDelay[0] = 0;
        s.powersave[0] = 1;
        s.powersave[1] = 120;
        s.carback[1] = 0;
        s.carback[2] = 33;
        s.outJoint = 2;
        s.voice = 10;
        s.encrypt = 1;
        s.password = "abc123";
        s.outputs[3].speakerPosition = 7;
        s.outputs[3].speakerBand = 2;
        s.outputs[9].eqType = 1;
        s.outputs[1].phaseDegrees = 185.625f;
    });
    const std::function<int()> queries[] = {
        dev_sys_get_noisegate,     dev_sys_get_inupt_volume,   dev_sys_get_default_source,
        dev_sys_get_input_source,  dev_sys_get_mix_source,     dev_sys_get_mainSource_attenuation,
        dev_sys_get_main_volume,   dev_sys_get_output_speaker, dev_sys_output_eqType,
        dev_sys_get_musicEffect,   dev_sys_get_tone,           dev_sys_get_startupDelay,
        dev_sys_get_shutdownDelay, dev_sys_get_powersave,      dev_sys_get_carback,
        dev_sys_get_outJoint,      dev_sys_get_voice,          dev_sys_get_outphase,
        dev_sys_get_encyption,
    };
    for (size_t i = 0; i < sizeof queries / sizeof queries[0]; ++i)
        EXPECT_EQ(queries[i](), 0) << "query " << i;
    // The parentheses around the vector stop the commas in its initializer list from splitting the
    // EXPECT_EQ macro arguments.
    EXPECT_EQ(car->queries(), (std::vector<std::string>{
                                  "prefix=2;noisegt=",       "prefix=2;inVol=",     "prefix=2;defaultInSrc=",
                                  "prefix=2;inSrc=",         "prefix=2;mixSrc=",    "prefix=2;mainSrcDecay=",
                                  "prefix=2;mainVol=",       "prefix=2;speaker=",   "prefix=2;outEqType=",
                                  "prefix=2;musicEffect=",   "prefix=2;tone=",      "prefix=0;startupDelay=",
                                  "prefix=0;shutdownDelay=", "prefix=0;powersave=", "prefix=0;carback=",
                                  "prefix=0;outJoint=",      "prefix=0;voice=",     "prefix=2;outphase=",
                                  "prefix=0;encrypt=",
                              }));

    EXPECT_EQ(
        cacheText(),
        "ng=9 vol=11,22,33,44,45,46 def=2 src=6 mix=1 decay=35 main=-20.5&1 up=1&40 down=0&15 save=1&120");
    // Reads tdsp_state directly for fields that cacheText's getters do not cover. in_volume[0] is
    // filled because the inVol reply carries seven values.
    const tTdspState& s = tdsp_state;
    EXPECT_EQ(s.in_volume[0], 1);
    EXPECT_EQ(s.music_effect, 4);
    EXPECT_FLOAT_EQ(s.tone[0], -3.5f);
    EXPECT_FLOAT_EQ(s.tone[1], 0.0f);
    EXPECT_FLOAT_EQ(s.tone[2], 6.0f);
    EXPECT_EQ(s.carback_enable, 1);
    EXPECT_EQ(s.carback_type, 0);
    EXPECT_EQ(s.carback_value, 33);
    EXPECT_EQ(s.out_joint, 2);
    EXPECT_EQ(s.voice, 10);
    EXPECT_EQ(s.lock, 1);
    EXPECT_STREQ(s.password, "abc123");
    EXPECT_EQ(s.spk_idx[3], 7);
    EXPECT_EQ(s.spk_type[3], 2);
    EXPECT_EQ(s.spk_idx[9], 4);
    EXPECT_EQ(s.spk_type[9], 6);
    EXPECT_EQ(s.eq_type[9], 1);
    EXPECT_EQ(s.eq_type[0], 0);
    EXPECT_FLOAT_EQ(s.phase[1], 185.625f);
}

// What a reply does to the cache: the reply text, the query that reads it,
// its result, and the cached value that is looked at afterwards.
struct ReplyCase {
    // The simulator key whose reply is replaced by the text in reply.
    const char* key;
    const char* reply;
    int (*query)();
    // The status the query must return. The cached string is formatted afterwards, whatever that
    // status was.
    int result;
    std::function<std::string()> cached;
    const char* expected;
};

// Prints all seven slots, including slot 0, since a valid inVol reply must fill seven fields.
std::string volumes() {
    std::string out;
    for (int i = 0; i < 7; ++i)
        out += (i ? "," : "") + std::to_string(tdsp_state.in_volume[i]);
    return out;
}

// Formats each of the ten outputs as position&band, the same layout the speaker reply uses.
std::string speakers() {
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += (i ? "," : "") + std::to_string(tdsp_state.spk_idx[i]) + "&" +
               std::to_string(tdsp_state.spk_type[i]);
    return out;
}

std::string eqTypes() {
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += (i ? "," : "") + std::to_string(tdsp_state.eq_type[i]);
    return out;
}

// %g keeps 5.625 as "5.625" and prints whole numbers without a decimal point, under the same
// locale guard as cacheText.
std::string number(float v) {
    testsupport::ClassicNumbers classic;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string tones() {
    return number(tdsp_state.tone[0]) + "&" + number(tdsp_state.tone[1]) + "&" + number(tdsp_state.tone[2]);
}

std::string mainVolume() {
    return number(tdsp_state.main_volume) + "&" + std::to_string(tdsp_state.main_mute);
}
// A pointer to member lets one helper format any int field of the cache.
std::string intOf(int tTdspState::*field) {
    return std::to_string(tdsp_state.*field);
}

// Worked rows: inVol needs exactly seven non-empty fields, so six, eight or none are refused with
// -8, while ",,0,...,6,," passes. A key must match exactly, or the query gives -1, and a missing
// "&" in mainVol gives -8. "noisegt=x" caches 0, and an overflowing value saturates at 2147483647.
// A source out of range is refused and leaves the old value.
TEST_F(SysQueries, ReplyParsing) {
    // The QVB540 speaker defaults after openModel. Every refused speaker row must leave these in
    // place.
    const char* kSpeakers = "1&0,2&0,3&0,4&0,5&0,0&0,0&0,0&0,3&6,4&6";
    const ReplyCase cases[] = {
        // field counts: empty fields are skipped, at most 32 are counted
        {"inVol", "inVol=1,2,3,4,5,6", dev_sys_get_inupt_volume, -8, volumes, "50,50,50,50,15,15,15"},
        {"inVol", "inVol=0,1,,2,3,4,5,6", dev_sys_get_inupt_volume, 0, volumes, "0,1,2,3,4,5,6"},
        {"inVol", "inVol=,,0,1,2,3,4,5,6,,", dev_sys_get_inupt_volume, 0, volumes, "0,1,2,3,4,5,6"},
        {"inVol", "inVol=1,2,3,4,5,6,7,8", dev_sys_get_inupt_volume, -8, volumes, "50,50,50,50,15,15,15"},
        {"inVol", "inVol=", dev_sys_get_inupt_volume, -8, volumes, "50,50,50,50,15,15,15"},
        // keys match exactly
        {"mainVol", "mainVolume=-20&0", dev_sys_get_main_volume, -1, mainVolume, "0&0"},
        {"mainVol", "mainVo=-20&0", dev_sys_get_main_volume, -1, mainVolume, "0&0"},
        {"mainVol", "mainVol", dev_sys_get_main_volume, -1, mainVolume, "0&0"},
        {"mainVol", "mainVol=-20", dev_sys_get_main_volume, -8, mainVolume, "0&0"},
        {"mainVol", "mainVol=-20.5&1", dev_sys_get_main_volume, 0, mainVolume, "-20.5&1"},
        {"mainVol", "mainVol=&1", dev_sys_get_main_volume, 0, mainVolume, "0&1"},
        {"noisegt", "noisegt=17", dev_sys_get_noisegate, 0, [] { return intOf(&tTdspState::noisegate); },
         "17"},
        {"noisegt", "noisegt=x", dev_sys_get_noisegate, 0, [] { return intOf(&tTdspState::noisegate); }, "0"},
        {"noisegt", "noisegt=99999999999", dev_sys_get_noisegate, 0,
         [] { return intOf(&tTdspState::noisegate); }, "2147483647"},
        // sources are checked before they are cached
        {"inSrc", "inSrc=6", dev_sys_get_input_source, 0, [] { return intOf(&tTdspState::input_source); },
         "6"},
        {"inSrc", "inSrc=9", dev_sys_get_input_source, -8, [] { return intOf(&tTdspState::input_source); },
         "3"},
        {"inSrc", "inSrc=0", dev_sys_get_input_source, -8, [] { return intOf(&tTdspState::input_source); },
         "3"},
        {"defaultInSrc", "defaultInSrc=0", dev_sys_get_default_source, 0,
         [] { return intOf(&tTdspState::default_source); }, "0"},
        {"defaultInSrc", "defaultInSrc=7", dev_sys_get_default_source, -8,
         [] { return intOf(&tTdspState::default_source); }, "0"},
        {"mixSrc", "mixSrc=-1", dev_sys_get_mix_source, -8, [] { return intOf(&tTdspState::mix_source); },
         "0"},
        {"mixSrc", "mixSrc=4", dev_sys_get_mix_source, 0, [] { return intOf(&tTdspState::mix_source); }, "4"},
        {"mainSrcDecay", "mainSrcDecay=80", dev_sys_get_mainSource_attenuation, 0,
         [] { return intOf(&tTdspState::main_src_decay); }, "80"},
        // speaker roles: one position & band per output, each within its range
        {"speaker", "speaker=1&0,2&0,3&0,4&0,5&0,6&1,7&2,8&3,3&6,4&5", dev_sys_get_output_speaker, 0,
         speakers, "1&0,2&0,3&0,4&0,5&0,6&1,7&2,8&3,3&6,4&5"},
        {"speaker", "speaker=1&0,2&0,3&0,4&0,5&0,0&0,0&0,0&0,3&6", dev_sys_get_output_speaker, -8, speakers,
         kSpeakers},
        {"speaker", "speaker=1&0,2&0,3&0,4&0,5&0,0&0,0&0,0,3&6,4&6", dev_sys_get_output_speaker, -8, speakers,
         kSpeakers},
        {"speaker", "speaker=9&0,2&0,3&0,4&0,5&0,0&0,0&0,0&0,3&6,4&6", dev_sys_get_output_speaker, -8,
         speakers, kSpeakers},
        {"speaker", "speaker=1&0,2&0,3&0,4&0,5&0,0&0,0&0,0&0,3&7,4&6", dev_sys_get_output_speaker, -8,
         speakers, kSpeakers},
        {"speaker", "speaker=1&0,2&0,3&0,4&0,5&0,0&0,0&0,0&-1,3&6,4&6", dev_sys_get_output_speaker, -8,
         speakers, kSpeakers},
        // EQ types 0 or 1, one per output
        {"outEqType", "outEqType=1,0,1,0,1,0,1,0,1,0", dev_sys_output_eqType, 0, eqTypes,
         "1,0,1,0,1,0,1,0,1,0"},
        {"outEqType", "outEqType=1,0,1,0,1,0,1,0,1,2", dev_sys_output_eqType, -8, eqTypes,
         "0,0,0,0,0,0,0,0,0,0"},
        {"outEqType", "outEqType=1,1,1", dev_sys_output_eqType, -8, eqTypes, "0,0,0,0,0,0,0,0,0,0"},
        // one-int values with a range
        {"musicEffect", "musicEffect=5", dev_sys_get_musicEffect, 0,
         [] { return intOf(&tTdspState::music_effect); }, "5"},
        {"musicEffect", "musicEffect=6", dev_sys_get_musicEffect, -8,
         [] { return intOf(&tTdspState::music_effect); }, "0"},
        {"outJoint", "outJoint=3", dev_sys_get_outJoint, -8, [] { return intOf(&tTdspState::out_joint); },
         "0"},
        {"outJoint", "outJoint=1", dev_sys_get_outJoint, 0, [] { return intOf(&tTdspState::out_joint); },
         "1"},
        {"voice", "voice=11", dev_sys_get_voice, -8, [] { return intOf(&tTdspState::voice); }, "0"},
        {"voice", "voice=-1", dev_sys_get_voice, -8, [] { return intOf(&tTdspState::voice); }, "0"},
        // the power pairs are stored only with their "&"
        {"startupDelay", "startupDelay=0&25", dev_sys_get_startupDelay, 0,
         [] { return intOf(&tTdspState::startup_enable) + "&" + intOf(&tTdspState::startup_seconds); },
         "0&25"},
        {"startupDelay", "startupDelay=0", dev_sys_get_startupDelay, 0,
         [] { return intOf(&tTdspState::startup_enable) + "&" + intOf(&tTdspState::startup_seconds); },
         "1&2"},
        {"powersave", "powersave=1&300", dev_sys_get_powersave, 0,
         [] { return intOf(&tTdspState::powersave_enable) + "&" + intOf(&tTdspState::powersave_seconds); },
         "1&300"},
        // three "&" fields exactly
        {"tone", "tone=1.5&-2&3", dev_sys_get_tone, 0, tones, "1.5&-2&3"},
        {"tone", "tone=1&2", dev_sys_get_tone, -8, tones, "0&0&0"},
        {"carback", "carback=1&0", dev_sys_get_carback, -8,
         [] { return intOf(&tTdspState::carback_type) + "&" + intOf(&tTdspState::carback_value); }, "1&0"},
        {"carback", "carback=1&0&&50", dev_sys_get_carback, 0,
         [] { return intOf(&tTdspState::carback_type) + "&" + intOf(&tTdspState::carback_value); }, "0&50"},
        // the lock: no "&" is -1, the password is cut to 6 characters
        {"encrypt", "encrypt=1", dev_sys_get_encyption, -1,
         [] { return intOf(&tTdspState::lock) + "&" + tdsp_state.password; }, "0&"},
        {"encrypt", "encrypt=1&abcdefgh", dev_sys_get_encyption, 0,
         [] { return intOf(&tTdspState::lock) + "&" + tdsp_state.password; }, "1&abcdef"},
        {"encrypt", "encrypt=0&", dev_sys_get_encyption, 0,
         [] { return intOf(&tTdspState::lock) + "&" + tdsp_state.password; }, "0&"},
        // phases: one per output
        {"outphase", "outphase=0,5.625,11.25,0,0,0,0,0,0,354.375", dev_sys_get_outphase, 0,
         [] { return number(tdsp_state.phase[1]) + "," + number(tdsp_state.phase[9]); }, "5.625,354.375"},
        {"outphase", "outphase=0,5.625", dev_sys_get_outphase, -8,
         [] { return number(tdsp_state.phase[1]) + "," + number(tdsp_state.phase[9]); }, "0,0"},
    };
    // Reopening per row stops one row's cache change from leaking into the next row's expected
    // text.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.reply);
        openModel("QVB540");
        car->replyWith(c.key, c.reply);
        EXPECT_EQ(c.query(), c.result);
        EXPECT_EQ(c.cached(), c.expected);
    }
}

// Forty fields go in, but the split stops counting at 32. That still does not match the ten
// outputs, so the reply is refused with ERR_FORMAT.
TEST_F(SysQueries, AtMostThirtyTwoFieldsAreCounted) {
    std::string reply = "outEqType=";
    for (int i = 0; i < 40; ++i)
        reply += i ? ",1" : "1";
    car->replyWith("outEqType", reply);
    EXPECT_EQ(dev_sys_output_eqType(), ERR_FORMAT);

    // The split stops at its limit and leaves the rest alone.
    char text[] = "a,b,,c";
    char* fields[2] = {};
    // Here the limit is 2: the split returns 2 and fills only "a" and "b", never reaching "c".
    EXPECT_EQ(tdsp_split(text, ',', fields, 2), 2);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b");
}

// A refused query returns ERR_EMPTY, not the processor's -4, and its console trace names the
// query. A silent query returns -10, and neither changes the cache.
TEST_F(SysQueries, RefusedSilentAndUnlinked) {
    car->refuse("noisegt", -4);
    {
        testlog::LogCapture console;
        EXPECT_EQ(dev_sys_get_noisegate(), ERR_EMPTY);
        EXPECT_TRUE(console.contains("{tdsp_product} [dev_sys_get_noisegate] <"))
            << "the trace names the query: " << console.text();
    }
    car->silence("inVol");
    {
        testsupport::ShortReplyTimeout noReply(link());
        EXPECT_EQ(dev_sys_get_inupt_volume(), -10);
    }
    EXPECT_EQ(cacheText(), kDefaults);

    // Once disconnected, queries fail with ERR_NOT_CONNECTED before anything is queued. clearLog
    // empties the record first, so queries() shows only what came after.
    setConnected(false);
    car->clearLog();
    EXPECT_EQ(dev_sys_get_noisegate(), ERR_NOT_CONNECTED);
    EXPECT_EQ(dev_sys_get_outphase(), ERR_NOT_CONNECTED);
    EXPECT_EQ(dev_sys_get_encyption(), ERR_NOT_CONNECTED);
    car->processor().waitIdle();
    EXPECT_TRUE(car->queries().empty());
}

// Each model expects one speaker item per output: six for QVA440 and eight for QVB440. A reply
// with one extra item is refused and keeps the value from the earlier good query.
TEST_F(SysQueries, OtherModelsCountTheirOwnOutputs) {
    struct Case {
        const char* model;
        const char* speakers;
    };
    const Case cases[] = {
        {"QVA440", "1&0,2&0,3&0,4&0,3&6,4&6"},
        {"QVB440", "1&0,2&0,3&0,4&0,5&0,0&0,3&6,4&6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        openModel(c.model);
        // Only output 0's band is changed, so the success of the first query shows up as
        // spk_type[0] becoming 1.
        car->edit([](sim::CarAudioState& s) { s.outputs[0].speakerBand = 1; });
        EXPECT_EQ(dev_sys_get_output_speaker(), 0);
        EXPECT_EQ(tdsp_state.spk_type[0], 1);
        car->replyWith("speaker", std::string("speaker=") + c.speakers + ",1&0");
        EXPECT_EQ(dev_sys_get_output_speaker(), ERR_FORMAT) << "one item too many";
        EXPECT_EQ(tdsp_state.spk_type[0], 1);
    }
}

// ---- factory reset ----

TEST_F(SysSettings, FactoryResetRefusedReadsNothingBack) {
    // When the processor refuses the reset, the call returns ERR_EMPTY and the sync percentage
    // drops from 55 to 0. Only the reset command is sent, with no read-back queries after it.
    tdsp_test_set_sync_percent(55);
    car->refuse("reset", -4);
    EXPECT_EQ(tdsp_dev_sys_set_factory(), ERR_EMPTY);
    EXPECT_EQ(tdsp_sync_percent.load(), 0);
    car->processor().waitIdle();
    EXPECT_EQ(car->sets(), std::vector<std::string>{"prefix=0;reset="});
    EXPECT_TRUE(car->queries().empty());
}

// A scene load refused in its download phase leaves phase 0 and the download's
// percentage; the reset that follows must publish its own progress from the
// first moment, whatever its checks then say.
TEST_F(SysSettings, FactoryResetPublishesPhaseOneBeforeItsChecks) {
    // result is the status for each case: -4 when the processor refuses, -2 when not connected and
    // -1 when not open.
    struct Case {
        const char* what;
        bool open;
        bool connected;
        int result;
    };
    const Case cases[] = {
        {"refused by the processor", true, true, -4},
        {"not connected", true, false, -2},
        {"not open", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openModel("QVB540", c.connected);
        car->refuse("reset", -4);
        // These stores mimic a scene load stopped in its download phase: phase 0, with the
        // download and sync percentages both at 100.
        tdsp_progress_phase.store(0);
        tdsp_download_percent.store(100);
        tdsp_sync_percent.store(100);
        // Closing after openModel gives the not-open case while keeping the fixture otherwise the
        // same.
        if (!c.open)
            closeModel();
        EXPECT_EQ(tdsp_dev_sys_set_factory(), c.result);
        int phase = -1;
        int percent = -1;
        // In all three cases the reported progress must be phase 1 at 0 percent, not the
        // download's 100 that was left behind.
        EXPECT_EQ(tdsp_dev_get_process(&phase, &percent), 1);
        EXPECT_EQ(phase, 1);
        EXPECT_EQ(percent, 0) << "not the download's 100";
    }
}

// Both the simulator and the cache start with a noise gate of 14. After the reset, the processor
// is back at 5, and the cache matching kDefaults proves the read-back overwrote it. The
// read-back's first query is the prefix=1 presetList, and progress ends at phase 1, 100 percent.
TEST_F(SysSettings, FactoryResetThenReadsTheProcessorBack) {
    attachGraph();
    car->edit([](sim::CarAudioState& s) { s.noisegate = 14; });
    tdsp_test_set_noisegate(14);
    tdsp_test_set_progress_phase(0);
    EXPECT_EQ(tdsp_dev_sys_set_factory(), 0);
    int phase = -1;
    int percent = -1;
    EXPECT_EQ(tdsp_dev_get_process(&phase, &percent), 1);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(cacheText(), kDefaults) << "the processor's factory settings were read back";
    EXPECT_EQ(car->state().resets, 1);
    EXPECT_EQ(car->state().noisegate, 5) << "the processor is back at its defaults";
    std::vector<std::string> q = car->queries();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q[0], "prefix=1;presetList=") << "the read-back began";
}

}  // namespace

namespace {

// ---- the shared text-command pieces ----

TEST(TextSplit, EmptyFieldsAreSkipped) {
    struct Case {
        const char* text;
        char sep;
        int max;
        std::vector<std::string> fields;
    };
    // Worked rows: ",,," and "" both yield no fields, and a limit of 3 on "a;b;c;d" stops after
    // "c". Splitting on "," leaves the "&" inside "1&2" intact.
    const Case cases[] = {
        {"a,,b", ',', 32, {"a", "b"}},
        {",,,", ',', 32, {}},
        {"", ',', 32, {}},
        {"abc", ',', 32, {"abc"}},
        {"1&2&3", '&', 32, {"1", "2", "3"}},
        {"1&2,3&4", ',', 32, {"1&2", "3&4"}},
        {"a;b;c;d", ';', 3, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // tdsp_split takes a writable char*, so the literal is copied into a NUL-terminated vector
        // instead of being passed directly.
        std::string copy = c.text;
        std::vector<char> buffer(copy.begin(), copy.end());
        buffer.push_back(0);
        // 32 entries cover the largest limit any row passes.
        char* fields[32] = {};
        int n = tdsp_split(buffer.data(), c.sep, fields, c.max);
        ASSERT_EQ(n, static_cast<int>(c.fields.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(fields[i], c.fields[static_cast<size_t>(i)]);
    }
}

class TextQuery : public TdspFixture {};

// A four-byte buffer cannot hold "1234" plus its terminator, so that call is refused, while five
// bytes fit. The key "noise" does not match the reply's "noisegt", and a reply with an empty key
// before "=" also fails.
TEST_F(TextQuery, ValueTooLongForTheCallerIsRefused) {
    car->replyWith("noisegt", "noisegt=1234");
    char value[5] = "xxxx";
    EXPECT_EQ(tdsp_prd_query("prefix=2;noisegt=", "noisegt", value, 4), ERR_FORMAT);
    EXPECT_EQ(tdsp_prd_query("prefix=2;noisegt=", "noisegt", value, 5), 0);
    EXPECT_STREQ(value, "1234");
    EXPECT_EQ(tdsp_prd_query("prefix=2;noisegt=", "noise", value, 5), ERR_FAIL);
    car->replyWith("noisegt", "=1234");
    EXPECT_EQ(tdsp_prd_query("prefix=2;noisegt=", "noisegt", value, 5), ERR_FAIL) << "an empty key";
}

// Each key is known in its own group only. Phase is written with prefix=0 as output&degrees and
// read with prefix=2 as ten values with three decimals each. A command without a prefix, or with
// an unknown key, is refused.
TEST_F(TextQuery, TheProcessorKnowsEachKeyInItsOwnGroup) {
    char value[64];
    EXPECT_EQ(tdsp_prd_set("prefix=0;outphase=1&5.625"), 0);
    EXPECT_FLOAT_EQ(car->state().outputs[1].phaseDegrees, 5.625f);
    EXPECT_LT(tdsp_prd_set("prefix=2;outphase=1&5.625"), 0) << "the phase is written in group 0";
    EXPECT_LT(tdsp_prd_query("prefix=0;outphase=", "outphase", value, 64), 0) << "and read in group 2";
    EXPECT_EQ(tdsp_prd_query("prefix=2;outphase=", "outphase", value, 64), 0);
    EXPECT_STREQ(value, "0.000,5.625,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000");
    EXPECT_LT(tdsp_prd_set("prefix=2;noSuchKey=1"), 0);
    EXPECT_LT(tdsp_prd_set("noisegt=1"), 0) << "no group";

    // outChan carries the output number in the query itself and returns that output's gain, delay
    // and filter settings. QVB540's outputs are numbered 0 to 9, so 10 is refused.
    EXPECT_EQ(tdsp_prd_query("prefix=2;outChan=9", "outChan", value, 64), 0);
    EXPECT_STREQ(value, "9;gain=0,0.0,0;delay=0.000000;hpf=1,0,27.0,1;lpf=1,0,80.0,1");
    EXPECT_LT(tdsp_prd_query("prefix=2;outChan=10", "outChan", value, 64), 0) << "QVB540 has 10 outputs";
}

}  // namespace
