/*
 * A notice box that deletes itself when closed. setText and text write and read the message label,
 * and setTitle sets the window title.
 */
#include "nodevinfodlg.h"

#include "ui_nodevinfodlg.h"

NoDevInfoDlg::NoDevInfoDlg(QWidget* parent) : QDialog(parent), ui(new Ui::NoDevInfoDlgClass) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("提示"));
    // Fixed at 400 x 120 pixels; setText does not resize the box.
    setFixedSize(400, 120);
}

NoDevInfoDlg::~NoDevInfoDlg() = default;

void NoDevInfoDlg::setText(QString text) {
    ui->label->setText(text);
}

void NoDevInfoDlg::setTitle(QString title) {
    setWindowTitle(title);
}

QString NoDevInfoDlg::text() const {
    return ui->label->text();
}
