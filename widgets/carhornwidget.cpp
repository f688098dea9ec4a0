#include "carhornwidget.h"

CarHornWidget::CarHornWidget(QWidget* parent) : QWidget(parent) {}

void CarHornWidget::clearSpeakers() {}

void CarHornWidget::setUsedSpeakers(QList<int> positions, QList<int> kinds) {
    Q_UNUSED(positions);
    Q_UNUSED(kinds);
}

void CarHornWidget::setSpeakerUsed(int position, int kind, bool used) {
    Q_UNUSED(position);
    Q_UNUSED(kind);
    Q_UNUSED(used);
}

void CarHornWidget::showChannelSpeaker(int channel) {
    Q_UNUSED(channel);
}
