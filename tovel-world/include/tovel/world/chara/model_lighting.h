#pragma once
// Parts lit where they stand by the area's lights: the three strongest by priority and
// the ambient colour, as world combat lights every model it draws.
#include <array>

#include "tovel/world/chara/body.h"

namespace tovel::chara {

// The lights' mode byte is the set's `mode`; the part's lit byte is the light source's
// flag byte, so a lit part's sun keeps at least its 0.3 where the keyed intensity fades.
class AreaLighting final : public PartLighting {
 public:
  std::optional<LightingResult> light(const LightSet& lights, std::uint8_t lit, const ps2f::Mat4& world) override;
};

// A lighting result as the renderer's 21 floats: the three directions, the three
// colours, then the ambient's red, green and blue.
std::array<float, 21> renderer_lights(const LightingResult& lighting);

}  // namespace tovel::chara
