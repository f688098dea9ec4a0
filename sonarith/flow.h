// The flow object: one processing graph with its generated texts, FIR option
// sets and the runtime link to a device.
#ifndef SONARITH_FLOW_H
#define SONARITH_FLOW_H

#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
#include <thread>
#endif

#include "sonarith/flow_node.h"
#include "sonarith/msgCom.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_DATA_DIR_SIZE = 512,
    FLOW_MAX_FIR = 16,
    FLOW_FIR_NAME_SIZE = 64,
    FLOW_DEFAULT_FS = 48000,
};

// Transport of a runtime: the send callback, its user pointer and the reply
// timeout of every command (0 waits without limit).
typedef struct tRuntimeCfg {
    tComWriteFn write;
    void* user;
    int timeout_ms;
} tRuntimeCfg;

typedef struct tFirOption {
    int valid;
    int loaded;
    char name[FLOW_FIR_NAME_SIZE];
    int taps;
    float* coeffs;
} tFirOption;

struct tFlowSt {
    tFlow* flow;
    int graph_option;
    const char* data_dir;
    int fir_count;
    tFirOption fir[FLOW_MAX_FIR];
    int subflow_count;
    tSubflowSt main;
    tSubflowSt subflows[FLOW_MAX_SUBFLOWS];
    int flowstr_stale;
    int paramstr_stale;
    char* flowstr;
    char* paramstr;
    int fs;
    float fr_start;
    float fr_end;
    int fr_points;
};

#ifdef __cplusplus
struct tFlow {
    tFlowSt* graph;
    tMsgCom* link;
    char data_dir[FLOW_DATA_DIR_SIZE];
    int runtime_mode;
    tRuntimeCfg transport;
    std::atomic<int> runtime;
    void* engine;
    int fs;
    int graph_option;
    std::atomic<int> closing;
    std::thread* worker;
    std::atomic<int> ota_abort;
};
#endif

typedef int (*tFlowNodeKeepFn)(tFlowNodeInfo* info);

tFlow* flow_create(const char* data_dir, int graph_option);
void flow_destroy(tFlow* flow);
int flow_set_fs(tFlow* flow, int fs);
int flow_aef_plugin(tFlow* flow, const float* in, float* out, int frames, int in_channels, int out_channels);
int flow_load_flowStr(tFlow* flow, const char* text);
int flow_load_paramStr(tFlow* flow, const char* text);
const char* flow_get_flowStr(tFlow* flow);
const char* flow_get_paramStr(tFlow* flow);
int flow_get_channels(tFlow* flow, int* inputs, int* outputs);
int flow_get_fir_info(tFlow* flow, int* count, int* maximum);
int flow_set_fir_options(tFlow* flow, int channel, const char* name, const float* coeffs, int taps);
tFirOption* flow_get_fir_options(tFlow* flow, int index);
tFirOption* flow_get_fir_options_byname(tFlow* flow, const char* name);
int flow_get_list(tFlow* flow, tFlowNode** nodes, int max);
int flow_get_list_recursively(tFlow* flow, tFlowNode** nodes, int max);
int flow_get_list_recursively_withCheck(tFlow* flow, tFlowNode** nodes, int max, tFlowNodeKeepFn keep);
int flow_clear(tFlow* flow);
int flow_check(void);

char* flow_strdup(const char* text);
tFlowSt* flowSt_create(void);
void flowSt_destroy(tFlowSt* graph);
// Releases an emptied graph record with its main-level list and FIR sets.
void flowSt_release(tFlowSt* graph);

#ifdef __cplusplus
}
#endif

#endif
