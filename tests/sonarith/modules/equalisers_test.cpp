/*
 * Tests the PEQ, GEQ and FIR nodes of a flow. They check how each node parses text lines into its
 * parameter record, writes the record back as lines, takes and sends comma-separated device texts
 * by argument type, and reads its record back from a simulated device. The fixture adds one node
 * of each kind and clears the log. Each test then drives a node through the fixture's helpers
 * (line, lines, setText, op, sync) and checks the record, the log, the sent texts or the queries
 * made. TempInstance gives a separate instance of a node's module, so parsing can start over
 * without touching the node's own record.
 */
#include "sonarith/modules/am_params.h"

#include <cmath>
#include <cstring>

#include "module_fixture.h"
#include "sonarith/errcode.h"

namespace {

using modtest::ModuleTest;
using modtest::Query;
using modtest::TempInstance;

// Compares all five band fields with exact equality, floats included. Tests pass a band's own
// freq_Hz back in when only the other four fields are to be checked.
bool sameBand(const tBqfBand& a, const tBqfBand& b) {
    return a.enable == b.enable && a.type == b.type && a.gain_dB == b.gain_dB && a.Q == b.Q &&
           a.freq_Hz == b.freq_Hz;
}

// Builds a raw device reply: the first byte is the status and the rest is the text. The status is
// cast to char, so only values that fit in one char survive.
std::string bytes(int status, const std::string& text) {
    return std::string(1, static_cast<char>(status)) + text;
}

class Equalisers : public ModuleTest {
protected:
    // ASSERT_TRUE in a void function only returns from SetUp, so a failed add ends the test before
    // any body runs. clearLog runs last so each test sees only its own log lines.
    void SetUp() override {
        ModuleTest::SetUp();
        peq = add("PEQ", "Out1_PEQ");
        geq = add("GEQ", "Out1_GEQ");
        fir = add("FIR", "Out1_FIR");
        ASSERT_TRUE(peq && geq && fir);
        clearLog();
    }
    // Tests keep this pointer across resizes and copies, relying on the record staying at the same
    // address while its band array is replaced.
    tPeqParam* peqRec(tFlowNode* n = nullptr) {
        return static_cast<tPeqParam*>(flow_node_get_config(n ? n : peq));
    }
    tGeqParam* geqRec() { return static_cast<tGeqParam*>(flow_node_get_config(geq)); }
    tFirParam* firRec() { return static_cast<tFirParam*>(flow_node_get_config(fir)); }
    // A PEQ node whose record holds exactly these bands.
    void setBands(tFlowNode* n, int enable, std::vector<tBqfBand> bands) {
        // The source record points into the vector's storage, which dies at return, so the copy
        // must give the node its own array (PeqDefaultsCopyAndAllocationFailure checks that).
        tPeqParam src = {enable, static_cast<int>(bands.size()), bands.data()};
        // A failed ASSERT here only leaves the helper; the calling test goes on.
        ASSERT_EQ(op(n, AM_OP_COPY, &src), 0);
    }
    // The callback gets the device name, argument type and query text. It overwrites the text with
    // the reply and returns the device status.
    void answerQueries(std::function<int(const std::string&, int, std::string&)> reply) {
        answer(std::move(reply));
    }

    // Set in SetUp; Out1_PEQ, Out1_GEQ and Out1_FIR are the names their lines and texts must
    // carry.
    tFlowNode* peq = nullptr;
    tFlowNode* geq = nullptr;
    tFlowNode* fir = nullptr;
};

// ---- PEQ ----

TEST_F(Equalisers, PeqDefaultFrequenciesAreLogSpacedFrom20To15000) {
    // The counts include the bounds 2 and 64, the smallest and largest counts that give a spacing
    // to check.
    for (int n : {2, 3, 10, 15, 31, 64}) {
        SCOPED_TRACE(n);
        TempInstance temp(peq);
        ASSERT_EQ(line(temp.get(), "Out1_PEQ ON " + std::to_string(n)), 0);
        tPeqParam* p = temp.param<tPeqParam>();
        ASSERT_EQ(p->band_count, n);
        for (int i = 0; i < n; ++i) {
            // Band i sits at 20 * 750^(i/(n-1)) Hz. For n = 2 that gives 20 and 15000; for n = 15
            // and i = 7 it gives 20 * 27.386 = 547.7.
            double expected = 20.0 * std::pow(15000.0 / 20.0, static_cast<double>(i) / (n - 1));
            // A relative tolerance is used because freq_Hz is a float and the expected value is a
            // double.
            EXPECT_NEAR(p->bands[i].freq_Hz, expected, expected * 1e-5) << "band " << i;
            // Each head-created band is enabled, a peak, 0 dB and Q 0.707.
            EXPECT_TRUE(sameBand(p->bands[i], tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, p->bands[i].freq_Hz}));
        }
    }
    // The 15 bands the product graphs use, as rounded to a tenth of a hertz.
    const double fifteen[] = {20.0,  32.1,   51.5,   82.6,   132.6,  212.7,  341.4,  547.7,
                              878.9, 1410.2, 2262.8, 3630.8, 5826.0, 9348.2, 15000.0};
    // The 0.06 Hz tolerance covers the rounding of the table to a tenth.
    TempInstance temp(peq);
    ASSERT_EQ(line(temp.get(), "Out1_PEQ ON 15"), 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(temp.param<tPeqParam>()->bands[i].freq_Hz, fifteen[i], 0.06) << "band " << i;

    // A new node carries one band at 20 Hz.
    ASSERT_EQ(peqRec()->band_count, 1);
    // Unlike a head line, creating the node gives a single band rather than a log-spaced list.
    EXPECT_EQ(peqRec()->enable, 1);
    EXPECT_TRUE(sameBand(peqRec()->bands[0], tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, 20.0f}));
}

TEST_F(Equalisers, PeqLinesBuildTheBandList) {
    TempInstance temp(peq);
    // Band lines need a head line first, because the head line allocates the list.
    EXPECT_EQ(line(temp.get(), "Out1_PEQ 0 ON PEAK 0.00 0.707 20.0"), ERR_FAIL) << "a band before the head";
    EXPECT_TRUE(logged("peq params is not correct\n\n\r"));
    ASSERT_EQ(line(temp.get(), "Out1_PEQ ON 15"), 0);
    ASSERT_EQ(line(temp.get(), "Out1_PEQ 0 ON PEAK 0.00 0.707 20.0"), 0);
    // Enable words are taken in lower case too, while type names are not (the "peak" case below is
    // refused).
    ASSERT_EQ(line(temp.get(), "Out1_PEQ 14 off HS2 -6.5 1.2 12000"), 0);
    tPeqParam* p = temp.param<tPeqParam>();
    // The head line sets header_seen; a second head line is refused on it.
    EXPECT_EQ(temp.get()->header_seen, 1);
    EXPECT_TRUE(sameBand(p->bands[0], tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, 20.0f}));
    EXPECT_TRUE(sameBand(p->bands[14], tBqfBand{0, BQF_HS2, -6.5f, 1.2f, 12000.0f}));

    struct Refusal {
        const char* line;
        const char* log;
    } cases[] = {
        {"Out1_PEQ 15 ON PEAK 0 0.707 100", "peq band id is invalid:15\n\n\r"},
        {"Out1_PEQ -1 ON PEAK 0 0.707 100", "peq band id is invalid:-1\n\n\r"},
        {"Out1_PEQ 3 ON PEAK2 0 0.707 100", "peq band-3 type is invalid:PEAK2\n\n\r"},
        {"Out1_PEQ 3 ON peak 0 0.707 100", "peq band-3 type is invalid:peak\n\n\r"},
        {"Out1_PEQ 3 ON PEAK 0 0.707", "[am_peq_param_init] param num is not right\n\r\n\r"},
        {"Out1_PEQ ON", "[am_peq_param_init] param num is not right\n\r\n\r"},
        // A second head line would set a count that the list does not have.
        {"Out1_PEQ ON 31", "peq head line of [Out1_PEQ] is repeated"},
    };
    // Snapshot taken after the two good band lines, so each refusal can be shown to leave all 15
    // bands as they were.
    std::vector<tBqfBand> before(p->bands, p->bands + 15);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        // The cases cover an index past 14, a negative index, an unknown or lower-case type, a
        // missing value, a head line without a count, and a repeated head.
        EXPECT_EQ(line(temp.get(), c.line), ERR_FAIL);
        EXPECT_TRUE(logged(c.log)) << log();
        ASSERT_EQ(p->band_count, 15);
        for (int i = 0; i < 15; ++i)
            EXPECT_TRUE(sameBand(p->bands[i], before[static_cast<size_t>(i)]));
    }
    clearLog();
    // An unknown type is logged twice: once by the band line and once by the type lookup.
    EXPECT_EQ(line(temp.get(), "Out1_PEQ 3 ON PEAK2 0 0.707 100"), ERR_FAIL);
    EXPECT_TRUE(logged("bqf type is wrong\r\n\n\r")) << "the type lookup complains too";
}

TEST_F(Equalisers, PeqHeadLineCountsOutsideOneTo64AreRefused) {
    // Zero, negative, too large and non-numeric counts are all refused alike.
    for (const char* count : {"0", "-1", "65", "1000000", "x"}) {
        SCOPED_TRACE(count);
        TempInstance temp(peq);
        EXPECT_EQ(line(temp.get(), std::string("Out1_PEQ ON ") + count), ERR_FAIL);
        // A refused head leaves no array, a zero count and header_seen 0.
        EXPECT_EQ(temp.param<tPeqParam>()->bands, nullptr);
        EXPECT_EQ(temp.param<tPeqParam>()->band_count, 0);
        EXPECT_EQ(temp.get()->header_seen, 0);
    }
    // 1 and 64 are the inclusive bounds. OFF stores enable 0.
    for (int count : {1, 64}) {
        TempInstance temp(peq);
        EXPECT_EQ(line(temp.get(), "Out1_PEQ OFF " + std::to_string(count)), 0);
        EXPECT_EQ(temp.param<tPeqParam>()->band_count, count);
        EXPECT_EQ(temp.param<tPeqParam>()->enable, 0);
    }
}

TEST_F(Equalisers, PeqRecordToLinesAndBack) {
    setBands(peq, 0,
             {{1, BQF_PEAK, -3.5f, 0.707f, 1000.0f},
              {0, BQF_LS1, 6.0f, 0.5f, 80.0f},
              {1, BQF_BP2_0GAIN, 0.25f, 4.0f, 12345.5f}});
    // The head carries the enable word and the count. Numbers are printed without trailing zeros:
    // -3.5, 1000, 12345.5.
    const char* expected =
        "Out1_PEQ OFF 3\n"
        "Out1_PEQ 0 ON PEAK -3.5 0.707 1000\n"
        "Out1_PEQ 1 OFF LS1 6 0.5 80\n"
        "Out1_PEQ 2 ON BP2_0GAIN 0.25 4 12345.5\n";
    std::string written = lines(&peq->module);
    EXPECT_EQ(written, expected);

    TempInstance back(peq);
    // Feeds each '\n'-ended line back. The last line also ends in '\n', so none is skipped; a
    // trailing piece without a newline would be.
    for (size_t start = 0, end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
        ASSERT_EQ(line(back.get(), written.substr(start, end - start)), 0);
    tPeqParam* p = back.param<tPeqParam>();
    ASSERT_EQ(p->band_count, 3);
    EXPECT_EQ(p->enable, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameBand(p->bands[i], peqRec()->bands[i])) << "band " << i;

    // A type that only a device text can store is written as PEAK.
    ASSERT_EQ(setText(&peq->module, 1, "1,1,20,0,1,100"), 0);
    EXPECT_EQ(peqRec()->bands[1].type, 20);
    EXPECT_NE(lines(&peq->module).find("Out1_PEQ 1 ON PEAK 0 1 100\n"), std::string::npos);
}

TEST_F(Equalisers, PeqHeadTextResizesTheBandList) {
    setBands(peq, 1, std::vector<tBqfBand>(15, tBqfBand{0, BQF_LS2, 2.0f, 0.9f, 333.0f}));
    // The head text is "enable,count"; 31 grows the 15-band list.
    ASSERT_EQ(setText(&peq->module, 0, "0,31"), 0);
    tPeqParam* p = peqRec();
    ASSERT_EQ(p->band_count, 31);
    EXPECT_EQ(p->enable, 0);
    // Growing keeps the existing bands as they were.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(sameBand(p->bands[i], tBqfBand{0, BQF_LS2, 2.0f, 0.9f, 333.0f})) << "kept band " << i;
    for (int i = 15; i < 31; ++i) {
        // New bands take the spacing for the new count: i = 15 gives 20 * 750^0.5 = 547.7 Hz and i
        // = 30 gives 15000 Hz.
        double f = 20.0 * std::pow(750.0, i / 30.0);
        EXPECT_TRUE(sameBand(p->bands[i], tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, p->bands[i].freq_Hz}));
        EXPECT_NEAR(p->bands[i].freq_Hz, f, f * 1e-5) << "new band " << i << " follows the 31-band spacing";
    }
    EXPECT_NEAR(p->bands[15].freq_Hz, 547.7, 0.05);
    EXPECT_NEAR(p->bands[30].freq_Hz, 15000.0, 0.05);

    // Shrinking to 10 keeps the first ten bands.
    ASSERT_EQ(setText(&peq->module, 0, "1,10"), 0);
    ASSERT_EQ(p->band_count, 10);
    EXPECT_EQ(p->enable, 1);
    EXPECT_TRUE(sameBand(p->bands[9], tBqfBand{0, BQF_LS2, 2.0f, 0.9f, 333.0f}));

    // The enable value is stored as given; 2 is not refused.
    ASSERT_EQ(setText(&peq->module, 0, "2,10"), 0) << "the same count only stores the enable";
    EXPECT_EQ(p->enable, 2);
    EXPECT_EQ(p->band_count, 10);

    // Counts outside 1..64 and texts that do not scan change nothing.
    for (const char* text : {"1,0", "1,65", "1,-3", "1", "", "1,x", "1,2147483647"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(setText(&peq->module, 0, text), ERR_FAIL);
        EXPECT_EQ(p->band_count, 10);
        EXPECT_EQ(p->enable, 2);
    }

    // A running engine cannot take a new band count.
    int engine = 0;
    // A non-null run_state marks the engine as running. A new count is then refused, but the same
    // count is still taken.
    peq->module.run_state = &engine;
    clearLog();
    EXPECT_EQ(setText(&peq->module, 0, "1,12"), ERR_FAIL);
    EXPECT_TRUE(logged("aef is running, cann't change the param"));
    EXPECT_EQ(p->band_count, 10);
    EXPECT_EQ(setText(&peq->module, 0, "0,10"), 0) << "the same count is no resize";
    // Cleared before the local engine goes out of scope.
    peq->module.run_state = nullptr;
}

TEST_F(Equalisers, PeqBandTexts) {
    setBands(peq, 1, std::vector<tBqfBand>(4, tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, 100.0f}));
    tPeqParam* p = peqRec();
    // Argument type 1 sets one band from a single band text.
    ASSERT_EQ(setText(&peq->module, 1, "3,1,9,-3.50,0.707,1000.0"), 0);
    EXPECT_TRUE(sameBand(p->bands[3], tBqfBand{1, BQF_PEAK, -3.5f, 0.707f, 1000.0f}));

    // Argument type 2 takes several band texts split by newlines. Blank lines and "\r\n" pairs
    // between them are passed over.
    ASSERT_EQ(setText(&peq->module, 2,
                      "0,0,3,1.00,0.500,50.0\r\n\r\n1,1,4,-1.00,0.600,60.0\n2,1,11,0.00,1.000,70.0"),
              0);
    EXPECT_TRUE(sameBand(p->bands[0], tBqfBand{0, BQF_LS1, 1.0f, 0.5f, 50.0f}));
    EXPECT_TRUE(sameBand(p->bands[1], tBqfBand{1, BQF_HS1, -1.0f, 0.6f, 60.0f}));
    EXPECT_TRUE(sameBand(p->bands[2], tBqfBand{1, BQF_AP2, 0.0f, 1.0f, 70.0f}));
    EXPECT_EQ(setText(&peq->module, 2, ""), 0) << "no band texts, nothing to do";

    // The first piece that does not scan ends the set; the ones before stay.
    EXPECT_EQ(setText(&peq->module, 2, "0,1,9,2.00,0.707,55.0\n1,1,9\n2,1,9,3.00,0.707,77.0"), ERR_FAIL);
    EXPECT_EQ(p->bands[0].freq_Hz, 55.0f);
    EXPECT_EQ(p->bands[1].freq_Hz, 60.0f);
    EXPECT_EQ(p->bands[2].freq_Hz, 70.0f);

    // Snapshot before the refusals, each of which must leave all four bands unchanged.
    std::vector<tBqfBand> before(p->bands, p->bands + 4);
    struct Refused {
        int argtype;
        const char* text;
    } refused[] = {
        {1, "4,1,9,0,0.707,100"},                         // index outside the bands
        {1, "-1,1,9,0,0.707,100"}, {1, "1,1,9,0,0.707"},  // a value short
        {1, "a,1,9,0,0.707,100"},  {2, "4,1,9,0,0.707,100"},
        {3, "1,1,9,0,0.707,100"},  // no such argument type
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(setText(&peq->module, c.argtype, c.text), ERR_FAIL);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(sameBand(p->bands[i], before[static_cast<size_t>(i)]));
    }
    EXPECT_TRUE(logged("can not find api, or set fun is null, [classtype-argtype]:[16-3]"));
}

// The payloads are written out by hand: device name, argument type, values.
TEST_F(Equalisers, PeqSendsItsHeadThenGroupsOfEightBands) {
    // The PEQ node is added under a CPU node, so its sent texts are prefixed with "CPU_1:".
    tFlowNode* cpu = add("CPU", "CPU_1");
    tFlowNode* out4 = add("PEQ", "Out4_PEQ", cpu);
    ASSERT_NE(out4, nullptr);
    setBands(out4, 1,
             {{1, BQF_PEAK, 0.0f, 0.707f, 100.0f},
              {0, BQF_LS1, 6.0f, 0.5f, 200.0f},
              {1, BQF_AP2, 0.0f, 1.414f, 5000.0f},
              {1, BQF_PEAK, -3.5f, 0.707f, 1000.0f}});
    clearTraffic();
    // Sending a record means a head text (argument type 0, "enable,count") and then
    // argument-type-2 groups of up to eight bands. Gain has two decimals, Q three and frequency
    // one; bands are split by '\n', with none after the last.
    EXPECT_EQ(sync(out4, AM_OP_SYNC_PARAM), 0);
    const std::vector<std::string> expected = {
        "CPU_1:Out4_PEQ,0,1,4",
        "CPU_1:Out4_PEQ,2,0,1,9,0.00,0.707,100.0\n1,0,3,6.00,0.500,200.0\n2,1,11,0.00,1.414,5000.0\n"
        "3,1,9,-3.50,0.707,1000.0",
    };
    EXPECT_EQ(sent(), expected);

    // The group text gives the bands back.
    TempInstance back(out4);
    ASSERT_EQ(line(back.get(), "Out4_PEQ ON 4"), 0);
    // Strips the device name and argument type, leaving only the group body to feed back as a
    // type-2 text.
    std::string group = expected[1].substr(std::strlen("CPU_1:Out4_PEQ,2,"));
    ASSERT_EQ(setText(back.get(), 2, group.c_str()), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sameBand(back.param<tPeqParam>()->bands[i], peqRec(out4)->bands[i])) << "band " << i;

    // The narrow senders read the same record.
    clearTraffic();
    // peq_node_sync_bqf sends one band as an argument-type-1 text.
    EXPECT_EQ(peq_node_sync_bqf(out4, 3), 0);
    EXPECT_EQ(sent(), std::vector<std::string>{"CPU_1:Out4_PEQ,1,3,1,9,-3.50,0.707,1000.0"});

    // 31 bands: the head and four groups; 15 bands: the head and two.
    for (int count : {31, 15}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(setText(&peq->module, 0, ("1," + std::to_string(count)).c_str()), 0);
        clearTraffic();
        EXPECT_EQ(sync(peq, AM_OP_SYNC_PARAM), 0);
        std::vector<std::string> texts = sent();
        // 31 bands make groups of 8, 8, 8 and 7, so five texts with the head; 15 bands make groups
        // of 8 and 7, so three.
        ASSERT_EQ(texts.size(), count == 31 ? 5u : 3u);
        EXPECT_EQ(texts[0], "Out1_PEQ,0,1," + std::to_string(count));
        for (size_t g = 1; g < texts.size(); ++g) {
            // Group g covers bands 8(g-1) to min(8(g-1)+7, count-1). For 31 bands, g = 4 gives
            // 24..30.
            int first = static_cast<int>(g - 1) * 8;
            int last = std::min(first + 7, count - 1);
            const std::string prefix = "Out1_PEQ,2,";
            ASSERT_EQ(texts[g].compare(0, prefix.size(), prefix), 0);
            std::string body = texts[g].substr(prefix.size());
            EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), last - first) << "no break after the last";
            EXPECT_EQ(body.compare(0, std::to_string(first).size() + 1, std::to_string(first) + ","), 0);
            // The last band of each group was created by the resize, so it still carries the
            // default "1,9,0.00,0.707," fields.
            EXPECT_NE(body.find("\n" + std::to_string(last) + ",1,9,0.00,0.707,"), std::string::npos);
        }
    }
    clearTraffic();
    // peq_node_sync_enable sends only the head text.
    EXPECT_EQ(peq_node_sync_enable(peq), 0);
    EXPECT_EQ(sent(), std::vector<std::string>{"Out1_PEQ,0,1,15"});

    // Every group is sent; the result is the last one's.
    setStatus(-3);
    clearTraffic();
    EXPECT_EQ(sync(peq, AM_OP_SYNC_PARAM), -3);
    EXPECT_EQ(sent().size(), 3u);
    setStatus(0);

    // A group whose texts do not fit one frame text is not sent cut.
    setBands(peq, 1, std::vector<tBqfBand>(8, tBqfBand{2000000000, 13, -1e30f, 1e9f, 3e9f}));
    clearTraffic();
    EXPECT_EQ(sync(peq, AM_OP_SYNC_PARAM), ERR_FORMAT);
    EXPECT_EQ(sent(), std::vector<std::string>{"Out1_PEQ,0,1,8"});
}

TEST_F(Equalisers, PeqReadBackResizesThenQueriesEachGroup) {
    // The device has 20 bands; band i is a low shelf at 100 * (i + 1) Hz.
    answerQueries([](const std::string&, int argtype, std::string& text) {
        if (argtype == 0) {
            text = "0,20";
            return 0;
        }
        int first = 0, last = 0;
        if (argtype != 2 || std::sscanf(text.c_str(), "%d,%d", &first, &last) != 2)
            return -5;
        text.clear();
        for (int i = first; i <= last; ++i)
            text += (i > first ? "\n" : "") + std::to_string(i) + ",1,3,-2.00,0.800," +
                    std::to_string(100 * (i + 1)) + ".0";
        return 0;
    });
    // Read-back queries the head with an empty text, resizes to its count, then asks for groups of
    // eight: 0..7, 8..15 and 16..19.
    ASSERT_EQ(sync(peq, AM_OP_SYNCUP_PARAM), 0);
    EXPECT_EQ(
        queries(),
        (std::vector<Query>{
            {"Out1_PEQ", 0, ""}, {"Out1_PEQ", 2, "0,7"}, {"Out1_PEQ", 2, "8,15"}, {"Out1_PEQ", 2, "16,19"}}));
    tPeqParam* p = peqRec();
    ASSERT_EQ(p->band_count, 20);
    EXPECT_EQ(p->enable, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(sameBand(p->bands[i], tBqfBand{1, BQF_LS1, -2.0f, 0.8f, 100.0f * (i + 1)}))
            << "band " << i;

    // A refused group ends the read-back with its status.
    clearTraffic();
    // Here the 0..7 reply names only band 0, at 1 Hz, and the 8..15 group is refused with -3.
    answerQueries([](const std::string&, int argtype, std::string& text) {
        if (argtype == 0) {
            text = "1,20";
            return 0;
        }
        if (text == "8,15")
            return -3;
        text = "0,0,9,0.00,0.707,1.0";
        return 0;
    });
    EXPECT_EQ(sync(peq, AM_OP_SYNCUP_PARAM), -3);
    // Head, 0..7 and 8..15 are queried; 16..19 never is.
    EXPECT_EQ(queries().size(), 3u);
    EXPECT_EQ(p->bands[0].freq_Hz, 1.0f);
    // Band 8 keeps 900 Hz from the first read-back, since its group was refused.
    EXPECT_EQ(p->bands[8].freq_Hz, 900.0f);

    // A head reply with a band count outside 1..64 is refused before any group.
    clearTraffic();
    // Every query is answered "1,65".
    answerQueries([](const std::string&, int, std::string& text) {
        text = "1,65";
        return 0;
    });
    EXPECT_EQ(sync(peq, AM_OP_SYNCUP_PARAM), ERR_FAIL);
    EXPECT_EQ(queries().size(), 1u);
    // The out-of-range head leaves the 20-band record as it was.
    EXPECT_EQ(p->band_count, 20);
}

TEST_F(Equalisers, PeqReadBackSkipsAGroupAnsweredWithAPositiveStatus) {
    setBands(peq, 1, std::vector<tBqfBand>(10, tBqfBand{1, BQF_PEAK, 0.0f, 0.707f, 50.0f}));
    auto reply = [](int status, const std::string& text) {
        std::string b = bytes(status, text);
        return sim::Bytes(b.begin(), b.end());
    };
    // Ten bands make two groups, 0..7 and 8..9. The second queued reply answers the first group
    // with status 2.
    device_.answerNextWith(MSG_AEF_GET, reply(0, "1,10"));
    device_.answerNextWith(MSG_AEF_GET, reply(2, "0,0,1,1.00,1.000,1.0"));
    device_.answerNextWith(MSG_AEF_GET, reply(0, "8,0,3,4.00,0.500,800.0\n9,0,3,4.00,0.500,900.0"));
    EXPECT_EQ(sync(peq, AM_OP_SYNCUP_PARAM), 0);
    tPeqParam* p = peqRec();
    // The skipped reply named band 0 at 1 Hz, but band 0 keeps 50 Hz; the read-back still ends
    // with 0.
    EXPECT_EQ(p->bands[0].freq_Hz, 50.0f) << "the skipped group is not applied";
    EXPECT_TRUE(sameBand(p->bands[8], tBqfBand{0, BQF_LS1, 4.0f, 0.5f, 800.0f}));
    EXPECT_TRUE(sameBand(p->bands[9], tBqfBand{0, BQF_LS1, 4.0f, 0.5f, 900.0f}));
}

TEST_F(Equalisers, PeqDefaultsCopyAndAllocationFailure) {
    clearLog();
    // Setting defaults is refused when the record already holds bands.
    EXPECT_EQ(op(peq, AM_OP_SET_DEFAULT), ERR_FAIL) << "the node already has its band";
    EXPECT_TRUE(logged("[am_peq_set_default]"));
    EXPECT_TRUE(logged("this case should not happen"));
    EXPECT_EQ(peqRec()->band_count, 1);

    // Op 5 reallocates to the source's size, both ways.
    TempInstance big(peq);
    ASSERT_EQ(line(big.get(), "Out1_PEQ OFF 31"), 0);
    big.param<tPeqParam>()->bands[30].gain_dB = 9.0f;
    // The copy grows the node from 1 band to 31 and takes the enable and every band.
    ASSERT_EQ(op(peq, AM_OP_COPY, big.param<tPeqParam>()), 0);
    ASSERT_EQ(peqRec()->band_count, 31);
    EXPECT_EQ(peqRec()->enable, 0);
    EXPECT_EQ(peqRec()->bands[30].gain_dB, 9.0f);
    EXPECT_NE(peqRec()->bands, big.param<tPeqParam>()->bands) << "the node owns its own array";
    TempInstance small(peq);
    ASSERT_EQ(line(small.get(), "Out1_PEQ ON 2"), 0);
    // A smaller source shrinks the node to 2 bands.
    ASSERT_EQ(op(peq, AM_OP_COPY, small.param<tPeqParam>()), 0);
    EXPECT_EQ(peqRec()->band_count, 2);

    TempInstance failing(peq);
    // With the next allocation failing, the head line is refused and the instance keeps no array
    // and a zero count.
    sonarith::failAllocationAfter(0);
    clearLog();
    EXPECT_EQ(line(failing.get(), "Out1_PEQ ON 15"), ERR_FAIL);
    EXPECT_TRUE(logged("peq calloc failed"));
    EXPECT_EQ(failing.param<tPeqParam>()->bands, nullptr);
    EXPECT_EQ(failing.param<tPeqParam>()->band_count, 0);
    sonarith::failAllocationAfter(0);
    // The resize fails and the node keeps its 2-band list.
    EXPECT_EQ(setText(&peq->module, 0, "1,20"), ERR_FAIL);
    EXPECT_EQ(peqRec()->band_count, 2) << "a failed resize keeps the list";
    sonarith::failAllocationAfter(-1);
}

// ---- GEQ ----

TEST_F(Equalisers, GeqLayoutsFromHeadLines) {
    // A GEQ head line gives a layout number, not a band count. Layouts 0 to 3 have fixed centre
    // tables of 10, 15, 20 and 31 bands.
    struct Case {
        const char* count;
        int type;
        std::vector<float> centres;
        bool complains;
    } cases[] = {
        {"0", 0, {31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}, false},
        {"1", 1, {31.5f, 50, 80, 126, 200, 318, 504, 800, 1270, 2016, 3200, 5080, 8064, 12800, 20320}, false},
        {"2",
         2,
         {31.5f, 44,   63,   88,   125,  180,  250,  355,   500,   710,
          1000,  1400, 2000, 2800, 4000, 5600, 8000, 11300, 16000, 22000},
         false},
        {"3",
         3,
         {20,  25,   31.5f, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
          800, 1000, 1250,  1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000},
         false},
        {"4", 0, {31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}, true},
        {"-1", 0, {31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        clearLog();
        TempInstance temp(geq);
        ASSERT_EQ(line(temp.get(), std::string("Out1_GEQ ON ") + c.count), 0);
        tGeqParam* p = temp.param<tGeqParam>();
        EXPECT_EQ(p->type, c.type);
        EXPECT_EQ(p->enable, 1);
        ASSERT_EQ(p->band_count, static_cast<int>(c.centres.size()));
        for (int i = 0; i < p->band_count; ++i) {
            // Exact equality holds because centres come straight from the layout table.
            EXPECT_EQ(p->bands[i].freq_Hz, c.centres[static_cast<size_t>(i)]);
            EXPECT_EQ(p->bands[i].gain_dB, 0.0f);
        }
        // The complaint is logged only for an out-of-range layout.
        EXPECT_EQ(logged(std::string("geq type is invalid:") + c.count + ", and reset to 0\n\n\r"),
                  c.complains);
    }
}

TEST_F(Equalisers, GeqLinesAndRecordRoundTrip) {
    TempInstance temp(geq);
    // As with PEQ, band lines need a head line first.
    EXPECT_EQ(line(temp.get(), "Out1_GEQ 0 31.5 -2"), ERR_FAIL);
    EXPECT_TRUE(logged("geq params is not correct\n\n\r"));
    ASSERT_EQ(line(temp.get(), "Out1_GEQ off 0"), 0);
    // GEQ band lines are index, frequency and gain. A band's frequency can be moved off its
    // centre.
    ASSERT_EQ(line(temp.get(), "Out1_GEQ 0 30 -2.5"), 0);
    ASSERT_EQ(line(temp.get(), "Out1_GEQ 9 16500 6"), 0);

    struct Refusal {
        const char* line;
        const char* log;
    } cases[] = {
        {"Out1_GEQ 10 100 1", "geq band id is invalid:10\n\n\r"},
        {"Out1_GEQ -1 100 1", "geq band id is invalid:-1\n\n\r"},
        {"Out1_GEQ 1", "[am_geq_param_init] param num is not right\n\r\n\r"},
        {"Out1_GEQ 1 100 1 1", "[am_geq_param_init] param num is not right\n\r\n\r"},
        {"Out1_GEQ ON 3", "geq head line of [Out1_GEQ] is repeated"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        clearLog();
        EXPECT_EQ(line(temp.get(), c.line), ERR_FAIL);
        EXPECT_TRUE(logged(c.log)) << log();
        EXPECT_EQ(temp.param<tGeqParam>()->band_count, 10);
    }

    // The head line is written with two trailing spaces, and bands that were not set keep their
    // layout centres.
    const char* expected =
        "Out1_GEQ OFF 0  \n"
        "Out1_GEQ 0 30 -2.5\n"
        "Out1_GEQ 1 63 0\n"
        "Out1_GEQ 2 125 0\n"
        "Out1_GEQ 3 250 0\n"
        "Out1_GEQ 4 500 0\n"
        "Out1_GEQ 5 1000 0\n"
        "Out1_GEQ 6 2000 0\n"
        "Out1_GEQ 7 4000 0\n"
        "Out1_GEQ 8 8000 0\n"
        "Out1_GEQ 9 16500 6\n";
    std::string written = lines(temp.get());
    EXPECT_EQ(written, expected);

    TempInstance back(geq);
    for (size_t start = 0, end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
        ASSERT_EQ(line(back.get(), written.substr(start, end - start)), 0);
    tGeqParam* a = temp.param<tGeqParam>();
    tGeqParam* b = back.param<tGeqParam>();
    ASSERT_EQ(b->band_count, a->band_count);
    EXPECT_EQ(b->enable, a->enable);
    EXPECT_EQ(b->type, a->type);
    for (int i = 0; i < a->band_count; ++i) {
        EXPECT_EQ(b->bands[i].freq_Hz, a->bands[i].freq_Hz);
        EXPECT_EQ(b->bands[i].gain_dB, a->bands[i].gain_dB);
    }

    // Op 5 takes the layout, the count and every band.
    ASSERT_EQ(op(geq, AM_OP_COPY, a), 0);
    EXPECT_EQ(geqRec()->enable, 0);
    EXPECT_EQ(geqRec()->bands[9].freq_Hz, 16500.0f);
}

TEST_F(Equalisers, GeqDeviceTexts) {
    tGeqParam* p = geqRec();
    ASSERT_EQ(p->band_count, 10) << "a new node has layout 0";
    // The head text is "enable,layout"; trailing blanks are allowed. Unlike a head line, it leaves
    // every band zeroed for later band texts.
    ASSERT_EQ(setText(&geq->module, 0, "1,3 "), 0);
    ASSERT_EQ(p->band_count, 31);
    EXPECT_EQ(p->type, 3);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(p->bands[i].freq_Hz, 0.0f) << "filled by band texts later";
        EXPECT_EQ(p->bands[i].gain_dB, 0.0f);
    }
    // A band text is "index,frequency,gain".
    ASSERT_EQ(setText(&geq->module, 1, "30,20000.0,-4.500"), 0);
    EXPECT_EQ(p->bands[30].freq_Hz, 20000.0f);
    EXPECT_EQ(p->bands[30].gain_dB, -4.5f);
    // The same layout only stores the enable.
    ASSERT_EQ(setText(&geq->module, 0, "0,3"), 0) << "the same layout keeps the bands";
    EXPECT_EQ(p->enable, 0);
    EXPECT_EQ(p->bands[30].freq_Hz, 20000.0f);
    // Layout 9 is taken by text and stored as 9, unlike a head line, which resets an unknown
    // layout to 0.
    ASSERT_EQ(setText(&geq->module, 0, "1,9"), 0) << "an unknown layout has layout 0's count";
    EXPECT_EQ(p->type, 9);
    EXPECT_EQ(p->band_count, 10);

    struct Refused {
        int argtype;
        const char* text;
    } refused[] = {
        {1, "10,100.0,1.000"}, {1, "-1,100.0,1.000"}, {1, "1,100.0"}, {0, "1"}, {0, "x,1"}, {2, "1,1"}};
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(setText(&geq->module, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(p->band_count, 10);
        EXPECT_EQ(p->type, 9);
    }
    EXPECT_TRUE(logged("can not find api, or set fun is null, [classtype-argtype]:[17-2]"));

    // A running engine cannot take a new layout; op 3 does not replace bands.
    int engine = 0;
    geq->module.run_state = &engine;
    clearLog();
    // While running, a new layout is refused and the same layout is taken.
    EXPECT_EQ(setText(&geq->module, 0, "1,2 "), ERR_FAIL);
    EXPECT_TRUE(logged("aef is running, cann't change the param"));
    EXPECT_EQ(p->band_count, 10);
    EXPECT_EQ(setText(&geq->module, 0, "1,9 "), 0) << "the same layout is no resize";
    geq->module.run_state = nullptr;
    clearLog();
    // Setting defaults is refused as for PEQ and leaves layout 9 in place.
    EXPECT_EQ(op(geq, AM_OP_SET_DEFAULT), ERR_FAIL);
    EXPECT_TRUE(logged("[am_geq_set_default]"));
    EXPECT_TRUE(logged("this case should not happen"));
    EXPECT_EQ(p->type, 9);
}

TEST_F(Equalisers, GeqSendsItsHeadThenOneTextPerBand) {
    ASSERT_EQ(setText(&geq->module, 1, "2,125.0,-1.250"), 0);
    clearTraffic();
    EXPECT_EQ(sync(geq, AM_OP_SYNC_PARAM), 0);
    // The GEQ head text is "1,0 " with its trailing blank. It is followed by one argument-type-1
    // text per band: frequency with one decimal and gain with three.
    const std::vector<std::string> expected = {
        "Out1_GEQ,0,1,0 ",           "Out1_GEQ,1,0,31.5,0.000",    "Out1_GEQ,1,1,63.0,0.000",
        "Out1_GEQ,1,2,125.0,-1.250", "Out1_GEQ,1,3,250.0,0.000",   "Out1_GEQ,1,4,500.0,0.000",
        "Out1_GEQ,1,5,1000.0,0.000", "Out1_GEQ,1,6,2000.0,0.000",  "Out1_GEQ,1,7,4000.0,0.000",
        "Out1_GEQ,1,8,8000.0,0.000", "Out1_GEQ,1,9,16000.0,0.000",
    };
    EXPECT_EQ(sent(), expected);

    // The texts give the record back.
    TempInstance back(geq);
    for (const std::string& text : expected) {
        // "Out1_GEQ," is nine characters, so index 9 holds the argument type digit and the value
        // starts at index 11.
        int argtype = text[9] - '0';
        ASSERT_EQ(setText(back.get(), argtype, text.substr(11).c_str()), 0) << text;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(back.param<tGeqParam>()->bands[i].freq_Hz, geqRec()->bands[i].freq_Hz);
        EXPECT_EQ(back.param<tGeqParam>()->bands[i].gain_dB, geqRec()->bands[i].gain_dB);
    }
}

TEST_F(Equalisers, GeqReadBackQueriesEachBandByIndex) {
    // The head reply picks layout 1 with 15 bands. Each band is queried as argument type 1 with
    // its index as the text, and band 12 is refused with -4.
    answerQueries([](const std::string&, int argtype, std::string& text) {
        if (argtype == 0) {
            text = "1,1 ";
            return 0;
        }
        int i = std::stoi(text);
        if (i == 12)
            return -4;
        text = std::to_string(i) + "," + std::to_string(100 * (i + 1)) + ".0,-" + std::to_string(i) + ".000";
        return 0;
    });
    // A refused band ends the read-back with ERR_EMPTY rather than the device's -4, unlike the PEQ
    // groups.
    EXPECT_EQ(sync(geq, AM_OP_SYNCUP_PARAM), ERR_EMPTY);
    std::vector<Query> expected = {{"Out1_GEQ", 0, ""}};
    for (int i = 0; i <= 12; ++i)
        expected.push_back({"Out1_GEQ", 1, std::to_string(i)});
    EXPECT_EQ(queries(), expected) << "stops at the first refusal";
    tGeqParam* p = geqRec();
    ASSERT_EQ(p->band_count, 15);
    EXPECT_EQ(p->type, 1);
    // Band 11 took freq 100 * 12 and gain -11.
    EXPECT_EQ(p->bands[11].freq_Hz, 1200.0f);
    EXPECT_EQ(p->bands[11].gain_dB, -11.0f);
    // Band 12 is still zero from the resize, since its reply was refused.
    EXPECT_EQ(p->bands[12].freq_Hz, 0.0f);
}

// ---- FIR ----

TEST_F(Equalisers, FirNamesItsCoefficientSet) {
    tFirParam* p = firRec();
    EXPECT_EQ(p->enable, 0);
    EXPECT_STREQ(p->coeff_name, "");
    // A line with only the device name is taken and changes nothing.
    EXPECT_EQ(line(&fir->module, "Out1_FIR"), 0) << "the name alone changes nothing";
    EXPECT_EQ(p->enable, 0);
    EXPECT_EQ(line(&fir->module, "Out1_FIR ON"), 0);
    EXPECT_EQ(p->enable, 1);
    EXPECT_EQ(line(&fir->module, "Out1_FIR ON room_a"), 0);
    EXPECT_STREQ(p->coeff_name, "room_a");
    // A 128-character name is refused with a log, yet the line returns 0 and still stores OFF.
    const std::string longName(128, 'n');
    clearLog();
    EXPECT_EQ(line(&fir->module, "Out1_FIR OFF " + longName), 0) << "the line is still taken";
    EXPECT_TRUE(logged("fir[" + longName + "] params is not correct\n\n\r"));
    EXPECT_STREQ(p->coeff_name, "room_a");
    EXPECT_EQ(p->enable, 0);
    // 127 characters is the longest name taken, and it is written back unchanged.
    const std::string longest(127, 'm');
    EXPECT_EQ(line(&fir->module, "Out1_FIR ON " + longest), 0);
    EXPECT_EQ(p->coeff_name, longest);
    EXPECT_EQ(lines(&fir->module), "Out1_FIR ON " + longest + "\n");

    // Record -> line -> record.
    ASSERT_EQ(line(&fir->module, "Out1_FIR ON cabin2"), 0);
    TempInstance back(fir);
    // lines output ends in '\n', and line takes it with that newline.
    ASSERT_EQ(line(back.get(), lines(&fir->module)), 0);
    EXPECT_EQ(back.param<tFirParam>()->enable, 1);
    EXPECT_STREQ(back.param<tFirParam>()->coeff_name, "cabin2");

    // Device texts.
    clearTraffic();
    EXPECT_EQ(sync(fir, AM_OP_SYNC_PARAM), 0);
    // The FIR device text is "enable,name" on argument type 0.
    EXPECT_EQ(sent(), std::vector<std::string>{"Out1_FIR,0,1,cabin2"});
    TempInstance fromText(fir);
    ASSERT_EQ(setText(fromText.get(), 0, "1,cabin2"), 0);
    EXPECT_EQ(fromText.param<tFirParam>()->enable, 1);
    EXPECT_STREQ(fromText.param<tFirParam>()->coeff_name, "cabin2");
    ASSERT_EQ(setText(&fir->module, 0, "0,set b"), 0) << "the name ends at a blank";
    EXPECT_STREQ(p->coeff_name, "set");
    // Covers argument type 1, a missing or empty name, a name too long, and argument type 2; all
    // are refused and leave the record as set.
    for (auto [argtype, text] : std::vector<std::pair<int, std::string>>{
             {1, "other"}, {0, "1"}, {0, "1,"}, {0, "1," + longName}, {2, "1,x"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(setText(&fir->module, argtype, text.c_str()), ERR_FAIL);
        EXPECT_STREQ(p->coeff_name, "set");
        EXPECT_EQ(p->enable, 0);
    }

    answerQueries([](const std::string&, int, std::string& text) {
        text = "1,hall";
        return 0;
    });
    clearTraffic();
    // Read-back makes one argument-type-0 query and stores the enable and name from its reply.
    EXPECT_EQ(sync(fir, AM_OP_SYNCUP_PARAM), 0);
    EXPECT_EQ(queries(), (std::vector<Query>{{"Out1_FIR", 0, ""}}));
    EXPECT_STREQ(p->coeff_name, "hall");
    EXPECT_EQ(p->enable, 1);
}

// ---- through the parameter-string parser ----

TEST_F(Equalisers, ParameterStringLoadsAndRegenerates) {
    const char* text =
        "Out1_PEQ ON 2\n"
        "Out1_PEQ 0 ON PEAK -3.5 0.707 1000\n"
        "Out1_PEQ 1 OFF HP2 0 0.5 40\n"
        "Out1_GEQ ON 0\n"
        "Out1_GEQ 4 500 3\n"
        "Out1_FIR ON cabin\n";
    // Loads lines for all three nodes from one string; the log is printed if it fails.
    ASSERT_EQ(flow_load_paramStr(flow_, text), 0) << log();
    ASSERT_EQ(peqRec()->band_count, 2);
    EXPECT_TRUE(sameBand(peqRec()->bands[1], tBqfBand{0, BQF_HP2, 0.0f, 0.5f, 40.0f}));
    EXPECT_EQ(geqRec()->bands[4].gain_dB, 3.0f);
    EXPECT_STREQ(firRec()->coeff_name, "cabin");
    // Regeneration writes the GEQ's whole layout, with the two-blank head and default centres for
    // every band not set.
    const char* regenerated = flow_get_paramStr(flow_);
    ASSERT_NE(regenerated, nullptr);
    EXPECT_EQ(std::string(regenerated),
              "Out1_PEQ ON 2\n"
              "Out1_PEQ 0 ON PEAK -3.5 0.707 1000\n"
              "Out1_PEQ 1 OFF HP2 0 0.5 40\n"
              "Out1_GEQ ON 0  \n"
              "Out1_GEQ 0 31.5 0\n"
              "Out1_GEQ 1 63 0\n"
              "Out1_GEQ 2 125 0\n"
              "Out1_GEQ 3 250 0\n"
              "Out1_GEQ 4 500 3\n"
              "Out1_GEQ 5 1000 0\n"
              "Out1_GEQ 6 2000 0\n"
              "Out1_GEQ 7 4000 0\n"
              "Out1_GEQ 8 8000 0\n"
              "Out1_GEQ 9 16000 0\n"
              "Out1_FIR ON cabin\n");

    // A repeated head line is refused, so the node's count always matches its list.
    EXPECT_EQ(flow_load_paramStr(flow_, "Out1_PEQ ON 3\nOut1_PEQ ON 40\nOut1_PEQ 39 ON PEAK 0 1 100\n"),
              ERR_FAIL);
    // The failed load leaves the node with the 2-band record from the earlier load, though the
    // string's first head asked for 3.
    ASSERT_EQ(peqRec()->band_count, 2);
    EXPECT_EQ(peqRec()->bands[1].freq_Hz, 40.0f);
}

}  // namespace
