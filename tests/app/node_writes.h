// Node parameter writes (message type 5) that reach the simulated processor
// behind a WindowRig: logged in order, refused per node on request, and
// compared with the texts the model's own node module sends for a record
// filled in by hand.
#ifndef TESTS_APP_NODE_WRITES_H
#define TESTS_APP_NODE_WRITES_H

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_graph.h"
#include "sonarith/flow_node.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "window_rig.h"

namespace tvtest {

struct NodeWrite {
    std::string node;  // as the processor got it, the sub-flow included
    int argtype = 0;
    std::string text;  // the values after "name,argtype,"
};

class NodeWrites {
public:
    // Installs itself in place of the rig's node handler; build it before the
    // window links, so the read-back is answered by this graph too.
    explicit NodeWrites(WindowRig& rig, const std::string& model = "QVB540")
        : rig_(rig), graph_(modelGraph(model)), model_(model) {
        if (!graph_)
            return;
        auto answer = graph_->handler();
        rig_.car().processor().setAefHandler(
            [this, answer](int op, const std::string& name, int argtype, std::string& text) {
                if (op == 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    log_.push_back({name, argtype, text});
                    for (const auto& [suffix, status] : refusals_)
                        if (endsWith(name, suffix))
                            return status;
                }
                return answer(op, name, argtype, text);
            });
    }

    ~NodeWrites() {
        rig_.car().processor().waitIdle();
        rig_.car().processor().setAefHandler(nullptr);
    }

    bool ready() const { return graph_ != nullptr; }
    // The processor's node parameters, for a test to change behind the program's back.
    sim::DeviceGraph* graph() { return graph_.get(); }

    // Writes since the last clear to nodes whose name ends with suffix
    // ("Out1_LPF"); every node for an empty suffix.
    std::vector<NodeWrite> writes(const std::string& suffix = std::string()) {
        rig_.car().processor().waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<NodeWrite> out;
        for (const NodeWrite& w : log_)
            if (suffix.empty() || endsWith(w.node, suffix))
                out.push_back(w);
        return out;
    }

    void clear() {
        rig_.car().processor().waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        log_.clear();
    }

    void refuse(const std::string& suffix, int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        refusals_.emplace_back(suffix, status);
    }

    // The texts of argument type `argtype` (every type when negative) that the
    // node sends for the record `fill` writes into a fresh graph of the model
    // (the defaults elsewhere). With `item` (a band number): that item's line,
    // as it stands in the node's group texts, which is also the text of the
    // item sent alone.
    template <class Record>
    QStringList expected(const std::string& node, int argtype, std::function<void(Record&)> fill,
                         const std::string& item = std::string()) {
        std::unique_ptr<sim::DeviceGraph> reference = modelGraph(model_);
        QStringList out;
        tFlowNode* n = reference ? reference->node(node) : nullptr;
        if (!n)
            return out;
        fill(*static_cast<Record*>(n->module.param));
        auto prefix = [&](int type) {
            return QString::fromStdString(node + " " + std::to_string(type) + " ");
        };
        for (const auto& [type, text] : reference->texts(node)) {
            if (item.empty()) {
                if (argtype < 0 || type == argtype)
                    out << prefix(type) + QString::fromStdString(text);
                continue;
            }
            for (const QString& line : QString::fromStdString(text).split('\n'))
                if (line.section(',', 0, 0) == QString::fromStdString(item))
                    out << prefix(argtype) + line;
        }
        return out;
    }

    // "node argtype values" of each write, as expected() gives them.
    static QStringList texts(const std::vector<NodeWrite>& writes) {
        QStringList out;
        for (const NodeWrite& w : writes)
            out << QString::fromStdString(w.node + " " + std::to_string(w.argtype) + " " + w.text);
        return out;
    }

private:
    static bool endsWith(const std::string& s, const std::string& suffix) {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    WindowRig& rig_;
    std::unique_ptr<sim::DeviceGraph> graph_;
    std::string model_;
    std::mutex mutex_;
    std::vector<NodeWrite> log_;
    std::vector<std::pair<std::string, int>> refusals_;
};

}  // namespace tvtest

#endif
