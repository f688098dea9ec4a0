// What the HID reader keeps to choose, after an empty read, whether it may
// pause: the frames that ask for a reply, the replies among the bytes read,
// and the time of the last data. All of it belongs to one open generation of
// the handle; a new handle starts it afresh, so its bytes never continue a
// frame of an older one and a frame written to it is owed until its own reply
// comes.
#ifndef SHELL_REPLY_WATCH_H
#define SHELL_REPLY_WATCH_H

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <optional>

#include "sonarith/msgCom_core.h"

namespace hidlink {

// The rule itself: the reader may pause unless a frame that asks for a reply
// has had no reply for less than the reply timeout (unansweredFor: since the
// reader saw it; negative when every one has had its reply), or data came
// within timings::kHidDataHoldMs. A reply is a whole frame of a type that is
// not marked no-reply; a report of the processor's own answers nothing.
bool readerMayPause(std::chrono::milliseconds unansweredFor, std::chrono::milliseconds sinceData,
                    std::chrono::milliseconds replyTimeout);

// One reader's watch. Not thread-safe: the reader thread alone feeds and asks
// it; every time is handed in.
class ReplyWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Watches open generation `generation`, whose first `requestsBefore`
    // frames asking for a reply were written before the reader was made and
    // are not its to wait for.
    ReplyWatch(quint64 generation, quint64 requestsBefore);
    ~ReplyWatch();
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // Before each read of a handle: its open generation and the frames asking
    // for a reply written to it since its open, as they stood when the read
    // began. Another generation than the one watched starts afresh: no bytes
    // held, nothing answered, no data yet, and all of `requests` owed.
    void written(quint64 generation, quint64 requests, Clock::time_point now);
    // The frame bytes of one input report of that read (none for a report
    // whose bytes were dropped: it is still data). A reply it completes
    // answers every frame counted before the read: one command is out at a
    // time.
    void read(const uint8_t* piece, int length, Clock::time_point now);
    // After an empty read: true when no reply can be on its way, one owed
    // for replyTimeout or longer counting as lost.
    bool mayPause(Clock::time_point now, std::chrono::milliseconds replyTimeout) const;

private:
    static int scanned(void* watch, int type, const uint8_t* payload, int length);

    // The same frame layer as the receive path, as large as its buffer, so
    // that both find the same frames.
    tMsgCore* scanner_;
    quint64 generation_;
    quint64 requests_;  // as the last written() gave them
    quint64 answered_;  // the frames a reply has followed
    bool replied_ = false;
    Clock::time_point owedSince_{};              // when requests_ last changed
    std::optional<Clock::time_point> lastData_;  // none yet on this handle
};

}  // namespace hidlink

#endif
