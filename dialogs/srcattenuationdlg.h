// The attenuation of the main source in percent, 0..100, written as the slider
// moves.
#ifndef DIALOGS_SRCATTENUATIONDLG_H
#define DIALOGS_SRCATTENUATIONDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class SRCattenuationDlgClass;
}

class SRCattenuationDlg : public QDialog {
    Q_OBJECT

public:
    explicit SRCattenuationDlg(QWidget* parent = nullptr);
    ~SRCattenuationDlg() override;

private slots:
    void on_horizontalSlider_valueChanged(int value);

private:
    void readAttenuation();

    std::unique_ptr<Ui::SRCattenuationDlgClass> ui;
};

#endif
