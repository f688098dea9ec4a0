// The password field of the data lock: at most six ASCII letters or digits,
// masked. It can show a message in the clear instead; a click on the message
// brings back the masked input.
#ifndef DIALOGS_MYLINEEDIT_H
#define DIALOGS_MYLINEEDIT_H

#include <QLineEdit>
#include <QRegExp>

class MyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget* parent = nullptr);

    // Shown in normal echo and read-only until the field is clicked; the
    // input typed before is kept.
    void showMessage(const QString& message);
    // One of the three messages is in the field.
    bool isShowingMessage() const;

signals:
    void si_Enter();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isMessage(const QString& text) const;
    void restoreInput();

    QString lastInput_;
    QRegExp regExp_;
};

#endif
