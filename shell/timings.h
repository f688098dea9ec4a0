// The link's timings in one place. The first five are variables so that a
// test can change them before it builds the window; the program never
// changes them. Read and written on the GUI thread only, but for the reply
// timeout and the reader's pause, which a reader also takes when it starts.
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
// While no reply can be on its way, the reader stands aside this long after
// an empty read; a writer ends the pause at once. The processor's own reports
// wait in the kernel's queue meanwhile: at one report a millisecond, fewer
// than the 64 that hidraw keeps.
inline int hidQuietMs = 50;

// Read timeout of one input report: a pending write waits at most this long.
inline constexpr int kHidReadTimeoutMs = 3;
// Reader pause while no device is open, and per pass after a read error.
inline constexpr int kHidIdleMs = 20;
// After data, the reader reads on this long: the rest of a frame or of a
// burst of reports comes without a pause.
inline constexpr int kHidDataHoldMs = 50;

}  // namespace timings

#endif
