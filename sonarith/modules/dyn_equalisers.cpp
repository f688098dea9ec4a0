// DEQ and LDEQ. DEQ is a row of the array core (bands of two filters and six
// values each); LDEQ holds level regions, each with a band array of its own,
// and takes region actions (append, overlap check, removal) from its texts.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/array_module.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/flow_object.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/am_effects.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// Source tag for the RVK_LOG lines below.
constexpr const char* kSrc = kModuleSrc;

// ---- DEQ ----

#define DB(f) offsetof(tDeqBand, f)

// DEQ head words: on/off and the band count that sizes the band array.
const WordField kDeqHead[] = {{kWordOnOff, offsetof(tDeqParam, enable)},
                              {kWordInt, offsetof(tDeqParam, band_count)}};
// Fourteen words per band: on/off, mode, six values p1 to p6, then type, Q and frequency for
// filter a and again for filter b.
const WordField kDeqBand[] = {
    {kWordOnOff, DB(enable)}, {kWordInt, DB(mode)},        {kWordFloat, DB(p1)},
    {kWordFloat, DB(p2)},     {kWordFloat, DB(p3)},        {kWordFloat, DB(p4)},
    {kWordFloat, DB(p5)},     {kWordFloat, DB(p6)},        {kWordBqfType, DB(a_type)},
    {kWordFloat, DB(a_Q)},    {kWordFloat, DB(a_freq_Hz)}, {kWordBqfType, DB(b_type)},
    {kWordFloat, DB(b_Q)},    {kWordFloat, DB(b_freq_Hz)}};
const RecordField kDeqHeadText[] = {{kFieldInt, offsetof(tDeqParam, enable)},
                                    {kFieldInt, offsetof(tDeqParam, band_count)}};
// Each band travels as three texts, with the values in the device's order.
const RecordField kDeqText1[] = {{kFieldInt, 0},        {kFieldInt, DB(enable)}, {kFieldFloat, DB(p4)},
                                 {kFieldFloat, DB(p5)}, {kFieldFloat, DB(p6)},   {kFieldFloat, DB(p1)},
                                 {kFieldFloat, DB(p3)}};
// Text 2 holds filter a: type at position 1, then Q and frequency.
const RecordField kDeqText2[] = {
    {kFieldInt, 0}, {kFieldInt, DB(a_type)}, {kFieldFloat, DB(a_Q)}, {kFieldFloat, DB(a_freq_Hz)}};
// Text 3 holds mode, filter b and p2; with texts 1 and 2 it covers each of the 14 band fields
// once.
const RecordField kDeqText3[] = {
    {kFieldInt, 0},         {kFieldInt, DB(mode)},        {kFieldInt, DB(b_type)},
    {kFieldFloat, DB(b_Q)}, {kFieldFloat, DB(b_freq_Hz)}, {kFieldFloat, DB(p2)}};
// Text 1 leaves the position and count pair at -1, 0; texts 2 and 3 set BQF_TYPE_COUNT against
// positions 1 and 2, which are a_type and b_type.
const ArrayText kDeqBandTexts[] = {{1, kDeqText1, std::size(kDeqText1), -1, 0},
                                   {2, kDeqText2, std::size(kDeqText2), 1, BQF_TYPE_COUNT},
                                   {3, kDeqText3, std::size(kDeqText3), 2, BQF_TYPE_COUNT}};

// Default head: off, one band, no band array yet.
const tDeqParam kDeqRecord = {0, 1, nullptr};
// Default band: off, filter a of type BQF_BP2 and filter b of type BQF_PEAK, both at Q 0.707 and
// 1000 Hz.
const tDeqBand kDeqBandDefault = {0,    0,       -20.0f, 6.0f,    1.0f,     1.0f,   2.0f,
                                  2.0f, BQF_BP2, 0.707f, 1000.0f, BQF_PEAK, 0.707f, 1000.0f};

// Names the init function from the row, so the message follows m.initName.
void deqNoHeader(const ArrayModule& m, int) {
    rvk_log_printf(1, "[%s] not got init param first\n\r\n\r", m.initName);
}

// DEQ row: count at band_count, bands at bands, no part lines and three band texts; its two flags
// are the reverse of the MTDELAY row's.
const ArrayModule kDeq = {
    NODE_DEQ,
    "deq",
    "am_deq_param_init",
    "am_deq_set_param",
    "am_deq_set_default",
    sizeof(tDeqParam),
    offsetof(tDeqParam, band_count),
    offsetof(tDeqParam, bands),
    sizeof(tDeqBand),
    &kDeqRecord,
    &kDeqBandDefault,
    false,
    true,
    {kDeqHead, std::size(kDeqHead)},
    {kDeqBand, std::size(kDeqBand)},
    nullptr,
    0,
    {0, kDeqHeadText, std::size(kDeqHeadText), -1, 0},
    1,
    nullptr,
    0,
    kDeqBandTexts,
    std::size(kDeqBandTexts),
    deqNoHeader,
    "deq band id is invalid:%d\n\n\r",
};

// ---- LDEQ ----

constexpr const char* kLdeqInit = "am_loudeq_param_init";

// A null instance gives null, so each caller's null check also covers a missing instance.
tLdeqParam* ldeqOf(tModuleInst* inst) {
    return inst ? static_cast<tLdeqParam*>(inst->param) : nullptr;
}

// Zero bands or zero regions passes here; ldeqShape adds its own rule of at least one band.
bool validShape(int bands, int regions) {
    return bands >= 0 && bands <= AM_ARRAY_MAX_ITEMS && regions >= 0 && regions <= AM_ARRAY_MAX_ITEMS;
}

// Frees each slot's band array, then the slot array; null regions frees nothing, and count must
// not exceed the slots allocated.
void freeRegions(tLdeqRegion* regions, int count) {
    for (int i = 0; regions && i < count; ++i)
        std::free(regions[i].bands);
    std::free(regions);
}

// count zeroed slots, each with a zeroed band array of its own; null for
// none, *failed when an allocation fails.
tLdeqRegion* newRegions(int count, int bands, bool* failed) {
    *failed = false;
    // No slots: null with failed false, which callers store as an empty array.
    if (count <= 0)
        return nullptr;
    auto* regions = static_cast<tLdeqRegion*>(zalloc(sizeof(tLdeqRegion) * static_cast<size_t>(count)));
    bool ok = regions != nullptr;
    // Slots get band arrays only when bands > 0; with 0 bands their pointers stay zero from
    // zalloc.
    for (int i = 0; ok && i < count && bands > 0; ++i) {
        regions[i].bands = static_cast<tBqfBand*>(zalloc(sizeof(tBqfBand) * static_cast<size_t>(bands)));
        ok = regions[i].bands != nullptr;
    }
    // A failure partway frees what was made: slots not reached still hold zero pointers, so
    // freeing over all count slots releases only the arrays allocated.
    if (!ok) {
        RVK_LOG(1, kSrc, "ldeq calloc failed\n\r");
        freeRegions(regions, count);
        *failed = true;
        return nullptr;
    }
    return regions;
}

// Bands added to a region are spread upwards from 200 Hz over 80% of the
// Nyquist range of the flow's sample rate.
int spacingStep(tModuleInst* inst, int bands) {
    // Sample rate comes from the flow when the node is attached, else the instance's own rate,
    // else FLOW_DEFAULT_FS.
    int fs = 0;
    if (inst->node && inst->node->graph && inst->node->graph->flow)
        fs = inst->node->graph->flow->fs;
    if (fs <= 0)
        fs = inst->sample_rate;
    if (fs <= 0)
        fs = FLOW_DEFAULT_FS;
    int half = fs / 2;
    float x = static_cast<float>(half) * 0.8f - 200.0f;
    // Example: fs 48000 gives half 24000 and x = 24000*0.8 - 200 = 19000; for 7 bands the step is
    // 19000/7 = 2714 after truncation. bands must be positive; ldeqRegion calls this only for n >
    // 0.
    return static_cast<int>(x / static_cast<float>(bands));
}

// Band k sits at 200 + k*step Hz as a peak with 0 dB gain and Q 0.707; with step 2714, band 2
// lands at 5628 Hz.
tBqfBand spacedBand(int enable, int k, int step) {
    return {enable, BQF_PEAK, 0.0f, 0.707f, static_cast<float>(k * step) + 200.0f};
}

// Logs and returns ERR_FAIL, so callers can return its value directly.
int ldeqNoHeader() {
    rvk_log_printf(1, "[%s] not got init param first\n\r\n\r", kLdeqInit);
    return ERR_FAIL;
}

// The index is checked against the allocated slots, not regions_in_use; it is written out even
// when rejected, so the log shows it.
int ldeqRegionIndex(const tLdeqParam* p, const char* word, int* index) {
    *index = wordToInt(word);
    if (*index < 0 || *index >= p->region_count || !p->regions) {
        rvk_log_printf(1, "ldeq region id is invalid:%d\n\n\r", *index);
        return ERR_FAIL;
    }
    return 0;
}

// Head line, seven words: argv[1] on/off, argv[2] bands per region, argv[3] region slots,
// argv[4..6] p1 to p3. A second head is refused once header_seen is set.
int ldeqHeadLine(tModuleInst* inst, tLdeqParam* p, const tParamWords* w) {
    if (inst->header_seen) {
        rvk_log_printf(1, "[%s] multi init param\n\r\n\r", kLdeqInit);
        return ERR_FAIL;
    }
    int bands = wordToInt(w->argv[2]);
    int regions = wordToInt(w->argv[3]);
    if (!validShape(bands, regions)) {
        rvk_log_printf(1, "ldeq shape is invalid:%d, %d\n\n\r", bands, regions);
        return ERR_FAIL;
    }
    bool failed;
    tLdeqRegion* slots = newRegions(regions, bands, &failed);
    if (failed)
        return ERR_FAIL;
    // Old slots are freed only after the new ones exist, so a failed allocation leaves the record
    // unchanged; the new slots start zeroed.
    freeRegions(p->regions, p->region_count);
    p->regions = slots;
    p->enable = am_parse_onoff(w->argv[1]);
    p->bands_per_region = bands;
    p->region_count = regions;
    p->p1 = wordToFloat(w->argv[4]);
    p->p2 = wordToFloat(w->argv[5]);
    p->p3 = wordToFloat(w->argv[6]);
    // regions_in_use is only clamped to the new slot count, not reset.
    p->regions_in_use = std::min(p->regions_in_use, regions);
    inst->header_seen = 1;
    return 0;
}

// Region line, six words: argv[1] index, argv[2] on/off, argv[3] band count, argv[4] low and
// argv[5] high level.
int ldeqRegionLine(tLdeqParam* p, const tParamWords* w) {
    int index;
    if (ldeqRegionIndex(p, w->argv[1], &index) != 0)
        return ERR_FAIL;
    tLdeqRegion& r = p->regions[index];
    r.enable = am_parse_onoff(w->argv[2]);
    int count = wordToInt(w->argv[3]);
    // A region holds 1 .. bands_per_region bands; with 7 bands per region, a count of 0 or 8 is
    // rejected.
    if (count < 1 || count > p->bands_per_region) {
        rvk_log_printf(1, "ldeq region[%d] bqfnum is invalid:%d\n\n\r", index, count);
        return ERR_FAIL;
    }
    r.band_count = count;
    r.low_dB = wordToFloat(w->argv[4]);
    r.high_dB = wordToFloat(w->argv[5]);
    // Region lines take the regions in use in their order; never past the slots.
    if (p->regions_in_use < p->region_count)
        ++p->regions_in_use;
    return 0;
}

// Band line, eight words: region, band, on/off, type name, then gain, Q and frequency.
int ldeqBandLine(tLdeqParam* p, const tParamWords* w) {
    int index;
    if (ldeqRegionIndex(p, w->argv[1], &index) != 0)
        return ERR_FAIL;
    tLdeqRegion& r = p->regions[index];
    int band = wordToInt(w->argv[2]);
    // The band must lie inside the count the region line set as well as inside the array, so a
    // band past band_count fails even when the array has room.
    if (band < 0 || band >= r.band_count || band >= p->bands_per_region) {
        rvk_log_printf(1, "ldeq band id is invalid:%d\n\n\r", band);
        return ERR_FAIL;
    }
    // Type comes by name here, where ldeqBand takes a number.
    int type = am_bqf_type_from_name(w->argv[4]);
    if (type < 0) {
        rvk_log_printf(1, "ldeq region[%d] band[%d] type is invalid:%s\n\n\r", index, band, w->argv[4]);
        return ERR_FAIL;
    }
    r.bands[band] = {am_parse_onoff(w->argv[3]), type, wordToFloat(w->argv[5]), wordToFloat(w->argv[6]),
                     wordToFloat(w->argv[7])};
    return 0;
}

// Default shape of 4 slots of 7 bands; slots are allocated before the old ones are freed, so a
// failure leaves the record intact.
int ldeqSetDefault(tLdeqParam* p) {
    bool failed;
    tLdeqRegion* slots = newRegions(4, 7, &failed);
    if (failed)
        return ERR_FAIL;
    freeRegions(p->regions, p->region_count);
    *p = {1, 7, 4, 0.5f, 2.0f, 2.0f, 0, slots};
    // Each slot reports 7 bands over zeroed band values.
    for (int i = 0; i < 4; ++i)
        slots[i].band_count = 7;
    return 0;
}

// Argument type 0: a new shape keeps what fits of every slot that stays.
int ldeqShape(tModuleInst* inst, tLdeqParam* p, const ApiValue* v) {
    // Values: v[0] on/off, v[1] bands per region, v[2] region slots, v[3..5] p1 to p3.
    int bands = v[1].i;
    int regions = v[2].i;
    // A region in use holds at least one band.
    if (!validShape(bands, regions) || bands < 1)
        return ERR_FAIL;
    // On/off and p1 to p3 take effect even when the shape stays the same; only a shape change
    // reallocates.
    p->enable = v[0].i;
    if (regions != p->region_count || bands != p->bands_per_region) {
        // A change of shape must pass refuseWhileRunning first; same-shape calls skip it.
        if (refuseWhileRunning(inst, "am_loudeq_set_param"))
            return ERR_FAIL;
        bool failed;
        tLdeqRegion* slots = newRegions(regions, bands, &failed);
        if (failed)
            return ERR_FAIL;
        // Slots present in both shapes keep their values; with no old array nothing is kept.
        int kept = p->regions ? std::min(p->region_count, regions) : 0;
        for (int i = 0; i < regions; ++i) {
            tLdeqRegion& r = slots[i];
            if (i < kept) {
                const tLdeqRegion& old = p->regions[i];
                r.enable = old.enable;
                r.low_dB = old.low_dB;
                r.high_dB = old.high_dB;
                // Bands beyond the new width are dropped: a region with 5 bands under a new width
                // of 3 keeps bands 0 to 2.
                r.band_count = std::max(0, std::min(old.band_count, bands));
                if (r.band_count > 0 && old.bands)
                    std::memcpy(r.bands, old.bands, sizeof(tBqfBand) * static_cast<size_t>(r.band_count));
            } else {
                // New slots start off at -3..0 dB with one 200 Hz peak band whose on/off follows
                // the record's; bands is at least 1 here, so that band always exists.
                r.enable = 0;
                r.low_dB = -3.0f;
                r.high_dB = 0.0f;
                r.band_count = std::min(1, bands);
                if (bands > 0)
                    r.bands[0] = {p->enable, BQF_PEAK, 0.0f, 0.707f, 200.0f};
            }
        }
        freeRegions(p->regions, p->region_count);
        p->regions = slots;
    }
    p->region_count = regions;
    p->bands_per_region = bands;
    p->regions_in_use = std::min(p->regions_in_use, regions);
    p->p1 = v[3].f;
    p->p2 = v[4].f;
    p->p3 = v[5].f;
    return 0;
}

// Argument type 1: region index, action, band count, low and high level.
int ldeqRegion(tModuleInst* inst, tLdeqParam* p, const ApiValue* v) {
    int index = v[0].i;
    int action = v[1].i;
    if (index < 0 || index >= p->region_count || !p->regions)
        return ERR_FAIL;
    // Action 2 removes; actions 1 and 0 are stored as the region's on/off below, and 1 is also
    // checked for overlap.
    if (action == 2) {
        // The regions behind move down one slot, each keeping its own band array.
        if (index < p->regions_in_use) {
            // Example: regions_in_use 3, index 0: slot 1 moves to 0, slot 2 to 1, and the count
            // drops to 2 while slot 2 keeps its old copy. An index at or past the count changes
            // nothing and still succeeds.
            for (int k = index; k + 1 < p->regions_in_use; ++k) {
                tLdeqRegion& to = p->regions[k];
                const tLdeqRegion& from = p->regions[k + 1];
                to.enable = from.enable;
                to.low_dB = from.low_dB;
                to.high_dB = from.high_dB;
                to.band_count = from.band_count;
                if (p->bands_per_region > 0)
                    std::memcpy(to.bands, from.bands,
                                sizeof(tBqfBand) * static_cast<size_t>(p->bands_per_region));
            }
            --p->regions_in_use;
        }
        return 0;
    }
    float low = v[3].f;
    float high = v[4].f;
    // Equal edges count as overlap: an enabled in-use region at -10..-3 dB blocks a new -3..0 dB
    // one, since -3 <= -3 and -10 < 0.
    if (action == 1)
        for (int j = 0; j < p->regions_in_use; ++j) {
            const tLdeqRegion& r = p->regions[j];
            if (j != index && r.enable == 1 && low <= r.high_dB && r.low_dB < high)
                return ERR_FAIL;
        }
    int n = v[2].i;
    // A region in use holds 1 .. bands_per_region bands. A spare slot is sent
    // switched off with none, so that text comes back from the device too; the
    // slot stays spare.
    bool spareText = n == 0 && action == 0 && index >= p->regions_in_use;
    if (n < 0 || n > p->bands_per_region || (n == 0 && !spareText))
        return ERR_FAIL;
    tLdeqRegion& r = p->regions[index];
    // The step is computed only for n > 0, keeping spacingStep from dividing by zero.
    int step = n > 0 ? spacingStep(inst, n) : 0;
    // Only bands past the old count are filled, switched off and spaced: band_count 2 with n 5
    // sets bands 2, 3 and 4; lowering n keeps the bands and only hides them.
    for (int k = std::max(r.band_count, 0); k < n; ++k)
        r.bands[k] = spacedBand(0, k, step);
    r.band_count = n;
    r.enable = action;
    r.low_dB = low;
    r.high_dB = high;
    // Writing to the slot just past the regions in use appends it: the count grows by one and all
    // n bands are respaced and switched on, replacing those set above.
    if (index == p->regions_in_use && n > 0) {
        ++p->regions_in_use;
        for (int k = 0; k < n; ++k)
            r.bands[k] = spacedBand(1, k, step);
    }
    return 0;
}

// Values: region, band, on/off, type number, gain, Q, frequency. The band is bounded by
// bands_per_region, not by the region's band_count as in ldeqBandLine.
int ldeqBand(tLdeqParam* p, const ApiValue* v) {
    int index = v[0].i;
    int band = v[1].i;
    if (index < 0 || index >= p->region_count || !p->regions || band < 0 || band >= p->bands_per_region)
        return ERR_FAIL;
    if (v[3].i < 0 || v[3].i >= BQF_TYPE_COUNT)
        return ERR_FAIL;
    p->regions[index].bands[band] = {v[2].i, v[3].i, v[4].f, v[5].f, v[6].f};
    return 0;
}

// Copies shape, values and every slot's band array from src; a null src fails and copying onto
// itself does nothing.
int ldeqCopy(tLdeqParam* p, const tLdeqParam* src) {
    if (!src)
        return ERR_FAIL;
    if (src == p)
        return 0;
    // A source without a slot array counts as zero regions.
    int regions = src->regions ? src->region_count : 0;
    int bands = src->bands_per_region;
    if (!validShape(bands, regions))
        return ERR_FAIL;
    // Reallocates when the shape differs or the slots are missing; old slots are freed only after
    // the new ones exist.
    if (regions != p->region_count || bands != p->bands_per_region || (regions > 0 && !p->regions)) {
        bool failed;
        tLdeqRegion* slots = newRegions(regions, bands, &failed);
        if (failed)
            return ERR_FAIL;
        freeRegions(p->regions, p->region_count);
        p->regions = slots;
    }
    p->enable = src->enable;
    p->bands_per_region = bands;
    p->region_count = regions;
    p->p1 = src->p1;
    p->p2 = src->p2;
    p->p3 = src->p3;
    p->regions_in_use = std::max(0, std::min(src->regions_in_use, regions));
    for (int i = 0; i < regions; ++i) {
        tLdeqRegion& to = p->regions[i];
        const tLdeqRegion& from = src->regions[i];
        to.enable = from.enable;
        to.low_dB = from.low_dB;
        to.high_dB = from.high_dB;
        to.band_count = from.band_count;
        // The whole band array is copied, bands_per_region entries, not just band_count.
        if (bands > 0 && from.bands)
            std::memcpy(to.bands, from.bands, sizeof(tBqfBand) * static_cast<size_t>(bands));
    }
    return 0;
}

// Bands actually written for a region: never past its band array.
int bandsOf(const tLdeqParam* p, const tLdeqRegion& r) {
    return std::max(0, std::min(r.band_count, p->bands_per_region));
}

// Writes the head line, then for each region in use a region line and its band lines; with the
// name first these carry 7, 6 and 8 words, the counts am_loudeq_param_init sorts by. Spare slots
// are not written.
int ldeqParamStr(tModuleInst* inst, tLdeqParam* p, tTextSink* sink) {
    if (!inst->node || !sink)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    if (appendParamLine(sink, name + " " + am_onoff_word(p->enable) + " " +
                                  std::to_string(p->bands_per_region) + " " +
                                  std::to_string(p->region_count) + " " + formatG(p->p1) + " " +
                                  formatG(p->p2) + " " + formatG(p->p3)) != 0)
        return ERR_FAIL;
    for (int i = 0; p->regions && i < std::min(p->regions_in_use, p->region_count); ++i) {
        const tLdeqRegion& r = p->regions[i];
        const std::string region = name + " " + std::to_string(i);
        if (appendParamLine(sink, region + " " + am_onoff_word(r.enable) + " " +
                                      std::to_string(r.band_count) + " " + formatG(r.low_dB) + " " +
                                      formatG(r.high_dB)) != 0)
            return ERR_FAIL;
        for (int j = 0; j < bandsOf(p, r); ++j) {
            const tBqfBand& b = r.bands[j];
            const char* type = am_bqf_type_name(b.type);
            // A type without a name is written as PEAK.
            if (appendParamLine(sink, region + " " + std::to_string(j) + " " + am_onoff_word(b.enable) + " " +
                                          (type ? type : "PEAK") + " " + formatG(b.gain_dB) + " " +
                                          formatG(b.Q) + " " + formatG(b.freq_Hz)) != 0)
                return ERR_FAIL;
        }
    }
    return 0;
}

// Sends the head as argument type 0, each slot as type 1 and each band of a region in use as type
// 2, in the value layouts ldeqShape, ldeqRegion and ldeqBand read; the result is that of the last
// send.
int ldeqSync(tModuleInst* inst, tLdeqParam* p, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    ApiValue head[] = {intValue(p->enable),       intValue(p->bands_per_region),
                       intValue(p->region_count), floatValue(p->p1),
                       floatValue(p->p2),         floatValue(p->p3)};
    int result = sendApiValues(req, NODE_LDEQ, 0, head, std::size(head));
    for (int i = 0; p->regions && i < p->region_count; ++i) {
        const tLdeqRegion& r = p->regions[i];
        // This is the action 0, zero-band case that ldeqRegion accepts as spareText without adding
        // the slot to regions_in_use.
        if (i >= p->regions_in_use) {
            // Spare slots go out switched off and without bands.
            ApiValue spare[] = {intValue(i), intValue(0), intValue(0), floatValue(r.low_dB),
                                floatValue(r.high_dB)};
            result = sendApiValues(req, NODE_LDEQ, 1, spare, std::size(spare));
            continue;
        }
        ApiValue region[] = {intValue(i), intValue(r.enable), intValue(r.band_count), floatValue(r.low_dB),
                             floatValue(r.high_dB)};
        result = sendApiValues(req, NODE_LDEQ, 1, region, std::size(region));
        for (int j = 0; j < bandsOf(p, r); ++j) {
            const tBqfBand& b = r.bands[j];
            ApiValue band[] = {intValue(i),           intValue(j),     intValue(b.enable),   intValue(b.type),
                               floatValue(b.gain_dB), floatValue(b.Q), floatValue(b.freq_Hz)};
            result = sendApiValues(req, NODE_LDEQ, 2, band, std::size(band));
        }
    }
    return result;
}

// Reads the head back first, then each region in use with its bands named i and i,j, then the
// spare slots by region only; the first negative result ends it.
int ldeqSyncup(tModuleInst* inst, tLdeqParam* p, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = am_get_param_from_dev(inst, req, 0);
    if (result < 0)
        return result;
    // Every reply may change the slots, so the counts are read each time.
    for (int i = 0; i < p->regions_in_use && i < p->region_count; ++i) {
        result = queryNamedPart(inst, req, 1, std::to_string(i));
        if (result < 0)
            return result;
        for (int j = 0; i < p->region_count && j < bandsOf(p, p->regions[i]); ++j) {
            result = queryNamedPart(inst, req, 2, std::to_string(i) + "," + std::to_string(j));
            if (result < 0)
                return result;
        }
    }
    for (int i = p->regions_in_use; i < p->region_count; ++i) {
        result = queryNamedPart(inst, req, 1, std::to_string(i));
        if (result < 0)
            return result;
    }
    return result;
}

}  // namespace

// Forwards to the DEQ command as a parameter-init step; the const_cast only fits the command's
// signature.
extern "C" int am_deq_param_init(tModuleInst* inst, const tParamWords* words) {
    return am_deq_cmd(inst, AM_OP_PARAM_INIT, const_cast<tParamWords*>(words));
}

// A null text fails; otherwise argument type and text go to the array core with the DEQ row.
extern "C" int am_deq_set_param(tModuleInst* inst, const tParamText* text) try {
    return text ? arraySetParam(kDeq, inst, text->argtype, text->text) : ERR_FAIL;
}
SONARITH_C_CATCH(-1)

AM_EXPORT_CMD(am_deq_cmd, arrayModuleCmd, kDeq)

extern "C" int am_loudeq_param_init(tModuleInst* inst, const tParamWords* words) {
    tLdeqParam* p = ldeqOf(inst);
    if (!p)
        return ERR_FAIL;
    // Word count picks the line: 7 is a head, 6 a region, 8 a band; any other count, including
    // null words, fails.
    int argc = words ? words->argc : 0;
    if (argc == 7)
        return ldeqHeadLine(inst, p, words);
    if (argc != 6 && argc != 8) {
        rvk_log_printf(1, "[%s] param num is not right\n\r\n\r", kLdeqInit);
        return ERR_FAIL;
    }
    // Region and band lines need a head first, since they index slots the head allocates.
    if (!inst->header_seen)
        return ldeqNoHeader();
    return argc == 6 ? ldeqRegionLine(p, words) : ldeqBandLine(p, words);
}

extern "C" int am_loudeq_set_param(tModuleInst* inst, const tParamText* text) try {
    tLdeqParam* p = ldeqOf(inst);
    if (!p || !text)
        return ERR_FAIL;
    // The row for the argument type scans the text into typed values; an unknown type or text that
    // does not scan fails before anything changes.
    const tApiFmt* row = findApiRow(NODE_LDEQ, text->argtype);
    ApiValue v[kMaxApiValues];
    if (!row || !scanApiRow(row, text->text, v))
        return ERR_FAIL;
    switch (text->argtype) {
    case 0:
        return ldeqShape(inst, p, v);
    case 1:
        return ldeqRegion(inst, p, v);
    case 2:
        return ldeqBand(p, v);
    }
    return ERR_FAIL;
}
SONARITH_C_CATCH(-1)

namespace {

// Release hook for the record: frees the slots and their band arrays.
void ldeqRelease(const ModuleType&, void* record) {
    auto* p = static_cast<tLdeqParam*>(record);
    freeRegions(p->regions, p->region_count);
}

// LDEQ goes through the general module core with hooks of its own rather than an array row.
const ModuleType kLdeq = {
    .recordSize = sizeof(tLdeqParam),
    .release = ldeqRelease,
    .paramInit = step<am_loudeq_param_init>,
    .setDefault = recordStep<ldeqSetDefault>,
    .setParam = step<am_loudeq_set_param>,
    .copy = recordStep<ldeqCopy>,
    .paramStr = recordStep<ldeqParamStr>,
    .sync = recordStep<ldeqSync>,
    .syncup = recordStep<ldeqSyncup>,
};

}  // namespace

// Exports the LDEQ command through moduleCmd with these hooks.
AM_EXPORT_CMD(am_loudeq_cmd, moduleCmd, kLdeq)
