// The link's timings in one place. The first four are variables so that a
// test can shorten them before it builds the window; the program never
// changes them. Read and written on the GUI thread only.
#ifndef SHELL_TIMINGS_H
#define SHELL_TIMINGS_H

namespace timings {

// Reply timeout handed to the product API when it opens.
inline int replyTimeoutMs = 4000;
// Delay from the last arrival of the processor to the open attempt.
inline int reconnectMs = 2000;
// Poll period of the link progress.
inline int progressPollMs = 500;
// Period of the look for the processor while it is not linked, where no udev
// daemon reports arrivals.
inline int hidPollMs = 1000;

// Read timeout of one input report: a pending write waits at most this long.
inline constexpr int kHidReadTimeoutMs = 3;
// Reader pause while no device is open, and per pass after a read error.
inline constexpr int kHidIdleMs = 20;

}  // namespace timings

#endif
