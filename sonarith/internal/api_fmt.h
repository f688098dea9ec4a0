// Parameter-format table: the device texts of message types 5 and 6, one row
// per (node type, argument type).
#ifndef SONARITH_INTERNAL_API_FMT_H
#define SONARITH_INTERNAL_API_FMT_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tApiFmt {
    int classtype;
    int argtype;
    const char* print_fmt;
    const char* scan_fmt;
    int count;
} tApiFmt;

enum { API_FMT_ROWS = 72 };

// The table including its closing row (classtype -1); *rows gets the number of
// rows before the closing one.
const tApiFmt* am_api_fmt_table(int* rows);
// The row for (classtype, argtype), or null when the closing row comes first.
const tApiFmt* am_api_fmt_find(int classtype, int argtype);

#ifdef __cplusplus
}

#include <cstddef>
#include <string>

#include "sonarith/internal/text.h"
#include "sonarith/modules/am_params.h"

namespace sonarith {

// One value of a device text.
struct ApiValue {
    char conv = 0;  // 'd', 'f' or 's'
    int i = 0;
    float f = 0;
    std::string s;
};

constexpr int kMaxApiValues = 16;

// Scans text like sscanf would with a format of %d, %f and %s conversions
// (precision and width ignored), independent of the locale: blanks in the
// format match any run of blanks, other characters must match. Returns the
// number of values converted.
int scanValues(const char* format, const char* text, ApiValue* values, int max);
// Prints values with a print format like snprintf would, independent of the
// locale; false when the text does not fit cap bytes or the values do not
// match the conversions.
bool printValues(const char* format, const ApiValue* values, int count, char* out, size_t cap);

// One PEQ band as its device text "%d,%d,%d,%.2f,%.3f,%.1f"; false when it does not fit.
bool peqBandText(const tPeqParam* p, int index, char* out, size_t cap);

}  // namespace sonarith
#endif

#endif
