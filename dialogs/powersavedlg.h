// Power saving on or off with its time, 10..600 s while on. The button's
// check state means off; it cannot be switched from the keyboard.
#ifndef DIALOGS_POWERSAVEDLG_H
#define DIALOGS_POWERSAVEDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class PowerSaveDlgClass;
}

class PowerSaveDlg : public QDialog {
    Q_OBJECT

public:
    explicit PowerSaveDlg(QWidget* parent = nullptr);
    ~PowerSaveDlg() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_horizontalSlider_valueChanged(int value);
    void on_pushButton_toggled(bool checked);

private:
    void readPowerSave();
    void applySpinValue();
    // Steps the spin box by delta and writes; false at the bound.
    bool stepSpin(int delta);

    int m_time = 0;  // written when power saving is switched on or off

    std::unique_ptr<Ui::PowerSaveDlgClass> ui;
};

#endif
