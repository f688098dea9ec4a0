/*
 * Heap text that grows on demand, in-place cutting of lines and fields, and number reading and
 * writing through charconv, so no locale ever enters. appendText sizes the text with strlen and
 * grows it through growText, which reallocates only when the need exceeds the capacity. nextLine
 * and splitFields write NULs into the caller's buffer and hand back pointers into it.
 */
#include "sonarith/internal/text.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "sonarith/internal/alloc.h"

namespace sonarith {

bool growText(char** text, int* capacity, size_t need) {
    if (need <= static_cast<size_t>(*capacity))
        return true;
    // Reallocates to exactly need bytes with no spare room, so a run of appends reallocates on
    // each one.
    char* grown = static_cast<char*>(zrealloc(*text, need));
    if (!grown)
        return false;
    *text = grown;
    *capacity = static_cast<int>(need);
    return true;
}

bool appendText(char** text, int* capacity, const char* add, size_t length, bool newline) {
    // The heap text must be NUL-terminated; appending starts at its first NUL. Example: "ab" plus
    // "cd" with a newline gives used 2, end 5, need 6; '\n' lands at 4 and the NUL at 5.
    size_t used = *text ? std::strlen(*text) : 0;
    size_t end = used + length + (newline ? 1 : 0);
    if (!growText(text, capacity, end + 1))
        return false;
    std::memcpy(*text + used, add, length);
    if (newline)
        (*text)[end - 1] = '\n';
    (*text)[end] = '\0';
    return true;
}

namespace {

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

// The blanks before a number, whatever the locale's isspace would add.
const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

}  // namespace

char* nextLine(char** position) {
    if (!position || !*position)
        return nullptr;
    char* p = *position;
    while (isBreak(*p))
        ++p;
    if (!*p) {
        *position = p;
        return nullptr;
    }
    char* line = p;
    while (*p && !isBreak(*p))
        ++p;
    // The NUL overwrites the first break, and the rest of that run is skipped, so the next call
    // starts on text.
    if (*p) {
        *p++ = '\0';
        while (isBreak(*p))
            ++p;
    }
    *position = p;
    return line;
}

int splitFields(char* text, const char* seps, char** fields, int max) {
    int n = 0;
    char* p = text;
    while (*p) {
        // "a,,b" with seps "," gives two fields, "a" and "b".
        while (*p && std::strchr(seps, *p))
            ++p;
        if (!*p)
            break;
        char* start = p;
        while (*p && !std::strchr(seps, *p))
            ++p;
        if (n < max)
            fields[n++] = start;
        if (*p)
            *p++ = '\0';
        // Once max fields are stored it stops; the rest of the text stays uncut.
        if (n >= max)
            break;
    }
    return n;
}

int wordToInt(const char* word) {
    if (!word)
        return 0;
    const char* p = skipBlanks(word);
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    // Unsigned, so that a second sign is no number, as with strtol.
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), magnitude);
    if (end == p)
        return 0;
    // A negative number may reach INT_MAX + 1, so "-2147483648" yields INT_MIN through the long
    // long negation.
    const unsigned long long limit = static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0);
    if (ec != std::errc() || magnitude > limit)
        return negative ? INT_MIN : INT_MAX;
    return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
}

float wordToFloat(const char* word) {
    if (!word)
        return 0;
    const char* p = skipBlanks(word);
    bool negative = false;
    // The sign is taken here because from_chars for float accepts no '+'.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    float value = 0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
    if (end == p || ec != std::errc())
        return 0;
    return negative ? -value : value;
}

std::string formatFixed(double value, int precision) {
    char buf[64];
    // to_chars fails only when 64 bytes are too few, as for 1e300 in fixed notation, which then
    // gives "0".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (ec != std::errc())
        return "0";
    return std::string(buf, end);
}

std::string formatG(double value) {
    char buf[64];
    // General notation with precision 6 matches printf's "%g".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    if (ec != std::errc())
        return "0";
    return std::string(buf, end);
}

}  // namespace sonarith
