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

namespace sonarith {

// The parser's own instance for one node, filled line by line and applied only
// once the whole text was accepted.
struct TempInstance {
    tModuleInst inst{};
    char name[FLOW_NAME_SIZE]{};
    bool refused = false;
};

// Returns 1 when a new instance was started (*started), 0 when the line went to
// current, -1 when refused. A refused continuation marks current refused.
int parse_param_line(tFlowSt* graph, const char* subflow, const char* current_name, char* line,
                     TempInstance** started, TempInstance* current);

}  // namespace sonarith
#endif

#endif
