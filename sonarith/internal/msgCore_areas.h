// Test seam: the memory areas of a frame layer object, so that a test can
// check what stays behind in them (no secret after its command completed).
#ifndef SONARITH_INTERNAL_MSGCORE_AREAS_H
#define SONARITH_INTERNAL_MSGCORE_AREAS_H

#include <cstdint>

#include "sonarith/msgCom_core.h"

struct tMsgCoreArea {
    const char* name;
    const uint8_t* data;
    int size;
};

// Fills at most max areas and returns their count; valid while the object lives.
extern "C" int msgCore_areas(tMsgCore* core, tMsgCoreArea* areas, int max);

#endif
