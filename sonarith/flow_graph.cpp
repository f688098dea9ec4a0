// The graph record: created empty, emptied and released; the layer below the
// flow object and both string parsers.
#include <cstdlib>
#include <cstring>

#include "sonarith/flow.h"
#include "sonarith/internal/alloc.h"

namespace {

// Destroys every node in the level's list, then frees the list items but keeps the list header, so
// the level can take new nodes.
void emptyLevel(tSubflowSt* level) {
    node_list_free(level->nodes);
    flow_list_release(level->nodes, 0);
}

// Frees the coefficients of every FIR entry and nulls each pointer, so a second call frees nothing
// twice.
void releaseFir(tFlowSt* graph) {
    for (tFirOption& fir : graph->fir) {
        std::free(fir.coeffs);
        fir.coeffs = nullptr;
    }
}

}  // namespace

// Returns null for null input or a failed allocation; the copy includes the terminator, so n
// counts it.
extern "C" char* flow_strdup(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(sonarith::zalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// The zeroed record starts with all counts zero and no used subflow slots; only the main list
// header is allocated, and a failure there frees the record.
extern "C" tFlowSt* flowSt_create(void) {
    auto* graph = static_cast<tFlowSt*>(sonarith::zalloc(sizeof(tFlowSt)));
    if (!graph)
        return nullptr;
    graph->main.nodes = flow_list_create();
    if (!graph->main.nodes) {
        std::free(graph);
        return nullptr;
    }
    return graph;
}

// Empties the graph but keeps the record, the main list header and the FIR coefficients, so the
// graph can be filled again; used subflow slots lose their list header entirely.
extern "C" void flowSt_destroy(tFlowSt* graph) {
    if (!graph)
        return;
    for (tSubflowSt& slot : graph->subflows) {
        if (!slot.used)
            continue;
        emptyLevel(&slot);
        std::free(slot.nodes);
        slot.nodes = nullptr;
        slot.input_count = 0;
        slot.output_count = 0;
        slot.node_count = 0;
        slot.used = 0;
    }
    emptyLevel(&graph->main);
    graph->main.input_count = 0;
    graph->main.output_count = 0;
    graph->main.node_count = 0;
    graph->subflow_count = 0;
    std::free(graph->flowstr);
    graph->flowstr = nullptr;
    std::free(graph->paramstr);
    graph->paramstr = nullptr;
}

// The destroy step must run first, because it still walks the main list before its header is
// freed.
extern "C" void flowSt_release(tFlowSt* graph) {
    if (!graph)
        return;
    flowSt_destroy(graph);
    flow_list_release(graph->main.nodes, 1);
    releaseFir(graph);
    std::free(graph);
}
