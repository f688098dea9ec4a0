// The firmware-upgrade dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_UPGRADEDLG_H
#define DIALOGS_UPGRADEDLG_H

#include <QDialog>

class UpgradeDlg : public QDialog {
    Q_OBJECT
public:
    explicit UpgradeDlg(QWidget* parent = nullptr);
    ~UpgradeDlg() override = default;

    void setFirmwarePath(QString path);
    // Installed on another widget: swallows its input while an upgrade runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void si_newPath(QString path);
};

#endif
