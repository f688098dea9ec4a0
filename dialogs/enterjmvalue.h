// The data-lock password dialog: sets the processor's lock (mode 0) or lifts
// it (mode 1) and judges the outcome by the lock flag the product API then
// reports. The password goes only to the product API.
#ifndef DIALOGS_ENTERJMVALUE_H
#define DIALOGS_ENTERJMVALUE_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class EnterJmValue;
}

class EnterJmValue : public QDialog {
    Q_OBJECT
public:
    explicit EnterJmValue(QWidget* parent = nullptr);
    ~EnterJmValue() override;

    // 0 lock, 1 unlock.
    void setMode(int mode);

signals:
    void si_clearJm();
    void si_sure();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    QScopedPointer<Ui::EnterJmValue> ui;
    int mode = 0;
};

#endif
