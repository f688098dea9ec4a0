/*
 * On confirm it emits si_reset_eq and then closes; cancel only closes. setUpSmallDialog makes
 * either close delete the dialog.
 */
#include "reseteqpassdlg.h"

#include "dialogs/smalldialog.h"
#include "ui_reseteqpassdlg.h"

ResetEqPassDlg::ResetEqPassDlg(QWidget* parent) : QDialog(parent), ui(new Ui::ResetEqPassDlgClass) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("提示"));
}

ResetEqPassDlg::~ResetEqPassDlg() = default;

void ResetEqPassDlg::on_sureBtn_clicked() {
    emit si_reset_eq();
    close();
}

void ResetEqPassDlg::on_cancelBtn_clicked() {
    close();
}
