// The module table: one row per node type naming its operation function, the
// layer above every module.
#include <iterator>

#include "sonarith/internal/module_core.h"

namespace {

// Returns 0 and does nothing else; every row except NODE_ASRC puts it in the same column.
int moduleStub() {
    return 0;
}

// One row per node type, looked up by its type value and not by its position, so row order does
// not matter to am_find_module. The array is not const because replaceModuleOps rewrites rows in
// place. NODE_ASRC has null in all three function columns, and NODE_SUBFLOW and NODE_CPU have null
// in the last one.
tModuleDef kModules[] = {
    {NODE_VIN, 0, 1, am_input_cmd, moduleStub, am_input_process},
    {NODE_VOUT, 1, 0, am_output_cmd, moduleStub, am_output_process},
    {NODE_SUBFLOW, 0, 0, am_subflow_cmd, moduleStub, nullptr},
    {NODE_CPU, 0, 0, am_cpu_cmd, moduleStub, nullptr},
    {NODE_INPUT, 0, 1, am_input_cmd, moduleStub, am_input_process},
    {NODE_OUTPUT, 1, 0, am_output_cmd, moduleStub, am_output_process},
    {NODE_ASRC, 1, 1, nullptr, nullptr, nullptr},
    {NODE_DELAY, 1, 1, am_delay_cmd, moduleStub, am_passthrough_process},
    {NODE_NLP, 1, 1, am_nlp_cmd, moduleStub, am_passthrough_process},
    {NODE_GAIN, 1, 1, am_gain_cmd, moduleStub, am_passthrough_process},
    {NODE_NOISEGATE, 1, 1, am_noisegt_cmd, moduleStub, am_passthrough_process},
    {NODE_SIL_CHECK, 1, 0, am_sildt_cmd, moduleStub, am_passthrough_process},
    {NODE_RMS_LEVEL, 1, 0, am_rmslevel_cmd, moduleStub, am_passthrough_process},
    {NODE_PEAK_LEVEL, 1, 0, am_peaklevel_cmd, moduleStub, am_passthrough_process},
    {NODE_XOVER, 1, 1, am_xover_cmd, moduleStub, am_passthrough_process},
    {NODE_COMPR, 1, 1, am_compr_cmd, moduleStub, am_passthrough_process},
    {NODE_COMPAND, 1, 1, am_compand_cmd, moduleStub, am_passthrough_process},
    {NODE_AGC, 1, 1, am_agc_cmd, moduleStub, am_passthrough_process},
    {NODE_LIMITER, 1, 1, am_limiter_cmd, moduleStub, am_passthrough_process},
    {NODE_PEQ, 1, 1, am_peq_cmd, moduleStub, am_passthrough_process},
    {NODE_GEQ, 1, 1, am_geq_cmd, moduleStub, am_passthrough_process},
    {NODE_DEQ, 1, 1, am_deq_cmd, moduleStub, am_passthrough_process},
    {NODE_LDEQ, 1, 1, am_loudeq_cmd, moduleStub, am_passthrough_process},
    {NODE_FIR, 1, 1, am_fir_cmd, moduleStub, am_passthrough_process},
    {NODE_MIXER, 0, 1, am_mixer_cmd, moduleStub, am_passthrough_process},
    {NODE_AUTOMIX, 0, 1, am_automixer_cmd, moduleStub, am_passthrough_process},
    {NODE_SURROUND, 2, 2, am_surround_cmd, moduleStub, am_passthrough_process},
    {NODE_DIFFUSION, 1, 1, am_diffusion_cmd, moduleStub, am_passthrough_process},
    {NODE_DELAYCOMB, 1, 1, am_delaycomb_cmd, moduleStub, am_passthrough_process},
    {NODE_MTDELAY, 1, 1, am_mtdelay_cmd, moduleStub, am_passthrough_process},
    {NODE_ALLPASS, 1, 1, am_allpass_cmd, moduleStub, am_passthrough_process},
    {NODE_REVERBDIFS, 1, 1, am_reverbdifs_cmd, moduleStub, am_passthrough_process},
    {NODE_FSHIFT, 1, 1, am_fshift_cmd, moduleStub, am_passthrough_process},
    {NODE_CLASSIFY, 0, 0, am_classify_cmd, moduleStub, am_passthrough_process},
    {NODE_VBASS, 1, 1, am_vbass_cmd, moduleStub, am_passthrough_process},
    {NODE_REVERB, 0, 0, am_reverb_cmd, moduleStub, am_passthrough_process},
    {NODE_MATRIX, 0, 0, am_matrix_cmd, moduleStub, am_passthrough_process},
    {NODE_PITCH, 1, 1, am_pitch_cmd, moduleStub, am_passthrough_process},
    {NODE_CENTRAL, 2, 3, am_cse_cmd, moduleStub, am_passthrough_process},
    {NODE_SURROUND_SG1, 3, 3, am_surrSG1_cmd, moduleStub, am_passthrough_process},
    {NODE_SWITCH, 0, 1, am_switch_cmd, moduleStub, am_passthrough_process},
    {NODE_SURROUND_QO, 3, 3, am_surrQOR1_cmd, moduleStub, am_passthrough_process},
};

constexpr int kModuleCount = static_cast<int>(std::size(kModules));
// Ties the row count to NODE_TYPE_COUNT, so adding a type without a row fails to build. It does
// not check that each type appears only once.
static_assert(kModuleCount == NODE_TYPE_COUNT);

}  // namespace

// Hands out the whole array, with its length written through count when count is non-null. Changes
// made later by replaceModuleOps show through the returned pointer.
extern "C" const tModuleDef* am_module_table(int* count) {
    if (count)
        *count = kModuleCount;
    return kModules;
}

// Linear search that returns the first row whose type matches, or null for an unknown type. For
// NODE_ASRC it returns a row whose function columns are all null.
extern "C" const tModuleDef* am_find_module(int type) {
    for (const tModuleDef& row : kModules)
        if (row.type == type)
            return &row;
    return nullptr;
}

namespace sonarith {

// Stores ops in the first row matching type and returns the value it replaced. It also returns
// null when no row matches, so a caller cannot tell that case from a row whose ops was already
// null. No lock is taken around the swap.
tModuleOpFn replaceModuleOps(int type, tModuleOpFn ops) {
    for (tModuleDef& row : kModules)
        if (row.type == type) {
            tModuleOpFn previous = row.ops;
            row.ops = ops;
            return previous;
        }
    return nullptr;
}

}  // namespace sonarith
