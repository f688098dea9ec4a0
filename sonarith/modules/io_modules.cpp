// INPUT/VIN, OUTPUT/VOUT, SUBFLOW, CPU and SWITCH modules.
#include "sonarith/modules/io_modules.h"

#include <cstddef>
#include <cstdlib>
#include <string>

#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

const RecordField kIoFields[] = {
    {kFieldInt, offsetof(tIoParam, enable)},
    {kFieldInt, offsetof(tIoParam, channel)},
};
const RecordField kSubflowEnable[] = {{kFieldInt, offsetof(tSubflowParam, enable)}};
const RecordField kSubflowChannels[] = {
    {kFieldInt, offsetof(tSubflowParam, in_channels)},
    {kFieldInt, offsetof(tSubflowParam, out_channels)},
};
const RecordField kCpuMain[] = {
    {kFieldInt, offsetof(tCpuParam, enable)},
    {kFieldInt, offsetof(tCpuParam, core)},
};
const RecordField kCpuChannels[] = {
    {kFieldInt, offsetof(tCpuParam, in_channels)},
    {kFieldInt, offsetof(tCpuParam, out_channels)},
};
const RecordField kSwitchFields[] = {
    {kFieldInt, offsetof(tSwitchParam, inputs)},
    {kFieldInt, offsetof(tSwitchParam, selected)},
};

template <typename T>
T* record(tModuleInst* inst) {
    return static_cast<T*>(inst->param);
}

template <typename T>
int createRecord(tModuleInst* inst) {
    inst->param = zalloc(sizeof(T));
    return inst->param ? 0 : -1;
}

int releaseRecord(tModuleInst* inst) {
    std::free(inst->param);
    inst->param = nullptr;
    return 0;
}

int wrongCount(const char* function) {
    rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", function);
    return -1;
}

int appendLine(void* arg, const std::string& line) {
    return am_append_param_line(static_cast<tTextSink*>(arg), line.c_str());
}

// VIN/INPUT and VOUT/OUTPUT differ only in their format rows and line function.
int ioCmd(tModuleInst* inst, int op, void* arg, int classtype, const char* initName) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    if (op == AM_OP_CREATE) {
        if (createRecord<tIoParam>(inst) != 0)
            return -1;
        record<tIoParam>(inst)->enable = 1;
        return 0;
    }
    if (op == AM_OP_DESTROY)
        return releaseRecord(inst);
    if (op == AM_OP_GEN_FLOWSTR)
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    tIoParam* p = record<tIoParam>(inst);
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT: {
        auto* words = static_cast<tParamWords*>(arg);
        if (!words || words->argc != 3)
            return wrongCount(initName);
        p->enable = am_parse_onoff(words->argv[1]);
        p->channel = wordToInt(words->argv[2]);
        return 0;
    }
    case AM_OP_SET_DEFAULT:
        p->enable = 1;
        p->channel = 0;
        return 0;
    case AM_OP_SET_PARAM: {
        auto* text = static_cast<tParamText*>(arg);
        if (!text)
            return -1;
        return applyFields(p, classtype, text->argtype, text->text, kIoFields, 2);
    }
    case AM_OP_COPY: {
        auto* src = static_cast<const tIoParam*>(arg);
        if (!src)
            return -1;
        *p = *src;
        return 0;
    }
    case AM_OP_GEN_PARAMSTR:
        if (!inst->node)
            return -1;
        return appendLine(arg,
                          std::string(inst->node->name) + " " + am_onoff_word(p->enable) + " " +
                              std::to_string(p->channel));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), classtype, 0, kIoFields, 2);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

// SUBFLOW and CPU accept any device text: one that does not scan, or names an
// argument type without a row, leaves the record as it is and still gives 0.
int applyLenient(void* p, int classtype, const tParamText* text, const RecordField* main, int mainCount,
                 const RecordField* channels) {
    if (!text)
        return 0;
    if (text->argtype == 1)
        applyFields(p, classtype, 1, text->text, channels, 2);
    else
        applyFields(p, classtype, text->argtype, text->text, main, mainCount);
    return 0;
}

}  // namespace

extern "C" int am_input_cmd(tModuleInst* inst, int op, void* arg) {
    return ioCmd(inst, op, arg, NODE_INPUT, "am_input_param_init");
}

extern "C" int am_output_cmd(tModuleInst* inst, int op, void* arg) {
    return ioCmd(inst, op, arg, NODE_OUTPUT, "am_output_param_init");
}

extern "C" int am_subflow_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    if (op == AM_OP_CREATE)
        return createRecord<tSubflowParam>(inst);
    if (op == AM_OP_DESTROY)
        return releaseRecord(inst);
    if (op == AM_OP_GEN_FLOWSTR)
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    tSubflowParam* p = record<tSubflowParam>(inst);
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT: {
        auto* words = static_cast<tParamWords*>(arg);
        // The name alone carries no ON/OFF word to read.
        if (!words || words->argc < 2)
            return wrongCount("am_subflow_param_init");
        p->enable = am_parse_onoff(words->argv[1]);
        return 0;
    }
    case AM_OP_SET_DEFAULT:
        *p = {1, 1, 1};
        return 0;
    case AM_OP_SET_PARAM:
        return applyLenient(p, NODE_SUBFLOW, static_cast<tParamText*>(arg), kSubflowEnable, 1, kSubflowChannels);
    case AM_OP_COPY: {
        auto* src = static_cast<const tSubflowParam*>(arg);
        if (!src)
            return -1;
        p->enable = src->enable;
        return 0;
    }
    case AM_OP_GEN_PARAMSTR:
        if (!inst->node)
            return -1;
        return appendLine(arg, std::string(inst->node->name) + " " + am_onoff_word(p->enable));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_SUBFLOW, 0, kSubflowEnable, 1);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

extern "C" int am_cpu_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    if (op == AM_OP_CREATE)
        return createRecord<tCpuParam>(inst);
    if (op == AM_OP_DESTROY)
        return releaseRecord(inst);
    if (op == AM_OP_GEN_FLOWSTR)
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    tCpuParam* p = record<tCpuParam>(inst);
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT: {
        auto* words = static_cast<tParamWords*>(arg);
        if (!words || words->argc != 3)
            return wrongCount("am_cpu_param_init");
        p->enable = am_parse_onoff(words->argv[1]);
        p->core = wordToInt(words->argv[2]);
        return 0;
    }
    case AM_OP_SET_DEFAULT:
        *p = {1, 1, 1, 0};
        return 0;
    case AM_OP_SET_PARAM:
        return applyLenient(p, NODE_CPU, static_cast<tParamText*>(arg), kCpuMain, 2, kCpuChannels);
    case AM_OP_COPY: {
        auto* src = static_cast<const tCpuParam*>(arg);
        if (!src)
            return -1;
        p->enable = src->enable;
        p->core = src->core;
        return 0;
    }
    case AM_OP_GEN_PARAMSTR:
        if (!inst->node)
            return -1;
        return appendLine(arg,
                          std::string(inst->node->name) + " " + am_onoff_word(p->enable) + " " +
                              std::to_string(p->core));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_CPU, 0, kCpuMain, 2);
    case AM_OP_SYNCUP_PARAM:
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}

namespace {

int am_switch_set_param(tModuleInst* inst, const tParamText* text) {
    constexpr const char* kSrc = kModuleSrc;
    tSwitchParam* p = record<tSwitchParam>(inst);
    if (!text)
        return -1;
    tSwitchParam scanned = *p;
    if (applyFields(&scanned, NODE_SWITCH, text->argtype, text->text, kSwitchFields, 2) != 0)
        return -1;
    if (scanned.inputs == p->inputs) {
        p->selected = scanned.selected;
        return 0;
    }
    // A new input count resizes the module, which a running engine cannot take.
    if (inst->run_state) {
        rvk_log_printf(1, "{%s} [%s] <%d>...aef is running, cann't change the param\n\r", kSrc,
                       "am_switch_set_param", __LINE__);
        return -1;
    }
    *p = scanned;
    return 0;
}

}  // namespace

extern "C" int am_switch_cmd(tModuleInst* inst, int op, void* arg) {
    if (!inst)
        return -1;
    if (op < 0 || op >= AM_OP_COUNT)
        return 0;
    if (op == AM_OP_CREATE)
        return createRecord<tSwitchParam>(inst);
    if (op == AM_OP_DESTROY)
        return releaseRecord(inst);
    if (op == AM_OP_GEN_FLOWSTR)
        return am_print_flow_line(inst, static_cast<tTextSink*>(arg));
    tSwitchParam* p = record<tSwitchParam>(inst);
    if (!p)
        return -1;
    switch (op) {
    case AM_OP_PARAM_INIT: {
        auto* words = static_cast<tParamWords*>(arg);
        if (!words || words->argc != 3)
            return wrongCount("am_switch_param_init");
        p->inputs = wordToInt(words->argv[1]);
        p->selected = wordToInt(words->argv[2]);
        return 0;
    }
    case AM_OP_SET_DEFAULT:
        *p = {2, 0};
        return 0;
    case AM_OP_SET_PARAM:
        return am_switch_set_param(inst, static_cast<tParamText*>(arg));
    case AM_OP_COPY: {
        auto* src = static_cast<const tSwitchParam*>(arg);
        if (!src)
            return -1;
        *p = *src;
        return 0;
    }
    case AM_OP_GEN_PARAMSTR:
        if (!inst->node)
            return -1;
        return appendLine(arg,
                          std::string(inst->node->name) + " " + std::to_string(p->inputs) + " " +
                              std::to_string(p->selected));
    case AM_OP_SYNC_PARAM:
        return sendFields(inst, static_cast<tAefReq*>(arg), NODE_SWITCH, 0, kSwitchFields, 2);
    case AM_OP_SYNCUP_PARAM:
        if (!inst->node)
            return -1;
        return am_get_param_from_dev(inst, static_cast<tAefReq*>(arg), 0);
    }
    return 0;
}
