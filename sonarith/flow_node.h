// Node graph: typed, named nodes joined by bus links, held in levels (the main
// level and one sub-flow level per SUBFLOW or CPU node).
#ifndef SONARITH_FLOW_NODE_H
#define SONARITH_FLOW_NODE_H

#include <stdint.h>

#include "sonarith/modules/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_NAME_SIZE = 32,  // 31 characters and the terminator
    FLOW_MAX_OUTBUS = 32,
    FLOW_MAX_INBUS = 16,
    FLOW_MAX_PORTS = 16,
    FLOW_MAX_SUBFLOWS = 16,
};

typedef struct tFlowSt tFlowSt;
typedef struct tSubflowSt tSubflowSt;

typedef struct tOutBus {
    char target[FLOW_NAME_SIZE];
    int out;          // output of the node that holds the entry
    int in;           // input of the target
    tFlowNode* node;  // resolved target, null while unresolved
} tOutBus;

typedef struct tInBus {
    tFlowNode* node;  // the feeding node
    int in;           // input of this node
    int out;          // output of the feeding node
} tInBus;

struct tFlowNode {
    int type;
    char name[FLOW_NAME_SIZE];
    int in_channels;
    int out_channels;
    int link_count;
    float x;
    float y;
    int outbus_count;
    tOutBus outbus[FLOW_MAX_OUTBUS];
    int inbus_count;
    tInBus inbus[FLOW_MAX_INBUS];
    tFlowSt* graph;
    tSubflowSt* level;
    tSubflowSt* subflow;
    tModuleInst module;
    const tModuleDef* operations;
    int64_t user;
};

typedef struct tNodeItem {
    struct tNodeItem* next;
    struct tNodeItem* prev;
    tFlowNode* node;
} tNodeItem;

typedef struct tNodeList {
    tNodeItem* first;
    tNodeItem* last;
    int count;
    void* mutex;  // never filled: lists are not locked
} tNodeList;

struct tSubflowSt {
    int used;
    int is_subflow;
    int input_count;
    int output_count;
    char name[FLOW_NAME_SIZE];
    char input_names[FLOW_MAX_PORTS][FLOW_NAME_SIZE];
    char output_names[FLOW_MAX_PORTS][FLOW_NAME_SIZE];
    int declared_inputs;
    int declared_outputs;
    tFlowNode* owner;
    tFlowNode* inputs[FLOW_MAX_PORTS];
    tFlowNode* outputs[FLOW_MAX_PORTS];
    int node_count;
    tNodeList* nodes;
};

typedef struct tFlowNodeInfo {
    int type;
    const char* name;
    float x;
    float y;
    int in_channels;
    int out_channels;
} tFlowNodeInfo;

typedef struct tFlowLink {
    char source[FLOW_NAME_SIZE];
    int out;
    char target[FLOW_NAME_SIZE];
    int in;
} tFlowLink;

typedef struct tFlow tFlow;

// position: two floats, x then y.
tFlowNode* flow_add_node(tFlow* flow, const char* type_name, const char* node_name, const float* position,
                         tFlowNode* parent, int64_t user);
int flow_del_node(tFlowNode* node);
int flow_node_get_info(tFlowNode* node, tFlowNodeInfo* info);
int flow_node_get_type(tFlowNode* node);
const char* flow_node_get_name(tFlowNode* node);
int flow_node_set_name(tFlowNode* node, const char* name);
int flow_node_set_channel(tFlowNode* node, int in_channels, int out_channels);
int flow_node_set_coordinate(tFlowNode* node, const float* position);
int flow_node_add_outbus(tFlowNode* node, const tFlowLink* link);
int flow_node_del_outbus(tFlowNode* node, const tFlowLink* link);
int flow_node_get_outbus(tFlowNode* node, tFlowLink* links, int capacity);
int flow_node_get_inbus(tFlowNode* node, tFlowLink* links, int capacity);
tFlowNode* flow_node_get_father(tFlowNode* node);
void* flow_node_get_config(tFlowNode* node);
tFlowNode* flow_get_node_byName(tFlow* flow, const char* subflow_name, const char* node_name);
tFlowNode* flowSt_get_node_byName(tFlowSt* graph, const char* subflow_name, const char* node_name);

// Graph internals shared by the flow object, the parsers and the generators.
tNodeList* flow_list_create(void);
int flow_list_append(tNodeList* list, tFlowNode* node);
// Releases the items (not the nodes) and, when release_list, the list itself.
void flow_list_release(tNodeList* list, int release_list);
tFlowNode* node_active(tFlowSt* graph, int type, const char* name, float x, float y, tSubflowSt* level,
                       int64_t user);
int node_remove(tSubflowSt* level, tFlowNode* node);
void node_update_channels(tFlowNode* node);
void node_sync_derived_param(tFlowNode* node);
int del_subflowSt_self(tFlowSt* graph, tSubflowSt* slot);
void node_list_free(tNodeList* list);
// Destroys a node's module and releases the record.
void node_destroy(tFlowNode* node);
int node_is_subflow_type(int type);
int node_has_variable_inputs(int type);

#ifdef __cplusplus
}
#endif

#endif
