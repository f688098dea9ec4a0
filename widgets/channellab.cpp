#include "channellab.h"

#include "app/appdata.h"

namespace {
const char* const kNormalStyle = "QLabel{color: #dcdcdc;border:2px solid #dcdcdc}";
}

ChannelLab::ChannelLab(QWidget* parent) : QLabel(parent) {
    setStyleSheet(kNormalStyle);
}

void ChannelLab::setChannelId(int id) {
    channelId_ = id;
}

void ChannelLab::setCurrent(bool current) {
    if (pressed_)
        return;
    setStyleSheet(current ? QString("QLabel{color: %1;border:2px solid %1}")
                                .arg(AppData::channelColor(channelId_).name())
                          : QString(kNormalStyle));
}

void ChannelLab::clearPressed() {
    pressed_ = false;
    setStyleSheet(kNormalStyle);
    emit si_channelLab_pressed(channelId_, false);
}

void ChannelLab::mousePressEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    pressed_ = !pressed_;
    emit si_channelLab_pressed(channelId_, pressed_);
}
