#pragma once
// The town's chimney smoke each frame: the emitters laid out on the first frame when the
// town defers them, each stepped, and those ahead of the camera and near the player asked
// to be drawn.
#include <cstdint>
#include <vector>

#include "tovel/data/rng.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/systems/mod.h"

namespace tovel::world {

// How the emitters are laid out and how one rises. The console's own steps are not known
// yet; `NoSmokeEmitters` places none and steps nothing.
class SmokeEmitterSteps {
 public:
  virtual std::vector<SmokeEmitter> layout(std::uint32_t count, std::uint16_t variant, Rng& rng) = 0;
  virtual void step(SmokeEmitter& emitter, Rng* rng) = 0;

 protected:
  ~SmokeEmitterSteps() = default;
};
class NoSmokeEmitters final : public SmokeEmitterSteps {
 public:
  std::vector<SmokeEmitter> layout(std::uint32_t, std::uint16_t, Rng&) override { return {}; }
  void step(SmokeEmitter&, Rng*) override {}
};

// Where the player stands and the point the camera looks at.
struct SmokeView {
  ps2f::Vec4 player, look;
};

// Frame kind 1 lays the deferred emitters out once; frame kind 0 steps them and asks for
// the visible ones (draw code 9, the emitter's index, kind 5).
void town_smoke_update(SmokeSystem& s, std::uint8_t frame_kind, systems::FrameContext& frame, const SmokeView& view,
                       SmokeEmitterSteps& steps);

}  // namespace tovel::world
