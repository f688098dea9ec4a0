// DIFFUSION, DELAYCOMB, MTDELAY, ALLPASS and REVERBDIFS: delay-based effects.
// The four with entry arrays are rows of the array core; ALLPASS is a flat
// enable-plus-values record.
#include <cstddef>
#include <iterator>

#include "sonarith/internal/array_module.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/value_module.h"
#include "sonarith/modules/am_effects.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// ---- DIFFUSION and DELAYCOMB ----

#define SEG(f) offsetof(tSegmentParam, f)
// Offsets into one tSegment entry, as SEG gives offsets into the tSegmentParam head.
#define SEGI(f) offsetof(tSegment, f)

// Head word line shared by DIFFUSION and DELAYCOMB, which keep the same tSegmentParam head:
// on/off, segment count, then maxdelay read as a kWordFixed3 word.
const WordField kSegHead[] = {
    {kWordOnOff, SEG(enable)}, {kWordInt, SEG(segment_count)}, {kWordFixed3, SEG(maxdelay)}};
// Text form of the same head; here maxdelay is a plain float field, while the word line above
// reads it as kWordFixed3.
const RecordField kSegHeadText[] = {
    {kFieldInt, SEG(enable)}, {kFieldInt, SEG(segment_count)}, {kFieldFloat, SEG(maxdelay)}};

// Both lines carry c1 first; the texts differ in the order of the coefficients.
const WordField kDiffusionItem[] = {{kWordOnOff, SEGI(enable)},
                                    {kWordFloat, SEGI(delay)},
                                    {kWordFloat, SEGI(c1)},
                                    {kWordFloat, SEGI(c3)},
                                    {kWordFloat, SEGI(c2)}};
// DELAYCOMB words keep the coefficients in c1, c2, c3 order, where DIFFUSION's line above takes
// c1, c3, c2.
const WordField kDelaycombItem[] = {{kWordOnOff, SEGI(enable)},
                                    {kWordFloat, SEGI(delay)},
                                    {kWordFloat, SEGI(c1)},
                                    {kWordFloat, SEGI(c2)},
                                    {kWordFloat, SEGI(c3)}};
// DIFFUSION text: an int at offset 0 ahead of the entry fields, then enable, delay and c1, c3, c2,
// the same coefficient order as its word line.
const RecordField kDiffusionText[] = {
    {kFieldInt, 0},          {kFieldInt, SEGI(enable)}, {kFieldFloat, SEGI(delay)},
    {kFieldFloat, SEGI(c1)}, {kFieldFloat, SEGI(c3)},   {kFieldFloat, SEGI(c2)}};
// DELAYCOMB text reverses its word line's coefficients, c3, c2, c1 after the delay, so a text and
// a word line for the same entry do not share an order.
const RecordField kDelaycombText[] = {
    {kFieldInt, 0},          {kFieldInt, SEGI(enable)}, {kFieldFloat, SEGI(delay)},
    {kFieldFloat, SEGI(c3)}, {kFieldFloat, SEGI(c2)},   {kFieldFloat, SEGI(c1)}};
// Entry texts carry the number 1 and the head texts 0; here -1 and 0 fill the pair that the
// damping and DEQ texts set to a field position and a count such as AM_DAMP_SLOT_COUNT.
const ArrayText kDiffusionItemText[] = {{1, kDiffusionText, std::size(kDiffusionText), -1, 0}};
const ArrayText kDelaycombItemText[] = {{1, kDelaycombText, std::size(kDelaycombText), -1, 0}};

// Default head shared by both modules, values in tSegmentParam declaration order with the trailing
// pointer null; SEG(segments) in the rows below names that pointer as the entry array.
const tSegmentParam kSegRecord = {1, 1, 0.1f, nullptr};
// Default values for a new DIFFUSION entry; DELAYCOMB's default below differs only in the numbers.
const tSegment kDiffusionSegment = {1, 0.01f, 1.0f, 0.2f, -1.0f};
const tSegment kDelaycombSegment = {1, 0.02f, 0.5f, 0.25f, 0.3f};

// Callback handed to the array core in the row below; it ignores both arguments and logs one fixed
// level-1 line.
void diffusionNoHeader(const ArrayModule&, int) {
    rvk_log_printf(1, "diffusion params is not correct\n\n\r");
}
// Same as diffusionNoHeader, with the DELAYCOMB wording.
void delaycombNoHeader(const ArrayModule&, int) {
    rvk_log_printf(1, "delaycomb params is not correct\n\n\r");
}

// DIFFUSION row: the core finds the entry count at SEG(segment_count) and the entry array at
// SEG(segments), each entry sizeof(tSegment) bytes; null and 0 mark no part lines, and the last
// string takes the rejected entry id through %d.
const ArrayModule kDiffusion = {
    NODE_DIFFUSION,
    "diffusion",
    "am_diffusion_param_init",
    "am_diffusion_set_param",
    "am_diffusion_set_default",
    sizeof(tSegmentParam),
    SEG(segment_count),
    SEG(segments),
    sizeof(tSegment),
    &kSegRecord,
    &kDiffusionSegment,
    true,
    false,
    {kSegHead, std::size(kSegHead)},
    {kDiffusionItem, std::size(kDiffusionItem)},
    nullptr,
    0,
    {0, kSegHeadText, std::size(kSegHeadText), -1, 0},
    1,
    nullptr,
    0,
    kDiffusionItemText,
    std::size(kDiffusionItemText),
    diffusionNoHeader,
    "diffusion band id is invalid:%d\n\n\r",
};

// DELAYCOMB row, field for field like kDiffusion except node, names, default entry, entry words
// and entry texts; head words, head text and head default are the same objects.
const ArrayModule kDelaycomb = {
    NODE_DELAYCOMB,
    "delaycomb",
    "am_delaycomb_param_init",
    "am_delaycomb_set_param",
    "am_delaycomb_set_default",
    sizeof(tSegmentParam),
    SEG(segment_count),
    SEG(segments),
    sizeof(tSegment),
    &kSegRecord,
    &kDelaycombSegment,
    true,
    false,
    {kSegHead, std::size(kSegHead)},
    {kDelaycombItem, std::size(kDelaycombItem)},
    nullptr,
    0,
    {0, kSegHeadText, std::size(kSegHeadText), -1, 0},
    1,
    nullptr,
    0,
    kDelaycombItemText,
    std::size(kDelaycombItemText),
    delaycombNoHeader,
    "delaycomb band id is invalid:%d\n\n\r",
};

// ---- MTDELAY and REVERBDIFS: head, two damping filters, taps ----

// The damping parts sit at the same place relative to each record's own fields.
#define DAMP_LINES(R)                                                                     \
    {kWordOnOff, offsetof(R, hidamp_enable)}, {kWordDampSlot, offsetof(R, hidamp_slot)},  \
        {kWordFloat, offsetof(R, hidamp_freq_Hz)}, {kWordFloat, offsetof(R, hidamp_Q)}, { \
        kWordFloat, offsetof(R, hidamp_p3)                                                \
    }
// Builds R##Hi, R##Lo and R##Parts for record R: part texts 2 and 3 for high and low damping, each
// setting the field at position 1, the slot, against AM_DAMP_SLOT_COUNT; the low text has no third
// value.
#define DAMP_TEXTS(R)                                                                  \
    const RecordField R##Hi[] = {{kFieldInt, offsetof(R, hidamp_enable)},              \
                                 {kFieldInt, offsetof(R, hidamp_slot)},                \
                                 {kFieldFloat, offsetof(R, hidamp_freq_Hz)},           \
                                 {kFieldFloat, offsetof(R, hidamp_Q)},                 \
                                 {kFieldFloat, offsetof(R, hidamp_p3)}};               \
    const RecordField R##Lo[] = {{kFieldInt, offsetof(R, lodamp_enable)},              \
                                 {kFieldInt, offsetof(R, lodamp_slot)},                \
                                 {kFieldFloat, offsetof(R, lodamp_freq_Hz)},           \
                                 {kFieldFloat, offsetof(R, lodamp_Q)}};                \
    const ArrayText R##Parts[] = {{2, R##Hi, std::size(R##Hi), 1, AM_DAMP_SLOT_COUNT}, \
                                  {3, R##Lo, std::size(R##Lo), 1, AM_DAMP_SLOT_COUNT}};

// Expands to tMtdelayParamHi, tMtdelayParamLo and tMtdelayParamParts, and the same three for
// tReverbDifsParam; the module rows name the Parts arrays directly.
DAMP_TEXTS(tMtdelayParam)
DAMP_TEXTS(tReverbDifsParam)

#define MT(f) offsetof(tMtdelayParam, f)
const WordField kMtHead[] = {{kWordOnOff, MT(enable)}, {kWordFloat, MT(maxdelay)}, {kWordInt, MT(tap_count)},
                             {kWordFloat, MT(p1)},     {kWordFloat, MT(p2)},       {kWordFloat, MT(p3)}};
// High damping words from DAMP_LINES, in the same order as the Hi text built above.
const WordField kMtHi[] = {DAMP_LINES(tMtdelayParam)};
// Low damping is written out because DAMP_LINES only covers the high filter, which has the extra
// p3 value.
const WordField kMtLo[] = {{kWordOnOff, MT(lodamp_enable)},
                           {kWordDampSlot, MT(lodamp_slot)},
                           {kWordFloat, MT(lodamp_freq_Hz)},
                           {kWordFloat, MT(lodamp_Q)}};
// Part word lines listed high then low, the same order as texts 2 and 3 in tMtdelayParamParts.
const ArrayLine kMtParts[] = {{kMtHi, std::size(kMtHi)}, {kMtLo, std::size(kMtLo)}};
// One tap: delay then gain, both floats.
const WordField kMtTap[] = {{kWordFloat, offsetof(tMtdelayTap, delay)},
                            {kWordFloat, offsetof(tMtdelayTap, gain)}};
const RecordField kMtHeadText[] = {{kFieldInt, MT(enable)},    {kFieldFloat, MT(maxdelay)},
                                   {kFieldInt, MT(tap_count)}, {kFieldFloat, MT(p1)},
                                   {kFieldFloat, MT(p2)},      {kFieldFloat, MT(p3)}};
// Tap text: the leading int at offset 0, then delay and gain in word-line order.
const RecordField kMtTapText[] = {
    {kFieldInt, 0}, {kFieldFloat, offsetof(tMtdelayTap, delay)}, {kFieldFloat, offsetof(tMtdelayTap, gain)}};
const ArrayText kMtItemText[] = {{1, kMtTapText, std::size(kMtTapText), -1, 0}};

// Default MTDELAY record in tMtdelayParam declaration order; the trailing null is the pointer
// MT(taps) names as the tap array.
const tMtdelayParam kMtRecord = {1,       0.1f,   1,     0.01f, 0.15f, 0.5f,   1,      0,
                                 2600.0f, 0.707f, 0.15f, 0,     0,     150.0f, 0.707f, nullptr};
const tMtdelayTap kMtTapDefault = {0.01f, 0.5f};

void mtdelayNoHeader(const ArrayModule&, int) {
    rvk_log_printf(1, "mtdelay params is not correct\n\n\r");
}

// MTDELAY row: taps are counted at MT(tap_count) and stored at MT(taps); unlike the segment rows
// it passes the two damping part lines and their texts, so a record spans head, high damping, low
// damping and taps.
const ArrayModule kMtdelay = {
    NODE_MTDELAY,
    "mtdelay",
    "am_mtdelay_param_init",
    "am_mtdelay_set_param",
    "am_mtdelay_set_default",
    sizeof(tMtdelayParam),
    MT(tap_count),
    MT(taps),
    sizeof(tMtdelayTap),
    &kMtRecord,
    &kMtTapDefault,
    true,
    false,
    {kMtHead, std::size(kMtHead)},
    {kMtTap, std::size(kMtTap)},
    kMtParts,
    std::size(kMtParts),
    {0, kMtHeadText, std::size(kMtHeadText), -1, 0},
    2,
    tMtdelayParamParts,
    std::size(tMtdelayParamParts),
    kMtItemText,
    std::size(kMtItemText),
    mtdelayNoHeader,
    "mtdelay tap-id is invalid:%d\n\n\r",
};

#define RV(f) offsetof(tReverbDifsParam, f)
#define RVT(f) offsetof(tReverbDifsTap, f)
// Reverb head has four words against MTDELAY's six: no p2 or p3.
const WordField kRvHead[] = {
    {kWordOnOff, RV(enable)}, {kWordFloat, RV(maxdelay)}, {kWordInt, RV(tap_count)}, {kWordFloat, RV(p1)}};
const WordField kRvHi[] = {DAMP_LINES(tReverbDifsParam)};
// Two filler words follow the low damping values.
const WordField kRvLo[] = {{kWordOnOff, RV(lodamp_enable)},
                           {kWordDampSlot, RV(lodamp_slot)},
                           {kWordFloat, RV(lodamp_freq_Hz)},
                           {kWordFloat, RV(lodamp_Q)},
                           {kWordFiller, 0},
                           {kWordFiller, 0}};
// High then low, matching texts 2 and 3 of tReverbDifsParamParts.
const ArrayLine kRvParts[] = {{kRvHi, std::size(kRvHi)}, {kRvLo, std::size(kRvLo)}};
// Eleven words per tap: p1, p2 and p4 are ints, the rest floats, ending with three delay and
// coefficient pairs.
const WordField kRvTap[] = {{kWordInt, RVT(p1)},       {kWordInt, RVT(p2)},       {kWordFloat, RVT(p3)},
                            {kWordInt, RVT(p4)},       {kWordFloat, RVT(p5)},     {kWordFloat, RVT(delay1)},
                            {kWordFloat, RVT(coef1)},  {kWordFloat, RVT(delay2)}, {kWordFloat, RVT(coef2)},
                            {kWordFloat, RVT(delay3)}, {kWordFloat, RVT(coef3)}};
const RecordField kRvHeadText[] = {
    {kFieldInt, RV(enable)}, {kFieldFloat, RV(maxdelay)}, {kFieldInt, RV(tap_count)}, {kFieldFloat, RV(p1)}};
// Tap text in the same field order as kRvTap, after the leading int at offset 0.
const RecordField kRvTapText[] = {{kFieldInt, 0},
                                  {kFieldInt, RVT(p1)},
                                  {kFieldInt, RVT(p2)},
                                  {kFieldFloat, RVT(p3)},
                                  {kFieldInt, RVT(p4)},
                                  {kFieldFloat, RVT(p5)},
                                  {kFieldFloat, RVT(delay1)},
                                  {kFieldFloat, RVT(coef1)},
                                  {kFieldFloat, RVT(delay2)},
                                  {kFieldFloat, RVT(coef2)},
                                  {kFieldFloat, RVT(delay3)},
                                  {kFieldFloat, RVT(coef3)}};
const ArrayText kRvItemText[] = {{1, kRvTapText, std::size(kRvTapText), -1, 0}};

// Default record in tReverbDifsParam declaration order, ending with the null tap array pointer.
const tReverbDifsParam kRvRecord = {1,      0.1f,  1, 0.15f, 1,      0,      2600.0f,
                                    0.707f, 0.15f, 0, 0,     150.0f, 0.707f, nullptr};
// Eleven values, one for each field kRvTap lists.
const tReverbDifsTap kRvTapDefault = {0, 1, 0.5f, 0, 1.0f, 0.08f, 0.02f, 0.03f, 0.3f, 0.3f, 0.4f};

// Unlike the other callbacks it reads argc, and its message names the source, the init function
// and its own line.
void reverbNoHeader(const ArrayModule&, int argc) {
    // A low damping line ahead of the head is only worth a debug line.
    rvk_log_printf(argc == 7 ? 4 : 1, "{%s} [%s] <%d>...reverb params is not correct\n\n\r", kModuleSrc,
                   "am_reverbdifs_param_init", __LINE__);
}

// Reverb row, built like kMtdelay, but its name string is reverb and the first flag is false where
// MTDELAY's is true.
const ArrayModule kReverbDifs = {
    NODE_REVERBDIFS,
    "reverb",
    "am_reverbdifs_param_init",
    "am_reverbdifs_set_param",
    "am_reverbdifs_set_default",
    sizeof(tReverbDifsParam),
    RV(tap_count),
    RV(taps),
    sizeof(tReverbDifsTap),
    &kRvRecord,
    &kRvTapDefault,
    false,
    false,
    {kRvHead, std::size(kRvHead)},
    {kRvTap, std::size(kRvTap)},
    kRvParts,
    std::size(kRvParts),
    {0, kRvHeadText, std::size(kRvHeadText), -1, 0},
    2,
    tReverbDifsParamParts,
    std::size(tReverbDifsParamParts),
    kRvItemText,
    std::size(kRvItemText),
    reverbNoHeader,
    "reverb tap-id is invalid:%d\n\n\r",
};

// ---- ALLPASS ----

#define AP(f) \
    { kFieldFloat, offsetof(tAllpassParam, f) }
// Lines and texts carry each delay with its coefficient.
const RecordField kAllpassFields[] = {{kFieldInt, offsetof(tAllpassParam, enable)},
                                      AP(maxdelay),
                                      AP(delay1),
                                      AP(coef1),
                                      AP(delay2),
                                      AP(coef2),
                                      AP(delay3),
                                      AP(coef3)};
// Seven floats, as many as the float fields after enable in kAllpassFields.
const float kAllpassDefaults[] = {0.1f, 0.08f, 0.3f, 0.02f, 0.3f, 0.03f, 0.4f};
// ALLPASS goes through the flat value core: one record of the eight fields above and no entry
// array.
const ValueModule kAllpass = {NODE_ALLPASS,
                              "am_allpass_param_init",
                              sizeof(tAllpassParam),
                              kAllpassFields,
                              std::size(kAllpassFields),
                              kAllpassDefaults,
                              nullptr,
                              0};

}  // namespace

// Each command hands its row to a shared core: the four array rows to arrayModuleCmd, ALLPASS to
// valueModuleCmd.
AM_EXPORT_CMD(am_diffusion_cmd, arrayModuleCmd, kDiffusion)
AM_EXPORT_CMD(am_delaycomb_cmd, arrayModuleCmd, kDelaycomb)
AM_EXPORT_CMD(am_mtdelay_cmd, arrayModuleCmd, kMtdelay)
AM_EXPORT_CMD(am_reverbdifs_cmd, arrayModuleCmd, kReverbDifs)
AM_EXPORT_CMD(am_allpass_cmd, valueModuleCmd, kAllpass)

extern "C" int am_mtdelay_set_param(tModuleInst* inst, int argtype, const char* text) try {
    // Forwards argument type and text unchanged to the array core with the MTDELAY row.
    return arraySetParam(kMtdelay, inst, argtype, text);
}
// Supplies the handlers of this function-try-block, with -1 as the result it is given.
SONARITH_C_CATCH(-1)

extern "C" int am_reverbdifs_set_param(tModuleInst* inst, int argtype, const char* text) try {
    // Same forwarding for the REVERBDIFS row.
    return arraySetParam(kReverbDifs, inst, argtype, text);
}
SONARITH_C_CATCH(-1)
