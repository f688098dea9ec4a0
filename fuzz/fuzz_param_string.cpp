// Parameter-string parser over a fixed graph with sub-flows: any text is
// applied whole, in part or not at all, and the graph stays consistent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/flow.h"
#include "sonarith/flow_param.h"
#include "sonarith/rvk_log.h"

namespace {

// Two inputs feed the CPU_0 sub-flow, which feeds CPU_1, and CPU_1 nests the Sub sub-flow.
// Parameter text can therefore reach nodes at every depth.
const char* const kGraph =
    "@FIR,[]\r\n"
    "INPUT_1,INPUT,[CPU_0],[42.0 112.0]\n"
    "INPUT_2,INPUT,[CPU_0-@1],[41.0 158.0]\n"
    "OUTPUT_1,OUTPUT,[],[722.0 110.0]\n"
    "OUTPUT_2,OUTPUT,[],[722.0 160.0]\n"
    "CPU_0,CPU,[CPU_1 CPU_1-#1@1],[271.0 197.0]\n"
    "CPU_1,CPU,[OUTPUT_1 OUTPUT_2-#1],[471.0 197.0]\n"
    "$CPU_0,SUBFLOW,[VIN_1 VIN_2],[VOUT_1 VOUT_2]\r\n"
    "VIN_1,VIN,[In1_Gain],[20.0 20.0]\n"
    "VIN_2,VIN,[Sw],[20.0 60.0]\n"
    "In1_Gain,GAIN,[VOUT_1],[100.0 20.0]\n"
    "Sw,SWITCH,[VOUT_2],[100.0 60.0]\n"
    "VOUT_1,VOUT,[],[200.0 20.0]\n"
    "VOUT_2,VOUT,[],[200.0 60.0]\n"
    "$CPU_0\r\n"
    "$CPU_1,SUBFLOW,[VIN_1 VIN_2],[VOUT_1 VOUT_2]\r\n"
    "VIN_1,VIN,[VOUT_1],[20.0 20.0]\n"
    "VIN_2,VIN,[Sub],[20.0 60.0]\n"
    "Sub,SUBFLOW,[VOUT_2],[120.0 60.0]\n"
    "VOUT_1,VOUT,[],[200.0 20.0]\n"
    "VOUT_2,VOUT,[],[200.0 60.0]\n"
    "$CPU_1\r\n"
    "$Sub,SUBFLOW,[VIN_1],[VOUT_1]\r\n"
    "VIN_1,VIN,[VOUT_1],[10.0 10.0]\n"
    "VOUT_1,VOUT,[],[50.0 10.0]\n"
    "$Sub\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Cuts the text at its first NUL, because the parsers read C strings.
    text = text.c_str();
    tFlow* flow = flow_create(".", 256);
    if (!flow)
        return 0;
    rvk_log_set_level(0);
    // The fixed graph must always load. A failure traps instead of fuzzing an empty graph.
    if (flow_load_flowStr(flow, kGraph) != 0)
        __builtin_trap();
    // The result is ignored, because a text that is rejected or only partly applied is allowed.
    flow_load_paramStr(flow, text.c_str());
    const char* generated = flow_get_paramStr(flow);
    if (generated) {
        // What was applied reads back to the same text.
        std::string first = generated;
        // Reloading the generated text must succeed and regenerate the same text, or the run
        // traps.
        if (flow_load_paramStr(flow, first.c_str()) != 0 || !flow_get_paramStr(flow) ||
            first != flow_get_paramStr(flow))
            __builtin_trap();
    }
    // The sub-flow loaders below run directly on the CPU_1 node.
    tFlowNode* cpu1 = flow_get_node_byName(flow, nullptr, "CPU_1");
    // Each loader takes a mutable buffer, and each gets its own copy of the text.
    std::string section = text;
    subflow_load_paramStr(cpu1, section.data());
    std::string block = text;
    subflow_load_flowStr(cpu1, block.data());
    // Both strings are regenerated after the sub-flow loads, so the graph must still serialise.
    flow_get_flowStr(flow);
    flow_get_paramStr(flow);
    flow_destroy(flow);
    rvk_log_reset();
    return 0;
}
