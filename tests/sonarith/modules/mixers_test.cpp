// MIXER, AUTOMIX and MATRIX: head and item lines, size and item texts, the
// per-cell send and the per-column read-back through the simulated processor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_mix_dyn.h"

namespace {

using modtest::DeviceText;

// Each accessor casts the module's record pointer to one record type, so it is only meaningful on
// a node of the matching type.
class Mixers : public modtest::ModuleTest {
protected:
    static tMixerParam* mixer(tFlowNode* n) { return static_cast<tMixerParam*>(n->module.param); }
    static tAutomixParam* automix(tFlowNode* n) { return static_cast<tAutomixParam*>(n->module.param); }
    static tMatrixParam* matrix(tFlowNode* n) { return static_cast<tMatrixParam*>(n->module.param); }
};

// A quarter value as "%.2f" prints it.
std::string quarters(int q) {
    // The index is q % 4 and the whole part is q / 4, so q = 5 gives "1" + "." + "25" = "1.25",
    // the same text "%.2f" prints for 1.25. This only holds for q of 0 or more.
    static const char* const kFraction[] = {"00", "25", "50", "75"};
    return std::to_string(q / 4) + "." + kFraction[q % 4];
}

// Three records as parameter lines, and the texts op 8 sends for them.
struct Example {
    const char* type;
    const char* name;
    // The text must be exactly what the node writes back, because the tests compare the
    // regenerated lines with it character for character.
    const char* lines;
    // These are listed in the order the sync sends them: the head text first, then one text per
    // item, or for a matrix one text per cell, column by column.
    std::vector<DeviceText> texts;
};

// In the MATRIX example, "matrix 3 2" means 3 columns and 2 rows. "matrix 0 1 0 0.5" holds row 0's
// gain for each column, and "matrix 0 EN 1 1 0" holds row 0's enables. So the cell at column 2,
// row 0 has enable 0 and gain 0.5, and it is sent as "2,0,0,0.50".
const Example kExamples[] = {
    {"MIXER",
     "out_mix",
     "out_mix 3\nout_mix 0 ON 0.167 0\nout_mix 1 OFF 0.25 2\nout_mix 2 ON 1 0\n",
     {{"out_mix", 0, "3"},
      {"out_mix", 1, "0,1,0.167,0"},
      {"out_mix", 1, "1,0,0.250,2"},
      {"out_mix", 1, "2,1,1.000,0"}}},
    {"AUTOMIX",
     "amix",
     "amix 3 0.002 0.05\namix 0 ON\namix 1 OFF\namix 2 ON\n",
     {{"amix", 0, "3,0.0020,0.0500"}, {"amix", 1, "0,1"}, {"amix", 1, "1,0"}, {"amix", 1, "2,1"}}},
    {"MATRIX",
     "matrix",
     "matrix 3 2\nmatrix 0 1 0 0.5\nmatrix 1 0 1 0\nmatrix 0 EN 1 1 0\nmatrix 1 EN 0 1 1\n",
     {{"matrix", 0, "3,2"},
      {"matrix", 2, "0,0,1,1.00"},
      {"matrix", 2, "0,1,0,0.00"},
      {"matrix", 2, "1,0,1,0.00"},
      {"matrix", 2, "1,1,1,1.00"},
      {"matrix", 2, "2,0,0,0.50"},
      {"matrix", 2, "2,1,1,0.00"}}},
    // One column: its gain lines have three words, as a head line has.
    {"MATRIX",
     "m1",
     "m1 1 2\nm1 0 0.5\nm1 1 0.25\nm1 0 EN 0\nm1 1 EN 1\n",
     {{"m1", 0, "1,2"}, {"m1", 2, "0,0,0,0.50"}, {"m1", 2, "0,1,1,0.25"}}},
};

TEST_F(Mixers, LinesRoundTripAndSetTheNodeChannels) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.lines);
        // All nodes stay in the flow after each pass. The checks after the loop look them up again
        // by name.
        tFlowNode* node = add(e.type, e.name);
        ASSERT_NE(node, nullptr);
        // loadParams parses the lines for the whole flow. The node whose name opens each line
        // receives them.
        ASSERT_EQ(loadParams(e.lines), 0) << log();
        EXPECT_EQ(paramLines(node), e.lines);
        // A size text brings back defaults; the same lines restore the record.
        const std::string type = e.type;
        // The size text's form depends on the type: a MATRIX takes "cols,rows", an AUTOMIX takes
        // "count,p1,p2", and a MIXER takes only "count". A size of 4 differs from each example's
        // 3, or 1 for "m1", so the record is rebuilt with defaults.
        ASSERT_EQ(set(node, 0, type == "MATRIX" ? "4,4" : type == "AUTOMIX" ? "4,0.1,0.2" : "4"), 0);
        ASSERT_NE(paramLines(node), e.lines);
        // Reloading the same lines has to undo the size change, which shows that the lines alone
        // describe the whole record.
        ASSERT_EQ(loadParams(e.lines), 0);
        EXPECT_EQ(paramLines(node), e.lines);
    }
    tFlowNode* mix = flow_get_node_byName(flow_, nullptr, "out_mix");
    EXPECT_EQ(mix->in_channels, 3);
    EXPECT_EQ(mix->out_channels, 1);
    EXPECT_FLOAT_EQ(mixer(mix)->in[0].gain, 0.167f);
    EXPECT_EQ(mixer(mix)->in[1].aux, 2);
    tFlowNode* m = flow_get_node_byName(flow_, nullptr, "matrix");
    EXPECT_EQ(m->in_channels, 3);
    EXPECT_EQ(m->out_channels, 2);
    // Cells are stored at c + r * cols. 2 + 0 * 3 is column 2, row 0, which the line "matrix 0 1 0
    // 0.5" set to 0.5.
    EXPECT_FLOAT_EQ(matrix(m)->gains[2 + 0 * 3], 0.5f);
    // Index 0 + 1 * 3 is column 0, row 1. "matrix 1 EN 0 1 1" gives it 0.
    EXPECT_EQ(matrix(m)->enables[0 + 1 * 3], 0);
}

TEST_F(Mixers, DeviceTextsRoundTrip) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.lines);
        tFlowNode* node = add(e.type, e.name);
        ASSERT_EQ(loadParams(e.lines), 0);
        // Clearing first means that only the texts of this sync are compared.
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(sets(), e.texts);

        std::string second = std::string(e.name) + "_b";
        // The copy gets its record only from the texts the first node sent. If sending those texts
        // back rebuilds the same record, then set and sync are inverses.
        tFlowNode* copy = add(e.type, second.c_str());
        for (const DeviceText& t : e.texts)
            ASSERT_EQ(set(copy, t.argtype, t.text.c_str()), 0) << t;
        clearTexts();
        // The sync goes out under the first node's name, so the names in the captured texts match
        // the expected list.
        ASSERT_EQ(sync(copy, e.name), 0);
        EXPECT_EQ(sets(), e.texts);
    }
}

TEST_F(Mixers, MatrixCellOfASubflowNode) {
    tFlowNode* cpu = add("CPU", "CPU_0");
    tFlowNode* node = add("MATRIX", "MATRIX_1", cpu);
    ASSERT_NE(node, nullptr);
    // Eight columns and six rows. The defaults put 1 on the diagonal and 0 elsewhere, with every
    // enable at 1, as the first two payloads show.
    ASSERT_EQ(set(node, 0, "8,6"), 0);
    // Column 2, row 1 is stored at 2 + 1 * 8 = 10.
    ASSERT_EQ(set(node, 2, "2,1,1,0.5"), 0);
    EXPECT_EQ(matrix(node)->enables[10], 1);
    EXPECT_FLOAT_EQ(matrix(node)->gains[10], 0.5f);
    clearTexts();
    // A node inside a subflow is addressed on the device by its parent's name, a colon, and its
    // own name.
    ASSERT_EQ(sync(node, "CPU_0:MATRIX_1"), 0);
    auto payloads = setPayloads();
    // One head text plus 8 * 6 = 48 cell texts makes 49.
    ASSERT_EQ(payloads.size(), 49u);
    EXPECT_EQ(payloads[0], "CPU_0:MATRIX_1,0,8,6");
    EXPECT_EQ(payloads[1], "CPU_0:MATRIX_1,2,0,0,1,1.00");
    EXPECT_EQ(payloads[2], "CPU_0:MATRIX_1,2,0,1,1,0.00");
    // After the head, the texts run column by column. Column 2, row 1 is at 1 + 2 * 6 + 1 = 14.
    EXPECT_EQ(payloads[1 + 2 * 6 + 1], "CPU_0:MATRIX_1,2,2,1,1,0.50");
}

TEST_F(Mixers, TwelveByTenSendsOneTextPerCellColumnByColumn) {
    tFlowNode* node = add("MATRIX", "MATRIX_1");
    ASSERT_EQ(set(node, 0, "12,10"), 0);
    tMatrixParam* p = matrix(node);
    ASSERT_EQ(p->cols, 12);
    ASSERT_EQ(p->rows, 10);
    // Edited in place, as the product API does.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c) {
            // The gains are multiples of a quarter, so quarters() can predict each printed value,
            // and the enables alternate with the parity of c + r.
            p->gains[c + r * 12] = static_cast<float>(c + r) / 4;
            p->enables[c + r * 12] = (c + r) % 2;
        }
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    auto payloads = setPayloads();
    // 1 head text plus 12 * 10 cells makes 121.
    ASSERT_EQ(payloads.size(), 121u);
    EXPECT_EQ(payloads[0], "MATRIX_1,0,12,10");
    EXPECT_EQ(payloads[1], "MATRIX_1,2,0,0,0,0.00");
    EXPECT_EQ(payloads[2], "MATRIX_1,2,0,1,1,0.25");
    // Index 11 is 1 + 1 * 10 + 0, so column 1, row 0: the gain is (1 + 0) / 4 = 0.25 and the
    // enable is 1 % 2 = 1.
    EXPECT_EQ(payloads[11], "MATRIX_1,2,1,0,1,0.25");
    // The last cell is column 11, row 9: 20 / 4 = 5.00, and 20 % 2 = 0.
    EXPECT_EQ(payloads[120], "MATRIX_1,2,11,9,0,5.00");
    // k starts after the head text and advances with every row of every column, so it walks the
    // payloads in the order the sync sends them.
    int k = 1;
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 10; ++r, ++k)
            EXPECT_EQ(payloads[static_cast<size_t>(k)],
                      "MATRIX_1,2," + std::to_string(c) + "," + std::to_string(r) + "," +
                          std::to_string((c + r) % 2) + "," + quarters(c + r));
}

TEST_F(Mixers, ReadBackAsksTheHeadThenEveryItem) {
    struct Case {
        const char* type;
        const char* name;
        std::vector<DeviceText> device;  // what the device answers to each query
        const char* lines;               // the record afterwards
    };
    // A MATRIX reads back one text per column: the column, then an enable and a gain for each row.
    // For example, "0,1,1.00,0,0.00" gives column 0 row 0 enable 1, gain 1, and row 1 enable 0,
    // gain 0.
    const Case cases[] = {
        {"MIXER",
         "out_mix",
         {{"out_mix", 0, "3"},
          {"out_mix", 1, "0,1,0.167,0"},
          {"out_mix", 1, "1,0,0.250,2"},
          {"out_mix", 1, "2,1,1.000,0"}},
         "out_mix 3\nout_mix 0 ON 0.167 0\nout_mix 1 OFF 0.25 2\nout_mix 2 ON 1 0\n"},
        {"AUTOMIX",
         "amix",
         {{"amix", 0, "3,0.0020,0.0500"}, {"amix", 1, "0,1"}, {"amix", 1, "1,0"}, {"amix", 1, "2,1"}},
         "amix 3 0.002 0.05\namix 0 ON\namix 1 OFF\namix 2 ON\n"},
        {"MATRIX",
         "matrix",
         {{"matrix", 0, "3,2"},
          {"matrix", 3, "0,1,1.00,0,0.00"},
          {"matrix", 3, "1,1,0.00,1,1.00"},
          {"matrix", 3, "2,0,0.50,1,0.00"}},
         "matrix 3 2\nmatrix 0 1 0 0.5\nmatrix 1 0 1 0\nmatrix 0 EN 1 1 0\nmatrix 1 EN 0 1 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tFlowNode* node = add(c.type, c.name);
        // The device answers item i of a query with the i-th text of its argument type.
        setAnswer([&](const std::string&, int argtype, const std::string& asked, std::string& reply) {
            // The head query carries an empty text and maps to entry 0. An item query carries the
            // item number i and maps to entry i + 1, the item's own reply.
            int index = asked.empty() ? 0 : std::stoi(asked) + 1;
            // at() throws if the node asks for more items than the case lists, so extra queries
            // fail the test instead of reading past the end.
            reply = c.device.at(static_cast<size_t>(argtype == 0 ? 0 : index)).text;
            return 0;
        });
        clearTexts();
        ASSERT_EQ(syncup(node), 0);
        // The expected queries are the head with an empty text, then item i - 1 for each further
        // device entry, asked with that entry's argument type. A MATRIX asks with type 3, once per
        // column.
        std::vector<DeviceText> asked = {{c.name, 0, ""}};
        for (size_t i = 1; i < c.device.size(); ++i)
            asked.push_back({c.name, c.device[i].argtype, std::to_string(i - 1)});
        EXPECT_EQ(queries(), asked);
        EXPECT_EQ(paramLines(node), c.lines);
    }
}

TEST_F(Mixers, ReadBackEndsAtANegativeResultAndSkipsAPositiveStatus) {
    tFlowNode* node = add("MATRIX", "matrix");
    setAnswer([](const std::string&, int argtype, const std::string& asked, std::string& reply) {
        // A head of 3 columns by 2 rows resizes the record to the 3x2 defaults before any column
        // is asked.
        if (argtype == 0) {
            reply = "3,2";
            return 0;
        }
        // Column 1's query returns -3. The read-back stops there and passes -3 on, so column 2 is
        // never asked.
        if (asked == "1")
            return -3;
        reply = asked + ",0,0.25,0,0.75";
        return 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(node), -3);
    EXPECT_EQ(queries(),
              (std::vector<DeviceText>{{"matrix", 0, ""}, {"matrix", 3, "0"}, {"matrix", 3, "1"}}));
    // Column 0 took its reply: row 0 gain 0.25 and row 1 gain 0.75, with both enables 0. Columns 1
    // and 2 keep the defaults of the 3x2 resize, so the record keeps whatever was applied before
    // the failure.
    EXPECT_EQ(paramLines(node),
              "matrix 3 2\nmatrix 0 0.25 0 0\nmatrix 1 0.75 1 0\n"
              "matrix 0 EN 0 1 1\nmatrix 1 EN 0 1 1\n");

    // A status above 0 with a text: column 0 keeps what the head reply gave it.
    ASSERT_EQ(set(node, 0, "2,2"), 0);
    // The queued frame answers the head with status byte 0 and the text "3,2". Because the size
    // changes from 2x2, the record is reset to 3x2 defaults.
    device_.answerNextWith(6, wire::concat({sim::Bytes{0}, wire::bytes("3,2")}));
    // Column 0's answer has status 1. Its text is ignored, so the 9.00 gains never reach the
    // record and the read-back continues.
    device_.answerNextWith(6, wire::concat({sim::Bytes{1}, wire::bytes("0,0,9.00,0,9.00")}));
    // This answer covers the queries the two queued frames do not, which are the only ones the
    // handler records.
    setAnswer([](const std::string&, int, const std::string& asked, std::string& reply) {
        reply = asked + ",0,0.25,0,0.75";
        return 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(node), 0);
    // Only columns 1 and 2 reach the handler. The head and column 0 were answered by the queued
    // frames.
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"matrix", 3, "1"}, {"matrix", 3, "2"}}));
    EXPECT_EQ(paramLines(node),
              "matrix 3 2\nmatrix 0 1 0.25 0.25\nmatrix 1 0 0.75 0.75\n"
              "matrix 0 EN 1 0 0\nmatrix 1 EN 1 0 0\n");

    // A reply that does not fit the one-column form ends it with -1.
    setAnswer([](const std::string&, int argtype, const std::string&, std::string& reply) {
        // With 2 rows, the one-column form needs 1 + 2 * 2 = 5 fields. "0,1,0.5" has 3.
        reply = argtype == 0 ? "3,2" : "0,1,0.5";
        return 0;
    });
    EXPECT_EQ(syncup(node), ERR_FAIL);
}

TEST_F(Mixers, MalformedTextsLeaveTheRecord) {
    struct Case {
        const char* type;
        int argtype;
        const char* text;
        const char* log;  // a message that must appear, when given
    };
    // Among the cases: a count of 33 exceeds the 32 channels that other tests accept, and an item
    // index equal to the default count of 2 is out of range. Each argument type nobody handles
    // logs its class-type and argument-type pair.
    const Case cases[] = {
        {"MIXER", 0, "x", nullptr},
        {"MIXER", 0, "33", nullptr},
        {"MIXER", 0, "-1", nullptr},
        {"MIXER", 1, "0,1,0.5", nullptr},
        {"MIXER", 1, "2,1,0.5,0", nullptr},
        {"MIXER", 1, "-1,1,0.5,0", nullptr},
        {"MIXER", 2, "0", "[classtype-argtype]:[21-2]"},
        {"AUTOMIX", 0, "3,0.1", nullptr},
        {"AUTOMIX", 0, "40,0.1,0.2", nullptr},
        {"AUTOMIX", 1, "2,1", nullptr},
        {"AUTOMIX", 1, "0", nullptr},
        {"AUTOMIX", 2, "0,1", "[classtype-argtype]:[38-2]"},
        {"MATRIX", 0, "3", nullptr},
        {"MATRIX", 0, "33,2", "matrix size 33x2 out of range"},
        {"MATRIX", 0, "2,-1", "matrix size 2x-1 out of range"},
        {"MATRIX", 1, "2,0,0.5", nullptr},
        {"MATRIX", 1, "0,2,0.5", nullptr},
        {"MATRIX", 1, "0,-1,0.5", nullptr},
        {"MATRIX", 2, "0,0,1", nullptr},
        {"MATRIX", 2, "0,2,1,0.5", nullptr},
        {"MATRIX", 3, "0,1,0.5", "matrix oneline format not right\n\r"},
        {"MATRIX", 3, "", "matrix oneline format not right\n\r"},
        {"MATRIX", 3, "2,1,0.5,1,0.5", nullptr},
        {"MATRIX", 3, "0,1,x,1,0.5", nullptr},
        {"MATRIX", 4, "0,0", "[classtype-argtype]:[32-4]"},
    };
    // Each case adds its own node, so the counter gives each one a distinct name.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.argtype) + " " + c.text);
        tFlowNode* node = add(c.type, ("n" + std::to_string(i++)).c_str());
        // The record is captured before the text. A refused text has to leave it unchanged, not
        // partly applied.
        std::string before = paramLines(node);
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        if (c.log) {
            EXPECT_NE(log().find(c.log), std::string::npos) << log();
        }
    }
}

TEST_F(Mixers, RefusedLinesLeaveTheRecord) {
    struct Case {
        const char* type;
        const char* lines;
        const char* log;
    };
    // The refused forms are: an item line before any head line, an index at or past the count, a
    // wrong number of words, an enable word that is not EN, a size out of range, and a second head
    // line, even one that comes after item lines.
    const Case cases[] = {
        {"MIXER", "x 0 ON 0.5 0\n", "[am_mixer_param_init] param is not right\n\r\n\r"},
        {"MIXER", "x 2\nx 2 ON 0.5 0\n", "[am_mixer_param_init] param inID not right:2\n\r\n\r"},
        {"MIXER", "x 2\nx 0 ON\n", "[am_mixer_param_init] param num is not right\n\r\n\r"},
        {"MIXER", "x 33\n", "[am_mixer_param_init] param chan num not right:33"},
        {"MIXER", "x 2\nx 4\n", "[am_mixer_param_init] param head line repeated"},
        {"AUTOMIX", "x 0 ON\n", "[am_automixer_param_init] param is not right\n\r\n\r"},
        {"AUTOMIX", "x 2 0.1 0.2\nx 5 ON\n", "[am_automixer_param_init] param inID not right:5\n\r\n\r"},
        {"AUTOMIX", "x 2 0.1 0.2\nx 0 ON 1 2 3\n",
         "[am_automixer_param_init] param num is not right\n\r\n\r"},
        {"AUTOMIX", "x 2 0.1 0.2\nx 3 0.1 0.2\n", "[am_automixer_param_init] param head line repeated"},
        {"MATRIX", "x 0 1 0\n", "[am_matrix_param_init] param is not right\n\r\n\r"},
        {"MATRIX", "x 2\n", "[am_matrix_param_init] param num is not right\n\r\n\r"},
        {"MATRIX", "x 2 2\nx 2 1 1\n", "[am_matrix_param_init] param outID not right:2\n\r\n\r"},
        {"MATRIX", "x 2 2\nx -1 1 1\n", "[am_matrix_param_init] param outID not right:-1\n\r\n\r"},
        {"MATRIX", "x 2 2\nx 0 X 1 1\n", "[am_matrix_param_init] param enable format is not right\n\r\n\r"},
        {"MATRIX", "x 2 2\nx 0 1 1 1 1\n", "[am_matrix_param_init] param num is not right\n\r\n\r"},
        {"MATRIX", "x 33 2\n", "matrix size 33x2 out of range"},
        {"MATRIX", "x 2 2\nx 3 3\n", "[am_matrix_param_init] param head line repeated"},
        {"MATRIX", "x 2 2\nx 0 1 0\nx 1 0 1\nx 2 2\n", "[am_matrix_param_init] param head line repeated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Every case reuses the name "x", so the node is deleted at the end of each pass to free
        // the name.
        tFlowNode* node = add(c.type, "x");
        std::string before = paramLines(node);
        clearLog();
        EXPECT_EQ(loadParams(c.lines), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        EXPECT_NE(log().find(c.log), std::string::npos) << log();
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

TEST_F(Mixers, HeadLinesCreateZeroedItems) {
    tFlowNode* mix = add("MIXER", "out_mix");
    tFlowNode* amix = add("AUTOMIX", "amix");
    tFlowNode* m = add("MATRIX", "matrix");
    // A head line loaded from text creates items that are OFF with gain 0. MATRIX cells have gain
    // 0 but enable 1, which is unlike the defaults a size text gives.
    ASSERT_EQ(loadParams("out_mix 6\namix 3 0.1 0.2\nmatrix 2 3\n"), 0);
    EXPECT_EQ(paramLines(mix),
              "out_mix 6\nout_mix 0 OFF 0 0\nout_mix 1 OFF 0 0\nout_mix 2 OFF 0 0\n"
              "out_mix 3 OFF 0 0\nout_mix 4 OFF 0 0\nout_mix 5 OFF 0 0\n");
    EXPECT_EQ(mix->in_channels, 6);
    EXPECT_EQ(paramLines(amix), "amix 3 0.1 0.2\namix 0 OFF\namix 1 OFF\namix 2 OFF\n");
    EXPECT_EQ(paramLines(m),
              "matrix 2 3\nmatrix 0 0 0\nmatrix 1 0 0\nmatrix 2 0 0\n"
              "matrix 0 EN 1 1\nmatrix 1 EN 1 1\nmatrix 2 EN 1 1\n");
}

TEST_F(Mixers, DefaultsAndSizeTexts) {
    tFlowNode* mix = add("MIXER", "mix");
    tFlowNode* amix = add("AUTOMIX", "amix");
    tFlowNode* m = add("MATRIX", "m");
    EXPECT_EQ(paramLines(mix), "mix 2\nmix 0 ON 0.5 0\nmix 1 ON 0.5 0\n");
    EXPECT_EQ(paramLines(amix), "amix 2 0.002 0.02\namix 0 ON\namix 1 ON\n");
    EXPECT_EQ(paramLines(m), "m 2 2\nm 0 1 0\nm 1 0 1\nm 0 EN 1 1\nm 1 EN 1 1\n");

    ASSERT_EQ(set(mix, 0, "3"), 0);
    // A size text spreads the gain as 1 / count, so 3 inputs each get 0.333333.
    EXPECT_EQ(paramLines(mix), "mix 3\nmix 0 ON 0.333333 0\nmix 1 ON 0.333333 0\nmix 2 ON 0.333333 0\n");
    ASSERT_EQ(set(mix, 1, "1,0,2.5,7"), 0);
    // A size equal to the current count keeps the items, which is why input 1's edit survives.
    ASSERT_EQ(set(mix, 0, "3"), 0);
    EXPECT_EQ(paramLines(mix), "mix 3\nmix 0 ON 0.333333 0\nmix 1 OFF 2.5 7\nmix 2 ON 0.333333 0\n");

    ASSERT_EQ(set(amix, 1, "1,0"), 0);
    // The same count of 2 updates the two parameters but keeps item 1 OFF. Count 3, on the next
    // call, rebuilds every item as ON.
    ASSERT_EQ(set(amix, 0, "2,0.5,0.25"), 0);
    EXPECT_EQ(paramLines(amix), "amix 2 0.5 0.25\namix 0 ON\namix 1 OFF\n");
    ASSERT_EQ(set(amix, 0, "3,0.125,0.75"), 0);
    EXPECT_EQ(paramLines(amix), "amix 3 0.125 0.75\namix 0 ON\namix 1 ON\namix 2 ON\n");

    // Column 1, row 0 is stored at 1 + 0 * 2 = 1.
    ASSERT_EQ(set(m, 1, "1,0,0.5"), 0);
    ASSERT_EQ(set(m, 0, "2,2"), 0);
    EXPECT_FLOAT_EQ(matrix(m)->gains[1], 0.5f) << "the same size changes nothing";
    // Going to 3x4 rebuilds the record: 1 on the diagonal, an all-zero fourth row, and every
    // enable at 1.
    ASSERT_EQ(set(m, 0, "3,4"), 0);
    EXPECT_EQ(paramLines(m),
              "m 3 4\nm 0 1 0 0\nm 1 0 1 0\nm 2 0 0 1\nm 3 0 0 0\n"
              "m 0 EN 1 1 1\nm 1 EN 1 1 1\nm 2 EN 1 1 1\nm 3 EN 1 1 1\n");
    // 32 by 32 is the largest size accepted here, so 1024 cells.
    ASSERT_EQ(set(m, 0, "32,32"), 0);
    EXPECT_EQ(matrix(m)->cols * matrix(m)->rows, 1024);

    clearLog();
    // Asking for defaults on a node that already has a record fails and logs. The 32x32 size
    // stays, as the last check shows.
    EXPECT_EQ(op(m, AM_OP_SET_DEFAULT), ERR_FAIL);
    EXPECT_NE(log().find("[am_matrix_set_default] <"), std::string::npos);
    EXPECT_NE(log().find("this case should not happen\n\r"), std::string::npos);
    EXPECT_EQ(op(mix, AM_OP_SET_DEFAULT), ERR_FAIL);
    EXPECT_NE(log().find("[am_mixer_set_default] <"), std::string::npos);
    EXPECT_EQ(op(amix, AM_OP_SET_DEFAULT), ERR_FAIL);
    EXPECT_NE(log().find("[am_automixer_set_default] <"), std::string::npos);
    EXPECT_EQ(matrix(m)->cols, 32);
}

TEST_F(Mixers, OneColumnTextCountsItsFields) {
    tFlowNode* m = add("MATRIX", "m");
    ASSERT_EQ(set(m, 0, "3,6"), 0);
    // One column of 6 rows needs 1 + 2 * 6 = 13 fields: column 2, then an enable and a gain for
    // rows 0 to 5.
    const char* thirteen = "2,0,0.5,1,0.25,0,0.75,1,1.5,0,2,1,-1";
    ASSERT_EQ(set(m, 3, thirteen), 0);
    const int enables[6] = {0, 1, 0, 1, 0, 1};
    const float gains[6] = {0.5f, 0.25f, 0.75f, 1.5f, 2, -1};
    for (int r = 0; r < 6; ++r) {
        // Row r of column 2 is stored at 2 + r * 3.
        EXPECT_EQ(matrix(m)->enables[2 + r * 3], enables[r]);
        EXPECT_FLOAT_EQ(matrix(m)->gains[2 + r * 3], gains[r]);
    }
    std::string before = paramLines(m);
    EXPECT_EQ(set(m, 3, "1,0,0.5,1,0.25,0,0.75,1,1.5,0,2,1"), ERR_FAIL) << "12 fields";
    EXPECT_EQ(set(m, 3, "1,0,0.5,1,0.25,0,0.75,1,1.5,0,2,1,-1,1"), ERR_FAIL) << "14 fields";
    EXPECT_EQ(paramLines(m), before);
    // Without the empty fields, this is column 0 followed by six pairs of 1 and 0.5, which is 13
    // fields. Row 5 is at 0 + 5 * 3 = 15.
    ASSERT_EQ(set(m, 3, "0,,1,0.5,,1,0.5,1,0.5,1,0.5,1,0.5,1,0.5,"), 0) << "empty fields are skipped";
    EXPECT_FLOAT_EQ(matrix(m)->gains[0 + 5 * 3], 0.5f);

    // More than 32 fields never fit; 16 rows cannot come in one column.
    ASSERT_EQ(set(m, 0, "2,16"), 0);
    // 16 rows need 1 + 2 * 16 = 33 fields.
    std::string column = "0";
    for (int r = 0; r < 16; ++r)
        column += ",1,0.5";
    EXPECT_EQ(set(m, 3, column.c_str()), ERR_FAIL);
}

TEST_F(Mixers, AStringOfTheProductSizeLoadsExactly) {
    tFlowNode* m = add("MATRIX", "matrix");
    ASSERT_EQ(set(m, 0, "8,6"), 0);
    const std::string lines =
        "matrix 8 6\n"
        "matrix 0 1 0 0 0 1 0 1 0\n"
        "matrix 1 0 1 0 0 0 1 0 1\n"
        "matrix 2 0.5 0.5 1 0 0 0 0 0\n"
        "matrix 3 0 0 0 1 0 0 0 0\n"
        "matrix 4 0 0 0 0 0.25 0 0 0\n"
        "matrix 5 0 0 0 0 0 0 0 0.125\n"
        "matrix 0 EN 1 1 1 1 1 1 1 1\n"
        "matrix 1 EN 1 1 1 1 1 1 1 1\n"
        "matrix 2 EN 0 1 0 1 0 1 0 1\n"
        "matrix 3 EN 1 1 1 1 1 1 1 1\n"
        "matrix 4 EN 1 1 1 1 0 0 0 0\n"
        "matrix 5 EN 0 0 0 0 0 0 0 0\n";
    // Eight gains per row line and six row lines match the "8 6" head exactly.
    ASSERT_EQ(loadParams(lines), 0) << log();
    EXPECT_EQ(paramLines(m), lines);
    EXPECT_EQ(m->in_channels, 8);
    EXPECT_EQ(m->out_channels, 6);
}

// Wide rows are longer than one line buffer and still come back whole.
TEST_F(Mixers, WideMatrixLinesAreWrittenWhole) {
    tFlowNode* m = add("MATRIX", "w");
    // 29 columns make a gain row of "w 0" plus 29 * 13 characters, which is 380 characters.
    ASSERT_EQ(set(m, 0, "29,2"), 0);
    for (int i = 0; i < 29 * 2; ++i)
        matrix(m)->gains[i] = -0.000123457f;
    std::string gains;
    for (int c = 0; c < 29; ++c)
        gains += " -0.000123457";
    std::string enables;
    for (int c = 0; c < 29; ++c)
        enables += " 1";
    const std::string expected =
        "w 29 2\nw 0" + gains + "\nw 1" + gains + "\nw 0 EN" + enables + "\nw 1 EN" + enables + "\n";
    std::string lines = paramLines(m);
    EXPECT_EQ(lines, expected);
    // The head "w 29 2\n" takes 7 characters, so the first gain row starts at 7 and ends at the
    // next newline after it. Its length is past 256.
    ASSERT_GT(lines.find('\n', 8) - 7, 256u);
    // Shrinking to 2x2 first means the reload has to grow the record back to 29x2 from the lines
    // alone.
    ASSERT_EQ(set(m, 0, "2,2"), 0);
    ASSERT_EQ(loadParams(lines), 0);
    EXPECT_EQ(paramLines(m), expected);
}

TEST_F(Mixers, ARunningEngineKeepsTheSizes) {
    tFlowNode* mix = add("MIXER", "mix");
    tFlowNode* amix = add("AUTOMIX", "amix");
    tFlowNode* m = add("MATRIX", "m");
    // A non-null run state marks each module as running. It points at a local, so it is cleared
    // again before the test ends.
    int engine = 0;
    for (tFlowNode* n : {mix, amix, m})
        n->module.run_state = &engine;
    clearLog();
    // A running MATRIX refuses a size change and logs that the channel count cannot change.
    EXPECT_EQ(set(m, 0, "3,3"), ERR_FAIL);
    EXPECT_NE(log().find("{sonarith_module_v2} [am_matrix_set_param] <"), std::string::npos) << log();
    EXPECT_NE(log().find(">...aef is running, cann't change the chan num\n\r"), std::string::npos);
    EXPECT_EQ(set(mix, 0, "3"), ERR_FAIL);
    EXPECT_EQ(set(amix, 0, "3,0.5,0.5"), ERR_FAIL);
    EXPECT_NE(log().find("[am_mixer_set_param] <"), std::string::npos);
    EXPECT_NE(log().find("aef is running, cann't change the param\n\r"), std::string::npos);
    // A size equal to the current size changes nothing, so it is accepted while running.
    EXPECT_EQ(set(m, 0, "2,2"), 0) << "the same size is no change";
    // Editing one cell does not change the sizes, so it is allowed while the engine runs.
    EXPECT_EQ(set(m, 2, "1,1,0,0.5"), 0);
    EXPECT_EQ(matrix(m)->cols, 2);
    EXPECT_EQ(mixer(mix)->inputs, 2);
    // The refused AUTOMIX text leaves its first parameter at the 0.002 default.
    EXPECT_FLOAT_EQ(automix(amix)->p1, 0.002f);
    for (tFlowNode* n : {mix, amix, m})
        n->module.run_state = nullptr;
}

TEST_F(Mixers, FailedAllocationsLeaveTheRecord) {
    tFlowNode* mix = add("MIXER", "mix");
    tFlowNode* m = add("MATRIX", "m");
    std::string mixLines = paramLines(mix), matrixLines = paramLines(m);
    // The argument is how many allocations succeed before one fails: 0 fails the first, 1 fails
    // the second, and -1 disarms it.
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(set(mix, 0, "4"), ERR_FAIL);
    sonarith::failAllocationAfter(1);
    EXPECT_EQ(set(m, 0, "4,4"), ERR_FAIL) << "the second array fails";
    sonarith::failAllocationAfter(-1);
    EXPECT_EQ(paramLines(mix), mixLines);
    EXPECT_EQ(paramLines(m), matrixLines);

    // The fields are columns, rows, gains and enables: 3 columns, 1 row, with the arrays set just
    // below.
    tMatrixParam source{3, 1, nullptr, nullptr};
    float g[3] = {1, 2, 3};
    int e[3] = {0, 1, 0};
    source.gains = g;
    source.enables = e;
    sonarith::failAllocationAfter(0);
    // The copy allocates before it touches the record, so a failed allocation leaves the 2x2
    // default.
    EXPECT_EQ(op(m, AM_OP_COPY, &source), ERR_FAIL);
    sonarith::failAllocationAfter(-1);
    EXPECT_EQ(paramLines(m), matrixLines);
    ASSERT_EQ(op(m, AM_OP_COPY, &source), 0);
    // One row holds the three gains and the three enables of the source.
    EXPECT_EQ(paramLines(m), "m 3 1\nm 0 1 2 3\nm 0 EN 0 1 0\n");
}

TEST_F(Mixers, InstancesWithoutRecordOrNode) {
    // This instance has neither a record nor a node.
    tModuleInst bare{};
    tAefReq req{};
    for (auto fn : {am_mixer_cmd, am_automixer_cmd, am_matrix_cmd}) {
        // Before AM_OP_CREATE there is no record, so setting defaults and both syncs fail.
        EXPECT_EQ(fn(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
        // An operation number none of the three handles returns 0.
        EXPECT_EQ(fn(&bare, 10, nullptr), 0);
        ASSERT_EQ(fn(&bare, AM_OP_CREATE, nullptr), 0);
        EXPECT_EQ(fn(&bare, AM_OP_SET_DEFAULT, nullptr), 0);
        // After creation a record exists, but the syncs still need the node.
        EXPECT_EQ(fn(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL) << "no node";
        EXPECT_EQ(fn(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL) << "no node";
        EXPECT_EQ(fn(&bare, AM_OP_DESTROY, nullptr), 0);
        // Destroy frees the record and clears the pointer, so the same instance can be created
        // again for the next module in the loop.
        EXPECT_EQ(bare.param, nullptr);
    }
}

}  // namespace
