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
    TDSP_INPUT_TYPES = 7,      // tInType 0..6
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

// Device reports: 1 heartbeat, 2 input source, 3 steering-wheel learning
// result (data: three ints), 4 main volume, 5 USB stick.
typedef void (*tDevReportFn)(int code, void* data);

int tdsp_open(const char* model, int mode, const tRuntimeCfg* transport);
int tdsp_close(void);
int tdsp_check_connecting(void);
int tdsp_get_product_mainChannels(int* inputs, int* outputs);
int tdsp_get_srate(void);
int tdsp_com_send_data(const uint8_t* data, int length);
int tdsp_set_devReport_callback(tDevReportFn callback);
int tdsp_CB_test(void);
int t_tdsp_sem_test(void);
tFlowNode* tdsp_find_node(const char* name);
int tdsp_node_filter(tFlowNodeInfo* info);
// The default crossover pair of a speaker role of the open model, or null.
const tXoverDefault* tdsp_xover_default(int position, int band);

// Device link.
int tdsp_dev_link(int on, int unused);
int tdsp_dev_connect(void);
int tdsp_dev_get_process(int* phase, int* percent);
int tdsp_dev_set_beat(void);
int tdsp_dev_report_dispatch(const uint8_t* payload, int length);
void tdsp_sync_progress_cb(int percent);
void tdsp_download_progress_cb(int percent);
int dev_sys_get_noisegate(void);

#ifdef __cplusplus
}
#endif

#endif
