// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_BOOTDEFAULTSOURCEDLG_H
#define DIALOGS_BOOTDEFAULTSOURCEDLG_H

#include <QDialog>

class BootDefaultSourceDlg : public QDialog {
    Q_OBJECT
public:
    explicit BootDefaultSourceDlg(QWidget* parent = nullptr);
};

#endif
