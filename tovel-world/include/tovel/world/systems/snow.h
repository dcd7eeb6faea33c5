#pragma once
// The snow's frame (kind 11) and the bird's draw answer (kind 20). The snow steps on a
// snowy field, or wherever its settings say it always snows; the bird is drawn from its
// model at its placement. Both states are built by their kinds' builders; the snow's own
// particle step is reached through `SnowStep`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/items.h"

namespace tovel::systems {

// Kind 11's descriptor: four flake effects with a count for light and for heavy snow,
// or, with no names, embers and their count.
struct SnowParams {
  std::array<std::string, 4> names;
  std::uint32_t light = 0, heavy = 0;
  bool embers = false;
  std::uint32_t count = 0;
};

// Particle kinds.
inline constexpr std::int32_t kLightSnow = 0, kHeavySnow = 1, kEmber = 2;
// The particles fill a box 2600 wide and deep around the view.
inline constexpr float kSnowHalfBox = 1300.0f;

struct SnowParticle {
  ps2f::Vec4 position;
  // Drift x, drift y, fall z, then 1.0.
  ps2f::Vec4 velocity{0, 0, 0, ps2f::kOne};
  std::string_view name;
  ps2f::Vec4 drawn{0, 0, 0, ps2f::kOne};
  std::uint32_t scale_x = ps2f::kOne, scale_y = ps2f::kOne;
  // The third scale, which an ember fades with.
  std::uint32_t scale_z = ps2f::kOne;
  std::uint8_t shown = 0;
  std::int32_t kind = kLightSnow;
  std::int32_t life = 0, drift_timer = 0;
  std::uint32_t range = 0, rise = 0;  // f32
};
struct SnowState {
  std::uint32_t field_type = 0, selector = 0;
  // The first setting's mode word: 2 snows whatever the weather (the embers).
  std::vector<std::uint32_t> modes;
  std::vector<SnowParticle> particles;
  std::uint8_t warmed = 0;
  std::array<std::uint32_t, 2> reserved{};
  // The effect group every particle draws from, the field's ground kind and the frame's
  // requests, one a particle.
  std::string group = "field_eff";
  std::uint32_t ground = 0;
  std::vector<EffectDraw> requests;
};

// The two lists of effect groups by field type: for fields on ground 2, and for the rest.
struct SnowGroups {
  std::array<std::string, 11> ground_two, other;
};
// The group for a field: its type's entry of the matching list, or "field_eff" past the
// lists or for an empty entry.
std::string snow_group(const SnowGroups* groups, std::uint32_t field_type, std::uint32_t ground);

// The system as the build makes it: none of the particles when a flake descriptor meets a
// field without snow. Particles are placed around the field's first two values on
// `ground`, drawing from `rng` in particle order. The flakes' names point into `p`, which
// the static descriptor lists keep for the program's life.
SnowState snow_build(const SnowParams& p, const FieldValues& field, const SnowGroups* groups,
                     const GroundSource& ground, Rng& rng);
// Steps every particle once and makes the frame's requests, their length field by the
// request mode (3 gives 20, 2 gives 65526, any other 0).
void snow_step_all(SnowState& s, std::uint8_t mode, const AmbientContext& view, Rng& rng);

// One step of the flakes with a spawn mode (3 each frame, 0 while warming up).
class SnowStep {
 public:
  virtual void step(SnowState& s, std::uint8_t spawn_mode, const AmbientContext& view, Rng& rng) = 0;

 protected:
  ~SnowStep() = default;
};

// The step the kind's update runs in play.
class SnowParticles final : public SnowStep {
 public:
  void step(SnowState& s, std::uint8_t spawn_mode, const AmbientContext& view, Rng& rng) override {
    snow_step_all(s, spawn_mode, view, rng);
  }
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
