/*
 * A masked password field that remembers the last real input. Every text change that is not one of
 * the three messages is stored, so showMessage can replace the text and restoreInput can bring the
 * stored input back, masked and editable.
 */
#include "mylineedit.h"

#include <QKeyEvent>
#include <QRegExpValidator>

MyLineEdit::MyLineEdit(QWidget* parent)
    : QLineEdit(parent), regExp_(QStringLiteral("^[A-Za-z0-9]{0,6}$"), Qt::CaseSensitive) {
    // The validator accepts zero to six ASCII letters or digits. It does not check text set
    // through setText, so showMessage can show messages outside that pattern.
    setValidator(new QRegExpValidator(regExp_, this));
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!isMessage(text))
            lastInput_ = text;
    });
}

bool MyLineEdit::isMessage(const QString& text) const {
    // The two without a translation read the same in every language.
    return text == tr("密码错误") || text == QStringLiteral("请输入六位字符") ||
           text == QStringLiteral("加密失败");
}

bool MyLineEdit::isShowingMessage() const {
    return isReadOnly() && isMessage(text());
}

void MyLineEdit::showMessage(const QString& message) {
    setEchoMode(QLineEdit::Normal);
    setText(message);
    setReadOnly(true);
}

void MyLineEdit::restoreInput() {
    setText(lastInput_);
    setEchoMode(QLineEdit::Password);
    setReadOnly(false);
}

void MyLineEdit::mousePressEvent(QMouseEvent* event) {
    // The check uses isMessage, not isShowingMessage, so a message is cleared on click even if the
    // field is not read-only.
    if (isMessage(text()))
        restoreInput();
    QLineEdit::mousePressEvent(event);
}

void MyLineEdit::keyPressEvent(QKeyEvent* event) {
    // si_Enter is emitted before the base class handles the key, so QLineEdit still gets Return or
    // Enter as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit si_Enter();
    QLineEdit::keyPressEvent(event);
}
