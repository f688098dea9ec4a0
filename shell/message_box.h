// Message boxes and file dialogs as the application opens them, with a seam
// for tests: an answer set beforehand is returned at once, without showing
// anything, so no test blocks on a modal. Every app, widget and dialog file
// opens its message boxes and file dialogs through these two classes.
#ifndef SHELL_MESSAGE_BOX_H
#define SHELL_MESSAGE_BOX_H

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static Button information(QWidget* parent, const QString& title, const QString& text,
                              Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget* parent, const QString& title, const QString& text,
                          Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button critical(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);

    // Tests: the next box returns this answer without showing (once).
    static void setNextAnswer(Button answer);
    // Tests: title and text of the last box answered through the seam.
    static QString lastTitle();
    static QString lastText();
    static void clearLast();

private:
    static Button show(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                       Buttons buttons, Button defaultButton);
};

class FileDialog {
public:
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString());
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

    // Tests: the next dialog returns this name without showing (once); an
    // empty name stands for a cancelled dialog.
    static void setNextFileName(const QString& name);
    // Tests: the folder the last dialog answered through the seam was given.
    static QString lastDir();

private:
    static bool takeNext(const QString& dir, QString& name);
};

#endif
