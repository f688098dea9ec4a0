// Replaces the global operator new of the one test program that includes it,
// so a test can make the next C++ allocation of its own thread throw
// std::bad_alloc and see what leaves a C function then. Include it in one file
// of a test program only.
#ifndef TESTS_SONARITH_FAILING_NEW_H
#define TESTS_SONARITH_FAILING_NEW_H

#include <cstdlib>
#include <new>

namespace testnew {

// Allocations of this thread left before one fails; negative: none fails.
inline thread_local int t_failAfter = -1;

// Arms the failure for one scope: the next `count` allocations of this thread
// succeed, the one after throws.
class FailNewAfter {
public:
    explicit FailNewAfter(int count) { t_failAfter = count; }
    ~FailNewAfter() { t_failAfter = -1; }
    FailNewAfter(const FailNewAfter&) = delete;
    FailNewAfter& operator=(const FailNewAfter&) = delete;
};

}  // namespace testnew

// GCC pairs the replaced new with its own idea of delete; both here are
// malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (testnew::t_failAfter == 0) {
        testnew::t_failAfter = -1;
        throw std::bad_alloc();
    }
    if (testnew::t_failAfter > 0)
        --testnew::t_failAfter;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
