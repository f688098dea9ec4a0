/*
 * Edits a preset name. The validator admits only ASCII letters, digits and code points
 * U+4E00..U+9FA5, and every text change re-applies the byte limit. Return or the confirm button
 * emits the text and closes the dialog, and closing deletes it.
 */
#include "renamedlg.h"

#include <QRegExpValidator>
#include <QSignalBlocker>

#include "ui_renamedlg.h"

namespace {

constexpr int kMaxGbkBytes = 20;

// An ideograph in this range weighs 2 in isValidSceneName; every other character weighs 1,
// including other CJK characters.
bool isIdeograph(QChar c) {
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

}  // namespace

RenameDlg::RenameDlg(QWidget* parent)
    : QDialog(parent),
      ui(new Ui::RenameDlgClass),
      // Zero or more, so that Return in an empty field confirms like the button.
      regExp_(QStringLiteral("[A-Za-z0-9\\x4E00-\\x9FA5]*"), Qt::CaseSensitive) {
    ui->setupUi(this);
    setWindowTitle(tr("重命名"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lineEdit->setValidator(new QRegExpValidator(regExp_, ui->lineEdit));
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &RenameDlg::applyLengthRule);
    connect(ui->lineEdit, &QLineEdit::returnPressed, this, &RenameDlg::sl_editFinished);
}

RenameDlg::~RenameDlg() = default;

void RenameDlg::setSceneName(const QString& scene_name) {
    const QSignalBlocker blocker(ui->lineEdit);
    ui->lineEdit->setText(scene_name);
}

// Ten ideographs give 20 bytes and pass, while ten ideographs plus one letter give 21 and fail. An
// empty name gives 0 and passes.
bool RenameDlg::isValidSceneName(const QString& name) {
    int bytes = 0;
    for (QChar c : name)
        bytes += isIdeograph(c) ? 2 : 1;
    return bytes <= kMaxGbkBytes;
}

// Too long: the text loses characters from its end, wherever the cursor is.
void RenameDlg::applyLengthRule() {
    const int cursor = ui->lineEdit->cursorPosition();
    QString text = ui->lineEdit->text();
    if (isValidSceneName(text))
        return;
    // Drops one character per pass until the name fits. The loop always ends, because the empty
    // string is valid.
    while (!isValidSceneName(text))
        text.chop(1);
    // Without the blocker, setText would emit textChanged and re-enter this slot.
    const QSignalBlocker blocker(ui->lineEdit);
    ui->lineEdit->setText(text);
    // Puts the cursor back where it was, since setText moves it to the end of the text.
    ui->lineEdit->setCursorPosition(cursor);
}

void RenameDlg::sl_editFinished() {
    emit si_eidtFinished(ui->lineEdit->text());
    close();
}

void RenameDlg::on_sureBtn_clicked() {
    sl_editFinished();
}

void RenameDlg::on_cancelBtn_clicked() {
    close();
}
