// The benchmark binary's one replaced operator new, which counts its allocations.
#include "alloc_count_new.h"
