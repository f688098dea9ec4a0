// The start-up and shut-down delays, chosen from 24 times in seconds and
// written in tenths of a second with the enable flag 1.
#ifndef DIALOGS_POWERON_OFFDLG_H
#define DIALOGS_POWERON_OFFDLG_H

#include <QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class PowerOn_OffDlgClass;
}

class PowerOn_OffDlg : public QDialog {
    Q_OBJECT

public:
    explicit PowerOn_OffDlg(QWidget* parent = nullptr);
    ~PowerOn_OffDlg() override;

private slots:
    void on_comboBox_currentIndexChanged(int value);
    void on_comboBox_2_currentIndexChanged(int value);

private:
    // The entry whose time is this count of tenths; 0 ("0.1") when none is.
    int delayIndex(QComboBox* comboBox, int tenths) const;
    void readDelays();

    std::unique_ptr<Ui::PowerOn_OffDlgClass> ui;
};

#endif
