// The EQ and crossover response plot. Stand-in with the public interface: it
// draws empty axes and writes nothing to the device.
#ifndef WIDGETS_CUSTOMEQPLOT_H
#define WIDGETS_CUSTOMEQPLOT_H

#include <qcustomplot.h>

class CustomEqPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit CustomEqPlot(QWidget* parent = nullptr);

    void showChannel(int channel, bool flat);
    QCPGraph* ensureChannelGraph(int channel);
    void removeChannelGraph(int channel);
    void removeBqfItems(int channel);
    void reloadBands(int channel, int reset);
    void reloadBqfFromDevice(int channel);
    void setGraphEqType(int channel, int type);
    void updateXoverFromDevice(int channel, int isHpf);
    void updateOtherCurves();

public slots:
    void sl_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q, float gain);
    void sl_ui_update_curv_bqf(int channelId, int bqfId, int enable, int type, float freq, float Q, float gain);
    void sl_bqfItem_selected(int channelId, int bqf_id);
    void sl_update_curv_xover(int channelId, int passType, int enable, int function, float freq, int slope);

signals:
    void si_bqf_selected(int band);
    void si_bqf_changed(int eq_enable, int bqfid, int enable, int type, float freq, float gain, float qVlaue);
    void si_bqf_timer_changed(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                              float qVlaue);
    void si_xover_changed(int enable, int type, int func, float freq, int slope);
    void si_xover_timer_changed(int enable, int type, int func, float freq, int slope);
    void si_bqf_moved_if(int moved);
    void si_bqf_recovery(bool on);
    void si_update_channel_type(int type);
};

#endif
