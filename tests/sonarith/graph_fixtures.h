// Shared pieces of the graph tests: the log captured in memory, fixture files,
// and a recording module that stands in for module types not built yet.
#ifndef TESTS_SONARITH_GRAPH_FIXTURES_H
#define TESTS_SONARITH_GRAPH_FIXTURES_H

#include <gtest/gtest.h>

#include "log_capture.h"
#include "sonarith/internal/module_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"

namespace graphtest {

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Record of the recording module: the channel counts it reports (ints 0 and 1,
// as a MATRIX record does) and the lines it was given.
struct RecordingParam {
    int slot0;
    int slot1;
    int slot2;
    int slot3;
    char lines[1024];
};

// Keeps every parameter line as given and writes it back; a line holding the
// word BAD is refused, as a module refuses words it cannot use.
inline int recordingModule(tModuleInst* inst, int op, void* arg) {
    auto* p = static_cast<RecordingParam*>(inst->param);
    switch (op) {
    case AM_OP_CREATE:
        inst->param = sonarith::zalloc(sizeof(RecordingParam));
        if (inst->param && inst->node) {
            static_cast<RecordingParam*>(inst->param)->slot0 = inst->node->in_channels;
            static_cast<RecordingParam*>(inst->param)->slot1 = inst->node->out_channels;
        }
        return inst->param ? 0 : -1;
    case AM_OP_DESTROY:
        std::free(inst->param);
        inst->param = nullptr;
        return 0;
    case AM_OP_PARAM_INIT: {
        if (!p)
            return -1;
        auto* words = static_cast<tParamWords*>(arg);
        std::string line;
        for (int i = 0; i < words->argc; ++i) {
            if (std::strcmp(words->argv[i], "BAD") == 0)
                return -1;
            line += (i ? " " : "") + std::string(words->argv[i]);
        }
        std::strncat(p->lines, (line + "\n").c_str(), sizeof p->lines - std::strlen(p->lines) - 1);
        return 0;
    }
    case AM_OP_SET_DEFAULT:
        return p ? 0 : -1;
    case AM_OP_SET_PARAM:
        return -1;
    case AM_OP_COPY:
        if (!p || !arg)
            return -1;
        std::memcpy(p, arg, sizeof *p);
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    case AM_OP_GEN_PARAMSTR: {
        if (!p || !inst->node)
            return -1;
        std::string all = p->lines;
        for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            if (am_append_param_line(static_cast<tTextSink*>(arg), all.substr(start, end - start).c_str()) !=
                0)
                return -1;
        return 0;
    }
    default:
        return op >= AM_OP_COUNT ? 0 : -1;
    }
}

// A module that writes its flow line and refuses every parameter operation,
// as one whose records are not built does.
inline int refusingModule(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    switch (op) {
    case AM_OP_DESTROY:
        return 0;
    case AM_OP_GEN_FLOWSTR:
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    default:
        return op >= AM_OP_COUNT ? 0 : -1;
    }
}

// Stands a module in for one node type while it is in scope.
class ModuleStandIn {
public:
    ModuleStandIn(int type, tModuleOpFn ops) : type_(type), saved_(sonarith::replaceModuleOps(type, ops)) {}
    ~ModuleStandIn() { sonarith::replaceModuleOps(type_, saved_); }

private:
    int type_;
    tModuleOpFn saved_;
};

// Captures the console log and stands the recording module in for the given
// types for the length of one test.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        rvk_log_reset();
        log_ = std::make_unique<testlog::LogCapture>();
        for (int type : {NODE_GAIN, NODE_NOISEGATE, NODE_MATRIX})
            saved_.push_back({type, sonarith::replaceModuleOps(type, recordingModule)});
        flow_ = flow_create(".", 256);
        ASSERT_NE(flow_, nullptr);
        clearLog();
    }
    void TearDown() override {
        flow_destroy(flow_);
        for (auto& [type, ops] : saved_)
            sonarith::replaceModuleOps(type, ops);
        rvk_log_reset();
        log_.reset();
        sonarith::failAllocationAfter(-1);
    }
    std::string log() { return log_->text(); }
    void clearLog() { log_->clear(); }
    std::string flowStr() {
        const char* text = flow_get_flowStr(flow_);
        return text ? text : "<null>";
    }
    std::string paramStr() {
        const char* text = flow_get_paramStr(flow_);
        return text ? text : "<null>";
    }
    tFlowNode* node(const char* subflow, const char* name) {
        return flow_get_node_byName(flow_, subflow, name);
    }

    tFlow* flow_ = nullptr;
    std::unique_ptr<testlog::LogCapture> log_;
    std::vector<std::pair<int, tModuleOpFn>> saved_;
};

}  // namespace graphtest

#endif
