// One band column of the parametric equaliser: gain slider, frequency, Q and
// gain fields, filter type and on/off button. It always shows the band of
// g_currentChannel and reports every edit as a whole band; it never writes
// to the product API.
#ifndef WIDGETS_EQCTRLWIDGET_H
#define WIDGETS_EQCTRLWIDGET_H

#include <QWidget>
#include <memory>

class HoldTimer;

namespace Ui {
class EqCtrlWidget;
}

class EqCtrlWidget : public QWidget {
    Q_OBJECT
public:
    explicit EqCtrlWidget(QWidget* parent = nullptr);
    ~EqCtrlWidget() override;

    void setBqfId(int id);
    void setSelected(bool selected);
    void setEqType(int type);
    void setBqfValues(int eq_enable, int channel_id, int bqfID, int enable, int type, float freq, float Q,
                      float gain);

    // Type code of a selector entry, -1 for none.
    static int filterTypeForComboIndex(int index);

    qint16 bqfId = 1;
    bool selected = false;
    bool bandEnabled = false;

signals:
    void si_bqf_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                             float gain);
    void si_ui_bqf_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                float gain);
    void si_bqf_timer_valueChanged(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                   float gain);
    void si_bqf_selected(int channelId, int bqfID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_freqSpin_valueChanged(int value);
    void on_verticalSlider_valueChanged(int value);
    void on_qDoublespin_valueChanged(double value);
    void on_gainDoublespin_valueChanged(double value);
    void on_comboBox_activated(int index);
    void on_stateBtn_toggled(bool checked);
    void sl_gainTimer_timeout();

private:
    void updateStateBtn(int enable);
    void setGain(float gain);
    void setBqfType(int type);
    // Greys and zeroes the gain controls of a type without gain; a hold of
    // the slider ends with them.
    void disableGainControls();
    void enableGainControls();
    void announce();
    int currentType() const;
    // The enable of a gain type follows its gain; other types keep checked.
    int enableForGain(int tenths);
    void emitBand(void (EqCtrlWidget::*signal)(int, int, int, int, float, float, float), int enable, int type,
                  float freq, float Q, float gain);
    // Shows the slider's gain in the spin box and emits the band with it.
    void emitSliderGain(void (EqCtrlWidget::*signal)(int, int, int, int, float, float, float), int tenths);
    // A hold the slider's release will not end: the slider lets go, and the
    // final value is sent when the button came up unseen.
    void endLostHold(bool sendFinal);

    std::unique_ptr<Ui::EqCtrlWidget> ui;
    bool sliderReleased = true;
    bool qWheelEnabled = true;
    HoldTimer* gainTimer = nullptr;
};

#endif
