// The input volumes of the optical/coaxial, USB and BT sources, 0..50, written
// as each slider moves.
#ifndef DIALOGS_INPUTVOLDLG_H
#define DIALOGS_INPUTVOLDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class InputVolDlgClass;
}

class InputVolDlg : public QDialog {
    Q_OBJECT

public:
    explicit InputVolDlg(QWidget* parent = nullptr);
    ~InputVolDlg() override;

private slots:
    void on_coaxSlider_valueChanged(int value);
    void on_usbSlider_valueChanged(int value);
    void on_btSlider_valueChanged(int value);

private:
    void readVolumes();

    std::unique_ptr<Ui::InputVolDlgClass> ui;
};

#endif
