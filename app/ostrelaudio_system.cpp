// System-wide controls (main volume, sources, link button, sound effects,
// speaker roles), the data lock and the launchers of the settings dialogs.
#include "app/appdata.h"
#include "app/ostrelaudio.h"
#include "widgets/channelframe.h"

bool OstrelAudio::checkDataLocked() {
    return dataLocked == 0;
}

void OstrelAudio::showLockScreen() {}

void OstrelAudio::sl_reverSource_show() {}

void OstrelAudio::sl_noisegate_show() {}

void OstrelAudio::sl_reset_show() {}

void OstrelAudio::sl_inputVol_show() {}

void OstrelAudio::sl_boot_default_rs_show() {}

void OstrelAudio::sl_master_attenution_show() {}

void OstrelAudio::sl_on_off_show() {}

void OstrelAudio::sl_powersave_show() {}

void OstrelAudio::sl_JMValue_show() {}

void OstrelAudio::sl_about_show() {}

void OstrelAudio::sl_normal() {}

void OstrelAudio::sl_bass() {}

void OstrelAudio::sl_classic() {}

void OstrelAudio::sl_jazz() {}

void OstrelAudio::sl_pop() {}

void OstrelAudio::sl_rock() {}

void OstrelAudio::sl_exclusive_channel_type_change(int indexType, int speakerType, int selected) {
    Q_UNUSED(indexType);
    Q_UNUSED(speakerType);
    Q_UNUSED(selected);
}

void OstrelAudio::on_matrixBtn_clicked() {}

void OstrelAudio::on_DelayBtn_clicked() {}

void OstrelAudio::on_audioSourceCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_totalVolumeDSB_valueChanged(double value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_totalMuteBtn_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_totalVlumeHSlider_valueChanged(int value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_matrixSourceCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_linkBtn_clicked() {}

void OstrelAudio::updateMixSourceItems(int index) {
    Q_UNUSED(index);
}
