// The simulated processor: a device-role link on threads of its own, joined to
// a host by byte queues. It speaks the real frame protocol, answers through
// handlers that tests register, records every frame it receives and injects
// faults on the way back to the host.
#ifndef TESTS_SIM_SIM_PROCESSOR_H
#define TESTS_SIM_SIM_PROCESSOR_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/wire.h"
#include "sonarith/msgCom.h"
#include "sonarith/msgCom_core.h"
#include "support/reply_timeout.h"

namespace sim {

using wire::Bytes;

// What the device does for each request; unset handlers answer as a device
// without that feature does.
struct Handlers {
    std::function<std::string()> version;
    std::function<std::string()> modeList;
    std::function<int()> currentMode;
    std::function<int(int)> setMode;
    std::function<int(int)> saveParams;
    std::function<int()> reboot;
    std::function<int()> otaStart;
    std::function<int()> otaPercent;
    std::function<int()> registered;
    // op 0 set, 1 get: a get writes the values into text.
    std::function<int(int op, const std::string& name, int argtype, std::string& text)> aef;
    std::function<int(int id, int type, const Bytes& data, const std::string& name)> fileWritten;
    std::function<int(const std::string& name, int id, int type, Bytes& data)> fileRead;
    std::function<int(const std::string& name, int size, int id, int kind, const Bytes& data)> otaFrame;
    std::function<int(const Bytes& payload, Bytes& reply)> devTest;
    std::function<int(const Bytes& payload, Bytes& reply)> tts;
    std::function<int(const std::string& text)> prdSet;
    std::function<int(const std::string& text, std::string& reply)> prdGet;
};

// How bytes towards the host are cut into the chunks that the host's receive
// path is given.
enum class Split { Whole, OneByte, HidReport, Random };

struct Frame {
    int type;
    Bytes payload;
};

// A received frame and the time it reached the processor.
struct Arrival {
    std::chrono::steady_clock::time_point at;
    Frame frame;
};

class Processor {
public:
    explicit Processor(int relayTimeoutMs = testsupport::kReplyTimeoutMs);
    ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Joins a host-role link: its send callback feeds this device, the
    // device's bytes go to msgCom_writeRespData of that link.
    void connect(tMsgCom* host);
    // Or any receive entry: bytes from the device are handed to it on the
    // simulator's delivery thread.
    void setDeliver(std::function<void(const uint8_t*, int)> deliver);
    // The send callback: one frame from the host.
    static int send(void* processor, const uint8_t* frame, int length);
    // The processor's USB receive: the frame bytes of each output report as
    // they arrive. A frame scanner of the device role's kind joins them and
    // hands every frame it takes to send(). It keeps a half frame between
    // calls, and over an unplug, as a powered processor does.
    static int receive(void* processor, const uint8_t* bytes, int length);
    // The same, each frame taken going to `frame` instead of send().
    int receive(const uint8_t* bytes, int length, const std::function<int(const uint8_t*, int)>& frame);

    tMsgCom* device() { return device_; }
    void setHandlers(const Handlers& handlers);
    // Only the node-parameter handler, leaving the others as they are.
    void setAefHandler(std::function<int(int, const std::string&, int, std::string&)> aef);

    // Faults on the way to the host.
    void setSplit(Split split, unsigned seed = 1);
    void setGarbage(const Bytes& garbage);  // sent before every frame
    void flipNextReply(int byteOffset = 5, uint8_t mask = 0x01);
    // Drops `count` replies after letting `after` replies through.
    void dropNextReplies(int count, int after = 0);
    // From a handler: the reply to the frame being handled is not sent. A
    // frame that gets no reply (a command sent without waiting) leaves the
    // next one alone.
    void dropThisReply();
    void setSilent(bool silent);  // no reply at all
    void delayNextReply(int ms);  // the next reply is held back
    void setReplyDelay(int ms);   // every reply is held back
    // Every reply is held back between minMs and maxMs, drawn per reply.
    void setReplyDelayRange(int minMs, int maxMs, unsigned seed = 1);
    // After `after` replies, the next ones are held back by these delays, one each.
    void delayReplies(int after, const std::vector<int>& delaysMs);
    // Replies are kept back until released; released, they go out after delayMs.
    void holdReplies();
    void releaseHeld(int delayMs);
    void failSends(bool fail);  // the send callback returns -1
    // The next request is not given to the device; this frame answers it.
    void answerNextWith(int type, const Bytes& payload);
    void answerNextWithBytes(const Bytes& raw);
    // An unsolicited report (type 0x8C) with these payload bytes.
    int report(const Bytes& payload);
    // While set, every frame of its own (no-reply type) goes out as it is
    // sent, ahead of replies still held back, as a knob or heartbeat report
    // of a real processor does not wait for a slow reply; no fault touches
    // it. Unset, such frames queue behind them like any other.
    void setReportsAtOnce(bool atOnce);

    // What it received, in order.
    std::vector<Frame> received() const;
    std::vector<Bytes> receivedRaw() const;
    std::vector<Arrival> arrivals() const;
    void clearReceived();
    // The waits return as soon as their condition holds; the limits are
    // generous so that a loaded machine under sanitizers never runs into them.
    bool waitReceived(size_t count, int timeoutMs = 30000);
    // Until the frames received so far satisfy the condition.
    bool waitReceivedUntil(const std::function<bool(const std::vector<Frame>&)>& done, int timeoutMs = 30000);
    // Chunks handed to the host so far, and a wait for all queued ones.
    size_t deliveredFrames() const;
    bool waitDelivered(size_t frames, int timeoutMs = 30000);
    bool waitIdle(int timeoutMs = 30000);

private:
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        Bytes bytes;
    };

    static int deviceWrite(void* processor, const uint8_t* frame, int length);
    void pushOutgoing(Bytes bytes, int delayMs);
    // A frame due after delayMs; one that overtakes goes before those due
    // later, else it queues last. The caller holds mutex_.
    void pushOutgoingLocked(Bytes bytes, int delayMs, bool overtake);
    void loop();
    void deliverFront(std::unique_lock<std::mutex>& lock);
    void installCallbacks();
    static int scanned(void* processor, int type, const uint8_t* payload, int length, uint8_t*, int*);

    tMsgCom* device_ = nullptr;
    // The USB receive's scanner; its frames go to receiving_ during a put.
    std::mutex scanMutex_;
    tMsgCore* scanner_ = nullptr;
    const std::function<int(const uint8_t*, int)>* receiving_ = nullptr;
    std::function<void(const uint8_t*, int)> deliver_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable progress_;
    bool stopping_ = false;
    std::deque<Bytes> inbox_;
    std::deque<Outgoing> outbox_;
    std::vector<Bytes> received_;
    std::vector<std::chrono::steady_clock::time_point> receivedAt_;  // one per received_
    size_t delivered_ = 0;
    size_t busy_ = 0;  // frames taken off the inbox and not yet answered

    Split split_ = Split::Whole;
    std::mt19937 random_{1};
    Bytes garbage_;
    int flipOffset_ = -1;
    uint8_t flipMask_ = 0;
    int dropCount_ = 0;
    bool dropCurrent_ = false;  // the reply to the frame being handled
    int dropAfter_ = 0;
    bool silent_ = false;
    int nextDelayMs_ = 0;
    int replyDelayMs_ = 0;
    int replyDelayMinMs_ = 0;
    int replyDelayMaxMs_ = 0;
    std::mt19937 delayRandom_{1};
    int slowAfter_ = 0;
    std::deque<int> slowDelays_;
    bool holding_ = false;
    std::vector<Bytes> held_;
    bool failSends_ = false;
    bool reportsAtOnce_ = false;
    std::deque<Bytes> answers_;

    std::mutex handlersMutex_;
    Handlers handlers_;
    std::string textSlot_;  // keeps the text a getter returned alive

    std::thread thread_;

    friend struct Trampolines;
};

}  // namespace sim

#endif
