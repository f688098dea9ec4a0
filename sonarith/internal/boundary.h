// The C boundary. An extern "C" function whose body can throw (a text or a
// list that cannot grow throws std::bad_alloc) is written as a function-try-
// block ending in SONARITH_C_CATCH(failure): the exception is logged and the
// caller gets the failure result (-1, or null for a pointer) instead.
#ifndef SONARITH_INTERNAL_BOUNDARY_H
#define SONARITH_INTERNAL_BOUNDARY_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

namespace sonarith {

// Logs that function gave up on an exception; never throws.
void boundaryFailure(const char* function) noexcept;

}  // namespace sonarith

#define SONARITH_C_CATCH(failure)            \
    catch (...) {                            \
        sonarith::boundaryFailure(__func__); \
        return failure;                      \
    }

#define SONARITH_C_CATCH_VOID                \
    catch (...) {                            \
        sonarith::boundaryFailure(__func__); \
    }

#endif
