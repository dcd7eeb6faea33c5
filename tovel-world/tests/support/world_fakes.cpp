#include "world_fakes.h"
