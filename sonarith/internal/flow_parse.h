// Flow string: the line-oriented text of a graph's nodes, links, positions and
// sub-flow blocks; parser, relation passes and generator.
#ifndef SONARITH_INTERNAL_FLOW_PARSE_H
#define SONARITH_INTERNAL_FLOW_PARSE_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include "sonarith/flow.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_LINE_MAX = 512,  // lines must be shorter
    FLOW_MAX_FIELDS = 32,
    FLOW_GEN_CHUNK = 4096,
};

int parse_flow_line(tFlowSt* graph, char** position, char* line);
int subflow_parse_ports(tSubflowSt* slot, const char* inputs, const char* outputs);
int parse_subflow_body(tFlowSt* graph, char** position, tSubflowSt* slot);
int subflow_verify(tSubflowSt* slot);

int flow_bind_subflows(tFlowSt* graph);
// Per level; the in-bus pass is -1 when a node would need more in-bus links
// than its table holds.
void gen_flow_outbusNode_relation(tSubflowSt* level);
int gen_flow_inbusNode_relation(tSubflowSt* level);

int flow_gen_flowStr(tFlowSt* graph);
int print_subFlowLine(tSubflowSt* slot, tTextSink* sink);
// Appends text; -1 when it cannot grow (the text keeps what it had).
int flow_text_append(tTextSink* sink, const char* text);
#ifdef __cplusplus
}
#endif

#endif
