#include "sim/sim_graph.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/wire.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/modules/module.h"
#include "support/reply_timeout.h"

namespace sim {

DeviceGraph::DeviceGraph() {
    flow_ = flow_create(".", 256);
    // The flow's own runtime goes nowhere: its sends are captured and
    // answered at once, so a module's sync reveals the texts it would send.
    tRuntimeCfg cfg{&DeviceGraph::capture, this, testsupport::kReplyTimeoutMs};
    flow_runtime_open(flow_, 3, &cfg);
}

DeviceGraph::~DeviceGraph() {
    flow_destroy(flow_);
}

int DeviceGraph::load(const char* flowStr, const char* paramStr) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (flow_load_flowStr(flow_, flowStr) != 0)
        return -1;
    return paramStr ? flow_load_paramStr(flow_, paramStr) : 0;
}

tFlowNode* DeviceGraph::node(const std::string& deviceName) {
    size_t colon = deviceName.find(':');
    if (colon == std::string::npos)
        return flow_get_node_byName(flow_, nullptr, deviceName.c_str());
    return flow_get_node_byName(flow_, deviceName.substr(0, colon).c_str(),
                                deviceName.substr(colon + 1).c_str());
}

int DeviceGraph::capture(void* self, const uint8_t* frame, int length) {
    auto* graph = static_cast<DeviceGraph*>(self);
    if (length < 7)
        return length;
    std::string payload(reinterpret_cast<const char*>(frame + 5), static_cast<size_t>(length - 6));
    size_t first = payload.find(',');
    size_t second = first == std::string::npos ? first : payload.find(',', first + 1);
    std::string name = payload.substr(0, first);
    if (second != std::string::npos)
        graph->captured_.emplace_back(std::atoi(payload.c_str() + first + 1), payload.substr(second + 1));
    wire::Bytes reply = wire::concat({wire::Bytes{0}, wire::bytes(name)});
    wire::Bytes answer = wire::frame(frame[4] & 0x7F, reply);
    msgCom_writeRespData(flow_runtime_get_comIns(graph->flow_), answer.data(),
                         static_cast<int>(answer.size()));
    return length;
}

std::vector<std::pair<int, std::string>> DeviceGraph::texts(const std::string& deviceName, bool fresh) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A read-back starts with the head query (argument type 0) and then asks
    // for the items one by one: the texts are worked out afresh for the head.
    auto cached = cache_.find(deviceName);
    if (cached != cache_.end() && !fresh)
        return cached->second;
    captured_.clear();
    if (tFlowNode* n = node(deviceName))
        flow_node_sync_param(n);
    cache_[deviceName] = captured_;
    return captured_;
}

int DeviceGraph::set(const std::string& deviceName, int argtype, const std::string& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    tFlowNode* n = node(deviceName);
    if (!n)
        return -1;
    tParamText text{argtype, values.c_str()};
    cache_.erase(deviceName);
    return am_call(&n->module, AM_OP_SET_PARAM, &text);
}

int DeviceGraph::get(const std::string& deviceName, int argtype, std::string& values) {
    // A query may name one item (a band group, an input, a column) by its
    // first field; the text of that item is the one sent for it.
    std::string index = values;
    std::string item = index.substr(0, index.find(','));
    for (const auto& [type, text] : texts(deviceName, argtype == 0)) {
        if (type != argtype)
            continue;
        if (index.empty() || text.substr(0, text.find(',')) == item) {
            values = text;
            return 0;
        }
    }
    // A matrix is sent cell by cell but read back a column at a time.
    std::lock_guard<std::mutex> lock(mutex_);
    tFlowNode* n = node(deviceName);
    if (n && n->type == NODE_MATRIX && argtype == 3 && !index.empty()) {
        auto* m = static_cast<tMatrixParam*>(n->module.param);
        int col = std::atoi(index.c_str());
        if (col < 0 || col >= m->cols)
            return -6;
        values = std::to_string(col);
        for (int r = 0; r < m->rows; ++r)
            values += "," + std::to_string(m->enables[col + r * m->cols]) + "," +
                      sonarith::formatFixed(m->gains[col + r * m->cols], 4);
        return 0;
    }
    return -5;
}

std::function<int(int, const std::string&, int, std::string&)> DeviceGraph::handler() {
    return [this](int op, const std::string& name, int argtype, std::string& text) {
        return op == 0 ? set(name, argtype, text) : get(name, argtype, text);
    };
}

}  // namespace sim
