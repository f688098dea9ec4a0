// One parametric-EQ band column. Stand-in with the public interface.
#ifndef WIDGETS_EQCTRLWIDGET_H
#define WIDGETS_EQCTRLWIDGET_H

#include <QWidget>

class QLabel;

class EqCtrlWidget : public QWidget {
    Q_OBJECT
public:
    explicit EqCtrlWidget(QWidget* parent = nullptr);

    void setBqfId(int id);
    void setSelected(bool selected);
    void setEqType(int type);
    void setBqfValues(int eq_enable, int channel, int band, int enable, int type, float freq, float Q, float gain);

signals:
    void si_bqf_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q, float gain);
    void si_ui_bqf_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q, float gain);
    void si_bqf_timer_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                   float gain);
    void si_bqf_selected(int channelId, int bqfID);

private:
    int bqfId_ = 0;
    QLabel* idLabel_;
};

#endif
