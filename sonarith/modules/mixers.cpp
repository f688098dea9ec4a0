// MIXER, AUTOMIX and MATRIX: modules that combine channels, each holding an
// array sized by the node's channel counts. Sizes, copies and device texts come
// in a head part and per-item parts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/boundary.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/rvk_log.h"

using namespace sonarith;

namespace {

// Source tag given to every RVK_LOG call here.
constexpr const char* kSrc = kModuleSrc;
// Bound on comma fields in a one-column text. A column of r rows needs 2r+1 fields, so at most 15
// rows can be set that way: 31 fields pass and 33 do not.
constexpr int kOneColumnMaxFields = 32;

// Zero-filled; a negative count asks for zero bytes. Callers treat a null result as failure and
// free the previous array only after this succeeds.
template <typename T>
T* newArray(int count) {
    return static_cast<T*>(zalloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 0)));
}

// Zero inputs is accepted, and the upper bound is inclusive.
bool validInputs(int n) {
    return n >= 0 && n <= AM_MIX_MAX_INPUTS;
}

bool validDim(int n) {
    return n >= 0 && n <= AM_MATRIX_MAX_DIM;
}

int noHeader(const char* function) {
    rvk_log_printf(1, "[%s] param is not right\n\r\n\r", function);
    return ERR_FAIL;
}

// A second head line would change the counts while the arrays keep their size.
int repeatedHeader(const char* function) {
    rvk_log_printf(1, "[%s] param head line repeated\n\r\n\r", function);
    return ERR_FAIL;
}

// Logs the word as given, not the parsed number.
int badCount(const char* function, const char* word) {
    rvk_log_printf(1, "[%s] param chan num not right:%s\n\r\n\r", function, word);
    return ERR_FAIL;
}

// Op 9 of the array modules: the head, then every item; a negative result ends
// it, a positive device status skips the item.
int syncupItems(tModuleInst* inst, tAefReq* req, int itemArgtype, const int* items) {
    if (!inst->param || !inst->node)
        return ERR_FAIL;
    int result = am_get_param_from_dev(inst, req, 0);
    if (result < 0)
        return result;
    // items is read through its pointer on every pass, so if the count changes while the head
    // query is handled, the loop uses the new count.
    for (int i = 0; i < *items; ++i) {
        // Each item is queried by its index as decimal text: "0", "1" and so on.
        result = queryNamedPart(inst, req, itemArgtype, std::to_string(i));
        if (result < 0)
            return result;
    }
    // The last query's result. With no items, it is the head's.
    return result;
}

// ---- MIXER ----

const RecordField kMixerSize[] = {{kFieldInt, 0}};
// Scratch for an argtype 1 text: the input index, then the three input values.
struct MixerItem {
    int index;
    int enable;
    float gain;
    int aux;
};
const RecordField kMixerItem[] = {
    {kFieldInt, offsetof(MixerItem, index)},
    {kFieldInt, offsetof(MixerItem, enable)},
    {kFieldFloat, offsetof(MixerItem, gain)},
    {kFieldInt, offsetof(MixerItem, aux)},
};

// Every input is on, with gain 1/n and aux 0. Two inputs get 0.5 each and four get 0.25; with n of
// 0 the loop never runs, so there is no division.
tMixerInput* mixerDefaults(int n) {
    tMixerInput* in = newArray<tMixerInput>(n);
    if (in)
        for (int i = 0; i < n; ++i)
            in[i] = {1, 1.0f / static_cast<float>(n), 0};
    return in;
}

// Only for a record without an input array. A record that already has one is refused and left
// unchanged.
int am_mixer_set_default(tMixerParam* p, int n) {
    if (p->in) {
        RVK_LOG(1, kSrc, "this case should not happen\n\r");
        return ERR_FAIL;
    }
    if (!(p->in = mixerDefaults(n)))
        return ERR_FAIL;
    p->inputs = n;
    return 0;
}

// Two words (name, count) make the head line; five words (name, index, ON/OFF, gain, aux) make an
// item line. header_seen on the instance forces the head to come first.
int am_mixer_param_init(tModuleInst* inst, tMixerParam* p, const tParamWords* w) {
    if (!w)
        return ERR_FAIL;
    if (w->argc == 2) {
        if (inst->header_seen)
            return repeatedHeader(__func__);
        int n = wordToInt(w->argv[1]);
        if (!validInputs(n))
            return badCount(__func__, w->argv[1]);
        // The head array is zero-filled rather than given mixerDefaults, so inputs that no item
        // line names stay off with gain 0.
        tMixerInput* in = newArray<tMixerInput>(n);
        if (!in)
            return ERR_FAIL;
        // The old array is freed only once the new one exists, so a failed allocation keeps the
        // record whole.
        std::free(p->in);
        p->in = in;
        p->inputs = n;
        inst->header_seen = 1;
        return 0;
    }
    if (w->argc == 5) {
        if (!inst->header_seen)
            return noHeader(__func__);
        int index = wordToInt(w->argv[1]);
        // Checked against the count from the head line, so index 3 with two inputs is refused.
        if (index < 0 || index >= p->inputs) {
            rvk_log_printf(1, "[%s] param inID not right:%s\n\r\n\r", __func__, w->argv[1]);
            return ERR_FAIL;
        }
        p->in[index] = {am_parse_onoff(w->argv[2]), wordToFloat(w->argv[3]), wordToInt(w->argv[4])};
        return 0;
    }
    return wrongCount(__func__);
}

int mixerCopy(tMixerParam* p, const tMixerParam* src) {
    // A negative count, or a positive count with no array, is refused before anything is changed.
    if (!src || (src->inputs > 0 && !src->in) || src->inputs < 0)
        return ERR_FAIL;
    // The array is reused only when the counts match. Going from 2 to 3 inputs allocates three
    // entries and frees the old two.
    if (src->inputs != p->inputs || !p->in) {
        tMixerInput* in = newArray<tMixerInput>(src->inputs);
        if (!in)
            return ERR_FAIL;
        std::free(p->in);
        p->in = in;
    }
    p->inputs = src->inputs;
    // With zero inputs nothing is copied, so a null source array is accepted.
    if (src->inputs > 0)
        std::memcpy(p->in, src->in, sizeof(tMixerInput) * static_cast<size_t>(src->inputs));
    return 0;
}

// The head line, then one item line per input in the five-word form the reader takes, so the text
// reads back.
int mixerParamStr(tModuleInst* inst, const tMixerParam* p, tTextSink* sink) {
    if (!inst->node)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    int result = 0;
    // Every line is attempted in turn, with result handed to each append.
    appendParamLineKeep(sink, name + " " + std::to_string(p->inputs), &result);
    for (int i = 0; i < p->inputs; ++i)
        appendParamLineKeep(sink,
                            name + " " + std::to_string(i) + " " + am_onoff_word(p->in[i].enable) + " " +
                                formatG(p->in[i].gain) + " " + std::to_string(p->in[i].aux),
                            &result);
    return result;
}

// Argtype 0 sends the count and argtype 1 sends one text per input. result is overwritten by each
// send, so only the last send's status comes back.
int mixerSync(tModuleInst* inst, const tMixerParam* p, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = sendApiValues(req, NODE_MIXER, 0, {intValue(p->inputs)});
    for (int i = 0; i < p->inputs; ++i)
        result = sendApiValues(
            req, NODE_MIXER, 1,
            {intValue(i), intValue(p->in[i].enable), floatValue(p->in[i].gain), intValue(p->in[i].aux)});
    return result;
}

// ---- AUTOMIX ----

struct AutomixSize {
    // Scratch for an AUTOMIX argtype 0 text: the input count and the two float settings.
    int inputs;
    float p1;
    float p2;
};
const RecordField kAutomixSize[] = {
    {kFieldInt, offsetof(AutomixSize, inputs)},
    {kFieldFloat, offsetof(AutomixSize, p1)},
    {kFieldFloat, offsetof(AutomixSize, p2)},
};
// Scratch for an argtype 1 text: index and enable.
struct AutomixItem {
    int index;
    int enable;
};
const RecordField kAutomixItem[] = {
    {kFieldInt, offsetof(AutomixItem, index)},
    {kFieldInt, offsetof(AutomixItem, enable)},
};

// Every input is on. Unlike the mixer, no value is derived from the count.
int* automixDefaults(int n) {
    int* enables = newArray<int>(n);
    if (enables)
        for (int i = 0; i < n; ++i)
            enables[i] = 1;
    return enables;
}

// Refuses a record that already has an array, like am_mixer_set_default. The two settings get
// 0.002 and 0.02.
int am_automixer_set_default(tAutomixParam* p, int n) {
    if (p->enables) {
        RVK_LOG(1, kSrc, "this case should not happen\n\r");
        return ERR_FAIL;
    }
    if (!(p->enables = automixDefaults(n)))
        return ERR_FAIL;
    p->inputs = n;
    p->p1 = 0.002f;
    p->p2 = 0.02f;
    return 0;
}

// Four words (name, count, p1, p2) make the head line; three words (name, index, ON/OFF) make an
// item line.
int am_automixer_param_init(tModuleInst* inst, tAutomixParam* p, const tParamWords* w) {
    if (!w)
        return ERR_FAIL;
    if (w->argc == 4) {
        if (inst->header_seen)
            return repeatedHeader(__func__);
        int n = wordToInt(w->argv[1]);
        if (!validInputs(n))
            return badCount(__func__, w->argv[1]);
        // Zero-filled, so inputs that no item line names stay off.
        int* enables = newArray<int>(n);
        if (!enables)
            return ERR_FAIL;
        std::free(p->enables);
        p->enables = enables;
        p->inputs = n;
        p->p1 = wordToFloat(w->argv[2]);
        p->p2 = wordToFloat(w->argv[3]);
        inst->header_seen = 1;
        return 0;
    }
    if (w->argc == 3) {
        if (!inst->header_seen)
            return noHeader(__func__);
        int index = wordToInt(w->argv[1]);
        if (index < 0 || index >= p->inputs) {
            rvk_log_printf(1, "[%s] param inID not right:%s\n\r\n\r", __func__, w->argv[1]);
            return ERR_FAIL;
        }
        p->enables[index] = am_parse_onoff(w->argv[2]);
        return 0;
    }
    return wrongCount(__func__);
}

int automixCopy(tAutomixParam* p, const tAutomixParam* src) {
    if (!src || (src->inputs > 0 && !src->enables) || src->inputs < 0)
        return ERR_FAIL;
    // Reuses the array only for a matching count. The two settings are copied in either case.
    if (src->inputs != p->inputs || !p->enables) {
        int* enables = newArray<int>(src->inputs);
        if (!enables)
            return ERR_FAIL;
        std::free(p->enables);
        p->enables = enables;
    }
    p->inputs = src->inputs;
    p->p1 = src->p1;
    p->p2 = src->p2;
    if (src->inputs > 0)
        std::memcpy(p->enables, src->enables, sizeof(int) * static_cast<size_t>(src->inputs));
    return 0;
}

int automixParamStr(tModuleInst* inst, const tAutomixParam* p, tTextSink* sink) {
    if (!inst->node)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    int result = 0;
    // Head line in the four-word form, then one three-word item line per input.
    appendParamLineKeep(
        sink, name + " " + std::to_string(p->inputs) + " " + formatG(p->p1) + " " + formatG(p->p2), &result);
    for (int i = 0; i < p->inputs; ++i)
        appendParamLineKeep(sink, name + " " + std::to_string(i) + " " + am_onoff_word(p->enables[i]),
                            &result);
    return result;
}

int automixSync(tModuleInst* inst, const tAutomixParam* p, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    // As in mixerSync, result ends up with the last send's status.
    int result =
        sendApiValues(req, NODE_AUTOMIX, 0, {intValue(p->inputs), floatValue(p->p1), floatValue(p->p2)});
    for (int i = 0; i < p->inputs; ++i)
        result = sendApiValues(req, NODE_AUTOMIX, 1, {intValue(i), intValue(p->enables[i])});
    return result;
}

// ---- MATRIX ----

struct MatrixSize {
    // Scratch for the argtype 0 text: columns then rows.
    int cols;
    int rows;
};
const RecordField kMatrixSize[] = {
    {kFieldInt, offsetof(MatrixSize, cols)},
    {kFieldInt, offsetof(MatrixSize, rows)},
};
// Scratch shared by argtype 1 and 2 texts. Argtype 1 leaves enable unread.
struct MatrixCell {
    int col;
    int row;
    int enable;
    float gain;
};
// Argtype 1 row: a cell's gain without its enable.
const RecordField kMatrixGain[] = {
    {kFieldInt, offsetof(MatrixCell, col)},
    {kFieldInt, offsetof(MatrixCell, row)},
    {kFieldFloat, offsetof(MatrixCell, gain)},
};
// Argtype 2 row: both the enable and the gain of one cell.
const RecordField kMatrixCell[] = {
    {kFieldInt, offsetof(MatrixCell, col)},
    {kFieldInt, offsetof(MatrixCell, row)},
    {kFieldInt, offsetof(MatrixCell, enable)},
    {kFieldFloat, offsetof(MatrixCell, gain)},
};

// Both arrays of a cols x rows matrix, or neither.
struct MatrixArrays {
    // Both start null, and std::free on a null member does nothing.
    float* gains = nullptr;
    int* enables = nullptr;
};

// On failure, frees whichever array was allocated and returns false; out is not to be used
// afterwards. Each caller here checks the dimensions first or passes fixed ones.
bool newMatrixArrays(int cols, int rows, MatrixArrays* out) {
    int cells = cols * rows;
    out->gains = newArray<float>(cells);
    out->enables = newArray<int>(cells);
    if (out->gains && out->enables)
        return true;
    std::free(out->gains);
    std::free(out->enables);
    return false;
}

// Frees the old arrays first, so this may only follow a successful newMatrixArrays. It also
// records the size the new arrays were made for.
void adoptMatrixArrays(tMatrixParam* p, int cols, int rows, const MatrixArrays& arrays) {
    std::free(p->gains);
    std::free(p->enables);
    p->gains = arrays.gains;
    p->enables = arrays.enables;
    p->cols = cols;
    p->rows = rows;
}

// Gain 1 where the column number equals the row number, every enable on.
bool matrixIdentity(int cols, int rows, MatrixArrays* out) {
    if (!newMatrixArrays(cols, rows, out))
        return false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Cell (c, r) lives at c + r*cols, so with 3 columns, column 2 of row 1 is cell 5. A 2
            // x 3 matrix has no diagonal cell in row 2, so that row is all zero.
            out->gains[c + r * cols] = c == r ? 1.0f : 0.0f;
            out->enables[c + r * cols] = 1;
        }
    return true;
}

// Refuses a record holding either array, so existing arrays are never overwritten.
int am_matrix_set_default(tMatrixParam* p, int cols, int rows) {
    if (p->gains || p->enables) {
        RVK_LOG(1, kSrc, "this case should not happen\n\r");
        return ERR_FAIL;
    }
    MatrixArrays arrays;
    if (!matrixIdentity(cols, rows, &arrays))
        return ERR_FAIL;
    adoptMatrixArrays(p, cols, rows, arrays);
    return 0;
}

int matrixBadSize(int cols, int rows) {
    RVK_LOG(1, kSrc, "matrix size %dx%d out of range\n\r", cols, rows);
    return ERR_FAIL;
}

// A line is either a head "name cols rows", a gain line "name row g0 ..." of cols+2 words, or an
// enable line "name row EN e0 ..." of cols+3 words. With two columns, those are 3, 4 and 5 words.
int am_matrix_param_init(tModuleInst* inst, tMatrixParam* p, const tParamWords* w) {
    if (!w || w->argc < 3)
        return wrongCount(__func__);
    // With one column a gain line has three words too; after the head line it
    // is read as what it is.
    bool oneColumnGains = w->argc == 3 && inst->header_seen && p->cols == 1;
    if (w->argc == 3 && !oneColumnGains) {
        if (inst->header_seen)
            return repeatedHeader(__func__);
        int cols = wordToInt(w->argv[1]);
        int rows = wordToInt(w->argv[2]);
        if (!validDim(cols) || !validDim(rows))
            return matrixBadSize(cols, rows);
        MatrixArrays arrays;
        if (!newMatrixArrays(cols, rows, &arrays))
            return ERR_FAIL;
        // The head zero-fills the gains but turns every cell on. Gain lines fill in the rest.
        for (int i = 0; i < cols * rows; ++i)
            arrays.enables[i] = 1;
        adoptMatrixArrays(p, cols, rows, arrays);
        inst->header_seen = 1;
        return 0;
    }
    if (!inst->header_seen)
        return noHeader(__func__);
    // The second word is a row for both line kinds, so each line sets one whole row.
    int row = wordToInt(w->argv[1]);
    if (row < 0 || row >= p->rows) {
        rvk_log_printf(1, "[%s] param outID not right:%s\n\r\n\r", __func__, w->argv[1]);
        return ERR_FAIL;
    }
    if (w->argc == p->cols + 2) {
        for (int c = 0; c < p->cols; ++c)
            p->gains[c + row * p->cols] = wordToFloat(w->argv[2 + c]);
        return 0;
    }
    if (w->argc == p->cols + 3) {
        // The third word must be exactly "EN". Any other word there fails even when the word count
        // fits.
        if (std::strcmp(w->argv[2], "EN") != 0) {
            rvk_log_printf(1, "[%s] param enable format is not right\n\r\n\r", __func__);
            return ERR_FAIL;
        }
        for (int c = 0; c < p->cols; ++c)
            p->enables[c + row * p->cols] = wordToInt(w->argv[3 + c]);
        return 0;
    }
    return wrongCount(__func__);
}

// Type 3: one column as "col,en0,gain0,en1,gain1,...".
int matrixOneColumn(tMatrixParam* p, const char* text) {
    if (!text)
        return ERR_FAIL;
    std::vector<std::string> fields;
    // Empty fields from ",," or a trailing comma are skipped rather than counted. Collecting stops
    // once 33 fields exist, which the check below refuses.
    for (const char* s = text; *s && static_cast<int>(fields.size()) <= kOneColumnMaxFields;) {
        const char* end = std::strchr(s, ',');
        size_t length = end ? static_cast<size_t>(end - s) : std::strlen(s);
        if (length > 0)
            fields.emplace_back(s, length);
        s += length;
        if (*s == ',')
            ++s;
    }
    int n = static_cast<int>(fields.size());
    // After the column number, a column needs an enable and a gain per row. With 2 rows,
    // "1,1,0.5,0,1" has 5 fields and sets column 1 to enable 1, gain 0.5 in row 0 and enable 0,
    // gain 1 in row 1.
    if (n > kOneColumnMaxFields || n != 2 * p->rows + 1) {
        rvk_log_printf(1, "matrix oneline format not right\n\r");
        return ERR_FAIL;
    }
    ApiValue value;
    if (scanValues("%d", fields[0].c_str(), &value, 1) != 1)
        return ERR_FAIL;
    int col = value.i;
    if (col < 0 || col >= p->cols)
        return ERR_FAIL;
    // Values go to temporaries first, so a field that fails to scan leaves the matrix unchanged.
    std::vector<int> enables(static_cast<size_t>(p->rows));
    std::vector<float> gains(static_cast<size_t>(p->rows));
    for (int r = 0; r < p->rows; ++r) {
        if (scanValues("%d", fields[static_cast<size_t>(2 * r + 1)].c_str(), &value, 1) != 1)
            return ERR_FAIL;
        enables[static_cast<size_t>(r)] = value.i;
        if (scanValues("%f", fields[static_cast<size_t>(2 * r + 2)].c_str(), &value, 1) != 1)
            return ERR_FAIL;
        gains[static_cast<size_t>(r)] = value.f;
    }
    for (int r = 0; r < p->rows; ++r) {
        p->enables[col + r * p->cols] = enables[static_cast<size_t>(r)];
        p->gains[col + r * p->cols] = gains[static_cast<size_t>(r)];
    }
    return 0;
}

int matrixCopy(tMatrixParam* p, const tMatrixParam* src) {
    // Dimensions outside validDim are refused before anything is touched.
    if (!src || !validDim(src->cols) || !validDim(src->rows))
        return ERR_FAIL;
    int cells = src->cols * src->rows;
    if (cells > 0 && (!src->gains || !src->enables))
        return ERR_FAIL;
    // New arrays are made only when the cell count differs or an array is missing. A 2 x 3 source
    // copied into a 3 x 2 matrix reuses the six cells, and only the size changes.
    if (cells != p->cols * p->rows || !p->gains || !p->enables) {
        MatrixArrays arrays;
        if (!newMatrixArrays(src->cols, src->rows, &arrays))
            return ERR_FAIL;
        adoptMatrixArrays(p, src->cols, src->rows, arrays);
    }
    // Needed on the reuse path, where adoptMatrixArrays was not called.
    p->cols = src->cols;
    p->rows = src->rows;
    if (cells > 0) {
        std::memcpy(p->gains, src->gains, sizeof(float) * static_cast<size_t>(cells));
        std::memcpy(p->enables, src->enables, sizeof(int) * static_cast<size_t>(cells));
    }
    return 0;
}

int matrixParamStr(tModuleInst* inst, const tMatrixParam* p, tTextSink* sink) {
    if (!inst->node)
        return ERR_FAIL;
    const std::string name = inst->node->name;
    int result = 0;
    // The head, then all gain lines row by row, then all EN lines, each in a form
    // am_matrix_param_init reads.
    appendParamLineKeep(sink, name + " " + std::to_string(p->cols) + " " + std::to_string(p->rows), &result);
    // Rows without columns would give lines that cannot be read back.
    if (p->cols <= 0)
        return result;
    for (int r = 0; r < p->rows; ++r) {
        std::string line = name + " " + std::to_string(r);
        for (int c = 0; c < p->cols; ++c)
            line += " " + formatG(p->gains[c + r * p->cols]);
        appendParamLineKeep(sink, line, &result);
    }
    for (int r = 0; r < p->rows; ++r) {
        std::string line = name + " " + std::to_string(r) + " EN";
        for (int c = 0; c < p->cols; ++c)
            line += " " + std::to_string(p->enables[c + r * p->cols]);
        appendParamLineKeep(sink, line, &result);
    }
    return result;
}

// The size, then one text per cell, column by column.
int matrixSync(tModuleInst* inst, const tMatrixParam* p, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = sendApiValues(req, NODE_MATRIX, 0, {intValue(p->cols), intValue(p->rows)});
    for (int c = 0; c < p->cols; ++c)
        for (int r = 0; r < p->rows; ++r) {
            // Same cell layout as the line forms: the column plus the row times the column count.
            int cell = c + r * p->cols;
            result = sendApiValues(
                req, NODE_MATRIX, 2,
                {intValue(c), intValue(r), intValue(p->enables[cell]), floatValue(p->gains[cell])});
        }
    return result;
}

// The head query may rebuild the matrix; no columns means nothing more to ask.
int matrixSyncup(tModuleInst* inst, tAefReq* req) {
    auto* p = static_cast<tMatrixParam*>(inst->param);
    // One argtype 3 query per column, the one-column text that matrixOneColumn reads. A null
    // record fails.
    return p ? syncupItems(inst, req, 3, &p->cols) : ERR_FAIL;
}

// Frees only the arrays the record holds.
void mixerRelease(const ModuleType&, void* record) {
    std::free(static_cast<tMixerParam*>(record)->in);
}
void automixRelease(const ModuleType&, void* record) {
    std::free(static_cast<tAutomixParam*>(record)->enables);
}
void matrixRelease(const ModuleType&, void* record) {
    std::free(static_cast<tMatrixParam*>(record)->gains);
    std::free(static_cast<tMatrixParam*>(record)->enables);
}
// Two inputs at 0.5 gain each, through mixerDefaults.
int mixerDefault(tMixerParam* p) {
    return am_mixer_set_default(p, 2);
}
int automixDefault(tAutomixParam* p) {
    return am_automixer_set_default(p, 2);
}
// A 2 x 2 identity matrix with every cell on.
int matrixDefault(tMatrixParam* p) {
    return am_matrix_set_default(p, 2, 2);
}
// One argtype 1 query per input after the head.
int mixerSyncup(tModuleInst* inst, tAefReq* req) {
    auto* p = static_cast<tMixerParam*>(inst->param);
    return p ? syncupItems(inst, req, 1, &p->inputs) : ERR_FAIL;
}
int automixSyncup(tModuleInst* inst, tAefReq* req) {
    auto* p = static_cast<tAutomixParam*>(inst->param);
    return p ? syncupItems(inst, req, 1, &p->inputs) : ERR_FAIL;
}

}  // namespace

extern "C" int am_mixer_set_param(tModuleInst* inst, const tParamText* text) try {
    if (!inst || !inst->param || !text)
        return ERR_FAIL;
    auto* p = static_cast<tMixerParam*>(inst->param);
    // Argtype 0 carries the input count alone. An unchanged count is accepted at once, even while
    // running.
    if (text->argtype == 0) {
        int n = 0;
        if (applyFields(&n, NODE_MIXER, 0, text->text, kMixerSize) != 0)
            return ERR_FAIL;
        if (n == p->inputs)
            return 0;
        // The running check comes before the range check, so a running engine is reported even for
        // an out-of-range count.
        if (inst->run_state) {
            RVK_LOG(1, kSrc, "aef is running, cann't change the param\n\r");
            return ERR_FAIL;
        }
        if (!validInputs(n))
            return ERR_FAIL;
        // A resize here starts every input from mixerDefaults, not from zeros as the reader's head
        // line does. Existing input values are not kept.
        tMixerInput* in = mixerDefaults(n);
        if (!in)
            return ERR_FAIL;
        std::free(p->in);
        p->in = in;
        p->inputs = n;
        return 0;
    }
    if (text->argtype == 1) {
        MixerItem item{};
        if (applyFields(&item, NODE_MIXER, 1, text->text, kMixerItem) != 0)
            return ERR_FAIL;
        // The index is checked against the current count. The item replaces all three values of
        // that input.
        if (item.index < 0 || item.index >= p->inputs)
            return ERR_FAIL;
        p->in[item.index] = {item.enable, item.gain, item.aux};
        return 0;
    }
    // Any other argument type fails through noApiRow.
    return noApiRow(NODE_MIXER, text->argtype);
}
SONARITH_C_CATCH(-1)

extern "C" int am_automixer_set_param(tModuleInst* inst, const tParamText* text) try {
    if (!inst || !inst->param || !text)
        return ERR_FAIL;
    auto* p = static_cast<tAutomixParam*>(inst->param);
    if (text->argtype == 0) {
        AutomixSize size{};
        if (applyFields(&size, NODE_AUTOMIX, 0, text->text, kAutomixSize) != 0)
            return ERR_FAIL;
        // Only a changed count needs a stopped engine. The two settings are taken either way, but
        // a refused resize returns before them, so neither setting changes.
        if (size.inputs != p->inputs) {
            if (inst->run_state) {
                RVK_LOG(1, kSrc, "aef is running, cann't change the param\n\r");
                return ERR_FAIL;
            }
            if (!validInputs(size.inputs))
                return ERR_FAIL;
            int* enables = automixDefaults(size.inputs);
            if (!enables)
                return ERR_FAIL;
            std::free(p->enables);
            p->enables = enables;
            p->inputs = size.inputs;
        }
        p->p1 = size.p1;
        p->p2 = size.p2;
        return 0;
    }
    if (text->argtype == 1) {
        AutomixItem item{};
        if (applyFields(&item, NODE_AUTOMIX, 1, text->text, kAutomixItem) != 0)
            return ERR_FAIL;
        if (item.index < 0 || item.index >= p->inputs)
            return ERR_FAIL;
        p->enables[item.index] = item.enable;
        return 0;
    }
    return noApiRow(NODE_AUTOMIX, text->argtype);
}
SONARITH_C_CATCH(-1)

extern "C" int am_matrix_set_param(tModuleInst* inst, const tParamText* text) try {
    if (!inst || !inst->param || !text)
        return ERR_FAIL;
    auto* p = static_cast<tMatrixParam*>(inst->param);
    switch (text->argtype) {
    case 0: {
        MatrixSize size{};
        if (applyFields(&size, NODE_MATRIX, 0, text->text, kMatrixSize) != 0)
            return ERR_FAIL;
        // The no-op needs both sizes to match. A reshape with the same cell count, such as 2 x 3
        // to 3 x 2, still rebuilds.
        if (size.cols == p->cols && size.rows == p->rows)
            return 0;
        if (inst->run_state) {
            RVK_LOG(1, kSrc, "aef is running, cann't change the chan num\n\r");
            return ERR_FAIL;
        }
        if (!validDim(size.cols) || !validDim(size.rows))
            return matrixBadSize(size.cols, size.rows);
        MatrixArrays arrays;
        // A resized matrix starts as the identity, and earlier cells are dropped.
        if (!matrixIdentity(size.cols, size.rows, &arrays))
            return ERR_FAIL;
        adoptMatrixArrays(p, size.cols, size.rows, arrays);
        return 0;
    }
    case 1:
    case 2: {
        MatrixCell cell{};
        bool withEnable = text->argtype == 2;
        // Argtype 2 scans col, row, enable and gain. Argtype 1 leaves cell.enable at 0, and that
        // value is never stored.
        if (applyFields(&cell, NODE_MATRIX, text->argtype, text->text, withEnable ? kMatrixCell : kMatrixGain,
                        static_cast<int>(withEnable ? std::size(kMatrixCell) : std::size(kMatrixGain))) != 0)
            return ERR_FAIL;
        if (cell.col < 0 || cell.col >= p->cols || cell.row < 0 || cell.row >= p->rows)
            return ERR_FAIL;
        int at = cell.col + cell.row * p->cols;
        if (withEnable)
            p->enables[at] = cell.enable;
        p->gains[at] = cell.gain;
        return 0;
    }
    // Argtype 3 is a whole column in the comma form read by matrixOneColumn.
    case 3:
        return matrixOneColumn(p, text->text);
    default:
        return noApiRow(NODE_MATRIX, text->argtype);
    }
}
SONARITH_C_CATCH(-1)

namespace {

// Each table joins the readers and writers above. Its release step frees the arrays a record
// holds.
const ModuleType kMixer = {
    .recordSize = sizeof(tMixerParam),
    .release = mixerRelease,
    .paramInit = recordStep<am_mixer_param_init>,
    .setDefault = recordStep<mixerDefault>,
    .setParam = step<am_mixer_set_param>,
    .copy = recordStep<mixerCopy>,
    .paramStr = recordStep<mixerParamStr>,
    .sync = recordStep<mixerSync>,
    .syncup = step<mixerSyncup>,
};
const ModuleType kAutomix = {
    .recordSize = sizeof(tAutomixParam),
    .release = automixRelease,
    .paramInit = recordStep<am_automixer_param_init>,
    .setDefault = recordStep<automixDefault>,
    .setParam = step<am_automixer_set_param>,
    .copy = recordStep<automixCopy>,
    .paramStr = recordStep<automixParamStr>,
    .sync = recordStep<automixSync>,
    .syncup = step<automixSyncup>,
};
const ModuleType kMatrix = {
    .recordSize = sizeof(tMatrixParam),
    .release = matrixRelease,
    .paramInit = recordStep<am_matrix_param_init>,
    .setDefault = recordStep<matrixDefault>,
    .setParam = step<am_matrix_set_param>,
    .copy = recordStep<matrixCopy>,
    .paramStr = recordStep<matrixParamStr>,
    .sync = recordStep<matrixSync>,
    .syncup = step<matrixSyncup>,
};

}  // namespace

// All three commands go through moduleCmd with their tables.
AM_EXPORT_CMD(am_mixer_cmd, moduleCmd, kMixer)
AM_EXPORT_CMD(am_automixer_cmd, moduleCmd, kAutomix)
AM_EXPORT_CMD(am_matrix_cmd, moduleCmd, kMatrix)
