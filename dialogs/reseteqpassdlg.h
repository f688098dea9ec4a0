// Confirmation of the EQ reset.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_RESETEQPASSDLG_H
#define DIALOGS_RESETEQPASSDLG_H

#include <QDialog>

class ResetEqPassDlg : public QDialog {
    Q_OBJECT
public:
    explicit ResetEqPassDlg(QWidget* parent = nullptr);

signals:
    void si_reset_eq();
};

#endif
