// The runtime of a flow: the command link to a device over the transport the
// caller hands in, and the small device operations that use it.
#ifndef SONARITH_FLOW_RUNTIME_H
#define SONARITH_FLOW_RUNTIME_H

#include <stdint.h>

#include "sonarith/flow.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FLOW_RUNTIME_BUFFER_SIZE = 2048,
    FLOW_PRD_MAX = 256,          // a product command text or query
    FLOW_QUERY_REPLY_MAX = 255,  // data of a type-2 query reply
    FLOW_VERSION_MAX = 510,      // characters of a version text
    FLOW_MAX_MODES = 16,
    FLOW_MODE_NAME_SIZE = 32,
    FLOW_WORD_MAX = 117,
};

int flow_runtime_open(tFlow* flow, int mode, const tRuntimeCfg* transport);
int flow_runtime_close(tFlow* flow);
tMsgCom* flow_runtime_get_comIns(tFlow* flow);
void* flow_runtime_getAefIns(tFlow* flow);
int flow_runtime_writeFeedBack(tFlow* flow, const uint8_t* data, int length);
void flow_runtime_clear(tFlow* flow);
int flow_runtime_asyncMsg_run(void);
int flow_runtime_update_param(tFlow* flow, ...);
int flow_runtime_saveParam(tFlow* flow, int value);
int flow_runtime_get_errcode(tFlow* flow, void* record);

int flow_dev_shakehand(tFlow* flow, const char* word);
int flow_dev_goodbye(tFlow* flow, const char* word);
// names: FLOW_MAX_MODES buffers of FLOW_MODE_NAME_SIZE characters; null entries are skipped.
int flow_get_dev_mode_option(tFlow* flow, char** names);
int flow_get_dev_cur_mode(tFlow* flow);
int flow_set_dev_cur_mode(tFlow* flow, int mode);
int flow_get_dev_version(tFlow* flow, char* version);
int flow_set_dev_reboot(tFlow* flow);
int flow_report_todev(tFlow* flow, int sub, const uint8_t* data, int length);
int flow_set_prd(tFlow* flow, const char* text, int length);
int flow_set_prd_nowait(tFlow* flow, const char* text, int length);
int flow_get_prd(tFlow* flow, const char* text, int length, char* reply, int* replyLength);

// Internal: 1 when the runtime is open; otherwise logs the refusal for `caller`.
int flow_runtime_require(tFlow* flow, const char* caller);

#ifdef __cplusplus
}
#endif

#endif
