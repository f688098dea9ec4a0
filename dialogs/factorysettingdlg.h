// Confirmation of the factory reset.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_FACTORYSETTINGDLG_H
#define DIALOGS_FACTORYSETTINGDLG_H

#include <QDialog>

class FactorySettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit FactorySettingDlg(QWidget* parent = nullptr);

signals:
    void si_factory_reset();
    void si_sure();
    void si_cancel();
};

#endif
