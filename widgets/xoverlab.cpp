#include "xoverlab.h"

XoverLab::XoverLab(QWidget* parent) : QLabel(parent) {}

void XoverLab::setLabelText(QString text) {
    setText(text);
}

void XoverLab::setSide(int side) {
    side_ = side;
    update();
}
