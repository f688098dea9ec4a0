// The processor link: shake-hand and good-bye, the read-back with its
// published progress, device reports and the heartbeat thread.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "sonarith/errcode.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/tdsp_test_seam.h"
#include "sonarith/internal/text.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/modules/module.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_preset.h"

namespace {

// Percentage where the read-back ends and the property queries begin.
constexpr int kSyncEnd = 90;
// Cap on the items or groups taken from one split reply.
constexpr int kMaxGroups = 32;

void report(int code, void* data) {
    // Loaded once into cb, so the check and the call use the same pointer; with no callback set
    // the report is dropped.
    if (tDevReportFn cb = tdsp_report_cb.load())
        cb(code, data);
}

void clearReceiveBuffers() {
    // Runs only when a flow and its runtime exist.
    if (tdsp_state.flow && tdsp_state.flow->runtime.load())
        flow_runtime_clear(tdsp_state.flow);
}

template <typename T>
T* channelRecord(const char* suffix, int channel) {
    char name[FLOW_NAME_SIZE];
    // Channel 0 with suffix "Gain" looks up "Out1_Gain".
    std::snprintf(name, sizeof name, "Out%d_%s", channel + 1, suffix);
    tFlowNode* node = tdsp_find_node(name);
    return node ? static_cast<T*>(node->module.param) : nullptr;
}

// A group "key=v1,v2,..." of the output-channel reply, when its key and field
// count are right.
int groupFields(char* group, const char* key, char** fields, int expected) {
    // Splits in place: the '=' is overwritten by a NUL. "gain=0,-3.5,1" with key "gain" and
    // expected 3 gives fields "0", "-3.5", "1"; any other count fails.
    char* eq = std::strchr(group, '=');
    if (!eq)
        return ERR_FAIL;
    *eq = 0;
    if (std::strcmp(group, key) != 0)
        return ERR_FAIL;
    return tdsp_split(eq + 1, ',', fields, kMaxGroups) == expected ? 0 : ERR_FAIL;
}

// A node's read-back, one step: the answers go into a copy of the node's
// record, stored whole under the record lock once they are in, so a getter
// waits for that store and never for a reply. The step lock, held by the
// caller, keeps edits of the record out meanwhile. A read that fails half-way
// stores the answers that came, as the record would have taken them.
int readBackNode(tFlowNode* node) {
    // Nodes without a record, or with no runtime, go straight to the library call.
    if (!node->module.param || !tdsp_state.flow->runtime.load())
        return flow_node_syncup_param(node);  // refused, and logged, as usual
    // The copy stands in for the node: the library applies every answer to
    // the record of the node the instance names.
    auto copy = std::make_unique<tFlowNode>(*node);
    // Cleared so AM_OP_CREATE builds a record of the copy's own instead of sharing the node's, and
    // node aims at the copy so the answers land in it.
    copy->module.param = nullptr;
    copy->module.node = copy.get();
    int rc = am_call(&copy->module, AM_OP_CREATE, nullptr);
    if (rc == 0) {
        const tdsp::RecordLock records;
        // The node's record is copied in first, so fields the reply does not carry keep their
        // current values.
        rc = am_call(&copy->module, AM_OP_COPY, node->module.param);
    }
    if (rc == 0) {
        tAefReq req;
        // The request is prepared from the real node; only the answers go to the copy.
        rc = flow_node_prepare_req(node, &req);
        if (rc == 0)
            rc = am_call(&copy->module, AM_OP_SYNCUP_PARAM, &req);
        // Taken even when the syncup failed, so the answers that did arrive are stored.
        const tdsp::RecordLock records;
        // A failed store turns success into -1 but keeps an earlier negative code.
        if (am_call(&node->module, AM_OP_COPY, copy->module.param) != 0 && rc >= 0)
            rc = ERR_FAIL;
    }
    // Destroyed on every path, whichever step failed.
    am_call(&copy->module, AM_OP_DESTROY, nullptr);
    return rc;
}

// ---- device reports ----

int reportBeat(const char*) {
    // A beat report carries no data; the callback only learns that one came.
    report(TDSP_REPORT_BEAT, nullptr);
    return 0;
}

int reportInsrc(const char* value) {
    if (!value || !*value)
        return ERR_FORMAT;
    int source = sonarith::wordToInt(value);
    // Sources 1..6 only; the cache is updated and the callback told only on a change, after the
    // mutex is released.
    if (source < 1 || source > 6)
        return ERR_RANGE;
    {
        std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
        if (source == tdsp_state.input_source)
            return 0;
        tdsp_state.input_source = source;
    }
    report(TDSP_REPORT_INPUT_SOURCE, nullptr);
    return 0;
}

int reportMainVol(const char* value) {
    if (!value || !*value)
        return ERR_FORMAT;
    // The value is "dB&mute"; "-12.5&1" stores -12.5 dB, muted.
    const char* amp = std::strchr(value, '&');
    if (!amp)
        return ERR_FORMAT;
    float dB = sonarith::wordToFloat(value);
    int mute = sonarith::wordToInt(amp + 1);
    {
        std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
        // Exact float comparison: any change in the value reports again.
        if (dB == tdsp_state.main_volume && mute == tdsp_state.main_mute)
            return 0;
        tdsp_state.main_volume = dB;
        tdsp_state.main_mute = mute;
    }
    TDSP_TRACE("dev mainVol changed\n\r");
    report(TDSP_REPORT_MAIN_VOLUME, nullptr);
    return 0;
}

int reportUdisk(const char* value) {
    if (!value || !*value)
        return ERR_FORMAT;
    int state = sonarith::wordToInt(value);
    // Only a change of state reaches the callback.
    if (state == tdsp_udisk_state.load())
        return 0;
    tdsp_udisk_state.store(state);
    report(TDSP_REPORT_UDISK, nullptr);
    return 0;
}

struct ReportKey {
    const char* key;
    int (*handler)(const char* value);
};

// Keys are matched whole with strcmp.
constexpr ReportKey tdsp_report_key_table[] = {
    {"beat", reportBeat},
    {"insrc", reportInsrc},
    {"mainVol", reportMainVol},
    {"udisk", reportUdisk},
};

int reportItems(const char* text) {
    char copy[MSGCORE_MAX_PAYLOAD + 1];
    // A writable copy, since tdsp_split cuts the text in place; a longer text is cut to
    // MSGCORE_MAX_PAYLOAD characters.
    std::snprintf(copy, sizeof copy, "%s", text);
    char* items[kMaxGroups];
    // Items like "insrc=2;mainVol=-10&0".
    int count = tdsp_split(copy, ';', items, kMaxGroups);
    for (int i = 0; i < count; ++i) {
        char* eq = std::strchr(items[i], '=');
        if (!eq)
            break;
        *eq = 0;
        // Key and value are each cut to 63 characters.
        char key[64], value[64];
        std::snprintf(key, sizeof key, "%s", items[i]);
        std::snprintf(value, sizeof value, "%s", eq + 1);
        const ReportKey* entry = nullptr;
        for (const ReportKey& k : tdsp_report_key_table)
            if (std::strcmp(k.key, key) == 0)
                entry = &k;
        if (!entry)
            break;  // an unknown key ends the report
        // A handler's refusal is logged and later items still run; the report as a whole returns
        // 0.
        if (entry->handler(value) < 0)
            rvk_log_printf(1, "dev report CB set failed\n\n\r");
    }
    return 0;
}

// ---- link state ----

// A good-bye or a link loss moves the generation on, so that a connect which
// ran meanwhile cannot mark the link up again.
std::mutex g_linkMutex;
// A connect reads generation 5; a good-bye raises it to 6; linkUp(5) then fails and the link stays
// down.
unsigned g_linkGeneration = 0;

unsigned linkGeneration() {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    return g_linkGeneration;
}

// The connect that began in `generation` marks the link up; false when the
// link was dropped since.
bool linkUp(unsigned generation) {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    // Checked and stored under one lock, so a linkDown cannot fall between them.
    if (generation != g_linkGeneration)
        return false;
    tdsp_state.connected.store(1);
    return true;
}

// A failed connect leaves the link down, unless it was dropped (and maybe
// linked again) since.
void connectFailed(unsigned generation) {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    if (generation == g_linkGeneration)
        tdsp_state.connected.store(0);
}

void linkDown() {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    // The generation moves on before connected drops, both under g_linkMutex.
    ++g_linkGeneration;
    tdsp_state.connected.store(0);
}

// ---- heartbeat ----

std::thread g_beatThread;
std::mutex g_beatMutex;
std::condition_variable g_beatWake;
bool g_beatStop = false;
// Tick length in ms, 100 by default; tdsp_set_beat_tick_ms changes it.
std::atomic<int> g_tickMs{100};
// Pause before tdsp_resync_after_change reads the device back.
std::atomic<int> g_settleMs{1000};

// Each pass waits one tick. t grows by 0.1 per connected tick and mark holds the t at which link
// activity was last seen; once t - mark passes kBeatLinkLossTensOfTicks the link is dropped. While
// not connected all counters reset, so each new link starts from zero.
void beatLoop() {
    int ticks = 0;
    float t = 0, mark = 0;
    std::unique_lock<std::mutex> lock(g_beatMutex);
    while (!g_beatStop) {
        if (tdsp::isConnected()) {
            // ticks runs from 0 to kBeatReportTicks - 1 and then sends, so a beat goes out every
            // kBeatReportTicks connected ticks.
            if (ticks > kBeatReportTicks - 2) {
                if (!tdsp_ota_running.load()) {
                    // g_beatMutex is released around the send so tdsp_beat_stop can set the stop
                    // flag while a send waits.
                    lock.unlock();
                    tdsp_dev_set_beat();
                    lock.lock();
                }
                // Reset even when a download held the beat back, so beats resume on the normal
                // rhythm.
                ticks = 0;
            } else {
                ++ticks;
            }
            // exchange reads and clears the flag that a type-1 device report raises.
            if (tdsp_link_activity.exchange(0))
                mark = t;
            if (t - mark > kBeatLinkLossTensOfTicks) {
                // On the next pass the loop sees the link down and resets its counters.
                linkDown();
                tdsp_encryption_forget();
                rvk_log_printf(1, "dev beat timeout, auto disconnect\n\r");
            }
            // With the predicate, wait_for wakes at once when stop is set.
            g_beatWake.wait_for(lock, std::chrono::milliseconds(g_tickMs.load()), [] { return g_beatStop; });
            t += 0.1f;
        } else {
            g_beatWake.wait_for(lock, std::chrono::milliseconds(g_tickMs.load()), [] { return g_beatStop; });
            ticks = 0;
            t = 0;
            mark = 0;
        }
    }
}

}  // namespace

void tdsp_beat_start(void) {
    // Any earlier thread is stopped and joined first, so the flag is cleared while no beat thread
    // runs.
    tdsp_beat_stop();
    g_beatStop = false;
    g_beatThread = std::thread(beatLoop);
}

void tdsp_beat_stop(void) {
    if (!g_beatThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(g_beatMutex);
        // Set under g_beatMutex so the loop cannot miss it between its predicate check and its
        // wait.
        g_beatStop = true;
    }
    g_beatWake.notify_all();
    g_beatThread.join();
}

void tdsp_set_beat_tick_ms(int ms) {
    // Zero or negative falls back to 100 ms.
    g_tickMs.store(ms > 0 ? ms : 100);
}

void tdsp_set_settle_ms(int ms) {
    g_settleMs.store(ms > 0 ? ms : 1000);
}

int sync_output_all(int channel) {
    TDSP_REQUIRE_OPEN();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char query[48];
    // Reply groups are "channel;gain=mute,dB,phase;delay=s;hpf=enable,func,Hz,slope;lpf=...", at
    // least five of them.
    std::snprintf(query, sizeof query, "prefix=2;outChan=%d", channel);
    char value[MSGCORE_MAX_PAYLOAD + 1];
    int rc = tdsp_prd_query(query, "outChan", value, sizeof value);
    if (rc < 0)
        return rc;
    char* groups[kMaxGroups];
    if (tdsp_split(value, ';', groups, kMaxGroups) < 5)
        return ERR_FORMAT;
    // The first group must echo the channel asked for.
    if (sonarith::wordToInt(groups[0]) != channel) {
        rvk_log_printf(1, "[err]ouChan id not right:%d\n\n\r", channel);
        return ERR_FAIL;
    }
    char* f[kMaxGroups];
    // A group with the wrong key or field count, or a channel without the matching node, is
    // skipped silently; the call still returns 0.
    if (groupFields(groups[1], "gain", f, 3) == 0) {
        if (auto* g = channelRecord<tGainParam>("Gain", channel)) {
            g->mute = sonarith::wordToInt(f[0]);
            g->gain_dB = sonarith::wordToFloat(f[1]);
            g->phase = sonarith::wordToInt(f[2]);
        }
    }
    if (groupFields(groups[2], "delay", f, 1) == 0) {
        if (auto* d = channelRecord<tDelayParam>("Delay", channel))
            d->delay_s = sonarith::wordToFloat(f[0]);
    }
    // Reply key and node suffix of each filter: hpf fills OutN_HPF, lpf fills OutN_LPF.
    const char* filters[2][2] = {{"hpf", "HPF"}, {"lpf", "LPF"}};
    for (int k = 0; k < 2; ++k) {
        if (groupFields(groups[3 + k], filters[k][0], f, 4) != 0)
            continue;
        if (auto* x = channelRecord<tXoverParam>(filters[k][1], channel)) {
            x->enable = sonarith::wordToInt(f[0]);
            x->func = sonarith::wordToInt(f[1]);
            x->freq_Hz = sonarith::wordToFloat(f[2]);
            x->slope = sonarith::wordToInt(f[3]);
        }
    }
    return 0;
}

int sync_all_from_device(void) {
    // Progress 1 before the preset list, 2 after it, 3 after the current preset.
    tdsp_sync_percent.store(1);
    char* names[TDSP_PRESET_SLOTS] = {};
    int rc = tdsp_dev_get_preset_list(names);
    tdsp_sync_percent.store(2);
    if (rc < 0) {
        RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
        return rc;
    }
    rc = tdsp_dev_get_current_preset();
    tdsp_sync_percent.store(3);
    if (rc < 0) {
        RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
        return rc;
    }
    const int s = 3;
    // h = (90 - 3) / 2 = 43: channels move progress from 3 to 43, nodes from 43 to 90. With 4
    // outputs the channels store 13, 23, 33, 43.
    const int h = (kSyncEnd - s) / 2;
    int n = tdsp::outputs();
    for (int i = 0; i < n; ++i) {
        rc = sync_output_all(i);
        if (rc < 0) {
            RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
            return rc;
        }
        tdsp_sync_percent.store((h - s) * (i + 1) / n + s);
    }
    int count = tdsp_state.node_count;
    for (int j = 0; j < count; ++j) {
        tFlowNode* node = tdsp_state.nodes[j];
        // Gain, crossover and delay nodes are not read back one by one; the channel replies above
        // fill those record types.
        if (node->type == NODE_GAIN || node->type == NODE_XOVER || node->type == NODE_DELAY)
            continue;
        {
            // The step lock keeps record edits out for the whole read-back of one node.
            const tdsp::StepLock step;
            rc = readBackNode(node);
        }
        if (rc < 0) {
            RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
            return rc;
        }
        // The last node stores exactly kSyncEnd; with no nodes the loop and its division never
        // run.
        tdsp_sync_percent.store((kSyncEnd - h) * (j + 1) / count + h);
    }
    return 0;
}

int sync_all_property_from_device(int start) {
    struct Query {
        int (*read)(void);
        bool aborts;
    };
    // aborts marks the queries whose failure ends the sync; failures of the others are ignored.
    const Query queries[] = {
        {dev_sys_get_noisegate, true},      {dev_sys_get_inupt_volume, false},
        {dev_sys_get_default_source, true}, {dev_sys_get_input_source, true},
        {dev_sys_get_mix_source, true},     {dev_sys_get_mainSource_attenuation, true},
        {dev_sys_get_main_volume, true},    {dev_sys_get_output_speaker, true},
        {dev_sys_output_eqType, true},      {dev_sys_get_musicEffect, false},
        {dev_sys_get_tone, false},          {dev_sys_get_startupDelay, false},
        {dev_sys_get_shutdownDelay, false}, {dev_sys_get_powersave, false},
        {dev_sys_get_carback, false},       {dev_sys_get_outJoint, false},
        {dev_sys_get_voice, false},         {dev_sys_get_outphase, false},
        {dev_sys_get_encyption, false},
    };
    tdsp_sync_percent.store(start);
    int k = 0;
    for (const Query& query : queries) {
        int rc;
        {
            // Each query runs as its own step.
            const tdsp::Step step;
            rc = query.read();
        }
        if (rc < 0 && query.aborts) {
            RVK_LOG(1, tdsp::kSrc, "ret:%d\n\r", rc);
            // A failure met after the link dropped comes back as -2.
            return tdsp::isConnected() ? rc : ERR_NOT_CONNECTED;
        }
        // Each of the first nine queries moves progress another tenth of the way from start to
        // TDSP_PROCESS_DONE; later ones leave it until the final store.
        if (++k <= 9)
            tdsp_sync_percent.store(start + k * (TDSP_PROCESS_DONE - start) / 10);
    }
    tdsp_sync_percent.store(TDSP_PROCESS_DONE);
    return 0;
}

int tdsp_resync_after_change(void) {
    tdsp_sync_percent.store(1);
    // The device gets g_settleMs to settle before it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(g_settleMs.load()));
    int rc = sync_all_from_device();
    if (rc == 0)
        rc = sync_all_property_from_device(kSyncEnd);
    if (rc == 0)
        tdsp_sync_percent.store(TDSP_PROCESS_DONE);
    return rc;
}

extern "C" {

int tdsp_dev_connect(void) {
    rvk_log_printf(3, "tdsp connecting...\n\n\r");
    // Refused on the receive path, before tdsp::Entry is taken.
    if (tdsp::onReceivePath())
        return tdsp::refusedOnReceivePath(__func__);
    tdsp::Entry entry;
    if (entry.ok() && tdsp::isConnected()) {
        rvk_log_printf(3, "tdsp alreayd connected, should not call it\n\r");
        return ERR_FAIL;
    }
    if (!entry.ok() || !tdsp::isOpen()) {
        RVK_PLOG(4, "tdsp not open\n\r");
        // Only an entered call writes the connection state.
        if (entry.ok())
            tdsp_state.connected.store(0);
        rvk_log_printf(3, "tdsp connected:%d\n\n\r", 0);
        return ERR_FAIL;
    }
    // Read before the shake-hand so any good-bye from here on makes linkUp fail.
    const unsigned generation = linkGeneration();
    // Phase 1 makes tdsp_dev_get_process report the sync percentage.
    tdsp_progress_phase.store(1);
    tdsp_sync_percent.store(0);
    clearReceiveBuffers();

    rvk_log_printf(4, "[%s] <%d>...shake-hand\n\r", "dev_sys_shakehand", __LINE__);
    char word[16];
    // The shake-hand word is "0&1"; the good-bye sends "0&0" under the same key.
    std::snprintf(word, sizeof word, "%d&1", 0);
    char text[64];
    std::snprintf(text, sizeof text, "prefix=0;shakehand=%s", word);
    int rc = flow_set_prd(tdsp_state.flow, text, static_cast<int>(std::strlen(text)));
    rvk_log_printf(3, "dev shake-hand:%d\n\r", rc);
    if (rc == 0 && !linkUp(generation))
        rc = ERR_NOT_CONNECTED;  // a good-bye came during the shake-hand
    if (rc == 0) {
        tdsp_sync_percent.store(1);
        rc = sync_all_from_device();
        if (rc == 0)
            rc = sync_all_property_from_device(tdsp_sync_percent.load());
        // Steps that do not abort ignore a dropped link: the generation tells.
        if (rc == 0 && !linkUp(generation))
            rc = ERR_NOT_CONNECTED;
        if (rc == 0)
            tdsp_sync_percent.store(TDSP_PROCESS_DONE);
    }
    // Only this connect's generation is marked down; a newer link is left alone.
    if (rc != 0)
        connectFailed(generation);
    rvk_log_printf(3, "tdsp connected:%d\n\n\r", rc == 0 ? 1 : 0);
    return rc;
}

int tdsp_dev_link(int on, int unused) {
    // unused is only traced.
    TDSP_TRACE("on[%d] %d\n\r", on, unused);
    if (on)
        return tdsp_dev_connect();
    tdsp::Entry entry;
    if (entry.ok() && tdsp::isOpen()) {
        if (!tdsp::isConnected())
            rvk_log_printf(3, "tdsp not connected, should not call it\n\n\r");
        // The link goes down before the good-bye is sent, so a connect running now cannot mark it
        // up.
        linkDown();
        tdsp_encryption_forget();  // the lock password is not kept past the link
        rvk_log_printf(4, "[%s] <%d>...goodbye\n\r", "dev_sys_goodbye", __LINE__);
        char word[16];
        std::snprintf(word, sizeof word, "%d&0", 0);
        char text[64];
        std::snprintf(text, sizeof text, "prefix=0;shakehand=%s", word);
        // The good-bye does not wait for a reply; its result is only logged and the call returns
        // 0.
        int rc = flow_set_prd_nowait(tdsp_state.flow, text, static_cast<int>(std::strlen(text)));
        rvk_log_printf(3, "dev goodbye:%d\n\r", rc);
        clearReceiveBuffers();
    } else {
        rvk_log_printf(4, "[%s] <%d>...tdsp not open\n\r", "tdsp_dev_disconnect", __LINE__);
    }
    rvk_log_console("tdsp disconnect\n");
    return 0;
}

int tdsp_dev_get_process(int* phase, int* percent) {
    int p = tdsp_progress_phase.load();
    if (phase)
        *phase = p;
    // Phase 1 reads the sync percentage, any other phase the download percentage.
    if (percent)
        *percent = p == 1 ? tdsp_sync_percent.load() : tdsp_download_percent.load();
    return p;
}

int tdsp_dev_set_beat(void) {
    TDSP_REQUIRE_ENTRY();
    // Device report 1 with no payload is the beat sent to the processor.
    return flow_report_todev(tdsp_state.flow, 1, nullptr, 0);
}

void tdsp_sync_progress_cb(int percent) {
    tdsp_sync_percent.store(percent);
}
void tdsp_download_progress_cb(int percent) {
    tdsp_download_percent.store(percent);
}

int tdsp_dev_report_dispatch(const uint8_t* payload, int length) {
    if (!payload || length < 1)
        return ERR_FAIL;
    // Byte 0 is the report type; the text starts at byte 1.
    const char* text = reinterpret_cast<const char*>(payload + 1);
    switch (payload[0]) {
    case 0:
        return 0;
    case 1:
        // Any type-1 report counts as link activity for the heartbeat, even one with no items.
        tdsp_link_activity.store(1);
        if (length < 2)
            return 0;
        return reportItems(text);
    case 2:
        rvk_log_console("[report-insource] should not happen\n");
        return 0;
    case 3: {
        int values[3];
        char tail = 0;
        // Expects "swcStudy=a&b&c", as in "swcStudy=1&2&300"; trailing characters are accepted.
        // values lives on this stack, so the callback may use it only while it runs.
        if (std::strncmp(text, "swcStudy=", 9) == 0 &&
            std::sscanf(text + 9, "%d&%d&%d%c", &values[0], &values[1], &values[2], &tail) >= 3)
            report(TDSP_REPORT_SWC_STUDY, values);
        else
            rvk_log_printf(1, "swc study result format wrong\n\r");
        return 0;
    }
    default:
        return ERR_FAIL;
    }
}

}  // extern "C"
