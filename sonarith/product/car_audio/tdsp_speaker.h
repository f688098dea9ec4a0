// Speaker roles of the output channels (a position in the car and a band),
// the music-effect presets, the three-band tone and the reverse-gear setting.
// Choosing a role also gives the channel that role's default crossovers.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_SPEAKER_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_SPEAKER_H

#ifdef __cplusplus
extern "C" {
#endif

// Results are tErrCode values; not open -1. Getters read the cache and never
// wait for a reply. Setters, while connected, send one text command and wait
// for its reply (up to the link's reply timeout), storing only what the device
// took; while not connected they store and give 0. Any thread may call them
// (tdsp_product.h: shared rules).

// position: tSpeakerIdx 0..8; band: tSpeakerType 0..6. Getters: -6 for a bad
// channel.
int tdsp_audio_output_speaker_get(int channel, int* position, int* band);
// -1 for a bad channel or role, -7 while the output joint is on. After the
// role command the channel takes the role's default crossovers, each sent as
// tdsp_audio_output_hpf_set / _lpf_set do (two more commands while connected).
int tdsp_audio_output_speaker_set(int channel, int position, int band);
// The same with a third value that the processor keeps beside the role.
int tdsp_audio_output_speaker_get_v2(int channel, int* position, int* band, int* third);
int tdsp_audio_output_speaker_set_v2(int channel, int position, int band, int third);
// Every output back to its factory role, or to no role at all: one command,
// then the roles' crossovers are written into the copy only (the processor
// sets its own).
int tdsp_audio_output_speaker_reset(void);
int tdsp_audio_output_speaker_clear(void);

// Effect 0 (flat) to 5 (-6 otherwise), loaded into the copy of the equalisers
// of outputs 1 to 4 once the device took it (the processor loads its own); -1
// when a model's equaliser cannot hold it.
int tdsp_audio_music_effect_set(int effect);
int tdsp_audio_music_effect_get(int* effect);

// Tone band 0..2 (-6 otherwise), gain in dB, -12..12.
int tdsp_audio_tone_set(int band, float gain_dB);
int tdsp_audio_tone_get(int band, float* gain_dB);

// Reverse gear: always enabled when set; type and value as the processor takes them.
int tdsp_carback_set(int type, int value);
int tdsp_carback_get(int* type, int* value);

#ifdef __cplusplus
}
#endif

#endif
