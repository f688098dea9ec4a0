#include "reseteqpassdlg.h"

#include "ui_reseteqpassdlg.h"

ResetEqPassDlg::ResetEqPassDlg(QWidget* parent) : QDialog(parent), ui(new Ui::ResetEqPassDlgClass) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("提示"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(300, 120);
}

ResetEqPassDlg::~ResetEqPassDlg() = default;

void ResetEqPassDlg::on_sureBtn_clicked() {
    emit si_reset_eq();
    close();
}

void ResetEqPassDlg::on_cancelBtn_clicked() {
    close();
}
