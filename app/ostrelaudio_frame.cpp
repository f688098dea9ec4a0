// Title bar, window moves, maximise and restore, and spin-box stepping.
#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QScreen>

#include "app/appdata.h"
#include "app/ostrelaudio.h"
#include "widgets/channelframe.h"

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
    else if (event->type() == QEvent::LanguageChange)
        retranslateTexts();
    QWidget::changeEvent(event);
}
