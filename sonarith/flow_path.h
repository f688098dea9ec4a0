// Signal paths between two nodes of a graph and their estimated magnitude
// response: every branch of out-bus links from one node to the other, the
// gain, crossover, PEQ and mixer contributions added in dB along each branch,
// and the branches combined by amplitude.
#ifndef SONARITH_FLOW_PATH_H
#define SONARITH_FLOW_PATH_H

#include "sonarith/flow.h"
#include "sonarith/modules/am_params.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_PATH_MAX_BRANCHES = 32,
    FLOW_PATH_TAG_SIZE = 128,  // 127 hop characters and the terminator
    FLOW_PATH_MAX_DEPTH = FLOW_PATH_TAG_SIZE - 2,
    FLOW_PATH_FS = 48000,
};

// A branch text holds, per hop, the out-bus link index taken ('0' + index),
// then a final '0' for the `to` node.
typedef struct tFlowPath {
    tFlowNode* from;
    tFlowNode* to;
    float low;
    float high;
    int points;
    int branch_count;
    char* branches[FLOW_PATH_MAX_BRANCHES];
    float* branch_curves[FLOW_PATH_MAX_BRANCHES];
    float* scratch;
} tFlowPath;

int flow_set_freqResp_range(tFlow* flow, float low, float high, int points);
tFlowPath* flow_gen_path(tFlow* flow, tFlowNode* from, tFlowNode* to);
int flow_free_path(tFlowPath* path);
int flow_get_path_freqResp(tFlowPath* path, float* out);
int flow_get_path_nodeList(tFlowPath* path, tFlowNode** nodes, int max);
int flow_get_all_freqResp(tFlow* flow);
int flow_circle_check(void);

// The first argument is not used.
int xover_gen_freqResp_curv(void* unused, const tXoverParam* param, float low, float high, int points,
                            float* out);
int peq_gen_freqResp_curv(const tPeqParam* param, float low, float high, int points, float* out);

#ifdef __cplusplus
}
#endif

#endif
