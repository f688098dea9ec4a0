/*
 * Gives a small dialog its title and shared look. The fixed size is applied last, so it replaces
 * whatever size setupUi gave.
 */
#include "dialogs/smalldialog.h"

#include <QDialog>

void setUpSmallDialog(QDialog* dialog, const QString& title) {
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(300, 120);
}
