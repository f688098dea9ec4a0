/*
 * Implements the simulated processor as a chain through one worker thread. send() logs each host
 * frame and puts it on inbox_, or answers it with a canned frame. loop() feeds queued frames to
 * the device-role link device_, whose callbacks reach the test Handlers through Trampolines. The
 * device's replies come back through deviceWrite(), which applies the fault settings and queues
 * them on outbox_ with a due time. loop() then hands each due reply to deliver_, cut into chunks.
 * mutex_ guards the queues, logs and fault settings, and handlersMutex_ guards handlers_;
 * progress_ wakes the test-side waits and wake_ wakes the loop.
 */
#include "sim/sim_processor.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
// Device-role callbacks without a user pointer find their processor here:
// they all run on its device thread.
thread_local Processor* t_current = nullptr;

// A negative length gives an empty vector rather than a bad range, e.g. length -3 copies 0 bytes.
Bytes toBytes(const uint8_t* data, int length) {
    return Bytes(data, data + std::max(length, 0));
}
}  // namespace

// Callbacks registered without a user pointer go through these static functions, which reach the
// processor only through t_current; on any thread other than loop()'s it is null.
struct Trampolines {
    template <typename F, typename... A>
    static auto call(F Handlers::*slot, A&&... args) -> decltype((t_current->handlers_.*slot)(args...)) {
        Processor* p = t_current;
        std::lock_guard<std::mutex> lock(p->handlersMutex_);
        // handlersMutex_ is held while the handler runs, so a handler must not call setHandlers or
        // setAefHandler, which lock the same non-recursive mutex.
        return (p->handlers_.*slot)(std::forward<A>(args)...);
    }
    template <typename F>
    static bool has(F Handlers::*slot) {
        Processor* p = t_current;
        if (!p)
            return false;
        std::lock_guard<std::mutex> lock(p->handlersMutex_);
        return static_cast<bool>(p->handlers_.*slot);
    }
    // The returned pointer stays valid only until the next getter stores its text in the same
    // slot.
    static const char* keepText(std::string text) {
        t_current->textSlot_ = std::move(text);
        return t_current->textSlot_.c_str();
    }

    static const char* version() {
        // Without a handler it returns nullptr instead of calling an empty std::function.
        return has(&Handlers::version) ? keepText(call(&Handlers::version)) : nullptr;
    }
    static const char* modeList() {
        return has(&Handlers::modeList) ? keepText(call(&Handlers::modeList)) : nullptr;
    }
    static int currentMode() { return call(&Handlers::currentMode); }
    static int setMode(int m) { return call(&Handlers::setMode, m); }
    static int saveParams(int v) { return call(&Handlers::saveParams, v); }
    static int reboot() { return call(&Handlers::reboot); }
    static int otaStart() { return call(&Handlers::otaStart); }
    static int otaPercent() { return call(&Handlers::otaPercent); }
    static int registered() { return call(&Handlers::registered); }

    // A set carries length bytes; a get's text is read up to its terminator and handed to the
    // handler, which replaces it with the answer.
    static int aef(void* user, int op, const char* name, int argtype, char* text, int length) {
        Processor* p = static_cast<Processor*>(user);
        std::string values = op == 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
        int rc;
        {
            std::lock_guard<std::mutex> lock(p->handlersMutex_);
            // -5 when no handler is set at call time, even if the callback was still registered.
            if (!p->handlers_.aef)
                return -5;
            rc = p->handlers_.aef(op, name, argtype, values);
        }
        // A get's answer is copied back only if it fits with its terminator: with length 16, 15
        // characters fit, while 16 return -8 and leave text unchanged.
        if (op == 1) {
            if (static_cast<int>(values.size()) >= length)
                return -8;
            std::memcpy(text, values.c_str(), values.size() + 1);
        }
        return rc;
    }
    static int fileWritten(void* user, int id, int type, const uint8_t* data, int size, const char* name) {
        Processor* p = static_cast<Processor*>(user);
        std::lock_guard<std::mutex> lock(p->handlersMutex_);
        // Without a handler the write reports 0.
        return p->handlers_.fileWritten ? p->handlers_.fileWritten(id, type, toBytes(data, size), name) : 0;
    }
    // The handler's bytes are copied into a malloc'd buffer whose ownership passes to the caller
    // through *data.
    static int fileRead(void* user, const char* name, int id, int type, uint8_t** data, int* size) {
        Processor* p = static_cast<Processor*>(user);
        Bytes bytes;
        int rc;
        {
            std::lock_guard<std::mutex> lock(p->handlersMutex_);
            if (!p->handlers_.fileRead)
                return -1;
            rc = p->handlers_.fileRead(name, id, type, bytes);
        }
        // On a negative result, *data and *size are left untouched.
        if (rc < 0)
            return rc;
        *data = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        if (!bytes.empty())
            std::memcpy(*data, bytes.data(), bytes.size());
        *size = static_cast<int>(bytes.size());
        return rc;
    }
    static int otaFrame(const char* name, int size, int id, int kind, const uint8_t* data, int length) {
        return call(&Handlers::otaFrame, std::string(name), size, id, kind, toBytes(data, length));
    }
    // Shared by devTest and tts: at most 510 bytes are copied into reply, but *replyLength is the
    // handler's full size.
    static int replyTest(std::function<int(const Bytes&, Bytes&)> Handlers::*slot, const uint8_t* payload,
                         int length, uint8_t* reply, int* replyLength) {
        Bytes out;
        int rc = call(slot, toBytes(payload, length), out);
        std::memcpy(reply, out.data(), std::min<size_t>(out.size(), 510));
        *replyLength = static_cast<int>(out.size());
        return rc;
    }
    static int devTest(const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
        return replyTest(&Handlers::devTest, payload, length, reply, replyLength);
    }
    static int tts(const uint8_t* payload, int length, uint8_t* reply, int* replyLength) {
        return replyTest(&Handlers::tts, payload, length, reply, replyLength);
    }
    static int prdSet(const char* text, int length) {
        return call(&Handlers::prdSet, std::string(text, static_cast<size_t>(std::max(length, 0))));
    }
    // Same cap as replyTest: the copy stops at 510 bytes, and the length reported is the full
    // answer's.
    static int prdGet(const char* text, int length, char* reply, int* replyLength) {
        std::string out;
        int rc = call(&Handlers::prdGet, std::string(text, static_cast<size_t>(std::max(length, 0))), out);
        size_t n = std::min<size_t>(out.size(), 510);
        std::memcpy(reply, out.data(), n);
        *replyLength = static_cast<int>(out.size());
        return rc;
    }
};

// device_ and scanner_ both exist before the thread starts, because loop() uses device_ as soon as
// it runs.
Processor::Processor(int relayTimeoutMs) {
    device_ = msgCom_open(relayTimeoutMs, 2048);
    msgCom_setHostComWrite(device_, &Processor::deviceWrite, this);
    // The device role's own receive buffer size.
    scanner_ = msgCore_create(relayTimeoutMs, 2048);
    msgCore_setHostCallBack(scanner_, &Processor::scanned, this);
    thread_ = std::thread([this] { loop(); });
}

// stopping_ is set under mutex_ so that loop()'s wait predicate cannot miss it. The thread is
// joined before device_ is closed because loop() may be inside msgCom_writeData.
Processor::~Processor() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    msgCom_close(device_);
    msgCore_destroy(scanner_);
}

// The host link's outgoing frames come here through send(), and delivered chunks go to that link's
// response input.
void Processor::connect(tMsgCom* host) {
    msgCom_setSlaveComWrite(host, &Processor::send, this);
    setDeliver([host](const uint8_t* data, int length) { msgCom_writeRespData(host, data, length); });
}

void Processor::setDeliver(std::function<void(const uint8_t*, int)> deliver) {
    std::lock_guard<std::mutex> lock(mutex_);
    deliver_ = std::move(deliver);
}

// The handlers are copied, and the callbacks are registered again so that a newly set or cleared
// handler changes what the device role sees.
void Processor::setHandlers(const Handlers& handlers) {
    {
        std::lock_guard<std::mutex> lock(handlersMutex_);
        handlers_ = handlers;
    }
    installCallbacks();
}

void Processor::setAefHandler(std::function<int(int, const std::string&, int, std::string&)> aef) {
    {
        std::lock_guard<std::mutex> lock(handlersMutex_);
        handlers_.aef = std::move(aef);
    }
    installCallbacks();
}

// Registers exactly the callbacks whose handler is set, so an unset one takes
// the device role's "not register" path.
void Processor::installCallbacks() {
    using T = Trampolines;
    Handlers& h = handlers_;
    msgCom_setCB_getVersion(device_, h.version ? T::version : nullptr);
    msgCom_setCB_getModeList(device_, h.modeList ? T::modeList : nullptr);
    msgCom_setCB_getCurMode(device_, h.currentMode ? T::currentMode : nullptr);
    msgCom_setCB_setCurMode(device_, h.setMode ? T::setMode : nullptr);
    msgCom_setCB_saveAefParam(device_, h.saveParams ? T::saveParams : nullptr);
    msgCom_setCB_reboot(device_, h.reboot ? T::reboot : nullptr);
    msgCom_setCB_otaStart(device_, h.otaStart ? T::otaStart : nullptr);
    msgCom_setCB_otaPercent(device_, h.otaPercent ? T::otaPercent : nullptr);
    msgCom_setCB_getRegisted(device_, h.registered ? T::registered : nullptr);
    // Only the node-parameter and file callbacks take this as a user pointer; the others find the
    // processor through t_current.
    msgCom_setCB_Aef(device_, h.aef ? T::aef : nullptr, this);
    msgCom_setCB_FileOps(device_, h.fileWritten ? T::fileWritten : nullptr,
                         h.fileRead ? T::fileRead : nullptr, this);
    msgCom_setCB_otaFrameWrite(device_, h.otaFrame ? T::otaFrame : nullptr);
    msgCom_setCB_devTest(device_, h.devTest ? T::devTest : nullptr);
    msgCom_setCB_tts(device_, h.tts ? T::tts : nullptr);
    msgCom_setCB_PrdSetGeneral(device_, h.prdSet ? T::prdSet : nullptr);
    msgCom_setCB_PrdGetGeneral(device_, h.prdGet ? T::prdGet : nullptr);
}

// With failSends set, -1 is returned before logging, so the frame is neither recorded nor handled.
int Processor::send(void* processor, const uint8_t* frame, int length) {
    Processor* p = static_cast<Processor*>(processor);
    std::unique_lock<std::mutex> lock(p->mutex_);
    if (p->failSends_)
        return -1;
    // Every accepted frame is logged with its arrival time, including those answered by a canned
    // frame.
    Bytes bytes = toBytes(frame, length);
    p->received_.push_back(bytes);
    p->receivedAt_.push_back(std::chrono::steady_clock::now());
    // A canned answer replaces the device's reply and goes through deviceWrite, so fault settings
    // still apply. The request never reaches inbox_, and the lock is released first because
    // deviceWrite takes mutex_ itself.
    if (!p->answers_.empty()) {
        Bytes answer = std::move(p->answers_.front());
        p->answers_.pop_front();
        lock.unlock();
        p->progress_.notify_all();
        deviceWrite(p, answer.data(), static_cast<int>(answer.size()));
        return length;
    }
    p->inbox_.push_back(std::move(bytes));
    lock.unlock();
    p->wake_.notify_all();
    p->progress_.notify_all();
    return length;
}

int Processor::receive(void* processor, const uint8_t* bytes, int length) {
    Processor* p = static_cast<Processor*>(processor);
    // Each frame the scanner takes is passed on to send().
    return p->receive(bytes, length, [p](const uint8_t* f, int n) { return send(p, f, n); });
}

int Processor::receive(const uint8_t* bytes, int length,
                       const std::function<int(const uint8_t*, int)>& frame) {
    // scanMutex_ serializes puts, so receiving_ points at this call's frame target only while
    // msgCore_putHostData runs.
    std::lock_guard<std::mutex> lock(scanMutex_);
    receiving_ = &frame;
    int rc = msgCore_putHostData(scanner_, bytes, length);
    receiving_ = nullptr;
    // A negative result from the scanner is passed on; otherwise the whole input counts as
    // consumed.
    return rc < 0 ? rc : length;
}

// A frame the scanner took: passed on whole, as the host wrote it. It is
// rebuilt from its type and payload, which fix every byte of a frame that
// passed the checks. 1: the scanner itself sends no reply.
int Processor::scanned(void* processor, int type, const uint8_t* payload, int length, uint8_t*, int*) {
    Processor* p = static_cast<Processor*>(processor);
    Bytes frame = wire::frame(static_cast<uint8_t>(type), toBytes(payload, length));
    // Outside a put, receiving_ is null and the rebuilt frame goes nowhere.
    if (p->receiving_ && *p->receiving_)
        (*p->receiving_)(frame.data(), static_cast<int>(frame.size()));
    return 1;
}

int Processor::deviceWrite(void* processor, const uint8_t* frame, int length) {
    Processor* p = static_cast<Processor*>(processor);
    Bytes bytes = toBytes(frame, length);
    int delay;
    {
        std::lock_guard<std::mutex> lock(p->mutex_);
        // Silent mode swallows everything the device writes, reports included, while still
        // reporting success to the device.
        if (p->silent_)
            return length;
        // Byte 4 is the frame type, as frameOf reads it. A no-reply frame under reportsAtOnce
        // skips drops, flips, delays, garbage and holding, and may overtake queued replies.
        if (p->reportsAtOnce_ && bytes.size() > 4 && (bytes[4] & MSGCORE_NO_REPLY) != 0) {
            p->pushOutgoingLocked(std::move(bytes), 0, true);
            p->wake_.notify_all();
            return length;
        }
        // dropThisReply is checked before the drop counter, so a reply dropped this way does not
        // use up a counted drop.
        if (p->dropCurrent_) {
            p->dropCurrent_ = false;
            return length;
        }
        // dropNextReplies(2, 1) lets one reply through, drops the next two, then lets the rest
        // through.
        if (p->dropCount_ > 0) {
            if (p->dropAfter_ > 0) {
                --p->dropAfter_;
            } else {
                --p->dropCount_;
                return length;
            }
        }
        // The flip is used up by this one reply even when the offset is beyond its end, in which
        // case nothing changes.
        if (p->flipOffset_ >= 0) {
            if (p->flipOffset_ < static_cast<int>(bytes.size()))
                bytes[static_cast<size_t>(p->flipOffset_)] ^= p->flipMask_;
            p->flipOffset_ = -1;
        }
        // The delay adds up from several sources, e.g. a 5 ms fixed delay, a 20 ms one-shot and a
        // draw of 3 from range 1..10 give 28 ms, before any slow entry.
        delay = p->replyDelayMs_ + p->nextDelayMs_;
        p->nextDelayMs_ = 0;
        if (p->replyDelayMaxMs_ > 0)
            delay +=
                std::uniform_int_distribution<int>(p->replyDelayMinMs_, p->replyDelayMaxMs_)(p->delayRandom_);
        if (!p->slowDelays_.empty()) {
            // As with drops, slowAfter_ counts replies let through before the listed delays start,
            // one per reply.
            if (p->slowAfter_ > 0) {
                --p->slowAfter_;
            } else {
                delay += p->slowDelays_.front();
                p->slowDelays_.pop_front();
            }
        }
        // Garbage is prepended before holding, so held replies already carry it and any flip.
        if (!p->garbage_.empty())
            bytes.insert(bytes.begin(), p->garbage_.begin(), p->garbage_.end());
        if (p->holding_) {
            p->held_.push_back(std::move(bytes));
            return length;
        }
    }
    p->pushOutgoing(std::move(bytes), delay);
    return length;
}

void Processor::pushOutgoing(Bytes bytes, int delayMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pushOutgoingLocked(std::move(bytes), delayMs, false);
    }
    wake_.notify_all();
}

void Processor::pushOutgoingLocked(Bytes bytes, int delayMs, bool overtake) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    // Without overtaking, a frame is appended even if it is due earlier than the last one. Because
    // only the front is delivered, reply order is kept: a 0 ms reply behind a 50 ms one waits for
    // it.
    auto at = outbox_.end();
    if (overtake)
        at = std::find_if(outbox_.begin(), outbox_.end(), [due](const Outgoing& o) { return o.due > due; });
    outbox_.insert(at, {due, std::move(bytes)});
}

void Processor::setReportsAtOnce(bool atOnce) {
    std::lock_guard<std::mutex> lock(mutex_);
    reportsAtOnce_ = atOnce;
}

// One thread does the device's work and the wire's: it answers what arrived
// and hands the answers to the host when they are due, so a reply costs one
// thread hop each way, as with a real device behind its reader thread.
void Processor::loop() {
    // Set here so the pointer-less trampolines work for every device call, which all come from
    // this thread.
    t_current = this;
    // Named, so that a benchmark tells its CPU from the host's threads.
    prctl(PR_SET_NAME, "sim-processor", 0UL, 0UL, 0UL);
    // A reply delay is the device's: the timer wakes this thread at its due
    // time, not up to the default slack of 50 us later, so that a late wake
    // does not count against the link.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A timed wake still comes a little late: the usual lateness, up to
    // kMaxLead, is taken off the next sleeps, so that on average a reply
    // leaves at its due time.
    constexpr auto kMaxLead = std::chrono::microseconds(150);
    // How early to wake before a due time; it learns from how late timed wakes have been.
    std::chrono::nanoseconds lead{0};
    // The time of the timed sleep for the front reply; none after a delivery.
    constexpr auto kNone = std::chrono::steady_clock::time_point::min();
    auto wakeAt = kNone;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        auto now = std::chrono::steady_clock::now();
        // stopping_ is checked after the time is read, so a stop request ends the loop even with
        // work queued.
        bool due = !outbox_.empty() && outbox_.front().due - lead <= now;
        if (stopping_)
            return;
        // Arrived requests are handled before due replies. The lock is dropped during
        // msgCom_writeData because the device's replies reenter deviceWrite, which locks mutex_.
        if (!inbox_.empty()) {
            Bytes bytes = std::move(inbox_.front());
            inbox_.pop_front();
            ++busy_;
            lock.unlock();
            msgCom_writeData(device_, bytes.data(), static_cast<int>(bytes.size()));
            lock.lock();
            // The drop request only applies to this frame's reply, so a frame that got none does
            // not pass it to the next one.
            dropCurrent_ = false;
            --busy_;
            progress_.notify_all();
            continue;
        }
        if (due) {
            // The lead is a one-eighth moving average of lateness: a lead of 80 us and a wake 160
            // us late give (560 + 160) / 8 = 90 us, clamped to 0..kMaxLead.
            if (wakeAt != kNone && now >= wakeAt)
                lead = std::clamp<std::chrono::nanoseconds>((lead * 7 + (now - wakeAt)) / 8,
                                                            std::chrono::nanoseconds(0), kMaxLead);
            wakeAt = kNone;
            deliverFront(lock);
            continue;
        }
        if (outbox_.empty()) {
            wake_.wait(lock, [this] { return stopping_ || !inbox_.empty() || !outbox_.empty(); });
        } else {
            // The deadline is computed before the wait so that the predicate can tell when the
            // front entry changed to an earlier one.
            wakeAt = outbox_.front().due - lead;
            // A report that overtakes the front reply ends the sleep.
            wake_.wait_until(lock, wakeAt, [this, wakeAt, lead] {
                // The front's due time falls below wakeAt only when an overtaking frame was
                // inserted ahead of it.
                return stopping_ || !inbox_.empty() || outbox_.front().due - lead < wakeAt;
            });
        }
    }
}

void Processor::deliverFront(std::unique_lock<std::mutex>& lock) {
    Bytes bytes = std::move(outbox_.front().bytes);
    outbox_.pop_front();
    ++busy_;
    // Cuts are computed under the lock because split_ and random_ are shared. With HidReport, 130
    // bytes give 63, 63 and 4, and Random gives chunks of 1 to 64 bytes.
    std::vector<size_t> cuts;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t n = bytes.size() - pos;
        switch (split_) {
        case Split::Whole:
            break;
        case Split::OneByte:
            n = 1;
            break;
        case Split::HidReport:
            n = std::min<size_t>(n, 63);
            break;
        case Split::Random:
            n = std::min<size_t>(n, 1 + random_() % 64);
            break;
        }
        cuts.push_back(n);
        pos += n;
    }
    // deliver_ is copied so that setDeliver can run while chunks are being handed over unlocked.
    auto deliver = deliver_;
    lock.unlock();
    size_t pos = 0;
    for (size_t n : cuts) {
        if (deliver)
            deliver(bytes.data() + pos, static_cast<int>(n));
        pos += n;
    }
    lock.lock();
    --busy_;
    // The count grows once per outbox entry, however many chunks it was cut into.
    ++delivered_;
    progress_.notify_all();
}

void Processor::setSplit(Split split, unsigned seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    split_ = split;
    random_.seed(seed);
}

void Processor::setGarbage(const Bytes& garbage) {
    std::lock_guard<std::mutex> lock(mutex_);
    garbage_ = garbage;
}

void Processor::flipNextReply(int byteOffset, uint8_t mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    flipOffset_ = byteOffset;
    flipMask_ = mask;
}

void Processor::dropNextReplies(int count, int after) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropCount_ = count;
    dropAfter_ = after;
}

void Processor::dropThisReply() {
    std::lock_guard<std::mutex> lock(mutex_);
    dropCurrent_ = true;
}

void Processor::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void Processor::delayNextReply(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    nextDelayMs_ = ms;
}

void Processor::setReplyDelay(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyDelayMs_ = ms;
}

void Processor::setReplyDelayRange(int minMs, int maxMs, unsigned seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyDelayMinMs_ = minMs;
    replyDelayMaxMs_ = maxMs;
    delayRandom_.seed(seed);
}

void Processor::delayReplies(int after, const std::vector<int>& delaysMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    slowAfter_ = after;
    slowDelays_.assign(delaysMs.begin(), delaysMs.end());
}

void Processor::holdReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
}

// Held replies are queued in their original order, behind anything already in the outbox, all with
// the same delay.
void Processor::releaseHeld(int delayMs) {
    std::vector<Bytes> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        held.swap(held_);
    }
    for (Bytes& bytes : held)
        pushOutgoing(std::move(bytes), delayMs);
}

void Processor::failSends(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    failSends_ = fail;
}

void Processor::answerNextWith(int type, const Bytes& payload) {
    // The canned frame is built with the same framing as every other frame.
    answerNextWithBytes(wire::frame(static_cast<uint8_t>(type), payload));
}

void Processor::answerNextWithBytes(const Bytes& raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(raw);
}

int Processor::report(const Bytes& payload) {
    // An empty payload returns -1. Otherwise its first byte goes into the request's first field
    // and the remaining bytes are its data.
    if (payload.empty())
        return -1;
    Bytes data(payload.begin() + 1, payload.end());
    tMsgReq req{payload[0], data.data(), static_cast<int>(data.size()), 0};
    return msgCom_reportCmd(device_, MSG_REPORT, &req);
}

namespace {

// Six bytes is the least frameOf can split: type at index 4, payload from 5 to the byte before the
// last, which is empty at that size.
bool isFrame(const Bytes& raw) {
    return raw.size() >= 6;
}

Frame frameOf(const Bytes& raw) {
    return {raw[4], Bytes(raw.begin() + 5, raw.end() - 1)};
}

std::vector<Frame> framesOf(const std::vector<Bytes>& raws) {
    std::vector<Frame> frames;
    for (const Bytes& raw : raws)
        if (isFrame(raw))
            frames.push_back(frameOf(raw));
    return frames;
}

}  // namespace

// Raw entries shorter than a frame are left out here but kept in receivedRaw().
std::vector<Frame> Processor::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesOf(received_);
}

std::vector<Bytes> Processor::receivedRaw() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<Arrival> Processor::arrivals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Arrival> arrivals;
    // receivedAt_ is indexed in step with received_, since both are appended and cleared together.
    for (size_t i = 0; i < received_.size(); ++i)
        if (isFrame(received_[i]))
            arrivals.push_back({receivedAt_[i], frameOf(received_[i])});
    return arrivals;
}

void Processor::clearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    receivedAt_.clear();
}

bool Processor::waitReceived(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count includes raw entries too short to be frames.
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return received_.size() >= count; });
}

bool Processor::waitReceivedUntil(const std::function<bool(const std::vector<Frame>&)>& done, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(framesOf(received_)); });
}

size_t Processor::deliveredFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
}

bool Processor::waitDelivered(size_t frames, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return delivered_ >= frames; });
}

// busy_ covers a frame being handled or chunks being delivered, so empty queues alone do not mean
// idle. Replies in held_ are not counted.
bool Processor::waitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return inbox_.empty() && outbox_.empty() && busy_ == 0; });
}

}  // namespace sim
