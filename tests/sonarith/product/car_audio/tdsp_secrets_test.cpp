// The lock password and the Wi-Fi password pass through the library's
// buffers; once their commands completed no copy of either is left there.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sonarith/flow_runtime.h"
#include "sonarith/internal/msgCom_priv.h"
#include "sonarith/internal/msgCore_areas.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "tdsp_fixture.h"

namespace {

constexpr char kLockPassword[] = "q7x9k2";
constexpr char kWifiPassword[] = "wifi-secret-77";

struct Area {
    std::string name;
    const uint8_t* data;
    size_t size;
};

// Reads memory the library owns, or a stack that is no longer in use.
__attribute__((no_sanitize("address", "thread"))) bool contains(const Area& area, const char* secret) {
    size_t n = std::strlen(secret);
    for (size_t at = 0; at + n <= area.size; ++at) {
        size_t k = 0;
        while (k < n && area.data[at + k] == static_cast<uint8_t>(secret[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::vector<Area> libraryAreas() {
    std::vector<Area> areas;
    tMsgCom* link = flow_runtime_get_comIns(tdsp_state.flow);
    areas.push_back({"command frame", link->commandFrame, sizeof link->commandFrame});
    areas.push_back({"no-wait frame", link->noWaitFrame, sizeof link->noWaitFrame});
    areas.push_back({"reply store", link->reply.payload, sizeof link->reply.payload});
    areas.push_back({"report frame", link->reportFrame, sizeof link->reportFrame});
    tMsgCoreArea core[8];
    int n = msgCore_areas(link->core, core, 8);
    for (int i = 0; i < n; ++i)
        areas.push_back({core[i].name, core[i].data, static_cast<size_t>(core[i].size)});
    areas.push_back({"product state", reinterpret_cast<const uint8_t*>(&tdsp_state), sizeof tdsp_state});
    return areas;
}

// Runs `work` on a thread whose stack the test owns, so that the stack can be
// scanned after the thread ended.
class OwnStack {
public:
    static constexpr size_t kSize = 1 << 20;
    OwnStack() {
        void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        memory_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~OwnStack() {
        if (memory_)
            munmap(memory_, kSize);
    }
    bool run(std::function<void()> work) {
        if (!memory_)
            return false;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, memory_, kSize);
        pthread_t thread;
        work_ = std::move(work);
        bool ok = pthread_create(&thread, &attr, &OwnStack::entry, this) == 0;
        pthread_attr_destroy(&attr);
        if (ok)
            pthread_join(thread, nullptr);
        return ok;
    }
    Area area() const { return {"stack of the calling thread", memory_, kSize}; }

private:
    static void* entry(void* self) {
        static_cast<OwnStack*>(self)->work_();
        return nullptr;
    }
    uint8_t* memory_ = nullptr;
    std::function<void()> work_;
};

class Secrets : public TdspFixture {};

TEST_F(Secrets, NoCopyStaysBehindAfterLockUnlockAndWifiJoin) {
    openModel("QVB540", true, 5000);  // generous: a busy machine must not time a command out
    int lock = -1, unlock = -1, readBack = -1, wifi = -1, lockedFlag = -1;
    auto sequence = [&](const char* lockPassword, const char* wifiPassword) {
        lock = tdsp_encryption_set(lockPassword, 1);
        readBack = dev_sys_get_encyption();  // the reply carries the password back
        tdsp_encryption_get(&lockedFlag);
        unlock = tdsp_encryption_set(lockPassword, 0);
        wifi = tdsp_set_wifiap("HomeNet", wifiPassword);
    };
    // Once with other passwords first: the dynamic linker resolves each
    // function on its first call and saves the vector registers on the
    // stack as it does; that is none of the library's buffers.
    std::thread warmUp([&] { sequence("a1b2c3", "warm-up-pass"); });
    warmUp.join();
    OwnStack stack;
    ASSERT_TRUE(stack.run([&] { sequence(kLockPassword, kWifiPassword); }));
    EXPECT_EQ(lock, 0);
    EXPECT_EQ(readBack, 0);
    EXPECT_EQ(lockedFlag, 1);
    EXPECT_EQ(unlock, 0);
    EXPECT_EQ(wifi, 0);
    // The processor did get them.
    EXPECT_EQ(car->state().wifiPassword, kWifiPassword);
    EXPECT_EQ(car->state().encrypt, 0);

    car->processor().waitIdle();
    std::vector<Area> areas = libraryAreas();
    areas.push_back(stack.area());
    for (const Area& area : areas) {
        SCOPED_TRACE(area.name);
        EXPECT_FALSE(contains(area, kLockPassword));
        EXPECT_FALSE(contains(area, kWifiPassword));
    }
}

}  // namespace
