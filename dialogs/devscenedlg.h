// The device-preset dialog (mode 0 load, 1 save-as).
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_DEVSCENEDLG_H
#define DIALOGS_DEVSCENEDLG_H

#include <QDialog>

class DevSceneDlg : public QDialog {
    Q_OBJECT
public:
    explicit DevSceneDlg(int mode, QWidget* parent = nullptr);

signals:
    void si_load_dev_preset(int index);
    void si_load_scene_success(int success);
    void si_error(int error);
};

#endif
