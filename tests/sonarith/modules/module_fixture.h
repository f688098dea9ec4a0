// The module tests' fixture: a flow whose runtime talks to the simulated
// processor, the texts the device was sent and asked for, the captured log,
// and small drivers for a node's operations (parameter lines in and out,
// texts sent, texts queried).
#ifndef TESTS_SONARITH_MODULES_MODULE_FIXTURE_H
#define TESTS_SONARITH_MODULES_MODULE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../log_capture.h"
#include "sim/sim_processor.h"
#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"
#include "support/reply_timeout.h"

namespace modtest {

// One parameter text as the device saw it (a set or a query): node name,
// argument type and the text.
struct DeviceText {
    std::string name;
    int argtype;
    std::string text;
    bool operator==(const DeviceText&) const = default;
};
using Query = DeviceText;

inline std::ostream& operator<<(std::ostream& out, const DeviceText& t) {
    return out << "{" << t.name << ", " << t.argtype << ", \"" << t.text << "\"}";
}

inline std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Applies one parameter line (op 2) to an instance.
inline int applyLine(tModuleInst* inst, const std::string& text) {
    std::vector<std::string> words = splitWords(text);
    tParamWords w = {};
    w.argc = static_cast<int>(words.size());
    for (int i = 0; i < w.argc && i < AM_MAX_WORDS; ++i)
        w.argv[i] = words[static_cast<size_t>(i)].data();
    return am_call(inst, AM_OP_PARAM_INIT, &w);
}

// The instance's parameter lines (op 7), grown from a small text; "<refused>"
// when op 7 refuses.
inline std::string linesOf(tModuleInst* inst) {
    char* text = static_cast<char*>(std::calloc(1, 8));
    tTextSink sink{&text, 8};
    std::string out = am_call(inst, AM_OP_GEN_PARAMSTR, &sink) == 0 ? text : "<refused>";
    std::free(text);
    return out;
}

// A stand-alone instance of a node's module, as the parameter-string parser
// makes one for the lines of a node.
class TempInstance {
public:
    explicit TempInstance(tFlowNode* node) {
        inst_.node = node;
        inst_.operations = am_find_module(node->type);
        created_ = am_call(&inst_, AM_OP_CREATE, nullptr);
    }
    ~TempInstance() { am_call(&inst_, AM_OP_DESTROY, nullptr); }
    TempInstance(const TempInstance&) = delete;
    TempInstance& operator=(const TempInstance&) = delete;
    tModuleInst* get() { return &inst_; }
    bool created() const { return created_ == 0; }
    template <typename T>
    T* param() {
        return static_cast<T*>(inst_.param);
    }
    int created_ = -1;  // op 0's result

private:
    tModuleInst inst_ = {};
};
using Temp = TempInstance;

class ModuleTest : public ::testing::Test {
protected:
    // How the device answers a query: fill reply, return the status.
    using Answer = std::function<int(const std::string& name, int argtype, const std::string& asked,
                                     std::string& reply)>;

    void SetUp() override {
        rvk_log_reset();
        log_ = std::make_unique<testlog::LogCapture>();
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
        tRuntimeCfg cfg{&sim::Processor::send, &device_, testsupport::kReplyTimeoutMs};
        ASSERT_EQ(flow_runtime_open(flow_, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow_);
        device_.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
        sim::Handlers h;
        h.aef = [this](int op, const std::string& name, int argtype, std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (op == 0) {
                sets_.push_back({name, argtype, text});
                return setStatus_;
            }
            queries_.push_back({name, argtype, text});
            std::string reply;
            int status = answer_ ? answer_(name, argtype, text, reply) : -5;
            text = reply;
            return status;
        };
        device_.setHandlers(h);
        clearLog();
    }
    void TearDown() override {
        // Disarmed first: a test that stops early must not fail the teardown's own allocations.
        sonarith::failAllocationAfter(-1);
        device_.waitIdle();
        flow_destroy(flow_);
        log_.reset();
        rvk_log_reset();
    }

    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        const float at[2] = {10.0f, 20.0f};
        return flow_add_node(flow_, type, name, at, parent, 0);
    }

    static int op(tFlowNode* node, int op, void* arg = nullptr) { return am_call(&node->module, op, arg); }
    static int line(tModuleInst* inst, const std::string& text) { return applyLine(inst, text); }
    static std::string lines(tModuleInst* inst) { return linesOf(inst); }
    static std::string paramLines(tFlowNode* node) { return linesOf(&node->module); }
    static int setText(tModuleInst* inst, int argtype, const char* text) {
        tParamText t = {argtype, text};
        return am_call(inst, AM_OP_SET_PARAM, &t);
    }
    static int set(tFlowNode* node, int argtype, const char* text) {
        return setText(&node->module, argtype, text);
    }
    int loadParams(const std::string& text) { return flow_load_paramStr(flow_, text.c_str()); }

    // Refusal of one parameter line: -1, the node's lines unchanged, the
    // message logged.
    void expectLineRefused(tFlowNode* node, const std::string& line, const std::string& message) {
        SCOPED_TRACE(line);
        std::string before = paramLines(node);
        clearLog();
        EXPECT_EQ(loadParams(line + "\n"), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        EXPECT_NE(log().find(message), std::string::npos) << log();
    }
    // The flow's parameter string after loading `text` is `text` again, and
    // loading that string gives it back unchanged.
    void expectParamStrRegenerates(const std::string& text) {
        ASSERT_EQ(loadParams(text), 0) << log();
        const char* first = flow_get_paramStr(flow_);
        ASSERT_NE(first, nullptr);
        const std::string generated = first;
        EXPECT_EQ(generated, text);
        ASSERT_EQ(loadParams(generated), 0) << log();
        const char* second = flow_get_paramStr(flow_);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::string(second), generated);
    }

    // The request a caller prepares for op 8 or 9, optionally under another
    // device name.
    tAefReq request(tFlowNode* node, const char* deviceName = nullptr) {
        tAefReq req{};
        req.flow = flow_;
        std::snprintf(req.name, sizeof req.name, "%s", deviceName ? deviceName : node->name);
        req.node_type = node->type;
        return req;
    }
    // Op `which` (8 or 9) with the request the node API prepares.
    static int sync(tFlowNode* node, int which) {
        tAefReq req;
        if (flow_node_prepare_req(node, &req) != 0)
            return -100;
        return am_call(&node->module, which, &req);
    }
    int sync(tFlowNode* node, const char* deviceName = nullptr) {
        tAefReq req = request(node, deviceName);
        return op(node, AM_OP_SYNC_PARAM, &req);
    }
    int syncup(tFlowNode* node, const char* deviceName = nullptr) {
        tAefReq req = request(node, deviceName);
        return op(node, AM_OP_SYNCUP_PARAM, &req);
    }

    // Payloads of the set texts (type 5) the device received, in order.
    std::vector<std::string> sent() {
        device_.waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : device_.received())
            if ((f.type & 0x7F) == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }
    std::vector<std::string> setPayloads() { return sent(); }
    std::vector<DeviceText> sets() {
        device_.waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        return sets_;
    }
    std::vector<DeviceText> queries() {
        device_.waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }
    void clearTraffic() {
        device_.waitIdle();
        device_.clearReceived();
        std::lock_guard<std::mutex> lock(mutex_);
        sets_.clear();
        queries_.clear();
    }
    void clearTexts() { clearTraffic(); }

    void setAnswer(Answer answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }
    // The same with the query's text changed in place into the reply.
    void answer(std::function<int(const std::string&, int, std::string&)> reply) {
        setAnswer([reply = std::move(reply)](const std::string& name, int argtype, const std::string& asked,
                                             std::string& out) {
            out = asked;
            return reply(name, argtype, out);
        });
    }
    // The status the device gives every set text.
    void setStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        setStatus_ = status;
    }

    std::string log() { return log_->text(); }
    bool logged(const std::string& what) { return log_->contains(what); }
    void clearLog() { log_->clear(); }

    sim::Processor device_;
    tFlow* flow_ = nullptr;

private:
    std::unique_ptr<testlog::LogCapture> log_;
    std::mutex mutex_;
    std::vector<DeviceText> sets_;
    std::vector<DeviceText> queries_;
    Answer answer_;
    int setStatus_ = 0;
};

}  // namespace modtest

#endif
