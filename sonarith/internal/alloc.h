// Zeroed allocation with a failure seam, so tests can reach the paths that
// handle an allocation that fails.
#ifndef SONARITH_INTERNAL_ALLOC_H
#define SONARITH_INTERNAL_ALLOC_H

#include <cstddef>

namespace sonarith {

void* zalloc(std::size_t size);

// The next `count` zalloc calls succeed, the one after fails (once). A
// negative count disarms it.
void failAllocationAfter(int count);

}  // namespace sonarith

#endif
