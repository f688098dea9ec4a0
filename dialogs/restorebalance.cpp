#include "restorebalance.h"

RestoreBalance::RestoreBalance(QWidget* parent) : QDialog(parent) {}

void RestoreBalance::setMode(int mode) {
    Q_UNUSED(mode);
}
