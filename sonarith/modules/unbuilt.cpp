// Operation functions of the module types whose records are not built yet.
// They write the shared flow line, so graphs that hold such nodes still load
// and regenerate, and refuse every parameter operation.
#include "sonarith/flow_node.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"

namespace {

int refuse(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    switch (op) {
    case AM_OP_DESTROY:
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    case AM_OP_CREATE:
    case AM_OP_PARAM_INIT:
    case AM_OP_SET_DEFAULT:
    case AM_OP_SET_PARAM:
    case AM_OP_COPY:
    case AM_OP_GEN_PARAMSTR:
    case AM_OP_SYNC_PARAM:
    case AM_OP_SYNCUP_PARAM:
        if (op == AM_OP_CREATE || op == AM_OP_PARAM_INIT)
            RVK_LOG(2, sonarith::kModuleSrc, "module of node type %d is not available\n\r",
                    inst->node ? inst->node->type : -1);
        return -1;
    default:
        return 0;
    }
}

}  // namespace

#define UNBUILT_MODULE(fn) \
    extern "C" int fn(tModuleInst* inst, int op, void* arg) { return refuse(inst, op, arg); }

UNBUILT_MODULE(am_deq_cmd)
UNBUILT_MODULE(am_loudeq_cmd)
