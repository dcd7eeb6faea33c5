// Heal flashes, cures, the heal column and its bursts.
#include "tovel/effect/heal.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::heal {
namespace {

// Claims pool elements for heal flashes, cures and the heal column, starts particle generators
// beside them, and carries them on frame by frame. A start function resets a free slot with an
// effect id, and add_steps ties that id to the function that later reads the element's age. What
// the two halves share lies in the element: the second flash's texture, the subject's half height,
// the variant and the burst count. Floats are held as 32-bit patterns, so arithmetic on them goes
// through ps2f.
constexpr std::uint32_t kHalf = 0x3F000000u;           // 0.5
constexpr std::uint32_t kFifth = 0x3E4CCCCDu;          // 0.2
constexpr std::uint32_t kOnePointTwo = 0x3F99999Au;    // 1.2
constexpr std::uint32_t kTwoPointThree = 0x40133333u;  // 2.3
constexpr std::uint32_t kFour = 0x40800000u;           // 4.0
constexpr std::uint32_t kFive = 0x40A00000u;           // 5.0
constexpr std::uint32_t kTen = 0x41200000u;            // 10.0
constexpr std::uint32_t kHundred = 0x42C80000u;        // 100.0
constexpr std::size_t kFlashRow = 118, kFlashAgainRow = 119, kColumnRow = 2, kBurstRow = 211;
constexpr std::int16_t kFlashTexture = 101, kFlashAgainTexture = 118;
constexpr std::int16_t kFlashLife = 5, kCureLife = 120, kColumnLife = 30;
constexpr std::size_t kCureRows[] = {61, 107, 108};

// The cure's column of the cure rows: 0 to 2 for the ids -1 to -3.
std::size_t cure_column(EffectId id) { return std::size_t(0x10000u - id) - 1; }

void link_to(EffectLink& l, std::uint32_t chara) { l = {link::kChara, 0xFFFF, std::int32_t(chara), 0}; }

// A cure row's generator at the subject's half height; a row the group's value does not
// name in the table starts nothing, as the table is the disc's.
void start_cure_row(EffectCx& cx, std::int32_t row, std::uint32_t chara, std::uint32_t raise) {
  // Tested while still signed: cast first, -1 would become a huge row index.
  if (row < 0) return;
  auto g = kinds::row_generator_if(cx, std::size_t(row));
  if (!g) return;
  kinds::attach_to_chara(*g, chara, raise);
  cx.particles.add_generator(*g);
}

}  // namespace

// Only the first flash starts here; the second waits in the element for flash_late. Without a free
// slot neither shows, and the returned slot is the pool's size, one past the last index.
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::int32_t texture1,
                  std::int32_t texture2) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kFlash);
  Element& e = pool.at(*slot);
  e.life = kFlashLife;
  e.position = point;
  e.words[kTexture] = texture2 == -1 ? std::uint32_t(kFlashAgainTexture) : std::uint32_t(texture2);
  particle::Generator g = kinds::row_generator(cx, kFlashRow, "the heal flash");
  g.position = point;
  g.texture_override = texture1 == -1 ? kFlashTexture : std::int16_t(texture1);
  cx.particles.add_generator(g);
  return {true, *slot};
}

void flash_late(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  if (std::int32_t(e.age) != e.life) return;
  particle::Generator g = kinds::row_generator(cx, kFlashAgainRow, "the heal flash");
  g.position = e.position;
  g.texture_override = std::int16_t(e.words[kTexture]);
  cx.particles.add_generator(g);
}

StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara, EffectId id) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.life = kCureLife;
  e.marked = 1;
  e.marked_chara = std::int32_t(chara);
  e.anchor = cx.host.chara_position(chara);
  const std::uint32_t h = cx.host.chara_height(chara);
  // Kept from the start, so the rows cure_late adds at later ages use this height even if the
  // host's answer changes.
  e.words[kHalfHeight] = ps2f::mul(kHalf, h);
  const std::size_t column = cure_column(id);
  // Id 0xFFFE gives 0x10000 - 0xFFFE - 1 = 1, so row 107. An id outside -1 to -3 gets the element
  // but no generator.
  if (column < std::size(kCureRows)) {
    particle::Generator g = kinds::row_generator(cx, kCureRows[column], "the cure");
    kinds::attach_to_chara(g, chara, ps2f::add(kHundred, h));
    cx.particles.add_generator(g);
  }
  return {true, *slot};
}

void cure_late(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  if (e.marked != 1 || !cx.host.chara_flag(std::uint32_t(e.marked_chara))) {
    e.dead = 1;
    return;
  }
  const std::size_t j = cure_column(e.effect_id);
  if (j >= 3) return;
  const particle::CureTables& t = cx.tasks.systems.cure;
  const auto chara = std::uint32_t(e.marked_chara);
  const std::uint32_t raise = e.words[kHalfHeight];
  switch (e.age) {
    case 12:
      start_cure_row(cx, t.a[j], chara, raise);
      start_cure_row(cx, t.b[j], chara, raise);
      break;
    case 30: start_cure_row(cx, t.d[j], chara, raise); break;
    case 55: start_cure_row(cx, t.c[j], chara, raise); break;
    default: break;
  }
}

StartResult start_3(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t variant) {
  // A pool with one slot left shows the column but has no room for what drives it.
  if (const auto column = pool.free_slot()) {
    pool.reset_slot(cx, *column, kColumn);
    Element& e = pool.at(*column);
    e.life = kColumnLife;
    link_to(e.position_link, chara);
  }
  // Asked again after the first reset, so the driver gets a slot of its own. The result names this
  // slot; a failure here skips the generator and the sound while the column stays.
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kBursts);
  Element& e = pool.at(*slot);
  e.life = kColumnLife;
  const std::uint32_t low = variant & 0xFu;
  // Sign-extends the low four bits into a byte: 3 stays 3, while 9 becomes 0xF9, which burst_late
  // reads as -7 and so starts no burst.
  e.variant = std::uint8_t(low >= 8 ? low + 0xF0u : low);
  link_to(e.position_link, chara);
  particle::Generator g = kinds::row_generator(cx, kColumnRow, "the heal column");
  link_to(g.position_link, chara);
  cx.particles.add_generator(g);
  kinds::sound_at(cx, cx.host.chara_position(chara), kSound);
  return {true, *slot};
}

bool step_column(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t t = e.age, life = e.life;
  using ps2f::add, ps2f::div, ps2f::from_i32, ps2f::mul, ps2f::sub;
  // With life 30 the height climbs from 1 at age 0 to 2.3 at 20, then drops to 0 at 30. The width
  // grows from 0.2 to 1.2 by age 10, holds, then spreads to 4 over the last ten frames: at 25 it
  // is 4 - 2.8 * 5 / 10 = 2.6.
  const std::uint32_t height =
      t < life - 10 ? add(ps2f::kOne, mul(from_i32(t), div(sub(kTwoPointThree, ps2f::kOne), from_i32(life - 10))))
                    : sub(kTwoPointThree, mul(div(kTwoPointThree, kTen), from_i32(t - life + 10)));
  std::uint32_t width = kOnePointTwo;
  if (t < 10)
    width = add(kFifth, div(mul(from_i32(t), sub(kOnePointTwo, kFifth)), kTen));
  else if (t >= life - 10)
    width = add(kFour, div(mul(sub(kOnePointTwo, kFour), from_i32(life - t)), kTen));
  e.scale.x = e.scale.y = width;
  e.scale.z = height;
  if (t < 6) {
    e.alpha = div(from_i32(t), kFive);
  } else if (life - 5 > t) {
    e.alpha = ps2f::kOne;
  } else {
    const std::uint32_t a = div(from_i32(life - t), kFive);
    e.alpha = ps2f::lt(a, 0) ? 0 : a;
  }
  return false;
}

void burst_late(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  if (e.age % 4 != 0) return;
  // The count before the increment is compared, so variant 3 bursts on counts 0, 1 and 2, four
  // frames apart, and the next multiple of four ends the element. A variant of 0 or below ends it
  // without a burst. The count has to be 0 when the element starts.
  const auto n = std::int32_t(e.words[kBurstCount]++);
  if (n >= std::int8_t(e.variant)) {
    e.dead = 1;
    return;
  }
  particle::Generator g = kinds::row_generator(cx, kBurstRow, "the heal bursts");
  g.position_link = e.position_link;
  cx.particles.add_generator(g);
}

void add_starts(KindStarts& table) {
  table["heal::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start(*pool, cx, a.vec(0), a.i(4), a.i(5)) : StartResult{};
  };
  table["heal::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start_2(*pool, cx, a.at(0), EffectId(a.at(1))) : StartResult{};
  };
  table["heal::start_3"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start_3(*pool, cx, a.at(0), a.at(1)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  table[kColumn].kind = step_column;
  // Id -n sits at kTableIds - 1 + n. The offsets 6 and 19 below have to agree with kFlash and
  // kBursts, or the second flash and the bursts would not follow.
  for (int n = 1; n <= 3; ++n) table[kTableIds - 1 + std::size_t(n)].after = cure_late;
  table[kTableIds - 1 + 6].after = flash_late;
  table[kTableIds - 1 + 19].after = burst_late;
}

}  // namespace tovel::effect::heal
