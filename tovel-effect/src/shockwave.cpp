// Shock waves: the debris group and the four rings' steps.
#include "tovel/effect/shockwave.h"

#include <array>
#include <bit>

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::shockwave {
namespace {

// Starts an element's debris with a screen shake, a sound and five rings, and works out the size,
// turn and alpha of rings at each step. start_group places ids 79, 80 and 81 through ring, which
// stores in work[kWaveIndex] which of a pair the element is; the steps for 80 and 81 read it back
// to choose their table entries. Scale and alpha follow from age and life, while rotation builds
// up from one step to the next. add_steps also registers a step for id 113, which start_group does
// not place.
constexpr std::uint32_t kSize = 0x41F00000u;  // 30.0
constexpr std::uint32_t kFive = 0x40A00000u, kFifteen = 0x41700000u;
constexpr std::uint32_t kRise = 0x4149999Au;  // 12.6
constexpr std::size_t kWaveIndex = 0;         // of `work`

// Only the low 16 bits count, so angles wrap: 0x7F00 + 0x444 is 0x8344, which is read as -31932.
std::uint32_t angle(std::int32_t units) { return chara::world_angle_to_radians(std::int16_t(units & 0xFFFF)); }
std::uint32_t turned(std::uint32_t radians, std::int32_t units) {
  return angle(chara::world_radians_to_angle(radians) + units);
}
std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

// The pieces each element's debris takes its ids from.
using summons::dark_piece_id, summons::fire_piece_id, summons::thunder_piece_id, summons::tree_piece_id,
    summons::water_piece_id;

struct Bit {
  std::uint32_t scale;
  std::int32_t count;
  debris::DebrisOptions options;
  std::array<std::uint32_t, 3> codes;
};
// Ordered by element bit 3 to 7 and indexed by bit - 3, so rows must not be reordered. The codes
// are the palettes of rings 79, 80 and 81 in turn, and a code of 0 leaves a ring's palette alone.
const std::array<Bit, 5> kBits{{
    {0x3F000000u, 8, {water_piece_id, 1, 110, 0, 1}, {0, 0, 0}},
    {0x40000000u, 8, {fire_piece_id, 1, 151, 0, 0}, {162, 218, 211}},
    {0x3F800000u, 16, {tree_piece_id, 1, 1, 1, 0}, {164, 220, 213}},
    {0x3F800000u, 16, {thunder_piece_id, 0, 0, 0, 0}, {163, 219, 212}},
    {0x40000000u, 8, {dark_piece_id, 1, 31, 0, 0}, {165, 221, 214}},
}};

// A step of the scale from `a` to `b` over the life: a + t × ((b - a) / L).
std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t t, std::uint32_t life) {
  return ps2f::add(a, ps2f::mul(t, ps2f::div(ps2f::sub(b, a), life)));
}

// Fades in over the first five ages and out over the last five. With a life of 15, age 2 gives
// 0.4, ages 5 to 10 give 1, age 14 gives 0.2, and an age past 15 is held at 0.
std::uint32_t wave_alpha(std::int32_t t, std::int32_t life) {
  if (t < 6) return ps2f::div(ps2f::from_i32(t), kFive);
  if (t < life - 5) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(life - t), kFive);
  return ps2f::lt(a, 0) ? 0 : a;
}

// Rings 80 and 81 from their table: A, B, C, D by ring, and each ring's turn.
void step_table_ring(Element& e, const std::array<std::uint32_t, 4>& abcd_k, std::int16_t turn) {
  const std::uint32_t t = ps2f::from_i32(e.age), life = ps2f::from_i32(e.life);
  e.scale.x = e.scale.y = lerp(abcd_k[0], abcd_k[1], t, life);
  e.scale.z = lerp(abcd_k[2], abcd_k[3], t, life);
  e.rotation.z = turned(e.rotation.z, turn);
  e.alpha = wave_alpha(e.age, e.life);
}

// The low bit keeps the index at 0 or 1, the two columns of the wave tables.
std::uint32_t k_of(const Element& e) { return e.work[kWaveIndex] & 1u; }

StartResult ring(Elements& pool, EffectCx& cx, EffectId id, std::int16_t life, std::uint32_t k, const ps2f::Vec4& at,
                 std::uint32_t base, std::uint32_t code) {
  const auto slot = pool.free_slot();
  // A full pool is reported with the pool's size as the slot, one past the last valid index, so
  // started must be checked before the slot is used.
  if (!slot) return {false, pool.slots.size()};
  // The reset comes first so that the fields written below are the ones that stand.
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.life = life;
  e.work[kWaveIndex] = k;
  e.position = at;
  e.variant = 1;
  if (code != 0) e.clut_swap = kinds::object_swap(cx, base, code);
  return {true, *slot};
}

}  // namespace

bool step_79(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::uint32_t t = ps2f::from_i32(e.age), life = ps2f::from_i32(e.life);
  // Grows in a straight line from 0.5 to 2.8 in x and y, and to 1.5 in z. At age 5 of 15, x is
  // about 1.27 and z about 0.83.
  e.scale.x = e.scale.y = ps2f::add(f(0.5f), ps2f::mul(t, ps2f::div(ps2f::sub(f(2.8f), f(0.5f)), life)));
  e.scale.z = ps2f::add(f(0.5f), ps2f::mul(t, ps2f::div(ps2f::sub(f(1.5f), f(0.5f)), life)));
  e.rotation.z = turned(e.rotation.z, 0x444);
  e.alpha = wave_alpha(e.age, e.life);
  return false;
}

bool step_80(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const auto& w = cx.tasks.tables.wave2;
  const std::uint32_t k = k_of(e);
  // The table holds pairs, one value for each ring: start and end of x and y, then start and end
  // of z. The two turns share one word, ring 0 in the low 16 bits and ring 1 in the high 16.
  step_table_ring(e, {w[k], w[2 + k], w[4 + k], w[6 + k]}, std::int16_t(cx.tasks.tables.wave2_turn >> (16 * k)));
  // Only the second ring of the pair climbs, by 12.6 at each step, adding to the position left by
  // the step before.
  if (k == 1) e.position.z = ps2f::add(e.position.z, kRise);
  return false;
}

bool step_81(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const auto& w = cx.tasks.tables.wave3;
  const std::uint32_t k = k_of(e);
  step_table_ring(e, {w[k], w[2 + k], w[4 + k], w[8 + k]}, std::int16_t(cx.tasks.tables.wave3_turn >> (16 * k)));
  return false;
}

bool step_113(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t t = e.age, life = e.life;
  e.scale.x = e.scale.y = f(2.6f);
  // z falls from 2.5 to 2.2 by age 5, holds, then shrinks towards 0.5 over the last 15 ages. The
  // pieces meet: at life - 15 the last formula gives 0.5 + 1.7 × 15 / 15 = 2.2. Alpha rises over
  // the first five ages and then stays at 1.
  if (t < 5) {
    e.scale.z = ps2f::add(f(2.5f), ps2f::div(ps2f::mul(ps2f::sub(f(2.2f), f(2.5f)), ps2f::from_i32(t)), kFive));
  } else if (t < life - 15) {
    e.scale.z = f(2.2f);
  } else {
    e.scale.z = ps2f::add(f(0.5f),
                          ps2f::div(ps2f::mul(ps2f::sub(f(2.2f), f(0.5f)), ps2f::from_i32(life - t)), kFifteen));
  }
  e.alpha = t < 6 ? ps2f::div(ps2f::from_i32(t), kFive) : ps2f::kOne;
  return false;
}

void add_starts(KindStarts& table) {
  table["debris::start_group"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    // The debris lives in an element pool, so a call without one returns a default result.
    return pool ? debris::start_group(*pool, cx, a.vec(0), a.at(4)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  table[79].kind = step_79;
  table[80].kind = step_80;
  table[81].kind = step_81;
  table[113].kind = step_113;
}

}  // namespace tovel::effect::shockwave

namespace tovel::effect::debris {

StartResult start_group(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::uint32_t word) {
  // 1. The rings lie flat; their palettes by element.
  const ps2f::Vec4 flat{chara::world_angle_to_radians(std::int16_t(0xC000 - 0x10000)), 0, 0, ps2f::kOne};
  // These codes remain when the word has no element bit or several; the rings then start without
  // any debris.
  std::array<std::uint32_t, 3> codes{166, 222, 215};
  // 2. The debris of the element.
  const std::uint32_t m = word & 0xFCu;
  // Exactly one bit from 2 to 7 is left inside this branch. Bit 2 has no row in kBits and is
  // handled apart, which keeps bit - 3 within the five rows.
  if (std::popcount(m) == 1) {
    const int bit = std::countr_zero(m);
    if (bit == 2) {
      start(pool, cx, point, flat, shockwave::kSize, 8, -1);
      codes = {167, 219, 212};
    } else {
      const auto& b = shockwave::kBits[std::size_t(bit - 3)];
      start_2(pool, cx, point, flat, shockwave::kSize, b.scale, b.count, b.options);
      codes = b.codes;
    }
    start_3(pool, cx, point, flat, shockwave::kSize, std::uint8_t(word), 8, false);
  }
  // 3. The shake and 4. the sound.
  if (on_screen(cx, point)) push_request_4(cx, 0, 2, 10, 0);
  kinds::sound_at(cx, point, shockwave::kSound);
  // 5. Five rings; one that finds no slot is skipped.
  StartResult last{false, pool.slots.size()};
  const auto place = [&](EffectId id, std::int16_t life, std::uint32_t k, std::uint32_t base, std::uint32_t code) {
    // last keeps the latest ring that started, so a later failure does not hide it. If no ring
    // starts, the result is a failure even when debris was started.
    if (const StartResult r = shockwave::ring(pool, cx, id, life, k, point, base, code); r.started) last = r;
  };
  place(79, 15, 0, 161, codes[0]);
  // Ids 80 and 81 are each placed twice, with k 0 and 1, so the pair shares a palette and differs
  // in size and turn.
  place(80, 15, 0, 217, codes[1]);
  place(80, 15, 1, 217, codes[1]);
  place(81, 20, 0, 210, codes[2]);
  place(81, 20, 1, 210, codes[2]);
  return last;
}

}  // namespace tovel::effect::debris
