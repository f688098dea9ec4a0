// Yes/no question on changing the EQ.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_RESTOREBALANCE_H
#define DIALOGS_RESTOREBALANCE_H

#include <QDialog>

class RestoreBalance : public QDialog {
    Q_OBJECT
public:
    explicit RestoreBalance(QWidget* parent = nullptr);

    void setMode(int mode);

signals:
    void restore_balance();
    void eq_banlance();
};

#endif
