#pragma once
// The statics objects' draw passes (kind 0): each pass asks for the records of one type,
// a range of indexes or every record to be drawn, the records set apart only while the
// view is within their radius.
#include <cstdint>

#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct AmbientContext;

// Operations 3 to 6; the others ask for nothing.
void statics_step(const StaticsObjects& s, const UpdateMessage& m, FrameContext& frame, const AmbientContext& view);

}  // namespace tovel::systems
