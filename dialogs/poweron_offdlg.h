// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_POWERON_OFFDLG_H
#define DIALOGS_POWERON_OFFDLG_H

#include <QDialog>

class PowerOn_OffDlg : public QDialog {
    Q_OBJECT
public:
    explicit PowerOn_OffDlg(QWidget* parent = nullptr);
};

#endif
