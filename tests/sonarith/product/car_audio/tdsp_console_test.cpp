/*
 * Exercises the product's debug-shell commands against the simulated car-audio processor and
 * checks three things: what each command prints on the console, what the shell itself prints, and
 * which settings reach the processor. Each test runs lines through `ConsoleTest::run`, which feeds
 * the shell and waits for the processor to go idle. It then returns only the console text logged
 * after a mark. The shell's own output, such as prompts and parameter errors, collects separately
 * in `g_shellOut` through `captureShell`. The upgrade tests build firmware containers in the
 * temporary folder with `writeContainer` and `crc8`, then remove them.
 */
#include "sonarith/product/car_audio/tdsp_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../log_capture.h"
#include "sonarith/aef_cmd.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "tdsp_fixture.h"

namespace {

// Shared between the output hook and the tests, since the hook is a plain function with no
// context; `SetUp` and `run` clear it so a check sees only one line's output.
std::string g_shellOut;

// Takes exactly `length` bytes rather than stopping at a terminator, so text without a trailing
// NUL is kept whole.
void captureShell(const char* text, int length) {
    g_shellOut.append(text, static_cast<size_t>(length));
}

// Every line that the shell finishes with ends in this text, so a check for it alone means the
// shell printed nothing else.
const char* kPrompt = "\nQORX:~$ ";

// Traces name the source line they come from; that number is not what a test
// checks.
std::string withoutLines(const std::string& text) {
    // For example "[replyToHost] <412>..." becomes "[replyToHost] <N>...", so the expected text
    // stays the same when the traced source line moves.
    return std::regex_replace(text, std::regex("<[0-9]+>"), "<N>");
}

// The product over the simulated processor with a debug shell whose output
// and the console both go to strings.
class ConsoleTest : public TdspFixture {
protected:
    // The shell must exist before the hook is set and the commands are registered. The fixture's
    // log is cleared last, so registration leaves no sets or queries behind for a test to see.
    void SetUp() override {
        TdspFixture::SetUp();
        log_ = std::make_unique<testlog::LogCapture>();
        g_shellOut.clear();
        ASSERT_EQ(aef_cmd_init(), 0);
        aef_cmd_get()->output = captureShell;
        tdsp_register_test_commands();
        car->clearLog();
    }
    void TearDown() override {
        aef_cmd_destroy();
        log_.reset();
        TdspFixture::TearDown();
    }

    // Runs one line; returns what the commands printed on the console.
    std::string run(const std::string& line) {
        // The mark limits the result to console lines logged by this one command.
        size_t start = log_->mark();
        g_shellOut.clear();
        // The carriage return ends the line; every test expects the prompt afterwards.
        std::string text = line + "\r";
        aef_cmd_select(text.data(), static_cast<int>(text.size()));
        // Waits until the processor's replies have been handled, so the returned text and the
        // recorded sets are complete.
        car->processor().waitIdle();
        return log_->since(start);
    }

    std::unique_ptr<testlog::LogCapture> log_;
};

struct Registered {
    const char* name;
    int min_args;
    const char* help;
};

// Lists the expected registration order, the fewest arguments each command accepts and its exact
// help text; the refusal and order tests rely on all three.
const Registered kRegistered[] = {
    {"tone", 2, "tone\t\t tone band gaindB\r\n"},
    {"joint", 1, "joint\t\t joint flag #flag:0/1/2 \r\n"},
    {"copy", 2, "copy\t\t copy srcCh dstCh #joint copy gain/hpf/lpf/peq\r\n"},
    {"carback", 3, "carback\t\t carback enable chanelID decay\r\n"},
    {"upgrade", 3, "upgrade\t\t upgrade file-path flag id\r\n"},
    {"shutdown", 0, "shutdown\t\t shutdown delay\r\n"},
    {"subwf", 0, "subwf\t\t subwf [vol_int(0-60) mute ]\r\n"},
    {"version", 0, "version\t\t version #show all mcu-versions\r\n"},
    {"preset", 1, "preset\t\t preset ID(0~5)\r\n"},
    {"beat", 0, "beat\t\t beat\r\n"},
    {"link", 1, "link\t\t link 0/1\r\n"},
    {"swc", 0, "swc\t\t swc set/get \r\n"},
    {"wifiap", 2, "wifiap\t\t wifiap ssid pwd\r\n"},
    {"wifinet", 0, "wifinet\t\t wifinet #show state\r\n"},
    {"voice", 1, "voice\t\t voice 0~10\r\n"},
};

TEST_F(ConsoleTest, FifteenCommandsFollowHelpAndTimeInOrder) {
    const tAefCmd* shell = aef_cmd_get();
    // The first two slots hold the shell's own commands, so the product's fifteen start at index
    // 2.
    EXPECT_STREQ(shell->commands[0].name, "help");
    EXPECT_STREQ(shell->commands[1].name, "time");
    for (size_t i = 0; i < sizeof kRegistered / sizeof kRegistered[0]; ++i) {
        const tAefCmdEntry& e = shell->commands[i + 2];
        EXPECT_STREQ(e.name, kRegistered[i].name) << i;
        EXPECT_EQ(e.min_args, kRegistered[i].min_args) << kRegistered[i].name;
        EXPECT_STREQ(e.help, kRegistered[i].help) << kRegistered[i].name;
    }
    // Index 17 is 2 plus the 15 listed entries, the first slot after the product's commands.
    EXPECT_EQ(shell->commands[17].handler, nullptr);
}

TEST_F(ConsoleTest, NothingIsRegisteredWithoutAShell) {
    // Registering once the shell is destroyed must leave no shell behind.
    aef_cmd_destroy();
    tdsp_register_test_commands();
    EXPECT_EQ(aef_cmd_get(), nullptr);
}

TEST_F(ConsoleTest, TooFewWordsAreRefusedByTheShell) {
    // Each line carries one word fewer than the command's minimum; for example "tone 1" has one
    // argument where tone needs two.
    const char* lines[] = {"tone 1", "joint", "copy 1",      "carback 1 2", "upgrade /x 0",
                           "preset", "link",  "wifiap ssid", "voice"};
    for (const char* line : lines) {
        EXPECT_EQ(run(line), "") << line;
        EXPECT_EQ(g_shellOut, std::string("There are not enough parameters!\n\r") + kPrompt) << line;
    }
    EXPECT_TRUE(car->sets().empty());
    EXPECT_TRUE(car->queries().empty());
}

TEST_F(ConsoleTest, CommandsDriveTheProduct) {
    struct Case {
        const char* line;
        const char* printed;
        std::vector<std::string> sent;
    } cases[] = {
        {"joint 0", "", {"prefix=0;outJoint=0"}},
        {"shutdown 30", "", {"prefix=0;shutdownDelay=1&30"}},
        {"shutdown", "", {}},
        {"shutdown 1 2", "", {}},
        {"copy 1 2", "", {}},
        {"preset 7", "", {}},
        {"preset -1", "", {}},
        {"beat", "ret:0\n", {}},
    };
    for (const Case& c : cases) {
        car->clearLog();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(g_shellOut, kPrompt) << c.line;
        EXPECT_EQ(car->sets(), c.sent) << c.line;
    }
    int enable = 0, delay = 0;
    // The stored delay still reads 30 after the later shutdown lines, which confirms those lines
    // sent nothing.
    tdsp_dev_sys_get_shutdown_delay(&enable, &delay);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(delay, 30);
}

TEST_F(ConsoleTest, SubwooferLevelRoundTrip) {
    // With the processor disconnected, the level is only recorded, which is what lets the next
    // lines read it back.
    setConnected(false);  // records only: the outputs are not sent
    EXPECT_EQ(run("subwf 40 1"), "");
    EXPECT_EQ(run("subwf 40"), "");  // one argument does nothing
    EXPECT_EQ(run("subwf"), "get subwf:40,1\n");
    int phase = 0, mute = 0;
    float db = 0;
    // Output 8 holds the subwoofer: a level of 40 reads back as -20 dB, with the mute flag as
    // given.
    ASSERT_EQ(tdsp_audio_output_gain_get(8, &phase, &db, &mute), 0);
    EXPECT_FLOAT_EQ(db, -20.0f);
    EXPECT_EQ(mute, 1);
}

TEST_F(ConsoleTest, VersionPrintsTheProcessorTextOrAFailure) {
    EXPECT_EQ(run("version"), "all mcu version:\nQVB540_V1.0.7\n");
    setConnected(false);
    EXPECT_EQ(run("version"), "get device version failed\n");
}

TEST_F(ConsoleTest, LinkOffSaysGoodbye) {
    std::string out = run("link 0");
    // Switching the link off also leaves the product reporting that it is not connecting.
    EXPECT_EQ(out, "tdsp disconnect\nlink ret:0\n");
    EXPECT_EQ(tdsp_check_connecting(), 0);
}

TEST_F(ConsoleTest, PresetLoadsAndReadsBack) {
    attachGraph();
    car->edit([](sim::CarAudioState& st) {
        st.noisegate = 9;
        st.mainVolDb = -12.5f;
    });
    // The load must be the first set sent. The later reads then show the noise gate and volume
    // that the processor held, not values cached by the product.
    run("preset 2");
    ASSERT_FALSE(car->sets().empty());
    EXPECT_EQ(car->sets()[0], "prefix=1;presetLoad=2");
    // The read-back after the load took what the processor holds.
    int threshold = 0, mute = -1, phase = -1, percent = -1;
    float dB = 0;
    EXPECT_EQ(tdsp_dev_sys_get_noisegate(&threshold), 0);
    EXPECT_EQ(threshold, 9);
    EXPECT_EQ(tdsp_dev_sys_get_main_volume(&dB, &mute), 0);
    EXPECT_FLOAT_EQ(dB, -12.5f);
    EXPECT_EQ(tdsp_dev_get_process(&phase, &percent), 1);
    EXPECT_EQ(percent, 100);
}

TEST_F(ConsoleTest, SwcForms) {
    car->edit([](sim::CarAudioState& st) {
        // Bits 24 and up give the function slot, bits 20 and up the state (2 prints "study", 3
        // prints "lock"), and bits 16 and up the key type. Bits 13 and up, with the low bits, form
        // the key id: this entry prints "1 study 5 3:100".
        st.swc[1] = 1 << 24 | 2 << 20 | 5 << 16 | 3 << 13 | 100;
        st.swc[3] = 3 << 24 | 1 << 20 | 1 << 13 | 1;
        // An unknown state of 9 prints as "?" rather than failing.
        st.swc[5] = 5 << 24 | 9 << 20;  // a state without a name
    });
    struct Case {
        const char* line;
        const char* printed;
        std::vector<std::string> sent;
    } cases[] = {
        {"swc", "wrong format\n", {}},
        {"swc set", "wrong format\n", {}},
        {"swc learn 2", "wrong format\n", {}},
        {"swc get",
         "swc show [7]:\n\tfunc\tstat key-type key-id\n"
         "\t 0\tempty\t 0\t 0:0\n"
         "\t 1\tstudy\t 5\t 3:100\n"
         "\t 2\tempty\t 0\t 0:0\n"
         "\t 3\tlock\t 0\t 1:1\n"
         "\t 4\tempty\t 0\t 0:0\n"
         "\t 5\t?\t 0\t 0:0\n"
         "\t 6\tempty\t 0\t 0:0\n",
         {}},
        {"swc get 3", "swc func [3]:\n\tfunc\tstat key-type key-id\n\t 3\tlock\t 0\t 1:1\n", {}},
        {"swc set 2", "", {"prefix=0;swc=2&0&0"}},
        {"swc set 1 4", "", {"prefix=0;swc=1&4&0"}},
        {"swc set 1 4 9", "", {"prefix=0;swc=1&4&9"}},
    };
    for (const Case& c : cases) {
        car->clearLog();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(g_shellOut, kPrompt) << c.line;
        EXPECT_EQ(car->sets(), c.sent) << c.line;
    }
    // A refused read prints nothing.
    setConnected(false);
    EXPECT_EQ(run("swc get"), "");
    // The processor answers the swc query with error -3.
    car->refuse("swc", -3);
    // The refusal's own error traces reach the console; the command adds nothing.
    EXPECT_EQ(withoutLines(run("swc get 1")),
              "prd-get general failed\n\n\r"
              "{msgCom_core} [replyToHost] <N>...[type:11]err happend, code:-3\n\n\r"
              "{tdsp_product} [tdsp_swc_getFunc] <N>...ret:-3\n\r");
}

TEST_F(ConsoleTest, ToneSetsAndReadsBack) {
    struct Case {
        const char* line;
        const char* printed;
        std::vector<std::string> sent;
    } cases[] = {
        {"tone 1 3.5", "tone set: 1/3.5 OK\ntone get: 1/3.5 OK\n", {"prefix=2;tone=1&3.5"}},
        {"tone 1 12.5", "tone set: 1/12.5 failed\ntone get: 1/3.5 OK\n", {}},
        {"tone 3 1", "tone set: 3/1 failed\ntone get: 3/0 failed\n", {}},
        {"tone x -2", "tone set: 0/-2 OK\ntone get: 0/-2 OK\n", {"prefix=2;tone=0&-2"}},
    };
    for (const Case& c : cases) {
        car->clearLog();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(car->sets(), c.sent) << c.line;
    }
}

TEST_F(ConsoleTest, CarbackWifiAndVoice) {
    struct Case {
        const char* line;
        const char* printed;
        std::vector<std::string> sent;
    } cases[] = {
        {"carback 7 0 25", "", {"prefix=0;carback=1&0&25"}},
        {"wifiap home secret", "ret:0\n", {"prefix=0;wifiap=home\nsecret"}},
        {"voice 3", "voice ret:0\n", {"prefix=0;voice=3"}},
    };
    for (const Case& c : cases) {
        car->clearLog();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(car->sets(), c.sent) << c.line;
    }
    int type = -1, value = -1;
    ASSERT_EQ(tdsp_carback_get(&type, &value), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, 25);

    car->edit([](sim::CarAudioState& st) {
        st.wifiState = 2;
        st.wifiSignal = -61;
    });
    EXPECT_EQ(run("wifinet"), "wifi state:2, rssi:-61\n");
    // A reply carrying only the state and no signal makes the command print -8.
    car->replyWith("wifinet", "wifinet=2");
    EXPECT_EQ(run("wifinet"), "ret:-8\n");
}

// A file of this test program's own in the shared temporary folder: other
// programs, and this one under another locale, run at the same time.
std::string tempPath(const std::string& name) {
    // Adding the process id keeps files from runs at the same time apart.
    return std::string(::testing::TempDir()) + "sonarith_" + std::to_string(getpid()) + "_" + name;
}

TEST_F(ConsoleTest, UpgradeReadsTheFileFirst) {
    std::string missing = tempPath("no_such_firmware.bin");
    std::string out = run("upgrade " + missing + " 0 -1");
    // A missing file gives both the open error and the read failure.
    EXPECT_NE(out.find("can not open file[" + missing + "] to read\n\r"), std::string::npos) << out;
    EXPECT_NE(out.find("read file:" + missing + " failed\n"), std::string::npos) << out;

    std::string empty = tempPath("empty_firmware.bin");
    FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // An empty file opens but still counts as a failed read, with only the one message.
    EXPECT_EQ(run("upgrade " + empty + " 0 -1"), "read file:" + empty + " failed\n");
    std::remove(empty.c_str());
}

// Shifts right once per bit, folding the constant back in whenever the low bit was set; it covers
// `count` bytes starting at `from`, and a count of 0 yields 0.
uint8_t crc8(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    uint8_t crc = 0;
    for (size_t i = from; i < from + count; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}

// A container with one image per type given, each of `length` data bytes.
std::string writeContainer(const std::string& name, const std::vector<int>& types, size_t length) {
    // The file header is 8 bytes: the image count in byte 0, the CRC of everything after the
    // header in byte 3, and that payload's length in bytes 4 to 7, little-endian.
    std::vector<uint8_t> f(8, 0);
    for (size_t k = 0; k < types.size(); ++k) {
        size_t at = f.size();
        // Each image has an 8-byte header (type, 16-bit length, fixed bytes 4 and 5, data CRC in
        // byte 7) followed by its data. For types {1,3} of 300 bytes, each image spans 308 bytes
        // and the payload spans 616.
        f.resize(at + 8 + length);
        f[at] = static_cast<uint8_t>(types[k]);
        f[at + 1] = static_cast<uint8_t>(length & 0xFF);
        f[at + 2] = static_cast<uint8_t>(length >> 8);
        f[at + 4] = 0x01;
        f[at + 5] = 0x02;
        for (size_t i = 0; i < length; ++i)
            f[at + 8 + i] = static_cast<uint8_t>(i * 7 + k);
        f[at + 7] = crc8(f, at + 8, length);
    }
    f[0] = static_cast<uint8_t>(types.size());
    uint32_t payload = static_cast<uint32_t>(f.size() - 8);
    for (int b = 0; b < 4; ++b)
        f[4 + b] = static_cast<uint8_t>(payload >> (8 * b));
    // Computed last, because the payload CRC covers both image headers, including their CRCs.
    f[3] = crc8(f, 8, payload);
    std::string path = tempPath(name);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
    return path;
}

TEST_F(ConsoleTest, UpgradeWritesTheChosenImages) {
    std::string bin = writeContainer("console_two_images.bin", {1, 3}, 300);
    // The processor reports these progress values in turn during each image write.
    car->edit([](sim::CarAudioState& st) { st.otaPercents = {40, 100}; });

    // id 1: only the second image, to its target, with the flag as its id.
    std::string out = run("upgrade " + bin + " 1 1");
    // The file name must be the very first line printed.
    EXPECT_EQ(out.rfind("upgrade file:" + bin + "\n", 0), 0u) << out;
    EXPECT_NE(out.find("ota [DSP_LINE] percent:40\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ota [DSP_LINE] percent:100\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("OTA_BT"), std::string::npos) << out;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    std::vector<sim::CarFirmware> fw = car->state().firmware;
    ASSERT_EQ(fw.size(), 1u);
    EXPECT_EQ(fw[0].target, "DSP_LINE");
    EXPECT_EQ(fw[0].id, 1);
    EXPECT_EQ(fw[0].size, 308);  // the image header travels with the data

    // id -1: every image in order.
    run("upgrade " + bin + " 0 -1");
    fw = car->state().firmware;
    ASSERT_EQ(fw.size(), 3u);
    EXPECT_EQ(fw[1].target, "OTA_BT");
    EXPECT_EQ(fw[2].target, "DSP_LINE");

    // The first failure ends the command.
    setConnected(false);
    // Disconnected, the first image fails with -2 and the second is never tried.
    EXPECT_EQ(run("upgrade " + bin + " 0 -1"), "upgrade file:" + bin + "\nota[OTA_BT] failed:-2\n");
    std::remove(bin.c_str());
}

TEST_F(ConsoleTest, UpgradeRefusesABrokenContainer) {
    // The product's parser refuses a container holding an image of type 5, so nothing is written.
    std::string bin = writeContainer("console_broken.bin", {5}, 16);
    std::string out = run("upgrade " + bin + " 0 -1");
    EXPECT_NE(out.find("tdsp bin parse failed\n"), std::string::npos) << out;
    EXPECT_TRUE(car->state().firmware.empty());
    std::remove(bin.c_str());
}

}  // namespace
