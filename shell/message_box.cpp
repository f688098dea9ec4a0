/*
 * Sends every message box and file dialog through a one-shot seam. A value stored by setNextAnswer
 * or setNextFileName is returned by the next call without showing anything. It is then cleared,
 * and the title and text, or the folder, are recorded for the test to read. Without a stored
 * value, the real Qt modal runs. The state lives in file-static variables with no lock.
 */
#include "shell/message_box.h"

#include <optional>

namespace {

// GUI thread only, like the dialogs themselves.
std::optional<MessageBox::Button> g_nextAnswer;
QString g_lastTitle;
QString g_lastText;
std::optional<QString> g_nextFileName;
QString g_lastDir;

}  // namespace

MessageBox::Button MessageBox::show(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                    const QString& text, Buttons buttons, Button defaultButton) {
    // The stored answer is reset before returning, so only one box is answered and the next one
    // shows normally. Title and text are recorded only on this path; a real box leaves lastTitle
    // and lastText as they were.
    if (g_nextAnswer) {
        Button answer = *g_nextAnswer;
        g_nextAnswer.reset();
        g_lastTitle = title;
        g_lastText = text;
        return answer;
    }
    // exec returns the pressed standard button as an int, which is cast back to Button.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<Button>(box.exec());
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                           Buttons buttons, Button defaultButton) {
    return show(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                       Buttons buttons, Button defaultButton) {
    return show(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton) {
    return show(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton) {
    return show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

// Overwrites any answer not yet taken; it does not queue.
void MessageBox::setNextAnswer(Button answer) {
    g_nextAnswer = answer;
}
QString MessageBox::lastTitle() {
    return g_lastTitle;
}
QString MessageBox::lastText() {
    return g_lastText;
}

// Leaves a pending answer set by setNextAnswer in place.
void MessageBox::clearLast() {
    g_lastTitle.clear();
    g_lastText.clear();
}

// Shared by all three dialog kinds. With nothing stored it returns false and leaves name
// untouched. A stored empty name is still taken and returned, standing for a cancel, because only
// the optional's presence is checked.
bool FileDialog::takeNext(const QString& dir, QString& name) {
    if (!g_nextFileName)
        return false;
    name = *g_nextFileName;
    g_nextFileName.reset();
    g_lastDir = dir;
    return true;
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) {
    QString name;
    if (takeNext(dir, name))
        return name;
    // On the seam path the caption and filter are not recorded; only dir is.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) {
    QString name;
    if (takeNext(dir, name))
        return name;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    QString name;
    if (takeNext(dir, name))
        return name;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

// One pending name at a time; a second call replaces the first before any dialog takes it.
void FileDialog::setNextFileName(const QString& name) {
    g_nextFileName = name;
}
QString FileDialog::lastDir() {
    return g_lastDir;
}
