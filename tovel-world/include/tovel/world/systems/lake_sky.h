#pragma once
// The lake sky (kind 25): a set of sky models, picked by the field's weather, standing
// over the field's lake at a scale by the lake's size and playing their animation.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The model names (at most five lists), the animation's name around the weather's number
// and each list's draw layer.
struct LakeSkyParams {
  std::vector<std::string> names;
  std::string prefix, suffix;
  std::array<std::int16_t, 5> layers{};
};
// Where the field's lake lies, handed to the systems each frame: size 0 small, 1 medium,
// 2 large.
struct LakeRecord {
  std::uint32_t x = 0, y = 0;  // f32
  std::uint8_t size = 0;
};

struct LakeSky {
  std::optional<ps2f::Mat4> matrix;
  std::vector<std::vector<std::uint32_t>> lists;
  const LakeSkyParams* params = nullptr;
  std::shared_ptr<const desktop::QrsFile> file;
  std::optional<std::size_t> animation;
  std::uint32_t base = 0;
  std::uint32_t time = 0;  // f32, 0 to 1
  std::uint16_t frame = 0;
  std::int32_t saved = 0;
};

// "a lake's sky" outside a field or without the lake's file; a weather above 3 has no
// models and no animation.
Built<LakeSky> lake_sky_build(const LakeSkyParams& params, const BuildContext& c);
// A step (0) and a draw-only pass (7 and up) show the frame and ask for each list over
// the lake; only a step moves the time on. Without a lake there is nothing to show.
void lake_sky_update(LakeSky& s, std::uint8_t operation, const LakeRecord* lake, FrameContext& frame);
// List `index` over the lake at its layer and the animation's frame.
std::optional<DrawEntry> lake_sky_item(const DrawCommand& c, const LakeSky& s);

}  // namespace tovel::systems
