/*
 * Asks before a factory reset. The confirm button emits si_factory_reset and then si_sure, and
 * leaves the dialog open. Cancel emits si_cancel and then closes it.
 */
#include "factorysettingdlg.h"

#include "dialogs/smalldialog.h"
#include "ui_factorysettingdlg.h"

FactorySettingDlg::FactorySettingDlg(QWidget* parent) : QDialog(parent), ui(new Ui::FactorySettingDlgClass) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("恢复出厂设置"));
    connect(ui->sureBtn, &QPushButton::clicked, this, &FactorySettingDlg::sl_sureBtn_cliked);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &FactorySettingDlg::sl_cancelBtn_cliked);
}

FactorySettingDlg::~FactorySettingDlg() = default;

// si_factory_reset always goes out before si_sure, so a receiver of si_sure runs after the reset
// request has been sent.
void FactorySettingDlg::sl_sureBtn_cliked() {
    emit si_factory_reset();
    emit si_sure();
}

void FactorySettingDlg::sl_cancelBtn_cliked() {
    emit si_cancel();
    close();
}
