// Offers to clear every output's speaker role or to restore the default roles.
#ifndef DIALOGS_OUTRESETDLG_H
#define DIALOGS_OUTRESETDLG_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class OutResetDlgClass;
}

class OutResetDlg : public QDialog {
    Q_OBJECT
public:
    explicit OutResetDlg(QWidget* parent = nullptr);
    ~OutResetDlg() override;

signals:
    // 0 cleared, 1 defaults restored.
    void si_out_reset(int _choose);

private slots:
    void sl_clearBtn_cliked();
    void sl_defaultBtn_cliked();
    void sl_cancelBtn_cliked();

private:
    QScopedPointer<Ui::OutResetDlgClass> ui;
};

#endif
