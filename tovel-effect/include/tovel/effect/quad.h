#pragma once
// A sprite cell made ready for the GS, turned into one draw batch of the 2-D toolkit:
// its GS TEST and ALPHA words decoded into the batch's alpha test, depth test and blend,
// the texture option's primitive bits into the batch's texture, fog and shading.
#include <string_view>

#include "tovel/effect/draw.h"
#include "tovel/gs/frame.h"

namespace tovel::effect {

gs::GsBatch quad_to_gs_item(const SpriteQuad& quad, std::string_view file_name);

}  // namespace tovel::effect
