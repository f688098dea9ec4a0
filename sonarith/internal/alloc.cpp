#include "sonarith/internal/alloc.h"

#include <atomic>
#include <cstdlib>

namespace sonarith {

namespace {
std::atomic<int> g_failAfter{-1};
}

void* zalloc(std::size_t size) {
    int left = g_failAfter.load();
    while (left >= 0) {
        if (g_failAfter.compare_exchange_weak(left, left - 1))
            return left == 0 ? nullptr : std::calloc(1, size ? size : 1);
    }
    return std::calloc(1, size ? size : 1);
}

void failAllocationAfter(int count) { g_failAfter.store(count); }

}  // namespace sonarith

namespace sonarith {

void wipe(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

}  // namespace sonarith
