#pragma once
// The foes' swing trails. A foe with a weapon-trail block sends its trail event every
// frame: the block's name, how many of its rows it uses, its colour, its clip and the
// clip's frame, and whether its effects are on. The first event makes the foe's trails
// from the block's rows; each frame-end event steps them as a swing of that clip, and
// their ribbons become the quads the world's draw pushes (CombatState::trails).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/weapon.h"
#include "tovel/world/scene.h"

namespace tovel::world {

struct CombatState;

// The posted command kind (over the foe commands' base) of the trail event.
inline constexpr std::uint16_t kFoeTrailNote = 15;

// The trail rows of a block: its first `count` rows converted, or why none can be made.
using TrailRowSource = std::function<std::expected<std::vector<battle::WeaponTrailRow>, std::string>(
    std::uint8_t volume, std::string_view block, std::int32_t count)>;
// The combat group's rows of the block, each through battle::weapon_trail_row.
std::expected<std::vector<battle::WeaponTrailRow>, std::string> combat_trail_rows(std::uint8_t volume,
                                                                                  std::string_view block,
                                                                                  std::int32_t count);

struct FoeTrails {
  // A slot whose block made no trail keeps an empty list, so it is not asked again.
  std::map<std::uint64_t, std::vector<battle::WeaponTrail>> by_slot;
  // The last draw items of each slot's trails.
  std::map<std::uint64_t, std::vector<battle::TrailDrawItem>> drawn;
};

// Each pair of neighbouring entries of a ribbon that goes on (its second's `cont` set) is
// one quad: the first entry's two points, then the next's (a ribbon runs newest first).
std::vector<TrailQuad> trail_quads(const std::vector<battle::RibbonEntry>& list);

// The trail events from `start` on: makes, steps and drops the foes' trails, then gives
// the world's draw their quads, one group a ribbon list.
void foe_trail_step(CombatState& state, std::size_t start, const TrailRowSource& rows = combat_trail_rows);

}  // namespace tovel::world
