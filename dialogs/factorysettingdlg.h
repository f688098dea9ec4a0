// Asks before the processor is reset to its factory settings. Confirming
// leaves the dialog open: the caller removes it in its answer.
#ifndef DIALOGS_FACTORYSETTINGDLG_H
#define DIALOGS_FACTORYSETTINGDLG_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class FactorySettingDlgClass;
}

class FactorySettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit FactorySettingDlg(QWidget* parent = nullptr);
    ~FactorySettingDlg() override;

signals:
    void si_factory_reset();
    void si_sure();
    void si_cancel();

private slots:
    void sl_sureBtn_cliked();
    void sl_cancelBtn_cliked();

private:
    QScopedPointer<Ui::FactorySettingDlgClass> ui;
};

#endif
