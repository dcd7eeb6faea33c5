#pragma once
// The snow's frame (kind 11) and the bird's draw answer (kind 20). The snow steps on a
// snowy field, or wherever its settings say it always snows; the bird is drawn from its
// model at its placement. Both states are built by their kinds' builders; the snow's own
// particle step is reached through `SnowStep`.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/items.h"

namespace tovel::systems {

struct SnowParticle {
  ps2f::Vec4 position;
};
struct SnowState {
  std::uint32_t field_type = 0, selector = 0;
  // The first setting's mode word: 2 snows whatever the weather.
  std::vector<std::uint32_t> modes;
  std::vector<SnowParticle> particles;
  std::uint8_t warmed = 0;
  std::array<std::uint32_t, 2> reserved{};
};

// One step of the flakes with a spawn mode (3 each frame, 0 while warming up).
class SnowStep {
 public:
  virtual void step(SnowState& s, std::uint8_t spawn_mode, const AmbientContext& view, Rng& rng) = 0;

 protected:
  ~SnowStep() = default;
};

// Frame kind 0 steps a snowing field's flakes once; the first frame of kind 1 warms them
// up with ten steps. Each step asks for every flake (code 9, kind 11).
void snow_update(SnowState& s, std::uint8_t frame_kind, FrameContext& frame, const AmbientContext& view,
                 SnowStep& step);

struct BirdState {
  std::shared_ptr<const desktop::QrsFile> model;
  std::vector<std::uint32_t> nodes;
  ps2f::Mat4 placement = ps2f::Mat4::identity();
};
// The bird's model at its placement; none without a model.
std::optional<DrawEntry> bird_query(const BirdState& s);

}  // namespace tovel::systems
