// The flow object: one processing graph with its generated texts, FIR option
// sets and the runtime link to a device.
#ifndef SONARITH_FLOW_H
#define SONARITH_FLOW_H

#include <stdint.h>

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

// Keeps a node in a filtered list when it returns 1; runs on the caller's thread.
typedef int (*tFlowNodeKeepFn)(tFlowNodeInfo* info);

// Results are tErrCode values; a null flow gives -1. None of these talks to a
// device or blocks. One flow is used from one thread at a time.

// An empty flow; data_dir (copied, ignored when 512 bytes or longer) is where
// its files live. Null when memory runs out. Free it with flow_destroy.
tFlow* flow_create(const char* data_dir, int graph_option);
// Closes the runtime link and frees the flow with every node, text and FIR
// set; every pointer handed out before becomes invalid.
void flow_destroy(tFlow* flow);
// The sample rate in Hz the graph's responses use.
int flow_set_fs(tFlow* flow, int fs);
// Passes frames through the PC-side engine: without one it copies the first
// min(in, out) channels of planar in to out and zeroes the rest. Returns frames.
int flow_aef_plugin(tFlow* flow, const float* in, float* out, int frames, int in_channels, int out_channels);
// Replaces the graph with the one the flow string describes; on -1 (logged)
// the old graph stays. text is only read.
int flow_load_flowStr(tFlow* flow, const char* text);
// Applies a parameter string to the loaded graph (-1 without one); a node's
// lines take effect only when all of them were accepted.
int flow_load_paramStr(tFlow* flow, const char* text);
// The graph as a flow string / parameter string, regenerated when stale. The
// text belongs to the flow and stays valid until the next change of the graph
// or its parameters, the next call, or flow_destroy. Null without a graph.
const char* flow_get_flowStr(tFlow* flow);
const char* flow_get_paramStr(tFlow* flow);
// The main level's INPUT and OUTPUT node counts.
int flow_get_channels(tFlow* flow, int* inputs, int* outputs);
// The FIR sets in use and how many there can be (FLOW_MAX_FIR).
int flow_get_fir_info(tFlow* flow, int* count, int* maximum);
// Stores a copy of taps coefficients as set channel (0 .. FLOW_MAX_FIR-1)
// named name; -1 for a bad channel, no coefficients, or a channel that holds
// a set already (sets are never replaced).
int flow_set_fir_options(tFlow* flow, int channel, const char* name, const float* coeffs, int taps);
// A FIR set by index or by name, or null. It belongs to the flow: valid until
// the set is replaced, the flow string is loaded again or flow_destroy.
tFirOption* flow_get_fir_options(tFlow* flow, int index);
tFirOption* flow_get_fir_options_byname(tFlow* flow, const char* name);
// Node lists into nodes[max]: the main level, or every level without the
// sub-flows' VIN and VOUT nodes (optionally only those keep accepts). The
// count stored; the recursive lists give -1 (logged) once max is reached, so
// max must exceed the node count. The nodes belong to the flow.
int flow_get_list(tFlow* flow, tFlowNode** nodes, int max);
int flow_get_list_recursively(tFlow* flow, tFlowNode** nodes, int max);
int flow_get_list_recursively_withCheck(tFlow* flow, tFlowNode** nodes, int max, tFlowNodeKeepFn keep);
// Removes every node; -1 while a runtime is open.
int flow_clear(tFlow* flow);
// Always 1.
int flow_check(void);

// A malloc copy of text (null for null text or no memory); the caller frees it.
char* flow_strdup(const char* text);
// A graph record with an empty main level, or null; free it with flowSt_release.
tFlowSt* flowSt_create(void);
// Empties the record: every node, sub-flow and generated text goes.
void flowSt_destroy(tFlowSt* graph);
// Releases an emptied graph record with its main-level list and FIR sets.
void flowSt_release(tFlowSt* graph);

#ifdef __cplusplus
}
#endif

#endif
