// The lights of one stream object: at most three, the highest levels first.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tovel/stream/draw.h"

namespace tovel::stream {

// Rows 0 to 3 are used as a matrix of directions and rows 4 to 7 as one of colours, so slot i owns
// rows i and 4 + i, and the ambient colour is row 7.
LightSet LightSet::make(const Vec4& ambient) {
  LightSet s;
  s.rows[0] = {ps2f::kOne, 0, 0, 0};
  s.rows[1] = {0, ps2f::kOne, 0, 0};
  s.rows[2] = {0, 0, ps2f::kOne, 0};
  s.rows[3] = {0, 0, 0, ps2f::kOne};
  s.rows[7] = ambient;
  return s;
}

LightSet select_lights(std::span<const SceneLight> lights, std::uint8_t volume, const Vec4& ambient,
                       const Vec4& position) {
  LightSet s = LightSet::make(ambient);
  // An empty first entry ends the choice for the whole list, leaving the ambient row alone.
  if (lights.empty() || lights.front().light.kind == kEmptyLight) return s;
  std::vector<std::int8_t> levels;
  for (const auto& l : lights) levels.push_back(l.level());
  std::ranges::sort(levels, std::greater<>{});
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::array<int, 3> slot_level{-128, -128, -128};
  for (const std::int8_t level : levels) {
    for (const auto& l : lights) {
      if (l.level() != level || l.light.kind == kEmptyLight) continue;
      // The lowest slot, the last of equal ones: the first lights fill slots 2, 1 and 0.
      std::size_t lowest = 2;
      for (std::size_t i = 2; i-- > 0;)
        if (slot_level[i] < slot_level[lowest]) lowest = i;
      // Levels come in descending order, so a filled slot is not displaced later. With levels 0,
      // -1, -1, -1 the 0 takes slot 2, two of the others take 1 and 0, and the last is skipped.
      if (level <= slot_level[lowest]) continue;
      const auto hit = l.light.apply(volume, position);
      // A light that gives no hit leaves its slot free for the next.
      if (!hit) continue;
      s.rows[lowest] = {hit->direction.x, hit->direction.y, hit->direction.z, ps2f::kOne};
      s.rows[4 + lowest] = {hit->colour.x, hit->colour.y, hit->colour.z, 0};
      slot_level[lowest] = level;
    }
  }
  return s;
}

}  // namespace tovel::stream
