// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_ABOUTDLG_H
#define DIALOGS_ABOUTDLG_H

#include <QDialog>

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit AboutDlg(QWidget* parent = nullptr);
};

#endif
