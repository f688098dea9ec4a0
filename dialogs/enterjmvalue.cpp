#include "enterjmvalue.h"

EnterJmValue::EnterJmValue(QWidget* parent) : QDialog(parent) {}

void EnterJmValue::setMode(int mode) {
    Q_UNUSED(mode);
}
