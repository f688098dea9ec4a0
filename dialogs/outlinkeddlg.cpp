#include "outlinkeddlg.h"

#include "ui_outlinkeddlg.h"

OutLinkedDlg::OutLinkedDlg(QWidget* parent) : QDialog(parent), ui(new Ui::OutLinkedDlgClass) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("输出联调"));
    setFixedSize(300, 120);
    // Not deleted on close, but a title-bar close has no answer that would
    // remove it: released here.
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
}

OutLinkedDlg::~OutLinkedDlg() = default;

void OutLinkedDlg::on_sureBtn_clicked() {
    emit si_sure(ui->r2lBtn->isChecked() ? 2 : 1);
}

void OutLinkedDlg::on_cancelBtn_clicked() {
    emit si_cancel();
}
