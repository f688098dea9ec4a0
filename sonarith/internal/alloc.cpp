/*
 * Zeroed allocation and reallocation behind a shared countdown that can make one chosen call fail,
 * plus a byte-by-byte wipe.
 */
#include "sonarith/internal/alloc.h"

#include <atomic>
#include <cstdlib>

namespace sonarith {

namespace {

std::atomic<int> g_failAfter{-1};

// True when the seam makes this allocation fail.
bool seamFails() {
    // Each call takes one from the count. After failAllocationAfter(2), two calls succeed; the
    // third sees 0, fails and leaves -1, which disarms the countdown.
    int left = g_failAfter.load();
    while (left >= 0) {
        if (g_failAfter.compare_exchange_weak(left, left - 1))
            return left == 0;
    }
    return false;
}

}  // namespace

void* zalloc(std::size_t size) {
    // A size of 0 is raised to 1.
    return seamFails() ? nullptr : std::calloc(1, size ? size : 1);
}

void* zrealloc(void* block, std::size_t size) {
    return seamFails() ? nullptr : std::realloc(block, size ? size : 1);
}

void failAllocationAfter(int count) {
    g_failAfter.store(count);
}

}  // namespace sonarith

namespace sonarith {

void wipe(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

}  // namespace sonarith
