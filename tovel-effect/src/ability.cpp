// Ability rises and falls: their starts, pulses and the tables they read.
#include "tovel/effect/ability.h"

#include "kind_common.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::ability {
namespace {

// Shows a status change on a character as bursts of particles. A start turns the status into a
// column of the texture tables, sends out the first generators and puts in the pool elements that
// carry the character and the status; the steps read both back each frame and send more generators
// at set ages. A rise uses two elements, one that finishes the opening burst and dies and one that
// repeats a pulse, while a fall uses a single repeating one. The repeating elements have no end by
// age here: they are marked dead once the character has left.
constexpr std::uint32_t kFifty = 0x42480000u;  // 50.0

// At least N rows are needed; rows past N are ignored, and so are values past the eighth in a row.
// Each value is cut to 16 bits, the width in which pulse takes a texture.
template <std::size_t N>
bool take_rows(std::array<std::array<std::int16_t, 8>, N>& out, const std::vector<std::vector<std::int32_t>>& rows) {
  if (rows.size() < N) return false;
  for (std::size_t r = 0; r < N; ++r)
    for (std::size_t k = 0; k < 8 && k < rows[r].size(); ++k) out[r][k] = std::int16_t(rows[r][k]);
  return true;
}

const AbilityTables& tables_of(EffectCx& cx) {
  if (!cx.tasks.tables.ability) fatal("the effect group holds fewer than four ability-up or three ability-down rows");
  return *cx.tasks.tables.ability;
}

// A generator of the row on the character, its particles in the table's texture.
void pulse(EffectCx& cx, std::size_t row, std::uint32_t chara, std::int16_t texture, std::uint32_t raise = 0) {
  particle::Generator g = kinds::row_generator(cx, row, "an ability effect");
  // The raise is a float's bit pattern, like kFifty, so the default 0 is 0.0 and a plain integer
  // 50 would raise the generator by almost nothing.
  kinds::attach_to_chara(g, chara, raise);
  g.texture_override = texture;
  cx.particles.add_generator(g);
}

std::optional<std::size_t> start_element(Elements& pool, EffectCx& cx, EffectId id, std::uint32_t chara,
                                         std::uint32_t status) {
  const auto slot = pool.free_slot();
  if (!slot) return std::nullopt;
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  // The fields are filled after the reset, so nothing reset_slot writes can replace them.
  e.life = -1;
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = cx.host.chara_position(chara);
  // The status itself is kept, not its column: step_of works the column out again on each frame.
  e.words[kStatusWord] = status;
  return slot;
}

// Whether the element goes on this frame: a character that has left ends it.
bool still_here(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  if (cx.host.chara_flag(std::uint32_t(e.marked_chara))) return true;
  e.dead = 1;
  return false;
}

// The age's place in a pulse of `period` frames starting at 30, or -1 before then: the
// fall's first pulse would otherwise land at age 0, on top of its opening burst.
std::int32_t phase(const Element& e, std::int32_t period) {
  const std::int32_t a = std::int32_t(e.age) - 30;
  // With a period of 45, ages 30 and 75 give 0 and ages 50 and 95 give 20. The -1 of the early
  // ages matches none of the steps' tests.
  return a < 0 ? -1 : a % period;
}

// What every step reads: the element, the tables, its column and its character; none
// when the character has left (the element is then marked dead).
struct StepView {
  Element& e;
  const AbilityTables& t;
  std::size_t c;
  std::uint32_t chara;
};

std::optional<StepView> step_of(Elements& pool, EffectCx& cx, std::size_t i) {
  if (!still_here(pool, cx, i)) return std::nullopt;
  Element& e = pool.at(i);
  return StepView{e, tables_of(cx), column(e.words[kStatusWord]), std::uint32_t(e.marked_chara)};
}

}  // namespace

std::optional<AbilityTables> tables(const Effect& group) {
  AbilityTables t;
  if (!take_rows(t.up, group.ability_up) || !take_rows(t.down, group.ability_down)) return std::nullopt;
  return t;
}

// Statuses 29 to 34 share the columns of 13 to 18, so 14 and 30 both give 1. A status not listed
// falls to column 6, which keeps the result inside the eight columns of a table row.
std::size_t column(std::uint32_t status) {
  switch (status) {
    case 13: case 29: return 0;
    case 14: case 21: case 30: return 1;
    case 15: case 31: return 2;
    case 16: case 20: case 32: return 3;
    case 17: case 33: return 4;
    case 0: case 1: case 4: case 6: case 18: case 34: return 5;
    default: return 6;
  }
}

void start_up(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t status) {
  const AbilityTables& t = tables_of(cx);
  const std::size_t c = column(status);
  // The one-off element is asked for first: with a full pool the rise ends here and sends out no
  // generator. If only the second element finds no slot, the burst still plays but no pulse
  // follows.
  if (!start_element(pool, cx, kUpOnce, chara, status)) return;
  pulse(cx, 212, chara, t.up[0][c]);
  pulse(cx, 213, chara, t.up[1][c], kFifty);
  (void)start_element(pool, cx, kUp, chara, status);
}

StartResult start_down(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t status) {
  const AbilityTables& t = tables_of(cx);
  const std::size_t c = column(status);
  // These go out before a slot is asked for, so a full pool still shows the opening burst.
  pulse(cx, 217, chara, t.down[0][c]);
  pulse(cx, 218, chara, t.down[1][c]);
  pulse(cx, 219, chara, t.down[1][c]);
  const auto slot = start_element(pool, cx, kDown, chara, status);
  // The failed result carries the slot count, an index one past the last slot.
  if (!slot) return {false, pool.slots.size()};
  return {true, *slot};
}

void step_up_once(Elements& pool, EffectCx& cx, std::size_t i) {
  const auto s = step_of(pool, cx, i);
  if (!s) return;
  if (s->e.age == 4) pulse(cx, 214, s->chara, s->t.up[2][s->c]);
  if (s->e.age == 10) pulse(cx, 215, s->chara, s->t.up[3][s->c]);
  // Ages 4 and 10 complete the burst that start_up began with rows 212 and 213; the element has
  // nothing left to send after that.
  if (s->e.age > 10) s->e.dead = 1;
}

void step_up(Elements& pool, EffectCx& cx, std::size_t i) {
  const auto s = step_of(pool, cx, i);
  if (!s) return;
  const std::int32_t p = phase(s->e, 45);
  if (p == 0) {
    pulse(cx, 212, s->chara, s->t.up[0][s->c]);
    pulse(cx, 213, s->chara, s->t.up[1][s->c], kFifty);
  }
  // This generator trails the other two by 20 frames, so the pulse begun at age 30 is completed at
  // age 50.
  if (p == 20) pulse(cx, 214, s->chara, s->t.up[2][s->c]);
}

void step_down(Elements& pool, EffectCx& cx, std::size_t i) {
  const auto s = step_of(pool, cx, i);
  // The view is tested first because phase reads the element through it. A period of 30 repeats
  // the pulse at ages 30, 60, 90 and so on.
  if (!s || phase(s->e, 30) != 0) return;
  pulse(cx, 220, s->chara, s->t.down[0][s->c]);
  pulse(cx, 221, s->chara, s->t.down[1][s->c]);
  pulse(cx, 219, s->chara, s->t.down[2][s->c]);
}

void add_starts(KindStarts& table) {
  table["ability::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    if (pool) start_up(*pool, cx, a.at(0), a.at(1));
    // A rise may hold two elements and start_up reports neither, so the result stays blank.
    return StartResult{};
  };
  table["ability::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start_down(*pool, cx, a.at(0), a.at(1)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  table[kTableIds - 1 + 20].after = step_up_once;
  table[kTableIds - 1 + 21].after = step_up;
  table[kTableIds - 1 + 22].after = step_down;
}

}  // namespace tovel::effect::ability
