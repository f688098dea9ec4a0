// Band and crossover edits from the plot and the band columns.
#include <QMutexLocker>
#include <QSignalBlocker>

#include "app/ostrelaudio.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "widgets/channellab.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"

namespace {

// The pending band lists always hold one whole value set: emptied and
// refilled under their mutex.
void fillPendingBand(int band, int enable, int type, float freq, float gain, float q) {
    QMutexLocker lock(&g_bqfMutex);
    g_pendingBqfInts.clear();
    g_pendingBqfFloats.clear();
    g_pendingBqfInts << g_currentChannel << band << enable << type;
    g_pendingBqfFloats << freq << gain << q;
}

// One request per tick, in the order of the signals that announce them.
void queuePendingXover(int enable, int type, int func, float freq, int slope) {
    QMutexLocker lock(&g_xoverMutex);
    const XoverFilter filter{g_currentChannel, type != 0};
    g_pendingXovers.insert(filter, XoverValue{enable, func, freq, slope});
    g_xoverRequests.enqueue(filter);
}

}  // namespace

void OstrelAudio::sl_timer_update_eqPlot(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                         float gain) {
    // The plot writes the band itself and keeps the EQ switch by its flat test.
    ui->eqPlot->sl_update_curv_bqf(channel_id, bqfID, enable, type, freq, Q, gain);
    fillPendingBand(bqfID, enable, type, freq, gain, Q);
    emit si_bqf_valueChanged();
}

void OstrelAudio::sl_bqf_selected(int band) {
    if (EqCtrlWidget* previous = findSelectedEqCtrlWidget())
        previous->setSelected(false);
    if (EqCtrlWidget* column = findEqCtrlWidget(band))
        column->setSelected(true);
}

void OstrelAudio::sl_bqf_valueChange(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                                     float q) {
    if (EqCtrlWidget* column = findEqCtrlWidget(bqfid))
        column->setBqfValues(eq_enable, g_currentChannel, bqfid, enable, type, freq, q, gain);
}

// A drag writes at the plot's ticks only, and only once the band has moved:
// a press alone must not resend the band.
void OstrelAudio::sl_bqf_timer_valueChange(int eq_enable, int bqfid, int enable, int type, float freq,
                                           float gain, float q) {
    if (bqfMoved == 0)
        return;
    sl_bqf_valueChange(eq_enable, bqfid, enable, type, freq, gain, q);
    fillPendingBand(bqfid, enable, type, freq, gain, q);
    emit si_bqf_valueChanged();
    // The curve and the column keep the user's value even when refused.
    tdsp_audio_output_eq_set_bqf(g_currentChannel, bqfid, enable, type, freq, q, gain);
}

void OstrelAudio::sl_xover_valueChange(int enable, int type, int func, float freq, int slope) {
    const bool highPass = type != 0;
    showXoverPanel(highPass, enable, func, freq, slope);
    (highPass ? hpfSlope : lpfSlope) = slope;
}

// The worker makes the write: it reads the filter's pending value when it
// gets to the request, so requests of a filter queued behind each other all
// send its latest value.
void OstrelAudio::sl_xover_timer_valueChange(int enable, int type, int func, float freq, int slope) {
    sl_xover_valueChange(enable, type, func, freq, slope);
    queuePendingXover(enable, type, func, freq, slope);
    emit si_xover_valueChange();
}

void OstrelAudio::sl_bqf_recovery(bool on) {
    showEqBypassLook(on);
}

void OstrelAudio::sl_set_eq_type(int type) {
    showEqTypeLook(type);
    setEqWidgetsType(type);
}

void OstrelAudio::sl_update_eq_widget(short channel_id) {
    ui->eqPlot->showChannel(channel_id, dataLocked != 0);
    if (ChannelLab* label = findChannelLab(channel_id))
        label->setCurrent(true);
}

void OstrelAudio::showXoverPanel(bool highPass, int enable, int func, float freq, int slope) {
    QSpinBox* freqSpin = highPass ? ui->hFreqSpin : ui->lFreqSpin;
    QComboBox* familyCombo = highPass ? ui->hTypeCom : ui->lTypeCom;
    QComboBox* slopeCombo = highPass ? ui->hOctCom : ui->lOctCom;
    const QSignalBlocker blockFreq(freqSpin);
    const QSignalBlocker blockFamily(familyCombo);
    const QSignalBlocker blockSlope(slopeCombo);
    freqSpin->setValue(static_cast<int>(freq));
    // A family the combo does not offer would leave it empty, and the next
    // edit would send index -1: the combo keeps its entry.
    if (func >= 0 && func < familyCombo->count())
        familyCombo->setCurrentIndex(func);
    slopeCombo->setCurrentIndex(enable ? slope : 8);
}

void OstrelAudio::showXoverFromApi(bool highPass, int channel) {
    int enable = 0;
    int func = 0;
    float freq = 10.0f;
    int slope = 0;
    const int ret = highPass ? tdsp_audio_output_hpf_get(channel, &enable, &func, &freq, &slope)
                             : tdsp_audio_output_lpf_get(channel, &enable, &func, &freq, &slope);
    if (ret == 0)
        showXoverPanel(highPass, enable, func, freq, slope);
}

void OstrelAudio::sl_update_hpass_widget(short channel_id) {
    showXoverFromApi(true, channel_id);
}

void OstrelAudio::sl_update_lpass_widget(short channel_id) {
    showXoverFromApi(false, channel_id);
}
