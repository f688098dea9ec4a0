/*
 * Tests the scene-file cipher, the rules for the scene key, and saving and loading the device's
 * scene files through a simulated car-audio processor. A local AES-128-ECB helper encrypts only
 * whole 16-byte blocks and leaves the tail plain; it is the reference that the library's
 * tdsp_scene_crypt and the saved files are checked against. The Scenes fixture sets a known key
 * before each test and restores the default key and normal allocation afterwards. It also reads
 * and writes the simulated device's files directly. The save callback appends each file it is
 * handed to a global vector that the fixture clears.
 */
#include "sonarith/product/car_audio/tdsp_scene.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/alloc.h"
#include "tdsp_fixture.h"

namespace {

using sim::Bytes;

// Reads two hex digits per byte; because the loop needs i + 1 < size, an odd trailing digit is
// dropped, so "0a1" gives the single byte 0x0a.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The test's own scrambling: one EVP call per whole block, the tail as it is.
Bytes scramble(const Bytes& in, const std::string& key, bool encrypt) {
    // The output starts as a copy of the input, so bytes after the last whole block come back
    // unchanged.
    Bytes out = in;
    // Rounds the size down to a multiple of 16: 37 bytes give 32 to cipher and 5 plain, and 15
    // bytes give 0, so the input is returned as it is.
    size_t whole = in.size() - in.size() % 16;
    for (size_t at = 0; at < whole; at += 16) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0;
        // AES-128 reads 16 key bytes from key.data(); kKey has 15 characters, so the 16th key byte
        // is the string's terminating NUL.
        EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()),
                          nullptr, encrypt ? 1 : 0);
        // With padding off, one 16-byte update yields exactly 16 bytes in place and no final call
        // is needed.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, out.data() + at, &n, in.data() + at, 16);
        EVP_CIPHER_CTX_free(ctx);
    }
    return out;
}

// Each case is encrypted in place and compared, then decrypted in place and compared with the
// plain text again, so both directions are checked on the same buffer.
TEST(SceneCipher, KnownAnswerVectors) {
    struct Case {
        const char* source;
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"SP 800-38A F.1.1", "2b7e151628aed2a6abf7158809cf4f3c",
         "6bc1bee22e409f96e93d7e117393172a"
         "ae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52ef"
         "f69f2445df4f9b17ad2b417be66c3710",
         "3ad77bb40d7a3660a89ecaf32466ef97"
         "f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed030688"
         "7b0c785e27e8ad3f8223207104725dd4"},
        // 37 bytes: two blocks and five plain bytes.
        {"37 bytes", "2b7e151628aed2a6abf7158809cf4f3c",
         "6bc1bee22e409f96e93d7e117393172a"
         "ae2d8a571e03ac9c9eb76fac45af8e51"
         "0102030405",
         "3ad77bb40d7a3660a89ecaf32466ef97"
         "f5d3d58503b9699de785895a96fdbaaf"
         "0102030405"},
        {"15 bytes stay plain", "2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e11739317",
         "6bc1bee22e409f96e93d7e11739317"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Bytes key = hex(c.key), data = hex(c.plain);
        ASSERT_EQ(tdsp_scene_crypt(key.data(), 1, data.data(), static_cast<int>(data.size())), 0);
        EXPECT_EQ(data, hex(c.cipher));
        ASSERT_EQ(tdsp_scene_crypt(key.data(), 0, data.data(), static_cast<int>(data.size())), 0);
        EXPECT_EQ(data, hex(c.plain));
    }
    // A zero length is accepted even with null data, while a null buffer with a non-zero length is
    // refused.
    uint8_t key[16] = {};
    EXPECT_EQ(tdsp_scene_crypt(key, 1, nullptr, 0), 0);
    EXPECT_EQ(tdsp_scene_crypt(key, 1, nullptr, 16), ERR_FAIL);
}

// Only keys of exactly fifteen lower-case letters or digits are taken; fourteen or twenty-six
// characters, an upper-case letter, a dash, the empty string and null all give -6. The last case
// puts the default key back for later tests.
TEST(SceneKey, OnlyFifteenLowerCaseLettersOrDigits) {
    struct Case {
        const char* key;
        int result;
    } cases[] = {
        {"0123456789abcde", 0},  {"abcdefghijklmnopqrstuvwxyz", -6},
        {"abcdefghijklmn", -6},  {"abcdefghijklmnO", -6},
        {"abcdefg-ijklmno", -6}, {"", -6},
        {nullptr, -6},           {TDSP_SCENE_DEFAULT_KEY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "null");
        EXPECT_EQ(tdsp_set_scene_key(c.key), c.result);
    }
}

// Filled by onWrite, a plain function pointer with no context, so the handed-over files have to go
// into a global; each test clears it before counting.
std::vector<Bytes> g_written;
void onWrite(const uint8_t* data, int length) {
    g_written.emplace_back(data, data + length);
}

// Fifteen characters, which is the only length tdsp_set_scene_key accepts.
constexpr const char* kKey = "scenekey0123456";
// The header line a save writes before the body, and the one a load on this model accepts.
const std::string kHeader = "qorx;tarvondel;QVB540\n";

// Pairs a device file name with its save and load functions, so each test can run the same steps
// over both kinds of scene.
struct Kind {
    const char* file;
    int (*save)(tSceneWriteFn);
    int (*load)(const uint8_t*, int);
};
const Kind kKinds[] = {
    {"scence", tdsp_client_scence_save, tdsp_client_scence_load},
    {"wholeScence", tdsp_client_wholeScence_save, tdsp_client_wholeScence_load},
};

class Scenes : public TdspFixture {
protected:
    // The key is set here so that scramble with kKey reproduces every file the library writes
    // during the test.
    void SetUp() override {
        TdspFixture::SetUp();
        g_written.clear();
        ASSERT_EQ(tdsp_set_scene_key(kKey), 0);
    }
    // -1 turns off the injected allocation failure, as at the end of the no-memory cases, and the
    // default key is restored so it does not leak into other tests.
    void TearDown() override {
        sonarith::failAllocationAfter(-1);
        tdsp_set_scene_key(TDSP_SCENE_DEFAULT_KEY);
        TdspFixture::TearDown();
    }
    Bytes deviceFile(const std::string& name) { return car->state().files[name]; }
    void setDeviceFile(const std::string& name, const Bytes& data) {
        car->edit([&](sim::CarAudioState& s) { s.files[name] = data; });
    }
    // Waits for the processor to go idle first, so download frames still in flight are counted
    // too.
    size_t downloadRecords() {
        car->processor().waitIdle();
        size_t n = 0;
        for (const sim::Frame& f : car->processor().received())
            n += f.type == MSG_FILE_DOWNLOAD;
        return n;
    }
    // Builds a file the way a save writes one: the header line, then the body, then the whole
    // scrambled with kKey.
    static Bytes sceneFile(const std::string& header, const Bytes& body) {
        Bytes plain = wire::concat({wire::bytes(header), body});
        return scramble(plain, kKey, true);
    }
};

// Gives deterministic bytes i * 31 + seed, truncated to 8 bits; seed 3 gives 3, 34, 65, 96 and so
// on.
Bytes pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

TEST_F(Scenes, SaveThenLoadRoundTrip) {
    attachGraph();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        g_written.clear();
        Bytes original = deviceFile(kind.file);
        ASSERT_EQ(kind.save(onWrite), 0);
        ASSERT_EQ(g_written.size(), 1u);
        EXPECT_EQ(tdsp_sync_percent.load(), 100);
        Bytes file = g_written[0];
        // The file is exactly header plus body, so the cipher adds no padding.
        ASSERT_EQ(file.size(), kHeader.size() + original.size());
        EXPECT_EQ(scramble(file, kKey, false), wire::concat({wire::bytes(kHeader), original}));
        // Shows that the first block was enciphered and not simply copied.
        EXPECT_NE(Bytes(file.begin(), file.begin() + 16), wire::bytes(kHeader.substr(0, 16))) << "scrambled";

        // Overwrites the device file with 77 unrelated bytes, so the load has to restore the
        // original to pass.
        setDeviceFile(kind.file, pattern(77, 3));
        ASSERT_EQ(kind.load(file.data(), static_cast<int>(file.size())), 0);
        EXPECT_EQ(deviceFile(kind.file), original);
        EXPECT_EQ(tdsp_progress_phase.load(), 1);
        EXPECT_EQ(tdsp_download_percent.load(), 100);
        EXPECT_EQ(tdsp_sync_percent.load(), 100);
    }
}

TEST_F(Scenes, TheKeyInUseScramblesTheFile) {
    // The refused key leaves kKey in use, which is why the saved file still decrypts with kKey.
    EXPECT_EQ(tdsp_set_scene_key("BADKEY"), ERR_RANGE);
    ASSERT_EQ(tdsp_client_scence_save(onWrite), 0);
    ASSERT_EQ(g_written.size(), 1u);
    Bytes plain = scramble(g_written[0], kKey, false);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<long>(kHeader.size())), wire::bytes(kHeader));
    // Read with another key the header is noise: refused, nothing sent.
    ASSERT_EQ(tdsp_set_scene_key("otherkey0123456"), 0);
    car->processor().clearReceived();
    EXPECT_EQ(tdsp_client_scence_load(g_written[0].data(), static_cast<int>(g_written[0].size())), ERR_FAIL);
    EXPECT_EQ(downloadRecords(), 0u);
}

TEST_F(Scenes, HeaderLines) {
    attachGraph();
    struct Case {
        const char* name;
        std::string header;
        bool accepted;
    } cases[] = {
        {"own model", kHeader, true},
        {"other model", "qorx;tarvondel;QVB440\n", false},
        {"four fields", "qorx;tarvondel;QVB540;x\n", false},
        {"upper-case tag", "QORX;tarvondel;QVB540\n", false},
        {"free middle field", "qorx;anything;QVB540\n", true},
        {"empty middle field", "qorx;;QVB540\n", true},
        {"CR LF after the header", "qorx;tarvondel;QVB540\r\n", true},
        {"model with a suffix", "qorx;tarvondel;QVB5400\n", false},
        {"first byte NUL", std::string("\0orx;tarvondel;QVB540\n", 22), false},
        {"255 characters", "qorx;" + std::string(243, 'm') + ";QVB540\n", true},
        {"256 characters", "qorx;" + std::string(244, 'm') + ";QVB540\n", false},
        {"no line break", "qorx;tarvondel;QVB540", false},
    };
    // The header length limit is 255 characters without the line break: "qorx;" (5) + 243 +
    // ";QVB540" (7) = 255 is accepted, and one more 'm' makes 256, which is refused.
    Bytes body = pattern(300, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device file is emptied before each case, so an accepted load shows in it, and the
        // receive log is cleared so refused ones can be shown to send nothing.
        setDeviceFile("scence", {});
        car->processor().clearReceived();
        // Without a line break the "body" is part of the header line.
        Bytes file = sceneFile(c.header, std::string(c.name) == "no line break" ? Bytes{} : body);
        int rc = tdsp_client_scence_load(file.data(), static_cast<int>(file.size()));
        if (c.accepted) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(deviceFile("scence"), body) << "the body starts after every line break";
        } else {
            EXPECT_EQ(rc, ERR_FAIL);
            EXPECT_EQ(downloadRecords(), 0u);
        }
    }
}

TEST_F(Scenes, LoadRefusals) {
    // A valid header with no body counts as a refusal.
    Bytes headerOnly = sceneFile(kHeader, {});
    Bytes otherModel = sceneFile("qorx;tarvondel;QVB440\n", pattern(40, 1));
    Bytes good = sceneFile(kHeader, pattern(40, 1));
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        car->processor().clearReceived();
        EXPECT_EQ(kind.load(nullptr, 10), ERR_FAIL);
        EXPECT_EQ(kind.load(good.data(), 0), ERR_FAIL);
        EXPECT_EQ(kind.load(good.data(), -5), ERR_FAIL);
        EXPECT_EQ(kind.load(otherModel.data(), static_cast<int>(otherModel.size())), ERR_FAIL);
        EXPECT_EQ(kind.load(headerOnly.data(), static_cast<int>(headerOnly.size())), ERR_FAIL)
            << "an empty body";
        // 0 makes the very first allocation fail, so the load stops before anything is sent.
        sonarith::failAllocationAfter(0);
        EXPECT_EQ(kind.load(good.data(), static_cast<int>(good.size())), ERR_FAIL) << "no memory";
        sonarith::failAllocationAfter(-1);
        // Checked after every refusal in this pass: none of them put a download record on the
        // link.
        EXPECT_EQ(downloadRecords(), 0u);

        // Checked apart from the others because ERR_NOT_CONNECTED is a distinct code from
        // ERR_FAIL.
        setConnected(false);
        EXPECT_EQ(kind.load(good.data(), static_cast<int>(good.size())), ERR_NOT_CONNECTED);
        setConnected(true);
    }
}

TEST_F(Scenes, SaveFailuresWriteNothing) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        setConnected(false);
        // Starting values the refused save must overwrite: it sets the phase to 1 and the sync
        // percentage to 0 even though nothing was read.
        tdsp_test_set_sync_percent(55);
        tdsp_test_set_progress_phase(0);
        EXPECT_EQ(kind.save(onWrite), ERR_NOT_CONNECTED);
        EXPECT_EQ(tdsp_progress_phase.load(), 1);
        EXPECT_EQ(tdsp_sync_percent.load(), 0);
        setConnected(true);

        Bytes kept = deviceFile(kind.file);
        setDeviceFile(kind.file, {});
        EXPECT_EQ(kind.save(onWrite), ERR_EMPTY) << "the device sent nothing";

        setDeviceFile(kind.file, kept);
        // The upload's buffer comes first; the file's buffer is the one refused.
        sonarith::failAllocationAfter(1);
        EXPECT_EQ(kind.save(onWrite), ERR_FAIL) << "no memory";
        sonarith::failAllocationAfter(-1);

        car->edit([&](sim::CarAudioState& s) { s.files.erase(kind.file); });
        // A missing file only has to give some negative code.
        EXPECT_LT(kind.save(onWrite), 0) << "no such device file";
        setDeviceFile(kind.file, kept);
        // None of the failures above handed a file to the callback.
        EXPECT_TRUE(g_written.empty());
    }
    // Without a callback the save still succeeds and simply has no one to hand the file to.
    EXPECT_EQ(tdsp_client_scence_save(nullptr), 0) << "no callback: nothing to hand over";

    // Lets pending frames finish before the runtime is closed under them.
    car->processor().waitIdle();
    flow_runtime_close(tdsp_state.flow);
    EXPECT_EQ(tdsp_client_scence_save(onWrite), ERR_FAIL) << "no runtime";
    EXPECT_EQ(tdsp_client_wholeScence_save(onWrite), ERR_FAIL);
    EXPECT_TRUE(g_written.empty());
    closeModel();
    EXPECT_EQ(tdsp_client_scence_save(onWrite), ERR_FAIL) << "not open";
    EXPECT_EQ(tdsp_client_wholeScence_load(nullptr, 0), ERR_FAIL);
}

TEST_F(Scenes, TransferFaults) {
    attachGraph();
    Bytes original = deviceFile("scence");
    {
        // Shortens the reply timeout only inside this block, so a dropped reply is noticed
        // quickly.
        testsupport::ShortReplyTimeout lossy(link(), testsupport::kLossyReplyTimeoutMs);
        // The second chunk's reply is lost once: asked again, the file is whole.
        car->processor().dropNextReplies(1, 2);
        ASSERT_EQ(tdsp_client_scence_save(onWrite), 0);
        ASSERT_EQ(g_written.size(), 1u);
        EXPECT_EQ(scramble(g_written[0], kKey, false), wire::concat({wire::bytes(kHeader), original}));
        g_written.clear();

        // Open, then a device that answers no more.
        car->processor().dropNextReplies(1000, 1);
        EXPECT_EQ(tdsp_client_scence_save(onWrite), ERR_TIMEOUT);
        // Stops the dropping so the later steps get their replies.
        car->processor().dropNextReplies(0);
        EXPECT_TRUE(g_written.empty());
    }

    // The device refuses file record 1, and the save returns -3 without writing anything.
    car->failFileRecord(1, 0xFD);
    EXPECT_EQ(tdsp_client_scence_save(onWrite), -3) << "a refused chunk";
    EXPECT_TRUE(g_written.empty());

    // A refused data record ends the load before the read-back.
    Bytes file = sceneFile(kHeader, pattern(600, 5));
    car->failFileRecord(2, 0xFD);
    car->clearLog();
    EXPECT_EQ(tdsp_client_scence_load(file.data(), static_cast<int>(file.size())), -3);
    // The refused record leaves the device's file as it was.
    EXPECT_EQ(deviceFile("scence"), original);
    EXPECT_TRUE(car->queries().empty()) << "no read-back";
}

}  // namespace

// A processor slow on two answers in a row: the first comes after its chunk
// gave up, the second (to the chunk asked again) is only late. The saved file
// is the device's, byte for byte, or nothing is saved.
TEST_F(Scenes, ASlowProcessorNeverShiftsTheSavedFile) {
    // Builds 1000 bytes as five runs of 200 'A' to 'E', so a chunk that is repeated or shifted
    // moves a run boundary and shows.
    Bytes data;
    for (char c : std::string("ABCDE"))
        data.insert(data.end(), 200, static_cast<uint8_t>(c));
    setDeviceFile("scence", data);
    car->processor().delayReplies(2, {400, 150});  // the open and the first chunk go through
    int rc = tdsp_client_scence_save(onWrite);
    // Either outcome is accepted, but a save that succeeds has to match the device's file exactly.
    if (rc == 0) {
        ASSERT_EQ(g_written.size(), 1u);
        EXPECT_EQ(scramble(g_written[0], kKey, false), wire::concat({wire::bytes(kHeader), data}));
    } else {
        EXPECT_TRUE(g_written.empty());
    }
}
