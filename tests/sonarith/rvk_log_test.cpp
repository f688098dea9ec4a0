/*
 * Tests the rvk_log module through its C calls. Each test starts from rvk_log_reset, collects
 * console output in memory through a LogCapture, and swaps in fixedClock so timestamps are the
 * same on every run. The tests cover how the console and file thresholds divide lines, single
 * initialisation, truncation of long messages, hex dumps and the timed print. TearDown removes the
 * clock hook, resets again and deletes any log file the test created.
 */
#include "sonarith/rvk_log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "log_capture.h"
#include "sonarith/errcode.h"

namespace {

// Captures the console sink in memory for one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the capture and the clock hook, so a level, init state or file
        // left by an earlier test cannot affect this one.
        rvk_log_reset();
        log_ = std::make_unique<testlog::LogCapture>();
        rvk_log_set_clock(&fixedClock);
    }
    void TearDown() override {
        rvk_log_set_clock(nullptr);
        rvk_log_reset();
        log_.reset();
        if (!path_.empty())
            unlink(path_.c_str());
    }
    std::string consoleText() { return log_->text(); }
    std::string makeLogPath() {
        char name[] = "/tmp/rvklogXXXXXX";
        // mkstemp only reserves a unique name. The file is closed and removed at once so the tests
        // can see whether rvk_log_init creates it.
        int fd = mkstemp(name);
        close(fd);
        unlink(name);
        path_ = name;
        return path_;
    }
    std::string fileText() {
        std::string text;
        // Returns an empty string if the file cannot be opened, and otherwise reads it whole in
        // 256-byte chunks.
        if (FILE* f = std::fopen(path_.c_str(), "r")) {
            char chunk[256];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                text.append(chunk, n);
            std::fclose(f);
        }
        return text;
    }

    // 5 March 2026, 14:07:09.042 local time.
    static int fixedClock(struct timespec* ts) {
        struct tm t = {};
        t.tm_year = 126;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 14;
        t.tm_min = 7;
        t.tm_sec = 9;
        t.tm_isdst = -1;
        ts->tv_sec = mktime(&t);
        // The fraction is just under 43 ms, and the timed print shows -42, so milliseconds are cut
        // off rather than rounded.
        ts->tv_nsec = 42'999'999;
        return 0;
    }

    std::unique_ptr<testlog::LogCapture> log_;
    std::string path_;
};

TEST_F(LogTest, ThresholdsLeftByFlowCreationSplitConsoleAndFile) {
    std::string path = makeLogPath();
    rvk_log_init(path.c_str());
    rvk_log_on_flow_create();
    rvk_log_printf(3, "info %d\n\r", 3);
    rvk_log_printf(2, "warn:%s\n\r", "x");
    rvk_log_printf(5, "dropped\n\r");
    EXPECT_EQ(consoleText(), "info 3\n\rwarn:x\n\r");
    // Only the level-2 line reaches the file, with a month/day and time prefix ahead of a dash.
    // Level 5 reaches neither the console nor the file.
    EXPECT_EQ(fileText(), "03/05 14:07:09-warn:x\n\r");
}

TEST_F(LogTest, InitOnlyOnceAndNullPathMarksInitialised) {
    std::string path = makeLogPath();
    EXPECT_EQ(rvk_log_init(nullptr), 0);
    EXPECT_EQ(rvk_log_init(path.c_str()), 0);
    rvk_log_printf(1, "err\n\r");
    EXPECT_EQ(access(path.c_str(), F_OK), ERR_FAIL) << "a later init must open nothing";

    rvk_log_reset();
    rvk_log_on_flow_create();
    EXPECT_EQ(rvk_log_init(path.c_str()), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), ERR_FAIL) << "init after a flow was created opens nothing";
}

// A path that cannot be opened still counts as a successful init, and logging goes on to the
// console.
TEST_F(LogTest, UnopenableFileStillInitialises) {
    EXPECT_EQ(rvk_log_init("/nonexistent-dir/x/log.txt"), 0);
    rvk_log_printf(1, "still on console\n\r");
    EXPECT_EQ(consoleText(), "still on console\n\r");
}

TEST_F(LogTest, LongMessageIsCutTo1023Characters) {
    std::string longText(2000, 'x');
    rvk_log_printf(1, "%s", longText.c_str());
    // A 2000-character message arrives as its first 1023 characters.
    EXPECT_EQ(consoleText(), std::string(1023, 'x'));
}

TEST_F(LogTest, ZeroThresholdSilencesTheConsole) {
    rvk_log_set_level(0);
    rvk_log_printf(1, "nothing\n\r");
    EXPECT_EQ(consoleText(), "");
}

TEST_F(LogTest, OutsideTextIsNotAFormat) {
    rvk_log_printf(1, "%s", "%s%n%d");
    // The argument text is copied as it stands and is never read as a format.
    EXPECT_EQ(consoleText(), "%s%n%d");
}

TEST_F(LogTest, HexDump) {
    const unsigned char bytes[] = {1, 171};
    rvk_log_hex(bytes, 2);
    // Each byte prints as 0x, two uppercase hex digits and a space, with one newline at the end. A
    // zero length or a null buffer adds nothing.
    EXPECT_EQ(consoleText(), "0x01 0xAB \n");
    rvk_log_hex(bytes, 0);
    rvk_log_hex(nullptr, 2);
    EXPECT_EQ(consoleText(), "0x01 0xAB \n");
}

TEST_F(LogTest, TimedPrintIgnoresThresholds) {
    rvk_log_set_level(0);
    rvk_logt_printf(9, "tick %d\n", 7);
    // Neither threshold 0 nor level 9 stops the timed print, which adds an
    // hour:minute:second-millisecond prefix.
    EXPECT_EQ(consoleText(), "[14:07:09-42] tick 7\n");
}

}  // namespace
