/*
 * Exercises the command shell through its public calls. aef_cmd_init makes one global shell that
 * aef_cmd_get and aef_cmd_register reach, and aef_cmd_select feeds it characters. Each completed
 * line is split into words, matched against the command table and answered through the shell's
 * output callback. The fixture points that callback at capture, so each test compares the exact
 * text a line prints, while a recording handler keeps the words a command receives. Init must run
 * before the callback is replaced, and TearDown ends any injected allocation failure so tests stay
 * independent.
 */
#include "sonarith/aef_cmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/rvk_log.h"

namespace {

// Exact shell texts; kHelpAll is what help prints for the two built-in commands, in table order,
// before anything is added.
const char* kPrompt = "\nQORX:~$ ";
const char* kHelpAll =
    "help\t\tPrintf help message\r\n"
    "time\t\t time [reset/check] #show audio module cost time\r\n";

// Globals, because capture and record are plain function pointers that get no test object; SetUp
// clears all three before each test.
std::string g_out;
std::vector<std::vector<std::string>> g_calls;
std::string g_leave;  // what the recording handler leaves in the result

// Appends exactly length bytes, so the shell's texts need no terminating NUL here.
void capture(const char* text, int length) {
    g_out.append(text, static_cast<size_t>(length));
}

// Stores argv as strings, then leaves g_leave in the result buffer, which the shell prints after
// the call; the bound AEF_CMD_RESULT_SIZE + 1 takes the buffer to hold a full result plus its NUL.
int record(tAefCmd*, int argc, char** argv, char* result) {
    g_calls.emplace_back(argv, argv + argc);
    std::snprintf(result, AEF_CMD_RESULT_SIZE + 1, "%s", g_leave.c_str());
    return 7;  // ignored by the shell
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_out.clear();
        g_calls.clear();
        g_leave.clear();
        // ASSERT stops the test before shell is used if init failed or left no shell.
        ASSERT_EQ(aef_cmd_init(), 0);
        shell = aef_cmd_get();
        ASSERT_NE(shell, nullptr);
        shell->output = capture;
    }
    void TearDown() override {
        aef_cmd_destroy();
        // -1 turns injected allocation failures off again, so a test that sets them cannot break
        // the next one.
        sonarith::failAllocationAfter(-1);
    }

    static void feed(const std::string& text) { aef_cmd_select(text.data(), static_cast<int>(text.size())); }
    // Feeds a line and returns what it printed.
    static std::string run(const std::string& line) {
        g_out.clear();
        feed(line);
        return g_out;
    }

    tAefCmd* shell = nullptr;
};

TEST_F(ShellTest, FreshShellHoldsHelpAndTimeAndItsTexts) {
    EXPECT_STREQ(shell->prompt, "\nQORX:~$ ");
    EXPECT_STREQ(shell->error_text, "cmd err\r\n");
    EXPECT_STREQ(shell->commands[0].name, "help");
    EXPECT_STREQ(shell->commands[0].help, "help\t\tPrintf help message\r\n");
    EXPECT_STREQ(shell->commands[1].name, "time");
    EXPECT_STREQ(shell->commands[1].help, "time\t\t time [reset/check] #show audio module cost time\r\n");
    // A null handler marks the first free slot, right after the two built-ins.
    EXPECT_EQ(shell->commands[2].handler, nullptr);
    EXPECT_EQ(shell->length, 0);
}

TEST_F(ShellTest, LinesPrintTheirOutputAndThePrompt) {
    // min_args 2 refuses "tone 1" (argc 2) while "tone 1 -3.5" (argc 3) runs in the next test, so
    // the count leaves out the name; the help given without a line break is listed with "\r\n"
    // added.
    ASSERT_EQ(aef_cmd_add(shell, "tone", 2, record, "tone\t\t tone band gaindB"), 0);
    const std::string helpAll = std::string(kHelpAll) + "tone\t\t tone band gaindB\r\n";
    struct Case {
        const char* line;
        std::string out;
    } cases[] = {
        {"help\r", helpAll + kPrompt},
        {"help\n", helpAll + kPrompt},
        {"  help   \r", helpAll + kPrompt},
        {"help tone\r", std::string("tone\t\t tone band gaindB\r\n") + kPrompt},
        {"help time\n",
         std::string("time\t\t time [reset/check] #show audio module cost time\r\n") + kPrompt},
        {"help nothing\r", std::string("Cmd not found\r\n") + kPrompt},
        {"tone 1\r", std::string("There are not enough parameters!\n\r") + kPrompt},
        {"tone\r", std::string("There are not enough parameters!\n\r") + kPrompt},
        {"foo\r", std::string("cmd err\r\n") + kPrompt},
        {"Help\r", std::string("cmd err\r\n") + kPrompt},  // names compare exactly
        {"\r", kPrompt},
        {"   \t \n", kPrompt},
        {"time reset\r", kPrompt},  // the time command does nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.out) << c.line;
        // The line buffer is emptied after every break, whether the line ran, failed or was blank.
        EXPECT_EQ(shell->length, 0) << c.line;
    }
    // Help, refusals and errors are all answered without calling the handler.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ShellTest, HandlerGetsTheWordsAndItsResultIsPrintedOnce) {
    ASSERT_EQ(aef_cmd_add(shell, "tone", 2, record, "tone"), 0);
    g_leave = "done\r\n";
    EXPECT_EQ(run("tone  1 \t-3.5\r"), std::string("done\r\n") + kPrompt);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"tone", "1", "-3.5"}));
    // Printing the result also empties it, so it is not printed again with the next line.
    EXPECT_STREQ(shell->result, "");

    // An empty result prints only the prompt; extra words are welcome.
    g_leave.clear();
    EXPECT_EQ(run("tone 1 2 3\n"), kPrompt);
    ASSERT_EQ(g_calls.size(), 2u);
    // argc 4: the name and three arguments, more than min_args asks for.
    EXPECT_EQ(g_calls[1].size(), 4u);
}

TEST_F(ShellTest, LineArrivesInPiecesAndRunsOnceAtItsBreak) {
    // A line without its break prints nothing, not even an echo, and waits in the buffer.
    EXPECT_EQ(run("he"), "");
    EXPECT_EQ(shell->length, 2);
    EXPECT_EQ(run("lp\n"), std::string(kHelpAll) + kPrompt);

    // What follows the break goes with the line: one call runs one line.
    ASSERT_EQ(aef_cmd_add(shell, "rec", 0, record, nullptr), 0);
    EXPECT_EQ(run("rec a\rrec b\r"), kPrompt);
    ASSERT_EQ(g_calls.size(), 1u);
    // Only the first line ran; the second is dropped rather than kept, as length 0 shows.
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"rec", "a"}));
    EXPECT_EQ(shell->length, 0);
}

TEST_F(ShellTest, BackspaceRemovesTheLastCharacter) {
    feed("hx");
    EXPECT_EQ(run("\b"), "");
    EXPECT_EQ(shell->length, 1);
    EXPECT_EQ(shell->line[0], 'h');
    // The characters after a backspace are ignored.
    feed("\bzz");
    // From "h", the backspace removes it and both z are dropped, so the line is empty.
    EXPECT_EQ(shell->length, 0);
    // On an empty line a backspace is harmless.
    feed("\b");
    EXPECT_EQ(shell->length, 0);
    EXPECT_EQ(run("help\r"), std::string(kHelpAll) + kPrompt);
}

TEST_F(ShellTest, OverflowDiscardsTheLine) {
    feed(std::string(200, 'a'));
    // 200 + 100 characters exceed the 256 the line holds, so the whole line is discarded with a
    // message and the prompt.
    EXPECT_EQ(run(std::string(100, 'b')), std::string("buffer overflow\r\n") + kPrompt);
    EXPECT_EQ(shell->length, 0);
    EXPECT_EQ(run("help\r"), std::string(kHelpAll) + kPrompt);

    // 256 characters fit exactly; one more overflows, even a backspace.
    feed(std::string(128, 'a'));
    feed(std::string(128, 'a'));
    EXPECT_EQ(shell->length, 256);
    // The line is already full, so the overflow check fires before the backspace is looked at.
    EXPECT_EQ(run("\b"), std::string("buffer overflow\r\n") + kPrompt);

    // A line of 255 characters and its break runs.
    feed(std::string(128, 'x'));
    // 128 + 127 = 255 characters with the \r as the 256th; "cmd err" shows the line ran instead of
    // overflowing.
    EXPECT_EQ(run(std::string(127, 'y') + "\r"), std::string("cmd err\r\n") + kPrompt);
}

TEST_F(ShellTest, IgnoredInput) {
    feed("ab");
    struct Case {
        const char* what;
        const char* chars;
        int count;
    } cases[] = {
        {"null characters", nullptr, 3},     {"count 0", "x\r", 0},
        {"negative count", "x\r", -1},       {"count above 255", "x\r", 256},
        {"first character NUL", "\0x\r", 3},
    };
    // Each refused call must print nothing and keep the two pending characters.
    for (const Case& c : cases) {
        g_out.clear();
        aef_cmd_select(c.chars, c.count);
        EXPECT_EQ(g_out, "") << c.what;
        EXPECT_EQ(shell->length, 2) << c.what;
    }
    aef_cmd_destroy();
    // After aef_cmd_destroy there is no shell to feed; TearDown's second destroy also finds none.
    aef_cmd_select("help\r", 5);  // no shell: nothing happens
    EXPECT_EQ(g_out, "");
}

TEST_F(ShellTest, MoreThan32WordsKeepTheFirst32) {
    ASSERT_EQ(aef_cmd_add(shell, "rec", 0, record, nullptr), 0);
    std::string line = "rec";
    for (int i = 1; i < 40; ++i)
        line += " " + std::to_string(i);
    // The name plus 39 numbers make 40 words; argv keeps the first 32, ending with "31".
    EXPECT_EQ(run(line + "\r"), kPrompt);
    ASSERT_EQ(g_calls.size(), 1u);
    ASSERT_EQ(g_calls[0].size(), 32u);
    EXPECT_EQ(g_calls[0][31], "31");
}

TEST_F(ShellTest, AddFillsSlotsInOrderUntilTheTableIsFull) {
    // help and time hold slots 0 and 1, so the loop fills the rest in order and leaves the table
    // full.
    for (int i = 2; i < AEF_CMD_SLOTS; ++i) {
        std::string name = "c" + std::to_string(i);
        ASSERT_EQ(aef_cmd_add(shell, name.c_str(), 0, record, nullptr), 0) << i;
        EXPECT_EQ(shell->commands[i].name, name);
    }
    EXPECT_EQ(aef_cmd_add(shell, "c64", 0, record, "x"), ERR_FAIL);
    EXPECT_EQ(aef_cmd_register("c64", 0, record, "x"), ERR_FAIL);
    // The refused adds left the table unchanged: c64 is unknown while c63, the last added, reaches
    // the handler.
    EXPECT_EQ(run("c64\r"), std::string("cmd err\r\n") + kPrompt);
    EXPECT_EQ(run("c63\r"), kPrompt);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ShellTest, AddCutsNameAndHelp) {
    std::string longName(40, 'n');
    std::string longHelp(200, 'h');
    ASSERT_EQ(aef_cmd_add(shell, longName.c_str(), 1, record, longHelp.c_str()), 0);
    // aef_cmd_register adds to the global shell's next slot, here 3; a null help becomes an empty
    // text with no line break.
    ASSERT_EQ(aef_cmd_register("quiet", 0, record, nullptr), 0);
    const tAefCmdEntry& cut = shell->commands[2];
    // Names keep 31 characters and help texts 125 plus "\r\n", 127 in all.
    EXPECT_EQ(std::string(cut.name), std::string(31, 'n'));
    EXPECT_EQ(cut.min_args, 1);
    EXPECT_EQ(std::string(cut.help), std::string(125, 'h') + "\r\n");
    EXPECT_STREQ(shell->commands[3].name, "quiet");
    EXPECT_STREQ(shell->commands[3].help, "");
    // The cut name is the one that is found.
    EXPECT_EQ(run(std::string(31, 'n') + " a\r"), kPrompt);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ShellTest, HelpListStopsAtTheResultSize) {
    // help and time, then texts of 127 characters each ("\r\n" included).
    size_t used = std::strlen(kHelpAll);
    std::string expected = kHelpAll;
    int n = 0;
    while (used + 127 <= AEF_CMD_RESULT_SIZE) {
        std::string text(125, static_cast<char>('a' + n++));
        ASSERT_EQ(aef_cmd_add(shell, ("c" + std::to_string(n)).c_str(), 0, record, text.c_str()), 0);
        expected += text + "\r\n";
        used += 127;
    }
    // One more text that does not fit: the marker follows what fit.
    ASSERT_EQ(aef_cmd_add(shell, "over", 0, record, std::string(125, 'z').c_str()), 0);
    std::string out = run("help\r");
    // The listing stops before the first text that does not fit and ends with the five-character
    // marker.
    EXPECT_EQ(out, expected + "...\r\n" + kPrompt);
}

TEST_F(ShellTest, HelpListMarkerStaysInsideTheResult) {
    // Texts that end two characters short of the limit, then one that does
    // not fit: the marker covers the last characters instead of running over.
    size_t used = std::strlen(kHelpAll);
    std::string expected = kHelpAll;
    while (used < AEF_CMD_RESULT_SIZE - 2) {
        size_t room = AEF_CMD_RESULT_SIZE - 2 - used;
        // Full 125-character texts while at least 127 remain, then one text sized so the listing
        // ends two short of the limit.
        size_t n = room >= 127 ? 125 : room - 2;
        std::string text(n, 'q');
        ASSERT_EQ(aef_cmd_add(shell, ("c" + std::to_string(used)).c_str(), 0, record, text.c_str()), 0);
        expected += text + "\r\n";
        used += n + 2;
    }
    ASSERT_EQ(used, static_cast<size_t>(AEF_CMD_RESULT_SIZE - 2));
    ASSERT_EQ(aef_cmd_add(shell, "over", 0, record, "over"), 0);
    std::string out = run("help\r");
    // The listing is cut to AEF_CMD_RESULT_SIZE - 5 characters and the marker appended, so the
    // print is exactly AEF_CMD_RESULT_SIZE long.
    expected = expected.substr(0, AEF_CMD_RESULT_SIZE - 5) + "...\r\n";
    EXPECT_EQ(out, expected + kPrompt);
}

TEST_F(ShellTest, HelpListThatFillsTheResultExactlyHasNoMarker) {
    size_t used = std::strlen(kHelpAll);
    std::string expected = kHelpAll;
    while (used < AEF_CMD_RESULT_SIZE) {
        size_t room = AEF_CMD_RESULT_SIZE - used;
        // A full text is taken only while 129 or more remain, which leaves at least 2 for the last
        // step, whose room - 2 characters plus "\r\n" end exactly at the limit.
        size_t n = room >= 127 + 2 ? 125 : room - 2;
        std::string text(n, 'e');
        ASSERT_EQ(aef_cmd_add(shell, ("c" + std::to_string(used)).c_str(), 0, record, text.c_str()), 0);
        expected += text + "\r\n";
        used += n + 2;
    }
    // Exactly full with nothing left over counts as fitting, so no marker.
    EXPECT_EQ(run("help\r"), expected + kPrompt);
}

TEST_F(ShellTest, WriteSkipsEmptyTexts) {
    // Empty and null texts reach no output; only a text with characters is passed on.
    aef_cmd_write(shell, "");
    aef_cmd_write(shell, nullptr);
    EXPECT_EQ(g_out, "");
    aef_cmd_write(shell, "hello");
    EXPECT_EQ(g_out, "hello");
}

TEST(ShellLifecycle, NoShellWithoutInitAndWhenAllocationFails) {
    aef_cmd_destroy();
    EXPECT_EQ(aef_cmd_get(), nullptr);
    // Without a shell register does nothing and still returns 0.
    EXPECT_EQ(aef_cmd_register("x", 0, record, nullptr), 0);  // nothing happens
    sonarith::failAllocationAfter(0);
    // With the first allocation failing, init still returns 0 but leaves no shell.
    EXPECT_EQ(aef_cmd_init(), 0);
    EXPECT_EQ(aef_cmd_get(), nullptr);
    sonarith::failAllocationAfter(-1);
}

TEST(ShellLifecycle, ConsolePrinterWritesTheText) {
    // Without the fixture the output callback stays as init sets it, and LogCapture collects what
    // it prints on the console.
    testlog::LogCapture console;
    ASSERT_EQ(aef_cmd_init(), 0);
    aef_cmd_select("help\r", 5);
    EXPECT_EQ(console.text(), std::string(kHelpAll) + kPrompt);
    aef_cmd_destroy();
}

}  // namespace
