// Parameter string: every node's parameters as text lines, with sub-flow
// sections; parser, generator and the sub-flow functions.
#ifndef SONARITH_FLOW_PARAM_H
#define SONARITH_FLOW_PARAM_H

#include "sonarith/flow.h"

#ifdef __cplusplus
extern "C" {
#endif

int flow_parse_paramStr(tFlowSt* graph, char* text);
int flow_gen_paramStr(tFlowSt* graph);

int subflow_load_flowStr(tFlowNode* node, char* text);
int subflow_load_paramStr(tFlowNode* node, char* text);
char* subflow_gen_flowStr(tFlowNode* node);
char* subflow_gen_paramStr(tFlowNode* node);
int subflow_get_list(tFlowNode* node, tFlowNode** nodes, int max);
int subflow_clear(tFlowNode* node);

#ifdef __cplusplus
}
#endif

#endif
