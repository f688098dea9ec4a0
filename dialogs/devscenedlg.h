// The processor's own presets (machine scenes): listed when the dialog opens,
// loaded (load mode), stored (save mode), renamed and deleted from a
// right-click menu on a name cell. Every action goes to the processor at once.
#ifndef DIALOGS_DEVSCENEDLG_H
#define DIALOGS_DEVSCENEDLG_H

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QScopedPointer>

class QAction;
class QMenu;
class QTableWidgetItem;
class LinkProcessDlg;

namespace Ui {
class DevSceneDlgClass;
}

class DevSceneDlg : public QDialog {
    Q_OBJECT
public:
    // 0 load mode, any other value save mode.
    explicit DevSceneDlg(int mode, QWidget* parent = nullptr);
    ~DevSceneDlg() override;

    void initMenu(int mode);
    void loadPresetList();
    void updateCurrentPreset();

signals:
    void si_load_scene_success(bool res);
    // For the worker: run the load of this preset.
    void si_load_dev_preset(int index);
    // The worker's error and its start announcement, passed on to the
    // progress dialog of a running load.
    void si_error(int error);
    void si_process_start();

private slots:
    void sl_right_click_menu_show(QPoint pos);
    void sl_rename();
    void sl_load();
    void sl_delete();
    void sl_save();

private:
    void onLoadFinished(int ret);
    void markCurrentPreset();

    QScopedPointer<Ui::DevSceneDlgClass> ui;
    QMenu* menu_ = nullptr;
    QTableWidgetItem* menuCell_ = nullptr;
    QTableWidgetItem* currentCell_ = nullptr;
    QPointer<LinkProcessDlg> loadDlg_;
};

#endif
