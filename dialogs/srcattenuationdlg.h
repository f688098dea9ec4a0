// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_SRCATTENUATIONDLG_H
#define DIALOGS_SRCATTENUATIONDLG_H

#include <QDialog>

class SRCattenuationDlg : public QDialog {
    Q_OBJECT
public:
    explicit SRCattenuationDlg(QWidget* parent = nullptr);
};

#endif
