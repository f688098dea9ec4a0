// Presets the processor keeps in its own memory: the list of names, the
// current one, and save, load, rename and delete.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRESET_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRESET_H

#ifdef __cplusplus
extern "C" {
#endif

// Reads the names (at most 16, each at most 36 bytes) and returns their count;
// every non-null names[j] of a name read is pointed at that stored name, valid
// until the next list read, open or close.
int tdsp_dev_get_preset_list(char** names);
// The processor's current preset id (0-based).
int tdsp_dev_get_current_preset(void);
// Ids 0..15; names of at most 36 bytes without ";", "&", "=", ",", CR or LF.
int tdsp_dev_preset_save(int id, const char* name);
// Loads the preset and reads the whole processor back, with progress.
int tdsp_dev_preset_load(int id);
int tdsp_dev_preset_del(int id);
int tdsp_dev_preset_rename(int id, const char* name);

#ifdef __cplusplus
}
#endif

#endif
