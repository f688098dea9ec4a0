/*
 * Logs which function gave up on an exception, or "?" when none is named.
 */
#include "sonarith/internal/boundary.h"

#include "sonarith/rvk_log.h"

namespace sonarith {

void boundaryFailure(const char* function) noexcept {
    rvk_log_printf(1, "[%s] out of memory\n\r", function ? function : "?");
}

}  // namespace sonarith
