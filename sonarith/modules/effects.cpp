// The effect modules FSHIFT, CLASSIFY, VBASS, REVERB and PITCH: one flat
// record each, one parameter line, one device text. They run on the
// enable-plus-values core, which tells a wrong word count on the console,
// with their own enable default and channel-count limit around it.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "sonarith/flow_node.h"
#include "sonarith/internal/value_module.h"
#include "sonarith/modules/am_surround.h"

using namespace sonarith;

namespace {

struct Effect {
    ValueModule core;
    int enableDefault;
    long channelsOffset;  // -1: the record holds no channel count
    int channelsMax;
    long readingOffset;  // -1: no value outside the line
};

int readInt(const void* record, long offset) {
    int value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

void writeInt(void* record, long offset, int value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

// The node layer takes its port counts from the record, so a count from a
// line or a text is kept within what a node can hold.
void clampChannels(const Effect& e, void* record) {
    if (e.channelsOffset < 0)
        return;
    int n = readInt(record, e.channelsOffset);
    if (n < 0)
        n = 0;
    if (n > e.channelsMax)
        n = e.channelsMax;
    writeInt(record, e.channelsOffset, n);
}

// The core refuses what needs a record and logs a wrong word count; the
// effect then sets what differs from it.
int effectCmd(const Effect& e, tModuleInst* inst, int op, void* arg) {
    int result = valueModuleCmd(e.core, inst, op, arg);
    if (result != 0)
        return result;
    switch (op) {
    case AM_OP_PARAM_INIT:
    case AM_OP_SET_PARAM:
        clampChannels(e, inst->param);
        break;
    case AM_OP_SET_DEFAULT:
        writeInt(inst->param, static_cast<long>(e.core.fields[0].offset), e.enableDefault);
        if (e.readingOffset >= 0)
            writeInt(inst->param, e.readingOffset, 0);
        break;
    default:
        break;
    }
    return 0;
}

#define FIELD(kind, record, member) \
    { kind, offsetof(record, member) }

const RecordField kFshiftFields[] = {
    FIELD(kFieldInt, tFshiftParam, enable),
    FIELD(kFieldFloat, tFshiftParam, shift),
};
const float kFshiftDefaults[] = {5.0f};

const RecordField kClassifyFields[] = {
    FIELD(kFieldInt, tClassifyParam, enable),
    FIELD(kFieldInt, tClassifyParam, channels),
    FIELD(kFieldInt, tClassifyParam, p1),
    FIELD(kFieldFloat, tClassifyParam, p2),
};
const RecordField kClassifyReading[] = {FIELD(kFieldInt, tClassifyParam, reading)};
const float kClassifyDefaults[] = {2, 1, 0.1f};

const RecordField kVbassFields[] = {
    FIELD(kFieldInt, tVbassParam, enable), FIELD(kFieldFloat, tVbassParam, p1),
    FIELD(kFieldFloat, tVbassParam, p2),   FIELD(kFieldFloat, tVbassParam, p3),
    FIELD(kFieldInt, tVbassParam, p4),
};
const float kVbassDefaults[] = {180.0f, 400.0f, 0.0f, 0};

#define REVERB_P(i) \
    { kFieldInt, offsetof(tReverbParam, p) + (i) * sizeof(int) }
const RecordField kReverbFields[] = {
    FIELD(kFieldInt, tReverbParam, enable),
    FIELD(kFieldInt, tReverbParam, channels),
    REVERB_P(0),
    REVERB_P(1),
    REVERB_P(2),
    REVERB_P(3),
    REVERB_P(4),
    REVERB_P(5),
    REVERB_P(6),
    REVERB_P(7),
    REVERB_P(8),
    REVERB_P(9),
};
const float kReverbDefaults[] = {2, 75, 10, 50, 50, 100, 100, -1, -1, 100, 0};

const RecordField kPitchFields[] = {
    FIELD(kFieldInt, tPitchParam, enable),
    FIELD(kFieldInt, tPitchParam, p1),
    FIELD(kFieldFloat, tPitchParam, p2),
};
const float kPitchDefaults[] = {0, 0.0f};

const Effect kFshift = {{NODE_FSHIFT, "am_fshift_param_init", sizeof(tFshiftParam), kFshiftFields,
                         std::size(kFshiftFields), kFshiftDefaults, nullptr, 0, true, true},
                        0,
                        -1,
                        0,
                        -1};
const Effect kClassify = {{NODE_CLASSIFY, "am_classify_param_init", sizeof(tClassifyParam), kClassifyFields,
                           std::size(kClassifyFields), kClassifyDefaults, kClassifyReading, 1, true, true},
                          1,
                          offsetof(tClassifyParam, channels),
                          FLOW_MAX_INBUS,
                          offsetof(tClassifyParam, reading)};
const Effect kVbass = {{NODE_VBASS, "am_vbass_param_init", sizeof(tVbassParam), kVbassFields,
                        std::size(kVbassFields), kVbassDefaults, nullptr, 0, true, true},
                       0,
                       -1,
                       0,
                       -1};
// Its channel count is the output count as well; the input limit is the lower.
const Effect kReverb = {{NODE_REVERB, "am_reverb_param_init", sizeof(tReverbParam), kReverbFields,
                         std::size(kReverbFields), kReverbDefaults, nullptr, 0, true, true},
                        1,
                        offsetof(tReverbParam, channels),
                        FLOW_MAX_INBUS,
                        -1};
const Effect kPitch = {{NODE_PITCH, "am_pitch_param_init", sizeof(tPitchParam), kPitchFields,
                        std::size(kPitchFields), kPitchDefaults, nullptr, 0, true, true},
                       1,
                       -1,
                       0,
                       -1};

static_assert(std::size(kFshiftDefaults) + 1 == std::size(kFshiftFields));
static_assert(std::size(kClassifyDefaults) + 1 == std::size(kClassifyFields));
static_assert(std::size(kVbassDefaults) + 1 == std::size(kVbassFields));
static_assert(std::size(kReverbDefaults) + 1 == std::size(kReverbFields));
static_assert(std::size(kPitchDefaults) + 1 == std::size(kPitchFields));

}  // namespace

AM_EXPORT_CMD(am_fshift_cmd, effectCmd, kFshift)
AM_EXPORT_CMD(am_classify_cmd, effectCmd, kClassify)
AM_EXPORT_CMD(am_vbass_cmd, effectCmd, kVbass)
AM_EXPORT_CMD(am_reverb_cmd, effectCmd, kReverb)
AM_EXPORT_CMD(am_pitch_cmd, effectCmd, kPitch)
