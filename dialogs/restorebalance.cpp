/*
 * setMode picks both the prompt and the signal the confirm button emits. A non-zero mode emits
 * restore_balance and zero emits eq_banlance. Either button then closes the dialog.
 */
#include "restorebalance.h"

#include "dialogs/smalldialog.h"
#include "ui_restorebalance.h"

RestoreBalance::RestoreBalance(QWidget* parent) : QDialog(parent), ui(new Ui::RestoreBalanceClass) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("提示"));
}

RestoreBalance::~RestoreBalance() = default;

void RestoreBalance::setMode(int mode) {
    this->mode = mode;
    ui->Tips->setText(mode ? tr("是否改为直通均衡") : tr("是否改为恢复均衡"));
}

void RestoreBalance::on_Confirm_clicked() {
    if (mode)
        emit restore_balance();
    else
        emit eq_banlance();
    close();
}

void RestoreBalance::on_Cancer_clicked() {
    close();
}
