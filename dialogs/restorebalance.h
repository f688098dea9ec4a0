// Asks before the selected channel's equaliser goes to pass-through (mode 1)
// or back to its restored bands (mode 0).
#ifndef DIALOGS_RESTOREBALANCE_H
#define DIALOGS_RESTOREBALANCE_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class RestoreBalanceClass;
}

class RestoreBalance : public QDialog {
    Q_OBJECT
public:
    explicit RestoreBalance(QWidget* parent = nullptr);
    ~RestoreBalance() override;

    void setMode(int mode);

signals:
    void restore_balance();
    void eq_banlance();

public slots:
    void on_Confirm_clicked();
    void on_Cancer_clicked();

private:
    QScopedPointer<Ui::RestoreBalanceClass> ui;
    int mode = 0;
};

#endif
