// Scene files on the computer, device presets and the last-used paths.
#include "app/appdata.h"
#include "app/ostrelaudio.h"

void OstrelAudio::loadPathInfo() {}

void OstrelAudio::savePathInfo() {}

void OstrelAudio::sl_load_dev_preset_scene() {}

void OstrelAudio::sl_saveas_dev_preset_scene() {}

void OstrelAudio::sl_load_local_preset_scene() {}

void OstrelAudio::sl_saveas_local_preset_scene() {}

void OstrelAudio::sl_load_total_preset_scene() {}

void OstrelAudio::sl_saveas_total_preset_scene() {}

void OstrelAudio::sl_update_path(QString pathName) {
    Q_UNUSED(pathName);
}

void OstrelAudio::sl_upgrade() {}
