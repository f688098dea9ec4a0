// The enable-plus-values core: modules whose record is one enable followed by
// a few numbers, run from a ValueModule row.
#include "sonarith/internal/value_module.h"

#include <cstring>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/rvk_log.h"

namespace sonarith {

namespace {

// Writes through memcpy at the field offset, so the record's layout needs no cast. Any kind other
// than kFieldInt is stored as a float.
void storeWord(void* record, const RecordField& field, const char* word) {
    char* at = static_cast<char*>(record) + field.offset;
    if (field.kind == kFieldInt) {
        int value = wordToInt(word);
        std::memcpy(at, &value, sizeof value);
    } else {
        float value = wordToFloat(word);
        std::memcpy(at, &value, sizeof value);
    }
}

// Reads the field the same way storeWord writes it: ints through std::to_string and floats through
// formatG.
std::string printField(const void* record, const RecordField& field) {
    const char* at = static_cast<const char*>(record) + field.offset;
    if (field.kind == kFieldInt) {
        int value;
        std::memcpy(&value, at, sizeof value);
        return std::to_string(value);
    }
    float value;
    std::memcpy(&value, at, sizeof value);
    return formatG(value);
}

// fields[0] must be the enable field, read as an ON/OFF word. For CENTRAL, with four fields, a
// valid line has five words, such as "name ON 100 0 20000". On a wrong count, countOnConsole
// chooses a console message instead of wrongCount.
int paramInit(const ValueModule& m, void* record, const tParamWords* words) {
    // Name, ON/OFF, then one word per value.
    if (!words || words->argc != m.fieldCount + 1) {
        if (!m.countOnConsole)
            return wrongCount(m.initName);
        rvk_log_console("[%s] param num is not right\n\r", m.initName);
        return ERR_FAIL;
    }
    int enable = am_parse_onoff(words->argv[1]);
    std::memcpy(static_cast<char*>(record) + m.fields[0].offset, &enable, sizeof enable);
    for (int i = 1; i < m.fieldCount; ++i)
        storeWord(record, m.fields[i], words->argv[i + 1]);
    return 0;
}

// The enable is always set to 1, and field i takes defaults[i-1], so defaults must hold
// fieldCount-1 values. An integer field truncates its float default.
void setDefaults(const ValueModule& m, void* record) {
    int enable = 1;
    std::memcpy(static_cast<char*>(record) + m.fields[0].offset, &enable, sizeof enable);
    for (int i = 1; i < m.fieldCount; ++i) {
        char* at = static_cast<char*>(record) + m.fields[i].offset;
        if (m.fields[i].kind == kFieldInt) {
            int value = static_cast<int>(m.defaults[i - 1]);
            std::memcpy(at, &value, sizeof value);
        } else {
            std::memcpy(at, &m.defaults[i - 1], sizeof(float));
        }
    }
}

// Writes the same shape paramInit reads: the node name, an ON/OFF word, then each value in field
// order.
int genParamStr(const ValueModule& m, tModuleInst* inst, tTextSink* sink) {
    if (!inst->node)
        return ERR_FAIL;
    int enable;
    std::memcpy(&enable, static_cast<const char*>(inst->param) + m.fields[0].offset, sizeof enable);
    std::string line = std::string(inst->node->name) + " " + am_onoff_word(enable);
    for (int i = 1; i < m.fieldCount; ++i)
        line += " " + printField(inst->param, m.fields[i]);
    return am_append_param_line(sink, line.c_str());
}

}  // namespace

namespace {

// Argtype 1 goes to the extra table whenever the module has one; every other argtype is applied
// against the main fields.
int setParam(const ValueModule& m, void* p, const tParamText* text) {
    if (!text)
        return ERR_FAIL;
    if (text->argtype == 1 && m.extraCount > 0)
        return applyFields(p, m.type, 1, text->text, m.extra, m.extraCount);
    // Any other argument type the table lacks is logged there.
    return applyFields(p, m.type, text->argtype, text->text, m.fields, m.fieldCount);
}

// recordSize is 0 here. Each lambda gets its ValueModule back through described<ValueModule>(t),
// and there is no syncup entry.
const ModuleType kValueCore = {
    .recordSize = 0,
    .paramInit =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            return paramInit(described<ValueModule>(t), inst->param, static_cast<const tParamWords*>(arg));
        },
    .setDefault =
        [](const ModuleType& t, tModuleInst* inst, void*) {
            setDefaults(described<ValueModule>(t), inst->param);
            return 0;
        },
    .setParam =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            return setParam(described<ValueModule>(t), inst->param, static_cast<const tParamText*>(arg));
        },
    .paramStr =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            return genParamStr(described<ValueModule>(t), inst, static_cast<tTextSink*>(arg));
        },
    .sync =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            const ValueModule& m = described<ValueModule>(t);
            return sendFields(inst, static_cast<tAefReq*>(arg), m.type, 0, m.fields, m.fieldCount);
        },
};

}  // namespace

// Copies the shared core on every call, so each module's flowLineNeedsRecord can be set without
// changing kValueCore.
int valueModuleCmd(const ValueModule& m, tModuleInst* inst, int op, void* arg) {
    ModuleType core = kValueCore;
    core.flowLineNeedsRecord = m.flowLineNeedsRecord;
    return describedCmd(core, m, inst, op, arg);
}

}  // namespace sonarith
