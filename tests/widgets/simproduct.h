// The editors' tests: the product API on the simulated processor of one
// model (tvtest::Product) with the model's own node graph, what reached the
// processor as texts, and node writes that a test can refuse. The library's
// traces are kept off the console.
#ifndef TESTS_WIDGETS_SIMPRODUCT_H
#define TESTS_WIDGETS_SIMPRODUCT_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_test.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/msgCom.h"
#include "sonarith/rvk_log.h"

// The library's traces go to the console whatever the level; tests keep it quiet.
inline void quietLibrary() {
    static FILE* sink = std::fopen("/dev/null", "w");
    rvk_log_set_level(0);
    if (sink)
        rvk_log_set_console(sink);
}

class SimProduct {
public:
    // Open, with the graph attached, and marked connected without a
    // read-back: every setter then sends and waits for the processor's reply.
    bool open(const QString& model, bool connected = true) {
        close();
        quietLibrary();
        product_ = std::make_unique<tvtest::Product>(model);
        if (!product_->isOpen() || !product_->attachGraph())
            return false;
        setNodeHandler(nullptr);
        product_->setConnected(connected);
        return true;
    }

    void close() { product_.reset(); }

    void setConnected(bool connected) { product_->setConnected(connected); }
    // The real link: shake-hand and the read-back of everything.
    int link() { return product_->link(); }

    // A node write first passes `refuse`: a non-zero result answers it with
    // that status and the graph keeps its value. A delay write the graph takes
    // also reaches the processor's channel table, as on the device, so that a
    // read-back returns it.
    void setNodeHandler(std::function<int(const std::string& name)> refuse) {
        sim::DeviceGraph* graph = product_->graph();
        sim::CarAudio* car = &product_->car();
        auto inner = graph->handler();
        car->processor().setAefHandler(
            [graph, car, inner, refuse](int op, const std::string& name, int argtype, std::string& text) {
                if (op == 0 && refuse) {
                    int status = refuse(name);
                    if (status != 0)
                        return status;
                }
                int rc = inner(op, name, argtype, text);
                if (op == 0 && rc == 0)
                    mirrorDelay(graph, car, name);
                return rc;
            });
    }

    sim::CarAudio& car() { return product_->car(); }
    sim::DeviceGraph* graph() { return product_->graph(); }

    // What reached the processor, in order: node texts as their payload, text
    // commands without their leading sub byte.
    std::vector<std::string> sent() {
        car().processor().waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : car().processor().received()) {
            int type = f.type & 0x7F;
            if (type == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
            else if (type == MSG_PRD_SET && !f.payload.empty())
                out.emplace_back(f.payload.begin() + 1, f.payload.end());
        }
        return out;
    }

    // Node texts (message type 5) whose text names `node`, in order.
    std::vector<std::string> nodeTexts(const std::string& node) {
        car().processor().waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : car().processor().received()) {
            if ((f.type & 0x7F) != MSG_AEF_SET)
                continue;
            std::string text(f.payload.begin(), f.payload.end());
            if (text.find(node) != std::string::npos)
                out.push_back(text);
        }
        return out;
    }

    // Text commands the processor took that hold `key`, in order.
    std::vector<std::string> commands(const std::string& key) {
        car().processor().waitIdle();
        std::vector<std::string> out;
        for (const std::string& s : car().sets())
            if (s.find(key) != std::string::npos)
                out.push_back(s);
        return out;
    }

    // Forgets what reached the processor so far, node texts and commands.
    void clearSent() {
        car().processor().waitIdle();
        car().processor().clearReceived();
        car().clearLog();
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

    std::unique_ptr<tvtest::Product> product_;
};

#endif
