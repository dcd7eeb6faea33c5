/*
 * Supplies what the enemy AI steps share: random floats, range lookups in a foe's table row,
 * readings of a character's timers, and the hand-over of a foe's state. Floats travel as 32-bit
 * patterns, so they are compared and added through ps2f, not as integers. take_state and put_state
 * form a pair around one AI call: the first empties the slot's tag and the second puts it back.
 */
#include "tovel/battle/enemy_ai/shared.h"

#include <bit>
#include <utility>

#include "tovel/battle/chara.h"
#include "tovel/battle/tables.h"
#include "tovel/data/battle_rules.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::enemy_ai {
namespace {


// The amount in host double precision, rounded once to the nearest float.
std::uint32_t amount(std::int32_t d, std::uint32_t scale) {
  // The draw is read as a signed fraction of 2^31: 0x40000000 gives half of scale, and the lowest
  // draw gives exactly minus scale.
  const double x = static_cast<double>(d) * 0x1p-31 * static_cast<double>(std::bit_cast<float>(scale));
  return std::bit_cast<std::uint32_t>(static_cast<float>(x));
}

bool far_tier(const EnemyState& s) { return s.tier == 3 || s.tier == 4; }

}  // namespace

bool is_zero(std::uint32_t x) { return ps2f::order_key(x) == 0; }

std::int32_t draw(Rand& rand) { return static_cast<std::int32_t>(rand.next_u32()); }

std::uint32_t random_float(Rand& rand, std::uint32_t scale, std::uint32_t bound) {
  const std::uint32_t x = amount(draw(rand), scale);
  // The sign picks the limit, so the result stays between minus bound and bound; with a bound of
  // 2.0, a draw of -3.0 comes back as -2.0.
  if ((x & ps2f::detail::kSign) == 0) return ps2f::lt(bound, x) ? bound : x;
  const std::uint32_t low = ps2f::neg(bound);
  return ps2f::lt(x, low) ? low : x;
}

std::uint32_t random_signed(Rand& rand, std::uint32_t scale) { return amount(draw(rand), scale); }

// The draw swings by up to kHalf either side of kHalf, so the result runs from zero to twice
// kHalf.
std::uint32_t random_fraction(Rand& rand) { return ps2f::add(kHalf, amount(draw(rand), kHalf)); }

const FoeAi& foe_ai(const Tables& tables, std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= tables.enemies.size()) tovel::fatal("a foe row past the table");
  return tables.enemies[static_cast<std::size_t>(row)].ai;
}

std::uint32_t sight_range(const Tables& tables, const EnemyState& s) {
  // Tiers 3 and 4 get the far range without a row lookup, so their row is not checked here.
  return far_tier(s) ? kFarRange : foe_ai(tables, s.row).sight_range;
}
std::uint32_t search_range(const Tables& tables, const EnemyState& s) {
  return far_tier(s) ? kFarRange : foe_ai(tables, s.row).search_range;
}
std::uint32_t home_range(const Tables& tables, const EnemyState& s) {
  return far_tier(s) ? kFarRange : foe_ai(tables, s.row).home_range;
}

// The slot keeps its four countdowns as its condition timers a to d.
std::int16_t stop_count(const Chara& c) { return c.cond_a_timer; }
std::int16_t confuse_count(const Chara& c) { return c.cond_b_timer; }
std::int16_t turn_count(const Chara& c) { return c.cond_c_timer; }
std::int16_t bind_count(const Chara& c) { return c.cond_d_timer; }
bool action_running(const Chara& c) { return c.skill != 0; }

void clear_action(Chara& slot, std::vector<MotionRequest>& requests) {
  slot.action_word = 0;
  slot.action_rate = ps2f::kOne;
  // A part whose values its owner holds must not be written behind the lending's back.
  if (FoeRecord* foe = slot.foe()) (void)foe->shared.write();
  slot.action_target = -1;
  requests.push_back({.kind = MotionRequest::kCleared});
}

TakenState take_state(EnemyCx& cx, Slot slot) {
  std::vector<EnemyState>& states = *cx.states;
  if (slot >= states.size() || !states[slot].present()) tovel::fatal("an enemy's state");
  // The state is lent by pointer, not copied: changes land in the list at once, and only the tag
  // has to be restored.
  return {&states[slot], std::exchange(states[slot].tag, EnemyState::kEmpty)};
}

void put_state(EnemyCx& cx, Slot slot, const TakenState& taken) {
  std::vector<EnemyState>& states = *cx.states;
  // A list that grew under the call would have moved the state the call worked on.
  if (slot >= states.size() || &states[slot] != taken.state) tovel::fatal("an enemy's state moved during its AI call");
  states[slot].tag = taken.tag;
}

}  // namespace tovel::battle::enemy_ai

namespace tovel::battle {

std::int32_t Tables::base_row_of(std::int32_t row) const {
  const FoeAi& ai = enemy_ai::foe_ai(*this, row);
  // The same test makes spawn_into mark a row as standing for another one.
  if (ai.marker == 64 && ai.override_row >= 0) return ai.override_row;
  return battle_rules::foe_group_first_row(race_sizes, -1, row);
}

std::int32_t Tables::size_class_of(std::uint32_t spawn_flags, std::int32_t row) const {
  // Unlike foe_ai, a row outside the table is an ordinary case here and yields class 0.
  if (spawn_flags != 0 || row < 0 || static_cast<std::size_t>(row) >= enemies.size()) return 0;
  return enemies[static_cast<std::size_t>(row)].ai.size_class;
}

}  // namespace tovel::battle
