// Shared base of the module tests: a flow whose runtime talks to the simulated
// processor, the texts the device was sent and asked for, and the captured log.
#ifndef TESTS_SONARITH_MODULE_SIM_FIXTURE_H
#define TESTS_SONARITH_MODULE_SIM_FIXTURE_H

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
#include "sonarith/flow_runtime.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"
#include "support/reply_timeout.h"

namespace modtest {

// One parameter text as the device saw it.
struct DeviceText {
    // For a set this is the payload text the device received; for a query it is the text that was
    // asked, recorded before the reply overwrites it.
    std::string name;
    int argtype;
    std::string text;
    // The defaulted comparison checks name, argtype and text, so whole vectors of DeviceText can
    // be compared with EXPECT_EQ.
    bool operator==(const DeviceText&) const = default;
};

// Lets gtest print a mismatching DeviceText as {name, argtype, "text"} instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const DeviceText& t) {
    return out << "{" << t.name << ", " << t.argtype << ", \"" << t.text << "\"}";
}

// Each test gets a fresh flow whose runtime sends through device_ and reads its replies back. The
// device's sets and queries are recorded under mutex_, and the library console goes to an
// in-memory buffer.
class ModuleSim : public ::testing::Test {
protected:
    // How the device answers a query: fill reply, return the status.
    using Answer = std::function<int(const std::string& name, int argtype, const std::string& asked, std::string& reply)>;

    // The console is redirected before the flow is created so that nothing logged during setup
    // reaches stdout. clearLog at the end then discards that setup output, so a test's log starts
    // empty.
    void SetUp() override {
        rvk_log_reset();
        console_ = open_memstream(&buffer_, &size_);
        rvk_log_set_console(console_);
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
        // The runtime sends through the device's static send with device_ as its context, and
        // waits for replies up to the shared timeout.
        tRuntimeCfg cfg{&sim::Processor::send, &device_, testsupport::kReplyTimeoutMs};
        ASSERT_EQ(flow_runtime_open(flow_, 3, &cfg), 0);
        tMsgCom* link = flow_runtime_get_comIns(flow_);
        // Replies from the device are written into the runtime's message link, which closes the
        // loop between the runtime and the simulated processor.
        device_.setDeliver([link](const uint8_t* d, int n) { msgCom_writeRespData(link, d, n); });
        sim::Handlers h;
        // The handler locks mutex_ because the accessors read the same lists. Op 0 is a set: it is
        // recorded and answered with 0. Any other op is a query: it is recorded, then answered by
        // answer_ (or -5 when no answer is set), with text replaced by the reply.
        h.aef = [this](int op, const std::string& name, int argtype, std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (op == 0) {
                sets_.push_back({name, argtype, text});
                return 0;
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

    // waitIdle comes first so that no frame is still being handled when the flow goes away. The
    // console is unset before fclose so the library never writes to a closed stream, and buffer_
    // is freed only after fclose finishes with it.
    void TearDown() override {
        device_.waitIdle();
        flow_destroy(flow_);
        rvk_log_set_console(nullptr);
        rvk_log_reset();
        std::fclose(console_);
        std::free(buffer_);
    }

    tFlowNode* add(const char* type, const char* name, tFlowNode* parent = nullptr) {
        const float at[2] = {10, 20};
        return flow_add_node(flow_, type, name, at, parent, 0);
    }

    // The request a caller prepares for op 8 or 9.
    tAefReq request(tFlowNode* node, const char* deviceName = nullptr) {
        // Value-initialising zeroes every field not set below. The name defaults to the node's own
        // name, and snprintf truncates it to fit req.name.
        tAefReq req{};
        req.flow = flow_;
        std::snprintf(req.name, sizeof req.name, "%s", deviceName ? deviceName : node->name);
        req.node_type = node->type;
        return req;
    }

    int op(tFlowNode* node, int op, void* arg = nullptr) { return am_call(&node->module, op, arg); }
    int set(tFlowNode* node, int argtype, const char* text) {
        tParamText t{argtype, text};
        return op(node, AM_OP_SET_PARAM, &t);
    }
    int sync(tFlowNode* node, const char* deviceName = nullptr) {
        tAefReq req = request(node, deviceName);
        return op(node, AM_OP_SYNC_PARAM, &req);
    }
    int syncup(tFlowNode* node, const char* deviceName = nullptr) {
        tAefReq req = request(node, deviceName);
        return op(node, AM_OP_SYNCUP_PARAM, &req);
    }

    // The node's parameter lines as op 7 writes them.
    std::string paramLines(tFlowNode* node) {
        // The sink holds the address of the text pointer, so op 7 may replace the buffer; whatever
        // pointer is there afterwards is the one freed. A nonzero result gives "<refused>".
        char* text = static_cast<char*>(std::calloc(1, 4096));
        tTextSink sink{&text, 4096};
        int result = op(node, AM_OP_GEN_PARAMSTR, &sink);
        std::string lines = result == 0 ? text : "<refused>";
        std::free(text);
        return lines;
    }
    int loadParams(const std::string& text) { return flow_load_paramStr(flow_, text.c_str()); }

    void setAnswer(Answer answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }
    // waitIdle first, so every frame already sent has passed through the handler before the list
    // is copied.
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
    void clearTexts() {
        device_.waitIdle();
        std::lock_guard<std::mutex> lock(mutex_);
        sets_.clear();
        queries_.clear();
        device_.clearReceived();
    }
    // Payloads of the type-5 frames, exactly as they went over the link.
    std::vector<std::string> setPayloads() {
        // The type is compared with its top bit masked off, so frames count as sets whether that
        // bit is set or not.
        device_.waitIdle();
        std::vector<std::string> out;
        for (const sim::Frame& f : device_.received())
            if ((f.type & 0x7F) == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }

    // The fflush makes open_memstream update buffer_ and size_ to include everything written so
    // far.
    std::string log() {
        std::fflush(console_);
        return std::string(buffer_, size_);
    }
    // rewind moves the write position to the start, so later output overwrites the old text. size_
    // and the first byte are reset here so log() reads empty until the next write.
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
    // Guards sets_, queries_ and answer_, which the device handler and the test both use.
    std::mutex mutex_;
    std::vector<DeviceText> sets_;
    std::vector<DeviceText> queries_;
    Answer answer_;
    FILE* console_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
};

// A stand-alone instance as the parameter-string parser makes one.
class Temp {
public:
    // created_ keeps op CREATE's raw result (0 on success) and stays -1 until then. The destructor
    // calls DESTROY whatever that result was.
    explicit Temp(tFlowNode* node) {
        inst_.node = node;
        inst_.operations = am_find_module(node->type);
        created_ = am_call(&inst_, AM_OP_CREATE, nullptr);
    }
    ~Temp() { am_call(&inst_, AM_OP_DESTROY, nullptr); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    tModuleInst* get() { return &inst_; }
    int created_ = -1;

private:
    tModuleInst inst_ = {};
};

// The words are split on whitespace, and argv points into the words vector, which lives until
// am_call returns.
inline int applyLine(tModuleInst* inst, const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    tParamWords w = {};
    w.argc = static_cast<int>(words.size());
    for (int i = 0; i < w.argc && i < AM_MAX_WORDS; ++i)
        w.argv[i] = words[static_cast<size_t>(i)].data();
    return am_call(inst, AM_OP_PARAM_INIT, &w);
}

inline std::string linesOf(tModuleInst* inst) {
    // The sink starts with only 8 bytes, so output longer than that relies on op 7 enlarging the
    // buffer through the sink's pointer.
    char* text = static_cast<char*>(std::calloc(1, 8));
    tTextSink sink{&text, 8};
    std::string out = am_call(inst, AM_OP_GEN_PARAMSTR, &sink) == 0 ? text : "<refused>";
    std::free(text);
    return out;
}

}  // namespace modtest

#endif
