#include "sonarith/errcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The values are the system's own (written out here, not taken from the
// header), so a renumbering shows.
TEST(ErrCode, ValuesAndShortNames) {
    struct Case {
        int constant;
        int value;
        const char* name;
    } cases[] = {
        {ERR_OK, 0, "OK"},
        {ERR_FAIL, -1, "FAIL"},
        {ERR_NOT_CONNECTED, -2, "NOT_CONNECTED"},
        {ERR_EMPTY, -4, "EMPTY"},
        {ERR_UNSUPPORTED, -5, "UNSUPPORTED"},
        {ERR_RANGE, -6, "RANGE"},
        {ERR_NOT_ALLOWED, -7, "NOT_ALLOWED"},
        {ERR_FORMAT, -8, "FORMAT"},
        {ERR_TIMEOUT, -10, "TIMEOUT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.value) << c.name;
        EXPECT_EQ(std::string(err_code_name(c.value)), c.name);
    }
    // The application's own codes and device status bytes have no name here.
    for (int other : {-3, -9, -11, -14, 1, 127, -128})
        EXPECT_EQ(std::string(err_code_name(other)), "?") << other;
}

}  // namespace
