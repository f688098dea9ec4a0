// The delay editor: one row per output channel CH1 .. CH10, every change
// written at once; rows in one delay group move by the same number of steps.
#ifndef WIDGETS_DELAYDLG_H
#define WIDGETS_DELAYDLG_H

#include <QDialog>
#include <QList>

#include <memory>

class DelayChildWidget;

namespace Ui {
class DelayDlg;
}

class DelayDlg : public QDialog {
    Q_OBJECT

public:
    explicit DelayDlg(QWidget* parent = nullptr);
    ~DelayDlg() override;

    // The rows in channel order: position i is output channel i.
    const QList<DelayChildWidget*>& rows() const { return delayRows; }

public slots:
    // Every row again from the product API's cache, after a completed link.
    void sl_DalayReadData();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    // Runs inside the changed row's si_StepChange, before its own write.
    void applyGroupStep(int iChannelID, int iStep);

private:
    std::unique_ptr<Ui::DelayDlg> ui;
    QList<DelayChildWidget*> delayRows;
};

#endif
