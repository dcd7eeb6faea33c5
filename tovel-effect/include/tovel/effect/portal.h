#pragma once
// The magic circle the game's effect host shows under party members: its pieces found
// once in the effect file "xmagcir" when an area's effects load, and each frame's list of
// circle draws handed back to be drawn with the circle's palette on its clut material.
// Floats are console float bits.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/world/chara/pose.h"

namespace tovel::effect {
struct EffectView;
}

namespace tovel::effect::portal {

struct Portal {
  // (material object, palette object): none when either is missing or the first is not a
  // material of the file, and the circles keep their own palette.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> clut_overrides;
  std::uint64_t file = 0;
  std::uint32_t circle = 0;  // "CMP_xmagcir0", the object the host lists
  std::uint64_t pattern_member = 0;
  std::uint32_t pattern = 0;  // "EFF_xmagpat1"
  std::uint32_t clip = 0;     // "ANM_xmagcir1"
  chara::Pose pose;
  ps2f::Vec4 position;
  ps2f::Vec4 wrapped;  // x and y about the origin, wrapped into the window
  ps2f::Vec4 rotation;
};

// None when the file, the circle, the pattern or its member, or the clip is missing.
std::optional<Portal> start(const EffectFiles& files, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                            const ps2f::Vec4& origin, const ps2f::Vec4& window);
// Every item in order; posed ones of a loaded file with the portal's overrides.
void draw(const Portal& portal, std::span<const DrawItem> items, const EffectFiles& files, desktop::Layers& layers,
          const EffectView& view);

}  // namespace tovel::effect::portal
