// The product API opened on one model whose transport is the simulated
// car-audio processor, with the model's own node graph answering node
// parameters, for the widget tests of the editors.
#ifndef TESTS_WIDGETS_SIMPRODUCT_H
#define TESTS_WIDGETS_SIMPRODUCT_H

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/msgCom.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_state.h"
#include "sonarith/rvk_log.h"

class SimProduct {
public:
    SimProduct() = default;
    SimProduct(const SimProduct&) = delete;
    SimProduct& operator=(const SimProduct&) = delete;
    ~SimProduct() { close(); }

    // Open and marked connected without a read-back: every setter then sends
    // and waits for the processor's reply (4 s at most).
    bool open(const std::string& model, bool connected = true) {
        close();
        car_ = std::make_unique<sim::CarAudio>(model);
        cfg_ = tRuntimeCfg{&sim::CarAudio::send, car_.get(), 4000};
        if (tdsp_open(model.c_str(), 3, &cfg_) != 0)
            return false;
        rvk_log_set_level(1);  // the traces of every call drown the test output
        car_->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
        graph_ = std::make_unique<sim::DeviceGraph>();
        if (graph_->load(tdsp_state.product->flow_str, tdsp_state.product->param_str) != 0)
            return false;
        setNodeHandler(nullptr);
        setConnected(connected);
        return true;
    }

    void close() {
        if (!car_)
            return;
        car_->processor().waitIdle();
        tdsp_state.connected.store(0);
        car_->processor().setDeliver(nullptr);
        tdsp_close();
        car_.reset();
        graph_.reset();
    }

    void setConnected(bool connected) { tdsp_state.connected.store(connected ? 1 : 0); }

    // A node write first passes `refuse`: a non-zero result answers it with
    // that status and the graph keeps its value. A delay write the graph takes
    // also reaches the processor's channel table, as on the device, so that a
    // read-back returns it.
    void setNodeHandler(std::function<int(const std::string& name, const std::string& text)> refuse) {
        sim::DeviceGraph* graph = graph_.get();
        sim::CarAudio* car = car_.get();
        auto inner = graph->handler();
        car_->processor().setAefHandler(
            [graph, car, inner, refuse](int op, const std::string& name, int argtype, std::string& text) {
                if (op == 0 && refuse) {
                    int status = refuse(name, text);
                    if (status != 0)
                        return status;
                }
                int rc = inner(op, name, argtype, text);
                if (op == 0 && rc == 0)
                    mirrorDelay(graph, car, name);
                return rc;
            });
    }

    sim::CarAudio& car() { return *car_; }
    sim::DeviceGraph& graph() { return *graph_; }

    // What reached the processor, in order: node texts as their payload, text
    // commands without their leading sub byte.
    std::vector<std::string> sent() {
        car_->processor().waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : car_->processor().received()) {
            int type = f.type & 0x7F;
            if (type == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
            else if (type == MSG_PRD_SET && !f.payload.empty())
                out.emplace_back(f.payload.begin() + 1, f.payload.end());
        }
        return out;
    }

    void clearSent() {
        car_->processor().waitIdle();
        car_->processor().clearReceived();
    }

private:
    static void mirrorDelay(sim::DeviceGraph* graph, sim::CarAudio* car, const std::string& name) {
        size_t at = name.find("_Delay");
        size_t out = name.rfind("Out", at);
        if (at == std::string::npos || out == std::string::npos || at + 6 != name.size())
            return;
        int channel = std::atoi(name.c_str() + out + 3) - 1;
        tFlowNode* node = graph->node(name);
        if (!node || channel < 0)
            return;
        float seconds = static_cast<const tDelayParam*>(node->module.param)->delay_s;
        car->edit([channel, seconds](sim::CarAudioState& s) {
            if (channel < static_cast<int>(s.outputs.size()))
                s.outputs[static_cast<size_t>(channel)].delaySeconds = seconds;
        });
    }

    std::unique_ptr<sim::CarAudio> car_;
    std::unique_ptr<sim::DeviceGraph> graph_;
    tRuntimeCfg cfg_{};
};

#endif
