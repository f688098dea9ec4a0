// The product API's state block and the values beside it, and the lookups
// every file of the product API makes in them: the layer below all of them.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "sonarith/errcode.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/msgCom.h"

tTdspState tdsp_state;
std::mutex tdsp_settings_mutex;
std::atomic<int> tdsp_progress_phase{0};
std::atomic<int> tdsp_sync_percent{0};
std::atomic<int> tdsp_download_percent{0};
std::atomic<int> tdsp_link_activity{0};
std::atomic<int> tdsp_ota_running{0};
std::atomic<tDevReportFn> tdsp_report_cb{nullptr};
std::atomic<int> tdsp_udisk_state{0};
char tdsp_scene_header[TDSP_SCENE_HEADER_SIZE];
char tdsp_input_gain_names[TDSP_INPUT_GAIN_NAMES][TDSP_NAME_SLOT];
int tdsp_input_gain_count;

namespace {

// Entries that run, and whether an open or close waits for them or runs.
std::mutex g_entryMutex;
std::condition_variable g_entryChange;
int g_entries = 0;
bool g_exclusive = false;
thread_local bool t_exclusiveOwner = false;
// Counted entries this thread holds: 0 or 1, nested ones pass through.
thread_local int t_entryDepth = 0;

// A lock that serves its waiters in the order they asked: one that lets go
// and asks again queues behind a thread already waiting, so a long operation
// cannot take step after step while another call waits for its turn.
class TurnLock {
public:
    void lock() {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t ticket = next_++;
        if (ticket == serving_)
            return;
        ++waiting_;
        turn_.wait(lock, [&] { return serving_ == ticket; });
        --waiting_;
    }
    void unlock() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++serving_;
        if (waiting_ == 0)
            return;
        lock.unlock();
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t next_ = 0;
    uint64_t serving_ = 0;
    int waiting_ = 0;
};

TurnLock g_stepLock;
TurnLock g_recordLock;
// How often this thread holds each lock; RecordsReleased sets the record
// lock's count aside.
thread_local int t_stepDepth = 0;
thread_local int t_recordDepth = 0;
thread_local int t_receiveDepth = 0;

}  // namespace

namespace tdsp {

StepLock::StepLock() {
    if (t_stepDepth++ == 0)
        g_stepLock.lock();
}

StepLock::~StepLock() {
    if (--t_stepDepth == 0)
        g_stepLock.unlock();
}

RecordLock::RecordLock() {
    if (t_recordDepth++ == 0)
        g_recordLock.lock();
}

RecordLock::~RecordLock() {
    if (--t_recordDepth == 0)
        g_recordLock.unlock();
}

RecordsReleased::RecordsReleased() : depth_(t_recordDepth) {
    if (depth_ == 0)
        return;
    t_recordDepth = 0;
    g_recordLock.unlock();
}

RecordsReleased::~RecordsReleased() {
    if (depth_ == 0)
        return;
    g_recordLock.lock();
    t_recordDepth = depth_;
}

ReceivePath::ReceivePath() {
    ++t_receiveDepth;
}

ReceivePath::~ReceivePath() {
    --t_receiveDepth;
}

bool onReceivePath() {
    return t_receiveDepth > 0;
}

int refusedOnReceivePath(const char* call) {
    rvk_log_printf(
        1, "%s refused on the receive path: it would wait for a reply only this thread delivers\n\r", call);
    return ERR_NOT_ALLOWED;
}

Entry::Entry() {
    // Inside an entry of its own, a thread's entry holds: the state cannot be
    // replaced before the outer one ends, and a lookup half-way through a call
    // must not fail because a close began waiting meanwhile.
    if (t_exclusiveOwner || t_entryDepth > 0) {
        ok_ = true;
        return;
    }
    std::lock_guard<std::mutex> lock(g_entryMutex);
    if (g_exclusive)
        return;
    ++g_entries;
    ++t_entryDepth;
    ok_ = counted_ = true;
}

Entry::~Entry() {
    if (!counted_)
        return;
    --t_entryDepth;
    std::lock_guard<std::mutex> lock(g_entryMutex);
    if (--g_entries == 0)
        g_entryChange.notify_all();
}

Exclusive::Exclusive() {
    if (t_exclusiveOwner)
        return;
    {
        std::unique_lock<std::mutex> lock(g_entryMutex);
        g_entryChange.wait(lock, [] { return !g_exclusive; });
        g_exclusive = true;
    }
    owner_ = t_exclusiveOwner = true;
    // No entry starts any more; the state may be read. A command waiting for
    // its reply gives up now instead of at its timeout.
    if (tdsp_state.flow)
        msgCom_cancel(flow_runtime_get_comIns(tdsp_state.flow));
    std::unique_lock<std::mutex> lock(g_entryMutex);
    g_entryChange.wait(lock, [] { return g_entries == 0; });
}

Exclusive::~Exclusive() {
    if (!owner_)
        return;
    t_exclusiveOwner = false;
    std::lock_guard<std::mutex> lock(g_entryMutex);
    g_exclusive = false;
    g_entryChange.notify_all();
}

}  // namespace tdsp

extern "C" {

const tXoverDefault* tdsp_xover_default(int position, int band) {
    tdsp::Entry entry;
    const tProductDef* p = entry.ok() ? tdsp_state.product : nullptr;
    if (!p || !p->xover_defaults || position < 0 || position > 8 || band < 0 || band > 6)
        return nullptr;
    return &p->xover_defaults[(position + 1) / 2 * 7 + band];
}

tFlowNode* tdsp_find_node(const char* name) {
    tdsp::Entry entry;
    if (!entry.ok() || tdsp_state.node_count == 0 || !name)
        return nullptr;
    for (int i = 0; i < tdsp_state.node_count; ++i)
        if (std::strcmp(tdsp_state.nodes[i]->name, name) == 0)
            return tdsp_state.nodes[i];
    rvk_log_printf(1, "not find node:%s\n\r", name);
    return nullptr;
}

int tdsp_node_filter(tFlowNodeInfo* info) {
    if (!info)
        return 0;
    switch (info->type) {
    case NODE_INPUT:
    case NODE_OUTPUT:
    case NODE_CPU:
    case NODE_NOISEGATE:
    case NODE_MIXER:
    case NODE_PEAK_LEVEL:
    case NODE_LIMITER:
        return 0;
    default:
        break;
    }
    for (int i = 0; i < tdsp_input_gain_count; ++i)
        if (info->name && std::strcmp(info->name, tdsp_input_gain_names[i]) == 0)
            return 0;
    return 1;
}

}  // extern "C"
