// The USB HID link to the processor: report framing in both directions, the
// output-report writer, the reader thread that feeds the product API, and
// opening the processor by its IDs.
//
// Host to device, each output report: [0 report ID][L][L bytes of the frame]
// [zeros] of 65 bytes; a frame of n bytes takes ceil(n / 63) reports.
// Device to host, each input report: [L][L bytes of the stream][padding] of
// 64 bytes; the frame layer finds frame boundaries itself.
//
// Locks: the reader's closeMutex before g_hidMutex; nothing is taken while
// g_hidMutex is held. g_hidMutex guards every open, read, write and close.
#ifndef SHELL_HID_LINK_H
#define SHELL_HID_LINK_H

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <hidapi/hidapi.h>

#include "shell/reply_watch.h"
#include "sonarith/msgCom_core.h"

Q_DECLARE_OPAQUE_POINTER(hid_device*)
Q_DECLARE_METATYPE(hid_device*)

namespace hidlink {

inline constexpr int kPieceMax = 63;            // frame bytes per report
inline constexpr int kInputReportLength = 64;   // [L][63 bytes], report ID removed
inline constexpr int kOutputReportLength = 65;  // report ID and the processor's 64 bytes

// The pieces of a frame as the writer sends them: [L][L bytes], L 1..63.
// An empty frame gives none.
QList<QByteArray> cutFrame(const QByteArray& frame);

// Whether the processor answers this frame: the no-reply bit of its type is
// clear. Bytes too short for a frame ask for nothing.
bool asksReply(const QByteArray& frame);

// The open generation of g_hidDevice: it changes with every open and close,
// so a handle is told apart from a later one at the same address. Any thread.
quint64 openGeneration();

// While it lives, the frames this thread writes belong to one open
// generation: once that handle is closed or replaced they are dropped, so an
// operation of a link that has ended never writes to the next link's handle.
// Generation 0 binds nothing (the handle open at each write).
class WriteBinding {
public:
    explicit WriteBinding(quint64 generation);
    ~WriteBinding();
    WriteBinding(const WriteBinding&) = delete;
    WriteBinding& operator=(const WriteBinding&) = delete;

private:
    quint64 saved_;
};

// Written after every open, before anything else: a cable pulled between two
// reports of a frame leaves the powered processor's scanner holding the half
// frame, and it would count the next frames into it. As many bytes as the
// longest frame complete the half frame and any frame that a start byte
// inside it announces; none is a start or an end byte, so those fail the end
// check, the rest is dropped as garbage, and the scanner is back at a frame
// boundary. A scanner at a boundary drops them all.
inline constexpr int kResyncBytes = MSGCORE_MAX_FRAME;  // payload 512 and its 6 bytes
inline constexpr char kResyncFill = 0x00;

}  // namespace hidlink

// Writes one output report on dev. A buffer shorter than the output report
// length gets the report ID 0 in front and zeros behind; a longer one goes
// unchanged. The bytes written, -1 on failure (hid_error's text is printed),
// 0 for a null handle. The caller holds g_hidMutex.
int writeOutputReport(hid_device* dev, const unsigned char* data, int length);

// Writes a whole frame on g_hidDevice under g_hidMutex, so that the pieces of
// two frames never interleave. The number of reports written; 0 when no
// device is open or the thread's frames are bound to another handle; -1 when
// a report failed (the rest of the frame is dropped).
int writeHidFrame(const QByteArray& frame);

// The reader: reads one input report at a time with a 3 ms timeout, hands
// each piece to the receive function on this thread, closes the device when
// asked, and sleeps 20 ms per pass while no device is open. While no reply
// can be on its way it pauses between reads (timings::hidQuietMs) until a
// writer that came since the last read, a close request or stop() ends the
// pause. A read error means the device is gone: it emits si_readError once
// for that handle and stops reading it until the handle is closed or
// replaced.
class HidReadThread : public QThread {
    Q_OBJECT

public:
    using ReceiveFn = std::function<int(const uint8_t* data, int length)>;

    explicit HidReadThread(QObject* parent = nullptr);
    // Stops the loop and waits for it.
    ~HidReadThread() override;

    // tdsp_com_send_data unless set; set it before start().
    void setReceive(ReceiveFn receive);
    // Runs on the reader between its choice to pause and the pause, so that
    // a test can widen that gap; set it before start().
    void setPauseSeam(std::function<void()> seam);

    // Asks the reader to close the handle of this open generation at its next
    // pass; returns at once. A handle opened since is left open: a close
    // waiting somewhere in a queue must not end a newer link.
    void requestClose(quint64 generation);
    // The same for the handle open now.
    void requestClose();
    // hidlink::openGeneration.
    quint64 openGeneration() const;
    // Ends the loop at its next pass; wait() for it.
    void stop();

    // Opens the first interface with g_hidVendorId and g_hidProductId and
    // stores it in g_hidDevice. A handle still open is closed first; close
    // requests for it, served or still to come, leave the new handle open.
    // The new handle's first reports are the resync bytes. GUI thread.
    // False when no device opened (hid_error's text is logged).
    bool openDevice();

    std::atomic<bool> stopFlag{false};
    bool closeRequest = false;  // guarded by closeMutex
    QMutex closeMutex;
    // The open generation closeRequest is meant for; guarded by closeMutex.
    quint64 closeGeneration = 0;

signals:
    // Queued to the receivers' threads: reads on this handle, of this open
    // generation, fail. By the time it arrives a newer handle may be open.
    void si_readError(hid_device* handle, quint64 generation);

protected:
    void run() override;

private:
    // Hands a report's frame bytes to the receive function; their count, 0
    // for a report dropped.
    int deliver(const unsigned char* report, int length);
    void waitForWriter();
    // writerTurns: the writers' comings and goings counted before the read.
    void waitQuietly(std::chrono::milliseconds pause, quint64 writerTurns);
    // Ends a pause of waitQuietly.
    void wake();
    // Closes g_hidDevice; the caller holds closeMutex and g_hidMutex.
    void closeLocked();
    // Writes the resync bytes on g_hidDevice; the caller holds g_hidMutex.
    static void resyncLocked();

    ReceiveFn receive_;
    std::function<void()> pauseSeam_;
    // The generation whose reads failed.
    quint64 failedGeneration_ = 0;
    // Set by wake(), cleared by the reader at each pass.
    std::atomic<bool> woken_{false};
    // Whether it may pause; made with the handle open now, reader thread
    // after that.
    std::unique_ptr<hidlink::ReplyWatch> replies_;
};

#endif
