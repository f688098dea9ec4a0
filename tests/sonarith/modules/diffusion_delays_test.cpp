// DIFFUSION, DELAYCOMB, MTDELAY, ALLPASS and REVERBDIFS: lines, device texts,
// defaults, refusals and read-back through the simulated processor.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/modules/am_effects.h"

namespace {

using modtest::DeviceText;

using modtest::applyLine;
using modtest::linesOf;
using modtest::Temp;

// Lines of one node written under another name.
std::string renamed(const std::string& lines, const std::string& from, const std::string& to) {
    // Copies the lines one at a time, each with its trailing newline, and swaps the leading name
    // only where a line starts with from followed by a space. With from "dif" and to "dif_b", "dif
    // 0 ON ..." becomes "dif_b 0 ON ...", while a line starting "difx" is left alone.
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        // end - at + 1 keeps the newline in the copied line, so out has the same line breaks as
        // the input.
        std::string line = lines.substr(at, end - at + 1);
        if (line.compare(0, from.size() + 1, from + " ") == 0)
            line = to + line.substr(from.size());
        out += line;
        at = end + 1;
    }
    return out;
}

// An empty subclass, so each TEST_F below runs against a fresh modtest::ModuleTest fixture.
class Delays : public modtest::ModuleTest {};

// One node type, the name it is added under, its parameter lines, and the device texts a sync of
// those lines is expected to send, in order. argtype is the text slot each text goes to.
struct Example {
    const char* type;
    const char* name;
    const char* lines;
    std::vector<DeviceText> texts;
};

// Coefficients differ in every place, so a swapped field shows.
const Example kExamples[] = {
    {"DIFFUSION",
     "dif",
     "dif ON 2 0.200\n"
     "dif 0 ON 0.0125 0.5 -0.75 0.25\n"
     "dif 1 OFF 0.03 1 0.2 -1\n",
     {{"dif", 0, "1,2,0.200"},
      {"dif", 1, "0,1,0.0125,0.50,-0.75,0.25"},
      {"dif", 1, "1,0,0.0300,1.00,0.20,-1.00"}}},
    // The line carries c1 c2 c3, the text c3 c2 c1.
    {"DELAYCOMB",
     "comb",
     "comb OFF 1 0.150\n"
     "comb 0 ON 0.02 0.5 0.25 0.3\n",
     {{"comb", 0, "0,1,0.150"}, {"comb", 1, "0,1,0.0200,0.30,0.25,0.50"}}},
    {"MTDELAY",
     "mt",
     "mt ON 0.5 2 0.01 0.15 0.5\n"
     "mt ON DAMP 2600 0.707 0.15\n"
     "mt OFF BQF2 150 0.5\n"
     "mt 0 0.0125 0.5\n"
     "mt 1 0.25 -0.75\n",
     {{"mt", 0, "1,0.500000,2,0.0100,0.15,0.50"},
      {"mt", 2, "1,2,2600.0,0.707,0.15"},
      {"mt", 3, "0,1,150.0,0.500"},
      {"mt", 1, "0,0.0125,0.50"},
      {"mt", 1, "1,0.2500,-0.75"}}},
    {"ALLPASS",
     "ap",
     "ap ON 0.2 0.08 0.3 0.02 -0.3 0.03 0.4\n",
     {{"ap", 0, "1,0.200,0.0800,0.30,0.0200,-0.30,0.0300,0.40"}}},
    {"REVERBDIFS",
     "rv",
     "rv ON 0.1 2 0.15\n"
     "rv ON BQF1 2600 0.707 0.15\n"
     "rv OFF DAMP 150 0.707 0 0\n"
     "rv 0 0 1 0.5 0 1 0.08 0.3 0.02 0.3 0.03 0.4\n"
     "rv 1 3 -2 0.25 7 -1.5 0.0125 0.75 0.05 -0.5 0.0625 0.45\n",
     {{"rv", 0, "1,0.100,2,0.15"},
      {"rv", 2, "1,0,2600.0,0.707,0.15"},
      {"rv", 3, "0,2,150.0,0.707"},
      {"rv", 1, "0,0,1,0.50,0,1.00,0.0800,0.30,0.0200,0.30,0.0300,0.40"},
      {"rv", 1, "1,3,-2,0.25,7,-1.50,0.0125,0.75,0.0500,-0.50,0.0625,0.45"}}},
};

// For each example, the lines are loaded and must print back unchanged, and a sync must send
// exactly e.texts. Those texts alone are then set on a second node of the same type, which must
// print the same lines under its own name and, synced under the first name, send the same texts.
TEST_F(Delays, LinesAndDeviceTextsRoundTrip) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.type);
        tFlowNode* node = add(e.type, e.name);
        ASSERT_NE(node, nullptr);
        // A non-zero result prints the fixture log, so the refusal message for a bad line shows in
        // the failure.
        ASSERT_EQ(loadParams(e.lines), 0) << log();
        EXPECT_EQ(paramLines(node), e.lines);

        clearTexts();
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(sets(), e.texts);

        // The texts alone rebuild the record on a node that holds the defaults.
        const std::string second = std::string(e.name) + "_b";
        // The copy holds the type's defaults, which differ from every example, so any field the
        // texts fail to reach shows up in the comparison.
        tFlowNode* copy = add(e.type, second.c_str());
        for (const DeviceText& t : e.texts)
            ASSERT_EQ(set(copy, t.argtype, t.text.c_str()), 0) << t;
        // paramLines prints the node's own name, so the expected lines are the example's with
        // "dif" turned into "dif_b" and so on.
        EXPECT_EQ(paramLines(copy), renamed(e.lines, e.name, second));
        clearTexts();
        // Syncing under e.name makes the recorded texts carry the first node's name, so e.texts
        // can be compared unchanged.
        ASSERT_EQ(sync(copy, e.name), 0);
        EXPECT_EQ(sets(), e.texts);
    }
}

// A line with coefficients 1 2 3 fills DIFFUSION as c1, c3, c2 and DELAYCOMB in line order. The
// texts then go out as 1,2,3 for DIFFUSION and 3,2,1 for DELAYCOMB. This pins down which struct
// field each line column and text column reaches.
TEST_F(Delays, FieldOrdersOfTheSegmentLinesAndTexts) {
    tFlowNode* dif = add("DIFFUSION", "dif");
    tFlowNode* comb = add("DELAYCOMB", "comb");
    ASSERT_EQ(loadParams("dif ON 1 0.1\ndif 0 ON 0.01 1 2 3\ncomb ON 1 0.1\ncomb 0 ON 0.01 1 2 3\n"), 0);
    const tSegment& d = static_cast<tSegmentParam*>(dif->module.param)->segments[0];
    const tSegment& c = static_cast<tSegmentParam*>(comb->module.param)->segments[0];
    // DIFFUSION: line "1 2 3" gives c1=1, c2=3, c3=2.
    EXPECT_EQ((std::vector<float>{d.c1, d.c2, d.c3}), (std::vector<float>{1, 3, 2}));
    // DELAYCOMB keeps the line order: c1=1, c2=2, c3=3.
    EXPECT_EQ((std::vector<float>{c.c1, c.c2, c.c3}), (std::vector<float>{1, 2, 3}));
    clearTexts();
    ASSERT_EQ(sync(dif), 0);
    ASSERT_EQ(sync(comb), 0);
    // The DIFFUSION text repeats the line order 1.00,2.00,3.00. The DELAYCOMB text reverses it to
    // 3.00,2.00,1.00, which is c3 c2 c1.
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"dif", 0, "1,1,0.100"},
                                               {"dif", 1, "0,1,0.0100,1.00,2.00,3.00"},
                                               {"comb", 0, "1,1,0.100"},
                                               {"comb", 1, "0,1,0.0100,3.00,2.00,1.00"}}));
    // A DELAYCOMB text is read in the same reversed order: the columns 7,8,9 land as c3=7, c2=8,
    // c1=9.
    ASSERT_EQ(set(comb, 1, "0,0,0.5,7,8,9"), 0);
    EXPECT_EQ((std::vector<float>{c.c1, c.c2, c.c3}), (std::vector<float>{9, 8, 7}));
}

// A fresh node of each type must print these default lines. For MTDELAY and REVERBDIFS that is a
// head, two damping lines and one entry. ALLPASS has a single line.
TEST_F(Delays, NewNodesHoldTheDefaults) {
    struct Case {
        const char* type;
        const char* lines;
    } cases[] = {
        {"DIFFUSION", "n ON 1 0.100\nn 0 ON 0.01 1 -1 0.2\n"},
        {"DELAYCOMB", "n ON 1 0.100\nn 0 ON 0.02 0.5 0.25 0.3\n"},
        {"MTDELAY",
         "n ON 0.1 1 0.01 0.15 0.5\nn ON BQF1 2600 0.707 0.15\nn OFF BQF1 150 0.707\nn 0 0.01 0.5\n"},
        {"ALLPASS", "n ON 0.1 0.08 0.3 0.02 0.3 0.03 0.4\n"},
        {"REVERBDIFS",
         "n ON 0.1 1 0.15\nn ON BQF1 2600 0.707 0.15\nn OFF BQF1 150 0.707 0 0\n"
         "n 0 0 1 0.5 0 1 0.08 0.3 0.02 0.3 0.03 0.4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tFlowNode* node = add(c.type, "n");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(paramLines(node), c.lines);
        clearLog();
        // Defaults over an existing entry array are refused, the head kept.
        const bool flat = std::string(c.type) == "ALLPASS";
        EXPECT_EQ(op(node, AM_OP_SET_DEFAULT), flat ? 0 : -1);
        if (!flat) {
            EXPECT_NE(log().find("...this case should not happen\n\r"), std::string::npos) << log();
        }
        EXPECT_EQ(paramLines(node), c.lines);
        // Every case adds a node named "n". Deleting it before the next case leaves one such node
        // in the flow at a time.
        flow_del_node(node);
    }
}

// Each refused line must return ERR_FAIL, log the listed message, and leave the printed record
// unchanged. header_seen must stay as the optional head left it: 1 after an accepted head, 0
// otherwise.
TEST_F(Delays, RefusedLinesLeaveTheRecord) {
    struct Case {
        const char* type;
        const char* head;  // accepted first
        const char* line;
        const char* log;  // empty: not checked
    } cases[] = {
        {"DIFFUSION", nullptr, "n 0 ON 0.01 1 0.2 -1", "diffusion params is not correct\n\n\r"},
        {"DIFFUSION", "n ON 2 0.1", "n 2 ON 0.01 1 0.2 -1", "diffusion band id is invalid:2\n\n\r"},
        {"DIFFUSION", "n ON 2 0.1", "n -1 ON 0.01 1 0.2 -1", "diffusion band id is invalid:-1\n\n\r"},
        {"DIFFUSION", "n ON 2 0.1", "n ON 2", "[am_diffusion_param_init] param num is not right\n\r\n\r"},
        {"DIFFUSION", "n ON 2 0.1", "n ON 3 0.1", "[am_diffusion_param_init] head line repeated"},
        {"DIFFUSION", nullptr, "n ON 65 0.1", "diffusion count is invalid:65\n\n\r"},
        {"DIFFUSION", nullptr, "n ON -1 0.1", "diffusion count is invalid:-1\n\n\r"},
        {"DELAYCOMB", nullptr, "n 0 ON 0.01 1 0.2 -1", "delaycomb params is not correct\n\n\r"},
        {"DELAYCOMB", "n ON 1 0.1", "n 1 ON 0.01 1 0.2 -1", "delaycomb band id is invalid:1\n\n\r"},
        {"MTDELAY", nullptr, "n ON BQF1 2600 0.707 0.15", "mtdelay params is not correct\n\n\r"},
        {"MTDELAY", nullptr, "n 0 0.01 0.5", "mtdelay params is not correct\n\n\r"},
        {"MTDELAY", "n ON 0.1 1 0.01 0.15 0.5", "n 1 0.01 0.5", "mtdelay tap-id is invalid:1\n\n\r"},
        {"MTDELAY", "n ON 0.1 1 0.01 0.15 0.5", "n 1 2 3 4 5 6 7 8",
         "[am_mtdelay_param_init] param num is not right"},
        {"ALLPASS", nullptr, "n ON 0.1 0.08 0.3 0.02 0.3 0.03",
         "[am_allpass_param_init] param num is not right\n\r\n\r"},
        {"REVERBDIFS", nullptr, "n ON BQF1 2600 0.707 0.15", "...reverb params is not correct\n\n\r"},
        {"REVERBDIFS", "n ON 0.1 1 0.15", "n 1 0 1 0.5 0 1 0.08 0.3 0.02 0.3 0.03 0.4",
         "reverb tap-id is invalid:1\n\n\r"},
        // Without its two filler words a low damping line reads as a head line.
        {"REVERBDIFS", "n ON 0.1 1 0.15", "n OFF DAMP 150 0.707",
         "[am_reverbdifs_param_init] head line repeated"},
        // A low damping line ahead of the head is refused at debug level only.
        {"REVERBDIFS", nullptr, "n OFF DAMP 150 0.707 0 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.line);
        tFlowNode* node = add(c.type, "n");
        // Temp builds a scratch record for the node. created_ reports whether that worked and is
        // checked before any line is applied.
        Temp temp(node);
        ASSERT_EQ(temp.created_, 0);
        if (c.head) {
            ASSERT_EQ(applyLine(temp.get(), c.head), 0);
        }
        // The snapshot is taken after the head, so the comparison proves the refused line wrote
        // none of its fields.
        const std::string before = linesOf(temp.get());
        clearLog();
        EXPECT_EQ(applyLine(temp.get(), c.line), ERR_FAIL);
        // An empty expected log matches any log, because std::string::find of an empty string
        // returns 0.
        EXPECT_NE(log().find(c.log), std::string::npos) << log();
        EXPECT_EQ(linesOf(temp.get()), before);
        // A refused head never sets header_seen. A refused entry line after an accepted head
        // leaves it at 1.
        EXPECT_EQ(temp.get()->header_seen, c.head ? 1 : 0);
        flow_del_node(node);
    }
}

// Checks three behaviours. Entries that got no line print and sync as zeros. A later head with the
// same count keeps the entries already written. MTDELAY damping slot words are read without regard
// to case, and an unknown word falls back to BQF1.
TEST_F(Delays, HeadLinesSizeTheArrayOnce) {
    tFlowNode* node = add("DIFFUSION", "dif");
    // A head line with 2 segments and a line for segment 0 only: segment 1 stays zero.
    ASSERT_EQ(loadParams("dif ON 2 0.3\ndif 0 ON 0.01 1 0.2 -1\n"), 0);
    // Segment 1 had no line, so it prints as "1 OFF 0 0 0 0" and its text goes out as index 1 with
    // every value zero.
    EXPECT_EQ(paramLines(node), "dif ON 2 0.300\ndif 0 ON 0.01 1 0.2 -1\ndif 1 OFF 0 0 0 0\n");
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets().back(), (DeviceText{"dif", 1, "1,0,0.0000,0.00,0.00,0.00"}));

    // A later head line with the same count only changes the head values.
    Temp temp(node);
    // The fresh scratch record has no head yet, so this line is taken as the head rather than
    // refused as repeated.
    ASSERT_EQ(applyLine(temp.get(), "dif ON 2 0.3"), 0);
    ASSERT_EQ(applyLine(temp.get(), "dif 1 ON 0.5 1 1 1"), 0);
    // Lower-case "off" is accepted. Because the count is still 2, segment 1, written just before,
    // is kept.
    ASSERT_EQ(applyLine(temp.get(), "dif off 2 0.25"), 0);
    // Segment 0 never got a line in this scratch record, so it stays zero, while the head now
    // shows OFF and 0.250.
    EXPECT_EQ(linesOf(temp.get()), "dif OFF 2 0.250\ndif 0 OFF 0 0 0 0\ndif 1 ON 0.5 1 1 1\n");

    // An MTDELAY damping slot word outside the three names reads as BQF1.
    tFlowNode* mt = add("MTDELAY", "mt");
    // XYZ is read as BQF1 and lower-case bqf2 as BQF2, as the expected lines show. The head's tap
    // count of 0 leaves no tap lines.
    ASSERT_EQ(loadParams("mt ON 0.1 0 0 0 0\nmt ON XYZ 3000 1 0.2\nmt ON bqf2 100 0.5\n"), 0) << log();
    EXPECT_EQ(paramLines(mt), "mt ON 0.1 0 0 0 0\nmt ON BQF1 3000 1 0.2\nmt ON BQF2 100 0.5\n");
}

// Every malformed text must return ERR_FAIL and leave the default record as printed before. The
// cases cover too few fields, counts such as 65, -1 or 100, entry indices outside the current
// count, slot kinds out of range, non-numbers, and argument types without a setter.
TEST_F(Delays, MalformedTextsLeaveTheRecord) {
    struct Case {
        const char* type;
        int argtype;
        const char* text;
    } cases[] = {
        {"DIFFUSION", 0, "1,2"},
        {"DIFFUSION", 0, "1,65,0.1"},
        {"DIFFUSION", 0, "1,-1,0.1"},
        {"DIFFUSION", 1, "1,1,0.01,1,1,1"},
        {"DIFFUSION", 1, "-1,1,0.01,1,1,1"},
        {"DIFFUSION", 1, "0,1,0.01,1,1"},
        {"DIFFUSION", 2, "0,1"},
        {"DELAYCOMB", 1, "a,b,c,d,e,f"},
        {"MTDELAY", 1, "1,0.01,0.5"},
        {"MTDELAY", 2, "1,3,2600,0.7,0.1"},
        {"MTDELAY", 2, "1,-1,2600,0.7,0.1"},
        {"MTDELAY", 3, "1,3,150,0.7"},
        {"MTDELAY", 3, "1,1,150"},
        {"MTDELAY", 4, "1"},
        {"ALLPASS", 0, "1,0.1,0.08,0.3,0.02,0.3,0.03"},
        {"ALLPASS", 1, "1,0.1"},
        {"REVERBDIFS", 0, "1,0.1,100,0.15"},
        {"REVERBDIFS", 1, "5,0,1,0.5,0,1,0.08,0.3,0.02,0.3,0.03,0.4"},
        {"REVERBDIFS", 1, "0,0,1,0.5,0,1,0.08,0.3,0.02,0.3,0.03"},
        {"REVERBDIFS", 2, "1,7,2600,0.7,0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.argtype) + ": " + c.text);
        tFlowNode* node = add(c.type, "n");
        const std::string before = paramLines(node);
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        flow_del_node(node);
    }
    // An argument type the table lacks is logged with the node type.
    tFlowNode* node = add("DIFFUSION", "n");
    clearLog();
    EXPECT_EQ(set(node, 2, "0,1"), ERR_FAIL);
    EXPECT_NE(log().find("can not find api, or set fun is null, [classtype-argtype]:[23-2] \n\n\r"),
              std::string::npos);

    // The exported set functions take the same texts.
    tFlowNode* mt = add("MTDELAY", "mt");
    tFlowNode* rv = add("REVERBDIFS", "rv");
    // Argtype 2 "0,1,3000,0.5,0.25" turns the first damping slot off with kind 1, printed BQF2, at
    // 3000 Hz, 0.5 and 0.25, as the expected lines below show.
    EXPECT_EQ(am_mtdelay_set_param(&mt->module, 2, "0,1,3000,0.5,0.25"), 0);
    // The count is 1, so tap 1 does not exist and the text is refused.
    EXPECT_EQ(am_mtdelay_set_param(&mt->module, 1, "1,0.01,0.5"), ERR_FAIL);
    // For REVERBDIFS, kind 2 prints as DAMP and is accepted; kind 3 is out of range and refused.
    EXPECT_EQ(am_reverbdifs_set_param(&rv->module, 3, "1,2,120,0.5"), 0);
    EXPECT_EQ(am_reverbdifs_set_param(&rv->module, 3, "1,3,120,0.5"), ERR_FAIL);
    EXPECT_EQ(am_mtdelay_set_param(nullptr, 0, "1,0.1,1,0,0,0"), ERR_FAIL);
    EXPECT_EQ(paramLines(mt),
              "mt ON 0.1 1 0.01 0.15 0.5\nmt OFF BQF2 3000 0.5 0.25\nmt OFF BQF1 150 0.707\nmt 0 0.01 0.5\n");
    EXPECT_EQ(paramLines(rv),
              "rv ON 0.1 1 0.15\nrv ON BQF1 2600 0.707 0.15\nrv ON DAMP 120 0.5 0 0\n"
              "rv 0 0 1 0.5 0 1 0.08 0.3 0.02 0.3 0.03 0.4\n");
}

// For each type, entry 0 is edited, the head is re-sent with the same count (entry 0 must be
// kept), and then the count grows to 3. New entries take the type's defaults, except REVERBDIFS,
// where every tap, entry 0 included, goes to zero.
TEST_F(Delays, HeadTextsResizeTheEntries) {
    struct Case {
        const char* type;
        const char* edit;   // entry 0 first
        const char* same;   // head text that keeps the count of 1
        const char* kept;   // entry 0 afterwards
        const char* grow;   // count 1 -> 3
        const char* lines;  // afterwards
    } cases[] = {
        {"DIFFUSION", "0,1,0.5,1,-1,0.2", "1,1,0.5", "n 0 ON 0.5 1 -1 0.2\n", "0,3,0.5",
         "n OFF 3 0.500\nn 0 ON 0.5 1 -1 0.2\nn 1 ON 0.01 1 -1 0.2\nn 2 ON 0.01 1 -1 0.2\n"},
        {"DELAYCOMB", "0,1,0.5,0.3,0.25,0.5", "1,1,0.5", "n 0 ON 0.5 0.5 0.25 0.3\n", "0,3,0.5",
         "n OFF 3 0.500\nn 0 ON 0.5 0.5 0.25 0.3\nn 1 ON 0.02 0.5 0.25 0.3\nn 2 ON 0.02 0.5 0.25 0.3\n"},
        {"MTDELAY", "0,0.5,0.5", "1,0.5,1,0,0,0", "n 0 0.5 0.5\n", "0,0.5,3,0,0,0",
         "n OFF 0.5 3 0 0 0\nn ON BQF1 2600 0.707 0.15\nn OFF BQF1 150 0.707\n"
         "n 0 0.5 0.5\nn 1 0.01 0.5\nn 2 0.01 0.5\n"},
        // Every tap is zero after a new count.
        {"REVERBDIFS", "0,0,1,0.5,0,1,0.5,0.3,0.02,0.3,0.03,0.4", "1,0.5,1,0",
         "n 0 0 1 0.5 0 1 0.5 0.3 0.02 0.3 0.03 0.4\n", "0,0.5,3,0",
         "n OFF 0.5 3 0\nn ON BQF1 2600 0.707 0.15\nn OFF BQF1 150 0.707 0 0\n"
         "n 0 0 0 0 0 0 0 0 0 0 0 0\nn 1 0 0 0 0 0 0 0 0 0 0 0\nn 2 0 0 0 0 0 0 0 0 0 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tFlowNode* node = add(c.type, "n");
        ASSERT_EQ(set(node, 1, c.edit), 0);
        ASSERT_EQ(set(node, 0, c.same), 0);
        EXPECT_NE(paramLines(node).find(c.kept), std::string::npos) << paramLines(node);
        ASSERT_EQ(set(node, 0, c.grow), 0);
        EXPECT_EQ(paramLines(node), c.lines);

        // While an engine runs the count stays; the switch ahead of it is stored.
        int running = 1;
        node->module.run_state = &running;
        clearLog();
        EXPECT_EQ(set(node, 0, c.same), ERR_FAIL);
        EXPECT_NE(log().find("...aef is running, cann't change the param\n\r"), std::string::npos);
        node->module.run_state = nullptr;
        std::string on = c.lines;
        // The lines start with "n OFF". Replacing the three characters at index 2 with "ON" gives
        // the expected text: c.same switches the module on even though the set is refused.
        on.replace(2, 3, "ON");
        EXPECT_EQ(paramLines(node), on);
        flow_del_node(node);
    }
}

// MTDELAY read-back must query argtype 0, then damping slots 2 and 3, then one argtype-1 query per
// tap. The answer lambda fills each reply, and its return value becomes the result of that query.
TEST_F(Delays, ReadBackAsksHeadDampingThenEveryEntry) {
    tFlowNode* node = add("MTDELAY", "mt");
    setAnswer([](const std::string&, int argtype, const std::string& asked, std::string& reply) {
        // Index 1 is never read, because argtype 1 replies are built from the asked tap index.
        static const char* const parts[] = {"1,0.3,2,0.1,0.2,0.3", nullptr, "0,2,4000.0,0.5,0.2",
                                            "1,1,90.0,0.6"};
        // For tap "0" the reply is "0,0.0000,0.25" and for "1" it is "1,0.0100,0.25", so the taps
        // read back as delays 0 and 0.01 with 0.25 each.
        reply = argtype == 1 ? asked + ",0.0" + asked + "00,0.25" : parts[argtype];
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(node), 0);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{
                             {"mt", 0, ""}, {"mt", 2, ""}, {"mt", 3, ""}, {"mt", 1, "0"}, {"mt", 1, "1"}}));
    EXPECT_EQ(paramLines(node),
              "mt ON 0.3 2 0.1 0.2 0.3\nmt OFF DAMP 4000 0.5 0.2\nmt ON BQF2 90 0.6\nmt 0 0 0.25\nmt 1 0.01 "
              "0.25\n");

    // No taps: the result is that of the low damping read.
    tFlowNode* rv = add("REVERBDIFS", "rv");
    // The head reply reports zero taps, so no tap is queried. The 5 returned for the argtype-3
    // query is what syncup returns.
    setAnswer([](const std::string&, int argtype, const std::string&, std::string& reply) {
        reply = argtype == 0 ? "1,0.1,0,0.15" : argtype == 2 ? "1,0,2600,0.7,0.1" : "1,1,150,0.7";
        return argtype == 3 ? 5 : 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(rv), 5);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"rv", 0, ""}, {"rv", 2, ""}, {"rv", 3, ""}}));

    // A negative result ends the read-back; ALLPASS reads its one text.
    setAnswer([](const std::string&, int argtype, const std::string&, std::string& reply) {
        reply = "1,0.1,0,0.15";
        // The -4 from the second query stops the read-back after two queries, and syncup reports
        // ERR_EMPTY for it rather than -4.
        return argtype == 2 ? -4 : 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(rv), ERR_EMPTY);
    EXPECT_EQ(queries().size(), 2u);
    tFlowNode* ap = add("ALLPASS", "ap");
    // ALLPASS has one text, so this reply answers its only query. The values print without
    // trailing zeros: 0.500 as 0.5 and 0.1000 as 0.1.
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "0,0.500,0.1000,0.50,0.2000,0.60,0.3000,0.70";
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(ap), 0);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"ap", 0, ""}}));
    EXPECT_EQ(paramLines(ap), "ap OFF 0.5 0.1 0.5 0.2 0.6 0.3 0.7\n");
}

// failAllocationAfter(0) makes the next allocation fail. A count grown by text, a head line that
// sizes the entries, and the creation of a Temp must each fail without changing the node's record.
TEST_F(Delays, FailedAllocationsLeaveTheRecord) {
    for (const char* type : {"DIFFUSION", "DELAYCOMB", "MTDELAY", "REVERBDIFS"}) {
        SCOPED_TRACE(type);
        tFlowNode* node = add(type, "n");
        const std::string before = paramLines(node);
        const std::string t = type;
        const bool segments = t == "DIFFUSION" || t == "DELAYCOMB";
        // Each grow text and head line asks for 3 entries against the default count of 1.
        const char* grow = segments ? "1,3,0.1" : t == "MTDELAY" ? "1,0.1,3,0.01,0.15,0.5" : "1,0.1,3,0.15";
        const char* head = segments ? "n ON 3 0.1" : t == "MTDELAY" ? "n ON 0.1 3 0 0 0" : "n ON 0.1 3 0";
        sonarith::failAllocationAfter(0);
        EXPECT_EQ(set(node, 0, grow), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        Temp temp(node);
        ASSERT_EQ(temp.created_, 0);
        sonarith::failAllocationAfter(0);
        EXPECT_EQ(applyLine(temp.get(), head), ERR_FAIL);
        // A head that could not allocate leaves header_seen at 0, so a later head in this scratch
        // record is still taken as the first.
        EXPECT_EQ(temp.get()->header_seen, 0);
        sonarith::failAllocationAfter(0);
        Temp none(node);
        EXPECT_EQ(none.created_, ERR_FAIL);
        flow_del_node(node);
    }
}

// An instance that has only an operations table, with no node and no param record. Setters and
// defaults are refused, create and destroy succeed, and parameter-string output is refused because
// there is no node.
TEST_F(Delays, InstancesWithoutRecordOrNode) {
    for (const char* type : {"DIFFUSION", "DELAYCOMB", "MTDELAY", "ALLPASS", "REVERBDIFS"}) {
        SCOPED_TRACE(type);
        tModuleInst bare = {};
        bare.operations = am_find_module(node_str2type(type));
        tParamText text{0, "1,1,0.1"};
        EXPECT_EQ(am_call(&bare, AM_OP_SET_PARAM, &text), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        // Operation code 10 is expected to return 0 for every type.
        EXPECT_EQ(am_call(&bare, 10, nullptr), 0);
        ASSERT_EQ(am_call(&bare, AM_OP_CREATE, nullptr), 0);
        char* out = static_cast<char*>(std::calloc(1, 16));
        // The sink gets the address of the buffer pointer and its size of 16 bytes.
        tTextSink sink{&out, 16};
        EXPECT_EQ(am_call(&bare, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL) << "no node";
        std::free(out);
        EXPECT_EQ(am_call(&bare, AM_OP_DESTROY, nullptr), 0);
        // After the create above, destroy must leave param null.
        EXPECT_EQ(bare.param, nullptr);
    }
}

}  // namespace
