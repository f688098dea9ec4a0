/*
 * Takes a six-character password to lock the processor (any mode except 1) or unlock it (mode 1).
 * It applies the password, then reads the lock state back to confirm before emitting si_sure and
 * closing.
 */
#include "enterjmvalue.h"

#include <QKeyEvent>

#include "dialogs/nodevinfodlg.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "ui_enterjmvalue.h"

namespace {

constexpr int kPasswordLength = 6;

// Hands the password to the product API and wipes the copy; -2 when no
// processor took it.
int setLock(const QString& password, int enable) {
    QByteArray bytes = password.toLatin1();
    const int rc = tdsp_encryption_set(bytes.constData(), enable);
    // The Latin-1 copy is overwritten before it is released.
    bytes.fill('\0');
    return rc;
}

}  // namespace

EnterJmValue::EnterJmValue(QWidget* parent) : QDialog(parent), ui(new Ui::EnterJmValue) {
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Pressing Enter in the field does the same as the confirm button.
    connect(ui->lineEdit, &MyLineEdit::si_Enter, this, &EnterJmValue::on_pushButton_2_clicked);
}

EnterJmValue::~EnterJmValue() = default;

void EnterJmValue::setMode(int mode) {
    this->mode = mode;
    if (mode == 1) {
        ui->pushButton->setText(tr("清除数据"));
        setWindowTitle(tr("解密"));
    } else {
        ui->pushButton->setText(tr("取消"));
        setWindowTitle(tr("加密"));
    }
    ui->pushButton_2->setText(tr("确认"));
}

void EnterJmValue::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
}

void EnterJmValue::on_pushButton_clicked() {
    if (mode == 1)
        emit si_clearJm();
    close();
}

void EnterJmValue::on_pushButton_2_clicked() {
    MyLineEdit* field = ui->lineEdit;
    const QString text = field->text();
    const bool lock = mode != 1;
    // A message already showing in the field also counts as invalid input, so the message is shown
    // again instead of the password being applied.
    if (field->isShowingMessage() || text.size() != kPasswordLength) {
        field->showMessage(lock ? tr("请输入六位字符") : tr("密码错误"));
        return;
    }
    if (setLock(text, lock ? 1 : 0) == -2) {
        // The lock lives in the processor: without one nothing was locked.
        auto* notice = new NoDevInfoDlg;
        notice->exec();
        return;
    }
    // locked starts at the opposite of the wanted state, so if the read-back changes nothing, it
    // reports a failure.
    int locked = lock ? 0 : 1;
    tdsp_encryption_get(&locked);
    if (locked == (lock ? 1 : 0)) {
        emit si_sure();
        close();
        return;
    }
    field->showMessage(lock ? tr("加密失败") : tr("密码错误"));
}
