// GAIN, DELAY and XOVER modules: one small record each, one device text each.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/rvk_log.h"
#include "sonarith/xover_design.h"

using namespace sonarith;

namespace {

// Entries follow the word order of a GAIN line as gainParamStr writes it and as the seven-word
// form of am_gain_param_init reads it: enable, gain, phase, mute, minimum, maximum.
const RecordField kGainFields[] = {
    {kFieldInt, offsetof(tGainParam, enable)},   {kFieldFloat, offsetof(tGainParam, gain_dB)},
    {kFieldInt, offsetof(tGainParam, phase)},    {kFieldInt, offsetof(tGainParam, mute)},
    {kFieldFloat, offsetof(tGainParam, min_dB)}, {kFieldFloat, offsetof(tGainParam, max_dB)},
};
// Texts carry the delay before the maximum.
const RecordField kDelayFields[] = {
    {kFieldInt, offsetof(tDelayParam, enable)},
    {kFieldFloat, offsetof(tDelayParam, delay_s)},
    {kFieldFloat, offsetof(tDelayParam, max_s)},
};
// Same order as an XOVER line. Kind, func and slope are held as integer codes, and only the line
// forms turn them into names.
const RecordField kXoverFields[] = {
    {kFieldInt, offsetof(tXoverParam, enable)},    {kFieldInt, offsetof(tXoverParam, kind)},
    {kFieldFloat, offsetof(tXoverParam, freq_Hz)}, {kFieldInt, offsetof(tXoverParam, func)},
    {kFieldInt, offsetof(tXoverParam, slope)},
};

const char* const kKindNames[] = {"LP", "HP"};
// Must equal the length of kKindNames, since lookupName and nameOf index the array up to this
// count.
constexpr int kKindCount = 2;
// Bounds every index into kFamilyNames, so the shared table must hold at least this many names
// after its slopes.
constexpr int kFamilyCount = 7;
// The slope names come first in the shared crossover name table, then the families.
const char* const* const kSlopeNames = xover_param_names;
// Skips the XOVER_SLOPE_COUNT slope entries, so family code 0 is the first name after the slopes.
const char* const* const kFamilyNames = xover_param_names + XOVER_SLOPE_COUNT;

// Index of word in names, or -1.
int lookupName(const char* word, const char* const* names, int count) {
    // The null check sits inside the loop, so a null word or a zero count ends in -1 without
    // reading names. For example, "HP" against kKindNames gives 1.
    for (int i = 0; i < count; ++i)
        if (word && std::strcmp(word, names[i]) == 0)
            return i;
    return -1;
}

// Codes outside a name list come only from device texts; they are written as
// the first name, which is also what the line reader makes of a word it does
// not know.
const char* nameOf(int code, const char* const* names, int count) {
    // With kKindNames, code 1 gives "HP", while code 2 or -1 gives "LP".
    return code >= 0 && code < count ? names[code] : names[0];
}

// Every float word of these lines goes through formatG, and the readers parse it back with
// wordToFloat.
std::string num(float value) {
    return formatG(value);
}

// A line is the node's name, a space, then body. Without a node there is no name to lead with, so
// nothing is appended.
int appendLine(tModuleInst* inst, tTextSink* sink, const std::string& body) {
    if (!inst->node)
        return ERR_FAIL;
    return appendParamLine(sink, std::string(inst->node->name) + " " + body);
}

}  // namespace

// argv[0] is the leading name and is not read. A word count other than five or seven is refused
// before any field is written, so the record keeps its old values.
extern "C" int am_gain_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    if (!words || (words->argc != 5 && words->argc != 7))
        return wrongCount("am_gain_param_init");
    auto* p = static_cast<tGainParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    p->gain_dB = wordToFloat(words->argv[2]);
    p->phase = wordToInt(words->argv[3]);
    p->mute = am_parse_onoff(words->argv[4]);
    if (words->argc == 7) {
        p->min_dB = wordToFloat(words->argv[5]);
        p->max_dB = wordToFloat(words->argv[6]);
    } else {
        // The five-word form leaves the limits at -90 dB and 0 dB, the same values as
        // kGainDefaults.
        p->min_dB = -90;
        p->max_dB = 0;
    }
    return 0;
}

extern "C" int am_delay_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    // Four words: the name, ON/OFF, the delay, then the maximum.
    if (!words || words->argc != 4) {
        rvk_log_console("[%s] param num is not right\n\r", "am_delay_param_init");
        return ERR_FAIL;
    }
    auto* p = static_cast<tDelayParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    p->delay_s = wordToFloat(words->argv[2]);
    p->max_s = wordToFloat(words->argv[3]);
    return 0;
}

extern "C" int am_xover_param_init(tModuleInst* inst, const tParamWords* words) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    if (!words || words->argc != 6)
        return wrongCount("am_xover_param_init");
    auto* p = static_cast<tXoverParam*>(inst->param);
    p->enable = am_parse_onoff(words->argv[1]);
    // Unknown words fall back to the first entry; the line is still taken.
    p->kind = lookupName(words->argv[2], kKindNames, kKindCount);
    // Each of the three words is checked on its own and logged by name, so one unknown word does
    // not stop the others from being read.
    if (p->kind < 0) {
        rvk_log_printf(1, "xover type is wrong\r\n\n\r");
        p->kind = 0;
    }
    p->freq_Hz = wordToFloat(words->argv[3]);
    p->func = lookupName(words->argv[4], kFamilyNames, kFamilyCount);
    if (p->func < 0) {
        rvk_log_printf(1, "xover func is wrong\r\n\n\r");
        p->func = 0;
    }
    p->slope = lookupName(words->argv[5], kSlopeNames, XOVER_SLOPE_COUNT);
    if (p->slope < 0) {
        rvk_log_printf(1, "xover slope is wrong\r\n\n\r");
        p->slope = 0;
    }
    return 0;
}

// ---- the three types ----

namespace {

// Positional, so each value goes to the struct member at the same place in its declaration. Each
// FieldRecord below points at one of these records as its defaults.
const tGainParam kGainDefaults = {1, 0.0f, 0, 0, -90.0f, 0.0f};
const tDelayParam kDelayDefaults = {0, 0.1f, 0.0f};
const tXoverParam kXoverDefaults = {1, 1, 80.0f, 0, 3};
// std::size keeps each field count in step with its table, so adding an entry to a table needs no
// second edit here.
const FieldRecord kGainRecord = {NODE_GAIN, kGainFields, static_cast<int>(std::size(kGainFields)),
                                 &kGainDefaults};
const FieldRecord kDelayRecord = {NODE_DELAY, kDelayFields, static_cast<int>(std::size(kDelayFields)),
                                  &kDelayDefaults};
const FieldRecord kXoverRecord = {NODE_XOVER, kXoverFields, static_cast<int>(std::size(kXoverFields)),
                                  &kXoverDefaults};

// Writes seven words after the name in the order the seven-word form of am_gain_param_init reads
// them, so a written line can be read back. Phase is written as an integer.
int gainParamStr(tModuleInst* inst, tTextSink* sink) {
    auto* p = static_cast<tGainParam*>(inst->param);
    return appendLine(inst, sink,
                      std::string(am_onoff_word(p->enable)) + " " + num(p->gain_dB) + " " +
                          std::to_string(p->phase) + " " + am_onoff_word(p->mute) + " " + num(p->min_dB) +
                          " " + num(p->max_dB));
}
// Matches the four-word form of am_delay_param_init: ON/OFF, delay, maximum.
int delayParamStr(tModuleInst* inst, tTextSink* sink) {
    auto* p = static_cast<tDelayParam*>(inst->param);
    return appendLine(inst, sink,
                      std::string(am_onoff_word(p->enable)) + " " + num(p->delay_s) + " " + num(p->max_s));
}
// Codes are written as names. nameOf turns an out-of-range code into the first name, so the
// written line never holds a word the reader would reject.
int xoverParamStr(tModuleInst* inst, tTextSink* sink) {
    auto* p = static_cast<tXoverParam*>(inst->param);
    return appendLine(inst, sink,
                      std::string(am_onoff_word(p->enable)) + " " + nameOf(p->kind, kKindNames, kKindCount) +
                          " " + num(p->freq_Hz) + " " + nameOf(p->func, kFamilyNames, kFamilyCount) + " " +
                          nameOf(p->slope, kSlopeNames, XOVER_SLOPE_COUNT));
}

// Each type: its record, its line reader and writer; texts and defaults come
// from the record's description.
const ModuleType kGain = {.recordSize = sizeof(tGainParam),
                          .data = &kGainRecord,
                          .paramInit = step<am_gain_param_init>,
                          .setDefault = fieldRecordDefaults,
                          .setParam = fieldRecordSetParam,
                          .paramStr = step<gainParamStr>,
                          .sync = fieldRecordSync};
const ModuleType kDelay = {.recordSize = sizeof(tDelayParam),
                           .data = &kDelayRecord,
                           .paramInit = step<am_delay_param_init>,
                           .setDefault = fieldRecordDefaults,
                           .setParam = fieldRecordSetParam,
                           .paramStr = step<delayParamStr>,
                           .sync = fieldRecordSync};
const ModuleType kXover = {.recordSize = sizeof(tXoverParam),
                           .data = &kXoverRecord,
                           .paramInit = step<am_xover_param_init>,
                           .setDefault = fieldRecordDefaults,
                           .setParam = fieldRecordSetParam,
                           .paramStr = step<xoverParamStr>,
                           .sync = fieldRecordSync};

}  // namespace

// Each exported command hands its calls to moduleCmd together with one of the three type tables.
AM_EXPORT_CMD(am_gain_cmd, moduleCmd, kGain)
AM_EXPORT_CMD(am_delay_cmd, moduleCmd, kDelay)
AM_EXPORT_CMD(am_xover_cmd, moduleCmd, kXover)
