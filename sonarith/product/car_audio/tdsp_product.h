// The car-audio product API: one processor model open at a time, driven
// through plain functions. There is no handle; the state is process-wide.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRODUCT_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRODUCT_H

#include <stdint.h>

#include "sonarith/flow.h"
#include "sonarith/flow_node.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TDSP_PRODUCT_COUNT = 13,
    TDSP_MAX_OUTPUTS = 16,
    TDSP_MAX_NODES = 512,
    TDSP_XOVER_DEFAULTS = 35,
    TDSP_FLAG_COUNT = 8,
    TDSP_INPUT_TYPES = 7,  // tInType 0..6
    TDSP_PRESET_SLOTS = 16,
    TDSP_PRESET_NAME_MAX = 36,
    TDSP_PASSWORD_MAX = 6,
    TDSP_INPUT_GAIN_NAMES = 128,
    TDSP_NAME_SLOT = 64,
    TDSP_SCENE_HEADER_SIZE = 256,
};

// tSpeakerIdx: 0 none, 1 front left, 2 front right, 3 rear left, 4 rear right,
// 5 centre, 6 rear centre, 7 left surround, 8 right surround.
// tSpeakerType: 0 full range, 1 tweeter, 2 midrange, 3 woofer, 4 midrange and
// tweeter, 5 midrange and woofer, 6 subwoofer.
// tInType: 1 AUX, 2 BT, 3 high level, 4 optical, 5 coaxial, 6 USB (0 none or off).

typedef struct tXoverDefault {
    int hpf_enable;
    int hpf_func;
    int hpf_slope;
    float hpf_freq;
    int hpf_kind;
    int lpf_enable;
    int lpf_func;
    int lpf_slope;
    float lpf_freq;
    int lpf_kind;
} tXoverDefault;

typedef struct tProductDef {
    const char* name;
    int srate;
    int inputs;
    int outputs;
    int peq_bands;
    int flags[TDSP_FLAG_COUNT];
    const char* flow_str;
    const char* param_str;
    const int* spk_idx;
    const int* spk_type;
    const tXoverDefault* xover_defaults;
    // The graph's mix-matrix node, which the matrix functions address.
    const char* matrix_node;
} tProductDef;

extern const tProductDef tdsp_product_table[TDSP_PRODUCT_COUNT];

// Device report codes of tDevReportFn.
enum {
    TDSP_REPORT_BEAT = 1,          // a heartbeat report arrived
    TDSP_REPORT_INPUT_SOURCE = 2,  // the input source changed (cached already)
    TDSP_REPORT_SWC_STUDY = 3,     // steering-wheel learning result; data: three ints
    TDSP_REPORT_MAIN_VOLUME = 4,   // the main volume or mute changed (cached already)
    TDSP_REPORT_UDISK = 5,         // the USB-stick state changed (cached already)
};

// Device reports, one of the codes above. The callback runs on
// the thread that hands received bytes to tdsp_com_send_data, inside that call;
// data is null except for TDSP_REPORT_SWC_STUDY, whose ints live only during
// the call. That thread delivers the replies other threads wait for, so the
// callback may call the getters, tdsp_check_connecting,
// tdsp_dev_get_process, tdsp_dev_set_beat and tdsp_dev_link(0, 0); a call
// that would wait for a step or send a command that waits (a setter, a
// query, a long operation, open or close) is refused there with -7.
typedef void (*tDevReportFn)(int code, void* data);

// Shared rules. Results are tErrCode values; functions that need an open model
// give -1 when none is open. Any thread may call any function at any time
// (the GUI, worker, reader and heartbeat threads do); open and close wait
// until the calls running in other threads are done. A setter's change and
// its command are one step: calls that change the state run one at a time, in
// the order they asked, and a long operation (link, preset load, factory
// reset, scene, firmware) lets waiting calls in between its steps, so a call
// waits at most for the step in progress. A getter never waits for a reply:
// at most for another thread's store into the state.

// Opens a model of tdsp_product_table by name and its processing graph; mode
// and transport go to the flow runtime (the send callback, its user pointer and
// the reply timeout). A second open closes the first. -1 for an unknown model
// or one without a graph (left closed); a runtime that does not open gives its
// error while the model stays open offline. Starts the heartbeat thread.
int tdsp_open(const char* model, int mode, const tRuntimeCfg* transport);
// Stops the heartbeat, closes the runtime and clears the state; every node
// pointer and name handed out before becomes invalid. -1 when not open.
int tdsp_close(void);
// 1 while the link is up, else 0; never blocks.
int tdsp_check_connecting(void);
// The open model's input and output counts; 0 and 0 with -1 when not open.
int tdsp_get_product_mainChannels(int* inputs, int* outputs);
// The open model's sample rate in Hz; 48000 when not open.
int tdsp_get_srate(void);
// Hands length bytes received from the processor to the link; the reply a
// command waits for, and device reports, are completed inside this call. The
// bytes are only read. Not open: -1.
int tdsp_com_send_data(const uint8_t* data, int length);
// Sets (or with null clears) the device-report callback; works while closed.
int tdsp_set_devReport_callback(tDevReportFn callback);
// Debug helpers of the console: forces the link up once and asks the version
// (one command); waits up to 10 s on a semaphore nobody releases.
int tdsp_CB_test(void);
int t_tdsp_sem_test(void);
// A node of the open model's list by name, or null (logged; also while an open
// or close runs). The node belongs to the model and stays valid until close or
// the next open; its record is read and written under the product API's own
// lock, so outside the API use the getters and setters instead.
tFlowNode* tdsp_find_node(const char* name);
// Which nodes the product list keeps (1) or leaves out (0): the keep function
// of flow_get_list_recursively_withCheck.
int tdsp_node_filter(tFlowNodeInfo* info);
// The default crossover pair of a speaker role of the open model, or null (also
// while an open or close runs); it points into the static product table and
// stays valid for the life of the program.
const tXoverDefault* tdsp_xover_default(int position, int band);

// Device link.
// on 1: tdsp_dev_connect; on 0: marks the link down, forgets the lock password
// and sends the good-bye without waiting; 0 (also when not open).
int tdsp_dev_link(int on, int unused);
// Shake-hand, then the whole read-back (presets, every output, every node's
// parameters, the system settings), publishing progress phase 1: blocks for
// several hundred commands of the reply timeout each. -1 when not open or
// already connected; on failure the link is left down.
int tdsp_dev_connect(void);
// The percentage of a finished phase, and the result with which the
// application's long operations report success.
enum { TDSP_PROCESS_DONE = 100 };

// The progress of the running long operation: phase 1 read-back, 2 download;
// percent 0..TDSP_PROCESS_DONE of that phase. Returns the phase; never blocks.
int tdsp_dev_get_process(int* phase, int* percent);
// One heartbeat report to the processor, without waiting. -1 when not open.
int tdsp_dev_set_beat(void);
// The link's report handler: one device report payload (status byte, then
// "key=value;..."), called on the receiving thread.
int tdsp_dev_report_dispatch(const uint8_t* payload, int length);
// Progress callbacks of the read-back and the downloads (tProgressFn).
void tdsp_sync_progress_cb(int percent);
void tdsp_download_progress_cb(int percent);
// Reads the noise-gate threshold into the cache: one query, -2 while not
// connected.
int dev_sys_get_noisegate(void);

#ifdef __cplusplus
}
#endif

#endif
