// System settings of the linked processor: sources, volumes, noise gate,
// power delays and power saving.
//
// Shared rules. Results are tErrCode values. Not open: -1. A null out-pointer
// or a value out of range: -6. Getters only read the cache, which the
// read-back fills at link time and device reports update; they never wait for
// a reply.
// Setters, while connected, send one text command and wait for its reply (up to
// the link's reply timeout) and store the value only when the device took it;
// while not connected they send nothing, store the value and give 0. Any thread
// may call them (tdsp_product.h: shared rules).
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_SYS_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_SYS_H

#ifdef __cplusplus
extern "C" {
#endif

// Resets the processor to its factory settings, waits 1000 ms for it to
// settle and reads everything back (progress as tdsp_dev_get_process shows
// it): blocks for one command, the settle and the whole read-back. -2 while not
// connected.
int tdsp_dev_sys_set_factory(void);

// Noise-gate threshold as the device counts it.
int tdsp_dev_sys_get_noisegate(int* threshold);
int tdsp_dev_sys_set_noisegate(int threshold);
// Input type: tInType 1..6; volume 0..50 (the setter clamps it).
int tdsp_dev_sys_get_inupt_volume(int intype, int* volume);
int tdsp_dev_sys_set_inupt_volume(int intype, int volume);
// Power-on source, tInType 0..6 (0 none).
int tdsp_dev_sys_get_default_source(int* intype);
int tdsp_dev_sys_set_default_source(int intype);
// The playing source, tInType 1..6; a device report (code 2) changes it.
int tdsp_dev_sys_get_input_source(int* intype);
int tdsp_dev_sys_set_input_source(int intype);
// Mix source, tInType 0..6 (0 off).
int tdsp_dev_sys_get_mix_source(int* intype);
int tdsp_dev_sys_set_mix_source(int intype);
// How far the main source is lowered while the mix source plays, in percent.
int tdsp_dev_sys_get_mainSource_attenuation(int* percent);
int tdsp_dev_sys_set_mainSource_attenuation(int percent);
// Main volume in dB and mute 0/1; a device report (code 4) changes them.
int tdsp_dev_sys_get_main_volume(float* volumeDb, int* mute);
int tdsp_dev_sys_set_main_volume(float volumeDb, int mute);
// The main volume as a level: dB + 60 (the setter does not clamp).
int tdsp_dev_sys_get_main_volume_linear(int* level, int* mute);
int tdsp_dev_sys_set_main_volume_linear(int level, int mute);
// The gain of every subwoofer output as a level 0..60 (dB + 60): the setter
// clamps the level and sets each subwoofer channel's gain as
// tdsp_audio_output_gain_set_gain does (one command each while connected,
// stopping at the first failure); the getter reads the first subwoofer
// channel, level 0 and mute 0 when there is none.
int tdsp_dev_sys_set_subwoofer_volume_linear(int level, int mute);
int tdsp_dev_sys_get_subwoofer_volume_linear(int* level, int* mute);
// enable 0/1; delays in tenths of a second; power saving in seconds.
int tdsp_dev_sys_get_startup_delay(int* enable, int* delay);
int tdsp_dev_sys_set_startup_delay(int enable, int delay);
int tdsp_dev_sys_get_shutdown_delay(int* enable, int* delay);
int tdsp_dev_sys_set_shutdown_delay(int enable, int delay);
int tdsp_dev_sys_get_powersave(int* enable, int* seconds);
int tdsp_dev_sys_set_powersave(int enable, int seconds);

#ifdef __cplusplus
}
#endif

#endif
