/*
 * Test hooks that write product state directly, with no device exchange, so tests can stage the
 * cache before calling the public functions. The per-channel setters ignore a channel outside
 * 0..TDSP_MAX_OUTPUTS-1. Most record writes hold a RecordLock. The lock setter takes the
 * RecordLock and then the settings mutex, and the main-volume setter takes only the settings
 * mutex. The connected, progress, sync and OTA values are atomic stores with no lock.
 */
#include "sonarith/internal/tdsp_test_seam.h"

#include <cstdio>

#include "sonarith/internal/tdsp_state.h"

namespace {

bool validChannel(int channel) {
    return channel >= 0 && channel < TDSP_MAX_OUTPUTS;
}

}  // namespace

void tdsp_test_set_connected(int connected) {
    // Any non-zero argument is stored as 1.
    tdsp_state.connected.store(connected ? 1 : 0);
}

void tdsp_test_set_speaker_position(int channel, int position) {
    const tdsp::RecordLock records;
    if (validChannel(channel))
        tdsp_state.spk_idx[channel] = position;
}

void tdsp_test_set_speaker_band(int channel, int band) {
    const tdsp::RecordLock records;
    if (validChannel(channel))
        tdsp_state.spk_type[channel] = band;
}

void tdsp_test_set_eq_type(int channel, int type) {
    const tdsp::RecordLock records;
    if (validChannel(channel))
        tdsp_state.eq_type[channel] = type;
}

void tdsp_test_set_phase(int channel, float degrees) {
    const tdsp::RecordLock records;
    if (validChannel(channel))
        tdsp_state.phase[channel] = degrees;
}

void tdsp_test_set_current_preset(int id) {
    const tdsp::RecordLock records;
    tdsp_state.preset_cur = id;
}

void tdsp_test_set_lock(int enable, const char* password) {
    const tdsp::RecordLock records;
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.lock = enable;
    // A null password stores an empty one, and snprintf cuts a longer one to fit the password
    // array.
    std::snprintf(tdsp_state.password, sizeof tdsp_state.password, "%s", password ? password : "");
}

void tdsp_test_set_main_volume(float volumeDb, int mute) {
    std::lock_guard<std::mutex> lock(tdsp_settings_mutex);
    tdsp_state.main_volume = volumeDb;
    tdsp_state.main_mute = mute;
}

void tdsp_test_set_noisegate(int threshold) {
    const tdsp::RecordLock records;
    tdsp_state.noisegate = threshold;
}

void tdsp_test_set_progress_phase(int phase) {
    tdsp_progress_phase.store(phase);
}

void tdsp_test_set_sync_percent(int percent) {
    tdsp_sync_percent.store(percent);
}

void tdsp_test_set_ota_running(int running) {
    tdsp_ota_running.store(running);
}
