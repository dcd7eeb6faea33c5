#pragma once
// What the fights look up besides their own state: a skill drawn from one of the volume's
// combat lists, two named model points at once, and an entry of the combat group's list
// of three.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovel/battle/refresh.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;

namespace boss {

// The combat lists a fight draws a skill from with the low two bits of one draw.
enum class SkillPick : std::uint8_t {
  // The brothers' lone skill.
  duskel_skills,
  // The brothers' joint spell in the Tornade.
  duskel_tornade_skills,
};
// One draw's low two bits pick the list's entry; 0 when the list is shorter. The draw
// counts even then.
std::int32_t pick_from_table(BattleCtx& ctx, SkillPick kind);

// A model point asked for by its name and the slot whose model holds it.
struct PointKey {
  std::string_view name;
  Slot slot = 0;
};
using PointQuery = std::function<std::optional<ps2f::Vec4>(Slot, std::string_view)>;
// Both points, each all zero when the model has no such point (or there is no query).
std::array<ps2f::Vec4, 2> lookup_pair(const PointQuery& lookup, const PointKey& first, const PointKey& second);

}  // namespace boss

using Entry16 = std::array<std::uint8_t, 16>;
// The kind word an entry of the list of three leads with; 4 means none.
inline constexpr std::int32_t kNoTripleKind = 4;
// Entry `index` of a list of three; past 2 an entry of kind 4 and nothing else.
Entry16 combat_triple(std::span<const Entry16, 3> list, std::uint32_t index);
// The same from the volume's combat group. The group does not carry that list yet, so an
// index up to 2 is not ported yet.
std::expected<Entry16, std::string> combat_triple(std::uint8_t volume, std::uint32_t index);

}  // namespace tovel::battle
