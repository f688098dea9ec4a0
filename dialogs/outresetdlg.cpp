/*
 * Speaker-role reset. Clear and default each call the product API, emit si_out_reset with 0 or 1,
 * and close. Cancel only closes.
 */
#include "outresetdlg.h"

#include "dialogs/smalldialog.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "ui_outresetdlg.h"

OutResetDlg::OutResetDlg(QWidget* parent) : QDialog(parent), ui(new Ui::OutResetDlgClass) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("重置输出"));
    connect(ui->clearBtn, &QPushButton::clicked, this, &OutResetDlg::sl_clearBtn_cliked);
    connect(ui->defaultBtn, &QPushButton::clicked, this, &OutResetDlg::sl_defaultBtn_cliked);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &OutResetDlg::sl_cancelBtn_cliked);
}

OutResetDlg::~OutResetDlg() = default;

// The result is not looked at: the caller re-reads the roles either way.
void OutResetDlg::sl_clearBtn_cliked() {
    tdsp_audio_output_speaker_clear();
    emit si_out_reset(0);
    close();
}

// Same order as clear: the API call, then the signal, then close.
void OutResetDlg::sl_defaultBtn_cliked() {
    tdsp_audio_output_speaker_reset();
    emit si_out_reset(1);
    close();
}

// Cancel emits nothing, so a caller sees only the close.
void OutResetDlg::sl_cancelBtn_cliked() {
    close();
}
