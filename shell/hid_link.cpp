#include "shell/hid_link.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "shell/appdata.h"
#include "shell/timings.h"
#include "sonarith/product/car_audio/tdsp_product.h"

namespace {

// Writers waiting for g_hidMutex or writing under it. The reader lets them in
// before its next read, so a write waits for at most the read in progress.
// Both sides sleep on g_writerChange: a waiting thread never spins.
std::mutex g_writerMutex;
std::condition_variable g_writerChange;
int g_hidWritersWaiting = 0;  // guarded by g_writerMutex
// Every arrival and every departure of a writer. Counted by the reader
// before each read, it ends the pause after an empty read for any writer
// that came or went since, however the threads interleave: one that left
// before that count has its frame counted in g_replyRequests, which the
// reader takes with the read. Guarded by g_writerMutex.
quint64 g_hidWriterTurns = 0;

// How long the reader, after a piece, gives a woken writer to reach g_hidMutex.
constexpr auto kWriterGrace = std::chrono::microseconds(1000);
// How long the reader stands aside for writers before it reads anyway: they
// only wait for g_hidMutex, which the reader does not hold meanwhile.
constexpr auto kWriterTurnMax = std::chrono::milliseconds(10);

// Frames written to the handle open now that ask for a reply, from its open
// on. Guarded by g_hidMutex, so the reader's next read sees them.
quint64 g_replyRequests = 0;

void announceWriter(int change) {
    {
        std::lock_guard<std::mutex> lock(g_writerMutex);
        g_hidWritersWaiting += change;
        ++g_hidWriterTurns;
    }
    g_writerChange.notify_all();
}

// Counts a writer from before it asks for g_hidMutex until it has let go of
// it, so that nothing is taken while g_hidMutex is held; the reader, woken
// when the count drops, finds g_hidMutex free.
class WriterTurn {
public:
    WriterTurn() { announceWriter(+1); }
    ~WriterTurn() { announceWriter(-1); }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
};

// Counts the handles stored in g_hidDevice and their closes. Written under
// g_hidMutex; one reader serves the process.
std::atomic<quint64> g_openGeneration{0};

// The generation this thread's frames belong to; 0 for the handle open now.
thread_local quint64 t_boundGeneration = 0;

QString errorOf(hid_device* dev) {
    const wchar_t* text = hid_error(dev);
    return text ? QString::fromWCharArray(text) : QString();
}

}  // namespace

QList<QByteArray> hidlink::cutFrame(const QByteArray& frame) {
    QList<QByteArray> pieces;
    for (int pos = 0; pos < frame.size(); pos += kPieceMax) {
        int n = std::min(kPieceMax, static_cast<int>(frame.size()) - pos);
        QByteArray piece(1, static_cast<char>(n));
        piece.append(frame.constData() + pos, n);
        pieces.append(piece);
    }
    return pieces;
}

bool hidlink::asksReply(const QByteArray& frame) {
    return frame.size() >= MSGCORE_OVERHEAD && (static_cast<uint8_t>(frame[4]) & MSGCORE_NO_REPLY) == 0;
}

quint64 hidlink::openGeneration() {
    return g_openGeneration.load();
}

hidlink::WriteBinding::WriteBinding(quint64 generation) : saved_(t_boundGeneration) {
    t_boundGeneration = generation;
}

hidlink::WriteBinding::~WriteBinding() {
    t_boundGeneration = saved_;
}

int writeOutputReport(hid_device* dev, const unsigned char* data, int length) {
    if (!dev)
        return 0;
    int rc;
    if (length < hidlink::kOutputReportLength) {
        unsigned char report[hidlink::kOutputReportLength] = {};
        report[0] = 0;  // report ID
        std::memcpy(report + 1, data, static_cast<size_t>(length));
        rc = hid_write(dev, report, sizeof report);
    } else {
        rc = hid_write(dev, data, static_cast<size_t>(length));
    }
    if (rc < 0) {
        std::printf("hid_write failed: %s\n", qPrintable(errorOf(dev)));
        std::fflush(stdout);
        return -1;
    }
    return rc;
}

int writeHidFrame(const QByteArray& frame) {
    const QList<QByteArray> pieces = hidlink::cutFrame(frame);
    const WriterTurn turn;
    QMutexLocker lock(&g_hidMutex);
    if (!g_hidDevice)
        return 0;
    if (t_boundGeneration != 0 && t_boundGeneration != g_openGeneration.load())
        return 0;
    int reports = 0;
    for (const QByteArray& piece : pieces) {
        if (writeOutputReport(g_hidDevice, reinterpret_cast<const unsigned char*>(piece.constData()),
                              static_cast<int>(piece.size())) < 0)
            return -1;
        ++reports;
    }
    if (hidlink::asksReply(frame))
        ++g_replyRequests;
    return reports;
}

HidReadThread::HidReadThread(QObject* parent) : QThread(parent), receive_(&tdsp_com_send_data) {
    qRegisterMetaType<hid_device*>("hid_device*");
    // Frames written before this reader was made are not its to wait for.
    quint64 generation = 0;
    quint64 requests = 0;
    {
        QMutexLocker hid(&g_hidMutex);
        generation = g_openGeneration.load();
        requests = g_replyRequests;
    }
    replies_ = std::make_unique<hidlink::ReplyWatch>(generation, requests);
}

HidReadThread::~HidReadThread() {
    stop();
    wait();
}

void HidReadThread::setReceive(ReceiveFn receive) {
    receive_ = std::move(receive);
}

void HidReadThread::setPauseSeam(std::function<void()> seam) {
    pauseSeam_ = std::move(seam);
}

void HidReadThread::requestClose(quint64 generation) {
    {
        QMutexLocker lock(&closeMutex);
        // Generations only grow: of two requests the newer one stands, the
        // older one's handle is gone already.
        if (!closeRequest || generation > closeGeneration)
            closeGeneration = generation;
        closeRequest = true;
    }
    wake();
}

void HidReadThread::stop() {
    stopFlag.store(true);
    wake();
}

void HidReadThread::wake() {
    {
        std::lock_guard<std::mutex> lock(g_writerMutex);
        woken_.store(true);
    }
    g_writerChange.notify_all();
}

void HidReadThread::requestClose() {
    requestClose(g_openGeneration.load());
}

quint64 HidReadThread::openGeneration() const {
    return g_openGeneration.load();
}

void HidReadThread::closeLocked() {
    if (g_hidDevice)
        hid_close(g_hidDevice);
    g_hidDevice = nullptr;
    ++g_openGeneration;
}

bool HidReadThread::openDevice() {
    int vendor = AppData::hidIdValue(g_hidVendorId);
    int product = AppData::hidIdValue(g_hidProductId);
    hid_device* dev = nullptr;
    QString failure;
    {
        QMutexLocker close(&closeMutex);
        QMutexLocker hid(&g_hidMutex);
        // A handle still open is closed first, and the new one opened under
        // the lock: no read or write of the old handle runs beside the open.
        // A pending request was meant for the old handle, not for the new
        // one; requests still queued elsewhere name an older generation and
        // are ignored when they come.
        if (g_hidDevice)
            closeLocked();
        closeRequest = false;
        dev = hid_open(static_cast<unsigned short>(vendor), static_cast<unsigned short>(product), nullptr);
        if (!dev)
            failure = errorOf(nullptr);
        g_hidDevice = dev;
        ++g_openGeneration;
        g_replyRequests = 0;
        // Still under g_hidMutex, so that no frame goes out before them.
        if (dev)
            resyncLocked();
    }
    if (!dev)
        qDebug().noquote() << "hid_open failed:" << failure;
    return dev != nullptr;
}

void HidReadThread::resyncLocked() {
    static const QList<QByteArray> pieces =
        hidlink::cutFrame(QByteArray(hidlink::kResyncBytes, hidlink::kResyncFill));
    for (const QByteArray& piece : pieces)
        if (writeOutputReport(g_hidDevice, reinterpret_cast<const unsigned char*>(piece.constData()),
                              static_cast<int>(piece.size())) < 0)
            return;  // gone again: the shake-hand will fail on its own
}

int HidReadThread::deliver(const unsigned char* report, int length) {
    int pieceLength = report[0];
    if (pieceLength == 0)
        return 0;
    if (pieceLength > hidlink::kPieceMax || pieceLength > length - 1) {
        qDebug() << "input report with length byte" << pieceLength << "dropped";
        return 0;
    }
    if (receive_ && receive_(report + 1, pieceLength) < 0)
        qDebug() << "'tdsp_com_send_data' read hid dev false";
    return pieceLength;
}

void HidReadThread::run() {
    const auto pause = std::chrono::milliseconds(timings::hidQuietMs);
    const auto replyTimeout = std::chrono::milliseconds(timings::replyTimeoutMs);
    while (!stopFlag.load()) {
        // A close asked for from here on ends the next pause.
        woken_.store(false);
        {
            QMutexLocker close(&closeMutex);
            if (closeRequest) {
                QMutexLocker hid(&g_hidMutex);
                if (closeGeneration == g_openGeneration.load())
                    closeLocked();
                closeRequest = false;
                continue;
            }
        }
        quint64 writerTurns = 0;
        {
            std::unique_lock<std::mutex> lock(g_writerMutex);
            g_writerChange.wait_for(lock, kWriterTurnMax,
                                    [this] { return g_hidWritersWaiting == 0 || stopFlag.load(); });
            writerTurns = g_hidWriterTurns;
        }

        unsigned char report[hidlink::kInputReportLength] = {};
        int n = 0;
        bool idle = false;
        hid_device* dev = nullptr;
        quint64 readGeneration = 0;
        quint64 requests = 0;
        {
            QMutexLocker hid(&g_hidMutex);
            dev = g_hidDevice;
            readGeneration = g_openGeneration.load();
            requests = g_replyRequests;
            // A handle whose reads failed is left alone until it is closed.
            idle = !dev || readGeneration == failedGeneration_;
            if (!idle)
                n = hid_read_timeout(dev, report, sizeof report, timings::kHidReadTimeoutMs);
            if (n < 0)
                failedGeneration_ = readGeneration;
        }
        if (idle) {
            QThread::msleep(timings::kHidIdleMs);
            continue;
        }
        if (n < 0) {
            emit si_readError(dev, readGeneration);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        replies_->written(readGeneration, requests, now);
        if (n == 0 && replies_->mayPause(now, replyTimeout)) {
            if (pauseSeam_)
                pauseSeam_();
            waitQuietly(pause, writerTurns);
        }
        if (n > 0) {
            // The same bytes as the receive path gets, so a reply counts as
            // it completes there.
            replies_->read(report + 1, deliver(report, n), now);
            // A reply usually wakes a command that writes the next frame at
            // once; a short grace lets that write in before the next read,
            // instead of after the read's whole timeout. A full piece is most
            // likely not the end of what the device sends: read on at once.
            if (report[0] < hidlink::kPieceMax)
                waitForWriter();
        }
    }
}

// Holds no lock: a writer that comes meanwhile writes at once and wakes it.
void HidReadThread::waitQuietly(std::chrono::milliseconds pause, quint64 writerTurns) {
    std::unique_lock<std::mutex> lock(g_writerMutex);
    g_writerChange.wait_for(lock, pause, [this, writerTurns] {
        return g_hidWriterTurns != writerTurns || g_hidWritersWaiting > 0 || stopFlag.load() || woken_.load();
    });
}

void HidReadThread::waitForWriter() {
    std::unique_lock<std::mutex> lock(g_writerMutex);
    g_writerChange.wait_for(lock, kWriterGrace,
                            [this] { return g_hidWritersWaiting > 0 || stopFlag.load(); });
}
