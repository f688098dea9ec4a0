// INPUT/VIN, OUTPUT/VOUT, SUBFLOW, CPU and SWITCH modules.
#include "sonarith/modules/io_modules.h"

#include <cstddef>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// Value order is enable then channel, although tIoParam declares channel first. offsetof makes the
// table independent of the declaration order.
const RecordField kIoFields[] = {
    {kFieldInt, offsetof(tIoParam, enable)},
    {kFieldInt, offsetof(tIoParam, channel)},
};
// The argtype 0 row of SUBFLOW carries only the enable. The channel counts form the separate
// argtype 1 row below.
const RecordField kSubflowEnable[] = {{kFieldInt, offsetof(tSubflowParam, enable)}};
const RecordField kSubflowChannels[] = {
    {kFieldInt, offsetof(tSubflowParam, in_channels)},
    {kFieldInt, offsetof(tSubflowParam, out_channels)},
};
// CPU's argtype 0 row is enable and core. Its channel counts form the argtype 1 row in
// kCpuChannels.
const RecordField kCpuMain[] = {
    {kFieldInt, offsetof(tCpuParam, enable)},
    {kFieldInt, offsetof(tCpuParam, core)},
};
const RecordField kCpuChannels[] = {
    {kFieldInt, offsetof(tCpuParam, in_channels)},
    {kFieldInt, offsetof(tCpuParam, out_channels)},
};
// Both SWITCH values share one row. am_switch_set_param compares the scanned input count against
// the record's.
const RecordField kSwitchFields[] = {
    {kFieldInt, offsetof(tSwitchParam, inputs)},
    {kFieldInt, offsetof(tSwitchParam, selected)},
};

// Performs no check: inst->param must already point at a record of type T.
template <typename T>
T* record(tModuleInst* inst) {
    return static_cast<T*>(inst->param);
}

// Builds the line as the node name, a space and body. Fails when the instance has no node.
int appendLine(tModuleInst* inst, tTextSink* sink, const std::string& body) {
    if (!inst->node)
        return ERR_FAIL;
    return am_append_param_line(sink, (std::string(inst->node->name) + " " + body).c_str());
}

// ---- VIN/INPUT and VOUT/OUTPUT: they differ only in their format rows and line function ----

struct IoRows {
    // Node type code passed to applyFields and sendFields for the IO rows.
    int classtype;
    // Function name used in the wrong-count message of the line reader.
    const char* initName;
};

// Valid only on a ModuleType whose data points at an IoRows. That holds for the copies ioCmd
// makes, but not for kIoCore itself.
int ioClass(const ModuleType& t) {
    return static_cast<const IoRows*>(t.data)->classtype;
}

// One table serves both directions. ioCmd supplies the node type and the reader name through data
// before each use.
const ModuleType kIoCore = {
    .recordSize = sizeof(tIoParam),
    .created = [](const ModuleType&, void* p) { static_cast<tIoParam*>(p)->enable = 1; },
    .paramInit =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            auto* words = static_cast<tParamWords*>(arg);
            // Three words: the name, ON/OFF and the channel number.
            if (!words || words->argc != 3)
                return wrongCount(static_cast<const IoRows*>(t.data)->initName);
            tIoParam* p = record<tIoParam>(inst);
            p->enable = am_parse_onoff(words->argv[1]);
            p->channel = wordToInt(words->argv[2]);
            return 0;
        },
    .setDefault =
        [](const ModuleType&, tModuleInst* inst, void*) {
            // Like the created hook, this switches the module on, and it also puts the channel
            // back to 0.
            record<tIoParam>(inst)->enable = 1;
            record<tIoParam>(inst)->channel = 0;
            return 0;
        },
    .setParam =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            auto* text = static_cast<tParamText*>(arg);
            if (!text)
                return ERR_FAIL;
            // Unlike SUBFLOW and CPU, a failed scan or unknown argument type reaches the caller as
            // the applyFields result.
            return applyFields(inst->param, ioClass(t), text->argtype, text->text, kIoFields);
        },
    .paramStr =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            tIoParam* p = record<tIoParam>(inst);
            // Same order as the three-word line read by paramInit.
            return appendLine(inst, static_cast<tTextSink*>(arg),
                              std::string(am_onoff_word(p->enable)) + " " + std::to_string(p->channel));
        },
    .sync = [](const ModuleType& t, tModuleInst* inst,
               void* arg) { return sendFields(inst, static_cast<tAefReq*>(arg), ioClass(t), 0, kIoFields); },
};

const IoRows kInputRows = {NODE_INPUT, "am_input_param_init"};
const IoRows kOutputRows = {NODE_OUTPUT, "am_output_param_init"};

// The copy of kIoCore lives only for this call, so the shared table itself is never changed and
// INPUT and OUTPUT can both use it.
int ioCmd(const IoRows& rows, tModuleInst* inst, int op, void* arg) {
    ModuleType type = kIoCore;
    type.data = &rows;
    return moduleCmd(type, inst, op, arg);
}

// SUBFLOW and CPU accept any device text: one that does not scan, or names an
// argument type without a row, leaves the record as it is and still gives 0.
template <size_t M, size_t C>
int applyLenient(void* p, int classtype, const tParamText* text, const RecordField (&main)[M],
                 const RecordField (&channels)[C]) {
    // Argument type 1 goes to the channel row, and every other type, known or not, is tried
    // against the main row. The applyFields result is dropped, which is what lets any text give 0;
    // a null text gives 0 too.
    if (!text)
        return 0;
    if (text->argtype == 1)
        applyFields(p, classtype, 1, text->text, channels);
    else
        applyFields(p, classtype, text->argtype, text->text, main);
    return 0;
}

// ---- SUBFLOW ----

const ModuleType kSubflow = {
    .recordSize = sizeof(tSubflowParam),
    .paramInit =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            auto* words = static_cast<tParamWords*>(arg);
            // The name alone carries no ON/OFF word to read.
            if (!words || words->argc < 2)
                return wrongCount("am_subflow_param_init");
            // Only the enable is read. Words after the second are ignored.
            record<tSubflowParam>(inst)->enable = am_parse_onoff(words->argv[1]);
            return 0;
        },
    .setDefault =
        [](const ModuleType&, tModuleInst* inst, void*) {
            *record<tSubflowParam>(inst) = {1, 1, 1};
            // Header order is enable, in_channels, out_channels, so the defaults above give an
            // enabled SUBFLOW with one channel each way.
            return 0;
        },
    .setParam =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            return applyLenient(inst->param, NODE_SUBFLOW, static_cast<tParamText*>(arg), kSubflowEnable,
                                kSubflowChannels);
        },
    .copy =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            auto* src = static_cast<const tSubflowParam*>(arg);
            if (!src)
                return ERR_FAIL;
            // Only the enable is copied. The channel counts stay as they were.
            record<tSubflowParam>(inst)->enable = src->enable;
            return 0;
        },
    .paramStr =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            // A single ON/OFF word, which is all the two-word reader needs.
            return appendLine(inst, static_cast<tTextSink*>(arg),
                              am_onoff_word(record<tSubflowParam>(inst)->enable));
        },
    .sync =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            // Sends the enable row alone. The channel counts are never sent by this step.
            return sendFields(inst, static_cast<tAefReq*>(arg), NODE_SUBFLOW, 0, kSubflowEnable);
        },
};

// ---- CPU ----

const ModuleType kCpu = {
    .recordSize = sizeof(tCpuParam),
    .paramInit =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            auto* words = static_cast<tParamWords*>(arg);
            // Three words: the name, ON/OFF and the core number.
            if (!words || words->argc != 3)
                return wrongCount("am_cpu_param_init");
            tCpuParam* p = record<tCpuParam>(inst);
            p->enable = am_parse_onoff(words->argv[1]);
            p->core = wordToInt(words->argv[2]);
            return 0;
        },
    .setDefault =
        [](const ModuleType&, tModuleInst* inst, void*) {
            *record<tCpuParam>(inst) = {1, 1, 1, 0};
            // In tCpuParam declaration order: enabled, one input and one output channel, core 0.
            return 0;
        },
    .setParam =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            return applyLenient(inst->param, NODE_CPU, static_cast<tParamText*>(arg), kCpuMain, kCpuChannels);
        },
    .copy =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            auto* src = static_cast<const tCpuParam*>(arg);
            if (!src)
                return ERR_FAIL;
            // Enable and core are copied. The channel counts stay as they were.
            record<tCpuParam>(inst)->enable = src->enable;
            record<tCpuParam>(inst)->core = src->core;
            return 0;
        },
    .paramStr =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            tCpuParam* p = record<tCpuParam>(inst);
            // Same order as the three-word reader.
            return appendLine(inst, static_cast<tTextSink*>(arg),
                              std::string(am_onoff_word(p->enable)) + " " + std::to_string(p->core));
        },
    .sync = [](const ModuleType&, tModuleInst* inst,
               void* arg) { return sendFields(inst, static_cast<tAefReq*>(arg), NODE_CPU, 0, kCpuMain); },
};

// ---- SWITCH ----

int am_switch_set_param(tModuleInst* inst, const tParamText* text) {
    tSwitchParam* p = record<tSwitchParam>(inst);
    if (!text)
        return ERR_FAIL;
    // Scanning into a copy means a failed scan, or a resize refused below, leaves the record
    // untouched.
    tSwitchParam scanned = *p;
    if (applyFields(&scanned, NODE_SWITCH, text->argtype, text->text, kSwitchFields) != 0)
        return ERR_FAIL;
    // With an unchanged input count only the selection is taken, and this path never checks
    // whether the engine runs. For example, a record with 2 inputs given a text of 2 inputs and
    // selection 1 just selects input 1.
    if (scanned.inputs == p->inputs) {
        p->selected = scanned.selected;
        return 0;
    }
    // A new input count resizes the module, which a running engine cannot take.
    if (refuseWhileRunning(inst, "am_switch_set_param"))
        return ERR_FAIL;
    *p = scanned;
    return 0;
}

const ModuleType kSwitch = {
    .recordSize = sizeof(tSwitchParam),
    .paramInit =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            auto* words = static_cast<tParamWords*>(arg);
            // Three words: the name, the input count and the selected input.
            if (!words || words->argc != 3)
                return wrongCount("am_switch_param_init");
            tSwitchParam* p = record<tSwitchParam>(inst);
            p->inputs = wordToInt(words->argv[1]);
            p->selected = wordToInt(words->argv[2]);
            return 0;
        },
    .setDefault =
        [](const ModuleType&, tModuleInst* inst, void*) {
            *record<tSwitchParam>(inst) = {2, 0};
            // Header order is inputs then selected, so the default is two inputs with the first
            // one selected.
            return 0;
        },
    .setParam = step<am_switch_set_param>,
    .paramStr =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            tSwitchParam* p = record<tSwitchParam>(inst);
            // Same order as the three-word reader.
            return appendLine(inst, static_cast<tTextSink*>(arg),
                              std::to_string(p->inputs) + " " + std::to_string(p->selected));
        },
    .sync =
        [](const ModuleType&, tModuleInst* inst, void* arg) {
            return sendFields(inst, static_cast<tAefReq*>(arg), NODE_SWITCH, 0, kSwitchFields);
        },
};

}  // namespace

// INPUT and OUTPUT go through ioCmd, which fills in their rows. The other three use moduleCmd
// directly.
AM_EXPORT_CMD(am_input_cmd, ioCmd, kInputRows)
AM_EXPORT_CMD(am_output_cmd, ioCmd, kOutputRows)
AM_EXPORT_CMD(am_subflow_cmd, moduleCmd, kSubflow)
AM_EXPORT_CMD(am_cpu_cmd, moduleCmd, kCpu)
AM_EXPORT_CMD(am_switch_cmd, moduleCmd, kSwitch)
