// RMS-LEVEL and PEAK-LEVEL: the meters' settings travel in lines and texts of
// argument type 0; the reading only arrives in a text of argument type 1.
#include <cstddef>
#include <iterator>

#include "sonarith/internal/value_module.h"
#include "sonarith/modules/am_mix_dyn.h"

using namespace sonarith;

namespace {

// PEAK's settings, the argtype 0 row: the enable and two floats.
const RecordField kPeakFields[] = {
    {kFieldInt, offsetof(tLevelParam, enable)},
    {kFieldFloat, offsetof(tLevelParam, p1)},
    {kFieldFloat, offsetof(tLevelParam, p2)},
};
// The reading alone makes up the argtype 1 row.
const RecordField kPeakReading[] = {{kFieldFloat, offsetof(tLevelParam, reading)}};
// Two values here and one for RMS below, matching the number of float settings in each table.
const float kPeakDefaults[] = {0.005f, 0.05f};

const RecordField kRmsFields[] = {
    {kFieldInt, offsetof(tRmsLevelParam, enable)},
    {kFieldFloat, offsetof(tRmsLevelParam, p1)},
};
const RecordField kRmsReading[] = {{kFieldFloat, offsetof(tRmsLevelParam, reading)}};
const float kRmsDefaults[] = {0.05f};

// Positional: node type, reader name for messages, record size, settings row and its count,
// defaults, then the reading row and its count.
const ValueModule kPeakLevel = {NODE_PEAK_LEVEL, "am_peaklevel_param_init", sizeof(tLevelParam),
                                kPeakFields,     std::size(kPeakFields),    kPeakDefaults,
                                kPeakReading,    std::size(kPeakReading)};
const ValueModule kRmsLevel = {NODE_RMS_LEVEL, "am_rmslevel_param_init", sizeof(tRmsLevelParam),
                               kRmsFields,     std::size(kRmsFields),    kRmsDefaults,
                               kRmsReading,    std::size(kRmsReading)};

}  // namespace

AM_EXPORT_CMD(am_peaklevel_cmd, valueModuleCmd, kPeakLevel)
AM_EXPORT_CMD(am_rmslevel_cmd, valueModuleCmd, kRmsLevel)
