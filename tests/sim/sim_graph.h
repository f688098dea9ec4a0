// The node parameters of a simulated processor: the same flow and parameter
// strings loaded into a flow of its own. A set (message type 5) is applied
// with the node's own text parser; a get (type 6) answers with the text the
// node's module would send for that argument type.
#ifndef TESTS_SIM_SIM_GRAPH_H
#define TESTS_SIM_SIM_GRAPH_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_processor.h"
#include "sonarith/flow.h"

namespace sim {

class DeviceGraph {
public:
    DeviceGraph();
    ~DeviceGraph();
    DeviceGraph(const DeviceGraph&) = delete;
    DeviceGraph& operator=(const DeviceGraph&) = delete;

    // 0 when both texts loaded.
    int load(const char* flowStr, const char* paramStr);
    tFlow* flow() { return flow_; }
    // A node by its device name, "name" or "subflow:name".
    tFlowNode* node(const std::string& deviceName);

    int set(const std::string& deviceName, int argtype, const std::string& values);
    // index: the text a query carries (a band, cell or input number), or empty.
    int get(const std::string& deviceName, int argtype, std::string& values);
    // The texts the node's module sends for its whole record, in order.
    std::vector<std::pair<int, std::string>> texts(const std::string& deviceName, bool fresh = true);

    // The handler to put into sim::Handlers::aef.
    std::function<int(int, const std::string&, int, std::string&)> handler();

private:
    static int capture(void* self, const uint8_t* frame, int length);

    std::mutex mutex_;
    tFlow* flow_ = nullptr;
    std::vector<std::pair<int, std::string>> captured_;
    // The texts of a node until one of its parameters is set again.
    std::map<std::string, std::vector<std::pair<int, std::string>>> cache_;
};

}  // namespace sim

#endif
