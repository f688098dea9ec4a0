// Product table, the product state and the API's open and close.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <semaphore>
#include <thread>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_console.h"
#include "sonarith/product/car_audio/tdsp_firmware.h"
#include "sonarith/product/car_audio/tdsp_graphs.h"
#include "sonarith/product/car_audio/tdsp_output.h"

namespace {

// Corner frequencies of the default crossovers per speaker band: high-pass, low-pass.
constexpr float kBandCorners[7][2] = {
    {70, 20000}, {3400, 20000}, {600, 1900}, {70, 320}, {600, 20000}, {70, 1900}, {27, 80},
};

// 5 position groups x 7 bands, all Butterworth 12 dB; no speaker at full
// range has both filters off.
struct XoverTable {
    // Holds TDSP_XOVER_DEFAULTS (35) rows, one per position group and speaker band, at index group
    // * 7 + band; row 30, for example, is group 4, band 2.
    tXoverDefault rows[TDSP_XOVER_DEFAULTS];
};

// Every row starts as a high-pass and a low-pass both enabled, family 0, slope code 1, with the
// corners of kBandCorners for its band; the high-pass gets kind 1, the low-pass kind 0. Band 3 in
// any group thus gives 70 Hz and 320 Hz.
constexpr XoverTable makeXoverTable(float surroundFullRangeHpf) {
    XoverTable t{};
    for (int group = 0; group < 5; ++group) {
        for (int band = 0; band < 7; ++band) {
            tXoverDefault& d = t.rows[group * 7 + band];
            d = {1, 0, 1, kBandCorners[band][0], 1, 1, 0, 1, kBandCorners[band][1], 0};
        }
    }
    // Only row 0 (group 0, band 0) gets both filters off; its corners 20 and 20000 Hz stay stored
    // for when a caller turns them on.
    t.rows[0].hpf_enable = 0;
    t.rows[0].hpf_freq = 20;
    t.rows[0].lpf_enable = 0;
    t.rows[0].lpf_freq = 20000;
    // Row 28 (group 4, band 0) alone takes the parameter as its high-pass corner in place of band
    // 0's 70 Hz.
    t.rows[4 * 7].hpf_freq = surroundFullRangeHpf;
    return t;
}

// kXoverA and kXoverB come out identical; kXoverC differs only in row 28's high-pass, 250 Hz.
constexpr XoverTable kXoverA = makeXoverTable(70);
constexpr XoverTable kXoverB = makeXoverTable(70);
constexpr XoverTable kXoverC = makeXoverTable(250);

// Role of each output by index, position in the Idx array, band in the Type array.
// applySpeakerDefaults reads entries 0 .. outputs-1, so each pair must be at least as long as its
// model's output count (6, 8 and 10 in the table). Output 4 of set A, for example, is position 3
// with band 6.
constexpr int kSpkIdxA[] = {1, 2, 3, 4, 3, 4};
constexpr int kSpkTypeA[] = {0, 0, 0, 0, 6, 6};
constexpr int kSpkIdxB[] = {1, 2, 3, 4, 5, 0, 3, 4};
constexpr int kSpkTypeB[] = {0, 0, 0, 0, 0, 0, 6, 6};
constexpr int kSpkIdxC[] = {1, 2, 3, 4, 5, 0, 0, 0, 3, 4};
constexpr int kSpkTypeC[] = {0, 0, 0, 0, 0, 0, 0, 0, 6, 6};

// Stays 1 until tdsp_CB_test has reopened the runtime once with success.
std::atomic<int> g_cbTestOnce{1};

// Runs the destructor, then value-initialises a new state in the same storage, so every field, the
// product and flow pointers included, goes back to zero or null.
void clearState() {
    tdsp_state.~tTdspState();
    new (&tdsp_state) tTdspState{};
}

// The six empty preset names match what the preset list stores while not connected. in_volume is
// indexed by tInType 0..6.
void setDefaults() {
    tTdspState& s = tdsp_state;
    s.preset_count = 6;
    for (int i = 0; i < 6; ++i)
        s.preset_names[i][0] = 0;
    s.noisegate = 5;
    const int volumes[TDSP_INPUT_TYPES] = {50, 50, 50, 50, 15, 15, 15};
    std::memcpy(s.in_volume, volumes, sizeof volumes);
    s.default_source = 0;
    s.input_source = 3;
    s.mix_source = 0;
    s.main_src_decay = 50;
    s.main_volume = 0.0f;
    s.main_mute = 0;
    s.music_effect = 0;
    s.startup_enable = 1;
    s.startup_seconds = 2;
    s.shutdown_enable = 1;
    s.shutdown_seconds = 15;
    s.powersave_enable = 0;
    s.powersave_seconds = 10;
    s.carback_enable = 1;
    s.carback_type = 1;
    s.carback_value = 0;
    s.out_joint = 0;
    s.voice = 0;
    s.lock = 0;
    s.password[0] = 0;
}

// The default role of every output and the crossovers of that role.
void applySpeakerDefaults() {
    // Needs tdsp_state.product with non-null spk_idx and spk_type; tdsp_open only reaches this for
    // a model with a graph, which in the table always carries both. The loop stops at
    // TDSP_MAX_OUTPUTS whatever the model's count.
    const tProductDef* p = tdsp_state.product;
    for (int k = 0; k < p->outputs && k < TDSP_MAX_OUTPUTS; ++k) {
        tdsp_state.spk_idx[k] = p->spk_idx[k];
        tdsp_state.spk_type[k] = p->spk_type[k];
        const tXoverDefault* d = tdsp_xover_default(p->spk_idx[k], p->spk_type[k]);
        if (d) {
            // Goes through the public setters, so the crossovers follow their rules; a role
            // without a default row keeps the zeroed crossovers of the cleared state.
            tdsp_audio_output_hpf_set(k, d->hpf_enable, d->hpf_func, d->hpf_freq, d->hpf_slope);
            tdsp_audio_output_lpf_set(k, d->lpf_enable, d->lpf_func, d->lpf_freq, d->lpf_slope);
        }
        tdsp_state.eq_type[k] = 0;
        tdsp_state.phase[k] = 0;
    }
}

// The heartbeat stops before the runtime closes, so no beat goes out on a link being torn down;
// the runtime closes only when one was opened, and the state is cleared last, after the flow is
// destroyed.
void releaseFlow() {
    tdsp_beat_stop();
    if (tdsp_state.flow) {
        if (tdsp_state.flow->runtime.load())
            flow_runtime_close(tdsp_state.flow);
        else
            RVK_LOG(2, tdsp::kSrc, "something maybe wrong\n\r");
        flow_destroy(tdsp_state.flow);
    }
    clearState();
}

}  // namespace

extern "C" {

// Only QVA440, QVB440 and QVB540 carry a graph; opening any other row gives -1. peq_bands is 15 or
// 31, the band counts the graphic equaliser accepts.
const tProductDef tdsp_product_table[TDSP_PRODUCT_COUNT] = {
    {"QVA400",
     48000,
     4,
     6,
     15,
     {0, 1, 1, 1, 1, 0, 0, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVA440",
     48000,
     4,
     6,
     15,
     {1, 1, 1, 1, 1, 0, 0, 0},
     tdsp_graphA_flowStr,
     tdsp_graphA_paramStr,
     kSpkIdxA,
     kSpkTypeA,
     kXoverA.rows,
     "matrix"},
    {"QVB440",
     96000,
     4,
     8,
     31,
     {1, 1, 1, 1, 1, 0, 1, 0},
     tdsp_graphB_flowStr,
     tdsp_graphB_paramStr,
     kSpkIdxB,
     kSpkTypeB,
     kXoverB.rows,
     "MATRIX_1"},
    {"QVB460",
     96000,
     4,
     8,
     31,
     {1, 1, 1, 1, 1, 0, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB540",
     96000,
     8,
     10,
     31,
     {1, 1, 1, 1, 1, 0, 1, 0},
     tdsp_graphC_flowStr,
     tdsp_graphC_paramStr,
     kSpkIdxC,
     kSpkTypeC,
     kXoverC.rows,
     "MATRIX_1"},
    {"QVB740",
     96000,
     4,
     8,
     31,
     {1, 1, 1, 1, 1, 1, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB760",
     96000,
     8,
     10,
     31,
     {1, 1, 1, 1, 1, 1, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB780",
     96000,
     8,
     10,
     31,
     {1, 1, 1, 1, 1, 0, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB940",
     48000,
     10,
     12,
     31,
     {1, 1, 1, 1, 1, 1, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB960",
     48000,
     8,
     10,
     31,
     {1, 1, 1, 1, 1, 1, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVB980",
     48000,
     10,
     16,
     31,
     {1, 1, 1, 1, 1, 1, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"QVC460",
     96000,
     4,
     8,
     31,
     {1, 1, 1, 1, 1, 0, 1, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
    {"unknow",
     48000,
     4,
     4,
     15,
     {1, 1, 1, 1, 1, 0, 0, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "MATRIX_1"},
};

// An unknown model also gives -1 after clearState has run, so a model opened before is gone either
// way.
int tdsp_open(const char* model, int mode, const tRuntimeCfg* transport) {
    TDSP_TRACE("model[%s] mode[%d]\n\r", model ? model : "(null)", mode);
    if (!model)
        return ERR_FAIL;
    // It would wait for the entry of the very call it runs in.
    if (tdsp::onReceivePath())
        return tdsp::refusedOnReceivePath(__func__);
    // Held to the end of the call: other threads' API calls wait until the new state is complete.
    tdsp::Exclusive exclusive;
    // A second open replaces the first model whole.
    if (tdsp::isOpen())
        releaseFlow();
    clearState();
    const tProductDef* row = nullptr;
    for (const tProductDef& p : tdsp_product_table)
        if (std::strcmp(p.name, model) == 0) {
            row = &p;
            break;
        }
    if (!row) {
        rvk_log_printf(1, "[err]dsp product not define\n\n\r");
        return ERR_FAIL;
    }
    // Written before the graph check, so it names the requested model even when the open then
    // fails.
    std::snprintf(tdsp_scene_header, sizeof tdsp_scene_header, "qorx;%s;%s\n", "tarvondel", model);
    tdsp_state.product = row;
    if (!row->flow_str || !row->param_str)
        return ERR_FAIL;
    tdsp_state.mode = mode;
    // The configuration is copied, so the caller's struct need not outlive the call; a null
    // transport leaves the cleared one.
    if (transport)
        tdsp_state.transport = *transport;

    tFlow* flow = flow_create(".", 256);
    if (!flow)
        return ERR_FAIL;
    tdsp_state.flow = flow;
    tdsp_state.flow_str = row->flow_str;
    tdsp_state.param_str = row->param_str;
    // Either load failing destroys the flow and clears the state, leaving nothing half open.
    if (flow_load_flowStr(flow, row->flow_str) != 0 || flow_load_paramStr(flow, row->param_str) != 0) {
        // A model whose graph does not load cannot be tuned: stay closed.
        rvk_log_printf(1, "[err]dsp product graph not loaded\n\n\r");
        flow_destroy(flow);
        clearState();
        return ERR_FAIL;
    }
    tdsp_input_gain_count = 0;
    // One name per input plus four: QVB540 with 8 inputs gets In1_Gain to In12_Gain, never more
    // than 128.
    for (int d = 1; d <= row->inputs + 4 && d <= TDSP_INPUT_GAIN_NAMES; ++d)
        std::snprintf(tdsp_input_gain_names[tdsp_input_gain_count++], TDSP_NAME_SLOT, "In%d_Gain", d);
    int count = flow_get_list_recursively_withCheck(flow, tdsp_state.nodes, TDSP_MAX_NODES, tdsp_node_filter);
    // A negative count from the list walk is stored as zero nodes.
    tdsp_state.node_count = count > 0 ? count : 0;

    int result = flow_runtime_open(flow, mode, &tdsp_state.transport);
    // A failing runtime is only logged; the model stays open and the caller gets the runtime's
    // error.
    if (result < 0)
        rvk_log_printf(1, "runtime open failed\n\r");
    // Device reports reach tdsp_dev_report_dispatch only when the runtime has a link.
    if (tMsgCom* link = flow_runtime_get_comIns(flow))
        msgCom_setHostCB_sys(link, tdsp_dev_report_dispatch);

    setDefaults();
    applySpeakerDefaults();
    tdsp_register_test_commands();  // only when a debug shell exists
    // Started last, once the state is filled in; releaseFlow stops it first.
    tdsp_beat_start();
    return result;
}

int tdsp_close(void) {
    TDSP_TRACE("\n\r");
    if (tdsp::onReceivePath())
        return tdsp::refusedOnReceivePath(__func__);
    tdsp::Exclusive exclusive;
    if (!tdsp::isOpen()) {
        RVK_PLOG(4, "tdsp not open\n\r");
        return ERR_FAIL;
    }
    releaseFlow();
    return 0;
}

int tdsp_check_connecting(void) {
    tdsp::Entry entry;
    // Also 0 while the entry is refused, for instance during an open or close.
    return entry.ok() && tdsp::isConnected() ? 1 : 0;
}

int tdsp_get_product_mainChannels(int* inputs, int* outputs) {
    TDSP_TRACE("\n\r");
    tdsp::Entry entry;
    if (!entry.ok() || !tdsp::isOpen()) {
        if (inputs)
            *inputs = 0;
        if (outputs)
            *outputs = 0;
        RVK_PLOG(4, "tdsp not open\n\r");
        return ERR_FAIL;
    }
    if (inputs)
        *inputs = tdsp_state.product->inputs;
    if (outputs)
        *outputs = tdsp_state.product->outputs;
    return 0;
}

int tdsp_get_srate(void) {
    tdsp::Entry entry;
    return entry.ok() && tdsp::isOpen() ? tdsp_state.product->srate : 48000;
}

// Marks the calling thread as the receive path for the whole call, so a report callback run inside
// it is refused any call that would wait for a reply.
int tdsp_com_send_data(const uint8_t* data, int length) {
    TDSP_REQUIRE_ENTRY();
    TDSP_REFUSE_ON_RECEIVE_PATH();
    const tdsp::ReceivePath receiving;
    // Set on every call, even one whose bytes are not delivered.
    tdsp_link_activity.store(1);
    int result = ERR_FAIL;
    // Without a runtime the bytes are dropped and -1 is logged; only a failed write is logged.
    if (tdsp_state.flow->runtime.load()) {
        result = msgCom_writeRespData(flow_runtime_get_comIns(tdsp_state.flow), data, length);
        if (result >= 0)
            return result;
    }
    rvk_log_console("#1.got data ret: %d\n", result);
    return result;
}

int tdsp_set_devReport_callback(tDevReportFn callback) {
    // Stored atomically, without the entry, so it works closed and from any thread.
    tdsp_report_cb.store(callback);
    return 0;
}

int tdsp_CB_test(void) {
    char version[128];
    if (tdsp::onReceivePath())
        return tdsp::refusedOnReceivePath(__func__);
    // Each failed attempt leaves the flag at 1, so the next call tries the reopen again.
    if (g_cbTestOnce) {
        // The runtime's link is replaced under the reader thread's feet otherwise.
        tdsp::Exclusive exclusive;
        if (!tdsp::isOpen())
            return 0;
        // The link is marked up before the runtime reopens; a failed reopen returns 0 with the
        // flag still set.
        tdsp_state.connected.store(1);
        if (flow_runtime_open(tdsp_state.flow, tdsp_state.mode, &tdsp_state.transport) != 0)
            return 0;
        // The new link takes the device reports as the first one did.
        msgCom_setHostCB_sys(flow_runtime_get_comIns(tdsp_state.flow), tdsp_dev_report_dispatch);
        g_cbTestOnce.store(0);
    }
    // The version query runs after the exclusive section ends, under the setters' usual rules.
    return tdsp_dev_get_version(version);
}

int t_tdsp_sem_test(void) {
    // Nothing releases it: the call waits out the 10 s.
    std::counting_semaphore<4095> semaphore(0);
    semaphore.try_acquire_for(std::chrono::milliseconds(10000));
    return 0;
}

}  // extern "C"
