// The look the small confirmation and settings dialogs share: their title,
// no help button, a fixed 300×120 size, deleted once closed.
#ifndef DIALOGS_SMALLDIALOG_H
#define DIALOGS_SMALLDIALOG_H

class QDialog;
class QString;

// Call after setupUi; pass the title through the dialog's own tr().
void setUpSmallDialog(QDialog* dialog, const QString& title);

#endif
