#include "widgets/delaydlg.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QVector>

#include "sonarith/product/car_audio/tdsp_output.h"
#include "ui_delaydlg.h"
#include "widgets/delaychildwidget.h"

DelayDlg::DelayDlg(QWidget* parent) : QDialog(parent), ui(new Ui::DelayDlg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("延时"));

    QGroupBox* boxes[] = {ui->channel1, ui->channel2, ui->channel3, ui->channel4, ui->channel5,
                          ui->channel6, ui->channel7, ui->channel8, ui->channel9, ui->channel10};
    for (int i = 0; i < 10; ++i) {
        // The application sheet takes every group box's border away.
        boxes[i]->setStyleSheet(QStringLiteral("QGroupBox{border:1px solid grey;}"));
        auto* row = new DelayChildWidget(boxes[i]);
        boxes[i]->layout()->addWidget(row);
        delayRows.append(row);
        row->setChannel(i);
        // Direct: the group moves before the changed row writes its own delay.
        connect(row, &DelayChildWidget::si_StepChange, this, &DelayDlg::applyGroupStep, Qt::DirectConnection);
    }
}

DelayDlg::~DelayDlg() {
    // A field that still has focus commits on losing it: let it do so while
    // the dialog is whole, and hear no row after that.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    for (DelayChildWidget* row : delayRows)
        disconnect(row, nullptr, this, nullptr);
}

void DelayDlg::sl_DalayReadData() {
    for (DelayChildWidget* row : delayRows)
        row->reloadFromDevice();
}

void DelayDlg::applyGroupStep(int iChannelID, int iStep) {
    int group = DelayChildWidget::delayGroupOf(iChannelID);
    if (group == 0)
        return;
    QVector<int> channels;
    QVector<float> seconds;
    QList<DelayChildWidget*> shifted;
    for (DelayChildWidget* row : delayRows) {
        int channel = row->channel();
        if (channel == iChannelID || !row->hasChannel() || DelayChildWidget::delayGroupOf(channel) != group)
            continue;
        row->shiftSteps(iStep);
        channels.append(channel);
        seconds.append(static_cast<float>(row->groupMs() / 1000));
        shifted.append(row);
    }
    if (tdsp_audio_output_delayGroup_set(channels.constData(), seconds.constData(), channels.size()) == 0)
        return;
    // Refused or failed: the members show the delays the cache still holds.
    for (DelayChildWidget* row : shifted) {
        float cached = 0.0f;
        if (tdsp_audio_output_delay_get(row->channel(), &cached) == 0)
            row->setDelaySeconds(cached);
    }
}

void DelayDlg::keyPressEvent(QKeyEvent* event) {
    // No default button and no reject: Escape closes, every other key stops here.
    if (event->key() == Qt::Key_Escape)
        close();
    event->accept();
}
