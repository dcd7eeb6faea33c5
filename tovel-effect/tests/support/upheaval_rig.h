#pragma once
// A world for the upheaval tests: the element words of the sixteen upheaval rows (rock
// 201-204, ice 217-220, tree 249-252, hands 281-284), pillar, rock, tree and hand angles
// an eighth of a turn apart, the ice's raise and hit frames, rock and tree models of the
// "particle" file, and the target (2) 800 ahead of the caster in a forward view.
#include <array>
#include <utility>

#include "cast_rig.h"
#include "effect_fixture.h"

namespace tovel::test {

inline const ps2f::Vec4 kUpheavalTarget = point(0, 800, 0);

// The first row of each element's four: level n is row + n - 1.
inline constexpr std::array<std::pair<std::int32_t, std::uint32_t>, 4> kUpheavalRows{
    {{201, 0x04}, {217, 0x08}, {249, 0x20}, {281, 0x80}}};

struct UpheavalRig : CastRig {
  explicit UpheavalRig(std::uint8_t volume = 0) {
    world.files.volume = volume;
    host.set_view(forward_view());
    auto& t = world.tasks.tables;
    t.elements.assign(300, 0);
    for (const auto& [row, word] : kUpheavalRows)
      for (std::int32_t n = 0; n < 4; ++n) t.elements[std::size_t(row + n)] = word;
    auto& u = world.tasks.systems.upheaval;
    for (std::size_t k = 0; k < 16; ++k) {
      const auto a = std::int16_t(k * 0x2000);
      u.pillar_deg[k] = u.rock_deg[k] = u.tree_deg[k] = u.hand_deg[k] = a;
    }
    u.ice_raise = {10, 20, 30, 40};
    u.ice_hit = {20, 30};
    u.rocks = {"CMP_rock0", "CMP_rock1", "CMP_rock2", "CMP_rock3"};
    u.trees = {"CMP_rock4", "CMP_rock5", "CMP_rock6", "CMP_rock7"};
    host.position[1] = point(0, 0, 0);
    host.position[2] = kUpheavalTarget;
    host.height[2] = bits(100.0f);
    host.battle = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x7FFFFFFFu, 0x80000000u};
  }
  // The battle side's refresh: the target point follows the target on every volume.
  void follow_target() { cast().aim = host.chara_position(2); }
};

}  // namespace tovel::test
