/*
 * Draws the sky that hangs over a field's lake. The build gathers the object lists and the
 * animation for the current weather, the update works out the animation frame and a matrix at the
 * lake's place and size, and the item maker joins one list with that matrix. The update must run
 * with a lake before any item can be made.
 */
#include "tovel/world/systems/lake_sky.h"

#include <algorithm>
#include <bit>
#include <fmt/core.h>

#include "float_words.h"
#include "tovel/world/systems/sky.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {
namespace {

constexpr std::uint8_t kLakeSkyKind = 25;
constexpr std::uint32_t kLakeSkyStep = f32(0.003f);

// The compound's drawable members, repeated neighbours dropped, in the compound's order.
std::vector<std::uint32_t> lake_sky_list(const desktop::QrsFile& file, std::string_view name) {
  std::vector<std::uint32_t> out = drawable_members(file, name);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::uint32_t lake_sky_scale(std::uint8_t size) {
  if (size == 0) return f32(0.5f);
  if (size == 2) return f32(1.5f);
  return ps2f::kOne;
}

}  // namespace

// Needs both a field and the lake's file. List names use the weather as it is and the animation's
// name uses it plus one: weather 2 reads lists ending in 2_ and animation number 3.
Built<LakeSky> lake_sky_build(const LakeSkyParams& params, const BuildContext& c) {
  // 1.
  if (!c.field || !c.lake) return std::unexpected(std::string("a lake's sky"));
  LakeSky s;
  s.params = &params;
  s.file = c.lake;
  // 2. A weather past the fourth has no sky over its lake.
  const std::uint32_t weather = c.field->weather;
  if (weather > 3) return s;
  // 3. One list a name.
  for (std::size_t i = 0; i < params.names.size() && i < params.layers.size(); ++i) {
    s.lists.push_back(lake_sky_list(*c.lake, fmt::format("CMP_o_{}{}_", params.names[i], weather)));
  }
  // 4. The animation of the weather.
  s.animation = c.lake->find(fmt::format("{}{}{}", params.prefix, weather + 1, params.suffix));
  return s;
}

void lake_sky_update(LakeSky& s, std::uint8_t operation, const LakeRecord* lake, FrameContext& frame) {
  if (operation != UpdateMessage::kStep && operation < UpdateMessage::kDrawOnly) return;
  // 1. The frame of the time, and the time on by a step.
  if (s.animation) {
    // Time runs from 0 to 1 over 4096 ticks: 0.5 gives 2048. The clamp keeps the cast within 16
    // bits, and taking off the base wraps there. The frame is read before the time moves on.
    const float t = std::bit_cast<float>(ps2f::mul(s.time, f32(4096.0f)));
    const auto ticks = static_cast<std::uint16_t>(t <= 0.0f ? 0.0f : std::min(t, 65535.0f));
    s.frame = static_cast<std::uint16_t>(ticks - static_cast<std::uint16_t>(s.base));
    if (operation == UpdateMessage::kStep) {
      s.time = ps2f::add(s.time, kLakeSkyStep);
      if (ps2f::lt(ps2f::kOne, s.time)) s.time = ps2f::sub(s.time, ps2f::kOne);
    }
  }
  // 2-3. Over the lake, at the lake's size.
  if (!lake) {
    // Without a matrix the item maker refuses, so a sky from an earlier update cannot be drawn.
    s.matrix.reset();
    return;
  }
  const std::uint32_t k = lake_sky_scale(lake->size);
  s.matrix = ps2f::Mat4::from_srt_zyx({lake->x, lake->y, 0, ps2f::kOne}, {}, {k, k, k, ps2f::kOne});
  // 4.
  for (std::uint64_t i = 0; i < s.lists.size(); ++i) push_draw(frame, kLakeSkyKind, 5, 0, i);
}

std::optional<DrawEntry> lake_sky_item(const DrawCommand& c, const LakeSky& s) {
  if (c.code != 5 || !s.matrix || c.index >= s.lists.size() || !s.params) return std::nullopt;
  const auto i = static_cast<std::size_t>(c.index);
  ModelItem item;
  // The build stops at the shorter of names and layers, so an index within the lists is also
  // within the layers.
  item.layer = s.params->layers[i];
  item.file = s.file;
  item.objects = std::span<const std::uint32_t>(s.lists[i]);
  item.matrix = *s.matrix;
  if (s.animation && *s.animation < s.file->anims.size()) {
    // The low four bits are dropped before scaling: frame 2059 becomes 2048, then 32768.
    item.pose = ItemPose{&s.file->anims[*s.animation], static_cast<std::uint32_t>(s.frame & ~0xFu) * 16u};
  }
  return item;
}

}  // namespace tovel::systems
