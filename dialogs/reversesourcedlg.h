// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_REVERSESOURCEDLG_H
#define DIALOGS_REVERSESOURCEDLG_H

#include <QDialog>

class ReverseSourceDlg : public QDialog {
    Q_OBJECT
public:
    explicit ReverseSourceDlg(QWidget* parent = nullptr);
};

#endif
