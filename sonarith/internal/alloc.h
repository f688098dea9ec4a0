// Zeroed allocation with a failure seam, so tests can reach the paths that
// handle an allocation that fails; and a wipe for memory that held a secret.
#ifndef SONARITH_INTERNAL_ALLOC_H
#define SONARITH_INTERNAL_ALLOC_H

#include <cstddef>

namespace sonarith {

void* zalloc(std::size_t size);

// The next `count` zalloc calls succeed, the one after fails (once). A
// negative count disarms it.
void failAllocationAfter(int count);

// Zeroes memory that held a secret; the compiler may not drop it as a dead store.
void wipe(void* data, std::size_t size);

}  // namespace sonarith

#endif
