// Text helpers below every layer that writes or splits text: the growable heap
// text of the flow and parameter writers, the in-place field splitter and the
// locale-free number texts.
#ifndef SONARITH_INTERNAL_TEXT_H
#define SONARITH_INTERNAL_TEXT_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <cstddef>
#include <string>

namespace sonarith {

// Grows the heap text *text of *capacity bytes to hold need bytes; false when
// it cannot, the text then being kept as it was.
bool growText(char** text, int* capacity, size_t need);
// Appends length bytes of add, and a line break when newline, to the heap text
// (null counts as empty); false when it cannot grow, the text being kept.
bool appendText(char** text, int* capacity, const char* add, size_t length, bool newline);
inline bool appendText(char** text, int* capacity, const std::string& add) {
    return appendText(text, capacity, add.data(), add.size(), false);
}

// Cuts the next line from *position: a line ends at CR or LF and a run of them
// is one break. Returns null at the end of the text.
char* nextLine(char** position);

// Splits text in place at any of seps; a run of separators is one break.
// Stores at most max fields and returns how many it stored.
int splitFields(char* text, const char* seps, char** fields, int max);

// Leading base-10 digits after ASCII blanks and one sign, 0 when there are
// none (null too); a number beyond the int range is held at its end. The rest
// of the text is ignored: "12abc" is 12, "1e3" 1, "0x10" 0.
int wordToInt(const char* word);
// Leading decimal number ("." always the point, an exponent, "inf", "nan")
// after ASCII blanks and a sign, 0 when there is none or it is beyond the
// float range; the rest of the text is ignored.
float wordToFloat(const char* word);

// printf-style numbers without locale: "%g" and "%.<prec>f".
std::string formatG(double value);
std::string formatFixed(double value, int precision);

}  // namespace sonarith

#endif
