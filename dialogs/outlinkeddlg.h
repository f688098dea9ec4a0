// Asks in which direction linked output pairs are copied. It never closes
// itself on its buttons; the caller removes it in its answer. Closed from the
// title bar it is rejected and released.
#ifndef DIALOGS_OUTLINKEDDLG_H
#define DIALOGS_OUTLINKEDDLG_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class OutLinkedDlgClass;
}

class OutLinkedDlg : public QDialog {
    Q_OBJECT
public:
    explicit OutLinkedDlg(QWidget* parent = nullptr);
    ~OutLinkedDlg() override;

signals:
    // 1 copy left to right, 2 right to left.
    void si_sure(int flag);
    void si_cancel();

private slots:
    void on_sureBtn_clicked();
    void on_cancelBtn_clicked();

private:
    QScopedPointer<Ui::OutLinkedDlgClass> ui;
};

#endif
