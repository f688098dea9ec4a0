// One allocation rule for everything a C caller can hold: zeroed memory from
// zalloc, released with std::free. Records with C++ members (atomics, mutexes)
// are built in that memory by create and taken down by destroy. Every path
// goes through the failure seam, so tests reach the paths that handle an
// allocation that fails. C++ temporaries (texts, lists) use the standard
// allocator; when it fails the exception ends at the C boundary (boundary.h).
// And a wipe for memory that held a secret.
#ifndef SONARITH_INTERNAL_ALLOC_H
#define SONARITH_INTERNAL_ALLOC_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace sonarith {

void* zalloc(std::size_t size);
// realloc through the same seam: null (the block kept) when it fails.
void* zrealloc(void* block, std::size_t size);

// The next `count` zalloc or zrealloc calls succeed, the one after fails
// (once). A negative count disarms it.
void failAllocationAfter(int count);

// A zeroed T built in place, or null when the memory is not there. T's
// constructor must not throw.
template <typename T, typename... Args>
T* create(Args&&... args) noexcept {
    void* memory = zalloc(sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void destroy(T* object) noexcept {
    if (!object)
        return;
    object->~T();
    std::free(object);
}

// Zeroes memory that held a secret; the compiler may not drop it as a dead store.
void wipe(void* data, std::size_t size);

// Wipes size bytes at data when the scope ends, whichever way it is left.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size) : data_(data), size_(size) {}
    ~WipeOnExit() { wipe(data_, size_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* data_;
    std::size_t size_;
};

}  // namespace sonarith

#endif
