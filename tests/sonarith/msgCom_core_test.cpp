/*
 * Tests the framed message core: its CRC-8, frame sealing, the slave-side scanner that pulls
 * frames out of chunked input, host-side request handling that writes its own replies, write
 * results and failed creation. SlaveSide and HostSide each own one tMsgCore and register static
 * callbacks with `this` as the user pointer, so the core's calls land in that object's recorders.
 * SlaveSide answers each frame with ten times the count taken so far, which lets a put's result
 * show how many frames it completed. HostSide answers each request with a status and data the test
 * sets beforehand, and records every frame the core writes back.
 */
#include "sonarith/msgCom_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_capture.h"
#include "sim/wire.h"
#include "sonarith/errcode.h"
#include "sonarith/internal/alloc.h"
#include "sonarith/msgCom.h"
#include "sonarith/rvk_log.h"

namespace {

using wire::Bytes;

// One frame as the slave callback got it; operator== lets whole expected vectors be compared in
// one assertion.
struct Taken {
    int type;
    Bytes payload;
    bool operator==(const Taken& o) const { return type == o.type && payload == o.payload; }
};

// A slave side that records every frame handed on and answers with a
// running count, so a put's result shows which call came last.
class SlaveSide {
public:
    // Registers this object as the callback's user pointer, so frames go into this instance's
    // vector for as long as the core lives.
    explicit SlaveSide(int capacity = 2048) : core(msgCore_create(0, capacity)) {
        msgCore_setSlaveCallBack(core, &SlaveSide::onFrame, this);
    }
    ~SlaveSide() { msgCore_destroy(core); }
    int put(const Bytes& b) { return msgCore_putSlaveData(core, b.data(), static_cast<int>(b.size())); }

    tMsgCore* core;
    std::vector<Taken> frames;

private:
    // Besides recording, checks that the byte just past the payload is zero, so the callback is
    // given a NUL-terminated copy and not a view into the receive buffer.
    static int onFrame(void* user, int type, const uint8_t* payload, int length) {
        auto* self = static_cast<SlaveSide*>(user);
        EXPECT_EQ(payload[length], 0) << "payload copy is NUL-terminated";
        self->frames.push_back({type, Bytes(payload, payload + length)});
        // After the first frame this returns 10, after the second 20; a put that completes no
        // frame returns 0 in these tests.
        return static_cast<int>(self->frames.size()) * 10;
    }
};

// Byte i is seed + 7*i, wrapping modulo 256, so two payloads of different length or seed differ
// and a misplaced byte shows.
Bytes payloadOf(size_t n, uint8_t seed = 0) {
    Bytes p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(seed + i * 7);
    return p;
}

// The table-driven msgCore_crc8 must agree with the bitwise reference on every single-byte input
// and on a 513-byte run; 0xA1 is the catalogued check value for the nine digits.
TEST(Crc8Maxim, CheckValueAndTableMatchBitwise) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    EXPECT_EQ(wire::crc8Bitwise(bytes, check.size()), 0xA1);
    EXPECT_EQ(msgCore_crc8(bytes, 9), 0xA1);
    for (int v = 0; v < 256; ++v) {
        uint8_t b = static_cast<uint8_t>(v);
        ASSERT_EQ(msgCore_crc8(&b, 1), wire::crc8Bitwise(&b, 1)) << v;
    }
    Bytes long_ = payloadOf(513, 3);
    EXPECT_EQ(msgCore_crc8(long_.data(), 513), wire::crc8Bitwise(long_.data(), 513));
}

// A one-byte payload seals to seven bytes, so framing adds six; the caller puts the payload at
// offset 5 before sealing, and a payload of 513 bytes is refused.
TEST(FrameSeal, HeartbeatGoldenBytes) {
    const Bytes golden = {0xFA, 0x01, 0x00, 0x3C, 0x8C, 0x01, 0xFB};
    EXPECT_EQ(wire::frame(0x8C, Bytes{0x01}), golden);
    uint8_t frame[16] = {};
    frame[5] = 0x01;
    ASSERT_EQ(msgCore_seal_frame(frame, 0x8C, 1), 7);
    EXPECT_EQ(Bytes(frame, frame + 7), golden);
    EXPECT_EQ(msgCore_seal_frame(frame, 1, 513), ERR_FAIL);
}

// One table of the scanner's rules: the chunks put in order, the frames handed
// on after the last put and the last put's result.
struct ScanCase {
    const char* name;
    std::vector<Bytes> puts;
    std::vector<Taken> expected;
    int lastResult;
};

// The inner frame starts at offset 3, so once the scanner drops only the leading 0xFA it finds
// that frame and hands on type 2.
Bytes badEnd() {
    // 0xFA, N = 3, six more bytes, the one at offset 8 not 0xFB; a real frame
    // hides behind the start byte.
    Bytes inner = wire::frame(2, Bytes{0x07});
    Bytes b = inner;
    b.insert(b.begin(), {0xFA, 0x03, 0x00});
    return b;
}

// Offset 10 is inside the payload (it starts at offset 5), so one flipped bit leaves the framing
// intact and only the checksum fails.
Bytes flipped() {
    Bytes f = wire::frame(5, payloadOf(20));
    f[10] ^= 0x04;
    return f;
}

// The two length bytes are little-endian, as the golden frame's 0x01,0x00 for length 1 shows; here
// 0x01,0x02 gives 0x0201 = 513, one over the limit.
Bytes length513() {
    Bytes f = {0xFA, 0x01, 0x02, 0x00, 0x05};
    f.resize(40, 0x00);
    return f;
}

// kA is 11 payload bytes plus 6 of framing, 17 in all; several cases split it at offsets 4 and 5.
const Bytes kA = wire::frame(5, std::string("Out1_Gain,1"));
const Bytes kB = wire::frame(11, Bytes{0x00, 'o', 'k'});

// An oversized length empties the whole buffer, so kB in the same put is lost but kB in a later
// put is taken; a zero-length payload is handed on only after one more byte arrives; a refused
// 529-byte chunk leaves kA's first four bytes buffered.
std::vector<ScanCase> scanCases() {
    return {
        {"whole frame", {kA}, {{5, wire::bytes("Out1_Gain,1")}}, 10},
        {"two frames in one put, in order",
         {wire::concat({kA, kB})},
         {{5, wire::bytes("Out1_Gain,1")}, {11, Bytes{0, 'o', 'k'}}},
         20},
        {"garbage prefix", {wire::concat({Bytes{0x00, 0x11}, kB})}, {{11, Bytes{0, 'o', 'k'}}}, 10},
        {"bad crc dropped, next frame taken",
         {wire::concat({flipped(), kB})},
         {{11, Bytes{0, 'o', 'k'}}},
         10},
        {"bad end byte skips only the start byte", {badEnd()}, {{2, Bytes{0x07}}}, 10},
        {"length 513 empties the buffer", {wire::concat({length513(), kB})}, {}, 0},
        {"length 513 then a good frame in the next put", {length513(), kB}, {{11, Bytes{0, 'o', 'k'}}}, 10},
        {"empty payload alone is not taken", {wire::frame(7, Bytes{})}, {}, 0},
        {"empty payload taken once one more byte comes",
         {wire::frame(7, Bytes{}), Bytes{0x00}},
         {{7, Bytes{}}},
         10},
        {"chunk over 528 refused, buffer kept",
         {Bytes(kA.begin(), kA.begin() + 4), Bytes(529, 0xFA), Bytes(kA.begin() + 4, kA.end())},
         {{5, wire::bytes("Out1_Gain,1")}},
         10},
        {"no-reply bit kept in the type", {wire::frame(0x8C, Bytes{1})}, {{0x8C, Bytes{1}}}, 10},
    };
}

// Each case gets a fresh side, and only the last put's result is compared, since earlier puts may
// legitimately return 0.
TEST(Scanner, Table) {
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        SlaveSide side;
        int result = 0;
        for (const Bytes& b : c.puts)
            result = side.put(b);
        EXPECT_EQ(side.frames, c.expected);
        EXPECT_EQ(result, c.lastResult);
    }
}

// Cuts at every offset from 1 to the size minus one; the frame must never appear after the first
// part, and exactly once after the second; fed byte by byte it appears only on the last byte.
TEST(Scanner, SplitAtEveryOffsetTakesTheFrameOnceOnTheLastPut) {
    Bytes frame = wire::frame(6, payloadOf(40));
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        SlaveSide side;
        EXPECT_EQ(side.put(Bytes(frame.begin(), frame.begin() + static_cast<long>(cut))), 0);
        EXPECT_TRUE(side.frames.empty()) << cut;
        EXPECT_EQ(side.put(Bytes(frame.begin() + static_cast<long>(cut), frame.end())), 10);
        EXPECT_EQ(side.frames.size(), 1u) << cut;
    }
    SlaveSide bytewise;
    for (size_t i = 0; i < frame.size(); ++i) {
        bytewise.put(Bytes{frame[i]});
        EXPECT_EQ(bytewise.frames.size(), i + 1 == frame.size() ? 1u : 0u) << i;
    }
}

// Chunks are 500 bytes, so a payload of 495 or more (frame of 501 or more) arrives in two puts;
// frames accumulate in one side, hence the count equals n.
TEST(Scanner, EveryPayloadLengthUpTo512) {
    SlaveSide side;
    for (size_t n = 1; n <= 512; ++n) {
        Bytes frame = wire::frame(4, payloadOf(n, static_cast<uint8_t>(n)));
        for (size_t pos = 0; pos < frame.size(); pos += 500)
            side.put(Bytes(frame.begin() + static_cast<long>(pos),
                           frame.begin() + static_cast<long>(std::min(frame.size(), pos + 500))));
        ASSERT_EQ(side.frames.size(), n);
        ASSERT_EQ(side.frames.back().payload, payloadOf(n, static_cast<uint8_t>(n)));
    }
}

// Capacity 550: 500 pending bytes plus a 100-byte chunk would not fit, so the buffer is cleared
// with one console line and only the new chunk stays; its remaining 20 bytes then complete the
// 120-byte frame of type 3.
TEST(Scanner, OverflowKeepsOnlyTheNewChunk) {
    testlog::LogCapture console;
    SlaveSide side(550);
    Bytes big = wire::frame(4, payloadOf(512));
    side.put(Bytes(big.begin(), big.begin() + 500));  // 500 bytes of an unfinished frame
    Bytes next = wire::frame(3, payloadOf(114));      // 120 bytes
    side.put(Bytes(next.begin(), next.begin() + 100));
    EXPECT_EQ(console.text(), "[msgcom] buffer full, clear the buffer first\n");
    side.put(Bytes(next.begin() + 100, next.end()));
    ASSERT_EQ(side.frames.size(), 1u);
    EXPECT_EQ(side.frames[0].type, 3);
}

// A receive buffer smaller than the longest chunk refuses a chunk it cannot
// hold, as the host side does, and keeps what it holds.
TEST(Scanner, ChunkLongerThanASmallBufferIsRefused) {
    // Capacity 64: the 5 held bytes survive two refused chunks of 100 and 65 bytes, and the last
    // 12 bytes of kA still complete it (5 + 12 = 17 fits).
    SlaveSide side(64);
    EXPECT_EQ(side.put(Bytes(kA.begin(), kA.begin() + 5)), 0);
    EXPECT_EQ(side.put(Bytes(100, 0x00)), ERR_FAIL);
    EXPECT_EQ(side.put(Bytes(65, 0x00)), ERR_FAIL);
    EXPECT_EQ(side.put(Bytes(kA.begin() + 5, kA.end())), 10);
    ASSERT_EQ(side.frames.size(), 1u);
    EXPECT_EQ(side.frames[0].payload, wire::bytes("Out1_Gain,1"));

    // The same through the command layer's receive entry.
    tMsgCom* link = msgCom_open(500, 64);
    ASSERT_NE(link, nullptr);
    // kB padded with zeros to exactly 100 bytes, more than the 64 the link was opened with, so the
    // whole chunk is refused.
    Bytes chunk = wire::concat({kB, Bytes(100 - kB.size(), 0x00)});
    EXPECT_EQ(msgCom_writeRespData(link, chunk.data(), static_cast<int>(chunk.size())), ERR_FAIL);
    msgCom_close(link);
}

// Clearing drops kA's first five bytes, so the rest of kA is unframed garbage and only kB is
// handed on.
TEST(Scanner, ClearEmptiesThePendingBytes) {
    SlaveSide side;
    side.put(Bytes(kA.begin(), kA.begin() + 5));
    msgCore_clear_slaveData(side.core);
    side.put(Bytes(kA.begin() + 5, kA.end()));
    side.put(kB);
    ASSERT_EQ(side.frames.size(), 1u);
    EXPECT_EQ(side.frames[0].type, 11);
}

// Host side: the layer answers each request itself.
class HostSide {
public:
    // Registers both the request callback and the writer, so replies the core builds end up in
    // written.
    HostSide() : core(msgCore_create(0, 2048)) {
        msgCore_setHostCallBack(core, &HostSide::onRequest, this);
        msgCore_setHostComWrite(core, &HostSide::onWrite, this);
    }
    ~HostSide() { msgCore_destroy(core); }
    int put(const Bytes& b) { return msgCore_putHostData(core, b.data(), static_cast<int>(b.size())); }

    tMsgCore* core;
    int status = 0;
    Bytes replyData;
    int replyLength = -1;  // -1: the length of replyData
    std::vector<Bytes> written;

private:
    // Copies replyData into the core's reply buffer; replyLength lets a test report a length other
    // than the data's own.
    static int onRequest(void* user, int, const uint8_t*, int, uint8_t* reply, int* length) {
        auto* self = static_cast<HostSide*>(user);
        std::copy(self->replyData.begin(), self->replyData.end(), reply);
        *length = self->replyLength >= 0 ? self->replyLength : static_cast<int>(self->replyData.size());
        return self->status;
    }
    // Reports the whole frame as written, so no write error reaches the result.
    static int onWrite(void* user, const uint8_t* frame, int length) {
        static_cast<HostSide*>(user)->written.emplace_back(frame, frame + length);
        return length;
    }
};

// A successful reply reuses the request type and puts a 0 byte before the data; a negative status
// yields a type-0 frame with one byte and result 0; type 0x85 carries the same high bit as 0x8C,
// so nothing is written and the status comes back; status 1 writes nothing; 511 data bytes plus
// the leading byte make the 512-byte maximum payload, 512 are refused.
TEST(HostReplies, Table) {
    struct Case {
        const char* name;
        Bytes request;
        int status;
        Bytes data;
        int replyLength;
        std::vector<Bytes> expected;
        int result;
    } cases[] = {
        {"success",
         wire::frame(2, Bytes{0}),
         0,
         wire::bytes("V1"),
         -1,
         {wire::frame(2, Bytes{0, 'V', '1'})},
         0},
        {"error reply carries the status",
         wire::frame(5, std::string("a,1,x")),
         -4,
         {},
         -1,
         {wire::frame(0, Bytes{0xFC})},
         0},
        {"no reply expected", wire::frame(0x85, std::string("a,1,x")), -4, {}, -1, {}, -4},
        {"status 1 sends nothing", wire::frame(5, std::string("a,1,x")), 1, {}, -1, {}, 1},
        {"reply data over 511 bytes refused",
         wire::frame(6, std::string("a,1")),
         0,
         Bytes(512, 'x'),
         -1,
         {wire::frame(0, Bytes{0xF8})},
         0},
        {"511 bytes fit",
         wire::frame(6, std::string("a,1")),
         0,
         Bytes(511, 'x'),
         -1,
         {wire::frame(6, wire::concat({Bytes{0}, Bytes(511, 'x')}))},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSide side;
        side.status = c.status;
        side.replyData = c.data;
        side.replyLength = c.replyLength;
        EXPECT_EQ(side.put(c.request), c.result);
        EXPECT_EQ(side.written, c.expected);
    }
}

// Always fails with a negative count, standing for a link that cannot write.
int failingWrite(void*, const uint8_t*, int) {
    return -3;
}

// A null core gives ERR_FAIL, a core without a writer ERR_NOT_ALLOWED on both sides, and a writer
// returning a negative value ERR_NOT_CONNECTED; destroying null is accepted.
TEST(FrameWrite, ResultCodes) {
    tMsgCore* core = msgCore_create(0, 64);
    const uint8_t frame[7] = {0xFA, 1, 0, 0x3C, 0x8C, 1, 0xFB};
    EXPECT_EQ(msgCore_writeSlavePacket(nullptr, frame, 7), ERR_FAIL);
    EXPECT_EQ(msgCore_writeSlavePacket(core, frame, 7), ERR_NOT_ALLOWED);
    EXPECT_EQ(msgCore_writeHostPacket(core, frame, 7), ERR_NOT_ALLOWED);
    msgCore_setSlaveComWrite(core, failingWrite, nullptr);
    EXPECT_EQ(msgCore_writeSlavePacket(core, frame, 7), ERR_NOT_CONNECTED);
    EXPECT_EQ(msgCore_putSlaveData(nullptr, frame, 7), ERR_FAIL);
    EXPECT_EQ(msgCore_setHostCallBack(nullptr, nullptr, nullptr), ERR_FAIL);
    msgCore_destroy(core);
    msgCore_destroy(nullptr);
}

// failAllocationAfter(0) fails the first allocation and (1) the second, so both steps of creation
// are covered; -1 restores normal allocation before the next round, and a capacity of 0 gives no
// object either.
TEST(FrameCreate, FailedBufferAllocationGivesNoObject) {
    for (int okBefore : {0, 1}) {
        sonarith::failAllocationAfter(okBefore);
        EXPECT_EQ(msgCore_create(0, 2048), nullptr) << okBefore;
        sonarith::failAllocationAfter(-1);
    }
    EXPECT_EQ(msgCore_create(0, 0), nullptr);
}

}  // namespace
