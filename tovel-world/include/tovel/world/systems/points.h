#pragma once
// Two ambient kinds' services: the effect points (kind 29), nineteen marker points where
// one effect plays with its own timing and variant, and the action groups of kind 1; and
// the switch of a pose to a named clip.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/mod.h"

namespace tovel::chara {
struct Pose;
}

namespace tovel::systems {

struct EffectTiming {
  std::int32_t delay = 0;  // 30 to 129
  std::int32_t count = 0;  // 1 to 15
  std::int16_t variant = 0;
};
struct EffectPoints {
  std::int32_t tag = 0;
  std::array<ps2f::Vec4, 19> points{};
  std::array<EffectTiming, 19> timings{};
  std::int32_t variants = 1;
};

// The points of the area model's "DMY_omnpoint01" to "DMY_omnpoint19", timed with 57
// draws of the context's generator; `word` is "EFF_se1_1ef1"'s marker word, none when the
// model has none (the build's error).
Built<EffectPoints> build_effect_points(const desktop::QrsFile& model, std::optional<std::uint16_t> word, Rng& rng);

// The values of group k's objects within their radius of (x, y), each stepping its clip.
std::vector<std::uint64_t> activate_action_group(AnimatedObjects& objects, std::uint8_t group, std::uint32_t x,
                                                 std::uint32_t y, std::uint8_t sqrt_sel);

// The pose put on the named clip from its start, keeping its speed; false when the file
// has no such clip.
bool set_pose_clip(chara::Pose& pose, const desktop::QrsFile& file, std::string_view clip);

}  // namespace tovel::systems
