// The product API's state block and the values kept beside it, shared by the
// files of the product API. Not a public interface.
#ifndef SONARITH_INTERNAL_TDSP_STATE_H
#define SONARITH_INTERNAL_TDSP_STATE_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <atomic>
#include <mutex>
#include <string>

#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"

struct tTdspState {
    int mode;
    tRuntimeCfg transport;
    const tProductDef* product;
    int noisegate;
    int in_volume[TDSP_INPUT_TYPES];
    int default_source;
    int input_source;
    int mix_source;
    int main_src_decay;
    float main_volume;
    int main_mute;
    int spk_idx[TDSP_MAX_OUTPUTS];
    int spk_type[TDSP_MAX_OUTPUTS];
    int spk_third[TDSP_MAX_OUTPUTS];
    int eq_type[TDSP_MAX_OUTPUTS];
    float phase[TDSP_MAX_OUTPUTS];
    int music_effect;
    int startup_enable;
    int startup_seconds;
    int shutdown_enable;
    int shutdown_seconds;
    int powersave_enable;
    int powersave_seconds;
    float tone[3];
    int carback_enable;
    int carback_type;
    int carback_value;
    int out_joint;
    int voice;
    int lock;
    char password[TDSP_PASSWORD_MAX + 1];
    tFlow* flow;
    std::atomic<int> connected;
    const char* flow_str;
    const char* param_str;
    tFlowNode* nodes[TDSP_MAX_NODES];
    int node_count;
    int preset_count;
    char preset_names[TDSP_PRESET_SLOTS][TDSP_PRESET_NAME_MAX + 1];
    int preset_cur;
};

extern tTdspState tdsp_state;

// The report handlers on the reader thread write the main volume, its mute and
// the input source while other threads read and set them: every access to
// these three holds this mutex, so a reader sees one report's values together.
extern std::mutex tdsp_settings_mutex;

// Beside the block: not cleared by open and close.
extern std::atomic<int> tdsp_progress_phase;
extern std::atomic<int> tdsp_sync_percent;
extern std::atomic<int> tdsp_download_percent;
extern std::atomic<int> tdsp_link_activity;
extern std::atomic<int> tdsp_ota_running;
extern std::atomic<tDevReportFn> tdsp_report_cb;
extern std::atomic<int> tdsp_udisk_state;
extern char tdsp_scene_header[TDSP_SCENE_HEADER_SIZE];
extern char tdsp_input_gain_names[TDSP_INPUT_GAIN_NAMES][TDSP_NAME_SLOT];
extern int tdsp_input_gain_count;

namespace tdsp {

constexpr const char* kSrc = "tdsp_product";

// Every entry of the API holds one while it runs, the receive entry included.
// Open and close replace the state only while none is held, and meanwhile
// new entries fail (ok() is false). Entries nest; the thread that opens or
// closes passes through its own.
class Entry {
public:
    Entry();
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool counted_ = false;
};

// Taken by open, close and the runtime reopen of the test entry: makes new
// entries fail, wakes a command waiting for its reply (it returns -2) and
// returns once no entry runs. A report callback or send callback must
// therefore not close the API.
class Exclusive {
public:
    Exclusive();
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    bool owner_ = false;
};

// Two locks keep the state block whole between the threads that call the API.
//
// StepLock: an edit's change of the state and the command that tells the
// processor, or a read-back step's query and the store of its answer, run as
// one step: no other thread's edit comes between them, so the state ends as
// what the processor got last, and an edit made during a read-back stands.
// Every entry that may change the state holds it for its call; a long
// operation (link, preset load, factory reset, scene, firmware) holds it for
// one step at a time. The receive path and the heartbeat never take it.
//
// RecordLock: every read and write of the records and the cached values. No
// command goes out while it is held (RecordsReleased; a node's read-back
// reads into a copy), so a getter waits at most for a store, never for a
// reply.
//
// Both serve their waiters in the order they came: a long operation that
// ends one step and asks for the next queues behind a call already waiting.
// Both may be taken again by the thread that holds them. Order: StepLock,
// RecordLock, then tdsp_settings_mutex; the reader thread takes only the
// last two, and the record lock only for a getter its report callback calls.
class StepLock {
public:
    StepLock();
    ~StepLock();
    StepLock(const StepLock&) = delete;
    StepLock& operator=(const StepLock&) = delete;
};

class RecordLock {
public:
    RecordLock();
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
};

// While a command is out: this thread's record lock, if it holds it, is let
// go and taken back afterwards. The step lock stays.
class RecordsReleased {
public:
    RecordsReleased();
    ~RecordsReleased();
    RecordsReleased(const RecordsReleased&) = delete;
    RecordsReleased& operator=(const RecordsReleased&) = delete;

private:
    int depth_;
};

// A step of a long operation, or a read-back step of its own.
struct Step {
    StepLock step;
    RecordLock records;
};

// The receive path: the thread inside tdsp_com_send_data, which delivers the
// replies other threads wait for. A report callback runs there, so what it
// calls must not wait for a step or a reply: such calls are refused.
class ReceivePath {
public:
    ReceivePath();
    ~ReceivePath();
    ReceivePath(const ReceivePath&) = delete;
    ReceivePath& operator=(const ReceivePath&) = delete;
};
bool onReceivePath();
// Logs the refusal of `call` on the receive path; ERR_NOT_ALLOWED.
int refusedOnReceivePath(const char* call);

inline bool isOpen() {
    return tdsp_state.flow != nullptr;
}
inline bool isConnected() {
    return tdsp_state.connected.load() != 0;
}
inline int outputs() {
    return tdsp_state.product ? tdsp_state.product->outputs : 0;
}
inline bool validOutput(int channel) {
    return channel >= 0 && channel < outputs();
}

}  // namespace tdsp

// Every product-API function traces its call; when the API is not open it says
// so and returns -1.
#define TDSP_TRACE(fmt, ...) RVK_PLOG(4, fmt, ##__VA_ARGS__)
// The entry and the locks it declares last to the end of the calling function.
// TDSP_REQUIRE_ENTRY: the receive path, the heartbeat and the getters of
// values another lock guards; any thread, the receive path included.
// TDSP_REQUIRE_OPEN_UNLOCKED: the long operations, which take their steps
// themselves; refused on the receive path.
// TDSP_REQUIRE_OPEN: a call that may change the state, one step; refused on
// the receive path.
// TDSP_REQUIRE_OPEN_READ: a call that only reads the state and sends nothing.
#define TDSP_REQUIRE_ENTRY()                    \
    tdsp::Entry tdsp_entry_;                    \
    if (!tdsp_entry_.ok() || !tdsp::isOpen()) { \
        RVK_PLOG(4, "tdsp not open\n\r");       \
        return -1;                              \
    }                                           \
    static_assert(true)
#define TDSP_REFUSE_ON_RECEIVE_PATH()                \
    if (tdsp::onReceivePath())                       \
        return tdsp::refusedOnReceivePath(__func__); \
    static_assert(true)
#define TDSP_REQUIRE_OPEN_UNLOCKED() \
    TDSP_REQUIRE_ENTRY();            \
    TDSP_REFUSE_ON_RECEIVE_PATH()
#define TDSP_REQUIRE_OPEN()       \
    TDSP_REQUIRE_OPEN_UNLOCKED(); \
    const tdsp::Step tdsp_step_
#define TDSP_REQUIRE_OPEN_READ() \
    TDSP_REQUIRE_ENTRY();        \
    const tdsp::RecordLock tdsp_records_

// ---- shared between the files of the product API ----

// Read-back of the device (device link): after a preset load, a factory reset
// or a scene load the caller sets percent 1, waits 1000 ms and reads
// everything back from 90 with this.
int tdsp_resync_after_change(void);
int sync_all_from_device(void);
int sync_all_property_from_device(int start);
int sync_output_all(int channel);

// Text commands: "prefix=P;key=values".
// A set command through flow_set_prd (waits), or without a reply.
int tdsp_prd_set(const char* text);
int tdsp_prd_set_nowait(const char* text);

namespace tdsp {

// A node command while connected, 0 otherwise; it goes out with the record
// lock let go.
template <typename F>
int sendNode(F&& send) {
    if (!isConnected())
        return 0;
    const RecordsReleased out;
    return send();
}

// A setter sends only while connected; a refusal leaves the cache alone and is
// handed back to the caller.
inline int sendSetting(const char* text) {
    return isConnected() ? tdsp_prd_set(text) : 0;
}
inline int sendSetting(const std::string& text) {
    return sendSetting(text.c_str());
}

}  // namespace tdsp
// A query (message type 11) whose reply must begin with key "="; the value
// text after the "=" lands NUL-terminated in value (capacity cap). -1 for
// another key, or the command layer's error.
int tdsp_prd_query(const char* text, const char* key, char* value, int cap);
// Splits text in place at sep, skipping empty fields; at most max fields.
int tdsp_split(char* text, char sep, char** fields, int max);

// Stand-alone queries of the read-back; each stores into the cache.
int dev_sys_get_inupt_volume(void);
int dev_sys_get_default_source(void);
int dev_sys_get_input_source(void);
int dev_sys_get_mix_source(void);
int dev_sys_get_mainSource_attenuation(void);
int dev_sys_get_main_volume(void);
int dev_sys_get_output_speaker(void);
int dev_sys_output_eqType(void);
int dev_sys_get_musicEffect(void);
int dev_sys_get_tone(void);
int dev_sys_get_startupDelay(void);
int dev_sys_get_shutdownDelay(void);
int dev_sys_get_powersave(void);
int dev_sys_get_carback(void);
int dev_sys_get_outJoint(void);
int dev_sys_get_voice(void);
int dev_sys_get_outphase(void);
int dev_sys_get_encyption(void);

// The heartbeat thread: started by open, stopped and joined by close.
void tdsp_beat_start(void);
void tdsp_beat_stop(void);
// Tests shorten the tick; 0 restores 100 ms.
void tdsp_set_beat_tick_ms(int ms);
// The beat clock adds 0.1 per tick, so it counts tens of ticks. No byte for this
// many tens of ticks (50,000 ticks, about 83 minutes at the 100 ms tick) declares
// the link lost.
constexpr float kBeatLinkLossTensOfTicks = 5000.0f;
constexpr int kBeatReportTicks = 12;

#endif
