// The modal progress window of long device operations. It does no device work:
// it polls the progress the product API publishes and announces the end
// through one result signal per operation type (100 for success), once, as
// its last act. It never closes itself; the receiver of the result closes it.
#ifndef DIALOGS_LINKPROCESSDLG_H
#define DIALOGS_LINKPROCESSDLG_H

#include <QDialog>
#include <QScopedPointer>

#include <functional>

class QTimer;

namespace Ui {
class LinkProcessDlgClass;
}

class LinkProcessDlg : public QDialog {
    Q_OBJECT
public:
    // Reads (phase, percent) and returns the phase, as tdsp_dev_get_process.
    using ProgressReader = std::function<int(int* phase, int* percent)>;

    explicit LinkProcessDlg(QWidget* parent = nullptr);
    ~LinkProcessDlg() override;

    // 0 preset load, 1 scene-file load, 2 scene-file save, 3 whole-device scene
    // load, 4 whole-device scene save, 5 link, 6 factory reset.
    void start(int type);

    // Where every dialog reads the progress; an empty reader restores
    // tdsp_dev_get_process. For tests that script the progress.
    static void setProgressReader(ProgressReader reader);
    // The process-wide link percentage and stall count shared by every dialog.
    static int lastLinkPercent();
    static int linkStallCount();
    static void resetLinkState();

public slots:
    // The worker has begun: (re)starts polling; from now on a 100 ends it.
    void sl_query_start();
    void sl_error(int error);

signals:
    void si_tdsp_dev_link_ret(int ret);
    void si_load_preset_ret(int ret);
    void si_save_clineScene_ret(int ret);
    void si_load_clinetScene_ret(int ret);
    void si_load_wholeScene_ret(int ret);
    void si_save_WholeScene_ret(int ret);
    void si_factory_reset_ret(int ret);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void sl_update_link_process();
    void sl_load_preset_process();
    void sl_load_clientScene_process();
    void sl_save_clientScene_process();
    void sl_load_wholeScene_process();
    void sl_save_wholeScene_process();
    void sl_factory_reset_process();

private:
    void finish(int code);
    void dropUnfinishedLink();
    int poll(int* percent);
    void pollPlain();
    void pollSceneLoad();

    QScopedPointer<Ui::LinkProcessDlgClass> ui;
    QTimer* timer_;
    int type_ = -1;
    // The worker announced the operation; a 100 read before belongs to the
    // operation before it.
    bool announced_ = false;
    bool finished_ = false;
};

#endif
