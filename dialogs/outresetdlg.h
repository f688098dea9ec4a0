// Output reset.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_OUTRESETDLG_H
#define DIALOGS_OUTRESETDLG_H

#include <QDialog>

class OutResetDlg : public QDialog {
    Q_OBJECT
public:
    explicit OutResetDlg(QWidget* parent = nullptr);

signals:
    // 0 cleared, 1 defaults.
    void si_out_reset(int mode);
};

#endif
