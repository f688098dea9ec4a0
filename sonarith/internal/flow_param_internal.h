// The parameter-string parser's own pieces, shared with its tests.
#ifndef SONARITH_INTERNAL_FLOW_PARAM_INTERNAL_H
#define SONARITH_INTERNAL_FLOW_PARAM_INTERNAL_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include "sonarith/flow_param.h"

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
