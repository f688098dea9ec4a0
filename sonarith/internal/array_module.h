// Modules whose record is a head followed by an array of entries (bands,
// segments, taps), optionally with further record parts that have lines and
// texts of their own (damping filters). Each module is described by data and
// run by arrayModuleCmd: lines are told apart by their word count, texts by
// their argument type, entry indexes and counts are checked against the array.
#ifndef SONARITH_INTERNAL_ARRAY_MODULE_H
#define SONARITH_INTERNAL_ARRAY_MODULE_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <cstddef>

#include "sonarith/internal/api_fmt.h"
#include "sonarith/internal/module_core.h"

namespace sonarith {

// How one word of a parameter line is read and written.
enum WordKind {
    kWordInt,       // decimal integer
    kWordFloat,     // real, written "%g"
    kWordFixed3,    // real, written "%.3f"
    kWordOnOff,     // "ON"/"OFF"
    kWordBqfType,   // biquad type name, a line with an unknown name is refused
    kWordDampSlot,  // "BQF1", "BQF2", "DAMP"
    kWordFiller,    // read and ignored, written as 0
};

struct WordField {
    WordKind kind;
    size_t offset;  // in the record, or in the entry for entry lines
};

// A line of the record itself (head and damping lines): the words after the name.
struct ArrayLine {
    const WordField* words;
    int count;
};

// One device text. For entry texts, value 0 is the entry index and the fields
// start with it (its offset is not used).
struct ArrayText {
    int argtype;
    const RecordField* fields;
    int count;
    int checkField;  // value that must lie in 0 .. checkLimit-1, or -1
    int checkLimit;
};

struct ArrayModule {
    int type;
    const char* word;      // the module in log lines: "diffusion", "mtdelay"
    const char* initName;  // function names as the logs show them
    const char* setName;
    const char* defaultName;
    size_t recordSize;
    size_t countOffset;  // int entry count in the record
    size_t itemsOffset;  // entry array pointer in the record
    size_t itemSize;
    const void* recordDefaults;  // a record holding the head defaults (count 1, no array)
    const void* itemDefaults;
    bool keepOnResize;        // a head text keeps the first entries, else zeroes them all
    bool refuseRepeatedHead;  // any head line after the first is refused
    ArrayLine head;           // count included
    ArrayLine item;           // the words after name and index
    const ArrayLine* parts;   // further lines, written after the head in this order
    int partCount;
    ArrayText headText;  // argument type 0, the count among its fields
    int headCountField;
    const ArrayText* partTexts;  // sent and read after the head, in this order
    int partTextCount;
    const ArrayText* itemTexts;  // per entry, in this order
    int itemTextCount;
    void (*noHeader)(const ArrayModule& m, int argc);
    const char* badIndex;  // format with the index
};

int arrayModuleCmd(const ArrayModule& m, tModuleInst* inst, int op, void* arg);
int arraySetParam(const ArrayModule& m, tModuleInst* inst, int argtype, const char* text);

}  // namespace sonarith

#endif
