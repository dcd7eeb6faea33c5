#pragma once
// What the drawing of a stream object asks of its scene: the three lights that reach the
// object's position, chosen by level, as the shading's direction and colour rows.
//
//   const auto lit = stream::select_lights(scene.lights, scene.volume, ambient, position);
#include <array>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

// Rows 0 to 2 the slots' directions (w 1.0), row 3 (0, 0, 0, 1), rows 4 to 6 their colours
// (w 0), row 7 the ambient colour. An empty slot keeps its identity row and a zero colour.
struct LightSet {
  std::array<Vec4, 8> rows{};
  static LightSet make(const Vec4& ambient);
  bool operator==(const LightSet&) const = default;
};

inline constexpr std::uint32_t kEmptyLight = 0xFFFFFFFFu;

// The lights in level order, highest first and list order within a level; the first three
// that reach `position` fill slots 2, 1 and 0, and no light after them is evaluated.
LightSet select_lights(std::span<const SceneLight> lights, std::uint8_t volume, const Vec4& ambient,
                       const Vec4& position);

}  // namespace tovel::stream
