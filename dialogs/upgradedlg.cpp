#include "upgradedlg.h"

UpgradeDlg::UpgradeDlg(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void UpgradeDlg::setFirmwarePath(QString path) {
    Q_UNUSED(path);
}

bool UpgradeDlg::eventFilter(QObject* watched, QEvent* event) {
    return QDialog::eventFilter(watched, event);
}
