/*
 * Tests the preset calls (list, current preset, save, rename, delete and load) against the
 * simulated car. The checks cover the texts sent and queried, how replies are parsed, and which
 * failures leave the cached state in tdsp_state alone. The Presets fixture hands
 * tdsp_dev_get_preset_list an array of 32 pointers into its own buffers. The call then points the
 * listed entries at names the API keeps and leaves the rest alone. The load tests also follow two
 * progress atomics: a phase and a sync percent.
 */
#include "sonarith/product/car_audio/tdsp_preset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sonarith/errcode.h"
#include "tdsp_fixture.h"

namespace {

class Presets : public TdspFixture {
protected:
    // Reads the list into caller buffers, as the preset dialog does.
    int readList() {
        // Every pointer is reset to its own emptied buffer before each read. Entries the call
        // skips therefore stay recognisable and read as empty.
        for (int i = 0; i < 32; ++i) {
            buffers[i][0] = 0;
            names[i] = buffers[i];
        }
        return tdsp_dev_get_preset_list(names);
    }
    // Only counts up to what readList returned are meaningful. Entries past that still point into
    // the fixture's own buffers.
    std::vector<std::string> listed(int count) const {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(names[i]);
        return out;
    }

    char buffers[32][64] = {};
    char* names[32] = {};
};

TEST_F(Presets, UnlinkedListHoldsSixEmptyNames) {
    setConnected(false);
    // Unconnected, the list is six empty names, and no query reaches the processor.
    EXPECT_EQ(readList(), 6);
    EXPECT_EQ(listed(6), std::vector<std::string>(6, ""));
    EXPECT_NE(names[0], buffers[0]) << "entries point at the names the API keeps";
    EXPECT_EQ(names[6], buffers[6]) << "entries beyond the count are left alone";
    EXPECT_EQ(tdsp_state.preset_count, 6);
    car->processor().waitIdle();
    EXPECT_TRUE(car->queries().empty());
}

TEST_F(Presets, ListReplies) {
    struct Case {
        const char* reply;
        int count;
        std::vector<std::string> names;
    };
    std::string twenty = "presetList=";
    std::vector<std::string> sixteen;
    // Builds a 20-name reply "presetList=n0;n1;...;n19" and the first 16 names, because at most 16
    // are kept.
    for (int i = 0; i < 20; ++i) {
        twenty += (i ? ";n" : "n") + std::to_string(i);
        if (i < 16)
            sixteen.push_back("n" + std::to_string(i));
    }
    // Names are split on ';'. A trailing ';' adds a final empty name, and an empty value gives one
    // empty name. Each name is cut to at most 36 bytes without splitting a UTF-8 character, so 35
    // bytes followed by a two-byte character keep only the 35.
    const Case cases[] = {
        {"presetList=Day;Night;", 3, {"Day", "Night", ""}},
        {"presetList=a;;c", 3, {"a", "", "c"}},
        {"presetList=", 1, {""}},
        {"presetList=only", 1, {"only"}},
        {twenty.c_str(), 16, sixteen},
        {"presetList=0123456789012345678901234567890123456789;x",
         2,
         {"012345678901234567890123456789012345", "x"}},
        // 35 ASCII bytes and a two-byte character: the character does not fit
        {"presetList=01234567890123456789012345678901234\xC3\xA9",
         1,
         {"01234567890123456789012345678901234"}},
        // 34 bytes and a three-byte character
        {"presetList=0123456789012345678901234567890123\xE4\xB8\xAD",
         1,
         {"0123456789012345678901234567890123"}},
        // 12 three-byte characters are exactly 36 bytes
        {"presetList="
         "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
         "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
         1,
         {"\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
          "\xE4\xB8\xAD"
          "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The simulated car answers the "presetList" query with this text until it is changed.
        car->replyWith("presetList", c.reply);
        EXPECT_EQ(readList(), c.count);
        EXPECT_EQ(listed(c.count), c.names);
        EXPECT_EQ(tdsp_state.preset_count, c.count);
    }
}

// The preset dialog shows the names it was handed while the worker's
// read-back reads the list anew: each thread's names stay as it read them
// until its own next read.
TEST_F(Presets, NamesStayAsReadWhileAnotherThreadReadsTheList) {
    car->replyWith("presetList", "presetList=Day;Night");
    ASSERT_EQ(readList(), 2);
    car->replyWith("presetList", "presetList=Club;Beach;Road");
    // A second thread reads a different list into its own pointers. Afterwards the main thread's
    // entries must still show what its own read returned.
    std::thread worker([] {
        char* other[32] = {};
        char buffers[32][64] = {};
        for (int i = 0; i < 32; ++i)
            other[i] = buffers[i];
        EXPECT_EQ(tdsp_dev_get_preset_list(other), 3);
        EXPECT_STREQ(other[0], "Club");
    });
    worker.join();
    EXPECT_STREQ(names[0], "Day");
    EXPECT_STREQ(names[1], "Night");
    EXPECT_EQ(readList(), 3);
    EXPECT_EQ(listed(3), (std::vector<std::string>{"Club", "Beach", "Road"}));
}

TEST_F(Presets, TheProcessorsSixteenSlotsRoundTrip) {
    // The list always has 16 entries here: slot 0 renamed to a three-byte name, slot 15 saved and
    // later deleted, and the rest empty.
    ASSERT_EQ(tdsp_dev_preset_save(15, "Night"), 0);
    ASSERT_EQ(tdsp_dev_preset_rename(0, "\xE5\xA4\x9C"), 0);
    ASSERT_EQ(tdsp_dev_preset_save(3, ""), 0);
    EXPECT_EQ(readList(), 16);
    std::vector<std::string> expected(16, "");
    expected[0] = "\xE5\xA4\x9C";
    expected[15] = "Night";
    EXPECT_EQ(listed(16), expected);
    ASSERT_EQ(tdsp_dev_preset_del(15), 0);
    EXPECT_EQ(readList(), 16);
    EXPECT_STREQ(names[15], "");
}

TEST_F(Presets, AFailedListQueryKeepsTheStoredList) {
    car->replyWith("presetList", "presetList=Day;Night");
    ASSERT_EQ(readList(), 2);

    // Clearing faults between steps keeps each failure mode on its own. The results are a refusal
    // code returned, then a timeout under a short wait, then ERR_FAIL for a reply under another
    // key.
    car->clearFaults();
    car->refuse("presetList", -3);
    EXPECT_EQ(readList(), -3);
    car->clearFaults();
    car->silence("presetList");
    {
        testsupport::ShortReplyTimeout noReply(link());
        EXPECT_EQ(readList(), ERR_TIMEOUT);
    }
    car->clearFaults();
    car->replyWith("presetList", "presetLists=a;b;c");
    EXPECT_EQ(readList(), ERR_FAIL) << "another key";

    EXPECT_EQ(tdsp_state.preset_count, 2);
    EXPECT_STREQ(tdsp_state.preset_names[0], "Day");
    EXPECT_STREQ(tdsp_state.preset_names[1], "Night");
    // names[0] still points at the fixture buffer that readList emptied.
    EXPECT_STREQ(names[0], "") << "the caller's buffers are not touched";
}

TEST_F(Presets, CurrentPreset) {
    car->edit([](sim::CarAudioState& s) { s.presetCur = 7; });
    EXPECT_EQ(tdsp_dev_get_current_preset(), 7);
    EXPECT_EQ(tdsp_state.preset_cur, 7);
    // The current preset is read with this query on every call.
    EXPECT_EQ(car->queries().back(), "prefix=1;presetCur=");

    struct Case {
        const char* reply;
        int result;
    };
    // Replies outside 0..15 give -8, and a reply under another key gives -1. Only valid replies
    // replace the cached 7.
    const Case cases[] = {
        {"presetCur=16", -8}, {"presetCur=-1", -8}, {"presetCurrent=3", -1},
        {"presetCur=15", 15}, {"presetCur=0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        tdsp_test_set_current_preset(7);
        car->replyWith("presetCur", c.reply);
        EXPECT_EQ(tdsp_dev_get_current_preset(), c.result);
        EXPECT_EQ(tdsp_state.preset_cur, c.result >= 0 ? c.result : 7);
    }
    car->clearFaults();
    // A refusal with -4 is reported as ERR_EMPTY.
    car->refuse("presetCur", -4);
    EXPECT_EQ(tdsp_dev_get_current_preset(), ERR_EMPTY);
    setConnected(false);
    EXPECT_EQ(tdsp_dev_get_current_preset(), ERR_NOT_CONNECTED);
}

TEST_F(Presets, CommandTexts) {
    struct Case {
        std::function<int()> call;
        const char* sent;
    };
    // Each command is one text: "prefix=1;" and the key, then "=id&name" for save and rename. An
    // empty name and a 36-byte name are both sent.
    const Case cases[] = {
        {[] { return tdsp_dev_preset_save(2, "Night"); }, "prefix=1;presetSave=2&Night"},
        {[] { return tdsp_dev_preset_save(0, ""); }, "prefix=1;presetSave=0&"},
        {[] { return tdsp_dev_preset_rename(15, "Day 2"); }, "prefix=1;presetRename=15&Day 2"},
        {[] { return tdsp_dev_preset_rename(1, "012345678901234567890123456789012345"); },
         "prefix=1;presetRename=1&012345678901234567890123456789012345"},
        {[] { return tdsp_dev_preset_del(5); }, "prefix=1;presetDel=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        car->clearLog();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(car->sets(), std::vector<std::string>{c.sent});
    }
    sim::CarAudioState s = car->state();
    EXPECT_EQ(s.presets[2], "Night");
    EXPECT_EQ(s.presets[15], "Day 2");
    EXPECT_EQ(s.presets[5], "");
}

TEST_F(Presets, IdsAndNamesThatWouldRewriteTheCommandAreRefused) {
    // One byte over the 36 that a name may hold.
    const std::string tooLong(37, 'x');
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    // Each refusal is ERR_RANGE: ids outside 0..15, names holding separator characters of the
    // command text, an overlong name and a null name.
    const Case cases[] = {
        {"save id -1", [] { return tdsp_dev_preset_save(-1, "a"); }},
        {"save id 16", [] { return tdsp_dev_preset_save(16, "a"); }},
        {"load id -1", [] { return tdsp_dev_preset_load(-1); }},
        {"load id 16", [] { return tdsp_dev_preset_load(16); }},
        {"delete id -1", [] { return tdsp_dev_preset_del(-1); }},
        {"delete id 16", [] { return tdsp_dev_preset_del(16); }},
        {"rename id -1", [] { return tdsp_dev_preset_rename(-1, "a"); }},
        {"rename id 16", [] { return tdsp_dev_preset_rename(16, "a"); }},
        {"name with ;", [] { return tdsp_dev_preset_save(1, "Day;Night"); }},
        {"name with &", [] { return tdsp_dev_preset_save(1, "Day&Night"); }},
        {"name with =", [] { return tdsp_dev_preset_rename(1, "a=b"); }},
        {"name with ,", [] { return tdsp_dev_preset_rename(1, "a,b"); }},
        {"name with CR", [] { return tdsp_dev_preset_save(1, "a\rb"); }},
        {"name with LF", [] { return tdsp_dev_preset_rename(1, "a\nb"); }},
        {"name of 37 bytes", [&] { return tdsp_dev_preset_save(1, tooLong.c_str()); }},
        {"no name", [] { return tdsp_dev_preset_save(1, nullptr); }},
        {"no new name", [] { return tdsp_dev_preset_rename(1, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), ERR_RANGE);
    }
    car->processor().waitIdle();
    EXPECT_TRUE(car->sets().empty());
}

TEST_F(Presets, RefusalsAreReturned) {
    const char* keys[] = {"presetSave", "presetRename", "presetDel", "presetLoad"};
    for (const char* key : keys)
        car->refuse(key, -4);
    // Raised first, so the reset to 0 by the refused load is visible.
    tdsp_test_set_sync_percent(50);
    EXPECT_EQ(tdsp_dev_preset_save(1, "a"), ERR_EMPTY);
    EXPECT_EQ(tdsp_dev_preset_rename(1, "b"), ERR_EMPTY);
    EXPECT_EQ(tdsp_dev_preset_del(1), ERR_EMPTY);
    EXPECT_EQ(tdsp_dev_preset_load(1), ERR_EMPTY);
    EXPECT_EQ(tdsp_progress_phase.load(), 1);
    EXPECT_EQ(tdsp_sync_percent.load(), 0) << "no read-back after a refused load";
    car->processor().waitIdle();
    EXPECT_TRUE(car->queries().empty());
    sim::CarAudioState s = car->state();
    EXPECT_EQ(s.presets[1], "");
    EXPECT_EQ(s.presetCur, 0);
}

TEST_F(Presets, UnlinkedOrClosed) {
    setConnected(false);
    tdsp_test_set_progress_phase(0);
    tdsp_test_set_sync_percent(50);
    // Unconnected, the load still sets the phase to 1 and the percent to 0 before failing.
    EXPECT_EQ(tdsp_dev_preset_load(2), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_progress_phase.load(), 1);
    EXPECT_EQ(tdsp_sync_percent.load(), 0);
    EXPECT_EQ(tdsp_dev_preset_save(2, "a"), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_dev_preset_rename(2, "a"), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_dev_preset_del(2), ERR_NOT_CONNECTED);
    car->processor().waitIdle();
    EXPECT_TRUE(car->sets().empty());

    closeModel();
    tdsp_test_set_progress_phase(0);
    tdsp_test_set_sync_percent(50);
    EXPECT_EQ(tdsp_dev_preset_load(2), ERR_FAIL);
    EXPECT_EQ(tdsp_progress_phase.load(), 1) << "set before the open check";
    EXPECT_EQ(tdsp_sync_percent.load(), 0);
    // A null list array is not touched once the model is closed, because the open check fails
    // first.
    EXPECT_EQ(tdsp_dev_get_preset_list(nullptr), ERR_FAIL);
    EXPECT_EQ(tdsp_dev_get_current_preset(), ERR_FAIL);
    EXPECT_EQ(tdsp_dev_preset_save(2, "a"), ERR_FAIL);
    EXPECT_EQ(tdsp_dev_preset_rename(2, "a"), ERR_FAIL);
    EXPECT_EQ(tdsp_dev_preset_del(2), ERR_FAIL);
}

TEST_F(Presets, LoadSendsThenReadsTheProcessorBack) {
    // The load sends "presetLoad" and then queries the list and the current preset. It finishes
    // with phase 1, percent 100 and both caches refreshed from the simulated car.
    attachGraph();
    car->edit([](sim::CarAudioState& s) { s.presets[3] = "Club"; });
    tdsp_test_set_progress_phase(0);
    EXPECT_EQ(tdsp_dev_preset_load(3), 0);
    EXPECT_EQ(tdsp_progress_phase.load(), 1);
    EXPECT_EQ(tdsp_sync_percent.load(), 100);
    EXPECT_EQ(tdsp_state.preset_count, 16);
    EXPECT_STREQ(tdsp_state.preset_names[3], "Club");
    EXPECT_EQ(car->state().presetCur, 3);
    std::vector<std::string> sets = car->sets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0], "prefix=1;presetLoad=3");
    std::vector<std::string> q = car->queries();
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q[0], "prefix=1;presetList=");
    EXPECT_EQ(q[1], "prefix=1;presetCur=");
    EXPECT_EQ(tdsp_state.preset_cur, 3);
}

}  // namespace
