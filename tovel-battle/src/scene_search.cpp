// The scene's target searches, shared by the foes' AI and the bosses' parts.
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kOtherSides = ~kConditionBits;

bool fits_type(const Chara& c, std::uint8_t type) {
  if (type == 0) return c.state == 0;
  if (type == 2) return c.state == 2;
  return true;
}

}  // namespace

bool Scene::lists_id(std::uint32_t mask, std::int16_t id) const {
  const auto holds = [&](const SlotList& list) {
    for (const Slot s : list) {
      const Chara& c = at(s);
      if ((c.flags() & mask) != 0 && c.head().char_id == id) return true;
    }
    return false;
  };
  return ((mask & kPartyBits) != 0 && holds(party)) || ((mask & kFoeBits) != 0 && holds(foes)) ||
         ((mask & kOtherSides) != 0 && holds(others));
}

std::optional<Slot> Scene::find_target(std::optional<Slot> player, std::uint8_t volume, Slot searcher,
                                       std::uint32_t mask, std::uint8_t type, std::uint32_t range) const {
  const Chara& me = at(searcher);
  const ps2f::Vec4& from = me.center;
  std::optional<Slot> found;
  std::uint32_t best = 0;
  // 1. The player, when it is where its own sides say it is listed.
  if ((mask & 1u) != 0 && player) {
    const Chara& p = at(*player);
    if (lists_id(p.flags(), p.head().char_id) && fits_type(p, type)) {
      const std::uint32_t d = distance_2d(volume, from, p.center);
      if (ps2f::lt(d, range)) {
        found = *player;
        best = d;
      }
    }
  }
  // 2. The lists in order; ties go to the later slot, as the console's <= did.
  const auto walk = [&](const SlotList& list, std::uint32_t sides) {
    if (sides == 0) return;
    for (const Slot s : list) {
      if (s == searcher) continue;
      const Chara& c = at(s);
      if ((c.flags() & mask) == 0 || !fits_type(c, type)) continue;
      const std::uint32_t d = distance_2d(volume, from, c.center);
      if (!ps2f::lt(d, range)) continue;
      if (!found || ps2f::le(d, best)) {
        found = s;
        best = d;
      }
    }
  };
  walk(party, mask & 6u);
  walk(foes, mask & kFoeBits);
  walk(others, mask & kOtherSides);
  // 3. A confused searcher with nobody about turns on itself.
  if (!found && (enemy_ai::turn_count(me) != 0 || enemy_ai::confuse_count(me) != 0)) found = searcher;
  return found;
}

bool Scene::within_reach(std::uint8_t volume, Slot a, Slot b, std::uint32_t range) const {
  const Chara& target = at(b);
  if (target.state != 0) return false;
  if (a == b) return true;
  return ps2f::lt(distance_2d(volume, at(a).center, target.center), range);
}

}  // namespace tovel::battle
