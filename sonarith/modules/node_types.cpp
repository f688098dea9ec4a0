// Node type names as flow strings and logs write them.
#include <cstring>
#include <iterator>

#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"

namespace {

// Pairs a node type code with the exact spelling used in flow strings and logs.
struct TypeName {
    int code;
    const char* name;
};

// Searched in this order.
const TypeName kNodeTypes[] = {
    {NODE_VIN, "VIN"},
    {NODE_VOUT, "VOUT"},
    {NODE_INPUT, "INPUT"},
    {NODE_OUTPUT, "OUTPUT"},
    {NODE_SUBFLOW, "SUBFLOW"},
    {NODE_CPU, "CPU"},
    {NODE_ASRC, "ASRC"},
    {NODE_DELAY, "DELAY"},
    {NODE_NLP, "NLP"},
    {NODE_GAIN, "GAIN"},
    {NODE_NOISEGATE, "NOISEGATE"},
    {NODE_RMS_LEVEL, "RMS-LEVEL"},
    {NODE_PEAK_LEVEL, "PEAK-LEVEL"},
    {NODE_XOVER, "XOVER"},
    {NODE_COMPR, "COMPR"},
    {NODE_COMPAND, "COMPAND"},
    {NODE_LIMITER, "LIMITER"},
    {NODE_PEQ, "PEQ"},
    {NODE_GEQ, "GEQ"},
    {NODE_DEQ, "DEQ"},
    {NODE_LDEQ, "LDEQ"},
    {NODE_FIR, "FIR"},
    {NODE_MIXER, "MIXER"},
    {NODE_SURROUND, "SURROUND"},
    {NODE_DIFFUSION, "DIFFUSION"},
    {NODE_DELAYCOMB, "DELAYCOMB"},
    {NODE_MTDELAY, "MTDELAY"},
    {NODE_ALLPASS, "ALLPASS"},
    {NODE_REVERBDIFS, "REVERBDIFS"},
    {NODE_FSHIFT, "FSHIFT"},
    {NODE_CLASSIFY, "CLASSIFY"},
    {NODE_VBASS, "VBASS"},
    {NODE_REVERB, "REVERB"},
    {NODE_MATRIX, "MATRIX"},
    {NODE_PITCH, "PITCH"},
    {NODE_CENTRAL, "CENTRAL"},
    {NODE_AGC, "AGC"},
    {NODE_AUTOMIX, "AUTOMIX"},
    {NODE_SIL_CHECK, "SIL_CHECK"},
    {NODE_SURROUND_SG1, "SURROUND_SG1"},
    {NODE_SWITCH, "SWITCH"},
    {NODE_SURROUND_QO, "SURROUND_QO"},
};
// Fails the build if the row count differs from NODE_TYPE_COUNT. It does not prove that each code
// appears once.
static_assert(std::size(kNodeTypes) == NODE_TYPE_COUNT);

}  // namespace

// Matches with strcmp, which is exact and case-sensitive; "rms-level" or "RMS_LEVEL" both fail
// because the row is spelled "RMS-LEVEL". A null or unmatched name is logged and gives -1.
extern "C" int node_str2type(const char* name) {
    if (name)
        for (const TypeName& row : kNodeTypes)
            if (std::strcmp(row.name, name) == 0)
                return row.code;
    rvk_log_printf(1, "not right type name:%s\n\n\r", name ? name : "(null)");
    return -1;
}

// Returns the first name whose code matches, or null for an unknown type, so a caller that prints
// the result must check for null.
extern "C" const char* node_type2str(int type) {
    for (const TypeName& row : kNodeTypes)
        if (row.code == type)
            return row.name;
    return nullptr;
}
