/*
 * Exercises the extra car-audio calls against the simulated processor that TdspFixture provides:
 * steering-wheel keys, the Wi-Fi access point, the USB stick state, vocal enhancement and the
 * lock. Each test calls the tdsp_ functions, then checks three things: the exact command text the
 * simulator logged in sets() or queries(), the simulator's state(), and the driver's cached values
 * read back through the getters. refuse, replyWith, silence and setConnected inject faults, and
 * clearFaults and clearLog reset the simulator between steps of a test. Steering-wheel entries are
 * rendered as text so whole arrays compare as string vectors.
 */
#include "sonarith/product/car_audio/tdsp_extra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../log_capture.h"
#include "sonarith/errcode.h"
#include "tdsp_fixture.h"

namespace {

// Renders an entry as func/state/value/code, so the entry {3, 10, 5, 4660} becomes "3/10/5/4660"
// and a mismatch prints every field.
std::string swcText(const tSwcFunc& f) {
    return std::to_string(f.func) + "/" + std::to_string(f.state) + "/" + std::to_string(f.value) + "/" +
           std::to_string(f.code);
}

// Keeps index order; the expected vectors in this file have seven entries, so the comparisons also
// pin TDSP_SWC_FUNCS to that count.
std::vector<std::string> swcTexts(const tSwcFunc (&funcs)[TDSP_SWC_FUNCS]) {
    std::vector<std::string> texts;
    for (const tSwcFunc& f : funcs)
        texts.push_back(swcText(f));
    return texts;
}

// The 9s mark entries the call never touched, so the tests can tell them apart from entries it
// zeroed or decoded.
void fill(tSwcFunc (&funcs)[TDSP_SWC_FUNCS]) {
    for (tSwcFunc& f : funcs)
        f = {9, 9, 9, 9};
}

// Starts at -1 and ignores the getter's return code, so a getter that writes nothing reads as -1
// rather than a believable 0 or 1.
int lockFlag() {
    int flag = -1;
    tdsp_encryption_get(&flag);
    return flag;
}

// Same -1 sentinel as lockFlag, for the cached vocal enhancement level.
int voiceLevel() {
    int level = -1;
    tdsp_voiceEnhance_get(&level);
    return level;
}

class Extra : public TdspFixture {};

// what labels the trace, key is the command name the simulator can be told to refuse, and sent is
// the one command text the call must produce.
struct SetCase {
    const char* what;
    std::function<int()> call;
    const char* key;
    const char* sent;
};

TEST_F(Extra, EverySetterSendsItsText) {
    const SetCase cases[] = {
        {"assign a key", [] { return tdsp_swc_setFunc(3, 1, 5); }, "swc", "prefix=0;swc=1&3&5"},
        {"clear a key", [] { return tdsp_swc_setFunc(6, 0, 0); }, "swc", "prefix=0;swc=0&6&0"},
        {"learning", [] { return tdsp_swc_set(2); }, "swc", "prefix=0;swc=2&0&0"},
        {"learning stop", [] { return tdsp_swc_set(4); }, "swc", "prefix=0;swc=4&0&0"},
        {"network with password", [] { return tdsp_set_wifiap("HomeNet", "pa55word"); }, "wifiap",
         "prefix=0;wifiap=HomeNet\npa55word"},
        {"network without password", [] { return tdsp_set_wifiap("Open Net", nullptr); }, "wifiap",
         "prefix=0;wifiap=Open Net\n"},
        {"vocal enhancement", [] { return tdsp_voiceEnhance_set(7); }, "voice", "prefix=0;voice=7"},
        {"lock", [] { return tdsp_encryption_set("abc123", 1); }, "encrypt", "prefix=0;encrypt=1&abc123"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening for every case is what lets sets() hold exactly this case's single command.
        openModel("QVB540");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(car->sets(), std::vector<std::string>{c.sent});
    }
    // Only the last case, the lock, is left in the simulator, so it holds encrypt 1 with that
    // password.
    sim::CarAudioState s = car->state();
    EXPECT_EQ(s.encrypt, 1);
    EXPECT_EQ(s.password, "abc123");

    // The refusal code -3 comes back unchanged and the command was still sent, but the freshly
    // opened cache takes up neither the lock flag nor the voice level, so both stay 0.
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " refused");
        openModel("QVB540");
        car->refuse(c.key, -3);
        EXPECT_EQ(c.call(), -3);
        EXPECT_EQ(car->sets(), std::vector<std::string>{c.sent});
        EXPECT_EQ(lockFlag(), 0);
        EXPECT_EQ(voiceLevel(), 0);
    }
}

TEST_F(Extra, SteeringWheelKeysUnpackAtTheirFunctionIndex) {
    tSwcFunc funcs[TDSP_SWC_FUNCS];
    fill(funcs);
    // With no scripted reply, the simulator answers with every entry carrying its own index as
    // func and zero in the other fields.
    ASSERT_EQ(tdsp_swc_get_all(funcs), 0);
    EXPECT_EQ(car->queries(), std::vector<std::string>{"prefix=0;swc=all"});
    EXPECT_EQ(swcTexts(funcs), (std::vector<std::string>{"0/0/0/0", "1/0/0/0", "2/0/0/0", "3/0/0/0",
                                                         "4/0/0/0", "5/0/0/0", "6/0/0/0"}));

    struct Case {
        const char* reply;
        int result;
        std::vector<std::string> funcs;
    };
    const std::vector<std::string> zero(7, "0/0/0/0");
    // Each reply item holds the function in the top byte, then state and value in four bits each,
    // then the code in the low 16 bits. An empty item between commas is skipped. Any out-of-range
    // item fails the whole reply with -8, and a wrong key fails it with -1.
    const Case cases[] = {
        // 1 << 24: function 1, everything else 0.
        {"swc=16777216", 0, {"0/0/0/0", "1/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0"}},
        // 3 << 24 | 10 << 20 | 5 << 16 | 0x1234, then a later item for 3 wins.
        {"swc=61149748",
         0,
         {"0/0/0/0", "0/0/0/0", "0/0/0/0", "3/10/5/4660", "0/0/0/0", "0/0/0/0", "0/0/0/0"}},
        {"swc=61149748,,50331649",
         0,
         {"0/0/0/0", "0/0/0/0", "0/0/0/0", "3/0/0/1", "0/0/0/0", "0/0/0/0", "0/0/0/0"}},
        // 6 << 24 | 15 << 20 | 15 << 16 | 0xFFFF: every field at its top.
        {"swc=117440511",
         0,
         {"0/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0", "0/0/0/0", "6/15/15/65535"}},
        {"swc=117440512", -8, zero},           // function 7
        {"swc=16777216,117440512", -8, zero},  // a bad item spoils the good ones
        {"swc=4294967295", -8, zero},          // function 255
        {"swc=-1", -8, zero},                  // not a negative index
        {"swc=-2147483648", -8, zero},
        {"swc=99999999999999999999", -8, zero},
        {"swcx=16777216", -1, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        car->replyWith("swc", c.reply);
        fill(funcs);
        // Every failing case expects all zeros after the 9s fill, so the array is cleared even
        // when the call fails.
        EXPECT_EQ(tdsp_swc_get_all(funcs), c.result);
        EXPECT_EQ(swcTexts(funcs), c.funcs);
    }
}

TEST_F(Extra, OneSteeringWheelKey) {
    tSwcFunc f{9, 9, 9, 9};
    ASSERT_EQ(tdsp_swc_setFunc(4, 1, 3), 0);
    ASSERT_EQ(tdsp_swc_getFunc(4, &f), 0);
    // The simulator echoes the stored state 1 and value 3 for function 4, with code 0.
    EXPECT_EQ(swcText(f), "4/1/3/0");
    EXPECT_EQ(car->queries(), std::vector<std::string>{"prefix=0;swc=4"});

    car->replyWith("swc", "swc=117440512");
    f = {9, 9, 9, 9};
    // Function 7 is out of range; unlike tdsp_swc_get_all, this call leaves the caller's entry as
    // it was (still 9s).
    EXPECT_EQ(tdsp_swc_getFunc(4, &f), ERR_FORMAT);
    EXPECT_EQ(swcText(f), "9/9/9/9");
    car->replyWith("swc", "swc=50331648");
    EXPECT_EQ(tdsp_swc_getFunc(4, &f), 0) << "the index asked for is not compared";
    EXPECT_EQ(swcText(f), "3/0/0/0");

    // clearFaults drops the scripted reply, so the default answer for index 2 comes back.
    setConnected(false);
    car->clearFaults();
    EXPECT_EQ(tdsp_swc_getFunc(2, &f), 0) << "asked whether or not connected";
    EXPECT_EQ(swcText(f), "2/0/0/0");
}

// The argument checks come before the connection check. A null output, state 2 or -1, and learning
// modes 1 or 5 are refused with ERR_FAIL while connected, whereas modes 2 and 4 were accepted
// earlier.
TEST_F(Extra, SteeringWheelRefusals) {
    tSwcFunc funcs[TDSP_SWC_FUNCS];
    EXPECT_EQ(tdsp_swc_get_all(nullptr), ERR_FAIL);
    EXPECT_EQ(tdsp_swc_getFunc(1, nullptr), ERR_FAIL);
    EXPECT_EQ(tdsp_swc_setFunc(1, 2, 0), ERR_FAIL);
    EXPECT_EQ(tdsp_swc_setFunc(1, -1, 0), ERR_FAIL);
    EXPECT_EQ(tdsp_swc_set(1), ERR_FAIL);
    EXPECT_EQ(tdsp_swc_set(5), ERR_FAIL);
    setConnected(false);
    fill(funcs);
    EXPECT_EQ(tdsp_swc_get_all(funcs), ERR_NOT_CONNECTED);
    EXPECT_EQ(swcTexts(funcs), std::vector<std::string>(7, "0/0/0/0"));
    EXPECT_EQ(tdsp_swc_setFunc(1, 1, 0), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_swc_set(2), ERR_NOT_CONNECTED);
    // waitIdle lets any queued traffic land before the test checks that nothing was sent.
    car->processor().waitIdle();
    EXPECT_TRUE(car->sets().empty());
    EXPECT_TRUE(car->queries().empty());

    setConnected(true);
    car->silence("swc");
    // The silenced key plus the shortened reply timeout make the wait end quickly with ERR_TIMEOUT
    // instead of hanging.
    testsupport::ShortReplyTimeout noReply(link());
    EXPECT_EQ(tdsp_swc_get_all(funcs), ERR_TIMEOUT);
}

TEST_F(Extra, WifiNamesAndPasswordsThatWouldShiftTheFieldsAreRefused) {
    const std::string name110(110, 'n');
    const std::string name111(111, 'n');
    const std::string name100(100, 'n');
    struct Case {
        const char* what;
        std::string name;
        const char* password;
        int result;
    };
    // A line feed, semicolon, ampersand or equals sign in either field would split the command
    // into other fields, so each one is refused with -6. So is text one character past the
    // 127-character command.
    const Case cases[] = {
        {"line feed in the name", "Home\nNet", "pw", -6},
        {"semicolon in the name", "Home;prefix=1", "pw", -6},
        {"ampersand in the name", "A&B", nullptr, -6},
        {"equals in the name", "A=B", nullptr, -6},
        {"line feed in the password", "HomeNet", "pw\nx", -6},
        {"semicolon in the password", "HomeNet", "p;w", -6},
        {"ampersand in the password", "HomeNet", "p&w", -6},
        {"equals in the password", "HomeNet", "p=w", -6},
        {"name one beyond the command", name111, nullptr, -6},
        {"password one beyond the command", name100, "0123456789A", -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tdsp_set_wifiap(c.name.c_str(), c.password), c.result);
    }
    // A null name is refused as ERR_FORMAT, while a null password means an open network.
    EXPECT_EQ(tdsp_set_wifiap(nullptr, "pw"), ERR_FORMAT);
    car->processor().waitIdle();
    EXPECT_TRUE(car->sets().empty());

    // 16 + 110 + 1 and 16 + 100 + 1 + 10 characters: exactly the 127 allowed.
    EXPECT_EQ(tdsp_set_wifiap(name110.c_str(), nullptr), 0);
    EXPECT_EQ(tdsp_set_wifiap(name100.c_str(), "0123456789"), 0);
    EXPECT_EQ(car->sets(), (std::vector<std::string>{"prefix=0;wifiap=" + name110 + "\n",
                                                     "prefix=0;wifiap=" + name100 + "\n0123456789"}));
    // The simulator keeps the last password it was sent.
    EXPECT_EQ(car->state().wifiPassword, "0123456789");

    // Unlike the lock, the network command goes out even while disconnected.
    setConnected(false);
    car->clearLog();
    EXPECT_EQ(tdsp_set_wifiap("HomeNet", "pw"), 0) << "sent whether or not connected";
    EXPECT_EQ(car->sets(), std::vector<std::string>{"prefix=0;wifiap=HomeNet\npw"});
}

TEST_F(Extra, WifiState) {
    int state = 7, rssi = 7;
    ASSERT_EQ(tdsp_check_wifiap(&state, &rssi), 0);
    // Before any network is set, the simulator reports state 0 and rssi 0; after tdsp_set_wifiap
    // it reports 1 and -48.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(rssi, 0);
    ASSERT_EQ(tdsp_set_wifiap("HomeNet", "pw"), 0);
    ASSERT_EQ(tdsp_check_wifiap(&state, &rssi), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(rssi, -48);
    EXPECT_EQ(car->queries(), (std::vector<std::string>{"prefix=0;wifinet=", "prefix=0;wifinet="}));

    state = rssi = 7;
    car->replyWith("wifinet", "wifinet=1");
    // A reply with one field instead of two is ERR_FORMAT, and a wrong key is ERR_FAIL; neither
    // writes the outputs, which keep their 7s.
    EXPECT_EQ(tdsp_check_wifiap(&state, &rssi), ERR_FORMAT);
    car->replyWith("wifinet", "wifinets=1&2");
    EXPECT_EQ(tdsp_check_wifiap(&state, &rssi), ERR_FAIL);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(rssi, 7);
    car->clearFaults();
    car->refuse("wifinet", -3);
    EXPECT_EQ(tdsp_check_wifiap(&state, &rssi), -3);
}

TEST_F(Extra, UsbStickFollowsTheReports) {
    EXPECT_EQ(tdsp_get_udisk(), 0);
    ASSERT_GE(car->reportItems("udisk=1"), 0);
    // Reports arrive asynchronously, so waitIdle is needed before tdsp_get_udisk reflects the new
    // value.
    car->processor().waitIdle();
    EXPECT_EQ(tdsp_get_udisk(), 1);
    ASSERT_GE(car->reportItems("udisk=0"), 0);
    car->processor().waitIdle();
    EXPECT_EQ(tdsp_get_udisk(), 0);
}

TEST_F(Extra, VocalEnhancement) {
    ASSERT_EQ(tdsp_voiceEnhance_set(10), 0);
    EXPECT_EQ(voiceLevel(), 10);
    EXPECT_EQ(car->state().voice, 10);
    // A refusal of -6 comes back as ERR_RANGE and the cached level keeps its previous 10.
    car->refuse("voice", -6);
    EXPECT_EQ(tdsp_voiceEnhance_set(3), ERR_RANGE);
    EXPECT_EQ(voiceLevel(), 10);

    // While disconnected, the level is only cached: the call returns 0 and nothing is sent.
    setConnected(false);
    car->clearLog();
    EXPECT_EQ(tdsp_voiceEnhance_set(4), 0);
    EXPECT_EQ(voiceLevel(), 4);
    EXPECT_TRUE(car->sets().empty());
}

TEST_F(Extra, LockAndUnlock) {
    struct Case {
        const char* what;
        const char* password;
        int enable;
        int result;
        int flag;  // afterwards
        std::vector<std::string> sent;
    };
    // The cases run in order on the same lock state. Empty, null, seven-character and
    // separator-bearing passwords are refused with -7 before anything is sent. A wrong unlock
    // password is sent, refused by the processor, and leaves the flag at 1.
    const Case cases[] = {
        {"seven characters", "abcdefg", 1, -7, 0, {}},
        {"empty", "", 1, -7, 0, {}},
        {"null", nullptr, 1, -7, 0, {}},
        {"a separator", "ab&cd", 1, -7, 0, {}},
        {"lock", "abc123", 1, 0, 1, {"prefix=0;encrypt=1&abc123"}},
        {"wrong password, the processor refuses", "zzz999", 0, -7, 1, {"prefix=0;encrypt=0&zzz999"}},
        {"seven characters to unlock", "abc1234", 0, -7, 1, {}},
        {"unlock", "abc123", 0, 0, 0, {"prefix=0;encrypt=0&abc123"}},
        {"six characters", "Qw3rty", 1, 0, 1, {"prefix=0;encrypt=1&Qw3rty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->clearLog();
        EXPECT_EQ(tdsp_encryption_set(c.password, c.enable), c.result);
        EXPECT_EQ(lockFlag(), c.flag);
        EXPECT_EQ(car->sets(), c.sent);
        EXPECT_EQ(car->state().encrypt, c.flag);
    }
    // The cache holds the password of the last successful lock.
    EXPECT_STREQ(tdsp_state.password, "Qw3rty");

    // A refused unlock keeps both the flag and the cached password.
    car->refuse("encrypt", -3);
    EXPECT_EQ(tdsp_encryption_set("Qw3rty", 0), -3) << "a refused unlock";
    EXPECT_EQ(lockFlag(), 1);
    EXPECT_STREQ(tdsp_state.password, "Qw3rty");
}

TEST_F(Extra, LockingNeedsTheProcessor) {
    setConnected(false);
    EXPECT_EQ(tdsp_encryption_set("abc123", 1), ERR_NOT_CONNECTED);
    EXPECT_EQ(lockFlag(), 0);

    setConnected(true);
    ASSERT_EQ(tdsp_encryption_set("abc123", 1), 0);
    setConnected(false);
    EXPECT_EQ(tdsp_encryption_set("abc123", 0), ERR_NOT_CONNECTED);
    EXPECT_EQ(tdsp_encryption_set("wrong1", 0), ERR_NOT_CONNECTED);
    EXPECT_EQ(lockFlag(), 1);
    // The password check runs before the connection check, so a bad password wins over
    // ERR_NOT_CONNECTED.
    EXPECT_EQ(tdsp_encryption_set("abcdefg", 0), ERR_NOT_ALLOWED) << "a bad password before anything else";
    car->processor().waitIdle();
    // Only the one connected lock reached the processor.
    EXPECT_EQ(car->sets(), std::vector<std::string>{"prefix=0;encrypt=1&abc123"});
}

TEST_F(Extra, AnUnlockTheCacheDoesNotMatchKeepsTheFlag) {
    // The processor knows no lock, the cache one with another password.
    tdsp_test_set_lock(1, "old111");
    EXPECT_EQ(tdsp_encryption_set("new222", 0), ERR_NOT_ALLOWED);
    EXPECT_EQ(lockFlag(), 1);
    EXPECT_STREQ(tdsp_state.password, "old111");
}

TEST_F(Extra, TheCachedPasswordIsWiped) {
    ASSERT_EQ(tdsp_encryption_set("abc123", 1), 0);
    // Forgetting zeroes every byte of the cached password but leaves the lock flag.
    tdsp_encryption_forget();
    for (char c : tdsp_state.password)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(lockFlag(), 1) << "the flag stays until the next read-back";

    ASSERT_EQ(tdsp_encryption_set("abc123", 0), 0);
    ASSERT_EQ(tdsp_encryption_set("xyz789", 1), 0);
    // Closing the model wipes the cached password as well.
    closeModel();
    for (char c : tdsp_state.password)
        EXPECT_EQ(c, 0);
}

// Captures the console at level 4 for the secrets test.
class Console {
public:
    // Level 4 lets the traces this test looks for reach the capture; the destructor puts the level
    // back to 1 before dropping the capture.
    Console() {
        log_ = std::make_unique<testlog::LogCapture>();
        rvk_log_set_level(4);
    }
    ~Console() {
        rvk_log_set_level(1);
        log_.reset();
    }
    std::string text() { return log_->text(); }

private:
    std::unique_ptr<testlog::LogCapture> log_;
};

TEST_F(Extra, SecretsNeverReachTheLog) {
    Console console;
    ASSERT_EQ(tdsp_set_wifiap("HomeNet", "W1f1Secret"), 0);
    // An ampersand in the password is refused as ERR_RANGE, and this attempt's password must not
    // reach the log either.
    EXPECT_EQ(tdsp_set_wifiap("HomeNet", "W1f1&Secret"), ERR_RANGE);
    ASSERT_EQ(tdsp_encryption_set("Lk7p9q", 1), 0);
    // Reading the lock back must not replace the cached password.
    ASSERT_EQ(dev_sys_get_encyption(), 0) << "the read-back of the lock";
    EXPECT_STREQ(tdsp_state.password, "Lk7p9q");
    EXPECT_EQ(tdsp_encryption_set("Wr0ng1", 0), ERR_NOT_ALLOWED);
    ASSERT_EQ(tdsp_encryption_set("Lk7p9q", 0), 0);
    car->processor().waitIdle();

    const std::string log = console.text();
    EXPECT_NE(log.find("[tdsp_set_wifiap]"), std::string::npos) << "the traces were captured";
    EXPECT_NE(log.find("ssid[HomeNet] pwd[******]"), std::string::npos);
    EXPECT_NE(log.find("[tdsp_encryption_set]"), std::string::npos);
    EXPECT_NE(log.find("encryption [1]"), std::string::npos);
    // The simulated processor's device role traces what it receives in this
    // process too; it shows commands only up to their values.
    EXPECT_NE(log.find("prd-set general:prefix=0;encrypt="), std::string::npos);
    // Neither a password nor anything after "encrypt=" may appear in the captured log.
    for (const char* secret : {"W1f1", "Secret", "Lk7p9q", "Wr0ng1", "encrypt=1&", "encrypt=0&"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }
}

// With the model closed, every call fails with ERR_FAIL before touching its outputs, so a and b
// keep their 7s.
TEST_F(Extra, NotOpenEveryFunctionSaysSo) {
    closeModel();
    tSwcFunc funcs[TDSP_SWC_FUNCS];
    int a = 7, b = 7;
    const std::function<int()> calls[] = {
        [&] { return tdsp_swc_get_all(funcs); },         [&] { return tdsp_swc_getFunc(1, funcs); },
        [] { return tdsp_swc_setFunc(1, 1, 0); },        [] { return tdsp_swc_set(2); },
        [] { return tdsp_set_wifiap("HomeNet", "pw"); }, [&] { return tdsp_check_wifiap(&a, &b); },
        [&] { return tdsp_voiceEnhance_get(&a); },       [] { return tdsp_voiceEnhance_set(3); },
        [&] { return tdsp_encryption_get(&a); },         [] { return tdsp_encryption_set("abc123", 1); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), ERR_FAIL);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
}

}  // namespace
