// DEQ and LDEQ: lines, device texts, defaults, refusals, the LDEQ region
// actions and read-back; and a parameter string holding every delay-effect
// and dynamic-equaliser type.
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

// Adds two casts of the node's param record to the DEQ or LDEQ type. Each is only meaningful for a
// node of that type.
class DynEq : public modtest::ModuleTest {
protected:
    static tLdeqParam* ldeq(tFlowNode* n) { return static_cast<tLdeqParam*>(n->module.param); }
    static tDeqParam* deq(tFlowNode* n) { return static_cast<tDeqParam*>(n->module.param); }
};

// ---- DEQ ----

const char* const kDeqLines =
    "deq ON 2\n"
    "deq 0 ON 1 -20 6 1 1.5 2 2.5 BP2 0.707 1000 PEAK 0.5 2000\n"
    "deq 1 OFF 0 -30 3 0.5 0.25 4 8 LP2 1.5 120 HS2 2 8000\n";
// Per band: enable with p4 p5 p6 p1 p3; filter A; mode, filter B and p2.
const std::vector<DeviceText> kDeqTexts = {
    {"deq", 0, "1,2"},
    {"deq", 1, "0,1,1.5000,2.0000,2.5000,-20.0,1.0"},
    {"deq", 2, "0,12,0.707,1000.0"},
    {"deq", 3, "0,1,9,0.500,2000.0,6.00"},
    {"deq", 1, "1,0,0.2500,4.0000,8.0000,-30.0,0.5"},
    {"deq", 2, "1,5,1.500,120.0"},
    {"deq", 3, "1,0,8,2.000,8000.0,3.00"},
};

// DEQ round trip. The lines are loaded, printed and checked against the stored band fields, then
// synced. A copy is rebuilt from the texts alone. A third node is read back from answers taken
// from the same texts.
TEST_F(DynEq, DeqLinesAndDeviceTextsRoundTrip) {
    tFlowNode* node = add("DEQ", "deq");
    ASSERT_EQ(loadParams(kDeqLines), 0) << log();
    EXPECT_EQ(paramLines(node), kDeqLines);
    // In band 1's line "OFF 0 -30 3 0.5 0.25 4 8", the first value after the switch goes out as
    // the second field of the argtype-3 text. p1..p6 take -30 3 0.5 0.25 4 8 in order.
    const tDeqBand& b = deq(node)->bands[1];
    EXPECT_EQ((std::vector<float>{b.p1, b.p2, b.p3, b.p4, b.p5, b.p6}),
              (std::vector<float>{-30, 3, 0.5, 0.25, 4, 8}));
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), kDeqTexts);

    tFlowNode* copy = add("DEQ", "deq_b");
    for (const DeviceText& t : kDeqTexts)
        ASSERT_EQ(set(copy, t.argtype, t.text.c_str()), 0) << t;
    clearTexts();
    // Syncing under "deq" lets the copy's texts be compared with kDeqTexts unchanged.
    ASSERT_EQ(sync(copy, "deq"), 0);
    EXPECT_EQ(sets(), kDeqTexts);

    // Read back: the head, then three queries per band.
    tFlowNode* back = add("DEQ", "deq_c");
    // The answer returns the text in kDeqTexts whose argtype matches and whose first field is the
    // asked band. For example, argtype 2 asked "1" returns "1,5,1.500,120.0". Argtype 0 always
    // gets the head text.
    setAnswer([](const std::string&, int argtype, const std::string& asked, std::string& reply) {
        for (size_t i = 1; i < kDeqTexts.size(); ++i)
            if (kDeqTexts[i].argtype == argtype &&
                kDeqTexts[i].text.compare(0, asked.size() + 1, asked + ",") == 0)
                reply = kDeqTexts[i].text;
        if (argtype == 0)
            reply = kDeqTexts[0].text;
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(back), 0);
    // The head comes first; then, for each band, argtypes 1, 2 and 3, each asked with the band
    // index.
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"deq_c", 0, ""},
                                                  {"deq_c", 1, "0"},
                                                  {"deq_c", 2, "0"},
                                                  {"deq_c", 3, "0"},
                                                  {"deq_c", 1, "1"},
                                                  {"deq_c", 2, "1"},
                                                  {"deq_c", 3, "1"}}));
    std::string expected = kDeqLines;
    // Each "deq " has its three letters replaced by "deq_c", and the search resumes 6 characters
    // on, past the inserted name, giving kDeqLines under the third node's name.
    for (size_t at = 0; (at = expected.find("deq ", at)) != std::string::npos; at += 6)
        expected.replace(at, 3, "deq_c");
    EXPECT_EQ(paramLines(back), expected);
}

// A fresh DEQ has one band with defaults, and SET_DEFAULT on it fails with a log. A head of 2 with
// a line only for band 1 leaves band 0 zero, its filter kinds printed as AP1. A count of 0 accepts
// the head and refuses every band line.
TEST_F(DynEq, DeqDefaultsAndHeadLines) {
    tFlowNode* node = add("DEQ", "n");
    EXPECT_EQ(paramLines(node), "n OFF 1\nn 0 OFF 0 -20 6 1 1 2 2 BP2 0.707 1000 PEAK 0.707 1000\n");
    clearLog();
    EXPECT_EQ(op(node, AM_OP_SET_DEFAULT), ERR_FAIL);
    EXPECT_NE(log().find("[am_deq_set_default] <"), std::string::npos) << log();

    // Two bands, a line for band 1 only: band 0 stays zero.
    Temp two(node);
    ASSERT_EQ(applyLine(two.get(), "n ON 2"), 0);
    ASSERT_EQ(applyLine(two.get(), "n 1 ON 2 1 2 3 4 5 6 NOTCH 3 300 AP2 4 400"), 0);
    EXPECT_EQ(linesOf(two.get()),
              "n ON 2\nn 0 OFF 0 0 0 0 0 0 0 AP1 0 0 AP1 0 0\nn 1 ON 2 1 2 3 4 5 6 NOTCH 3 300 AP2 4 400\n");

    // Count 0: every band line fails, only the head is written.
    Temp none(node);
    ASSERT_EQ(applyLine(none.get(), "n ON 0"), 0);
    clearLog();
    EXPECT_EQ(applyLine(none.get(), "n 0 ON 0 0 0 0 0 0 0 PEAK 1 1 PEAK 1 1"), ERR_FAIL);
    // With a count of 0, index 0 is already outside the bands.
    EXPECT_NE(log().find("deq band id is invalid:0\n\n\r"), std::string::npos);
    EXPECT_EQ(linesOf(none.get()), "n ON 0\n");
}

// After one accepted head and band line, each case must fail with its log and leave the record.
// Any second head is refused as multi init, whatever its count.
TEST_F(DynEq, DeqRefusedLinesLeaveTheRecord) {
    tFlowNode* node = add("DEQ", "n");
    struct Case {
        const char* line;
        const char* log;
    } cases[] = {
        {"n ON 3", "[am_deq_param_init] multi init param\n\r\n\r"},
        {"n ON 1", "[am_deq_param_init] multi init param\n\r\n\r"},
        {"n 2 ON 0 0 0 0 0 0 0 PEAK 1 1 PEAK 1 1", "deq band id is invalid:2\n\n\r"},
        {"n -1 ON 0 0 0 0 0 0 0 PEAK 1 1 PEAK 1 1", "deq band id is invalid:-1\n\n\r"},
        {"n 0 ON 0 0 0 0 0 0 0 peak 1 1 PEAK 1 1", "deq band-0 type is invalid:peak\n\n\r"},
        {"n 0 ON 0 0 0 0 0 0 0 PEAK 1 1 XX 1 1", "bqf type is wrong\r\n\n\r"},
        {"n 0 ON 0 0 0 0 0 0 0 PEAK 1 1 PEAK 1", "[am_deq_param_init] param num is not right\n\r\n\r"},
        {"n ON", "[am_deq_param_init] param num is not right\n\r\n\r"},
    };
    // A band line before any head is refused first. Then a head of 2 and one band line give the
    // snapshot content to protect.
    Temp temp(node);
    clearLog();
    EXPECT_EQ(applyLine(temp.get(), "n 0 ON 0 0 0 0 0 0 0 PEAK 1 1 PEAK 1 1"), ERR_FAIL);
    EXPECT_NE(log().find("[am_deq_param_init] not got init param first\n\r\n\r"), std::string::npos);
    ASSERT_EQ(applyLine(temp.get(), "n ON 2"), 0);
    ASSERT_EQ(applyLine(temp.get(), "n 0 ON 1 1 1 1 1 1 1 LS2 1 1 HS2 1 1"), 0);
    const std::string before = linesOf(temp.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        EXPECT_EQ(applyLine(temp.get(), c.line), ERR_FAIL);
        EXPECT_NE(log().find(c.log), std::string::npos) << log();
        EXPECT_EQ(linesOf(temp.get()), before);
    }
    // Counts outside 0..64 never allocate.
    for (const char* head : {"n ON 65", "n ON -1"}) {
        Temp fresh(node);
        EXPECT_EQ(applyLine(fresh.get(), head), ERR_FAIL) << head;
        // A refused head leaves the scratch record without a head.
        EXPECT_EQ(fresh.get()->header_seen, 0);
    }
}

// Starting from the one-band default, a same-count head changes only the switch, and a new count
// zeroes every band. Then come malformed texts on the three-band record and a count change while
// running.
TEST_F(DynEq, DeqTexts) {
    tFlowNode* node = add("DEQ", "n");
    // Same count: only the switch changes.
    ASSERT_EQ(set(node, 0, "1,1"), 0);
    EXPECT_EQ(paramLines(node), "n ON 1\nn 0 OFF 0 -20 6 1 1 2 2 BP2 0.707 1000 PEAK 0.707 1000\n");
    // Another count: all bands zero, the old values lost.
    ASSERT_EQ(set(node, 0, "1,3"), 0);
    EXPECT_EQ(paramLines(node),
              "n ON 3\n"
              "n 0 OFF 0 0 0 0 0 0 0 AP1 0 0 AP1 0 0\n"
              "n 1 OFF 0 0 0 0 0 0 0 AP1 0 0 AP1 0 0\n"
              "n 2 OFF 0 0 0 0 0 0 0 AP1 0 0 AP1 0 0\n");
    // Every malformed text below must leave this three-band record exactly as printed here.
    const std::string three = paramLines(node);
    struct Case {
        int argtype;
        const char* text;
    } cases[] = {
        {0, "1"},           {0, "1,65"},     {0, "1,-1"},     {1, "3,1,1,1,1,1,1"}, {1, "-1,1,1,1,1,1,1"},
        {1, "0,1,1,1,1,1"}, {2, "0,14,1,1"}, {2, "0,-1,1,1"}, {3, "2,0,14,1,1,1"},  {3, "0,0,9,1,1"},
        {4, "0"},           {2, "x,1,1,1"},
    };
    // The refused cases are: a head without a count; counts 65 and -1; band 3 or -1 of three; a
    // five-field band text; filter kinds 14 and -1; a short argtype-3 text; argtype 4, which has
    // no setter; and a non-number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), three);
    }
    int running = 1;
    // While running, the change to 2 bands is refused and band_count stays 3, yet the enable
    // field, the text's first value 0, is still written.
    node->module.run_state = &running;
    clearLog();
    EXPECT_EQ(set(node, 0, "0,2"), ERR_FAIL);
    EXPECT_NE(log().find("{sonarith_module_v2} [am_deq_set_param] <"), std::string::npos) << log();
    EXPECT_EQ(deq(node)->enable, 0) << "the switch is stored first";
    EXPECT_EQ(deq(node)->band_count, 3);
    node->module.run_state = nullptr;
}

// ---- LDEQ ----

const char* const kLdeqLines =
    "ld ON 3 3 0.5 2 2\n"
    "ld 0 ON 2 -10 0\n"
    "ld 0 0 ON PEAK -3 0.707 200\n"
    "ld 0 1 OFF HS2 6 1.5 8000\n"
    "ld 1 OFF 1 -30 -10\n"
    "ld 1 0 ON LS2 2.5 0.5 100\n";
// Sync order is the head, then for each region in use its region text followed by its band texts,
// then one region text per spare slot. Region 1 holds one band, so only its band 0 goes out.
const std::vector<DeviceText> kLdeqTexts = {
    {"ld", 0, "1,3,3,0.5000,2.0000,2.0"},
    {"ld", 1, "0,1,2,-10.0,0.0"},
    {"ld", 2, "0,0,1,9,-3.00,0.707,200.0"},
    {"ld", 2, "0,1,0,8,6.00,1.500,8000.0"},
    {"ld", 1, "1,0,1,-30.0,-10.0"},
    {"ld", 2, "1,0,1,7,2.50,0.500,100.0"},
    {"ld", 1, "2,0,0,0.0,0.0"},  // the spare slot
};

TEST_F(DynEq, LdeqLinesAndDeviceTextsRoundTrip) {
    tFlowNode* node = add("LDEQ", "ld");
    ASSERT_EQ(loadParams(kLdeqLines), 0) << log();
    // Two region lines put two regions in use, while the head reserves 3 slots.
    EXPECT_EQ(ldeq(node)->regions_in_use, 2);
    EXPECT_EQ(paramLines(node), kLdeqLines);
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), kLdeqTexts);

    // The texts of the regions in use rebuild the record on a default node.
    tFlowNode* copy = add("LDEQ", "ld_b");
    // i + 1 < size stops before the spare-slot text. The copy does not need it, because its sync
    // still sends one for slot 2.
    for (size_t i = 0; i + 1 < kLdeqTexts.size(); ++i)
        ASSERT_EQ(set(copy, kLdeqTexts[i].argtype, kLdeqTexts[i].text.c_str()), 0) << kLdeqTexts[i];
    clearTexts();
    ASSERT_EQ(sync(copy, "ld"), 0);
    EXPECT_EQ(sets(), kLdeqTexts);
}

// The defaults are 7 bands per region and 4 slots, every band at 0 Hz, and no region in use. A
// sync therefore sends the head and four zeroed slot texts, with no band texts.
TEST_F(DynEq, LdeqDefaults) {
    tFlowNode* node = add("LDEQ", "n");
    EXPECT_EQ(paramLines(node), "n ON 7 4 0.5 2 2\n");
    const tLdeqParam* p = ldeq(node);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->regions[i].band_count, 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(p->regions[i].bands[k].freq_Hz, 0.0f);
    }
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"n", 0, "1,7,4,0.5000,2.0000,2.0"},
                                               {"n", 1, "0,0,0,0.0,0.0"},
                                               {"n", 1, "1,0,0,0.0,0.0"},
                                               {"n", 1, "2,0,0,0.0,0.0"},
                                               {"n", 1, "3,0,0,0.0,0.0"}}));
}

// Region lines are refused before a head. After the default head and a region 0 line, each case is
// refused with its log and the record stays unchanged.
TEST_F(DynEq, LdeqRefusedLines) {
    tFlowNode* node = add("LDEQ", "n");
    Temp temp(node);
    clearLog();
    EXPECT_EQ(applyLine(temp.get(), "n 0 ON 2 -10 0"), ERR_FAIL);
    EXPECT_NE(log().find("[am_loudeq_param_init] not got init param first\n\r\n\r"), std::string::npos);
    ASSERT_EQ(applyLine(temp.get(), "n ON 7 4 0.5 2 2"), 0);
    ASSERT_EQ(applyLine(temp.get(), "n 0 OFF 2 -40 -20"), 0);
    struct Case {
        const char* line;
        const char* log;
    } cases[] = {
        {"n ON 7 4 0.5 2 2", "[am_loudeq_param_init] multi init param\n\r\n\r"},
        {"n 4 ON 2 -10 0", "ldeq region id is invalid:4\n\n\r"},
        {"n -1 0 ON PEAK 0 1 100", "ldeq region id is invalid:-1\n\n\r"},
        {"n 0 2 ON PEAK 0 1 100", "ldeq band id is invalid:2\n\n\r"},
        {"n 0 0 ON peak 0 1 100", "ldeq region[0] band[0] type is invalid:peak\n\n\r"},
        {"n 0 0 ON PEAK 0 1 100 5", "[am_loudeq_param_init] param num is not right\n\r\n\r"},
    };
    const std::string before = linesOf(temp.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        EXPECT_EQ(applyLine(temp.get(), c.line), ERR_FAIL);
        EXPECT_NE(log().find(c.log), std::string::npos) << log();
        EXPECT_EQ(linesOf(temp.get()), before);
    }
    // Eight bands while a region holds seven: refused, but the switch is stored.
    clearLog();
    // A count of 8 exceeds the 7 bands per region, so the line is refused. Region 0's switch ON is
    // still written, while regions_in_use and band_count stay at 1 and 2.
    EXPECT_EQ(applyLine(temp.get(), "n 0 ON 8 -10 0"), ERR_FAIL);
    EXPECT_NE(log().find("ldeq region[0] bqfnum is invalid:8\n\n\r"), std::string::npos);
    auto* p = static_cast<tLdeqParam*>(temp.get()->param);
    EXPECT_EQ(p->regions[0].enable, 1);
    EXPECT_EQ(p->regions_in_use, 1);
    EXPECT_EQ(p->regions[0].band_count, 2);

    // Region lines put regions in use in their order; never more than the slots.
    Temp many(node);
    // The head gives 1 band per region and 2 slots.
    ASSERT_EQ(applyLine(many.get(), "n ON 1 2 0 0 0"), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(applyLine(many.get(), "n 1 ON 1 0 10"), 0);
    EXPECT_EQ(static_cast<tLdeqParam*>(many.get()->param)->regions_in_use, 2);
    EXPECT_EQ(linesOf(many.get()), "n ON 1 2 0 0 0\nn 0 OFF 0 0 0\nn 1 ON 1 0 10\nn 1 0 OFF AP1 0 0 0\n");
}

// Ranges are checked against the other regions: a new start equal to an existing end is refused,
// while a new end equal to an existing start is accepted. New bands are spaced from 200 Hz by (fs
// / 2 * 0.8 - 200) / bands.
TEST_F(DynEq, LdeqRegionOverlapAndAppend) {
    tFlowNode* node = add("LDEQ", "n");
    ASSERT_EQ(
        loadParams("n ON 7 4 0.5 2 2\nn 0 ON 2 -10 0\nn 0 0 ON PEAK -3 1 100\nn 0 1 ON PEAK 3 1 1000\n"), 0);
    const std::string one = paramLines(node);
    // The new range starts where region 0 ends: refused.
    EXPECT_EQ(set(node, 1, "1,1,2,0,10"), ERR_FAIL);
    EXPECT_EQ(set(node, 1, "1,1,2,-5,5"), ERR_FAIL);
    EXPECT_EQ(paramLines(node), one);
    // Other actions skip the check; so does region 0 itself.
    ASSERT_EQ(set(node, 1, "0,1,2,-10,0"), 0);
    EXPECT_EQ(paramLines(node), one);

    // The new range ends where region 0 starts: appended with spaced bands.
    ASSERT_EQ(set(node, 1, "1,1,2,-20,-10"), 0);
    EXPECT_EQ(ldeq(node)->regions_in_use, 2);
    // 48 kHz: (24000 * 0.8 - 200) / 2 = 9500 Hz between bands.
    EXPECT_EQ(paramLines(node), one +
                                    "n 1 ON 2 -20 -10\n"
                                    "n 1 0 ON PEAK 0 0.707 200\n"
                                    "n 1 1 ON PEAK 0 0.707 9700\n");

    // Region 1 now ends where region 0 starts, so region 0 collides at -10.
    EXPECT_EQ(set(node, 1, "0,1,4,-10,0"), ERR_FAIL);
    // A region in use only grows: the new bands are off.
    ASSERT_EQ(set(node, 1, "0,1,4,-9,0"), 0);
    EXPECT_EQ(paramLines(node),
              "n ON 7 4 0.5 2 2\n"
              "n 0 ON 4 -9 0\n"
              "n 0 0 ON PEAK -3 1 100\n"
              "n 0 1 ON PEAK 3 1 1000\n"
              "n 0 2 OFF PEAK 0 0.707 9700\n"
              "n 0 3 OFF PEAK 0 0.707 14450\n"
              "n 1 ON 2 -20 -10\n"
              "n 1 0 ON PEAK 0 0.707 200\n"
              "n 1 1 ON PEAK 0 0.707 9700\n");

    // The spacing follows the flow's sample rate: (22050 * 0.8 - 200) / 7 = 2491.
    ASSERT_EQ(flow_set_fs(flow_, 44100), 0);
    // At 44100 Hz the step 17440 / 7 = 2491.4 is used as 2491. Band 2 is therefore 200 + 2 * 2491
    // = 5182, not 5182.9.
    ASSERT_EQ(set(node, 1, "2,0,7,10,20"), 0);
    const tLdeqRegion& r = ldeq(node)->regions[2];
    const float spaced[] = {200, 2691, 5182, 7673, 10164, 12655, 15146};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(r.bands[k].freq_Hz, spaced[k]) << k;
}

// Action 2 in a region text removes that region: later regions move down and regions_in_use drops.
// A slot at or past regions_in_use is ignored.
TEST_F(DynEq, LdeqRegionRemoval) {
    tFlowNode* node = add("LDEQ", "n");
    ASSERT_EQ(loadParams("n ON 2 4 0 0 0\n"
                         "n 0 ON 1 -30 -20\nn 0 0 ON PEAK 1 1 100\n"
                         "n 1 ON 1 -20 -10\nn 1 0 ON PEAK 2 1 200\n"
                         "n 2 ON 2 -10 0\nn 2 0 ON PEAK 3 1 300\nn 2 1 OFF LS1 4 1 400\n"),
              0);
    // A slot behind the regions in use: nothing changes.
    const std::string three = paramLines(node);
    // With three regions in use, slot 3 is past them, so the removal returns 0 and changes
    // nothing.
    ASSERT_EQ(set(node, 1, "3,2,0,0,0"), 0);
    EXPECT_EQ(paramLines(node), three);

    // Removing region 0 of three leaves two, moved down.
    ASSERT_EQ(set(node, 1, "0,2,0,0,0"), 0);
    EXPECT_EQ(ldeq(node)->regions_in_use, 2);
    EXPECT_EQ(paramLines(node),
              "n ON 2 4 0 0 0\n"
              "n 0 ON 1 -20 -10\nn 0 0 ON PEAK 2 1 200\n"
              "n 1 ON 2 -10 0\nn 1 0 ON PEAK 3 1 300\nn 1 1 OFF LS1 4 1 400\n");
    // Every slot keeps a band array of its own.
    tLdeqParam* p = ldeq(node);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(p->regions[i].bands, p->regions[j].bands);
    // Region 1 band 0 is set to 999 Hz. Slot 2 still holds the 300 Hz band left there by the move,
    // so the two slots do not share band storage.
    ASSERT_EQ(set(node, 2, "1,0,1,9,9,1,999"), 0);
    EXPECT_EQ(p->regions[2].bands[0].freq_Hz, 300.0f);
    // Removing region 1 and then region 0 leaves no region in use, so only the head prints.
    ASSERT_EQ(set(node, 1, "1,2,0,0,0"), 0);
    ASSERT_EQ(set(node, 1, "0,2,0,0,0"), 0);
    EXPECT_EQ(paramLines(node), "n ON 2 4 0 0 0\n");
}

// Head texts that reshape the slots. The same shape keeps everything; fewer bands cut each region;
// more slots add spare ones; fewer slots lower the regions in use. Malformed texts and a change
// while running are refused.
TEST_F(DynEq, LdeqShapeTexts) {
    tFlowNode* node = add("LDEQ", "n");
    ASSERT_EQ(loadParams("n ON 3 2 0.5 2 2\nn 0 ON 3 -10 0\nn 0 0 ON PEAK 1 1 100\nn 0 2 ON PEAK 3 1 300\n"
                         "n 1 ON 1 -20 -10\nn 1 0 ON LS2 2 1 200\n"),
              0);
    // Same shape: regions and bands stay.
    ASSERT_EQ(set(node, 0, "0,3,2,0.1,0.2,0.3"), 0);
    EXPECT_EQ(paramLines(node),
              "n OFF 3 2 0.1 0.2 0.3\nn 0 ON 3 -10 0\nn 0 0 ON PEAK 1 1 100\n"
              "n 0 1 OFF AP1 0 0 0\nn 0 2 ON PEAK 3 1 300\nn 1 ON 1 -20 -10\nn 1 0 ON LS2 2 1 200\n");
    // Fewer bands, more slots: kept slots cut to the bands that fit, added ones
    // below 0 dB with one band switched like the module.
    ASSERT_EQ(set(node, 0, "1,2,3,0.1,0.2,0.3"), 0);
    EXPECT_EQ(paramLines(node),
              "n ON 2 3 0.1 0.2 0.3\nn 0 ON 2 -10 0\nn 0 0 ON PEAK 1 1 100\n"
              "n 0 1 OFF AP1 0 0 0\nn 1 ON 1 -20 -10\nn 1 0 ON LS2 2 1 200\n");
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets().back(), (DeviceText{"n", 1, "2,0,0,-3.0,0.0"}));
    EXPECT_EQ(ldeq(node)->regions[2].band_count, 1);
    EXPECT_EQ(ldeq(node)->regions[2].bands[0].enable, 1);
    EXPECT_EQ(ldeq(node)->regions[2].bands[0].type, BQF_PEAK);
    EXPECT_EQ(ldeq(node)->regions[2].bands[0].freq_Hz, 200.0f);
    // Fewer slots lower the regions in use.
    ASSERT_EQ(set(node, 0, "1,2,1,0.1,0.2,0.3"), 0);
    EXPECT_EQ(ldeq(node)->regions_in_use, 1);
    EXPECT_EQ(paramLines(node),
              "n ON 2 1 0.1 0.2 0.3\nn 0 ON 2 -10 0\nn 0 0 ON PEAK 1 1 100\nn 0 1 OFF AP1 0 0 0\n");

    // The refused cases are: a five-field head; 65 bands per region; -1 slots; region 1 on 0..10,
    // touching region 0's end; region -1; 3 or -1 bands for region 0; a band of region 1, which is
    // not in use; band 2 of 2; filter kind 14; a short band text; and argtype 3.
    struct Case {
        int argtype;
        const char* text;
    } cases[] = {
        {0, "1,2,1,0.1,0.2"},   {0, "1,65,1,0,0,0"},     {0, "1,2,-1,0,0,0"}, {1, "1,1,1,0,10"},
        {1, "-1,1,1,0,10"},     {1, "0,1,3,-10,0"},      {1, "0,1,-1,-10,0"}, {2, "1,0,1,9,0,1,100"},
        {2, "0,2,1,9,0,1,100"}, {2, "0,0,1,14,0,1,100"}, {2, "0,0,1,9,0,1"},  {3, "0"},
    };
    const std::string before = paramLines(node);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
    }
    int running = 1;
    node->module.run_state = &running;
    clearLog();
    EXPECT_EQ(set(node, 0, "0,2,2,0,0,0"), ERR_FAIL);
    EXPECT_NE(log().find("[am_loudeq_set_param] <"), std::string::npos);
    node->module.run_state = nullptr;
    EXPECT_EQ(ldeq(node)->region_count, 1);
    EXPECT_EQ(ldeq(node)->enable, 0) << "the switch is stored first";
}

// What the setters leave, the parameter string carries: a region in use holds
// 1 .. bands_per_region bands, so its lines load back into another node.
TEST_F(DynEq, LdeqRegionsInUseNeverHoldNoBands) {
    struct Case {
        const char* name;
        int argtype;
        const char* text;
        int result;
        int inUse;  // regions in use afterwards
    } cases[] = {
        {"a region in use cut to no bands", 1, "0,1,0,-10,0", -1, 1},
        {"a region in use beyond the slots' bands", 1, "0,1,8,-10,0", -1, 1},
        {"a region appended without bands", 1, "1,1,0,-30,-20", -1, 1},
        {"a spare slot as the device is sent it", 1, "1,0,0,-30,-20", 0, 1},
        {"a spare slot behind it", 1, "3,0,0,5,9", 0, 1},
        {"no bands per region while regions are in use", 0, "1,0,4,0.5,2,2", -1, 1},
        {"a region appended with one band", 1, "1,1,1,-30,-20", 0, 2},
        {"its bands grown to the slots' size", 1, "1,1,7,-30,-20", 0, 2},
    };
    // Region 0 holds two bands on -10..0, with 7 bands per region and 4 slots. The cases run in
    // order on this one node, so the region appended with one band is then grown to 7.
    tFlowNode* node = add("LDEQ", "n");
    ASSERT_EQ(
        loadParams("n ON 7 4 0.5 2 2\nn 0 ON 2 -10 0\nn 0 0 ON PEAK -3 1 100\nn 0 1 ON PEAK 3 1 1000\n"), 0);
    // Each case loads into its own clone, named m0, m1 and so on.
    int copies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = paramLines(node);
        EXPECT_EQ(set(node, c.argtype, c.text), c.result);
        EXPECT_EQ(ldeq(node)->regions_in_use, c.inUse);
        if (c.result != 0) {
            EXPECT_EQ(paramLines(node), before);
        }
        // Written under another name, the lines build the same record.
        const std::string name = "m" + std::to_string(copies++);
        tFlowNode* copy = add("LDEQ", name.c_str());
        std::string lines;
        std::istringstream in(paramLines(node));
        for (std::string line; std::getline(in, line);)
            lines += name + line.substr(1) + "\n";
        ASSERT_EQ(loadParams(lines), 0) << lines;
        EXPECT_EQ(paramLines(copy), lines);
    }
}

// The first read-back appends the regions the device reports and gives them spaced default PEAK
// bands without asking for any band. The second, with those regions in use, also queries every
// band.
TEST_F(DynEq, LdeqReadBackAppendsTheSlotsTheDeviceAnswers) {
    tFlowNode* node = add("LDEQ", "n");
    setAnswer([](const std::string&, int argtype, const std::string& asked, std::string& reply) {
        if (argtype == 0)
            reply = "1,2,2,0.5,2,2";
        else if (argtype == 1)
            reply = asked == "0" ? "0,1,2,-10,0" : "1,0,1,-30,-10";
        else
            reply = asked + ",1,3,1.5,2,500";
        return 0;
    });
    clearTexts();
    ASSERT_EQ(syncup(node), 0);
    EXPECT_EQ(queries(), (std::vector<DeviceText>{{"n", 0, ""}, {"n", 1, "0"}, {"n", 1, "1"}}));
    // Region 0's two bands get 200 and 9700 Hz, the spacing shown in LdeqRegionOverlapAndAppend,
    // and region 1's single band gets 200.
    EXPECT_EQ(paramLines(node),
              "n ON 2 2 0.5 2 2\n"
              "n 0 ON 2 -10 0\nn 0 0 ON PEAK 0 0.707 200\nn 0 1 ON PEAK 0 0.707 9700\n"
              "n 1 OFF 1 -30 -10\nn 1 0 ON PEAK 0 0.707 200\n");
    clearTexts();
    ASSERT_EQ(syncup(node), 0);
    EXPECT_EQ(
        queries(),
        (std::vector<DeviceText>{
            {"n", 0, ""}, {"n", 1, "0"}, {"n", 2, "0,0"}, {"n", 2, "0,1"}, {"n", 1, "1"}, {"n", 2, "1,0"}}));
    EXPECT_EQ(paramLines(node),
              "n ON 2 2 0.5 2 2\n"
              "n 0 ON 2 -10 0\nn 0 0 ON LS1 1.5 2 500\nn 0 1 ON LS1 1.5 2 500\n"
              "n 1 OFF 1 -30 -10\nn 1 0 ON LS1 1.5 2 500\n");
    // A negative result ends the read-back.
    setAnswer([](const std::string&, int argtype, const std::string&, std::string& reply) {
        reply = "1,2,2,0.5,2,2";
        // The -10 on the first band query stops the read-back after the head, region 0 and that
        // query, and syncup reports ERR_TIMEOUT.
        return argtype == 2 ? -10 : 0;
    });
    clearTexts();
    EXPECT_EQ(syncup(node), ERR_TIMEOUT);
    EXPECT_EQ(queries().size(), 3u);
}

// An LDEQ head text that reshapes slots and bands, an LDEQ head line in a scratch record, and a
// DEQ count change each fail on allocation and leave the record as before.
TEST_F(DynEq, FailedAllocationsLeaveTheRecord) {
    tFlowNode* node = add("LDEQ", "n");
    ASSERT_EQ(set(node, 1, "0,1,2,-10,0"), 0);
    const std::string before = paramLines(node);
    // The slot array is made, the first band array fails.
    sonarith::failAllocationAfter(1);
    EXPECT_EQ(set(node, 0, "1,3,5,0.5,2,2"), ERR_FAIL);
    EXPECT_EQ(paramLines(node), before);
    Temp temp(node);
    // Two allocations succeed before the third fails. The scratch record is then left with no slot
    // array and no head.
    sonarith::failAllocationAfter(2);
    EXPECT_EQ(applyLine(temp.get(), "n ON 3 4 0 0 0"), ERR_FAIL);
    EXPECT_EQ(temp.get()->header_seen, 0);
    EXPECT_EQ(static_cast<tLdeqParam*>(temp.get()->param)->regions, nullptr);

    tFlowNode* d = add("DEQ", "d");
    const std::string one = paramLines(d);
    // The band array for 4 bands cannot be made, so band_count stays 1 and band 0 keeps its
    // defaults. The switch 0 equals the default OFF, so the lines are unchanged.
    sonarith::failAllocationAfter(0);
    EXPECT_EQ(set(d, 0, "0,4"), ERR_FAIL);
    EXPECT_EQ(deq(d)->band_count, 1);
    EXPECT_EQ(paramLines(d), "d OFF 1\nd 0 OFF 0 -20 6 1 1 2 2 BP2 0.707 1000 PEAK 0.707 1000\n");
}

// ---- every type through one parameter string ----

TEST_F(DynEq, EveryTypeRoundTripsThroughTheParameterString) {
    // One node per type, named x_<TYPE>, so a single parameter string can address all seven.
    for (const char* type : {"DEQ", "LDEQ", "DIFFUSION", "DELAYCOMB", "MTDELAY", "ALLPASS", "REVERBDIFS"}) {
        std::string name = std::string("x_") + type;
        ASSERT_NE(add(type, name.c_str()), nullptr) << type;
    }
    // Each type's lines are written in the form that type prints them, for example 0.100 for
    // DIFFUSION's value and damping words in capitals, with values away from the defaults.
    const std::string text =
        "x_DEQ ON 1\n"
        "x_DEQ 0 ON 1 -20 6 1 1.5 2 2.5 BP2 0.707 1000 PEAK 0.5 2000\n"
        "x_LDEQ ON 2 2 0.5 2 2\n"
        "x_LDEQ 0 ON 1 -10 0\n"
        "x_LDEQ 0 0 ON PEAK -3 0.707 200\n"
        "x_DIFFUSION ON 1 0.100\n"
        "x_DIFFUSION 0 ON 0.01 1 -1 0.2\n"
        "x_DELAYCOMB OFF 2 0.200\n"
        "x_DELAYCOMB 0 ON 0.02 0.5 0.25 0.3\n"
        "x_DELAYCOMB 1 OFF 0.03 0.1 0.2 0.3\n"
        "x_MTDELAY ON 0.1 1 0.01 0.15 0.5\n"
        "x_MTDELAY ON DAMP 2600 0.707 0.15\n"
        "x_MTDELAY OFF BQF2 150 0.707\n"
        "x_MTDELAY 0 0.01 0.5\n"
        "x_ALLPASS ON 0.1 0.08 0.3 0.02 0.3 0.03 0.4\n"
        "x_REVERBDIFS ON 0.1 1 0.15\n"
        "x_REVERBDIFS ON BQF1 2600 0.707 0.15\n"
        "x_REVERBDIFS OFF DAMP 150 0.707 0 0\n"
        "x_REVERBDIFS 0 0 1 0.5 0 1 0.08 0.3 0.02 0.3 0.03 0.4\n";
    expectParamStrRegenerates(text);
}

}  // namespace
