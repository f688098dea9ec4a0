/*
 * Pairs each node class and device-text argument type with a print format, a scan format and a
 * value count, and converts device texts to and from arrays of ApiValue by those formats.
 * am_api_fmt_find walks the table up to its -1 sentinel to pick a row. scanValues reads a text by
 * a scan format, and printValues writes values by a print format. Both step through a format one
 * conversion at a time with takeConversion. Scan formats carry no precision because scanning
 * ignores it, while the precision of a print format sets how many decimals a float gets.
 */
#include "sonarith/internal/api_fmt.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "sonarith/modules/module.h"

namespace {

// classtype, argtype, print format, scan format (precision taken out), values.
const tApiFmt kApiFmt[] = {
    {NODE_SUBFLOW, 0, "%d", "%d", 1},
    {NODE_SUBFLOW, 1, "%d,%d", "%d,%d", 2},
    {NODE_CPU, 0, "%d,%d", "%d,%d", 2},
    {NODE_CPU, 1, "%d,%d", "%d,%d", 2},
    {NODE_INPUT, 0, "%d,%d", "%d,%d", 2},
    {NODE_OUTPUT, 0, "%d,%d", "%d,%d", 2},
    {NODE_DELAY, 0, "%d,%.6f,%.3f", "%d,%f,%f", 3},
    {NODE_NLP, 0, "%d,%d", "%d,%d", 2},
    {NODE_GAIN, 0, "%d,%.2f,%d,%d,%.1f,%.1f", "%d,%f,%d,%d,%f,%f", 6},
    {NODE_NOISEGATE, 0, "%d,%.1f,%.4f,%.4f,%.4f", "%d,%f,%f,%f,%f", 5},
    {NODE_SIL_CHECK, 0, "%d,%.1f,%.4f,%.4f,%.4f", "%d,%f,%f,%f,%f", 5},
    {NODE_RMS_LEVEL, 0, "%d,%.4f", "%d,%f", 2},
    {NODE_RMS_LEVEL, 1, "%.1f", "%f", 1},
    {NODE_PEAK_LEVEL, 0, "%d,%.4f,%.4f", "%d,%f,%f", 3},
    {NODE_PEAK_LEVEL, 1, "%.1f", "%f", 1},
    {NODE_XOVER, 0, "%d,%d,%.1f,%d,%d", "%d,%d,%f,%d,%d", 5},
    {NODE_COMPR, 0, "%d,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f", "%d,%f,%f,%f,%f,%f,%f", 7},
    {NODE_COMPR, 1, "%.1f,%.1f", "%f,%f", 2},
    {NODE_COMPAND, 0, "%d,%.4f,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f,%.1f,%.1f", "%d,%f,%f,%f,%f,%f,%f,%f,%f,%f", 10},
    {NODE_COMPAND, 1, "%.1f,%.1f", "%f,%f", 2},
    {NODE_AGC, 0, "%d,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f,%.1f,%.1f", "%d,%f,%f,%f,%f,%f,%f,%f,%f", 9},
    {NODE_AGC, 1, "%.1f,%.1f", "%f,%f", 2},
    {NODE_LIMITER, 0, "%d,%.4f,%.4f,%.4f", "%d,%f,%f,%f", 4},
    {NODE_PEQ, 0, "%d,%d", "%d,%d", 2},
    {NODE_PEQ, 1, "%d,%d,%d,%.2f,%.3f,%.1f", "%d,%d,%d,%f,%f,%f", 6},
    {NODE_PEQ, 2, "%d,%d,%d,%.2f,%.3f,%.1f", "%d,%d,%d,%f,%f,%f", 6},
    {NODE_GEQ, 0, "%d,%d ", "%d,%d ", 2},
    {NODE_GEQ, 1, "%d,%.1f,%.3f", "%d,%f,%f", 3},
    {NODE_DEQ, 0, "%d,%d", "%d,%d", 2},
    {NODE_DEQ, 1, "%d,%d,%.4f,%.4f,%.4f,%.1f,%.1f", "%d,%d,%f,%f,%f,%f,%f", 7},
    {NODE_DEQ, 2, "%d,%d,%.3f,%.1f", "%d,%d,%f,%f", 4},
    {NODE_DEQ, 3, "%d,%d,%d,%.3f,%.1f,%.2f", "%d,%d,%d,%f,%f,%f", 6},
    {NODE_LDEQ, 0, "%d,%d,%d,%.4f,%.4f,%.1f", "%d,%d,%d,%f,%f,%f", 6},
    {NODE_LDEQ, 1, "%d,%d,%d,%.1f,%.1f", "%d,%d,%d,%f,%f", 5},
    {NODE_LDEQ, 2, "%d,%d,%d,%d,%.2f,%.3f,%.1f", "%d,%d,%d,%d,%f,%f,%f", 7},
    {NODE_FIR, 0, "%d,%s", "%d,%s", 2},
    {NODE_FIR, 1, "%s", "%s", 1},
    {NODE_MIXER, 0, "%d", "%d", 1},
    {NODE_MIXER, 1, "%d,%d,%.3f,%d", "%d,%d,%f,%d", 4},
    {NODE_AUTOMIX, 0, "%d,%.4f,%.4f", "%d,%f,%f", 3},
    {NODE_AUTOMIX, 1, "%d,%d", "%d,%d", 2},
    {NODE_DIFFUSION, 0, "%d,%d,%.3f", "%d,%d,%f", 3},
    {NODE_DIFFUSION, 1, "%d,%d,%.4f,%.2f,%.2f,%.2f", "%d,%d,%f,%f,%f,%f", 6},
    {NODE_DELAYCOMB, 0, "%d,%d,%.3f", "%d,%d,%f", 3},
    {NODE_DELAYCOMB, 1, "%d,%d,%.4f,%.2f,%.2f,%.2f", "%d,%d,%f,%f,%f,%f", 6},
    {NODE_MTDELAY, 0, "%d,%f,%d,%.4f,%.2f,%.2f", "%d,%f,%d,%f,%f,%f", 6},
    {NODE_MTDELAY, 1, "%d,%.4f,%.2f", "%d,%f,%f", 3},
    {NODE_MTDELAY, 2, "%d,%d,%.1f,%.3f,%.2f", "%d,%d,%f,%f,%f", 5},
    {NODE_MTDELAY, 3, "%d,%d,%.1f,%.3f", "%d,%d,%f,%f", 4},
    {NODE_ALLPASS, 0, "%d,%.3f,%.4f,%.2f,%.4f,%.2f,%.4f,%.2f", "%d,%f,%f,%f,%f,%f,%f,%f", 8},
    {NODE_REVERBDIFS, 0, "%d,%.3f,%d,%.2f", "%d,%f,%d,%f", 4},
    {NODE_REVERBDIFS, 1, "%d,%d,%d,%.2f,%d,%.2f,%.4f,%.2f,%.4f,%.2f,%.4f,%.2f",
     "%d,%d,%d,%f,%d,%f,%f,%f,%f,%f,%f,%f", 12},
    {NODE_REVERBDIFS, 2, "%d,%d,%.1f,%.3f,%.2f", "%d,%d,%f,%f,%f", 5},
    {NODE_REVERBDIFS, 3, "%d,%d,%.1f,%.3f", "%d,%d,%f,%f", 4},
    {NODE_FSHIFT, 0, "%d,%.1f", "%d,%f", 2},
    {NODE_CLASSIFY, 0, "%d,%d,%d,%.3f", "%d,%d,%d,%f", 4},
    {NODE_CLASSIFY, 1, "%d", "%d", 1},
    {NODE_VBASS, 0, "%d,%.1f,%.1f,%.1f,%d", "%d,%f,%f,%f,%d", 5},
    {NODE_REVERB, 0, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", 12},
    {NODE_MATRIX, 0, "%d,%d", "%d,%d", 2},
    {NODE_MATRIX, 1, "%d,%d,%.2f", "%d,%d,%f", 3},
    {NODE_MATRIX, 2, "%d,%d,%d,%.2f", "%d,%d,%d,%f", 4},
    // The module splits this text itself.
    {NODE_MATRIX, 3, nullptr, nullptr, -1},
    {NODE_PITCH, 0, "%d,%d,%.2f", "%d,%d,%f", 3},
    {NODE_CENTRAL, 0, "%d,%d,%d,%d", "%d,%d,%d,%d", 4},
    // Four values for three conversions; no operation reads this row.
    {NODE_SURROUND, 0, "%d,%d,%d", "%d,%d,%d", 4},
    {NODE_SURROUND_SG1, 0, "%d,%d,%d,%d,%d", "%d,%d,%d,%d,%d", 5},
    {NODE_SURROUND_SG1, 1, "%d,%d,%d,%d,%.2f,%.3f,%.1f", "%d,%d,%d,%d,%f,%f,%f", 7},
    {NODE_SURROUND_SG1, 2, "%d,%d", "%d,%d", 2},
    {NODE_SWITCH, 0, "%d,%d", "%d,%d", 2},
    {NODE_SURROUND_QO, 0, "%d,%d,%d,%d,%d,%d,%d,%d", "%d,%d,%d,%d,%d,%d,%d,%d", 8},
    {NODE_SURROUND_QO, 1, "%d,%d,%d,%d,%.2f,%.3f,%.1f", "%d,%d,%d,%d,%f,%f,%f", 7},
    {-1, -1, nullptr, nullptr, 0},
};

// The table holds API_FMT_ROWS real rows plus the sentinel, so adding or removing a row without
// changing API_FMT_ROWS stops the build.
static_assert(sizeof(kApiFmt) / sizeof(kApiFmt[0]) == API_FMT_ROWS + 1);

// The cast keeps std::isspace away from negative char values, which are undefined for it.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One conversion of a format: returns its letter and advances past it.
char takeConversion(const char*& fmt, int* precision) {
    // fmt must point at a '%'. Flags and width digits are skipped, and only a precision after '.'
    // is kept: "%.3f" gives 3 and 'f', "%f" gives -1, and "%.f" gives 0.
    ++fmt;  // '%'
    *precision = -1;
    while (*fmt && std::strchr("-+ #0", *fmt))
        ++fmt;
    while (std::isdigit(static_cast<unsigned char>(*fmt)))
        ++fmt;
    if (*fmt == '.') {
        ++fmt;
        *precision = 0;
        while (std::isdigit(static_cast<unsigned char>(*fmt)))
            *precision = *precision * 10 + (*fmt++ - '0');
    }
    // At the end of the format this returns 0 and leaves fmt on the terminator, so the caller's
    // loop ends instead of reading past it.
    return *fmt ? *fmt++ : 0;
}

}  // namespace

// rows may be null. The returned pointer also reaches the sentinel row that follows the counted
// rows.
extern "C" const tApiFmt* am_api_fmt_table(int* rows) {
    if (rows)
        *rows = API_FMT_ROWS;
    return kApiFmt;
}

// This is a linear search where the first match wins, and it returns null for an unknown pair. The
// MATRIX argument-type-3 row is found like any other but has null formats, which scanValues and
// printValues turn into 0 and false.
extern "C" const tApiFmt* am_api_fmt_find(int classtype, int argtype) {
    for (const tApiFmt* row = kApiFmt; row->classtype != -1; ++row)
        if (row->classtype == classtype && row->argtype == argtype)
            return row;
    return nullptr;
}

namespace sonarith {

// Returns how many values were converted and stops at the first mismatch, leaving earlier slots
// filled. A blank in the format matches any run of blanks, including none, and other literals must
// match exactly. With "%d,%f", the text "3, 1.5" gives 2 values, and "3;1.5" gives 1.
int scanValues(const char* format, const char* text, ApiValue* values, int max) {
    if (!format || !text)
        return 0;
    int n = 0;
    const char* t = text;
    const char* f = format;
    while (*f) {
        if (isBlank(*f)) {
            while (isBlank(*f))
                ++f;
            while (isBlank(*t))
                ++t;
            continue;
        }
        if (*f != '%') {
            if (*t != *f)
                break;
            ++t;
            ++f;
            continue;
        }
        int precision;
        char conv = takeConversion(f, &precision);
        // The conversion is consumed before this test, so a format with more conversions than max
        // simply ends the scan at max values.
        if (n >= max)
            break;
        while (isBlank(*t))
            ++t;
        ApiValue& v = values[n];
        // Each slot is reset before it is filled, so no member set by an earlier use survives in
        // it.
        v = ApiValue{};
        v.conv = conv;
        if (conv == 'd') {
            const char* start = t;
            bool negative = false;
            // The sign is taken by hand because std::from_chars does not accept a leading '+'.
            // Only the magnitude is then parsed.
            if (*t == '+' || *t == '-')
                negative = *t++ == '-';
            long long value = 0;
            auto [end, ec] = std::from_chars(t, t + std::strlen(t), value);
            if (end == t || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
                t = start;
                break;
            }
            // The magnitude may reach 2147483647, or 2147483648 when negative. So "-2147483648"
            // gives INT_MIN, while "2147483648" or an overflowing run of digits ends the scan.
            if (ec == std::errc::result_out_of_range || value > 2147483647LL + negative) {
                t = start;
                break;
            }
            v.i = static_cast<int>(negative ? -value : value);
            t = end;
        } else if (conv == 'f' || conv == 'g' || conv == 'e') {
            const char* start = t;
            bool negative = false;
            if (*t == '+' || *t == '-')
                negative = *t++ == '-';
            float value = 0;
            auto [end, ec] = std::from_chars(t, t + std::strlen(t), value);
            // Any from_chars error ends the scan here, including out of range, so "1e99" is not
            // stored.
            if (end == t || ec != std::errc()) {
                t = start;
                break;
            }
            v.f = negative ? -value : value;
            // The 'g' and 'e' conversions are recorded as 'f', so readers of the values test only
            // one letter for floats.
            v.conv = 'f';
            t = end;
        } else if (conv == 's') {
            const char* start = t;
            // %s takes one run of non-blank characters. A name with a space is cut at the space,
            // and an empty run ends the scan.
            while (*t && !isBlank(*t))
                ++t;
            if (t == start)
                break;
            v.s.assign(start, t);
        } else {
            break;
        }
        ++n;
    }
    return n;
}

// The text is built whole in a std::string and copied only if it fits, so out is left untouched on
// every false return. It fails when the format has more conversions than count or a conversion
// other than d, f, g or s. Values beyond the conversions are ignored.
bool printValues(const char* format, const ApiValue* values, int count, char* out, size_t cap) {
    if (!format || !out || cap == 0)
        return false;
    std::string text;
    int n = 0;
    for (const char* f = format; *f;) {
        if (*f != '%') {
            text += *f++;
            continue;
        }
        if (f[1] == '%') {
            text += '%';
            f += 2;
            continue;
        }
        int precision;
        char conv = takeConversion(f, &precision);
        if (n >= count)
            return false;
        const ApiValue& v = values[n++];
        if (conv == 'd')
            text += std::to_string(v.i);
        else if (conv == 'f')
            text += formatFixed(v.f, precision < 0 ? 6 : precision);
        else if (conv == 'g')
            text += formatG(v.f);
        else if (conv == 's')
            text += v.s;
        else
            return false;
    }
    // cap counts the terminator: the 7-character text "1,2.500" needs a cap of at least 8.
    if (text.size() + 1 > cap)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace sonarith
