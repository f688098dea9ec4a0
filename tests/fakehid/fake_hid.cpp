/*
 * Implements the hidapi C entry points against one process-wide State guarded by a single mutex,
 * so tests can drive a simulated processor without hardware. A write is checked by checkReport and
 * recorded with its thread. For a well-formed report, the frame bytes go to the sink, which is
 * called outside the lock. Device bytes are cut into 64-byte input reports and queued.
 * hid_read_timeout pops them, waiting on a condition variable until data, an unplug or a read
 * failure arrives. Handles stay owned by State, so a closed handle can still be checked and
 * counted. Atomic counters outside the mutex detect overlapping calls.
 */
#include "fakehid/fake_hid.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

// hidapi's opaque device struct. The open flag is cleared by hid_close or reset(), but the object
// stays allocated in State::handles.
struct hid_device_ {
    bool open = true;
};

namespace fakehid {
namespace {

// hid_open needs both IDs to match exactly, while hid_enumerate treats a zero ID as matching any.
constexpr unsigned short kVendor = 0x1F3A;
constexpr unsigned short kProduct = 0x0201;
constexpr size_t kReportBytes = 65;  // report ID and the processor's 64 bytes
// The 64 payload bytes minus the length byte, so one report carries 1..63 frame bytes, both in
// writes and in the input reports built by deviceBytes.
constexpr size_t kPieceMax = 63;

// Every field is read and written only under mutex; the overlap counters live outside it on
// purpose.
struct State {
    std::mutex mutex;
    std::condition_variable input;
    bool plugged = true;
    bool failReads = false;
    // Copied out under the lock and called after it is released, so the sink may call back into
    // the fake.
    std::function<void(const uint8_t*, int)> sink;
    // Cleared after its first true answer, so it unplugs at most once per setting.
    std::function<bool(const Bytes&)> cut;
    // 64-byte input reports without a report ID, handed out first in, first out.
    std::deque<Bytes> inputs;
    std::vector<Report> writes;
    std::vector<std::string> faults;
    std::vector<std::unique_ptr<hid_device>> handles;  // kept so a stale handle stays readable
    // One entry per successful close, in order.
    std::vector<std::thread::id> closeThreads;
    int opens = 0;
    int closes = 0;
    int closedUses = 0;
    int readCalls = 0;
    int enumerations = 0;
};

// A function-local static, built on first use by any caller.
State& state() {
    static State s;
    return s;
}

// Atomic rather than under the mutex, so a reader that is waiting on the condition variable still
// counts as inside, because that wait releases the mutex.
std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_opening{0};
std::atomic<int> g_enumerating{0};

// Counts a call that runs while another one is inside the fake.
class CallGuard {
public:
    // fetch_add returns the old value. For example, a reader waiting in hid_read_timeout holds
    // g_inside at 1, so a write that arrives then sees 1 and counts an overlap.
    CallGuard() {
        if (g_inside.fetch_add(1) > 0)
            g_overlaps.fetch_add(1);
    }
    ~CallGuard() { g_inside.fetch_sub(1); }
};

// An enumeration and an hid_open at once: both set hidapi's global error.
// Other calls may run during an enumeration, which holds no handle.
class EnumerationGuard {
public:
    // Bumps its own kind's counter and counts an overlap if the other kind is running. Only
    // hid_open and hid_enumerate use it, and hid_enumerate takes no CallGuard, so an enumeration
    // never overlaps a read or write.
    explicit EnumerationGuard(bool open) : mine_(open ? g_opening : g_enumerating) {
        mine_.fetch_add(1);
        if ((open ? g_enumerating : g_opening).load() > 0)
            g_overlaps.fetch_add(1);
    }
    ~EnumerationGuard() { mine_.fetch_sub(1); }

private:
    std::atomic<int>& mine_;
};

// Returns empty text for a well-formed report, otherwise the first fault found, checked as size,
// then ID, then length byte, then padding. For example, 65 bytes with L = 3 need bytes 5..64 to be
// zero; a 9 at byte 64 gives "padding byte 64 not zero".
std::string checkReport(const unsigned char* data, size_t length) {
    if (length != kReportBytes)
        return "report of " + std::to_string(length) + " bytes";
    if (data[0] != 0)
        return "report ID " + std::to_string(data[0]);
    size_t piece = data[1];
    if (piece < 1 || piece > kPieceMax)
        return "length byte " + std::to_string(piece);
    // Padding starts after the report ID, the length byte and the L frame bytes.
    for (size_t i = 2 + piece; i < length; ++i)
        if (data[i] != 0)
            return "padding byte " + std::to_string(i) + " not zero";
    return std::string();
}

}  // namespace

// Handles are kept but marked closed, so a handle still held by the code under test counts as a
// closed use on its next call, and openHandles() gives 0. g_inside and the open and enumerate
// counters are left alone, because they track calls in flight.
void reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.plugged = true;
    s.failReads = false;
    s.sink = nullptr;
    s.cut = nullptr;
    s.inputs.clear();
    s.writes.clear();
    s.faults.clear();
    for (auto& h : s.handles)
        h->open = false;
    s.closeThreads.clear();
    s.opens = s.closes = s.closedUses = s.readCalls = s.enumerations = 0;
    g_overlaps.store(0);
}

void setReportSink(std::function<void(const uint8_t*, int)> sink) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

// For example, 130 bytes queue three reports with L = 63, 63 and 4, each zero-padded to 64. A
// length of zero or less queues nothing.
void deviceBytes(const uint8_t* data, int length) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (int pos = 0; pos < length; pos += static_cast<int>(kPieceMax)) {
            int n = std::min(length - pos, static_cast<int>(kPieceMax));
            Bytes report(64, 0);
            report[0] = static_cast<uint8_t>(n);
            std::memcpy(report.data() + 1, data + pos, static_cast<size_t>(n));
            s.inputs.push_back(std::move(report));
        }
    }
    // Notified after the lock is released, so woken readers can take the mutex at once.
    s.input.notify_all();
}

// A shorter input is padded with zeros and a longer one is cut to 64. The length byte is not
// checked.
void inputReport(const Bytes& report64) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Bytes report(64, 0);
        std::copy_n(report64.begin(), std::min<size_t>(report64.size(), 64), report.begin());
        s.inputs.push_back(std::move(report));
    }
    s.input.notify_all();
}

void plug() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.plugged = true;
}

// Queued input is dropped, and waiting readers wake and return -1.
void unplug() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.plugged = false;
        s.inputs.clear();
    }
    s.input.notify_all();
}

void unplugAt(std::function<bool(const Bytes& piece)> cut) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cut = std::move(cut);
}

bool plugged() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.plugged;
}

// Wakes readers already waiting, so they return -1 without waiting out their timeout.
void failReads(bool fail) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.failReads = fail;
    }
    s.input.notify_all();
}

std::vector<Report> writes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.writes;
}

void clearWrites() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.writes.clear();
}

std::vector<std::string> faults() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.faults;
}

int overlaps() {
    return g_overlaps.load();
}

int closedHandleUses() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.closedUses;
}

int opens() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.opens;
}

int closes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.closes;
}

int readCalls() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.readCalls;
}

int enumerations() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.enumerations;
}

std::vector<std::thread::id> closeThreads() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.closeThreads;
}

// Handles are never removed, so this counts the open flags over every hid_open since the process
// started.
int openHandles() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(
        std::count_if(s.handles.begin(), s.handles.end(), [](auto& h) { return h->open; }));
}

}  // namespace fakehid

using fakehid::state;

extern "C" {

int hid_init(void) {
    return 0;
}
int hid_exit(void) {
    return 0;
}

// The serial number is ignored. Both guards are built before the mutex is taken, so they still see
// calls already inside. The returned handle stays owned by State.
hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* /*serial_number*/) {
    fakehid::CallGuard guard;
    fakehid::EnumerationGuard opening(true);
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.plugged || vendor_id != fakehid::kVendor || product_id != fakehid::kProduct)
        return nullptr;
    s.handles.push_back(std::make_unique<hid_device>());
    ++s.opens;
    return s.handles.back().get();
}

// Zero IDs match any, as in hidapi.
hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    // Every call is counted, even one that lists nothing. The single node comes from calloc, so
    // next and the other unset fields are zero. It is released by hid_free_enumeration with free,
    // matching calloc and strdup.
    fakehid::EnumerationGuard enumerating(false);
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.enumerations;
    if (!s.plugged || (vendor_id && vendor_id != fakehid::kVendor) ||
        (product_id && product_id != fakehid::kProduct))
        return nullptr;
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    info->path = strdup("/dev/hidraw0");
    info->vendor_id = fakehid::kVendor;
    info->product_id = fakehid::kProduct;
    info->interface_number = 0;
    return info;
}

void hid_free_enumeration(hid_device_info* devs) {
    // Walks the list, freeing each path and node. A null list does nothing.
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs);
        devs = next;
    }
}

void hid_close(hid_device* dev) {
    fakehid::CallGuard guard;
    // A null handle is neither counted nor recorded. A second close counts as a closed use and
    // leaves closes unchanged.
    if (!dev)
        return;
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!dev->open) {
        ++s.closedUses;
        return;
    }
    dev->open = false;
    ++s.closes;
    s.closeThreads.push_back(std::this_thread::get_id());
}

// Steps run in order: closed handle, then the cut check, then the plugged check, then recording,
// then the format check, then the sink. A write that fails while unplugged is not recorded. A
// faulty report is recorded and reported as fully written, but it never reaches the sink.
int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    fakehid::CallGuard guard;
    auto& s = state();
    std::function<void(const uint8_t*, int)> sink;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!dev || !dev->open) {
            ++s.closedUses;
            return -1;
        }
        // cut sees [L][bytes...] without the report ID, and only while plugged. length > 1 keeps
        // that piece non-empty.
        if (s.plugged && s.cut && length > 1 && s.cut(fakehid::Bytes(data + 1, data + length))) {
            s.cut = nullptr;
            s.plugged = false;
            s.inputs.clear();
            s.input.notify_all();
        }
        if (!s.plugged)
            return -1;
        s.writes.push_back({fakehid::Bytes(data, data + length), std::this_thread::get_id()});
        std::string fault = fakehid::checkReport(data, length);
        if (!fault.empty()) {
            s.faults.push_back(fault);
            return static_cast<int>(length);
        }
        // Copied so that setReportSink on another thread cannot replace the function while it
        // runs.
        sink = s.sink;
    }
    // Outside the lock: the processor may answer at once, on this thread.
    if (sink)
        sink(data + 2, data[1]);
    return static_cast<int>(length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    fakehid::CallGuard guard;
    auto& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Counted before the wait; the wait releases the mutex, so a test can poll readCalls() to see
    // that a read has started.
    ++s.readCalls;
    if (!dev || !dev->open) {
        ++s.closedUses;
        return -1;
    }
    auto ready = [&] { return !s.plugged || s.failReads || !s.inputs.empty(); };
    // A negative timeout waits without limit, and zero or more waits at most that many
    // milliseconds.
    if (milliseconds < 0)
        s.input.wait(lock, ready);
    else
        s.input.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    // An unplug or failReads wins over queued input, so both give -1 even when reports are
    // waiting.
    if (!s.plugged || s.failReads)
        return -1;
    if (s.inputs.empty())
        return 0;
    fakehid::Bytes report = std::move(s.inputs.front());
    s.inputs.pop_front();
    // No report ID is put in front, unlike writes. A buffer shorter than 64 gets a cut report, and
    // the rest is lost.
    size_t n = std::min(length, report.size());
    std::memcpy(data, report.data(), n);
    return static_cast<int>(n);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length) {
    return hid_read_timeout(dev, data, length, -1);
}

// The plugged state is checked first, then a closed handle. A null handle while plugged gives
// "Success". Returns static literals that are never freed.
const wchar_t* hid_error(hid_device* dev) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.plugged)
        return L"No such device";
    if (dev && !dev->open)
        return L"Bad file descriptor";
    return L"Success";
}

}  // extern "C"
