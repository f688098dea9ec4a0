// Reply timeouts of the tests. Every link that talks to the simulated
// processor waits generously for its replies, so that a machine loaded with
// parallel sanitizer runs and builds never turns a slow reply into a failure.
// A check that expects no reply at all (a silent or refusing processor, a lost
// or corrupted reply) shortens the wait for its own span only: no reply can
// come early, so the short wait cannot make it flaky.
#ifndef TESTS_SUPPORT_REPLY_TIMEOUT_H
#define TESTS_SUPPORT_REPLY_TIMEOUT_H

#include "sonarith/internal/msgCom_priv.h"

namespace testsupport {

// On a machine with several times more runnable threads than cores a command
// can take tens of milliseconds, and a query the simulated processor answers
// from a graph of its own (a whole matrix) some seconds.
constexpr int kReplyTimeoutMs = 30000;
constexpr int kNoReplyTimeoutMs = 100;
// For a span where some replies are lost on purpose and the others must still
// make it in time: every lost one costs this much.
constexpr int kLossyReplyTimeoutMs = 2000;

// The link's reply timeout is read by the thread that sends a command, so set
// it from that thread while no other one sends.
class ShortReplyTimeout {
public:
    explicit ShortReplyTimeout(tMsgCom* link, int timeoutMs = kNoReplyTimeoutMs)
        : link_(link), kept_(link->timeoutMs) {
        link_->timeoutMs = timeoutMs;
    }
    ~ShortReplyTimeout() { link_->timeoutMs = kept_; }
    ShortReplyTimeout(const ShortReplyTimeout&) = delete;
    ShortReplyTimeout& operator=(const ShortReplyTimeout&) = delete;

private:
    tMsgCom* link_;
    int kept_;
};

}  // namespace testsupport

#endif
