// The table-driven core of the head-plus-entries modules.
#include "sonarith/internal/array_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sonarith/errcode.h"
#include "sonarith/flow.h"
#include "sonarith/flow_node.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/internal/module_core.h"
#include "sonarith/modules/am_effects.h"
#include "sonarith/rvk_log.h"

namespace sonarith {

namespace {

constexpr const char* kSrc = kModuleSrc;
// Indexed by the stored slot values 0, 1 and 2; printWords writes out-of-range slots as the first
// name.
const char* const kDampSlotNames[AM_DAMP_SLOT_COUNT] = {"BQF1", "BQF2", "DAMP"};

// Records are handled as raw bytes at offsets taken from the module description. The memcpy
// helpers below read and write a field without knowing the record's type.
char* at(void* base, size_t offset) {
    return static_cast<char*>(base) + offset;
}
const char* at(const void* base, size_t offset) {
    return static_cast<const char*>(base) + offset;
}

int getInt(const void* base, size_t offset) {
    int v;
    std::memcpy(&v, at(base, offset), sizeof v);
    return v;
}
void putInt(void* base, size_t offset, int v) {
    std::memcpy(at(base, offset), &v, sizeof v);
}
float getFloat(const void* base, size_t offset) {
    float v;
    std::memcpy(&v, at(base, offset), sizeof v);
    return v;
}
void putFloat(void* base, size_t offset, float v) {
    std::memcpy(at(base, offset), &v, sizeof v);
}

int countOf(const ArrayModule& m, const void* p) {
    return getInt(p, m.countOffset);
}
void* itemsOf(const ArrayModule& m, const void* p) {
    void* items;
    std::memcpy(&items, at(p, m.itemsOffset), sizeof items);
    return items;
}
void setItems(const ArrayModule& m, void* p, void* items) {
    std::memcpy(at(p, m.itemsOffset), &items, sizeof items);
}
// An entry sits itemSize bytes after the one before it: with an itemSize of 8, index 3 starts at
// byte 24.
void* item(const ArrayModule& m, void* items, int index) {
    return at(items, m.itemSize * static_cast<size_t>(index));
}

// Zero is a valid count and gives a null array; 65 or a negative count is refused.
bool validCount(int count) {
    return count >= 0 && count <= AM_ARRAY_MAX_ITEMS;
}

// A zeroed array of count entries; null for 0 entries, *failed on an
// allocation failure.
void* newItems(const ArrayModule& m, int count, bool* failed) {
    *failed = false;
    // A null array with a zero count is therefore the normal empty state, not a failure.
    if (count <= 0)
        return nullptr;
    void* items = zalloc(m.itemSize * static_cast<size_t>(count));
    if (!items) {
        RVK_LOG(1, kSrc, "%s calloc failed\n\r", m.word);
        *failed = true;
    }
    return items;
}

// ---- parameter lines ----

// Unknown type names refuse the whole line before anything is stored.
bool wordsValid(const ArrayModule& m, const ArrayLine& line, char* const* words, int index) {
    // Only type-name words are checked. The other kinds accept any text through their converters.
    for (int i = 0; i < line.count; ++i)
        if (line.words[i].kind == kWordBqfType && am_bqf_type_from_name(words[i]) < 0) {
            rvk_log_printf(1, "%s band-%d type is invalid:%s\n\n\r", m.word, index, words[i]);
            return false;
        }
    return true;
}

// words[i] belongs to line.words[i], and the caller supplies line.count words. A filler word takes
// a position but stores nothing.
void storeWords(const ArrayLine& line, void* base, char* const* words) {
    for (int i = 0; i < line.count; ++i) {
        const WordField& f = line.words[i];
        switch (f.kind) {
        case kWordInt:
            putInt(base, f.offset, wordToInt(words[i]));
            break;
        case kWordFloat:
        case kWordFixed3:
            putFloat(base, f.offset, wordToFloat(words[i]));
            break;
        case kWordOnOff:
            putInt(base, f.offset, am_parse_onoff(words[i]));
            break;
        case kWordBqfType:
            putInt(base, f.offset, am_bqf_type_from_name(words[i]));
            break;
        case kWordDampSlot:
            putInt(base, f.offset, am_parse_damp_slot(words[i]));
            break;
        case kWordFiller:
            break;
        }
    }
}

// Each word is led by a space so the result can follow the node name directly. Filler words print
// as "0", so a written line keeps its word count and reads back as the same kind of line.
std::string printWords(const ArrayLine& line, const void* base) {
    std::string out;
    for (int i = 0; i < line.count; ++i) {
        const WordField& f = line.words[i];
        out += ' ';
        switch (f.kind) {
        case kWordInt:
            out += std::to_string(getInt(base, f.offset));
            break;
        case kWordFloat:
            out += formatG(getFloat(base, f.offset));
            break;
        case kWordFixed3:
            out += formatFixed(getFloat(base, f.offset), 3);
            break;
        case kWordOnOff:
            out += am_onoff_word(getInt(base, f.offset));
            break;
        case kWordBqfType: {
            // Only a record edited in place can hold another type; it is
            // written as a name that loads.
            const char* name = am_bqf_type_name(getInt(base, f.offset));
            out += name ? name : "PEAK";
            break;
        }
        case kWordDampSlot: {
            int slot = getInt(base, f.offset);
            out += kDampSlotNames[slot >= 0 && slot < AM_DAMP_SLOT_COUNT ? slot : 0];
            break;
        }
        case kWordFiller:
            out += '0';
            break;
        }
    }
    return out;
}

// The count is the head word whose offset is the count field, and it stays 0 if no head word has
// that offset. A first head line checks the count, allocates a zeroed array, then swaps it in and
// stores the words. A repeated one is refused or overwrites the head words.
int headLine(const ArrayModule& m, tModuleInst* inst, const tParamWords* w) {
    void* p = inst->param;
    char* const* words = w->argv + 1;
    int count = 0;
    for (int i = 0; i < m.head.count; ++i)
        if (m.head.words[i].offset == m.countOffset)
            count = wordToInt(words[i]);
    if (inst->header_seen) {
        if (m.refuseRepeatedHead) {
            rvk_log_printf(1, "[%s] multi init param\n\r\n\r", m.initName);
            return ERR_FAIL;
        }
        // The array keeps its size, so only the same count can be taken.
        if (count != countOf(m, p)) {
            rvk_log_printf(1, "[%s] head line repeated with another count:%d\n\r\n\r", m.initName, count);
            return ERR_FAIL;
        }
        storeWords(m.head, p, words);
        return 0;
    }
    // For example, a head line with 65 entries is refused here before any allocation.
    if (!validCount(count)) {
        rvk_log_printf(1, "%s count is invalid:%d\n\n\r", m.word, count);
        return ERR_FAIL;
    }
    bool failed;
    void* items = newItems(m, count, &failed);
    if (failed)
        return ERR_FAIL;
    // The new array is made before the old one is freed, so an allocation failure leaves the
    // record and its array as they were.
    std::free(itemsOf(m, p));
    setItems(m, p, items);
    storeWords(m.head, p, words);
    inst->header_seen = 1;
    return 0;
}

}  // namespace

// ---- the core ----

namespace {

// Lines are told apart by their word count after argv[0]. The head is tested first, so a part or
// item line with the head's count is read as a head. Among parts, the last one with a matching
// count wins. An item line carries an index word before the item's words.
int paramInit(const ArrayModule& m, tModuleInst* inst, const tParamWords* w) {
    if (!w || w->argc < 1)
        return wrongCount(m.initName);
    int after = w->argc - 1;
    if (after == m.head.count)
        return headLine(m, inst, w);
    const ArrayLine* part = nullptr;
    for (int i = 0; i < m.partCount; ++i)
        if (after == m.parts[i].count)
            part = &m.parts[i];
    bool isItem = after == m.item.count + 1;
    if (!part && !isItem)
        return wrongCount(m.initName);
    // Part and item lines need a head line first, because only the head creates the array that
    // item indexes refer to.
    if (!inst->header_seen) {
        m.noHeader(m, w->argc);
        return ERR_FAIL;
    }
    void* p = inst->param;
    if (part) {
        storeWords(*part, p, w->argv + 1);
        return 0;
    }
    int index = wordToInt(w->argv[1]);
    void* items = itemsOf(m, p);
    if (index < 0 || index >= countOf(m, p) || !items) {
        rvk_log_printf(1, m.badIndex, index);
        return ERR_FAIL;
    }
    // Type names are checked before any word is stored, so a refused item line changes nothing.
    if (!wordsValid(m, m.item, w->argv + 2, index))
        return ERR_FAIL;
    storeWords(m.item, item(m, items, index), w->argv + 2);
    return 0;
}

// Defaults overwrite the whole record, but the current array pointer is put back. If an array
// already exists, the call fails after the head fields were reset. Otherwise each of the default
// count of entries gets itemDefaults. On allocation failure the count is set to 0 to match the
// null array.
int setDefault(const ArrayModule& m, tModuleInst* inst) {
    void* p = inst->param;
    void* items = itemsOf(m, p);
    std::memcpy(p, m.recordDefaults, m.recordSize);
    setItems(m, p, items);
    if (items) {
        rvk_log_printf(1, "{%s} [%s] <%d>...this case should not happen\n\r", kSrc, m.defaultName, __LINE__);
        return ERR_FAIL;
    }
    int count = countOf(m, p);
    bool failed;
    items = newItems(m, count, &failed);
    if (failed) {
        putInt(p, m.countOffset, 0);
        return ERR_FAIL;
    }
    for (int i = 0; i < count; ++i)
        std::memcpy(item(m, items, i), m.itemDefaults, m.itemSize);
    setItems(m, p, items);
    return 0;
}

// Any kind other than kFieldInt is stored as a float.
void storeValue(void* base, const RecordField& f, const ApiValue& v) {
    if (f.kind == kFieldInt)
        putInt(base, f.offset, v.i);
    else
        putFloat(base, f.offset, v.f);
}

ApiValue loadValue(const void* base, const RecordField& f) {
    return f.kind == kFieldInt ? intValue(getInt(base, f.offset)) : floatValue(getFloat(base, f.offset));
}

// A negative checkField turns the test off; otherwise that value must lie in 0 up to checkLimit
// minus one.
bool checked(const ArrayText& t, const ApiValue* v) {
    return t.checkField < 0 || (v[t.checkField].i >= 0 && v[t.checkField].i < t.checkLimit);
}

// A resize happens when the count changes or the array is missing, and it may be refused while the
// node runs. With keepOnResize, going from 4 entries to 6 keeps 4 and defaults 2, and going to 2
// keeps the first 2. Without it, every entry of the new array is zero. Values from the count
// onward are stored only once the array has its new size.
int headText(const ArrayModule& m, tModuleInst* inst, const ApiValue* v) {
    void* p = inst->param;
    const ArrayText& t = m.headText;
    int count = v[m.headCountField].i;
    if (!validCount(count))
        return ERR_FAIL;
    // The values ahead of the count are stored even when the resize is refused.
    for (int i = 0; i < m.headCountField; ++i)
        storeValue(p, t.fields[i], v[i]);
    int old = countOf(m, p);
    void* items = itemsOf(m, p);
    if (count != old || (count > 0 && !items)) {
        if (refuseWhileRunning(inst, m.setName))
            return ERR_FAIL;
        bool failed;
        void* fresh = newItems(m, count, &failed);
        if (failed)
            return ERR_FAIL;
        int kept = m.keepOnResize && items ? std::min(old, count) : 0;
        for (int i = 0; i < count; ++i) {
            if (i < kept)
                std::memcpy(item(m, fresh, i), item(m, items, i), m.itemSize);
            else if (m.keepOnResize)
                std::memcpy(item(m, fresh, i), m.itemDefaults, m.itemSize);
        }
        std::free(items);
        setItems(m, p, fresh);
    }
    for (int i = m.headCountField; i < t.count; ++i)
        storeValue(p, t.fields[i], v[i]);
    return 0;
}

// The count is taken from src only when src has an array, so a source with entries but no array
// copies as empty. The new array is made before the old one is freed, so a failure leaves p
// unchanged.
int copyRecord(const ArrayModule& m, void* p, const void* src) {
    if (!src)
        return ERR_FAIL;
    if (src == p)
        return 0;
    const void* srcItems = itemsOf(m, src);
    int count = srcItems ? countOf(m, src) : 0;
    if (!validCount(count))
        return ERR_FAIL;
    void* items = itemsOf(m, p);
    if (count != countOf(m, p) || (count > 0 && !items)) {
        bool failed;
        void* fresh = newItems(m, count, &failed);
        if (failed)
            return ERR_FAIL;
        std::free(items);
        items = fresh;
    }
    // The record copy brings src's array pointer along, so this record's own array is put back.
    // Without that, both records would own one array and both would free it.
    std::memcpy(p, src, m.recordSize);
    setItems(m, p, items);
    putInt(p, m.countOffset, count);
    if (count > 0)
        std::memcpy(items, srcItems, m.itemSize * static_cast<size_t>(count));
    return 0;
}

// Writes the head line, each part line, then one line per entry as name, index and item words. It
// stops at the first line the sink refuses.
int genParamStr(const ArrayModule& m, tModuleInst* inst, tTextSink* sink) {
    if (!inst->node || !sink)
        return ERR_FAIL;
    const void* p = inst->param;
    const std::string name = inst->node->name;
    if (appendParamLine(sink, name + printWords(m.head, p)) != 0)
        return ERR_FAIL;
    for (int i = 0; i < m.partCount; ++i)
        if (appendParamLine(sink, name + printWords(m.parts[i], p)) != 0)
            return ERR_FAIL;
    void* items = itemsOf(m, p);
    for (int i = 0; items && i < countOf(m, p); ++i)
        if (appendParamLine(sink, name + " " + std::to_string(i) + printWords(m.item, item(m, items, i))) !=
            0)
            return ERR_FAIL;
    return 0;
}

// For an entry's text, an index of 0 or more replaces the first value with the entry index, and
// the rest are read from the entry.
int sendText(tAefReq* req, int type, const ArrayText& t, const void* base, int index) {
    ApiValue v[kMaxApiValues];
    for (int i = 0; i < t.count && i < kMaxApiValues; ++i)
        v[i] = (index >= 0 && i == 0) ? intValue(index) : loadValue(base, t.fields[i]);
    return sendApiValues(req, type, t.argtype, v, t.count);
}

// Sends head, parts and then every text of every entry. Only the last send's result is returned,
// so a failed send does not stop the later ones.
int sync(const ArrayModule& m, tModuleInst* inst, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    const void* p = inst->param;
    int result = sendText(req, m.type, m.headText, p, -1);
    for (int i = 0; i < m.partTextCount; ++i)
        result = sendText(req, m.type, m.partTexts[i], p, -1);
    void* items = itemsOf(m, p);
    for (int i = 0; items && i < countOf(m, p); ++i)
        for (int k = 0; k < m.itemTextCount; ++k)
            result = sendText(req, m.type, m.itemTexts[k], item(m, items, i), i);
    return result;
}

// Asks for argument type 0 first, then each part type, then every item text by entry index. It
// stops at the first negative result.
int syncup(const ArrayModule& m, tModuleInst* inst, tAefReq* req) {
    if (!inst->node || !req)
        return ERR_FAIL;
    int result = am_get_param_from_dev(inst, req, 0);
    if (result < 0)
        return result;
    for (int i = 0; i < m.partTextCount; ++i) {
        result = am_get_param_from_dev(inst, req, m.partTexts[i].argtype);
        if (result < 0)
            return result;
    }
    // The head reply may have resized the array, so the count is read each time.
    for (int i = 0; i < countOf(m, inst->param); ++i)
        for (int k = 0; k < m.itemTextCount; ++k) {
            result = queryNamedPart(inst, req, m.itemTexts[k].argtype, std::to_string(i));
            if (result < 0)
                return result;
        }
    return result;
}

}  // namespace

// The text is scanned by its table row first, then matched to the head, a part or an item text by
// argument type; an unknown type fails. Head values skip the range check, and part values are
// stored only after it. For item texts, value 0 is the entry index and values from 1 on go into
// that entry.
int arraySetParam(const ArrayModule& m, tModuleInst* inst, int argtype, const char* text) {
    if (!inst || !inst->param)
        return ERR_FAIL;
    const tApiFmt* row = findApiRow(m.type, argtype);
    if (!row)
        return ERR_FAIL;
    ApiValue v[kMaxApiValues];
    if (!scanApiRow(row, text, v))
        return ERR_FAIL;
    void* p = inst->param;
    if (argtype == m.headText.argtype)
        return headText(m, inst, v);
    for (int i = 0; i < m.partTextCount; ++i) {
        const ArrayText& t = m.partTexts[i];
        if (t.argtype != argtype)
            continue;
        if (!checked(t, v))
            return ERR_FAIL;
        for (int k = 0; k < t.count; ++k)
            storeValue(p, t.fields[k], v[k]);
        return 0;
    }
    for (int i = 0; i < m.itemTextCount; ++i) {
        const ArrayText& t = m.itemTexts[i];
        if (t.argtype != argtype)
            continue;
        int index = v[0].i;
        void* items = itemsOf(m, p);
        if (index < 0 || index >= countOf(m, p) || !items || !checked(t, v))
            return ERR_FAIL;
        for (int k = 1; k < t.count; ++k)
            storeValue(item(m, items, index), t.fields[k], v[k]);
        return 0;
    }
    return ERR_FAIL;
}

namespace {

// Each hook gets this module's ArrayModule through described and casts arg to what its operation
// carries. release frees only the entry array.
const ModuleType kArrayCore = {
    .recordSize = 0,
    .release = [](const ModuleType& t,
                  void* record) { std::free(itemsOf(described<ArrayModule>(t), record)); },
    .paramInit =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            return paramInit(described<ArrayModule>(t), inst, static_cast<const tParamWords*>(arg));
        },
    .setDefault = [](const ModuleType& t, tModuleInst* inst,
                     void*) { return setDefault(described<ArrayModule>(t), inst); },
    .setParam =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            auto* text = static_cast<const tParamText*>(arg);
            return text ? arraySetParam(described<ArrayModule>(t), inst, text->argtype, text->text)
                        : ERR_FAIL;
        },
    .copy = [](const ModuleType& t, tModuleInst* inst,
               void* arg) { return copyRecord(described<ArrayModule>(t), inst->param, arg); },
    .paramStr =
        [](const ModuleType& t, tModuleInst* inst, void* arg) {
            return genParamStr(described<ArrayModule>(t), inst, static_cast<tTextSink*>(arg));
        },
    .sync = [](const ModuleType& t, tModuleInst* inst,
               void* arg) { return sync(described<ArrayModule>(t), inst, static_cast<tAefReq*>(arg)); },
    .syncup = [](const ModuleType& t, tModuleInst* inst,
                 void* arg) { return syncup(described<ArrayModule>(t), inst, static_cast<tAefReq*>(arg)); },
};

}  // namespace

// Passes op and arg to describedCmd together with the shared core table and this module's
// description.
int arrayModuleCmd(const ArrayModule& m, tModuleInst* inst, int op, void* arg) {
    return describedCmd(kArrayCore, m, inst, op, arg);
}

}  // namespace sonarith
