// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_INPUTVOLDLG_H
#define DIALOGS_INPUTVOLDLG_H

#include <QDialog>

class InputVolDlg : public QDialog {
    Q_OBJECT
public:
    explicit InputVolDlg(QWidget* parent = nullptr);
};

#endif
