// The flow object's record: C callers only ever hold a pointer to it.
#ifndef SONARITH_INTERNAL_FLOW_OBJECT_H
#define SONARITH_INTERNAL_FLOW_OBJECT_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <atomic>

#include "sonarith/flow.h"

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
    std::atomic<int> ota_abort;
};

#endif
