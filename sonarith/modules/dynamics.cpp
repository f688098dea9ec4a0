// The dynamics family: NOISEGATE, SIL_CHECK, NLP, COMPR, COMPAND, AGC and
// LIMITER, rows of the enable-plus-values core.
#include <cstddef>
#include <iterator>

#include "sonarith/internal/value_module.h"
#include "sonarith/modules/am_mix_dyn.h"

using namespace sonarith;

namespace {

// DYN_P(i) addresses p[i] by stepping i floats from the start of the p array. For example,
// DYN_P(3) lies three floats past p.
#define DYN_P(i) \
    { kFieldFloat, offsetof(tDynParam, p) + (i) * sizeof(float) }

// Enable and p1 ... p9; a member uses the first 1 + N.
const RecordField kDynFields[] = {
    {kFieldInt, offsetof(tDynParam, enable)},
    DYN_P(0),
    DYN_P(1),
    DYN_P(2),
    DYN_P(3),
    DYN_P(4),
    DYN_P(5),
    DYN_P(6),
    DYN_P(7),
    DYN_P(8),
};
// The table must hold enable plus every value slot. If AM_DYN_MAX_VALUES changes without a
// matching row, the build stops here.
static_assert(std::size(kDynFields) == 1 + AM_DYN_MAX_VALUES);

// These are the two float fields x1 and x2. Only members built with extra set get them (COMPR,
// COMPAND and AGC); the others pass null and a count of zero.
const RecordField kDynExtra[] = {
    {kFieldFloat, offsetof(tDynParam, x1)},
    {kFieldFloat, offsetof(tDynParam, x2)},
};

// NLP has its own record: an int enable followed by a single int value.
const RecordField kNlpFields[] = {
    {kFieldInt, offsetof(tNlpParam, enable)},
    {kFieldInt, offsetof(tNlpParam, value)},
};

// The length of each list sets how many p slots its member uses. COMPAND's nine use all of them,
// while LIMITER's three use p[0] to p[2].
const float kGateDefaults[] = {-90, 0.005f, 0.05f, 0.05f};
const float kComprDefaults[] = {0.005f, 0.05f, 0.02f, -6, 18, 0};
const float kCompandDefaults[] = {0.005f, 0.05f, 0.05f, 0.05f, -6, 5, -90, 5, 0};
const float kAgcDefaults[] = {0.005f, 0.05f, 0.05f, -6, 5, -90, 5, 0};
const float kLimiterDefaults[] = {0.005f, 0.05f, -3};
const float kNlpDefaults[] = {0};

// A member of the family: the shared record, the first 1 + N fields.
template <size_t N>
constexpr ValueModule dynMember(int type, const char* name, const float (&defaults)[N], bool extra) {
    // The field count is 1 + N, so COMPR's six defaults expose enable and p[0] to p[5]. The later
    // rows of kDynFields are not passed on.
    return {type,
            name,
            sizeof(tDynParam),
            kDynFields,
            1 + static_cast<int>(N),
            defaults,
            extra ? kDynExtra : nullptr,
            extra ? static_cast<int>(std::size(kDynExtra)) : 0};
}

const ValueModule kNoiseGate = dynMember(NODE_NOISEGATE, "am_noisegt_param_init", kGateDefaults, false);
// SIL_CHECK shares the gate's default list, so both members use enable plus four values.
const ValueModule kSilCheck = dynMember(NODE_SIL_CHECK, "am_sildt_param_init", kGateDefaults, false);
const ValueModule kCompr = dynMember(NODE_COMPR, "am_compr_param_init", kComprDefaults, true);
const ValueModule kCompand = dynMember(NODE_COMPAND, "am_compand_param_init", kCompandDefaults, true);
const ValueModule kAgc = dynMember(NODE_AGC, "am_agc_param_init", kAgcDefaults, true);
const ValueModule kLimiter = dynMember(NODE_LIMITER, "am_limiter_param_init", kLimiterDefaults, false);
// NLP is built directly rather than through dynMember. Its field count comes from its own table:
// two fields, matching one default.
const ValueModule kNlp = {NODE_NLP,
                          "am_nlp_param_init",
                          sizeof(tNlpParam),
                          kNlpFields,
                          static_cast<int>(std::size(kNlpFields)),
                          kNlpDefaults,
                          nullptr,
                          0};

}  // namespace

// Each exported command hands its own module row to the shared valueModuleCmd.
AM_EXPORT_CMD(am_noisegt_cmd, valueModuleCmd, kNoiseGate)
AM_EXPORT_CMD(am_sildt_cmd, valueModuleCmd, kSilCheck)
AM_EXPORT_CMD(am_nlp_cmd, valueModuleCmd, kNlp)
AM_EXPORT_CMD(am_compr_cmd, valueModuleCmd, kCompr)
AM_EXPORT_CMD(am_compand_cmd, valueModuleCmd, kCompand)
AM_EXPORT_CMD(am_agc_cmd, valueModuleCmd, kAgc)
AM_EXPORT_CMD(am_limiter_cmd, valueModuleCmd, kLimiter)
