// The modal progress window of long device operations. It does no device work:
// it polls the progress the product API publishes every 500 ms and announces
// the end through one result signal per operation type (100 for success).
// It never closes itself; the receiver of the result closes it.
#ifndef DIALOGS_LINKPROCESSDLG_H
#define DIALOGS_LINKPROCESSDLG_H

#include <QDialog>
#include <QScopedPointer>

class QTimer;

namespace Ui {
class LinkProcessDlgClass;
}

class LinkProcessDlg : public QDialog {
    Q_OBJECT
public:
    explicit LinkProcessDlg(QWidget* parent = nullptr);
    ~LinkProcessDlg() override;

    // 0 preset load, 1 scene-file load, 2 scene-file save, 3 whole-device scene
    // load, 4 whole-device scene save, 5 link, 6 factory reset.
    void start(int type);

public slots:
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

private slots:
    void sl_update_link_process();
    void sl_load_preset_process();
    void sl_load_clientScene_process();
    void sl_save_clientScene_process();
    void sl_load_wholeScene_process();
    void sl_save_wholeScene_process();
    void sl_factory_reset_process();

private:
    void emitResult(int code);
    bool pollPlain(int* percent, int* phase);

    QScopedPointer<Ui::LinkProcessDlgClass> ui;
    QTimer* timer_;
    int type_ = -1;
};

#endif
