// Per-channel controls, the strip, label and car-picture selection, and the
// refresh of the window from the product API's cached settings.
#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

#include <cmath>

#include "app/ostrelaudio.h"
#include "dialogs/outlinkeddlg.h"
#include "dialogs/outresetdlg.h"
#include "dialogs/reseteqpassdlg.h"
#include "dialogs/restorebalance.h"
#include "shell/appdata.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"

namespace {

// Tenths of a dB as the sliders hold them. The product API keeps gains as
// floats (-12.7 reads as -12.6999...), so the nearest tenth, not the truncation.
int tenthsOf(double db) {
    // std::lround rounds to the nearest integer, with halves away from zero, so -12.7 dB gives
    // -126.99999 * 1 → -127 tenths where a cast would give -126, and 3.25 dB gives 33.
    return static_cast<int>(std::lround(db * 10.0));
}

// The nearer of the two 5.625-degree steps around the angle, half-way up;
// a full turn is the last step.
float snapPhaseAngle(float angle) {
    // The 64 steps of 5.625 degrees cover [0, 360); an angle outside that range, negative or 360
    // and above, matches no step and passes through unchanged.
    constexpr float kStep = 5.625f;
    float snapped = angle;
    for (int i = 0; i < 64; ++i) {
        const float low = i * kStep;
        const float high = (i + 1) * kStep;
        if (angle >= low && angle < high) {
            // Ties go up because the test is strictly less: 8.4375 sits 2.8125 from both 5.625 and
            // 11.25 and snaps to 11.25, while 10.0 is 1.25 from 11.25 and also snaps up.
            snapped = angle - low < high - angle ? low : high;
            break;
        }
    }
    // Both 357.5, which rounds up to 360 in the last step, and an input of exactly 360, which
    // matched no step, end here and become 354.375, so the result never shows a full turn.
    if (std::fabs(snapped - 360.0f) < 0.01f)
        snapped = 354.375f;
    return snapped;
}

// Index of the OFF entry in hOctCom and lOctCom; at this index the crossover is written with
// enable 0 and the remembered slope in place of the index.
constexpr int kSlopeOff = 8;

}  // namespace

// Static so the main-volume and channel mute buttons share the same two resource icons.
QIcon OstrelAudio::muteIcon(bool muted) {
    return QIcon(QString::fromLatin1(muted ? ":/OstrelAudio/resources/icon/mute.png"
                                           : ":/OstrelAudio/resources/icon/voice.png"));
}

// The grid's item index is the channel index.
ChannelFrame* OstrelAudio::findChannelFrame(int channel) {
    // A negative channel, such as an unset current channel, or one past the grid gives nullptr
    // rather than calling itemAt; an item holding some other widget, or none, also gives nullptr
    // through qobject_cast.
    if (channel < 0 || channel >= ui->channelGridLay->count())
        return nullptr;
    return qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(channel)->widget());
}

// The labels carry 0..15 in layout order.
ChannelLab* OstrelAudio::findChannelLab(int id) {
    // Only ChannelLab items are counted, so other items in the layout do not shift the ids: with a
    // spacer first and two labels after it, id 1 is the label at layout index 2.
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

// The strip whose role is the mirrored position with the same kind.
ChannelFrame* OstrelAudio::findJointPartnerFrame(int channel) {
    // Returns nullptr when the channel has no strip, when its position has no mirror (negative
    // from AppData), or when no strip holds the mirrored position with the same speaker kind; the
    // first match in grid order wins.
    ChannelFrame* strip = findChannelFrame(channel);
    if (!strip)
        return nullptr;
    const int mirrored = AppData::mirrorPosition(strip->indexType());
    if (mirrored < 0)
        return nullptr;
    for (int i = 0; i < ui->channelGridLay->count(); ++i) {
        auto* other = qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget());
        if (other && other->indexType() == mirrored && other->speakerType() == strip->speakerType())
            return other;
    }
    return nullptr;
}

int OstrelAudio::stripChannel(ChannelFrame* strip) const {
    // A strip outside the grid and a null strip both give -1, the value jointChannel uses for no
    // partner, so callers can store the result without testing the strip first.
    return strip ? ui->channelGridLay->indexOf(strip) : -1;
}

void OstrelAudio::setRoleButtonsEnabled(bool enabled) {
    // Only the first mainChannelCount strips have their role buttons switched; any further strips
    // in the grid are left as they are.
    const int count = AppData::mainChannelCount();
    for (int ch = 0; ch < count; ++ch)
        if (ChannelFrame* strip = findChannelFrame(ch))
            strip->setRoleButtonEnabled(enabled);
}

void OstrelAudio::refreshAllFromDevice() {
    // The system controls come first, and the channel view always goes back to channel 0, whatever
    // channel was current before.
    refreshSystemControls();
    refreshChannel(0);
}

// What a completed link and the start-up both read back before the channel.
void OstrelAudio::refreshSystemControls() {
    int mix = 0;
    // A failed read leaves both the combo and mixSourceIndex as they were; the blocker keeps the
    // combo's slot from writing the value back.
    if (tdsp_dev_sys_get_mix_source(&mix) == 0) {
        const QSignalBlocker block(ui->matrixSourceCom);
        ui->matrixSourceCom->setCurrentIndex(mix);
        mixSourceIndex = mix;
    }
    refreshInputSource();
    refreshMainVolume();
    refreshMusicEffect();
    refreshJoint();
}

void OstrelAudio::selectChannel(int channel) {
    // The joint state is read once, and the old strip and its partner are found through
    // g_currentChannel before setCurrentChannel runs, so the previous selection can still be
    // cleared.
    const bool joint = ui->jointTestBtn->isChecked();
    if (ChannelFrame* strip = findChannelFrame(g_currentChannel)) {
        strip->setSelected(false);
        if (joint)
            if (ChannelFrame* partner = findJointPartnerFrame(g_currentChannel))
                partner->setSelected(false);
    }
    AppData::setCurrentChannel(channel);
    if (ChannelFrame* strip = findChannelFrame(channel))
        strip->setSelected(true);
    // Reset first, so jointChannel stays -1 unless joint mode is on and the new channel has a
    // partner strip.
    ui->channelWidget->jointChannel = -1;
    if (joint) {
        if (ChannelFrame* partner = findJointPartnerFrame(channel)) {
            partner->setSelected(true);
            ui->channelWidget->jointChannel = stripChannel(partner);
        }
    }
    ui->channelWidget->showChannelSpeaker(channel);
}

// The input source is written back: the mix-source rules apply to it.
void OstrelAudio::refreshInputSource() {
    int source = 0;
    if (tdsp_dev_sys_get_input_source(&source) != 0)
        return;
    {
        const QSignalBlocker block(ui->audioSourceCom);
        // The combo index is the source minus one (source 1 is index 0). The blocker is scoped so
        // that the slot runs exactly once, through the direct call below, rather than twice.
        ui->audioSourceCom->setCurrentIndex(source - 1);
    }
    AppData::setMatrixSource(source);
    on_audioSourceCom_currentIndexChanged(source - 1);
}

void OstrelAudio::refreshMainVolume() {
    float db = 0.0f;
    int mute = 0;
    if (tdsp_dev_sys_get_main_volume(&db, &mute) != 0)
        return;
    // All three controls are blocked so that their slots do not write the main volume straight
    // back while it is being shown; the slider holds tenths, so -12.7 dB shows as -127.
    const QSignalBlocker blockMute(ui->totalMuteBtn);
    const QSignalBlocker blockSlider(ui->totalVlumeHSlider);
    const QSignalBlocker blockSpin(ui->totalVolumeDSB);
    ui->totalMuteBtn->setIcon(muteIcon(mute != 0));
    ui->totalMuteBtn->setChecked(mute != 0);
    ui->totalVlumeHSlider->setValue(tenthsOf(db));
    ui->totalVolumeDSB->setValue(db);
}

// Checking an action does not trigger it, so nothing is sent.
void OstrelAudio::refreshMusicEffect() {
    // Starting at -1 means that a failed read, or an effect outside effectActs, leaves the current
    // check mark unchanged; the effect value is used directly as an index into effectActs.
    int effect = -1;
    if (tdsp_audio_music_effect_get(&effect) == 0 && effect >= 0 && effect < effectActs.size())
        effectActs.at(effect)->setChecked(true);
}

void OstrelAudio::refreshJoint() {
    // A failed read counts as joint off, so the button is unchecked and the role buttons are
    // enabled.
    int mode = 0;
    if (tdsp_output_joint_get(&mode) != 0)
        mode = 0;
    ChannelFrame* partner = findJointPartnerFrame(g_currentChannel);
    {
        // Blocked so that on_jointTestBtn_toggled, which writes the joint mode and may open a
        // dialog, does not run for a value that came from the device.
        const QSignalBlocker block(ui->jointTestBtn);
        ui->channelWidget->jointChannel = -1;
        if (mode != 0) {
            ui->jointTestBtn->setChecked(true);
            if (partner) {
                partner->setSelected(true);
                ui->channelWidget->jointChannel = stripChannel(partner);
            }
            setRoleButtonsEnabled(false);
        } else {
            ui->jointTestBtn->setChecked(false);
            if (partner)
                partner->setSelected(false);
            setRoleButtonsEnabled(true);
        }
    }
    ui->channelWidget->showChannelSpeaker(g_currentChannel);
}

void OstrelAudio::refreshGain(int channel) {
    int phase = 0;
    float gain = 0.0f;
    int mute = 0;
    // A failed read leaves all four controls as they were; the blockers keep the four gain slots
    // from writing phase, gain and mute back to the device.
    if (tdsp_audio_output_gain_get(channel, &phase, &gain, &mute) != 0)
        return;
    const QSignalBlocker blockSpin(ui->channelGainDSB);
    const QSignalBlocker blockSlider(ui->channelVolumeHSlider);
    const QSignalBlocker blockPhase(ui->phaseBtn);
    const QSignalBlocker blockMute(ui->channelMuteBtn);
    ui->channelGainDSB->setValue(gain);
    ui->channelVolumeHSlider->setValue(tenthsOf(gain));
    ui->phaseBtn->setChecked(phase != 0);
    ui->phaseBtn->setText(phase != 0 ? tr("反相") : tr("正相"));
    ui->channelMuteBtn->setIcon(muteIcon(mute != 0));
    ui->channelMuteBtn->setChecked(mute != 0);
}

// No test whether the channel is current already: pressing it redraws it.
void OstrelAudio::sl_channelFrame_pressed(int channel_id) {
    // The previous channel's label is unmarked and its curve and band items removed before
    // anything else; only a channel whose label is pressed gets its curve back, as an extra curve.
    const int previous = g_currentChannel;
    if (ChannelLab* label = findChannelLab(previous))
        label->setCurrent(false);
    ui->eqPlot->removeChannelGraph(previous);
    ui->eqPlot->removeBqfItems(previous);
    // A pressed label keeps its channel's curve beside the new one.
    if (previous >= 0 && previous < pressedLabels.size() && pressedLabels.at(previous))
        ui->eqPlot->ensureChannelGraph(previous);
    // The new channel's graph and band items are cleared first, so refreshChannel draws it from
    // scratch rather than on top of an earlier graph.
    ui->eqPlot->removeChannelGraph(channel_id);
    ui->eqPlot->removeBqfItems(channel_id);
    refreshChannel(channel_id);
    ui->channelWidget->showChannelSpeaker(channel_id);
    refreshSpeakerPhase();
}

void OstrelAudio::sl_channelLab_pressed(int channel_id, bool isPressed) {
    // Ids outside 0..15 are not recorded; the list is padded with false, so a first report from
    // label 5 gives six entries.
    if (channel_id >= 0 && channel_id < 16) {
        while (pressedLabels.size() <= channel_id)
            pressedLabels.append(false);
        pressedLabels[channel_id] = isPressed;
    }
    // The current channel's curve is already drawn by the channel view, so its label only updates
    // pressedLabels.
    if (channel_id == g_currentChannel)
        return;
    if (isPressed)
        ui->eqPlot->ensureChannelGraph(channel_id);
    else
        ui->eqPlot->removeChannelGraph(channel_id);
}

void OstrelAudio::sl_channelHornLab_pressed(int idx, int type) {
    // Position 0, and a negative position with a negative kind, select nothing; otherwise the
    // first strip with that position and kind is pressed, and no match does nothing.
    if (idx == 0 || (idx < 0 && type < 0))
        return;
    for (int i = 0; i < ui->channelGridLay->count(); ++i) {
        auto* strip = qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget());
        if (strip && strip->indexType() == idx && strip->speakerType() == type) {
            sl_channelFrame_pressed(stripChannel(strip));
            return;
        }
    }
}

// The product API stores only an angle the processor took: a refused one
// shows what it still holds.
void OstrelAudio::onPhaseValueChanged(double value) {
    const int ch = g_currentChannel;
    // The snapped angle is shown, under a blocker so this handler is not re-entered, and is
    // recorded before the write is tried.
    const float snapped = snapPhaseAngle(static_cast<float>(value));
    {
        const QSignalBlocker block(ui->PhaseValue);
        ui->PhaseValue->setValue(snapped);
    }
    lastPhaseAngle = snapped;
    if (tdsp_audio_output_phase_set(ch, snapped) == 0)
        return;
    // When the write is refused and the read-back also fails, the panel and lastPhaseAngle keep
    // the snapped angle.
    float held = 0.0f;
    if (tdsp_audio_output_phase_get(ch, &held) != 0)
        return;
    const QSignalBlocker block(ui->PhaseValue);
    ui->PhaseValue->setValue(held);
    lastPhaseAngle = held;
}

void OstrelAudio::on_outResetBtn_clicked() {
    // With the data lock refusing, no dialog opens; the dialog's choice arrives through
    // sl_out_reset.
    if (!checkDataLocked())
        return;
    auto* dlg = new OutResetDlg;
    connect(dlg, &OutResetDlg::si_out_reset, this, &OstrelAudio::sl_out_reset);
    dlg->exec();
}

// The roles were cleared (0) or set to the defaults (1) by the dialog.
void OstrelAudio::sl_out_reset(int choose) {
    const int ch = g_currentChannel;
    QList<int> positions;
    QList<int> kinds;
    // Every strip takes its role from the same table, and every strip except the current channel's
    // is deselected.
    AppData::dumpChannelSpeakers(positions, kinds);
    for (int i = 0; i < ui->channelGridLay->count(); ++i) {
        auto* strip = qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget());
        if (!strip)
            continue;
        strip->applyRoleTable(positions, kinds);
        if (i != ch)
            strip->setSelected(false);
    }

    const bool joint = ui->jointTestBtn->isChecked();
    if (choose == 1 && joint) {
        int mode = 0;
        // A failed read leaves mode at 0, in which case no channels are copied.
        tdsp_output_joint_get(&mode);
        ChannelFrame* partner = findJointPartnerFrame(ch);
        if (partner)
            partner->setSelected(true);
        ui->channelWidget->jointChannel = stripChannel(partner);
        bool pairs = false;
        const int count = AppData::mainChannelCount();
        for (int i = 0; i < count; ++i) {
            ChannelFrame* strip = findChannelFrame(i);
            ChannelFrame* mirror = findJointPartnerFrame(i);
            if (!strip || !mirror)
                continue;
            pairs = true;
            // Within each mirrored pair, only the strip whose position is lower (mode 1) or higher
            // (mode 2) triggers the copy, so each pair is copied once.
            if ((mode == 1 && strip->indexType() < mirror->indexType()) ||
                (mode == 2 && strip->indexType() > mirror->indexType()))
                tdsp_output_joint_copy(i, stripChannel(mirror));
        }
        // If the new roles leave no mirrored pair, joint mode is switched off on the device and
        // the button is unchecked without running its slot.
        if (pairs) {
            setRoleButtonsEnabled(false);
            redrawCurrentChannel(false);
        } else {
            {
                const QSignalBlocker block(ui->jointTestBtn);
                ui->jointTestBtn->setChecked(false);
            }
            ui->channelWidget->jointChannel = -1;
            tdsp_output_joint_set(0);
        }
    } else if (choose == 0 && joint) {
        for (int i = 0; i < ui->channelGridLay->count(); ++i) {
            auto* strip = qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget());
            if (strip && i != ch)
                strip->setSelected(false);
        }
        // With the roles cleared, no partner remains, so the joint channel is dropped while the
        // button stays checked.
        ui->channelWidget->jointChannel = -1;
    }

    // The speaker picture, the gain controls and the curve are rebuilt from the new role table for
    // the current channel; the curve is locked when the data lock is set.
    ui->channelWidget->clearSpeakers();
    ui->channelWidget->setUsedSpeakers(positions, kinds);
    refreshGain(ch);
    redrawCurrentChannel(dataLocked != 0);
    if (ChannelLab* label = findChannelLab(ch))
        label->setCurrent(true);
    ui->channelWidget->showChannelSpeaker(ch);
    refreshSpeakerPhase();
}

void OstrelAudio::on_jointTestBtn_toggled(bool checked) {
    // A refused lock puts the button back to its previous state under a blocker, so the slot is
    // not run again for the undo.
    if (!checkDataLocked()) {
        const QSignalBlocker block(ui->jointTestBtn);
        ui->jointTestBtn->setChecked(!checked);
        return;
    }
    if (checked) {
        bool paired = false;
        const int count = AppData::mainChannelCount();
        // The loop stops at the first main channel that has both a strip and a mirrored partner.
        for (int i = 0; i < count && !paired; ++i)
            paired = findChannelFrame(i) && findJointPartnerFrame(i);
        if (paired) {
            auto* dlg = new OutLinkedDlg(this);
            // The answers leave the dialog's exec and release it once its
            // signal has returned; a title-bar close releases it by itself.
            connect(dlg, &OutLinkedDlg::si_sure, dlg, [this, dlg](int mode) {
                dlg->hide();
                dlg->deleteLater();
                if (tdsp_output_joint_set(mode) != 0) {
                    refreshJoint();
                    return;
                }
                ChannelFrame* partner = findJointPartnerFrame(g_currentChannel);
                if (partner)
                    partner->setSelected(true);
                ui->channelWidget->jointChannel = stripChannel(partner);
                setRoleButtonsEnabled(false);
                redrawCurrentChannel(false);
                refreshGain(g_currentChannel);
            });
            connect(dlg, &OutLinkedDlg::si_cancel, dlg, [this, dlg] {
                dlg->hide();
                dlg->deleteLater();
                const QSignalBlocker block(ui->jointTestBtn);
                ui->jointTestBtn->setChecked(false);
                ui->channelWidget->jointChannel = -1;
            });
            // A dialog closed without an answer unchecks the button silently and drops the
            // partner.
            connect(dlg, &QDialog::rejected, this, [this] {
                const QSignalBlocker block(ui->jointTestBtn);
                ui->jointTestBtn->setChecked(false);
                ui->channelWidget->jointChannel = -1;
            });
            dlg->exec();
        } else {
            {
                const QSignalBlocker block(ui->jointTestBtn);
                ui->jointTestBtn->setChecked(false);
            }
            // With no pairs, joint mode is written off and a notice is shown instead of the
            // dialog.
            tdsp_output_joint_set(0);
            showNotice(tr("提示"), tr("没有可联调声道"), this);
            ui->channelWidget->jointChannel = -1;
        }
    } else if (tdsp_output_joint_set(0) != 0) {
        const QSignalBlocker block(ui->jointTestBtn);
        ui->jointTestBtn->setChecked(true);
    } else {
        setRoleButtonsEnabled(true);
        if (ChannelFrame* partner = findJointPartnerFrame(g_currentChannel))
            partner->setSelected(false);
        ui->channelWidget->jointChannel = -1;
    }
    // The speaker picture is redrawn on every path, including an undo.
    ui->channelWidget->showChannelSpeaker(g_currentChannel);
}

// The four gain controls write phase, gain and mute together; the API's
// result is not shown.
void OstrelAudio::on_phaseBtn_toggled(bool checked) {
    ui->phaseBtn->setText(checked ? tr("反相") : tr("正相"));
    // Each of the four gain handlers sends the current values of the other two controls along with
    // its own value.
    tdsp_audio_output_gain_set(g_currentChannel, checked, ui->channelGainDSB->value(),
                               ui->channelMuteBtn->isChecked());
}

void OstrelAudio::on_channelGainDSB_valueChanged(double value) {
    // A typed "-0" would stay on show as minus zero.
    if (ui->channelGainDSB->text() == QLatin1String("-0.0dB")) {
        const QSignalBlocker block(ui->channelGainDSB);
        ui->channelGainDSB->setValue(0);
    }
    tdsp_audio_output_gain_set(g_currentChannel, ui->phaseBtn->isChecked(), value,
                               ui->channelMuteBtn->isChecked());
    const QSignalBlocker block(ui->channelVolumeHSlider);
    ui->channelVolumeHSlider->setValue(tenthsOf(value));
}

void OstrelAudio::on_channelMuteBtn_toggled(bool checked) {
    tdsp_audio_output_gain_set(g_currentChannel, ui->phaseBtn->isChecked(), ui->channelGainDSB->value(),
                               checked);
    ui->channelMuteBtn->setIcon(muteIcon(checked));
}

void OstrelAudio::on_channelVolumeHSlider_valueChanged(int value) {
    // The slider holds tenths, so 55 is sent and shown as 5.5 dB.
    tdsp_audio_output_gain_set(g_currentChannel, ui->phaseBtn->isChecked(), value / 10.0,
                               ui->channelMuteBtn->isChecked());
    const QSignalBlocker block(ui->channelGainDSB);
    ui->channelGainDSB->setValue(value / 10.0);
}

// A refused write leaves the panel as the user set it and the curve as it was.
int OstrelAudio::writeCrossover(bool highPass, int enable, int family, int freq, int slope) {
    const int ch = g_currentChannel;
    // The plot's crossover curve is only redrawn when the write returns 0, and the write's code is
    // passed back to the slope handlers.
    const int ret = writePanelXover(ch, highPass, enable, family, static_cast<float>(freq), slope);
    if (ret != 0)
        return ret;
    ui->eqPlot->sl_update_curv_xover(ch, highPass ? 1 : 0, enable, family, static_cast<float>(freq), slope);
    return 0;
}

// The high-pass corner never goes above the low-pass one, whether the
// low-pass filter is on or not.
void OstrelAudio::on_hFreqSpin_valueChanged(int value) {
    const int slope = ui->hOctCom->currentIndex();
    int freq = value;
    // Example: typing 500 while the low-pass corner is 300 sets the spin to 300 without re-running
    // this slot and writes 300.
    if (ui->lFreqSpin->value() < freq) {
        freq = ui->lFreqSpin->value();
        const QSignalBlocker block(ui->hFreqSpin);
        ui->hFreqSpin->setValue(freq);
    }
    writeCrossover(true, slope != kSlopeOff, ui->hTypeCom->currentIndex(), freq,
                   slope == kSlopeOff ? hpfSlope : slope);
}

void OstrelAudio::on_hTypeCom_currentIndexChanged(int index) {
    const int slope = ui->hOctCom->currentIndex();
    writeCrossover(true, slope != kSlopeOff, index, ui->hFreqSpin->value(),
                   slope == kSlopeOff ? hpfSlope : slope);
}

// OFF sends the remembered slope with the filter disabled, so that the next
// slope chosen starts from there.
void OstrelAudio::on_hOctCom_currentIndexChanged(int index) {
    // The slope is only remembered when the write succeeds with the filter on; choosing slope 3
    // and then OFF sends enable 0 with slope 3, and hpfSlope stays 3.
    const bool enable = index != kSlopeOff;
    if (writeCrossover(true, enable, ui->hTypeCom->currentIndex(), ui->hFreqSpin->value(),
                       enable ? index : hpfSlope) == 0 &&
        enable)
        hpfSlope = index;
}

void OstrelAudio::on_lFreqSpin_valueChanged(int value) {
    const int slope = ui->lOctCom->currentIndex();
    int freq = value;
    // The low-pass corner is clamped upward to the high-pass one, the mirror of the high-pass
    // handler: 200 typed against a 300 Hz high-pass becomes 300.
    if (freq < ui->hFreqSpin->value()) {
        freq = ui->hFreqSpin->value();
        const QSignalBlocker block(ui->lFreqSpin);
        ui->lFreqSpin->setValue(freq);
    }
    writeCrossover(false, slope != kSlopeOff, ui->lTypeCom->currentIndex(), freq,
                   slope == kSlopeOff ? lpfSlope : slope);
}

void OstrelAudio::on_lTypeCom_currentIndexChanged(int index) {
    const int slope = ui->lOctCom->currentIndex();
    writeCrossover(false, slope != kSlopeOff, index, ui->lFreqSpin->value(),
                   slope == kSlopeOff ? lpfSlope : slope);
}

void OstrelAudio::on_lOctCom_currentIndexChanged(int index) {
    const bool enable = index != kSlopeOff;
    // Same rule as the high-pass slope: lpfSlope changes only on a successful write with the
    // filter enabled.
    if (writeCrossover(false, enable, ui->lTypeCom->currentIndex(), ui->lFreqSpin->value(),
                       enable ? index : lpfSlope) == 0 &&
        enable)
        lpfSlope = index;
}

void OstrelAudio::showEqBypassLook(bool active) {
    // Blocked so that on_balanceBtn2_toggled, which opens the restore dialog, does not run;
    // eqActive always matches the button's checked state.
    const QSignalBlocker block(ui->balanceBtn2);
    ui->balanceBtn2->setChecked(active);
    ui->balanceBtn2->setText(active ? tr("直通均衡") : tr("恢复均衡"));
    ui->balanceBtn2->setStyleSheet(active ? QStringLiteral("QPushButton:checked { background-color: red; }")
                                          : QString());
    eqActive = active;
}

// Type 0 is the parametric equaliser, the button checked.
void OstrelAudio::showEqTypeLook(int type) {
    // Blocked so that on_balanceBtn1_toggled does not write the type again.
    const QSignalBlocker block(ui->balanceBtn1);
    ui->balanceBtn1->setChecked(type == 0);
    ui->balanceBtn1->setText(type ? tr("图示均衡") : tr("参量均衡"));
}

void OstrelAudio::redrawCurrentChannel(bool locked) {
    const int ch = g_currentChannel;
    // Removing before showChannel avoids drawing the current channel twice; the other curves are
    // redrawn afterwards.
    ui->eqPlot->removeChannelGraph(ch);
    ui->eqPlot->removeBqfItems(ch);
    ui->eqPlot->showChannel(ch, locked);
    ui->eqPlot->updateOtherCurves();
}

// Checked is the parametric equaliser. A refused type puts the button back.
void OstrelAudio::on_balanceBtn1_toggled(bool checked) {
    const int ch = g_currentChannel;
    const int type = checked ? 0 : 1;
    // When the type is refused, 1 - type restores the look of the type the button had before the
    // click.
    if (tdsp_audio_output_eq_set_type(ch, type) != 0) {
        showEqTypeLook(1 - type);
        return;
    }
    if (checked)
        ui->eqPlot->setGraphEqType(ch, 0);
    showEqTypeLook(type);
    redrawCurrentChannel(false);
    setEqWidgetsType(type);
    // The bypass look ends up active if any band column is enabled; the scan stops at the first
    // one, and an empty layout gives inactive.
    bool anyBand = false;
    for (int i = 0; i < ui->eqLay->count() && !anyBand; ++i)
        if (auto* column = qobject_cast<EqCtrlWidget*>(ui->eqLay->itemAt(i)->widget()))
            anyBand = column->bandEnabled;
    showEqBypassLook(anyBand);
}

// Whatever the click did to the button, it shows the equaliser's state
// until the question is answered.
void OstrelAudio::on_balanceBtn2_toggled(bool checked) {
    Q_UNUSED(checked);
    // The click has already flipped the button; this puts it back to eqActive, and the choice is
    // applied only through the dialog's signals.
    showEqBypassLook(eqActive);
    auto* dlg = new RestoreBalance;
    dlg->setMode(eqActive ? 1 : 0);
    if (eqActive) {
        // The connections have the dialog as their context and end when it is deleted; mode 1
        // offers the bypass, which disables the EQ and reloads the bands.
        connect(dlg, &RestoreBalance::restore_balance, dlg, [this] {
            showEqBypassLook(false);
            tdsp_audio_output_eq_set_enable(g_currentChannel, 0);
            ui->eqPlot->reloadBands(g_currentChannel, 1);
        });
    } else {
        connect(dlg, &RestoreBalance::eq_banlance, dlg, [this] {
            showEqBypassLook(true);
            // Nothing to restore on a flat equaliser.
            if (AppData::isPeqFlat()) {
                showEqBypassLook(false);
                return;
            }
            tdsp_audio_output_eq_set_enable(g_currentChannel, 1);
            ui->eqPlot->reloadBands(g_currentChannel, 0);
        });
    }
    dlg->exec();
}

// The work is done in on_balanceBtn2_toggled.
void OstrelAudio::on_balanceBtn2_clicked() {}

void OstrelAudio::on_balanceResetBtn_clicked() {
    auto* dlg = new ResetEqPassDlg;
    // After the reset, the bands are reloaded from the device rather than from the panel.
    connect(dlg, &ResetEqPassDlg::si_reset_eq, dlg, [this] {
        tdsp_audio_output_eq_reset(g_currentChannel);
        ui->eqPlot->reloadBqfFromDevice(g_currentChannel);
    });
    dlg->exec();
}

// Showing the channel on the plot also reports its EQ type and crossovers,
// which set the EQ-type button and the crossover panels.
void OstrelAudio::refreshChannel(int channel) {
    // The selected band column is cleared before switching channels; the plot shows the channel
    // locked when the data lock is set.
    if (EqCtrlWidget* column = findSelectedEqCtrlWidget())
        column->setSelected(false);
    selectChannel(channel);
    refreshGain(channel);
    ui->eqPlot->showChannel(channel, dataLocked != 0);
    if (ChannelLab* label = findChannelLab(channel))
        label->setCurrent(true);
}

void OstrelAudio::setEqWidgetsType(int type) {
    // Every band column in eqLay gets the same type.
    for (int i = 0; i < ui->eqLay->count(); ++i)
        if (auto* column = qobject_cast<EqCtrlWidget*>(ui->eqLay->itemAt(i)->widget()))
            column->setEqType(type);
}

EqCtrlWidget* OstrelAudio::findEqCtrlWidget(int band) {
    // Returns the first column whose bqfId matches, or nullptr.
    for (int i = 0; i < ui->eqLay->count(); ++i) {
        auto* column = qobject_cast<EqCtrlWidget*>(ui->eqLay->itemAt(i)->widget());
        if (column && column->bqfId == band)
            return column;
    }
    return nullptr;
}

EqCtrlWidget* OstrelAudio::findSelectedEqCtrlWidget() {
    // Returns the first selected column in layout order, or nullptr when none is selected.
    for (int i = 0; i < ui->eqLay->count(); ++i) {
        auto* column = qobject_cast<EqCtrlWidget*>(ui->eqLay->itemAt(i)->widget());
        if (column && column->selected)
            return column;
    }
    return nullptr;
}
