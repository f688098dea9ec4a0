/*
 * Maps each tErrCode constant to its short trace name by a linear search of a fixed table; any
 * value not in the table, such as -3, yields the static text "?".
 */
#include "sonarith/errcode.h"

namespace {

struct Name {
    int code;
    const char* name;
};

constexpr Name kNames[] = {
    {ERR_OK, "OK"},
    {ERR_FAIL, "FAIL"},
    {ERR_NOT_CONNECTED, "NOT_CONNECTED"},
    {ERR_EMPTY, "EMPTY"},
    {ERR_UNSUPPORTED, "UNSUPPORTED"},
    {ERR_RANGE, "RANGE"},
    {ERR_NOT_ALLOWED, "NOT_ALLOWED"},
    {ERR_FORMAT, "FORMAT"},
    {ERR_TIMEOUT, "TIMEOUT"},
};

}  // namespace

extern "C" const char* err_code_name(int code) {
    for (const Name& n : kNames)
        if (n.code == code)
            return n.name;
    return "?";
}
