// The product state moved to sonarith/internal/tdsp_state.h; this path stays
// for the tests written against it. Not a public header.
#include "sonarith/internal/tdsp_state.h"
