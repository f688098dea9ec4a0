// Output channels: gain, delay, crossovers, equaliser and phase of one output,
// and the output joint that repeats an edit on the mirrored channel.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_OUTPUT_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_OUTPUT_H

#ifdef __cplusplus
extern "C" {
#endif

// Shared rules. Results are tErrCode values. Not open: -1. A channel is an
// output index 0 .. outputs-1 of the open model, anything else -6. A channel
// whose node the graph lacks: -1. Getters read the library's copy and never
// wait for a reply; null out-pointers are skipped. Setters store into the copy, then,
// while connected, send one command per channel and wait for its reply (up to
// the link's reply timeout each); while not connected they send nothing and
// give 0. Unless said otherwise the copy keeps the new value when the send
// fails. With the output joint on, gain, crossover and equaliser setters repeat
// on the mirrored partner channel (a second command); the result is the last
// send's. Any thread may call them (tdsp_product.h: shared rules).

// Gain in dB (stored values at or below -60 read as -60), phase 0 normal / 1
// inverted, mute 0/1.
int tdsp_audio_output_gain_get(int channel, int* phase, float* gain_dB, int* mute);
// Sets all three; a gain at or below -60 dB is stored as -120 (silence). The
// joint partner takes only the gain.
int tdsp_audio_output_gain_set(int channel, int phase, float gain_dB, int mute);
// Sets gain and mute, on the partner too.
int tdsp_audio_output_gain_set_gain(int channel, float gain_dB, int mute);
// The gain as a level 0..60 (dB + 60); level 60 when the read fails.
int tdsp_audio_output_gain_get_linear(int channel, int* phase, int* level, int* mute);
// Level 0..60 is dB + 60 (not clamped here); as tdsp_audio_output_gain_set.
int tdsp_audio_output_gain_set_linear(int channel, int phase, int level, int mute);
// Level clamped to 0..60; as tdsp_audio_output_gain_set_gain.
int tdsp_audio_output_gain_set_gainlinear(int channel, int level, int mute);
// Delay in seconds. The setter does not repeat on the joint partner.
int tdsp_audio_output_delay_get(int channel, float* seconds);
int tdsp_audio_output_delay_set(int channel, float seconds);
// count channels and their delays in one command ("delayGroup"), -6 for a bad
// channel or a text longer than one command; the copy changes only after the
// device took it (or at once while not connected).
int tdsp_audio_output_delayGroup_set(const int* channels, const float* seconds, int count);
// Crossovers: enable 0/1, func the family code of xover_design.h (0 Butterworth
// ...), freq the corner in Hz, slope 0..7 (6 to 48 dB per octave).
int tdsp_audio_output_hpf_get(int channel, int* enable, int* func, float* freq, int* slope);
int tdsp_audio_output_hpf_set(int channel, int enable, int func, float freq, int slope);
int tdsp_audio_output_lpf_get(int channel, int* enable, int* func, float* freq, int* slope);
int tdsp_audio_output_lpf_set(int channel, int enable, int func, float freq, int slope);
// Equaliser type: 0 parametric, 1 graphic. The setter sends first and stores
// only what the device took; type 1 puts every band on its graphic centre
// (-1 for a band count other than 15 or 31).
int tdsp_audio_output_eq_get_type(int channel, int* type);
int tdsp_audio_output_eq_set_type(int channel, int type);
// Device command first, then the copy: reset flattens every band onto the
// graphic centres and switches the equaliser off; recovery zeroes every
// band's gain and enable. Both repeat on the partner.
int tdsp_audio_output_eq_reset(int channel);
int tdsp_audio_output_eq_recovery(int channel);
// The equaliser's enable 0/1.
int tdsp_audio_output_eq_get_enable(int channel, int* enable);
int tdsp_audio_output_eq_set_enable(int channel, int enable);
// One band 0 .. bands-1 (-6 outside): enable 0/1, type a biquad type code,
// freq in Hz, Q, gain in dB.
int tdsp_audio_output_eq_get_bqf(int channel, int band, int* enable, int* type, float* freq, float* Q,
                                 float* gain_dB);
int tdsp_audio_output_eq_set_bqf(int channel, int band, int enable, int type, float freq, float Q,
                                 float gain_dB);
// Phase in degrees; the getter gives 0 unless the channel's speaker band is
// tweeter, midrange or subwoofer. The setter sends first and stores only what
// the device took; no joint repeat.
int tdsp_audio_output_phase_get(int channel, float* degrees);
int tdsp_audio_output_phase_set(int channel, float degrees);

// The mirrored channel (same speaker band, left/right role) while the joint
// is on; -1 when off, not open or there is none. Never blocks.
int tdsp_output_joint_partner(int channel);
// Copies gain, crossovers and equaliser of source onto destination in the copy
// only (nothing is sent); -1 for a bad channel or a missing node.
int dsp_output_joint_copy(int source, int destination);
// Mode 0 off, 1 left onto right, 2 right onto left (-6 otherwise). Modes 1 and
// 2 copy every pair first and give -7 (joint off) when no pair exists; a
// refused device command takes the copies back and leaves the joint as it was.
int tdsp_output_joint_set(int mode);
int tdsp_output_joint_get(int* mode);
// Kept for old callers: does nothing, gives 0.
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
