// The product API's state block and the values beside it, and the lookups
// every file of the product API makes in them: the layer below all of them.
#include <cstring>
#include <mutex>

#include "sonarith/internal/tdsp_state.h"

tTdspState tdsp_state;
std::mutex tdsp_settings_mutex;
std::atomic<int> tdsp_progress_phase{0};
std::atomic<int> tdsp_sync_percent{0};
std::atomic<int> tdsp_download_percent{0};
std::atomic<int> tdsp_link_activity{0};
std::atomic<int> tdsp_ota_running{0};
std::atomic<tDevReportFn> tdsp_report_cb{nullptr};
std::atomic<int> tdsp_udisk_state{0};
char tdsp_scene_header[TDSP_SCENE_HEADER_SIZE];
char tdsp_input_gain_names[TDSP_INPUT_GAIN_NAMES][TDSP_NAME_SLOT];
int tdsp_input_gain_count;

extern "C" {

const tXoverDefault* tdsp_xover_default(int position, int band) {
    const tProductDef* p = tdsp_state.product;
    if (!p || !p->xover_defaults || position < 0 || position > 8 || band < 0 || band > 6)
        return nullptr;
    return &p->xover_defaults[(position + 1) / 2 * 7 + band];
}

tFlowNode* tdsp_find_node(const char* name) {
    if (tdsp_state.node_count == 0 || !name)
        return nullptr;
    for (int i = 0; i < tdsp_state.node_count; ++i)
        if (std::strcmp(tdsp_state.nodes[i]->name, name) == 0)
            return tdsp_state.nodes[i];
    rvk_log_printf(1, "not find node:%s\n\r", name);
    return nullptr;
}

int tdsp_node_filter(tFlowNodeInfo* info) {
    if (!info)
        return 0;
    switch (info->type) {
    case NODE_INPUT: case NODE_OUTPUT: case NODE_CPU: case NODE_NOISEGATE:
    case NODE_MIXER: case NODE_PEAK_LEVEL: case NODE_LIMITER:
        return 0;
    default:
        break;
    }
    for (int i = 0; i < tdsp_input_gain_count; ++i)
        if (info->name && std::strcmp(info->name, tdsp_input_gain_names[i]) == 0)
            return 0;
    return 1;
}

}  // extern "C"
