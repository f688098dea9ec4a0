// Asks before the selected channel's equaliser is reset.
#ifndef DIALOGS_RESETEQPASSDLG_H
#define DIALOGS_RESETEQPASSDLG_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class ResetEqPassDlgClass;
}

class ResetEqPassDlg : public QDialog {
    Q_OBJECT
public:
    explicit ResetEqPassDlg(QWidget* parent = nullptr);
    ~ResetEqPassDlg() override;

signals:
    // Emitted only by the confirm button, just before the dialog closes and is deleted.
    void si_reset_eq();

private slots:
    void on_sureBtn_clicked();
    void on_cancelBtn_clicked();

private:
    // Built in the constructor before setUpSmallDialog applies the shared look.
    QScopedPointer<Ui::ResetEqPassDlgClass> ui;
};

#endif
