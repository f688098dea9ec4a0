/*
 * Tests the link in its device role. Each test opens a link, registers plain callbacks that record
 * what they saw in the global g_seen, feeds whole request frames through msgCom_writeData, and
 * compares the captured reply frames with frames built by the wire helpers. The cases cover the
 * dispatch of every message type, how parameter text reaches its handler, the no-reply bit, file
 * download and upload in records, and end-to-end runs of a host link against the simulated
 * processor, including a relay to a second processor.
 */
#include "sonarith/msgCom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim_processor.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/msgCom_records.h"
#include "support/reply_timeout.h"

namespace {

using wire::Bytes;

// What the device-role callbacks saw; they have no user pointer.
struct Seen {
    // The -1 values mark a callback that was never called; SetUp resets the whole struct before
    // each test, so no test sees an earlier test's values.
    int mode = -1;
    std::string aefText;
    int aefOp = -1;
    Bytes file;
    bool fileNulTerminated = false;
    int fileCalls = 0;
    Bytes upload;
} g_seen;

int setMode(int m) {
    g_seen.mode = m;
    return 0;
}
const char* version() {
    return "V2.10";
}
int aef(void*, int op, const char* name, int argtype, char* text, int length) {
    g_seen.aefOp = op;
    // For op 0 (set) exactly length bytes are copied, because the text is bounded by length; for
    // other ops it is measured with strlen.
    g_seen.aefText.assign(text, static_cast<size_t>(op == 0 ? length : static_cast<int>(std::strlen(text))));
    if (op == 1)
        std::snprintf(text, static_cast<size_t>(length), "%s:%d", name, argtype);
    return 0;
}
int prdGet(const char* text, int length, char* reply, int* replyLength) {
    // The query is answered with "=1" appended, so "mainVol" becomes "mainVol=1".
    std::string r = std::string(text, static_cast<size_t>(length)) + "=1";
    std::memcpy(reply, r.data(), r.size());
    *replyLength = static_cast<int>(r.size());
    return 0;
}
int fileWritten(void*, int, int, const uint8_t* data, int size, const char*) {
    g_seen.file.assign(data, data + size);
    // Reading data[size] checks that the link puts a NUL after the downloaded bytes; the download
    // test expects it to be true.
    g_seen.fileNulTerminated = data[size] == 0;
    ++g_seen.fileCalls;
    return 0;
}
// Only the file named "scene" is served, from g_seen.upload; any other name returns -1, which the
// upload test expects to become a 0xFF refusal.
int fileRead(void*, const char* name, int, int, uint8_t** data, int* size) {
    if (std::string(name) != "scene")
        return -1;
    *size = static_cast<int>(g_seen.upload.size());
    *data = static_cast<uint8_t*>(std::malloc(g_seen.upload.size()));
    std::memcpy(*data, g_seen.upload.data(), g_seen.upload.size());
    return 0;
}

// A device-role link fed directly, its replies captured.
class DeviceRole : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        // Replies go to capture with this fixture as the user pointer, so each test can read them
        // from replies.
        link = msgCom_open(testsupport::kReplyTimeoutMs, 2048);
        msgCom_setHostComWrite(link, &DeviceRole::capture, this);
    }
    void TearDown() override { msgCom_close(link); }

    // The captured replies are cleared first, so the result holds only what this one frame
    // produced; the tests read it as soon as the write returns.
    std::vector<Bytes> feed(const Bytes& frame) {
        replies.clear();
        msgCom_writeData(link, frame.data(), static_cast<int>(frame.size()));
        return replies;
    }
    Bytes ask(uint8_t type, const Bytes& payload) {
        auto r = feed(wire::frame(type, payload));
        // Each request must produce exactly one reply; an empty result yields empty Bytes, so the
        // comparison fails instead of reading past the end.
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes{} : r[0];
    }
    void registerAll() {
        msgCom_setCB_setCurMode(link, setMode);
        msgCom_setCB_getVersion(link, version);
        msgCom_setCB_Aef(link, aef, nullptr);
        msgCom_setCB_PrdGetGeneral(link, prdGet);
        msgCom_setCB_FileOps(link, fileWritten, fileRead, nullptr);
    }

    // Reports the whole length as written.
    static int capture(void* user, const uint8_t* frame, int length) {
        static_cast<DeviceRole*>(user)->replies.emplace_back(frame, frame + length);
        return length;
    }

    tMsgCom* link = nullptr;
    std::vector<Bytes> replies;
};

Bytes cat(Bytes a, const std::string& s) {
    for (char c : s)
        a.push_back(static_cast<uint8_t>(c));
    return a;
}

// Error replies use type 0 and an error byte: 0xFF for a bad sub-command or argument, 0xFB for a
// callback that is not registered or an unknown type, 0xFC for malformed parameter text. Some are
// followed by the sub-command or a status byte.
TEST_F(DeviceRole, DispatchTable) {
    registerAll();
    struct Case {
        const char* name;
        uint8_t type;
        Bytes payload;
        Bytes reply;  // a whole frame
    } cases[] = {
        {"set mode 3", 1, cat({1}, "3"), wire::frame(1, Bytes{0, 1})},
        {"reboot not registered: no data", 1, cat({0}, "1"), wire::frame(0, Bytes{0xFF})},
        {"unknown set sub", 1, {9}, wire::frame(0, Bytes{0xFF, 9})},
        {"version", 2, {0}, wire::frame(2, cat({0, 0}, "V2.10"))},
        {"current mode not registered", 2, {2}, wire::frame(0, Bytes{0xFB})},
        {"set parameter", 5, wire::bytes("Out1_Gain,1,on,-3.5"), wire::frame(5, cat({0}, "Out1_Gain"))},
        {"values starting upper-case", 5, wire::bytes("Out1_Gain,1,ON,-3.5"), wire::frame(0, Bytes{0xFC})},
        {"name too long for its field", 5, wire::bytes(std::string(70, 'n') + ",1,on"),
         wire::frame(0, Bytes{0xFC})},
        {"get parameter", 6, wire::bytes("Out2_PEQ,3"), wire::frame(6, cat({0}, "Out2_PEQ:3"))},
        {"get one band", 6, wire::bytes("Out2_PEQ,3,7"), wire::frame(6, cat({0}, "Out2_PEQ:3"))},
        {"get without a type", 6, wire::bytes("Out2_PEQ"), wire::frame(0, Bytes{0xFC})},
        {"no operation", 7, {0}, wire::frame(7, Bytes{0})},
        {"device test not registered", 8, {0}, wire::frame(0, Bytes{0xFB})},
        {"product get", 11, cat({0}, "mainVol"), wire::frame(11, cat({0, 0}, "mainVol=1"))},
        {"product get with a wrong sub", 11, cat({1}, "mainVol"), wire::frame(0, Bytes{0xFF})},
        {"product set not registered", 10, cat({0}, "a=1"), wire::frame(0, Bytes{0xFB, 0})},
        {"unknown type", 13, {0}, wire::frame(0, Bytes{0xFB})},
    };
    // All cases run in order on one link; SCOPED_TRACE names the case that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.type, c.payload), c.reply);
    }
    // Only "set mode 3" reaches setMode, so 3 is the last mode recorded.
    EXPECT_EQ(g_seen.mode, 3);
}

TEST_F(DeviceRole, ParameterTextsReachTheHandler) {
    registerAll();
    ask(5, wire::bytes("Out1_Gain,1,on,-3.5"));
    // Only the values after the name and argument type reach the handler.
    EXPECT_EQ(g_seen.aefText, "on,-3.5");
    ask(5, wire::bytes("Out1_Gain,1,on,-3Xy"));
    EXPECT_EQ(g_seen.aefText, "on,-3") << "only the part before an upper-case letter";
    // With no parameter handler registered, a set is answered with type 0, 0xF7, then the
    // parameter name.
    msgCom_setCB_Aef(link, nullptr, nullptr);
    EXPECT_EQ(ask(5, wire::bytes("Out1_Gain,1,on")), wire::frame(0, cat({0xF7}, "Out1_Gain")));
}

TEST_F(DeviceRole, NoReplyBitSendsNothing) {
    registerAll();
    // 0x85 is type 5 with bit 7 set: the parameter is still applied, since the handler sees "on",
    // but no reply frame is produced.
    EXPECT_TRUE(feed(wire::frame(0x85, std::string("Out1_Gain,1,on"))).empty());
    EXPECT_EQ(g_seen.aefText, "on");
}

// Builds a download head: DOWNLOAD_HEAD, id, file type, the size as four little-endian bytes, then
// the name and a NUL. Size 10 gives the bytes 10, 0, 0, 0.
Bytes head(int id, int type, uint32_t size, const std::string& name) {
    Bytes h = {DOWNLOAD_HEAD,
               static_cast<uint8_t>(id),
               static_cast<uint8_t>(type),
               static_cast<uint8_t>(size),
               static_cast<uint8_t>(size >> 8),
               static_cast<uint8_t>(size >> 16),
               static_cast<uint8_t>(size >> 24)};
    return wire::concat({h, wire::bytes(name), Bytes{0}});
}

// Prefixes the data with its record kind; the tests use 1 for a data record and 2 for the final
// one.
Bytes record(uint8_t kind, const Bytes& data) {
    return wire::concat({Bytes{kind}, data});
}

TEST_F(DeviceRole, DownloadOfTenBytesInRecordsOfFourFourTwo) {
    registerAll();
    Bytes file = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // After the status byte 0, each reply carries the record kind and the percent of the declared
    // size received so far: 4 of 10 gives 40, 8 of 10 gives 80, 10 of 10 gives 100.
    EXPECT_EQ(ask(3, head(1, FILE_TYPE_OTHER, 10, "scene")), wire::frame(3, Bytes{0, 0, 0}));
    EXPECT_EQ(ask(3, record(1, Bytes(file.begin(), file.begin() + 4))), wire::frame(3, Bytes{0, 1, 40}));
    EXPECT_EQ(ask(3, record(1, Bytes(file.begin() + 4, file.begin() + 8))), wire::frame(3, Bytes{0, 1, 80}));
    EXPECT_EQ(ask(3, record(2, Bytes(file.begin() + 8, file.end()))), wire::frame(3, Bytes{0, 2, 100}));
    EXPECT_EQ(g_seen.file, file);
    EXPECT_TRUE(g_seen.fileNulTerminated);
}

// Each case's last reply must be the 0xFF refusal, and fileCalls must stay 0, so no refused
// download ever reaches the file callback.
TEST_F(DeviceRole, DownloadRefusals) {
    registerAll();
    const Bytes refused = wire::frame(0, Bytes{0xFF});
    struct Case {
        const char* name;
        std::vector<Bytes> records;
    } cases[] = {
        {"data without head", {record(1, {1, 2})}},
        {"end without head", {record(2, {})}},
        {"size 0", {head(0, 4, 0, "x")}},
        {"size over 16 MiB", {head(0, 4, FILE_MAX_SIZE + 1, "x")}},
        {"size near 4 GiB", {head(0, 4, 0xFFFFFFFFu, "x")}},
        {"short head", {Bytes{0, 1, 4, 10}}},
        {"type with bit 7", {head(0, 0x84, 10, "x")}},
        {"data past the buffer", {head(0, 4, 4, "x"), record(1, Bytes(200, 1))}},
        {"end record past the buffer", {head(0, 4, 4, "x"), record(2, Bytes(200, 1))}},
        {"size mismatch at the end", {head(0, 4, 4, "x"), record(1, {1, 2}), record(2, {})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last reply counts, since an earlier head in the same case may be accepted.
        Bytes last;
        for (const Bytes& r : c.records)
            last = ask(3, r);
        EXPECT_EQ(last, refused);
    }
    EXPECT_EQ(g_seen.fileCalls, 0);
}

TEST_F(DeviceRole, UploadOf450BytesIn200ByteChunks) {
    registerAll();
    g_seen.upload.resize(450);
    for (size_t i = 0; i < 450; ++i)
        g_seen.upload[i] = static_cast<uint8_t>(i);
    // Open request: UPLOAD_OPEN, id 0, file type, four zero bytes, then the name "scene" and a
    // NUL.
    Bytes open = {UPLOAD_OPEN, 0, FILE_TYPE_OTHER, 0, 0, 0, 0, 's', 'c', 'e', 'n', 'e', 0};
    // After three zero bytes and the file type comes the size 450 as four little-endian bytes:
    // 0xC2 + 0x01×256 = 194 + 256 = 450. The name follows, padded to 32 bytes.
    Bytes expectOpen = {0, 0, 0, FILE_TYPE_OTHER, 0xC2, 0x01, 0, 0};
    Bytes name(32, 0);
    std::memcpy(name.data(), "scene", 5);
    expectOpen.insert(expectOpen.end(), name.begin(), name.end());
    EXPECT_EQ(ask(4, open), wire::frame(4, expectOpen));

    size_t offset = 0;
    for (int kind : {1, 1, 2}) {
        // A chunk request carries UPLOAD_OFFSET_MARK and the offset as four little-endian bytes;
        // only the low two are set here, because the offsets stay below 65536.
        Bytes request = {UPLOAD_CHUNK,
                         UPLOAD_OFFSET_MARK,
                         static_cast<uint8_t>(offset),
                         static_cast<uint8_t>(offset >> 8),
                         0,
                         0};
        // The chunks are 200, 200 and 50 bytes; the first two replies carry kind 1 and the last
        // carries kind 2.
        size_t n = std::min<size_t>(200, 450 - offset);
        Bytes expect = {0, static_cast<uint8_t>(kind)};
        expect.insert(expect.end(), g_seen.upload.begin() + static_cast<long>(offset),
                      g_seen.upload.begin() + static_cast<long>(offset + n));
        EXPECT_EQ(ask(4, request), wire::frame(4, expect)) << offset;
        offset += n;
    }
    EXPECT_EQ(ask(4, Bytes{UPLOAD_CHUNK}), wire::frame(0, Bytes{0xFF})) << "the file was served whole";
    // An open of six bytes is too short, and "x" is refused because fileRead returns -1 for it.
    EXPECT_EQ(ask(4, Bytes{UPLOAD_OPEN, 0, 4, 0, 0, 0}), wire::frame(0, Bytes{0xFF}))
        << "open shorter than 8";
    EXPECT_EQ(ask(4, Bytes{UPLOAD_OPEN, 0, 4, 0, 0, 0, 0, 'x', 0}), wire::frame(0, Bytes{0xFF}))
        << "unknown file";
}

// End to end: host role against the simulated processor, and a relay through
// a second one.
TEST(DeviceRoleEndToEnd, HostLinkAgainstTheSimulator) {
    sim::Processor device;
    sim::Handlers h;
    h.version = [] { return std::string("V1.02"); };
    h.aef = [](int op, const std::string& name, int argtype, std::string& text) {
        if (op == 1)
            text = name + "," + std::to_string(argtype);
        return 0;
    };
    device.setHandlers(h);
    tMsgCom* host = msgCom_open(testsupport::kReplyTimeoutMs, 2048);
    device.connect(host);

    uint8_t buffer[64] = {};
    // The version text is written into buffer, and its length is written into req.len.
    tMsgReq req{MSG_SYS_GET_VERSION, buffer, 0, sizeof buffer};
    EXPECT_EQ(msgCom_sendCmd(host, MSG_SYS_GET, &req), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(req.len)), "V1.02");

    char text[64] = "";
    tAefReq aefReq{};
    std::snprintf(aefReq.name, sizeof aefReq.name, "Sub1:Out1_Gain");
    aefReq.argtype = 2;
    aefReq.text = text;
    aefReq.text_cap = sizeof text;
    EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_GET, &aefReq), 0);
    // The simulator's answer "name,argtype" ends up in text.
    EXPECT_STREQ(text, "Sub1:Out1_Gain,2");

    tMsgReq mode{MSG_SYS_GET_CUR_MODE, buffer, 0, sizeof buffer};
    // The simulator has no mode getter, so the host gets ERR_UNSUPPORTED; waitIdle comes before
    // the close so the processor is no longer handing bytes to the link.
    EXPECT_EQ(msgCom_sendCmd(host, MSG_SYS_GET, &mode), ERR_UNSUPPORTED) << "no mode getter registered";
    device.waitIdle();
    msgCom_close(host);
}

TEST(DeviceRoleEndToEnd, RelayedCommandCompletesThroughTheSlave) {
    sim::Processor front;
    sim::Processor back;
    sim::Handlers h;
    h.aef = [](int, const std::string&, int, std::string&) { return 0; };
    back.setHandlers(h);
    back.connect(front.device());  // the front device's slave side is the back device
    // MSG_AEF_SET is marked for relay to the slave side; type 12 cannot be marked and returns
    // ERR_FAIL.
    ASSERT_EQ(msgCom_markSlavePacket(front.device(), MSG_AEF_SET), 0);
    EXPECT_EQ(msgCom_markSlavePacket(front.device(), 12), ERR_FAIL);

    tMsgCom* host = msgCom_open(testsupport::kReplyTimeoutMs, 2048);
    front.connect(host);
    char values[] = "on,-6.0";
    tAefReq req{};
    std::snprintf(req.name, sizeof req.name, "Out3_Gain");
    req.argtype = 1;
    req.text = values;
    req.text_cap = sizeof values;
    EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_SET, &req), 0);
    auto relayed = back.received();
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].type, MSG_AEF_SET);
    // The back processor receives the set as "name,argtype,values".
    EXPECT_EQ(relayed[0].payload, wire::bytes("Out3_Gain,1,on,-6.0"));

    // A slave that does not answer makes the relayed command fail, reported
    // back to the host as an error reply.
    {
        // Within this block the front device waits only a short time for the slave; with the back
        // processor silent, the relayed set times out, and the host receives ERR_TIMEOUT.
        testsupport::ShortReplyTimeout noReply(front.device());
        back.setSilent(true);
        EXPECT_EQ(msgCom_sendCmd(host, MSG_AEF_SET, &req), ERR_TIMEOUT);
        EXPECT_TRUE(front.waitIdle());
    }
    back.waitIdle();
    msgCom_close(host);
}

}  // namespace
