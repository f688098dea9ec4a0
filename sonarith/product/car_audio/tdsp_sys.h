// System settings of the linked processor: sources, volumes, noise gate,
// power delays and power saving. Setters send a text command while connected
// and keep the value in a cache; getters only read that cache, which the
// read-back fills at link time.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_SYS_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_SYS_H

#ifdef __cplusplus
extern "C" {
#endif

// Resets the processor to its factory settings and reads everything back.
int tdsp_dev_sys_set_factory(void);

int tdsp_dev_sys_get_noisegate(int* threshold);
int tdsp_dev_sys_set_noisegate(int threshold);
// Input type: tInType 1..6; volume 0..50.
int tdsp_dev_sys_get_inupt_volume(int intype, int* volume);
int tdsp_dev_sys_set_inupt_volume(int intype, int volume);
// Power-on source, 0 for none.
int tdsp_dev_sys_get_default_source(int* intype);
int tdsp_dev_sys_set_default_source(int intype);
int tdsp_dev_sys_get_input_source(int* intype);
int tdsp_dev_sys_set_input_source(int intype);
// Mix source, 0 for off.
int tdsp_dev_sys_get_mix_source(int* intype);
int tdsp_dev_sys_set_mix_source(int intype);
int tdsp_dev_sys_get_mainSource_attenuation(int* percent);
int tdsp_dev_sys_set_mainSource_attenuation(int percent);
int tdsp_dev_sys_get_main_volume(float* volumeDb, int* mute);
int tdsp_dev_sys_set_main_volume(float volumeDb, int mute);
// The main volume as a level: dB + 60.
int tdsp_dev_sys_get_main_volume_linear(int* level, int* mute);
int tdsp_dev_sys_set_main_volume_linear(int level, int mute);
// The gain of every subwoofer output as a level 0..60 (dB + 60).
int tdsp_dev_sys_set_subwoofer_volume_linear(int level, int mute);
int tdsp_dev_sys_get_subwoofer_volume_linear(int* level, int* mute);
// Delays in tenths of a second; power saving in seconds.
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
