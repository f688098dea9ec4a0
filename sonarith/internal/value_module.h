// Modules whose record is one enable followed by a few numbers (the dynamics
// family and the level meters): one parameter line, one device text, and
// optionally a second text that sets fields the line does not carry. Each such
// module is a row of data run by valueModuleCmd.
#ifndef SONARITH_INTERNAL_VALUE_MODULE_H
#define SONARITH_INTERNAL_VALUE_MODULE_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <cstddef>

#include "sonarith/internal/module_core.h"

namespace sonarith {

struct ValueModule {
    int type;
    const char* initName;  // line function, as the logs name it
    size_t recordSize;
    const RecordField* fields;  // enable first, then the line's values in order
    int fieldCount;
    const float* defaults;     // of the values after enable
    const RecordField* extra;  // set only by device texts of argument type 1
    int extraCount;
    bool flowLineNeedsRecord = false;  // op 6 refused (-1) without a record
    bool countOnConsole = false;       // a wrong word count told on the console, not the log
};

int valueModuleCmd(const ValueModule& module, tModuleInst* inst, int op, void* arg);

}  // namespace sonarith

#endif
