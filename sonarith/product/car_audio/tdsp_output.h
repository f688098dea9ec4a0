// Output channels: gain, delay, crossovers, equaliser and phase of one output,
// and the output joint that repeats an edit on the mirrored channel.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_OUTPUT_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_OUTPUT_H

#ifdef __cplusplus
extern "C" {
#endif

int tdsp_audio_output_gain_get(int channel, int* phase, float* gain_dB, int* mute);
int tdsp_audio_output_gain_set(int channel, int phase, float gain_dB, int mute);
int tdsp_audio_output_gain_set_gain(int channel, float gain_dB, int mute);
int tdsp_audio_output_gain_get_linear(int channel, int* phase, int* level, int* mute);
int tdsp_audio_output_gain_set_linear(int channel, int phase, int level, int mute);
int tdsp_audio_output_gain_set_gainlinear(int channel, int level, int mute);
int tdsp_audio_output_delay_get(int channel, float* seconds);
int tdsp_audio_output_delay_set(int channel, float seconds);
int tdsp_audio_output_delayGroup_set(const int* channels, const float* seconds, int count);
int tdsp_audio_output_hpf_get(int channel, int* enable, int* func, float* freq, int* slope);
int tdsp_audio_output_hpf_set(int channel, int enable, int func, float freq, int slope);
int tdsp_audio_output_lpf_get(int channel, int* enable, int* func, float* freq, int* slope);
int tdsp_audio_output_lpf_set(int channel, int enable, int func, float freq, int slope);
int tdsp_audio_output_eq_get_type(int channel, int* type);
int tdsp_audio_output_eq_set_type(int channel, int type);
int tdsp_audio_output_eq_reset(int channel);
int tdsp_audio_output_eq_recovery(int channel);
int tdsp_audio_output_eq_get_enable(int channel, int* enable);
int tdsp_audio_output_eq_set_enable(int channel, int enable);
int tdsp_audio_output_eq_get_bqf(int channel, int band, int* enable, int* type, float* freq, float* Q, float* gain_dB);
int tdsp_audio_output_eq_set_bqf(int channel, int band, int enable, int type, float freq, float Q, float gain_dB);
int tdsp_audio_output_phase_get(int channel, float* degrees);
int tdsp_audio_output_phase_set(int channel, float degrees);

int tdsp_output_joint_partner(int channel);
int dsp_output_joint_copy(int source, int destination);
int tdsp_output_joint_set(int mode);
int tdsp_output_joint_get(int* mode);
int tdsp_output_joint_copy(int source, int destination);

#ifdef __cplusplus
}

// Not exported: the speaker reset and clear set crossovers without sending.
int tdsp_audio_output_hpf_set_offline(int channel, int enable, int func, float freq, int slope);
int tdsp_audio_output_lpf_set_offline(int channel, int enable, int func, float freq, int slope);
// Whether any pair was found; copies one side of every pair to the other.
bool tdsp_output_joint_apply(int mode);
#endif

#endif
