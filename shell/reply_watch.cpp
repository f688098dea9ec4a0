/*
 * Decides whether the HID reader may pause by counting frames that ask for a reply and scanning
 * the input for replies. The reader calls written() before each read, read() for each report's
 * bytes, and mayPause() after an empty read. scanned() flags replies found by the scanner.
 */
#include "shell/reply_watch.h"

#include "shell/timings.h"
#include "sonarith/flow_runtime.h"

bool hidlink::readerMayPause(std::chrono::milliseconds unansweredFor, std::chrono::milliseconds sinceData,
                             std::chrono::milliseconds replyTimeout) {
    // A negative value (all answered) or one at the timeout or beyond counts as not owed. With a
    // 500 ms timeout, 120 ms owed blocks a pause, while 600 ms is treated as lost.
    const bool owed = unansweredFor >= std::chrono::milliseconds(0) && unansweredFor < replyTimeout;
    return !owed && sinceData >= std::chrono::milliseconds(timings::kHidDataHoldMs);
}

// requests_ and answered_ both start at requestsBefore, so frames written earlier are never owed.
hidlink::ReplyWatch::ReplyWatch(quint64 generation, quint64 requestsBefore)
    : scanner_(msgCore_create(0, FLOW_RUNTIME_BUFFER_SIZE)),
      generation_(generation),
      requests_(requestsBefore),
      answered_(requestsBefore) {
    // Without a scanner no reply is ever seen: the reader then reads on while
    // one is owed, up to the timeout, as it would for a lost reply.
    if (scanner_)
        msgCore_setSlaveCallBack(scanner_, &ReplyWatch::scanned, this);
}

hidlink::ReplyWatch::~ReplyWatch() {
    msgCore_destroy(scanner_);
}

int hidlink::ReplyWatch::scanned(void* watch, int type, const uint8_t*, int) {
    // Always returns 0; a frame type below MSGCORE_NO_REPLY marks a reply.
    if (type < MSGCORE_NO_REPLY)
        static_cast<ReplyWatch*>(watch)->replied_ = true;
    return 0;
}

void hidlink::ReplyWatch::written(quint64 generation, quint64 requests, Clock::time_point now) {
    // Counters restart at 0, so any non-zero request count differs below and is owed from now.
    if (generation != generation_) {
        generation_ = generation;
        msgCore_clear_slaveData(scanner_);
        requests_ = 0;
        answered_ = 0;
        lastData_.reset();
    }
    if (requests != requests_) {
        requests_ = requests;
        owedSince_ = now;
    }
}

void hidlink::ReplyWatch::read(const uint8_t* piece, int length, Clock::time_point now) {
    lastData_ = now;
    // lastData_ is updated even for an empty piece or a missing scanner.
    if (length <= 0 || !scanner_)
        return;
    // Cleared first, so only a reply completed by this piece answers the counted requests.
    replied_ = false;
    msgCore_putSlaveData(scanner_, piece, length);
    if (replied_)
        answered_ = requests_;
}

bool hidlink::ReplyWatch::mayPause(Clock::time_point now, std::chrono::milliseconds replyTimeout) const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // -1 when every request is answered; with no data yet, max always passes the hold check.
    const milliseconds unanswered =
        requests_ != answered_ ? duration_cast<milliseconds>(now - owedSince_) : milliseconds(-1);
    // No data yet on this handle: nothing to hold for.
    const milliseconds sinceData =
        lastData_ ? duration_cast<milliseconds>(now - *lastData_) : milliseconds::max();
    return readerMayPause(unanswered, sinceData, replyTimeout);
}
