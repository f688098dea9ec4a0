// The two operations that change the whole processor and then read it back:
// a preset load and the factory reset. They sit above the read-back, which
// sits above the preset and settings queries it runs.
#include <cstdio>

#include "sonarith/errcode.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_preset.h"
#include "sonarith/product/car_audio/tdsp_sys.h"

extern "C" {

int tdsp_dev_preset_load(int id) {
    TDSP_TRACE("id[%d]\n\r", id);
    tdsp_progress_phase.store(1);
    tdsp_sync_percent.store(0);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (id < 0 || id >= TDSP_PRESET_SLOTS)
        return ERR_RANGE;
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    char text[64];
    std::snprintf(text, sizeof text, "prefix=1;presetLoad=%d", id);
    int rc = tdsp_prd_set(text);
    if (rc < 0)
        return rc;
    return tdsp_resync_after_change();
}

int tdsp_dev_sys_set_factory(void) {
    TDSP_TRACE("\n\r");
    // Before the checks, like a preset load: a progress poll must not read the
    // download percentage of an earlier scene load that ended in phase 0.
    tdsp_progress_phase.store(1);
    tdsp_sync_percent.store(0);
    TDSP_REQUIRE_OPEN_UNLOCKED();
    if (!tdsp::isConnected())
        return ERR_NOT_CONNECTED;
    int rc = tdsp_prd_set("prefix=0;reset=");
    if (rc < 0)
        return rc;
    return tdsp_resync_after_change();
}

}  // extern "C"
