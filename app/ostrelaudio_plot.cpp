// Band and crossover edits from the plot and the band columns.
#include "app/appdata.h"
#include "app/ostrelaudio.h"

void OstrelAudio::sl_timer_update_eqPlot(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                         float gain) {
    Q_UNUSED(channel_id);
    Q_UNUSED(bqfID);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(Q);
    Q_UNUSED(gain);
}

void OstrelAudio::sl_bqf_selected(int band) {
    Q_UNUSED(band);
}

void OstrelAudio::sl_bqf_valueChange(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                                     float q) {
    Q_UNUSED(eq_enable);
    Q_UNUSED(bqfid);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(gain);
    Q_UNUSED(q);
}

void OstrelAudio::sl_bqf_timer_valueChange(int eq_enable, int bqfid, int enable, int type, float freq,
                                           float gain, float q) {
    Q_UNUSED(eq_enable);
    Q_UNUSED(bqfid);
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(freq);
    Q_UNUSED(gain);
    Q_UNUSED(q);
}

void OstrelAudio::sl_xover_valueChange(int enable, int type, int func, float freq, int slope) {
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(func);
    Q_UNUSED(freq);
    Q_UNUSED(slope);
}

void OstrelAudio::sl_xover_timer_valueChange(int enable, int type, int func, float freq, int slope) {
    Q_UNUSED(enable);
    Q_UNUSED(type);
    Q_UNUSED(func);
    Q_UNUSED(freq);
    Q_UNUSED(slope);
}

void OstrelAudio::sl_bqf_recovery(bool on) {
    Q_UNUSED(on);
}

void OstrelAudio::sl_set_eq_type(int type) {
    Q_UNUSED(type);
}
