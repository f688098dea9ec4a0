/*
 * Shows the car image with one HornLab per speaker place and keeps each label's used and
 * highlighted state in step with the channel roles. Roles are position and kind codes; labelFor
 * maps a pair to its label, and several pairs may share one label. The used state comes from role
 * lists or single changes. The red highlight comes from the product API's stored role of
 * g_currentChannel, or of a channel passed in, plus jointChannel. A press on a label is passed on
 * through si_peaker_select and highlighted at once.
 */
#include "widgets/carhornwidget.h"

#include <QPainter>
#include <QPixmap>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "ui_carhornwidget.h"
#include "widgets/hornlab.h"

namespace {

// Prefix of every icon path, a Qt resource location.
const QString kIconPath = QStringLiteral(":/OstrelAudio/resources/icon/");

}  // namespace

CarHornWidget::CarHornWidget(QWidget* parent) : QWidget(parent), ui(new Ui::CarHornWidgetClass) {
    ui->setupUi(this);
    struct Equip {
        HornLab* label;
        const char* set;
        int vertical;
    };
    // Each entry names a label, the icon set it draws from and its vertical flag; set "left" gives
    // left_horn.png, left_hover_horn.png and left_check_horn.png.
    const Equip equip[] = {
        {ui->fl_tweeterLab, "left_high", 1},
        {ui->fl_mid_tweeterLab, "left", 1},
        {ui->fl_mid_mtLab, "left", 1},
        {ui->fl_mid_wooferLab, "left", 1},
        {ui->fl_mf_woofer_fullLab, "left", 1},
        {ui->fr_tweeterLab, "right_high", 1},
        {ui->fr_mid_tweeterLab, "right", 1},
        {ui->fr_mid_mtLab, "right", 1},
        {ui->fr_mid_wooferLab, "right", 1},
        {ui->fr_woofer_mf_fullLab, "right", 1},
        {ui->fc_tweeterLab, "top_high", 0},
        {ui->fc_midLab, "top", 0},
        {ui->fc_wooferLab, "top", 0},
        {ui->rl_tweeterLab, "left_high", 1},
        {ui->rl_mid_mtLab, "left", 1},
        {ui->rl_mid_wooferLab, "left", 1},
        {ui->rl_woofer_mf_fullLab, "left", 1},
        {ui->rr_tweeterLab, "right_high", 1},
        {ui->rr_mid_mtLab, "right", 1},
        {ui->rr_mid_wooferLab, "right", 1},
        {ui->rr_woofer_mf_fullLab, "right", 1},
        {ui->l_surrLab, "left", 1},
        {ui->r_surrLab, "right", 1},
        {ui->l_subwfLab, "left_bottom", 1},
        {ui->r_subwfLab, "right_bottom", 1},
        {ui->subwfLab, "bottom", 1},
        {ui->rc_midLab, "bottom", 0},
        {ui->rc_tweeterLab, "bottom_high", 0},
    };
    for (const Equip& e : equip) {
        const QString set = QString::fromLatin1(e.set);
        e.label->normalPixmap = QPixmap(kIconPath + set + QStringLiteral("_horn.png"));
        e.label->hoverPixmap = QPixmap(kIconPath + set + QStringLiteral("_hover_horn.png"));
        e.label->highlightPixmap = QPixmap(kIconPath + set + QStringLiteral("_check_horn.png"));
        e.label->vertical = e.vertical;
        // Every label starts unused and connected to the same press slot.
        e.label->setUsed(false);
        connect(e.label, &HornLab::si_speakerLab_pressed, this, &CarHornWidget::sl_hornlab_pressed);
    }
    jointChannel = -1;
}

CarHornWidget::~CarHornWidget() = default;

QList<HornLab*> CarHornWidget::labels() const {
    // Only labels parented directly to this widget are cleared or re-highlighted.
    return findChildren<HornLab*>(QString(), Qt::FindDirectChildrenOnly);
}

HornLab* CarHornWidget::labelFor(int indexType, int speakerType) const {
    // Surround positions 7 and 8 map to their label whatever the kind.
    if (indexType == 7)
        return ui->l_surrLab;
    if (indexType == 8)
        return ui->r_surrLab;
    // Outside positions 1..6 or kinds 0..6 there is no label.
    if (indexType < 1 || indexType > 6 || speakerType < 0 || speakerType > 6)
        return nullptr;
    // Rows are positions 1..6, columns kinds 0..6; a null cell is a role with no place. Kind 0 and
    // kind 2 on a front side share one label, so labelFor(1, 0) and labelFor(1, 2) both give
    // fl_mid_mtLab.
    HornLab* const table[6][7] = {
        {ui->fl_mid_mtLab, ui->fl_tweeterLab, ui->fl_mid_mtLab, ui->fl_mf_woofer_fullLab,
         ui->fl_mid_tweeterLab, ui->fl_mid_wooferLab, nullptr},
        {ui->fr_mid_mtLab, ui->fr_tweeterLab, ui->fr_mid_mtLab, ui->fr_woofer_mf_fullLab,
         ui->fr_mid_tweeterLab, ui->fr_mid_wooferLab, nullptr},
        {ui->rl_mid_mtLab, ui->rl_tweeterLab, ui->rl_mid_mtLab, ui->rl_woofer_mf_fullLab, ui->rl_mid_mtLab,
         ui->rl_mid_wooferLab, ui->l_subwfLab},
        {ui->rr_mid_mtLab, ui->rr_tweeterLab, ui->rr_mid_mtLab, ui->rr_woofer_mf_fullLab, ui->rr_mid_mtLab,
         ui->rr_mid_wooferLab, ui->r_subwfLab},
        {ui->fc_midLab, ui->fc_tweeterLab, ui->fc_midLab, ui->fc_wooferLab, nullptr, nullptr, nullptr},
        {nullptr, ui->rc_tweeterLab, ui->rc_midLab, nullptr, nullptr, nullptr, ui->subwfLab},
    };
    return table[indexType - 1][speakerType];
}

void CarHornWidget::clearSpeakers() {
    for (HornLab* label : labels())
        label->setUsed(false);
}

void CarHornWidget::highlightCurrentChannel() {
    int position = 0;
    int kind = 0;
    // A non-zero return means no stored role, and the highlights stay as they are.
    if (tdsp_audio_output_speaker_get(g_currentChannel, &position, &kind) == 0)
        highlightSpeaker(position, kind);
}

void CarHornWidget::setUsedSpeakers(QList<int> indexTypes, QList<int> speakerTypes) {
    for (int i = 0; i < indexTypes.size(); ++i) {
        // Position 0 holds no role and leaves the labels alone.
        if (indexTypes[i] == 0)
            continue;
        // A short list of kinds: the missing ones count as full range.
        const int kind = speakerTypes.value(i, 0);
        HornLab* label = labelFor(indexTypes[i], kind);
        if (!label)
            continue;
        label->setUsed(true);
        label->index = indexTypes[i];
        label->speaker = kind;
        // The current channel's highlight is redone after each entry is set.
        highlightCurrentChannel();
    }
}

void CarHornWidget::setSpeakerUsed(int indexType, int speakerType, bool used) {
    HornLab* label = indexType == 0 ? nullptr : labelFor(indexType, speakerType);
    if (!label)
        return;
    // A released label ends with index and speaker -1 unless another channel still maps to it.
    int index = used ? indexType : -1;
    int speaker = used ? speakerType : -1;
    if (!used) {
        // A label shared by several roles stays while another channel still
        // holds one of them; the current channel is the one letting go.
        const int n = AppData::mainChannelCount();
        for (int i = 0; i < n && !used; ++i) {
            int position = 0;
            int kind = 0;
            if (i == g_currentChannel || tdsp_audio_output_speaker_get(i, &position, &kind) != 0)
                continue;
            if (position != 0 && labelFor(position, kind) == label) {
                used = true;
                index = position;
                speaker = kind;
            }
        }
    }
    label->setUsed(used);
    label->index = index;
    label->speaker = speaker;
    highlightCurrentChannel();
}

void CarHornWidget::showChannelSpeaker(int channel) {
    int position = 0;
    int kind = 0;
    if (tdsp_audio_output_speaker_get(channel, &position, &kind) == 0)
        highlightSpeaker(position, kind);
}

void CarHornWidget::highlightSpeaker(int indexType, int speakerType) {
    // All highlights are cleared first, so at most the given role's label and the joint channel's
    // label end up red.
    for (HornLab* label : labels()) {
        label->highlighted = false;
        label->refreshPixmap();
    }
    if (HornLab* label = labelFor(indexType, speakerType)) {
        label->highlighted = true;
        label->refreshPixmap();
    }
    if (jointChannel == -1)
        return;
    int position = 0;
    int kind = 0;
    if (tdsp_audio_output_speaker_get(jointChannel, &position, &kind) != 0)
        return;
    if (HornLab* label = labelFor(position, kind)) {
        label->highlighted = true;
        label->refreshPixmap();
    }
}

void CarHornWidget::sl_hornlab_pressed(int idx, int type) {
    // The request goes out before the local highlight, which does not wait for an answer.
    emit si_peaker_select(idx, type);
    highlightSpeaker(idx, type);
}

void CarHornWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The image is loaded on every paint and stretched to the full widget, so its aspect ratio
    // follows the widget.
    const QPixmap car(kIconPath + QStringLiteral("car.png"));
    painter.drawPixmap(QRect(0, 0, width(), height()), car, car.rect());
}

void CarHornWidget::resizeEvent(QResizeEvent*) {
    // A resize repaints so the stretched image fills the new size.
    update();
}
