// Controls, selection and refresh, plot editing, system dialogs, language and
// scene files of the main window. The title-bar buttons work; the other
// bodies are filled by the channel-controls work.
#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QScreen>

#include "app/appdata.h"
#include "app/ostrelaudio.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"

// ---------------------------------------------------------------------------
// Title bar

void OstrelAudio::on_minBtn_clicked() {
    showMinimized();
}

void OstrelAudio::on_maxBtn_clicked() {
    toggleMaximized();
}

void OstrelAudio::on_closeBtn_clicked() {
    close();
}

void OstrelAudio::toggleMaximized() {
    const Qt::WindowStates state = windowState();
    if (state == Qt::WindowMaximized || state == (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        showNormal();
        restoreNormalLayout();
        return;
    }
    if (state != Qt::WindowNoState)
        return;
    showMaximized();
    const int width = QApplication::desktop()->availableGeometry(this).width();
    const int channels = AppData::mainChannelCount();
    // No product open, no strip widths to share out.
    if (channels > 0) {
        for (int ch = 0; ch < channels; ++ch) {
            if (ChannelFrame* strip = findChannelFrame(ch)) {
                strip->setMinimumWidth(width / channels - 5);
                strip->update();
            }
        }
    }
    int spacer = 0;
    if (QLayoutItem* first = ui->titleHLay->itemAt(0))
        spacer = first->sizeHint().width();
    // On a screen narrower than the title row the width would go negative.
    const int logoOffset =
        width / 2 - 3 * ui->sceneToolBtn->width() - 5 * spacer - ui->logoLab->width() / 2 - ui->typeLab->width();
    ui->widget->setFixedWidth(qMax(0, logoOffset));
}

void OstrelAudio::restoreNormalLayout() {
    const int channels = AppData::mainChannelCount();
    for (int ch = 0; ch < channels; ++ch) {
        if (ChannelFrame* strip = findChannelFrame(ch)) {
            strip->resetMinimumSize();
            strip->update();
        }
    }
    ui->widget->setFixedWidth(115);
}

bool OstrelAudio::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

void OstrelAudio::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        normalState = windowState() == Qt::WindowNoState;
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Lookups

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

// ---------------------------------------------------------------------------
// Refresh from the product API

void OstrelAudio::refreshAllFromDevice() {}
void OstrelAudio::selectChannel(int channel) {
    AppData::setCurrentChannel(channel);
}
void OstrelAudio::refreshInputSource() {}
void OstrelAudio::refreshMainVolume() {}
void OstrelAudio::refreshMusicEffect() {}
void OstrelAudio::refreshJoint() {}
void OstrelAudio::refreshGain() {}
void OstrelAudio::showLockScreen() {}
void OstrelAudio::loadPathInfo() {}

// ---------------------------------------------------------------------------
// Menu slots

void OstrelAudio::sl_load_dev_preset_scene() {}
void OstrelAudio::sl_saveas_dev_preset_scene() {}
void OstrelAudio::sl_load_local_preset_scene() {}
void OstrelAudio::sl_saveas_local_preset_scene() {}
void OstrelAudio::sl_load_total_preset_scene() {}
void OstrelAudio::sl_saveas_total_preset_scene() {}
void OstrelAudio::sl_simplified_chinese() {}
void OstrelAudio::sl_traditonal_chinese() {}
void OstrelAudio::sl_english() {}
void OstrelAudio::sl_reverSource_show() {}
void OstrelAudio::sl_noisegate_show() {}
void OstrelAudio::sl_reset_show() {}
void OstrelAudio::sl_inputVol_show() {}
void OstrelAudio::sl_boot_default_rs_show() {}
void OstrelAudio::sl_master_attenution_show() {}
void OstrelAudio::sl_on_off_show() {}
void OstrelAudio::sl_powersave_show() {}
void OstrelAudio::sl_JMValue_show() {}
void OstrelAudio::sl_upgrade() {}
void OstrelAudio::sl_about_show() {}
void OstrelAudio::sl_update_path(QString pathName) {
    Q_UNUSED(pathName);
}
void OstrelAudio::sl_normal() {}
void OstrelAudio::sl_bass() {}
void OstrelAudio::sl_classic() {}
void OstrelAudio::sl_jazz() {}
void OstrelAudio::sl_pop() {}
void OstrelAudio::sl_rock() {}

// ---------------------------------------------------------------------------
// Strips, labels, plot and band columns

void OstrelAudio::sl_channelFrame_pressed(int channel_id) {
    Q_UNUSED(channel_id);
}
void OstrelAudio::sl_exclusive_channel_type_change(int indexType, int speakerType, int selected) {
    Q_UNUSED(indexType);
    Q_UNUSED(speakerType);
    Q_UNUSED(selected);
}
void OstrelAudio::sl_channelLab_pressed(int channel_id, bool isPressed) {
    Q_UNUSED(channel_id);
    Q_UNUSED(isPressed);
}
void OstrelAudio::sl_channelHornLab_pressed(int idx, int type) {
    Q_UNUSED(idx);
    Q_UNUSED(type);
}
void OstrelAudio::sl_timer_update_eqPlot(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                         float gain) {
    Q_UNUSED(channel_id);
    Q_UNUSED(bqfID);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(Q);
    Q_UNUSED(gain);
}
void OstrelAudio::sl_bqf_selected(int band) {
    Q_UNUSED(band);
}
void OstrelAudio::sl_bqf_valueChange(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                                     float q) {
    Q_UNUSED(eq_enable);
    Q_UNUSED(bqfid);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(gain);
    Q_UNUSED(q);
}
void OstrelAudio::sl_bqf_timer_valueChange(int eq_enable, int bqfid, int enable, int type, float freq,
                                           float gain, float q) {
    Q_UNUSED(eq_enable);
    Q_UNUSED(bqfid);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(gain);
    Q_UNUSED(q);
}
void OstrelAudio::sl_xover_valueChange(int enable, int type, int func, float freq, int slope) {
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(func);
    Q_UNUSED(freq);
    Q_UNUSED(slope);
}
void OstrelAudio::sl_xover_timer_valueChange(int enable, int type, int func, float freq, int slope) {
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(func);
    Q_UNUSED(freq);
    Q_UNUSED(slope);
}
void OstrelAudio::sl_bqf_recovery(bool on) {
    Q_UNUSED(on);
}
void OstrelAudio::sl_set_eq_type(int type) {
    Q_UNUSED(type);
}
void OstrelAudio::onPhaseValueChanged(double value) {
    Q_UNUSED(value);
}

// ---------------------------------------------------------------------------
// Form slots connected by name

void OstrelAudio::on_matrixBtn_clicked() {}
void OstrelAudio::on_DelayBtn_clicked() {}
void OstrelAudio::on_audioSourceCom_currentIndexChanged(int index) {
    Q_UNUSED(index);
}
void OstrelAudio::on_outResetBtn_clicked() {}
void OstrelAudio::on_jointTestBtn_toggled(bool checked) {
    Q_UNUSED(checked);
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
