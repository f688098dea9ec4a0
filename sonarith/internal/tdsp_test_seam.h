// Test seams of the product API: the state a test sets up without a device
// conversation, and the waits it shortens. Not for the application.
#ifndef SONARITH_INTERNAL_TDSP_TEST_SEAM_H
#define SONARITH_INTERNAL_TDSP_TEST_SEAM_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

// Marks the link up or down without the shake-hand and the read-back.
void tdsp_test_set_connected(int connected);
// One output's speaker role as the read-back would have left it.
void tdsp_test_set_speaker_position(int channel, int position);
void tdsp_test_set_speaker_band(int channel, int band);
// One output's equaliser type and phase in the cache.
void tdsp_test_set_eq_type(int channel, int type);
void tdsp_test_set_phase(int channel, float degrees);
// Cached device values.
void tdsp_test_set_current_preset(int id);
void tdsp_test_set_lock(int enable, const char* password);
void tdsp_test_set_main_volume(float volumeDb, int mute);
void tdsp_test_set_noisegate(int threshold);
// The published progress and the firmware-download flag.
void tdsp_test_set_progress_phase(int phase);
void tdsp_test_set_sync_percent(int percent);
void tdsp_test_set_ota_running(int running);

// The settle after a preset load, a factory reset or a scene load, before the
// read-back: 1000 ms, or ms when positive; 0 restores 1000.
void tdsp_set_settle_ms(int ms);

#endif
