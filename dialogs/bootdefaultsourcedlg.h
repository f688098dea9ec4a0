// The source the processor selects when it starts: AUX, 高电平, OPT, 同轴, USB
// or OFF (BT is not offered).
#ifndef DIALOGS_BOOTDEFAULTSOURCEDLG_H
#define DIALOGS_BOOTDEFAULTSOURCEDLG_H

#include <QDialog>

#include <memory>

namespace Ui {
class BootDefaultSourceDlgClass;
}

class BootDefaultSourceDlg : public QDialog {
    Q_OBJECT

public:
    explicit BootDefaultSourceDlg(QWidget* parent = nullptr);
    ~BootDefaultSourceDlg() override;

private slots:
    void on_comboBox_currentIndexChanged(int index);

private:
    void readSource();

    std::unique_ptr<Ui::BootDefaultSourceDlgClass> ui;
};

#endif
