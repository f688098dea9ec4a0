// Speaker roles of the output channels (a position in the car and a band),
// the music-effect presets, the three-band tone and the reverse-gear setting.
// Choosing a role also gives the channel that role's default crossovers.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_SPEAKER_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_SPEAKER_H

#ifdef __cplusplus
extern "C" {
#endif

// position: tSpeakerIdx 0..8; band: tSpeakerType 0..6.
int tdsp_audio_output_speaker_get(int channel, int* position, int* band);
int tdsp_audio_output_speaker_set(int channel, int position, int band);
// The same with a third value that the processor keeps beside the role.
int tdsp_audio_output_speaker_get_v2(int channel, int* position, int* band, int* third);
int tdsp_audio_output_speaker_set_v2(int channel, int position, int band, int third);
// Every output back to its factory role, or to no role at all.
int tdsp_audio_output_speaker_reset(void);
int tdsp_audio_output_speaker_clear(void);

// Effect 0 (flat) to 5, loaded into the equalisers of outputs 1 to 4.
int tdsp_audio_music_effect_set(int effect);
int tdsp_audio_music_effect_get(int* effect);

// Tone band 0..2, gain -12..12 dB.
int tdsp_audio_tone_set(int band, float gain_dB);
int tdsp_audio_tone_get(int band, float* gain_dB);

// Reverse gear: always enabled when set; type and value as the processor takes them.
int tdsp_carback_set(int type, int value);
int tdsp_carback_get(int* type, int* value);

#ifdef __cplusplus
}
#endif

#endif
