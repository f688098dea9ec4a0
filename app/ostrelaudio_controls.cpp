// Per-channel controls, the strip, label and car-picture selection, and the
// refresh of the window from the product API's cached settings.
#include "app/appdata.h"
#include "app/ostrelaudio.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "widgets/eqctrlwidget.h"

// The grid's item index is the channel index.
ChannelFrame* OstrelAudio::findChannelFrame(int channel) {
    if (channel < 0 || channel >= ui->channelGridLay->count())
        return nullptr;
    return qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(channel)->widget());
}

// The labels carry 0..15 in layout order.
ChannelLab* OstrelAudio::findChannelLab(int id) {
    int next = 0;
    for (int i = 0; i < ui->channelVLay->count(); ++i) {
        auto* label = qobject_cast<ChannelLab*>(ui->channelVLay->itemAt(i)->widget());
        if (!label)
            continue;
        if (next++ == id)
            return label;
    }
    return nullptr;
}

ChannelFrame* OstrelAudio::findJointPartnerFrame(int channel) {
    Q_UNUSED(channel);
    return nullptr;
}

void OstrelAudio::refreshAllFromDevice() {}

void OstrelAudio::selectChannel(int channel) {
    AppData::setCurrentChannel(channel);
}

void OstrelAudio::refreshInputSource() {}

void OstrelAudio::refreshMainVolume() {}

void OstrelAudio::refreshMusicEffect() {}

void OstrelAudio::refreshJoint() {}

void OstrelAudio::refreshGain(int channel) {
    Q_UNUSED(channel);
}

void OstrelAudio::sl_channelFrame_pressed(int channel_id) {
    Q_UNUSED(channel_id);
}

void OstrelAudio::sl_channelLab_pressed(int channel_id, bool isPressed) {
    Q_UNUSED(channel_id);
    Q_UNUSED(isPressed);
}

void OstrelAudio::sl_channelHornLab_pressed(int idx, int type) {
    Q_UNUSED(idx);
    Q_UNUSED(type);
}

void OstrelAudio::onPhaseValueChanged(double value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_outResetBtn_clicked() {}

void OstrelAudio::on_jointTestBtn_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_phaseBtn_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_channelGainDSB_valueChanged(double value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_channelMuteBtn_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_channelVolumeHSlider_valueChanged(int value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_hFreqSpin_valueChanged(int value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_hTypeCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_hOctCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_lFreqSpin_valueChanged(int value) {
    Q_UNUSED(value);
}

void OstrelAudio::on_lTypeCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_lOctCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}

void OstrelAudio::on_balanceBtn1_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_balanceBtn2_toggled(bool checked) {
    Q_UNUSED(checked);
}

void OstrelAudio::on_balanceBtn2_clicked() {}

void OstrelAudio::on_balanceResetBtn_clicked() {}

void OstrelAudio::refreshChannel(int channel) {
    Q_UNUSED(channel);
}

void OstrelAudio::setEqWidgetsType(int type) {
    Q_UNUSED(type);
}

EqCtrlWidget* OstrelAudio::findEqCtrlWidget(int band) {
    Q_UNUSED(band);
    return nullptr;
}

EqCtrlWidget* OstrelAudio::findSelectedEqCtrlWidget() {
    return nullptr;
}
