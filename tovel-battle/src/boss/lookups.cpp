#include "tovel/battle/boss/lookups.h"

#include <cstring>

#include "tovel/battle/boss/ctx.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

namespace {

Entry16 no_triple() {
  Entry16 e{};
  std::memcpy(e.data(), &kNoTripleKind, sizeof kNoTripleKind);
  return e;
}

}  // namespace

namespace boss {

std::int32_t pick_from_table(BattleCtx& ctx, SkillPick kind) {
  const Combat& combat = ctx.combat_tables();
  const std::vector<std::int32_t>& list =
      kind == SkillPick::duskel_skills ? combat.duskel_skills : combat.duskel_tornade_skills;
  const std::size_t index = ctx.random().next_u32() & 3u;
  return index < list.size() ? list[index] : 0;
}

std::array<ps2f::Vec4, 2> lookup_pair(const PointQuery& lookup, const PointKey& first, const PointKey& second) {
  const auto ask = [&](const PointKey& key) {
    if (!lookup) return ps2f::Vec4{};
    return lookup(key.slot, key.name).value_or(ps2f::Vec4{});
  };
  // The first is asked first: the query is the world's and may count its answers.
  const ps2f::Vec4 a = ask(first);
  return {a, ask(second)};
}

}  // namespace boss

Entry16 combat_triple(std::span<const Entry16, 3> list, std::uint32_t index) {
  return index > 2 ? no_triple() : list[index];
}

// The combat group's tables as read give its skill-number lists but no list of three
// 16-byte entries, so a fight asking for one by volume is told so; an index past the third
// still answers kind 4, as it should.
std::expected<Entry16, std::string> combat_triple(std::uint8_t, std::uint32_t index) {
  if (index > 2) return no_triple();
  return std::unexpected(std::string("the combat group's list of three is not ported yet"));
}

}  // namespace tovel::battle
