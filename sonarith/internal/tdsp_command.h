// Number conversions of the device's text commands, shared by the files of the
// product API. Not a public interface.
#ifndef SONARITH_INTERNAL_TDSP_COMMAND_H
#define SONARITH_INTERNAL_TDSP_COMMAND_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <string>

namespace tdsp {

// Leading decimal digits after blanks and a sign, 0 when there are none; a
// number beyond the int range is held at its end. Independent of the locale.
int textToInt(const char* text);
// Leading decimal number, 0 when there is none; always "." as decimal point.
float textToFloat(const char* text);

}  // namespace tdsp

#endif
