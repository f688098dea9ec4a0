// Files between the PC and the device: downloads (message type 3) of texts
// line by line and of byte files in chunks, uploads (type 4) chunk by chunk,
// and the firmware download with its progress poll.
#ifndef SONARITH_FLOW_FILE_H
#define SONARITH_FLOW_FILE_H

#include <stdint.h>

#include "sonarith/flow.h"
#include "sonarith/msgCom_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// A transfer's percentage; never called twice in a row with the same value.
typedef void (*tProgressFn)(int percent);

enum {
    FILE_UPLOAD_SPARE = 257,  // bytes allocated past an uploaded file
    FILE_UPLOAD_RETRIES = 4,  // retries of a chunk that timed out
    OTA_STALL_POLLS = 83,     // unchanged percent polls before giving up
    OTA_POLL_INTERVAL_MS = 300,
};

int flow_runtime_download_withCB(tFlow* flow, const char* name, int id, int type, const uint8_t* data,
                                 int length, tProgressFn progress);
int flow_runtime_download(tFlow* flow, const char* name, int id, int type, const uint8_t* data, int length);
int flow_runtime_get_file(tFlow* flow, char* name, int type, uint8_t** data, int* length,
                          tProgressFn progress);
int flow_get_dev_flowStr_byname(tFlow* flow, char* name, char** text, tProgressFn progress);
int flow_get_dev_flowStr(tFlow* flow, char** text, tProgressFn progress);
int flow_get_dev_paramStr_byname(tFlow* flow, char* name, char** text, tProgressFn progress);
int flow_get_dev_paramStr(tFlow* flow, char** text, tProgressFn progress);
int flow_get_dev_file(tFlow* flow, int type, const char* name, uint8_t** data, tProgressFn progress);
int flow_set_dev_ota(tFlow* flow, const char* target, int id, const uint8_t* image, int length,
                     tProgressFn progress);
int flow_set_dev_ota_break(tFlow* flow);

// Tests shorten the firmware progress poll; 0 restores the default.
void flow_set_ota_poll_interval(int ms);

#ifdef __cplusplus
}
#endif

#endif
