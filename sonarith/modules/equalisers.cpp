// PEQ, GEQ and FIR modules. PEQ and GEQ keep band arrays whose size changes
// with head lines and device texts; FIR only names a coefficient set.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/am_params.h"
#include "sonarith/modules/module.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// This tag marks this file's RVK_LOG messages.
constexpr const char* kSrc = kModuleSrc;

// count must equal the length of the centres table, because band arrays are sized by count and
// filled from centres.
struct GeqLayout {
    int count;
    const float* centres;
};

const float kGeq10[] = {31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
const float kGeq15[] = {31.5f, 50, 80, 126, 200, 318, 504, 800, 1270, 2016, 3200, 5080, 8064, 12800, 20320};
const float kGeq20[] = {31.5f, 44,   63,   88,   125,  180,  250,  355,   500,   710,
                        1000,  1400, 2000, 2800, 4000, 5600, 8000, 11300, 16000, 22000};
const float kGeq31[] = {20,   25,   31.5f, 40,   50,   63,    80,    100,   125,  160,  200,
                        250,  315,  400,   500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                        3150, 4000, 5000,  6300, 8000, 10000, 12500, 16000, 20000};
// The index into this table is the GEQ type number kept in the record and sent in head texts. Type
// 0 has 10 bands, 1 has 15, 2 has 20 and 3 has 31.
const GeqLayout kGeqLayouts[GEQ_LAYOUT_COUNT] = {{10, kGeq10}, {15, kGeq15}, {20, kGeq20}, {31, kGeq31}};

// A layout number outside the table stands for layout 0.
const GeqLayout& geqLayout(int type) {
    // For example, type 7 or type -1 both get the 10-band layout.
    return kGeqLayouts[type >= 0 && type < GEQ_LAYOUT_COUNT ? type : 0];
}

bool validBandCount(int count) {
    // These are the band counts accepted from PEQ head lines and head texts.
    return count >= 1 && count <= PEQ_MAX_BANDS;
}

// Builds a flat peaking band (0 dB gain, Q 0.707) whose frequency puts it at position index on a
// log scale for count bands.
tBqfBand defaultBand(int index, int count) {
    tBqfBand band;
    band.enable = 1;
    band.type = BQF_PEAK;
    band.gain_dB = 0.0f;
    band.Q = 0.707f;
    // Log spacing from 20 Hz to 15 kHz; logs in double, step, sum and power in float.
    if (count <= 1) {
        // A single band sits at 20 Hz, which also avoids dividing by count - 1 = 0.
        band.freq_Hz = 20.0f;
    } else {
        double lo = std::log10(20.0);
        double hi = std::log10(15000.0);
        // Worked example for count 3: lo is about 1.301, hi about 4.176 and step about 1.438.
        // Index 1 gives an exponent of about 2.739, roughly 548 Hz, and index 2 gives 15000 Hz.
        float step = static_cast<float>(hi - lo) / static_cast<float>(count - 1);
        float exponent = static_cast<float>(lo) + static_cast<float>(index) * step;
        band.freq_Hz = std::pow(10.0f, exponent);
    }
    return band;
}

// ---- PEQ ----

tPeqParam* peqOf(tModuleInst* inst) {
    // A null inst yields null, which the exported functions check for.
    return inst ? static_cast<tPeqParam*>(inst->param) : nullptr;
}

// Stores one scanned band text; false for an index outside the bands.
bool storePeqBand(tPeqParam* p, const ApiValue* v) {
    // v holds the PEQ band row in order: index, enable, type, gain, Q, frequency. This is the same
    // order peqBandText prints.
    int index = v[0].i;
    // The type is stored without a check, which is how a device text can leave a type outside the
    // name list.
    if (index < 0 || index >= p->band_count || !p->bands)
        return false;
    tBqfBand& b = p->bands[index];
    b.enable = v[1].i;
    b.type = v[2].i;
    b.gain_dB = v[3].f;
    b.Q = v[4].f;
    b.freq_Hz = v[5].f;
    return true;
}

// Resizes the band list to count: kept bands are copied, new ones get the
// defaults of a list of count bands. The record is unchanged on failure.
int resizePeq(tModuleInst* inst, int count) {
    tPeqParam* p = peqOf(inst);
    // The running check comes before the allocation, so a refused call allocates nothing.
    if (refuseWhileRunning(inst, "am_peq_set_param"))
        return ERR_FAIL;
    auto* bands = static_cast<tBqfBand*>(zalloc(sizeof(tBqfBand) * static_cast<size_t>(count)));
    if (!bands) {
        RVK_LOG(1, kSrc, "peq calloc failed\n\r");
        return ERR_FAIL;
    }
    // Growing from 3 to 5 bands keeps bands 0 to 2, and bands 3 and 4 get the defaults of a 5-band
    // list. Shrinking from 5 to 3 keeps the first three.
    int kept = p->bands ? std::min(p->band_count, count) : 0;
    for (int i = 0; i < count; ++i)
        bands[i] = i < kept ? p->bands[i] : defaultBand(i, count);
    // The old array is freed only after the new one is filled, because the kept bands are copied
    // from it.
    std::free(p->bands);
    p->bands = bands;
    p->band_count = count;
    return 0;
}

// Makes a deep copy into p. p's array is replaced only when the count differs or p has no array;
// otherwise it is reused. If allocation fails, p is left as it was.
int copyPeq(tPeqParam* p, const tPeqParam* src) {
    if (!src)
        return ERR_FAIL;
    // Self-copy returns early; otherwise freeing p->bands would also free the source.
    if (src == p)
        return 0;
    // A source without an array counts as zero bands, which leaves p with a null array and a count
    // of 0.
    int count = src->bands ? src->band_count : 0;
    if (count < 0)
        return ERR_FAIL;
    if (count != p->band_count || !p->bands) {
        tBqfBand* bands = nullptr;
        if (count > 0) {
            bands = static_cast<tBqfBand*>(zalloc(sizeof(tBqfBand) * static_cast<size_t>(count)));
            if (!bands)
                return ERR_FAIL;
        }
        std::free(p->bands);
        p->bands = bands;
    }
    if (count > 0)
        std::memcpy(p->bands, src->bands, sizeof(tBqfBand) * static_cast<size_t>(count));
    p->band_count = count;
    // Only enable, the count and the bands are copied from the source.
    p->enable = src->enable;
    return 0;
}

// Writes the head line "name on/off count", then one line per band: name, index, on/off, type
// name, gain, Q, frequency. That is the 7-word form am_peq_param_init reads back.
int peqParamStr(tModuleInst* inst, tTextSink* sink) {
    tPeqParam* p = peqOf(inst);
    if (!inst->node || !sink)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    if (appendParamLine(sink, name + " " + am_onoff_word(p->enable) + " " + std::to_string(p->band_count)) !=
        0)
        return ERR_FAIL;
    for (int i = 0; p->bands && i < p->band_count; ++i) {
        const tBqfBand& b = p->bands[i];
        // A type outside the name list (only a device text can store one) is
        // written as PEAK, so the text still loads.
        const char* type = am_bqf_type_name(b.type);
        std::string line = name + " " + std::to_string(i) + " " + am_onoff_word(b.enable) + " " +
                           (type ? type : "PEAK") + " " + formatG(b.gain_dB) + " " + formatG(b.Q) + " " +
                           formatG(b.freq_Hz);
        if (appendParamLine(sink, line) != 0)
            return ERR_FAIL;
    }
    return 0;
}

// Sends the head as "enable,count" with argument type 0. Bands follow in groups of up to
// PEQ_GROUP_BANDS, one band text per line, with type 2; am_peq_set_param splits these back into
// lines.
int peqSend(tModuleInst* inst, tAefReq* req) {
    tPeqParam* p = peqOf(inst);
    if (!inst->node || !req)
        return ERR_FAIL;
    std::string head = std::to_string(p->enable) + "," + std::to_string(p->band_count);
    int result = am_send_param_text(req, 0, head.c_str());
    bool refused = false;
    for (int first = 0; p->bands && first < p->band_count; first += PEQ_GROUP_BANDS) {
        // With groups of 4 and 10 bands, the groups are 0–3, 4–7 and 8–9.
        int last = std::min(first + PEQ_GROUP_BANDS, p->band_count) - 1;
        std::string text;
        bool fits = true;
        for (int i = first; i <= last && fits; ++i) {
            char band[AM_LINE_BUFFER];
            // peqBandText fails when the PEQ band row is missing or the text does not fit
            // AM_LINE_BUFFER.
            fits = peqBandText(p, i, band, sizeof band);
            if (!fits)
                break;
            if (i > first)
                text += '\n';
            text += band;
        }
        // A group that does not fit one text is refused whole, the others still go.
        int sent = fits ? am_send_param_text(req, 2, text.c_str()) : ERR_FORMAT;
        if (sent == ERR_FORMAT) {
            refused = true;
            result = ERR_FORMAT;
            continue;
        }
        // result carries the status of the most recent send.
        result = sent;
    }
    // If any group was refused, the whole call reports ERR_FORMAT, even when later groups were
    // sent.
    return refused ? ERR_FORMAT : result;
}

// Queries the head (type 0) first, then each group as type 2, named by its "first,last" band
// range.
int peqReadBack(tModuleInst* inst, tAefReq* req) {
    tPeqParam* p = peqOf(inst);
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = am_get_param_from_dev(inst, req, 0);
    if (result < 0)
        return result;
    // The head reply may have resized the list, so the count is read each time.
    for (int first = 0; first < p->band_count; first += PEQ_GROUP_BANDS) {
        // With groups of 4 and 10 bands, the ranges are "0,3", "4,7" and "8,9".
        int last = std::min(first + PEQ_GROUP_BANDS - 1, p->band_count - 1);
        result = queryNamedPart(inst, req, 2, std::to_string(first) + "," + std::to_string(last));
        if (result < 0)
            return result;
    }
    return result;
}

// ---- GEQ ----

tGeqParam* geqOf(tModuleInst* inst) {
    return inst ? static_cast<tGeqParam*>(inst->param) : nullptr;
}

// A new band array of the layout's count; with centres the layout's
// frequencies, otherwise all zero.
tGeqBand* geqBands(const GeqLayout& layout, bool centres) {
    // Every layout in the table has a count of at least 10, so this never allocates zero bands.
    auto* bands = static_cast<tGeqBand*>(zalloc(sizeof(tGeqBand) * static_cast<size_t>(layout.count)));
    if (bands && centres)
        for (int i = 0; i < layout.count; ++i)
            bands[i].freq_Hz = layout.centres[i];
    return bands;
}

// Follows copyPeq's rules, and also copies the layout type so that type and band count stay
// together.
int copyGeq(tGeqParam* p, const tGeqParam* src) {
    if (!src)
        return ERR_FAIL;
    if (src == p)
        return 0;
    int count = src->bands ? src->band_count : 0;
    if (count < 0)
        return ERR_FAIL;
    if (count != p->band_count || !p->bands) {
        tGeqBand* bands = nullptr;
        if (count > 0) {
            bands = static_cast<tGeqBand*>(zalloc(sizeof(tGeqBand) * static_cast<size_t>(count)));
            if (!bands)
                return ERR_FAIL;
        }
        std::free(p->bands);
        p->bands = bands;
    }
    if (count > 0)
        std::memcpy(p->bands, src->bands, sizeof(tGeqBand) * static_cast<size_t>(count));
    p->band_count = count;
    p->enable = src->enable;
    p->type = src->type;
    return 0;
}

// Writes the head as name, on/off and layout type, then one "name index freq gain" line per band.
// That is the 4-word form am_geq_param_init reads back.
int geqParamStr(tModuleInst* inst, tTextSink* sink) {
    tGeqParam* p = geqOf(inst);
    if (!inst->node || !sink)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    if (appendParamLine(sink, name + " " + am_onoff_word(p->enable) + " " + std::to_string(p->type) + "  ") !=
        0)
        return ERR_FAIL;
    for (int i = 0; p->bands && i < p->band_count; ++i) {
        std::string line = name + " " + std::to_string(i) + " " + formatG(p->bands[i].freq_Hz) + " " +
                           formatG(p->bands[i].gain_dB);
        if (appendParamLine(sink, line) != 0)
            return ERR_FAIL;
    }
    return 0;
}

// Sends the head through row 0 with enable and type, then each band through row 1 with its index,
// frequency and gain.
int geqSend(tModuleInst* inst, tAefReq* req) {
    tGeqParam* p = geqOf(inst);
    if (!inst->node || !req)
        return ERR_FAIL;
    const tApiFmt* head = am_api_fmt_find(NODE_GEQ, 0);
    const tApiFmt* band = am_api_fmt_find(NODE_GEQ, 1);
    // Both rows are looked up before anything is sent, so a missing row sends nothing.
    if (!head || !band)
        return ERR_FAIL;
    char text[AM_LINE_BUFFER];
    ApiValue v[3];
    v[0].i = p->enable;
    v[1].i = p->type;
    if (!printValues(head->print_fmt, v, 2, text, sizeof text))
        return ERR_FAIL;
    int result = am_send_param_text(req, 0, text);
    for (int i = 0; p->bands && i < p->band_count; ++i) {
        v[0].i = i;
        v[1].f = p->bands[i].freq_Hz;
        v[2].f = p->bands[i].gain_dB;
        // A band that does not print is skipped, and the remaining bands are still sent.
        if (!printValues(band->print_fmt, v, 3, text, sizeof text)) {
            result = ERR_RANGE;
            continue;
        }
        result = am_send_param_text(req, 1, text);
    }
    return result;
}

// The head reply can change the type and so band_count. For that reason the loop reads the count
// afresh and sends one query per band index.
int geqReadBack(tModuleInst* inst, tAefReq* req) {
    tGeqParam* p = geqOf(inst);
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = am_get_param_from_dev(inst, req, 0);
    if (result < 0)
        return result;
    for (int i = 0; i < p->band_count; ++i) {
        result = queryNamedPart(inst, req, 1, std::to_string(i));
        if (result < 0)
            return result;
    }
    return result;
}

// ---- FIR ----

int firSetParam(tFirParam* p, const tParamText* text) {
    if (!text)
        return ERR_FAIL;
    // Listed in the format table, but a FIR node takes only its head text.
    if (text->argtype == 1)
        return ERR_FAIL;
    const tApiFmt* row = findApiRow(NODE_FIR, text->argtype);
    if (!row)
        return ERR_FAIL;
    ApiValue v[kMaxApiValues];
    if (!scanApiRow(row, text->text, v))
        return ERR_FAIL;
    // The name must fit with its terminator. A name one character shorter than coeff_name is
    // stored; anything longer is refused and the record is left unchanged.
    if (v[1].s.size() >= sizeof p->coeff_name)
        return ERR_FAIL;
    p->enable = v[0].i;
    // Copying size() + 1 bytes brings the terminator along.
    std::memcpy(p->coeff_name, v[1].s.c_str(), v[1].s.size() + 1);
    return 0;
}

// Each release hook frees only the array the record owns, not the record itself.
void releasePeq(const ModuleType&, void* record) {
    std::free(static_cast<tPeqParam*>(record)->bands);
}
void releaseGeq(const ModuleType&, void* record) {
    std::free(static_cast<tGeqParam*>(record)->bands);
}
void releaseFir(const ModuleType&, void* record) {
    std::free(static_cast<tFirParam*>(record)->coeffs);
}

}  // namespace

// Builds the first band list only. It refuses when a list already exists, so a caller that wants
// new bands must go through resizePeq or release instead.
extern "C" int am_peq_set_default(tModuleInst* inst, int enable, int band_count) {
    tPeqParam* p = peqOf(inst);
    if (!p)
        return ERR_FAIL;
    if (p->bands) {
        RVK_LOG(1, kSrc, "this case should not happen\n\r");
        return ERR_FAIL;
    }
    if (!validBandCount(band_count)) {
        RVK_LOG(1, kSrc, "peq band num is invalid:%d\n\r", band_count);
        return ERR_FAIL;
    }
    auto* bands = static_cast<tBqfBand*>(zalloc(sizeof(tBqfBand) * static_cast<size_t>(band_count)));
    if (!bands) {
        RVK_LOG(1, kSrc, "peq calloc failed\n\r");
        return ERR_FAIL;
    }
    // For example, band_count 1 yields a single band at 20 Hz.
    for (int i = 0; i < band_count; ++i)
        bands[i] = defaultBand(i, band_count);
    p->enable = enable;
    p->band_count = band_count;
    p->bands = bands;
    return 0;
}

// A 3-word head "name on/off count" must come first and only once. Each 7-word line after it fills
// one band by index; any other word count is logged as wrong.
extern "C" int am_peq_param_init(tModuleInst* inst, const tParamWords* words) {
    tPeqParam* p = peqOf(inst);
    if (!p)
        return ERR_FAIL;
    if (!words)
        return wrongCount("am_peq_param_init");
    if (words->argc == 3) {
        // A second head line would change the count of a list that exists.
        if (inst->header_seen || p->bands) {
            rvk_log_printf(1, "peq head line of [%s] is repeated\n\n\r", words->argv[0]);
            return ERR_FAIL;
        }
        // The head goes through am_peq_set_default, which rejects counts outside 1 to
        // PEQ_MAX_BANDS.
        if (am_peq_set_default(inst, am_parse_onoff(words->argv[1]), wordToInt(words->argv[2])) != 0)
            return ERR_FAIL;
        // header_seen is set only after success, so a failed head line can be given again.
        inst->header_seen = 1;
        return 0;
    }
    if (words->argc != 7)
        return wrongCount("am_peq_param_init");
    if (!inst->header_seen || !p->bands) {
        rvk_log_printf(1, "peq params is not correct\n\n\r");
        return ERR_FAIL;
    }
    int index = wordToInt(words->argv[1]);
    if (index < 0 || index >= p->band_count) {
        rvk_log_printf(1, "peq band id is invalid:%d\n\n\r", index);
        return ERR_FAIL;
    }
    // The type name is checked before any field is written, so a bad line leaves the band as it
    // was.
    int type = am_bqf_type_from_name(words->argv[3]);
    if (type < 0) {
        rvk_log_printf(1, "peq band-%d type is invalid:%s\n\n\r", index, words->argv[3]);
        return ERR_FAIL;
    }
    tBqfBand& b = p->bands[index];
    b.enable = am_parse_onoff(words->argv[2]);
    b.type = type;
    b.gain_dB = wordToFloat(words->argv[4]);
    b.Q = wordToFloat(words->argv[5]);
    b.freq_Hz = wordToFloat(words->argv[6]);
    return 0;
}

// Argument type 0 is a head, type 1 is one band, and any other type that has a table row is a
// group of band lines. Exceptions are turned into -1 by SONARITH_C_CATCH.
extern "C" int am_peq_set_param(tModuleInst* inst, const tParamText* text) try {
    tPeqParam* p = peqOf(inst);
    if (!p || !text)
        return ERR_FAIL;
    const tApiFmt* row = findApiRow(NODE_PEQ, text->argtype);
    if (!row || !text->text)
        return ERR_FAIL;
    ApiValue v[kMaxApiValues];
    if (text->argtype == 0) {
        if (!scanApiRow(row, text->text, v))
            return ERR_FAIL;
        int count = v[1].i;
        if (!validBandCount(count)) {
            RVK_LOG(1, kSrc, "peq band num is invalid:%d\n\r", count);
            return ERR_FAIL;
        }
        // A head with the same count and an existing list keeps every band as it is.
        if (count != p->band_count || !p->bands)
            if (resizePeq(inst, count) != 0)
                return ERR_FAIL;
        // enable is written only after a resize succeeds, so a failed head leaves the record
        // unchanged.
        p->enable = v[0].i;
        return 0;
    }
    if (text->argtype == 1) {
        if (!scanApiRow(row, text->text, v) || !storePeqBand(p, v))
            return ERR_FAIL;
        return 0;
    }
    // Several band texts, one per line; the first bad one ends the set.
    const std::string all = text->text;
    size_t at = 0;
    while (at < all.size()) {
        // Lines split on CR or LF, and runs of them are skipped, so "a\r\nb" gives two pieces.
        // Bands stored before a bad piece stay stored.
        size_t end = all.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = all.size();
        if (end > at) {
            std::string piece = all.substr(at, end - at);
            if (!scanApiRow(row, piece.c_str(), v) || !storePeqBand(p, v))
                return ERR_FAIL;
        }
        at = all.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    return 0;
}
SONARITH_C_CATCH(-1)

namespace {

// The default is one enabled band at 20 Hz.
int peqDefault(tModuleInst* inst) {
    return am_peq_set_default(inst, 1, 1);
}

// Wires the PEQ functions into the hooks that moduleCmd dispatches.
const ModuleType kPeq = {
    .recordSize = sizeof(tPeqParam),
    .release = releasePeq,
    .paramInit = step<am_peq_param_init>,
    .setDefault = step<peqDefault>,
    .setParam = step<am_peq_set_param>,
    .copy = recordStep<copyPeq>,
    .paramStr = step<peqParamStr>,
    .sync = step<peqSend>,
    .syncup = step<peqReadBack>,
};

}  // namespace

AM_EXPORT_CMD(am_peq_cmd, moduleCmd, kPeq)

extern "C" int am_geq_set_default(tModuleInst* inst) {
    tGeqParam* p = geqOf(inst);
    if (!p)
        return ERR_FAIL;
    if (p->bands) {
        RVK_LOG(1, kSrc, "this case should not happen\n\r");
        return ERR_FAIL;
    }
    tGeqBand* bands = geqBands(kGeqLayouts[0], true);
    if (!bands) {
        RVK_LOG(1, kSrc, "geq calloc failed\n\r");
        return ERR_FAIL;
    }
    p->enable = 1;
    p->type = 0;
    p->band_count = kGeqLayouts[0].count;
    p->bands = bands;
    return 0;
}

// A 3-word head "name on/off type" picks the layout. After it, each 4-word "name index freq gain"
// line fills one band.
extern "C" int am_geq_param_init(tModuleInst* inst, const tParamWords* words) {
    tGeqParam* p = geqOf(inst);
    if (!p)
        return ERR_FAIL;
    if (!words)
        return wrongCount("am_geq_param_init");
    if (words->argc == 3) {
        // A second head line would change the count of a list that exists.
        if (inst->header_seen) {
            rvk_log_printf(1, "geq head line of [%s] is repeated\n\n\r", words->argv[0]);
            return ERR_FAIL;
        }
        int type = wordToInt(words->argv[2]);
        // An out-of-range type is logged and falls back to 0 rather than failing the line.
        if (type < 0 || type >= GEQ_LAYOUT_COUNT) {
            rvk_log_printf(1, "geq type is invalid:%d, and reset to 0\n\n\r", type);
            type = 0;
        }
        tGeqBand* bands = geqBands(kGeqLayouts[type], true);
        if (!bands) {
            RVK_LOG(1, kSrc, "geq calloc failed\n\r");
            return ERR_FAIL;
        }
        std::free(p->bands);
        p->bands = bands;
        p->band_count = kGeqLayouts[type].count;
        p->enable = am_parse_onoff(words->argv[1]);
        p->type = type;
        inst->header_seen = 1;
        return 0;
    }
    if (words->argc != 4)
        return wrongCount("am_geq_param_init");
    if (!inst->header_seen || !p->bands) {
        rvk_log_printf(1, "geq params is not correct\n\n\r");
        return ERR_FAIL;
    }
    int index = wordToInt(words->argv[1]);
    if (index < 0 || index >= p->band_count) {
        rvk_log_printf(1, "geq band id is invalid:%d\n\n\r", index);
        return ERR_FAIL;
    }
    p->bands[index].freq_Hz = wordToFloat(words->argv[2]);
    p->bands[index].gain_dB = wordToFloat(words->argv[3]);
    return 0;
}

extern "C" int am_geq_set_param(tModuleInst* inst, const tParamText* text) try {
    tGeqParam* p = geqOf(inst);
    if (!p || !text)
        return ERR_FAIL;
    // The table holds argument types 0 and 1 only.
    const tApiFmt* row = findApiRow(NODE_GEQ, text->argtype);
    ApiValue v[kMaxApiValues];
    if (!row || !scanApiRow(row, text->text, v))
        return ERR_FAIL;
    if (text->argtype == 0) {
        // A head with the same type and an existing array keeps every band value.
        if (v[1].i != p->type || !p->bands) {
            if (refuseWhileRunning(inst, "am_geq_set_param"))
                return ERR_FAIL;
            // The device's band texts fill the new bands.
            const GeqLayout& layout = geqLayout(v[1].i);
            tGeqBand* bands = geqBands(layout, false);
            if (!bands) {
                RVK_LOG(1, kSrc, "geq calloc failed\n\r");
                return ERR_FAIL;
            }
            std::free(p->bands);
            p->bands = bands;
            p->band_count = layout.count;
        }
        p->enable = v[0].i;
        p->type = v[1].i;
        return 0;
    }
    // The band row gives v[0] as the index, v[1] as the frequency and v[2] as the gain.
    int index = v[0].i;
    if (index < 0 || index >= p->band_count || !p->bands)
        return ERR_FAIL;
    p->bands[index].freq_Hz = v[1].f;
    p->bands[index].gain_dB = v[2].f;
    return 0;
}
SONARITH_C_CATCH(-1)

namespace {

const ModuleType kGeq = {
    .recordSize = sizeof(tGeqParam),
    .release = releaseGeq,
    .paramInit = step<am_geq_param_init>,
    .setDefault = step<am_geq_set_default>,
    .setParam = step<am_geq_set_param>,
    .copy = recordStep<copyGeq>,
    .paramStr = step<geqParamStr>,
    .sync = step<geqSend>,
    .syncup = step<geqReadBack>,
};

}  // namespace

AM_EXPORT_CMD(am_geq_cmd, moduleCmd, kGeq)

namespace {

tFirParam* firOf(tModuleInst* inst) {
    return static_cast<tFirParam*>(inst->param);
}

// Missing words leave their fields unchanged. A name too long for coeff_name is logged and
// ignored, and the call still returns 0.
int firParamInit(tModuleInst* inst, const tParamWords* words) {
    tFirParam* p = firOf(inst);
    if (!words)
        return 0;
    if (words->argc >= 2)
        p->enable = am_parse_onoff(words->argv[1]);
    if (words->argc >= 3) {
        size_t length = std::strlen(words->argv[2]);
        if (length >= sizeof p->coeff_name)
            rvk_log_printf(1, "fir[%s] params is not correct\n\n\r", words->argv[2]);
        else
            std::memcpy(p->coeff_name, words->argv[2], length + 1);
    }
    return 0;
}

int firDefault(tModuleInst* inst) {
    firOf(inst)->enable = 0;
    firOf(inst)->coeff_name[0] = '\0';
    return 0;
}

int firCopy(tModuleInst* inst, const tFirParam* src) {
    tFirParam* p = firOf(inst);
    if (!src)
        return ERR_FAIL;
    p->enable = src->enable;
    // The whole array is moved and its last byte is set to zero, so even an unterminated source
    // leaves a terminated name.
    std::memmove(p->coeff_name, src->coeff_name, sizeof p->coeff_name);
    p->coeff_name[sizeof p->coeff_name - 1] = '\0';
    return 0;
}

int firParamStr(tModuleInst* inst, tTextSink* sink) {
    tFirParam* p = firOf(inst);
    if (!inst->node)
        return ERR_FAIL;
    // The coefficient name is written as a single word after the on/off word.
    return appendParamLine(
        sink, std::string(inst->node->name) + " " + am_onoff_word(p->enable) + " " + p->coeff_name);
}

// Sends FIR row 0 with enable and the coefficient name.
int firSync(tModuleInst* inst, tAefReq* req) {
    tFirParam* p = firOf(inst);
    if (!inst->node || !req)
        return ERR_FAIL;
    ApiValue v[2];
    v[0].i = p->enable;
    v[1].s = p->coeff_name;
    return sendApiValues(req, NODE_FIR, 0, v, 2);
}

// FIR has no syncup hook, so nothing is read back from the device.
const ModuleType kFir = {
    .recordSize = sizeof(tFirParam),
    .release = releaseFir,
    .paramInit = step<firParamInit>,
    .setDefault = step<firDefault>,
    .setParam = recordStep<firSetParam>,
    .copy = step<firCopy>,
    .paramStr = step<firParamStr>,
    .sync = step<firSync>,
};

}  // namespace

AM_EXPORT_CMD(am_fir_cmd, moduleCmd, kFir)

namespace sonarith {

// Prints band index through PEQ row 1 in the order storePeqBand reads it. index must lie within
// the bands and bands must not be null. Returns false when the row is missing or the text does not
// fit cap.
bool peqBandText(const tPeqParam* p, int index, char* out, size_t cap) {
    const tApiFmt* row = am_api_fmt_find(NODE_PEQ, 1);
    const tBqfBand& b = p->bands[index];
    ApiValue v[6];
    v[0].i = index;
    v[1].i = b.enable;
    v[2].i = b.type;
    v[3].f = b.gain_dB;
    v[4].f = b.Q;
    v[5].f = b.freq_Hz;
    return row && printValues(row->print_fmt, v, 6, out, cap);
}

}  // namespace sonarith
