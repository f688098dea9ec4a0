// Presets the processor keeps in its own memory: the list of names, the
// current one, and save, load, rename and delete.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRESET_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_PRESET_H

#ifdef __cplusplus
extern "C" {
#endif

// Results are tErrCode values; not open gives -1. Each call sends one command
// and waits for its reply (up to the link's reply timeout); a bad id or name
// gives -6 and -2 comes while not connected unless said otherwise. Any thread
// may call them (tdsp_product.h: shared rules).

// Reads the names (at most 16, each at most 36 bytes) and returns their count;
// every non-null names[j] of a name read is pointed at that stored name, owned
// by the library and valid until the calling thread's next list read. While not
// connected it stores six empty names without asking; a failed query keeps the
// stored list and gives its error.
int tdsp_dev_get_preset_list(char** names);
// The processor's current preset id (0-based), or -8 for an id out of range.
int tdsp_dev_get_current_preset(void);
// Ids 0..15; names of at most 36 bytes without ";", "&", "=", ",", CR or LF.
int tdsp_dev_preset_save(int id, const char* name);
// Loads the preset, waits 1000 ms for the processor to settle and reads the
// whole processor back: blocks for the command, the settle and the read-back;
// progress phase 1 (tdsp_dev_get_process) follows it.
int tdsp_dev_preset_load(int id);
int tdsp_dev_preset_del(int id);
int tdsp_dev_preset_rename(int id, const char* name);

#ifdef __cplusplus
}
#endif

#endif
