// Node parameters between a node's record and the device: set and get one
// parameter text, send or read back a whole record, the narrow PEQ and matrix
// senders, and the search for the crossovers that belong to a PEQ node.
#ifndef SONARITH_FLOW_NODE_PARAM_H
#define SONARITH_FLOW_NODE_PARAM_H

#include "sonarith/flow.h"
#include "sonarith/flow_node.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_PARAM_TEXT_MAX = 512,  // the out text of flow_node_get_param holds this much
    FLOW_NODE_PARAMSTR_SIZE = 4096,
    PEQ_GROUP_TEXT_SIZE = 256,
};

int flow_node_set_param(tFlowNode* node, int argtype, const char* text);
int flow_node_get_param(tFlowNode* node, int argtype, char* text);
int flow_node_sync_param(tFlowNode* node);
int flow_node_syncup_param(tFlowNode* node);
int peq_node_sync_enable(tFlowNode* node);
int peq_node_sync_bqf(tFlowNode* node, int band);
int peq_node_sync_bqf_group(tFlowNode* node, int first, int last);
int matrix_node_sync_item(tFlowNode* node, int column, int row);
int flow_get_peq_related_xover(tFlowNode* node, tFlowNode** out, int max);
char* flow_node_gen_paramStr(tFlowNode* node);
int flow_node_load_paramStr(tFlowNode* node, ...);

// The request every sender starts from: flow, device name ("%s:%s" inside a
// sub-flow) and node type.
int flow_node_prepare_req(tFlowNode* node, tAefReq* req);

#ifdef __cplusplus
}
#endif

#endif
