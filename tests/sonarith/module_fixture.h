// Shared pieces of the module tests: a flow whose runtime talks to the
// simulated processor, the log captured in memory, and small drivers for a
// node's operations (parameter lines in and out, texts sent, texts queried).
#ifndef TESTS_SONARITH_MODULE_FIXTURE_H
#define TESTS_SONARITH_MODULE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim_processor.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"
#include "support/reply_timeout.h"

namespace modtest {

// One query the device saw: node name, argument type and the query's text.
struct Query {
    std::string name;
    int argtype;
    std::string text;
    bool operator==(const Query& o) const { return name == o.name && argtype == o.argtype && text == o.text; }
};

inline std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A stand-alone instance of a node's module, as the parameter-string parser
// makes one for the lines of a node.
class TempInstance {
public:
    explicit TempInstance(tFlowNode* node) {
        inst_.node = node;
        inst_.operations = am_find_module(node->type);
        created_ = am_call(&inst_, AM_OP_CREATE, nullptr) == 0;
    }
    ~TempInstance() { am_call(&inst_, AM_OP_DESTROY, nullptr); }
    TempInstance(const TempInstance&) = delete;
    TempInstance& operator=(const TempInstance&) = delete;
    tModuleInst* get() { return &inst_; }
    bool created() const { return created_; }
    template <typename T>
    T* param() { return static_cast<T*>(inst_.param); }

private:
    tModuleInst inst_ = {};
    bool created_ = false;
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rvk_log_reset();
        console_ = open_memstream(&buffer_, &size_);
        rvk_log_set_console(console_);
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
        tRuntimeCfg cfg{&sim::Processor::send, &device_, testsupport::kReplyTimeoutMs};
        ASSERT_EQ(flow_runtime_open(flow_, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow_);
        device_.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
        sim::Handlers h;
        h.aef = [this](int op, const std::string& name, int argtype, std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (op == 0)
                return setStatus_;
            queries_.push_back({name, argtype, text});
            return reply_ ? reply_(name, argtype, text) : -5;
        };
        device_.setHandlers(h);
        clearLog();
    }
    void TearDown() override {
        device_.waitIdle();
        flow_destroy(flow_);
        rvk_log_set_console(nullptr);
        rvk_log_reset();
        std::fclose(console_);
        std::free(buffer_);
        sonarith::failAllocationAfter(-1);
    }

    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        const float at[2] = {10.0f, 20.0f};
        return flow_add_node(flow_, type, name, at, parent, 0);
    }

    static int op(tFlowNode* node, int op, void* arg = nullptr) { return am_call(&node->module, op, arg); }

    // Applies one parameter line (op 2) to an instance.
    static int line(tModuleInst* inst, const std::string& text) {
        std::vector<std::string> words = splitWords(text);
        tParamWords w = {};
        w.argc = static_cast<int>(words.size());
        for (int i = 0; i < w.argc && i < AM_MAX_WORDS; ++i)
            w.argv[i] = words[static_cast<size_t>(i)].data();
        return am_call(inst, AM_OP_PARAM_INIT, &w);
    }

    // The node's parameter lines (op 7); "<failed>" when op 7 refuses.
    static std::string lines(tModuleInst* inst) {
        tTextSink sink = {};
        char* text = static_cast<char*>(std::calloc(1, 16));
        sink.text = &text;
        sink.capacity = 16;
        int rc = am_call(inst, AM_OP_GEN_PARAMSTR, &sink);
        std::string out = rc == 0 ? std::string(text) : "<failed>";
        std::free(text);
        return out;
    }

    static int setText(tModuleInst* inst, int argtype, const char* text) {
        tParamText t = {argtype, text};
        return am_call(inst, AM_OP_SET_PARAM, &t);
    }

    // Ops 8 and 9 with the request the node API prepares.
    static int sync(tFlowNode* node, int which) {
        tAefReq req;
        if (flow_node_prepare_req(node, &req) != 0)
            return -100;
        return am_call(&node->module, which, &req);
    }

    // Payloads of the set texts (type 5) the device received, in order.
    std::vector<std::string> sent() {
        device_.waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : device_.received())
            if (f.type == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }
    std::vector<Query> queries() {
        device_.waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }
    void clearTraffic() {
        device_.waitIdle();
        device_.clearReceived();
        std::lock_guard<std::mutex> lock(mutex_);
        queries_.clear();
    }
    // How the device answers queries: returns the status and fills text.
    void answer(std::function<int(const std::string&, int, std::string&)> reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }
    void setStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        setStatus_ = status;
    }

    std::string log() {
        std::fflush(console_);
        return std::string(buffer_, size_);
    }
    bool logged(const std::string& what) { return log().find(what) != std::string::npos; }
    void clearLog() {
        std::fflush(console_);
        std::rewind(console_);
        std::fflush(console_);
        if (buffer_)
            buffer_[0] = '\0';
        size_ = 0;
    }

    sim::Processor device_;
    tFlow* flow_ = nullptr;

private:
    FILE* console_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::mutex mutex_;
    std::vector<Query> queries_;
    std::function<int(const std::string&, int, std::string&)> reply_;
    int setStatus_ = 0;
};

}  // namespace modtest

#endif
