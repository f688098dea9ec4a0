/*
 * Checks the parameter-format table row by row against an expected copy: class and argument type,
 * print and scan formats, and value count. Sample values are printed through each row's format and
 * scanned back, then applied to a record of int and float slots. A value that does not convert,
 * placed in each position in turn, must stop the scan exactly there and leave the record
 * unchanged. Further tests cover scanner and formatter edges, the logged message for a missing
 * row, and how number words are read.
 */
#include "sonarith/internal/api_fmt.h"

#include <climits>
#include <cmath>
#include <limits>
#include <regex>

#include "../graph_fixtures.h"
#include "../log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/text.h"

namespace {

// A null print marks a row that has no print format, no scan format and a count of -1.
struct Row {
    const char* type;
    int argtype;
    const char* print;
};

// The parameter-format table as the device protocol fixes it.
const Row kExpected[] = {
    {"SUBFLOW", 0, "%d"},
    {"SUBFLOW", 1, "%d,%d"},
    {"CPU", 0, "%d,%d"},
    {"CPU", 1, "%d,%d"},
    {"INPUT", 0, "%d,%d"},
    {"OUTPUT", 0, "%d,%d"},
    {"DELAY", 0, "%d,%.6f,%.3f"},
    {"NLP", 0, "%d,%d"},
    {"GAIN", 0, "%d,%.2f,%d,%d,%.1f,%.1f"},
    {"NOISEGATE", 0, "%d,%.1f,%.4f,%.4f,%.4f"},
    {"SIL_CHECK", 0, "%d,%.1f,%.4f,%.4f,%.4f"},
    {"RMS-LEVEL", 0, "%d,%.4f"},
    {"RMS-LEVEL", 1, "%.1f"},
    {"PEAK-LEVEL", 0, "%d,%.4f,%.4f"},
    {"PEAK-LEVEL", 1, "%.1f"},
    {"XOVER", 0, "%d,%d,%.1f,%d,%d"},
    {"COMPR", 0, "%d,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f"},
    {"COMPR", 1, "%.1f,%.1f"},
    {"COMPAND", 0, "%d,%.4f,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f,%.1f,%.1f"},
    {"COMPAND", 1, "%.1f,%.1f"},
    {"AGC", 0, "%d,%.4f,%.4f,%.4f,%.1f,%.1f,%.1f,%.1f,%.1f"},
    {"AGC", 1, "%.1f,%.1f"},
    {"LIMITER", 0, "%d,%.4f,%.4f,%.4f"},
    {"PEQ", 0, "%d,%d"},
    {"PEQ", 1, "%d,%d,%d,%.2f,%.3f,%.1f"},
    {"PEQ", 2, "%d,%d,%d,%.2f,%.3f,%.1f"},
    {"GEQ", 0, "%d,%d "},
    {"GEQ", 1, "%d,%.1f,%.3f"},
    {"DEQ", 0, "%d,%d"},
    {"DEQ", 1, "%d,%d,%.4f,%.4f,%.4f,%.1f,%.1f"},
    {"DEQ", 2, "%d,%d,%.3f,%.1f"},
    {"DEQ", 3, "%d,%d,%d,%.3f,%.1f,%.2f"},
    {"LDEQ", 0, "%d,%d,%d,%.4f,%.4f,%.1f"},
    {"LDEQ", 1, "%d,%d,%d,%.1f,%.1f"},
    {"LDEQ", 2, "%d,%d,%d,%d,%.2f,%.3f,%.1f"},
    {"FIR", 0, "%d,%s"},
    {"FIR", 1, "%s"},
    {"MIXER", 0, "%d"},
    {"MIXER", 1, "%d,%d,%.3f,%d"},
    {"AUTOMIX", 0, "%d,%.4f,%.4f"},
    {"AUTOMIX", 1, "%d,%d"},
    {"DIFFUSION", 0, "%d,%d,%.3f"},
    {"DIFFUSION", 1, "%d,%d,%.4f,%.2f,%.2f,%.2f"},
    {"DELAYCOMB", 0, "%d,%d,%.3f"},
    {"DELAYCOMB", 1, "%d,%d,%.4f,%.2f,%.2f,%.2f"},
    {"MTDELAY", 0, "%d,%f,%d,%.4f,%.2f,%.2f"},
    {"MTDELAY", 1, "%d,%.4f,%.2f"},
    {"MTDELAY", 2, "%d,%d,%.1f,%.3f,%.2f"},
    {"MTDELAY", 3, "%d,%d,%.1f,%.3f"},
    {"ALLPASS", 0, "%d,%.3f,%.4f,%.2f,%.4f,%.2f,%.4f,%.2f"},
    {"REVERBDIFS", 0, "%d,%.3f,%d,%.2f"},
    {"REVERBDIFS", 1, "%d,%d,%d,%.2f,%d,%.2f,%.4f,%.2f,%.4f,%.2f,%.4f,%.2f"},
    {"REVERBDIFS", 2, "%d,%d,%.1f,%.3f,%.2f"},
    {"REVERBDIFS", 3, "%d,%d,%.1f,%.3f"},
    {"FSHIFT", 0, "%d,%.1f"},
    {"CLASSIFY", 0, "%d,%d,%d,%.3f"},
    {"CLASSIFY", 1, "%d"},
    {"VBASS", 0, "%d,%.1f,%.1f,%.1f,%d"},
    {"REVERB", 0, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d"},
    {"MATRIX", 0, "%d,%d"},
    {"MATRIX", 1, "%d,%d,%.2f"},
    {"MATRIX", 2, "%d,%d,%d,%.2f"},
    {"MATRIX", 3, nullptr},
    {"PITCH", 0, "%d,%d,%.2f"},
    {"CENTRAL", 0, "%d,%d,%d,%d"},
    {"SURROUND", 0, "%d,%d,%d"},
    {"SURROUND_SG1", 0, "%d,%d,%d,%d,%d"},
    {"SURROUND_SG1", 1, "%d,%d,%d,%d,%.2f,%.3f,%.1f"},
    {"SURROUND_SG1", 2, "%d,%d"},
    {"SWITCH", 0, "%d,%d"},
    {"SURROUND_QO", 0, "%d,%d,%d,%d,%d,%d,%d,%d"},
    {"SURROUND_QO", 1, "%d,%d,%d,%d,%.2f,%.3f,%.1f"},
};

// Collects the conversion letters in order, skipping flags and precision. For example,
// "%d,%.2f,%s" gives d, f, s.
std::vector<char> conversions(const char* format) {
    std::vector<char> out;
    for (const char* p = format; *p; ++p)
        if (*p == '%') {
            while (*p && !std::isalpha(static_cast<unsigned char>(*p)))
                ++p;
            out.push_back(*p);
        }
    return out;
}

// Splits at every comma and keeps empty parts: "a,,b" gives a, "" and b, and an empty text gives
// one empty part.
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(',', start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

TEST(ApiFmtTable, EveryRowPrintsScansAndRefuses) {
    int rows = 0;
    const tApiFmt* table = am_api_fmt_table(&rows);
    // 72 rows are followed by a terminator row whose classtype is -1.
    ASSERT_EQ(rows, 72);
    ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], 72u);
    EXPECT_EQ(table[72].classtype, -1);

    for (int r = 0; r < rows; ++r) {
        const Row& want = kExpected[r];
        const tApiFmt& row = table[r];
        SCOPED_TRACE(std::string(want.type) + " " + std::to_string(want.argtype));
        EXPECT_EQ(row.classtype, node_str2type(want.type));
        EXPECT_EQ(row.argtype, want.argtype);
        // Lookup must return this very row, so an earlier row with the same class and argument
        // type would fail here.
        EXPECT_EQ(am_api_fmt_find(row.classtype, row.argtype), &row);
        if (!want.print) {
            EXPECT_EQ(row.print_fmt, nullptr);
            EXPECT_EQ(row.scan_fmt, nullptr);
            EXPECT_EQ(row.count, -1);
            continue;
        }
        ASSERT_NE(row.print_fmt, nullptr);
        EXPECT_STREQ(row.print_fmt, want.print);
        // The scan format is the print format with precisions dropped: "%d,%.6f,%.3f" becomes
        // "%d,%f,%f". A bare %f, as in MTDELAY's first row, stays as it is.
        const std::string scan = std::regex_replace(want.print, std::regex("%\\.[0-9]+f"), "%f");
        EXPECT_EQ(row.scan_fmt, scan);
        const std::vector<char> convs = conversions(want.print);
        const bool surround = row.classtype == NODE_SURROUND;
        // SURROUND's row must report 4 values even though its format has three conversions.
        EXPECT_EQ(row.count, surround ? 4 : static_cast<int>(convs.size()));

        // A record printed and scanned back: values chosen exact at every precision.
        sonarith::ApiValue values[sonarith::kMaxApiValues];
        for (size_t i = 0; i < convs.size(); ++i) {
            values[i].conv = convs[i];
            // Ints run -3, 4, 11, and so on. Floats run -2.5, -1.5, -0.5, 0.5, and so on; these
            // are halves, exact in binary and printed without rounding at any precision of one or
            // more digits.
            values[i].i = -3 + static_cast<int>(i) * 7;
            values[i].f = -2.5f + static_cast<float>(i);
            values[i].s = "coef" + std::to_string(i);
        }
        char text[256];
        ASSERT_TRUE(
            sonarith::printValues(row.print_fmt, values, static_cast<int>(convs.size()), text, sizeof text));
        if (r == 0) {
            // Row 0 is SUBFLOW with "%d", so its one value -3 prints as "-3".
            EXPECT_STREQ(text, "-3");
        }
        sonarith::ApiValue back[sonarith::kMaxApiValues];
        ASSERT_EQ(sonarith::scanValues(row.scan_fmt, text, back, sonarith::kMaxApiValues),
                  static_cast<int>(convs.size()));
        for (size_t i = 0; i < convs.size(); ++i) {
            if (convs[i] == 'd')
                EXPECT_EQ(back[i].i, values[i].i);
            else if (convs[i] == 'f')
                EXPECT_EQ(back[i].f, values[i].f);
            else
                EXPECT_EQ(back[i].s, values[i].s);
        }
        // SURROUND skips the record checks because its count differs from its conversions.
        if (surround)
            continue;

        // Through the op 4 core: a record of int/float slots, one per value.
        bool hasText = std::count(convs.begin(), convs.end(), 's') > 0;
        std::vector<sonarith::RecordField> fields;
        for (size_t i = 0; i < convs.size(); ++i)
            fields.push_back({convs[i] == 'd' ? sonarith::kFieldInt : sonarith::kFieldFloat, 4 * i});
        int32_t record[16] = {};
        if (!hasText) {
            ASSERT_EQ(sonarith::applyFields(record, row.classtype, row.argtype, text, fields.data(),
                                            static_cast<int>(fields.size())),
                      0);
            for (size_t i = 0; i < convs.size(); ++i) {
                if (convs[i] == 'd') {
                    EXPECT_EQ(record[i], values[i].i);
                } else {
                    float f;
                    std::memcpy(&f, &record[i], sizeof f);
                    EXPECT_EQ(f, values[i].f);
                }
            }
        }

        // One value that does not convert, in every position.
        for (size_t bad = 0; bad < convs.size(); ++bad) {
            // The bad value is "x" for a number and empty for a string. The scan must return
            // exactly bad, the number of values before it.
            std::vector<std::string> parts = splitComma(text);
            parts[bad] = convs[bad] == 's' ? "" : "x";
            std::string broken;
            for (size_t i = 0; i < parts.size(); ++i)
                broken += (i ? "," : "") + parts[i];
            SCOPED_TRACE(broken);
            EXPECT_EQ(sonarith::scanValues(row.scan_fmt, broken.c_str(), back, sonarith::kMaxApiValues),
                      static_cast<int>(bad));
            if (hasText)
                continue;
            // record still holds the good values applied above. A failing apply must return -1 and
            // change none of them.
            int32_t before[16];
            std::memcpy(before, record, sizeof before);
            EXPECT_EQ(sonarith::applyFields(record, row.classtype, row.argtype, broken.c_str(), fields.data(),
                                            static_cast<int>(fields.size())),
                      -1);
            EXPECT_EQ(std::memcmp(before, record, sizeof before), 0);
        }
    }
}

TEST(ApiFmtTable, ScannerEdges) {
    sonarith::ApiValue v[4];
    // More values than the row's count: only the first ones are taken.
    EXPECT_EQ(sonarith::scanValues("%d,%d,%d", "1,2,3,4", v, 4), 3);
    // Leading blanks and exponents are accepted: " -0.5e1" reads as -5.
    EXPECT_EQ(sonarith::scanValues("%d,%f", " 7, -0.5e1", v, 4), 2);
    EXPECT_EQ(v[0].i, 7);
    EXPECT_EQ(v[1].f, -5.0f);
    // 99999999999 does not fit an int, so the scan stops after the first value.
    EXPECT_EQ(sonarith::scanValues("%d,%d", "+4,99999999999", v, 4), 1);
    EXPECT_EQ(v[0].i, 4);
    EXPECT_EQ(sonarith::scanValues("%d", "-2147483648", v, 4), 1);
    EXPECT_EQ(v[0].i, -2147483647 - 1);
    // A trailing space in the format needs no matching input, so "1,2" still yields 2.
    EXPECT_EQ(sonarith::scanValues("%d,%d ", "1,2", v, 4), 2);
    char out[8];
    sonarith::ApiValue big[1];
    big[0].conv = 'f';
    big[0].f = 123456.0f;
    // "123456.000" needs 11 bytes with its terminator, more than out's 8, so printing fails.
    EXPECT_FALSE(sonarith::printValues("%.3f", big, 1, out, sizeof out));
    // formatG output matches %g style: 1e-7 prints as "1e-07".
    EXPECT_EQ(sonarith::formatG(0.005f), "0.005");
    EXPECT_EQ(sonarith::formatG(-90), "-90");
    EXPECT_EQ(sonarith::formatG(20000), "20000");
    EXPECT_EQ(sonarith::formatG(1e-7), "1e-07");
    EXPECT_EQ(sonarith::formatFixed(0.0005f, 6), "0.000500");
}

// INPUT has only an argtype 0 row, so (INPUT, 1) finds none. applyFields fails, sets missing, logs
// the pair (shown as [4-1]) and leaves the record as it was. Resetting the log before and after
// keeps this test's output apart from others.
TEST(ApiFmtTable, MissingRowIsLogged) {
    rvk_log_reset();
    testlog::LogCapture console;
    int32_t record[2] = {5, 6};
    const sonarith::RecordField fields[] = {{sonarith::kFieldInt, 0}, {sonarith::kFieldInt, 4}};
    bool missing = false;
    EXPECT_EQ(sonarith::applyFields(record, NODE_INPUT, 1, "1,2", fields, 2, &missing), ERR_FAIL);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(console.contains("can not find api, or set fun is null, [classtype-argtype]:[4-1]"));
    EXPECT_EQ(record[0], 5);
    rvk_log_reset();
}

}  // namespace

// The number words of parameter lines and device replies, read the same under
// any locale (the program runs a second time under one with a decimal comma).
TEST(NumberWords, EdgesOfIntAndFloat) {
    // In each case, wordToInt reads a leading decimal integer and saturates at INT_MIN or INT_MAX.
    // wordToFloat gives 0 for words beyond the float range, for example "1e999".
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* word;
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        {"", 0, 0.0f},
        {" \t\r\n\f\v", 0, 0.0f},
        {"12", 12, 12.0f},
        {" \t\r\n\f\v-12abc", -12, -12.0f},
        {"+5", 5, 5.0f},
        {"12 ", 12, 12.0f},
        {"- 5", 0, 0.0f},
        {"+-5", 0, -5.0f},  // the float reader takes a second minus after a plus
        {"--5", 0, 5.0f},
        {"-+5", 0, 0.0f},
        {"1e3", 1, 1000.0f},
        {"0x10", 0, 0.0f},
        {"1,5", 1, 1.0f},  // never the locale's decimal comma
        {".5", 0, 0.5f},
        {"5.", 5, 5.0f},
        {"abc", 0, 0.0f},
        {"\xa0"
         "5",
         0, 0.0f},  // only ASCII blanks are skipped
        {"2147483647", INT_MAX, 2147483647.0f},
        {"2147483648", INT_MAX, 2147483648.0f},
        {"-2147483648", INT_MIN, -2147483648.0f},
        {"-2147483649", INT_MIN, -2147483649.0f},
        {"99999999999999999999", INT_MAX, 1e20f},
        {"-99999999999999999999", INT_MIN, -1e20f},
        {"inf", 0, inf},
        {"-inf", 0, -inf},
        {"1e999", 1, 0.0f},  // beyond the float range: no number
        {"-1e999", -1, 0.0f},
        {"-1e-50", -1, 0.0f},
    };
    // The signbit check is needed because -0.0 equals 0.0. "-1e-50", for example, must come back
    // as +0.0, not -0.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\"");
        EXPECT_EQ(sonarith::wordToInt(c.word), c.asInt);
        const float f = sonarith::wordToFloat(c.word);
        EXPECT_EQ(f, c.asFloat);
        EXPECT_EQ(std::signbit(f), std::signbit(c.asFloat));
    }
    // NaN never equals itself, so it is checked with isnan. A null word reads as 0 for both
    // readers.
    EXPECT_TRUE(std::isnan(sonarith::wordToFloat("nan")));
    EXPECT_EQ(sonarith::wordToInt(nullptr), 0);
    EXPECT_EQ(sonarith::wordToFloat(nullptr), 0.0f);
}
