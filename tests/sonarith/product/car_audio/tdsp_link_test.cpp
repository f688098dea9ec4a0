/*
 * Tests the car-audio processor API from opening a product model through linking to a simulated
 * processor and closing again. Covered are per-model refusals, the progress percentages a link
 * publishes, values read back from the processor, aborted and ignored queries, device reports
 * reaching a callback, the heartbeat, the unlink goodbye, and reopening after close. Link tests
 * open their own model through open(), which leaves the processor unlinked and attaches the graph.
 * recordingSend sits in the flow's send path, sampling tdsp_sync_percent into the shared
 * g_published as each frame leaves and forwarding it to the processor held in g_car.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/tdsp_test_seam.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "support/reply_timeout.h"
#include "tdsp_fixture.h"

namespace {

// Matches the name exactly and case-sensitively against each product table row, and returns
// nullptr when none matches, so it is only called for models that opened.
const tProductDef* row(const char* model) {
    for (const tProductDef& p : tdsp_product_table)
        if (std::string(p.name) == model)
            return &p;
    return nullptr;
}

// A processor that answers text commands and node parameters, behind an
// opened product API that is not linked yet; each test opens its model.
class Link : public TdspFixture {
protected:
    // Left empty so nothing is opened before a test picks its model; the base fixture's SetUp does
    // not run.
    void SetUp() override {}
    // timeoutMs defaults to the shared reply timeout; the graph is attached only after the model
    // opens.
    void open(const std::string& model, int timeoutMs = testsupport::kReplyTimeoutMs) {
        openModel(model, false, timeoutMs);
        attachGraph();
    }
    // After the base teardown, the report callback and beat tick are put back to null and 0, so
    // onReport or a 2 ms tick set by one test does not carry into the next.
    void TearDown() override {
        TdspFixture::TearDown();
        tdsp_set_devReport_callback(nullptr);
        tdsp_set_beat_tick_ms(0);
    }
};

// Three models open, with 6, 8 and 10 outputs. A close variant, a lowercase name and an unknown
// name fail with -1, so the name match is case-sensitive.
TEST(TdspOpen, ModelsAndRefusals) {
    struct Case {
        const char* model;
        int result;
        int outputs;
    } cases[] = {
        {"QVA440", 0, 6},  {"QVB440", 0, 8},  {"QVB540", 0, 10}, {"QVB460", -1, 0},
        {"QVA400", -1, 0}, {"qvb540", -1, 0}, {"unknow", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The last field is the reply timeout in milliseconds, as in the configuration built in
        // the link test.
        tRuntimeCfg cfg{nullptr, nullptr, 100};
        EXPECT_EQ(tdsp_open(c.model, 3, &cfg), c.result);
        // Starting at -1 shows that even a failed query writes 0 outputs, since the failing cases
        // expect 0.
        int inputs = -1, outputs = -1;
        EXPECT_EQ(tdsp_get_product_mainChannels(&inputs, &outputs), c.result);
        EXPECT_EQ(outputs, c.outputs);
        if (c.result == 0) {
            EXPECT_EQ(tdsp_get_srate(), row(c.model)->srate);
            EXPECT_EQ(tdsp_close(), 0);
        } else {
            // After a refused open the sample rate reads 48000 and close fails, because nothing is
            // open.
            EXPECT_EQ(tdsp_get_srate(), 48000);
            EXPECT_EQ(tdsp_close(), ERR_FAIL);
        }
    }
    // A null model is refused, and so is sending data while nothing is linked.
    EXPECT_EQ(tdsp_open(nullptr, 3, nullptr), ERR_FAIL);
    EXPECT_EQ(tdsp_com_send_data(reinterpret_cast<const uint8_t*>("x"), 1), ERR_FAIL);
}

TEST(TdspOpen, NodeListAndDefaultCrossoversOfQvb540) {
    ASSERT_EQ(tdsp_open("QVB540", 3, nullptr), 0);
    EXPECT_NE(tdsp_find_node("Out10_PEQ"), nullptr);
    EXPECT_NE(tdsp_find_node("MATRIX_1"), nullptr);
    // QVB540's graph has output PEQs and a matrix, but no node by this input gain name.
    EXPECT_EQ(tdsp_find_node("In1_Gain"), nullptr);
    // Outputs 1..5 full range at positions 1..5, 6..8 no speaker, 9 and 10 subwoofers.
    struct Expect {
        int hpfEnable;
        float hpf;
        int lpfEnable;
        float lpf;
    } expect[10] = {
        {1, 70, 1, 20000}, {1, 70, 1, 20000}, {1, 70, 1, 20000}, {1, 70, 1, 20000}, {1, 70, 1, 20000},
        {0, 20, 0, 20000}, {0, 20, 0, 20000}, {0, 20, 0, 20000}, {1, 27, 1, 80},    {1, 27, 1, 80},
    };
    // Only the high-pass is also checked for function 0 and slope 1; the low-pass checks stop at
    // enable and frequency.
    for (int ch = 0; ch < 10; ++ch) {
        SCOPED_TRACE(ch);
        int enable, func, slope;
        float freq;
        ASSERT_EQ(tdsp_audio_output_hpf_get(ch, &enable, &func, &freq, &slope), 0);
        EXPECT_EQ(enable, expect[ch].hpfEnable);
        EXPECT_FLOAT_EQ(freq, expect[ch].hpf);
        EXPECT_EQ(func, 0);
        EXPECT_EQ(slope, 1);
        ASSERT_EQ(tdsp_audio_output_lpf_get(ch, &enable, &func, &freq, &slope), 0);
        EXPECT_EQ(enable, expect[ch].lpfEnable);
        EXPECT_FLOAT_EQ(freq, expect[ch].lpf);
    }
    // The surround group's full-range high-pass differs only in this model.
    EXPECT_FLOAT_EQ(tdsp_xover_default(7, 0)->hpf_freq, 250.0f);
    EXPECT_FLOAT_EQ(tdsp_xover_default(1, 2)->lpf_freq, 1900.0f);
    EXPECT_EQ(tdsp_close(), 0);
    // Reopening as QVB440 moves the same default to 70 Hz, the model difference stated above.
    ASSERT_EQ(tdsp_open("QVB440", 3, nullptr), 0);
    EXPECT_FLOAT_EQ(tdsp_xover_default(7, 0)->hpf_freq, 70.0f);
    EXPECT_EQ(tdsp_close(), 0);
}

// The percentages a QVA440 link publishes, worked out by hand from the
// read-back's rules: 0 at the shake-hand, 1 to 3 around the preset queries,
// 40 * (i + 1) / 6 + 3 after each of the 6 outputs, 47 * (j + 1) / 50 + 43
// after each of the 50 listed nodes that is no gain, delay or crossover
// (nodes 0..12, 37..42 and 49), then 90 + k for the first nine settings, 100.
const std::vector<int> kQva440Progress = {
    0,  1,  2,  3,  9,  16, 23, 29, 36, 43,           // shake-hand, presets, outputs
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,  55,  // nodes 1..12
    78, 79, 80, 81, 82, 83,                           // nodes 37..42
    90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100,      // node 49, the settings
};

// The percentage as it stands when each command leaves: the caller waits for
// every reply, so what it published before a command is settled by then.
std::vector<int> g_published;
sim::CarAudio* g_car = nullptr;
// A percentage is appended only when it differs from the last one recorded, so a value held across
// several commands appears once; g_car must be set before linking because every frame is forwarded
// to it.
int recordingSend(void*, const uint8_t* frame, int length) {
    int percent = tdsp_sync_percent.load();
    if (g_published.empty() || g_published.back() != percent)
        g_published.push_back(percent);
    return sim::CarAudio::send(g_car, frame, length);
}

TEST_F(Link, EveryModelLinksToOneHundredPercent) {
    for (const char* model : {"QVA440", "QVB440", "QVB540"}) {
        SCOPED_TRACE(model);
        open(model);
        g_car = car.get();
        g_published.clear();
        tRuntimeCfg cfg{recordingSend, nullptr, testsupport::kReplyTimeoutMs};
        // Reopens the flow with recordingSend as its send function so each outgoing command passes
        // through the recorder, and routes the processor's reports to the product's dispatcher.
        flow_runtime_open(tdsp_state.flow, 3, &cfg);
        msgCom_setHostCB_sys(flow_runtime_get_comIns(tdsp_state.flow), tdsp_dev_report_dispatch);

        EXPECT_EQ(tdsp_dev_link(1, 0), 0);
        EXPECT_EQ(tdsp_check_connecting(), 1);
        int phase = -1, percent = -1;
        EXPECT_EQ(tdsp_dev_get_process(&phase, &percent), 1);
        EXPECT_EQ(percent, 100);
        // The final 100 is appended by hand because no command follows the last step for
        // recordingSend to see it.
        g_published.push_back(percent);

        // Each value as the next command leaves: a step without a command
        // after it is not seen here.
        if (std::string(model) == "QVA440") {
            // Worked example: after output 1 the integer formula gives 40 * 1 / 6 + 3 = 9, and
            // after output 6 it gives 43. Node 0 also gives 47 * 1 / 50 + 43 = 43, which the
            // recorder drops as a repeat, so the node values begin at node 1 with 44. Node 49
            // gives 47 * 50 / 50 + 43 = 90.
            EXPECT_EQ(g_published, kQva440Progress);
        } else {
            // For the other models only the start at 0 and the absence of any drop are checked.
            EXPECT_EQ(g_published.front(), 0);
            EXPECT_TRUE(std::is_sorted(g_published.begin(), g_published.end()))
                << ::testing::PrintToString(g_published);
        }
        // The first set command is the shake-hand ending in &1; the goodbye later ends in &0.
        EXPECT_EQ(car->sets().front(), "prefix=0;shakehand=0&1");
        EXPECT_EQ(tdsp_dev_connect(), ERR_FAIL) << "already connected";
        // Unlinks so the next model starts unlinked.
        tdsp_dev_link(0, 0);
    }
}

TEST_F(Link, ReadBackTakesWhatTheProcessorHolds) {
    open("QVB540");
    // The simulated processor is edited before linking, so the values checked below can only have
    // come from the link's read-back.
    car->edit([](sim::CarAudioState& s) {
        s.noisegate = 9;
        s.inSrc = 5;
        s.mixSrc = 2;
        s.mainVolDb = -12.5f;
        s.mainMute = 1;
        s.outputs[2].gainDb = -6.5f;
        s.outputs[2].mute = 1;
        s.outputs[2].delaySeconds = 0.0025f;
        s.outputs[3].hpf = sim::CarXover{1, 2, 120.0f, 3};
    });
    // The host node is found first; the device's copy is named with its subflow prefix when the
    // node sits in a subflow level.
    tFlowNode* peqNode = tdsp_find_node("Out7_PEQ");
    ASSERT_NE(peqNode, nullptr);
    // The device's copy of the same node, wherever the graph keeps it.
    std::string deviceName = peqNode->level && peqNode->level->is_subflow
                                 ? std::string(peqNode->level->name) + ":Out7_PEQ"
                                 : "Out7_PEQ";
    auto* devicePeq = static_cast<tPeqParam*>(graph->node(deviceName)->module.param);
    // Band 5 of output 7's PEQ, which is read back below as channel 6, band 5, since channels
    // count from 0.
    devicePeq->bands[5] = tBqfBand{1, 9, -4.5f, 1.5f, 630.0f};

    ASSERT_EQ(tdsp_dev_link(1, 0), 0);
    int value = 0, mute = 0;
    float dB = 0;
    tdsp_dev_sys_get_noisegate(&value);
    EXPECT_EQ(value, 9);
    tdsp_dev_sys_get_input_source(&value);
    EXPECT_EQ(value, 5);
    tdsp_dev_sys_get_mix_source(&value);
    EXPECT_EQ(value, 2);
    tdsp_dev_sys_get_main_volume(&dB, &mute);
    EXPECT_FLOAT_EQ(dB, -12.5f);
    EXPECT_EQ(mute, 1);
    int phase;
    ASSERT_EQ(tdsp_audio_output_gain_get(2, &phase, &dB, &mute), 0);
    EXPECT_FLOAT_EQ(dB, -6.5f);
    EXPECT_EQ(mute, 1);
    float seconds = 0;
    tdsp_audio_output_delay_get(2, &seconds);
    EXPECT_FLOAT_EQ(seconds, 0.0025f);
    int enable, func, slope;
    float freq;
    tdsp_audio_output_hpf_get(3, &enable, &func, &freq, &slope);
    EXPECT_EQ(func, 2);
    EXPECT_FLOAT_EQ(freq, 120.0f);
    EXPECT_EQ(slope, 3);
    int type;
    float q, gain;
    ASSERT_EQ(tdsp_audio_output_eq_get_bqf(6, 5, &enable, &type, &freq, &q, &gain), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_FLOAT_EQ(gain, -4.5f);
    EXPECT_FLOAT_EQ(freq, 630.0f);
}

// A refused tone query does not stop the link, but a refused mixSrc query ends it with the
// processor's own code -3. A refused shake-hand gives ERR_EMPTY instead of -4. Both aborts leave
// the API not connecting.
TEST_F(Link, AbortingAndIgnoredReads) {
    open("QVB540");
    car->refuse("tone", -3);
    EXPECT_EQ(tdsp_dev_link(1, 0), 0) << "a refused tone query is ignored";
    // Unlinks before faults are changed so the next link starts from scratch.
    tdsp_dev_link(0, 0);

    car->clearFaults();
    car->refuse("mixSrc", -3);
    EXPECT_EQ(tdsp_dev_link(1, 0), -3);
    EXPECT_EQ(tdsp_check_connecting(), 0);

    car->clearFaults();
    car->refuse("shakehand", -4);
    EXPECT_EQ(tdsp_dev_link(1, 0), ERR_EMPTY);
    EXPECT_EQ(tdsp_check_connecting(), 0);
}

std::vector<int> g_codes;
int g_swc[3];
// Records every code in order; only the SWC study report is read as three ints.
void onReport(int code, void* data) {
    g_codes.push_back(code);
    if (code == TDSP_REPORT_SWC_STUDY)
        std::copy_n(static_cast<int*>(data), 3, g_swc);
}

TEST_F(Link, ReportsReachTheCallback) {
    open("QVB540");
    g_codes.clear();
    tdsp_set_devReport_callback(onReport);
    // Waits until the processor has delivered one more frame than before, so each report is
    // handled before the next one is sent and the codes arrive in order.
    auto sendReport = [&](int type, const std::string& text) {
        size_t before = car->processor().deliveredFrames();
        car->report(type, text);
        car->processor().waitDelivered(before + 1);
    };
    sendReport(1, "beat=1;insrc=5");
    sendReport(1, "mainVol=-20&0;udisk=1");
    sendReport(1, "mainVol=-20&0");  // unchanged: nothing
    sendReport(1, "what=1;beat=1");  // an unknown key ends the items
    sendReport(1, "beat=1;what=1;insrc=2");
    sendReport(1, "insrc=9");  // out of range: ignored
    sendReport(3, "swcStudy=1&2&3");
    // Worked through: beat and insrc=5 come first, then mainVol and udisk. The repeated volume
    // reports nothing, and "what=1;beat=1" reports nothing because it starts with the unknown key.
    // "beat=1;what=1;insrc=2" reports beat only, insrc=9 is dropped, and the SWC study closes the
    // list.
    EXPECT_EQ(g_codes, (std::vector<int>{TDSP_REPORT_BEAT, TDSP_REPORT_INPUT_SOURCE, TDSP_REPORT_MAIN_VOLUME,
                                         TDSP_REPORT_UDISK, TDSP_REPORT_BEAT, TDSP_REPORT_SWC_STUDY}));
    EXPECT_EQ(std::vector<int>(g_swc, g_swc + 3), (std::vector<int>{1, 2, 3}));
    int source = 0;
    tdsp_dev_sys_get_input_source(&source);
    // Still 5, because insrc=2 followed an unknown key and insrc=9 was out of range.
    EXPECT_EQ(source, 5);
}

TEST_F(Link, MainVolumeReportKeepsItsFraction) {
    open("QVB540");
    size_t before = car->processor().deliveredFrames();
    // A fractional volume must survive the report parse, not be cut to a whole dB.
    car->report(1, "mainVol=-12.5&1");
    car->processor().waitDelivered(before + 1);
    float dB = 0;
    int mute = 0;
    tdsp_dev_sys_get_main_volume(&dB, &mute);
    EXPECT_FLOAT_EQ(dB, -12.5f);
    EXPECT_EQ(mute, 1);
}

TEST_F(Link, HeartbeatWhileConnectedAndGoodbyeWithoutWaiting) {
    // Set before open so the 2 ms tick is in force from the link on.
    tdsp_set_beat_tick_ms(2);
    open("QVB540");
    ASSERT_EQ(tdsp_dev_link(1, 0), 0);
    car->processor().clearReceived();
    // Waits for at least two frames of the type and payload that the heartbeat sends.
    EXPECT_TRUE(car->processor().waitReceivedUntil([](const std::vector<sim::Frame>& frames) {
        return std::count_if(frames.begin(), frames.end(), [](const sim::Frame& f) {
                   return f.type == 0x8C && f.payload == sim::Bytes{1};
               }) >= 2;
    })) << "one report every 12 ticks";

    // The test seam marks a firmware download as running.
    tdsp_test_set_ota_running(1);
    // A report that was on its way when the download started lands first,
    // or, on a busy machine, within the window below: at most that one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    car->processor().waitIdle();
    car->processor().clearReceived();
    // At 12 ticks of 2 ms a report is due every 24 ms, so 150 ms spans six periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // six report periods
    car->processor().waitIdle();
    EXPECT_LE(car->processor().received().size(), 1u) << "no heartbeat during a firmware download";
    tdsp_test_set_ota_running(0);

    // With the processor silent, any wait for a reply would run to the timeout, so unlinking must
    // finish in under half of it.
    car->processor().setSilent(true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tdsp_dev_link(0, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(testsupport::kReplyTimeoutMs / 2))
        << "no reply is waited for";
    EXPECT_EQ(tdsp_check_connecting(), 0);
    auto frames = car->processor().received();
    ASSERT_FALSE(frames.empty());
    // The goodbye is the last frame and its text follows one leading payload byte.
    EXPECT_EQ(frames.back().type, 0x8A);
    EXPECT_EQ(std::string(frames.back().payload.begin() + 1, frames.back().payload.end()),
              "prefix=0;shakehand=0&0");
}

TEST_F(Link, ReopenAfterClose) {
    open("QVB540");
    EXPECT_EQ(tdsp_close(), 0);
    // A second close fails because the API is already closed.
    EXPECT_EQ(tdsp_close(), ERR_FAIL);
    // Drops QVB540's simulated processor before QVA440 is opened and linked.
    car.reset();
    open("QVA440");
    EXPECT_EQ(tdsp_dev_link(1, 0), 0);
}

}  // namespace
