// Flow-string parser: any text either loads or leaves the old graph; a text
// that loads regenerates to a fixed point.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/flow.h"
#include "sonarith/flow_param.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/rvk_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the loader reads up to the first NUL
    tFlow* flow = flow_create(".", 256);
    if (!flow)
        return 0;
    rvk_log_set_level(0);
    if (flow_load_flowStr(flow, text.c_str()) == 0) {
        const char* generated = flow_get_flowStr(flow);
        if (generated) {
            std::string first = generated;
            if (flow_load_flowStr(flow, first.c_str()) == 0) {
                const char* again = flow_get_flowStr(flow);
                if (!again || first != again)
                    __builtin_trap();
            }
        }
        flow_get_paramStr(flow);
        tFlowNode* nodes[600];
        flow_get_list_recursively(flow, nodes, 600);
        // Each sub-flow reloaded on its own from its generated block.
        for (int i = 0; i < FLOW_MAX_SUBFLOWS; ++i) {
            tSubflowSt& slot = flow->graph->subflows[i];
            if (!slot.used || !slot.owner)
                continue;
            char* block = subflow_gen_flowStr(slot.owner);
            if (block) {
                subflow_load_flowStr(slot.owner, block);
                std::free(block);
            }
        }
        flow_get_flowStr(flow);
    }
    flow_destroy(flow);
    rvk_log_reset();
    return 0;
}
