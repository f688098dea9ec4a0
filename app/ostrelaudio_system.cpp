// System-wide controls (main volume, sources, link button, sound effects,
// speaker roles), the data lock and the launchers of the settings dialogs.
#include <QAction>
#include <QActionGroup>
#include <QColor>
#include <QIcon>
#include <QLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "app/ostrelaudio.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/bootdefaultsourcedlg.h"
#include "dialogs/enterjmvalue.h"
#include "dialogs/factorysettingdlg.h"
#include "dialogs/inputvoldlg.h"
#include "dialogs/jmscreendlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/noisegatedlg.h"
#include "dialogs/poweron_offdlg.h"
#include "dialogs/powersavedlg.h"
#include "dialogs/reversesourcedlg.h"
#include "dialogs/srcattenuationdlg.h"
#include "shell/appdata.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "widgets/customeqplot.h"
#include "widgets/delaydlg.h"
#include "widgets/eqctrlwidget.h"
#include "widgets/matrixsettingdlg.h"

namespace {

constexpr int kTitleHeight = 64;
constexpr int kUsbIndex = 5;     // audioSourceCom
constexpr int kMixUsbIndex = 6;  // matrixSourceCom
const char* const kUnlinkedStyle = "background-color:#6a2a32;";

// BT, OPT, coaxial and USB share the digital path with every source but AUX and high level.
bool isDigitalMain(int index) {
    return index == 1 || (index >= 3 && index <= 5);
}

bool isDigitalMix(int index) {
    return index == 2 || (index >= 4 && index <= 6);
}

}  // namespace

// An empty title keeps the box's own.
void OstrelAudio::showNotice(const QString& title, const QString& text, QWidget* parent) {
    auto* box = new NoDevInfoDlg(parent);
    if (!title.isEmpty())
        box->setTitle(title);
    box->setText(text);
    box->exec();
}

// ---------------------------------------------------------------------------
// Data lock

bool OstrelAudio::checkDataLocked() {
    if (dataLocked == 0)
        return true;
    showNotice(tr("提示"), AppData::errorText(-14));
    return false;
}

void OstrelAudio::showLockScreen() {
    lockScreen->showAt(x(), y() + kTitleHeight, width(), height() - kTitleHeight);
    sl_channelFrame_pressed(g_currentChannel);
    for (int id = 0; id < 16; ++id)
        if (ChannelLab* label = findChannelLab(id))
            label->clearPressed();
    for (int band = 0; band < 31; ++band)
        if (EqCtrlWidget* column = findEqCtrlWidget(band))
            column->setBqfValues(0, g_currentChannel, band, 0, 0, 0, 0, 0);
}

// The overlay is a window of its own: it follows every move and resize of
// the window while it is shown.
void OstrelAudio::placeLockScreen() {
    if (lockScreen && lockScreen->isVisible())
        lockScreen->showAt(x(), y() + kTitleHeight, width(), height() - kTitleHeight);
}

void OstrelAudio::sl_JMValue_show() {
    auto* dlg = new EnterJmValue;
    dlg->setMode(dataLocked);
    connect(dlg, &EnterJmValue::si_sure, this, [this] {
        if (dataLocked) {
            dataLocked = 0;
            optJmAct->setText(tr("加密"));
            lockScreen->hide();
            sl_channelFrame_pressed(g_currentChannel);
        } else {
            dataLocked = 1;
            optJmAct->setText(tr("解密"));
            showLockScreen();
        }
    });
    // The dialog closes right after asking; the reset runs once it is gone.
    bool clear = false;
    connect(dlg, &EnterJmValue::si_clearJm, this, [&clear] { clear = true; });
    dlg->exec();
    if (clear && g_deviceConnected)
        runFactoryReset();
}

// ---------------------------------------------------------------------------
// Factory reset

void OstrelAudio::sl_reset_show() {
    if (!g_deviceConnected) {
        showNotice(QString(), tr("未连接到设备！"));
        return;
    }
    QPointer<FactorySettingDlg> confirm = new FactorySettingDlg;
    bool sure = false;
    // The worker is asked only once the progress dialog listens to it.
    connect(confirm, &FactorySettingDlg::si_sure, this, [&sure, confirm] {
        sure = true;
        if (confirm) {
            confirm->close();
            confirm->deleteLater();
        }
    });
    confirm->exec();
    if (sure)
        runFactoryReset();
}

// The progress dialog is connected before the worker is asked, so a quick
// refusal still reaches it.
void OstrelAudio::runFactoryReset() {
    QPointer<LinkProcessDlg> dlg = new LinkProcessDlg;
    dlg->start(6);
    connect(worker, &MsgWorker::si_process_error, dlg, &LinkProcessDlg::sl_error);
    connect(worker, &MsgWorker::si_process_start, dlg, &LinkProcessDlg::sl_query_start);
    bool ended = false;
    int code = 0;
    connect(dlg, &LinkProcessDlg::si_factory_reset_ret, this, [&ended, &code, dlg](int ret) {
        ended = true;
        code = ret;
        if (dlg)
            dlg->close();
    });
    emit si_factory_reset();
    dlg->exec();
    // Left by a quit of the event loop without a result: the handler must not outlive the locals.
    delete dlg.data();
    if (!ended)
        return;
    if (code == TDSP_PROCESS_DONE) {
        sl_tdsp_dev_link_ret(1);
        refreshSpeakerPhase();
        return;
    }
    showNotice(tr("错误提示"), AppData::errorText(code));
}

// ---------------------------------------------------------------------------
// Dialog launchers

void OstrelAudio::sl_noisegate_show() {
    (new NoisegateDlg)->exec();
}

void OstrelAudio::sl_inputVol_show() {
    (new InputVolDlg)->exec();
}

void OstrelAudio::sl_boot_default_rs_show() {
    (new BootDefaultSourceDlg)->exec();
}

void OstrelAudio::sl_master_attenution_show() {
    (new SRCattenuationDlg)->exec();
}

void OstrelAudio::sl_on_off_show() {
    (new PowerOn_OffDlg(this))->exec();
}

void OstrelAudio::sl_powersave_show() {
    (new PowerSaveDlg(this))->exec();
}

void OstrelAudio::sl_reverSource_show() {
    (new ReverseSourceDlg(this))->exec();
}

void OstrelAudio::sl_about_show() {
    (new AboutDlg)->exec();
}

// Centred on the window at the size its layout asks for, then shown
// window-modal without waiting.
void OstrelAudio::showCentred(QWidget* editor) {
    const QSize size = editor->layout() ? editor->layout()->sizeHint() : editor->sizeHint();
    const QRect area = geometry();
    editor->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
    editor->setWindowModality(Qt::WindowModal);
    editor->show();
}

void OstrelAudio::on_DelayBtn_clicked() {
    if (!checkDataLocked())
        return;
    auto* dlg = new DelayDlg(this);
    connect(this, &OstrelAudio::si_DalayReadData, dlg, &DelayDlg::sl_DalayReadData);
    showCentred(dlg);
}

void OstrelAudio::on_matrixBtn_clicked() {
    if (!checkDataLocked())
        return;
    auto* dlg = new MatrixSettingDlg(this);
    // Queued: the window takes the processor's input source only after the
    // signal, and the editor needs it to pick its rows.
    connect(this, &OstrelAudio::si_DalayReadData, dlg, &MatrixSettingDlg::sl_matrixReadData,
            Qt::QueuedConnection);
    showCentred(dlg);
}

// ---------------------------------------------------------------------------
// Sound effects, reverse gear, vocal enhancement

// A refused setter keeps the product API's cache: what it reports again is
// what the processor holds.
void OstrelAudio::applyMusicEffect(int effect) {
    tdsp_audio_music_effect_set(effect);
    int now = effect;
    if (tdsp_audio_music_effect_get(&now) == 0 && now != effect)
        refreshMusicEffect();
    redrawCurrentChannel(false);
}

void OstrelAudio::sl_normal() {
    applyMusicEffect(0);
}

void OstrelAudio::sl_bass() {
    applyMusicEffect(1);
}

void OstrelAudio::sl_classic() {
    applyMusicEffect(2);
}

void OstrelAudio::sl_jazz() {
    applyMusicEffect(3);
}

void OstrelAudio::sl_pop() {
    applyMusicEffect(4);
}

void OstrelAudio::sl_rock() {
    applyMusicEffect(5);
}

void OstrelAudio::onCarbackChosen(int value) {
    tdsp_carback_set(0, value);
    int type = 0;
    int now = value;
    if (tdsp_carback_get(&type, &now) != 0 || now == value)
        return;
    showCarbackVolume(now);
}

// A check emits no triggered, so nothing is written; the group moves the mark.
void OstrelAudio::showCarbackVolume(int volume) {
    const int volumes[] = {25, 33, 50, 75};
    int item = 0;
    for (int i = 0; i < 4; ++i)
        if (volume == volumes[i])
            item = i + 1;
    carbackActs.at(item)->setChecked(true);
}

void OstrelAudio::onVoiceChosen(int level) {
    tdsp_voiceEnhance_set(level);
    int now = level;
    if (tdsp_voiceEnhance_get(&now) != 0 || now == level)
        return;
    showVoiceLevel(now);
}

// A level outside 0..10 shows no item checked.
void OstrelAudio::showVoiceLevel(int level) {
    if (level >= 0 && level <= 10)
        voiceActs.at(level)->setChecked(true);
    else if (QAction* checked = voiceGroup->checkedAction())
        checked->setChecked(false);
}

// ---------------------------------------------------------------------------
// Speaker roles

// Every strip and the car picture from the roles the product API holds.
void OstrelAudio::reapplyRoles() {
    QList<int> positions;
    QList<int> kinds;
    AppData::dumpChannelSpeakers(positions, kinds);
    for (int ch = 0; ch < ui->channelGridLay->count(); ++ch)
        if (ChannelFrame* strip = findChannelFrame(ch))
            strip->applyRoleTable(positions, kinds);
    ui->channelWidget->clearSpeakers();
    ui->channelWidget->setUsedSpeakers(positions, kinds);
    ui->channelWidget->showChannelSpeaker(g_currentChannel);
}

void OstrelAudio::sl_exclusive_channel_type_change(int indexType, int speakerType, int selected) {
    for (int ch = 0; ch < ui->channelGridLay->count(); ++ch)
        if (ch != g_currentChannel)
            if (ChannelFrame* strip = findChannelFrame(ch))
                strip->updateConflictingRoles(indexType, speakerType, selected);
    if (selected) {
        if (tdsp_audio_output_speaker_set(g_currentChannel, indexType, speakerType) < 0) {
            // The other strips have blocked the refused role and freed the old one.
            reapplyRoles();
            return;
        }
        // The role brings its default crossovers.
        ui->eqPlot->updateXoverFromDevice(g_currentChannel, 0);
        ui->eqPlot->updateXoverFromDevice(g_currentChannel, 1);
    }
    ui->channelWidget->setSpeakerUsed(indexType, speakerType, selected != 0);

    showSpeakerPhase(speakerType);
}

// ---------------------------------------------------------------------------
// Main volume

void OstrelAudio::on_totalVolumeDSB_valueChanged(double value) {
    if (ui->totalVolumeDSB->text() == QLatin1String("-0.0dB")) {
        const QSignalBlocker block(ui->totalVolumeDSB);
        ui->totalVolumeDSB->setValue(0);
    }
    {
        const QSignalBlocker block(ui->totalVlumeHSlider);
        ui->totalVlumeHSlider->setValue(int(value * 10));
    }
    writeMainVolume(float(value), ui->totalMuteBtn->isChecked() ? 1 : 0);
}

void OstrelAudio::on_totalVlumeHSlider_valueChanged(int value) {
    {
        const QSignalBlocker block(ui->totalVolumeDSB);
        ui->totalVolumeDSB->setValue(value / 10.0);
    }
    writeMainVolume(float(value / 10.0), ui->totalMuteBtn->isChecked() ? 1 : 0);
}

void OstrelAudio::on_totalMuteBtn_toggled(bool checked) {
    ui->totalMuteBtn->setIcon(muteIcon(checked));
    writeMainVolume(float(ui->totalVolumeDSB->value()), checked ? 1 : 0);
}

// A refused setting keeps the product API's cache: the controls show what it reports.
void OstrelAudio::writeMainVolume(float db, int mute) {
    tdsp_dev_sys_set_main_volume(db, mute);
    float heldDb = 0.0f;
    int heldMute = mute;
    if (tdsp_dev_sys_get_main_volume(&heldDb, &heldMute) == 0 && (heldDb != db || heldMute != mute))
        refreshMainVolume();
}

// ---------------------------------------------------------------------------
// Sources

void OstrelAudio::on_audioSourceCom_currentIndexChanged(int index) {
    if (index < 0 || index > kUsbIndex)
        return;
    if (index == kUsbIndex && tdsp_get_udisk() == 0) {
        if (!errorBox->isVisible() && !linkErrorBox->isVisible())
            showNotice(QString(), tr("未检测到USB"));
        // Not blocked: the previous source goes through this slot again.
        ui->audioSourceCom->setCurrentIndex(mainSourceIndex);
        return;
    }
    tdsp_dev_sys_set_input_source(index + 1);
    int source = index + 1;
    if (tdsp_dev_sys_get_input_source(&source) == 0 && source != index + 1) {
        // Refused: the processor's source again; index, mix items and g_inputSource stay.
        const QSignalBlocker block(ui->audioSourceCom);
        ui->audioSourceCom->setCurrentIndex(source >= 1 && source <= 6 ? source - 1 : mainSourceIndex);
        return;
    }
    mainSourceIndex = index;
    const int mix = ui->matrixSourceCom->currentIndex();
    const bool excluded = isDigitalMain(index) ? isDigitalMix(mix) : mix == index + 1;
    if (excluded) {
        // Shown only: mixSourceIndex keeps the processor's value and nothing is sent.
        const QSignalBlocker block(ui->matrixSourceCom);
        ui->matrixSourceCom->setCurrentIndex(0);
    }
    updateMixSourceItems(index);
    AppData::setMatrixSource(index + 1);
}

void OstrelAudio::on_matrixSourceCom_currentIndexChanged(int index) {
    if (index < 0 || index > kMixUsbIndex)
        return;
    if (index == kMixUsbIndex && tdsp_get_udisk() == 0) {
        showNotice(QString(), tr("未检测到USB"));
        ui->matrixSourceCom->setCurrentIndex(mixSourceIndex);
        return;
    }
    tdsp_dev_sys_set_mix_source(index);
    int mix = index;
    if (tdsp_dev_sys_get_mix_source(&mix) == 0 && mix != index) {
        const QSignalBlocker block(ui->matrixSourceCom);
        ui->matrixSourceCom->setCurrentIndex(mix >= 0 && mix <= 6 ? mix : mixSourceIndex);
        return;
    }
    mixSourceIndex = index;
}

void OstrelAudio::updateMixSourceItems(int index) {
    const QSignalBlocker block(ui->matrixSourceCom);
    QComboBox* mix = ui->matrixSourceCom;
    const QVariant enabled = int(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int i = 0; i < mix->count(); ++i) {
        mix->setItemData(i, enabled, Qt::UserRole - 1);
        mix->setItemData(i, QColor(Qt::white), Qt::ForegroundRole);
    }
    auto grey = [mix](int i) {
        if (i < 0 || i >= mix->count())
            return;
        mix->setItemData(i, 0, Qt::UserRole - 1);
        mix->setItemData(i, QColor(Qt::darkGray), Qt::ForegroundRole);
    };
    if (isDigitalMain(index)) {
        for (int i : {2, 4, 5, 6})
            grey(i);
        return;
    }
    const QString same = ui->audioSourceCom->itemText(index);
    for (int i = 0; i < mix->count(); ++i) {
        if (mix->itemText(i) == same) {
            grey(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Link button

void OstrelAudio::on_linkBtn_clicked() {
    if (!g_deviceConnected) {
        sl_open_hid();
        return;
    }
    // The good-bye goes on the worker, behind anything it still sends; the
    // reader closes the handle after it.
    endLinkAttempt();
}
