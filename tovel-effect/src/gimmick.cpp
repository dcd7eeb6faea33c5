// Gimmick bursts, puffs and scatters, and the effect commands' particle starts.
#include "tovel/effect/gimmick.h"

#include "kind_common.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::gimmick {
namespace {

// Starts short-lived elements and particle generators at a point, and throws out pieces in random
// directions. The start functions claim a pool slot, fill the element and fire generators;
// step_burst and step_puff, hooked in by add_steps, add more particles while it lives. add_starts
// makes the same functions callable by name, unpacking their arguments from call words. Each
// random direction, size and turn is cut from different bits of a single host random number, so
// the number of draws per step or piece is fixed.
constexpr std::uint32_t kHundred = 0x42C80000u;     // 100.0
constexpr std::uint32_t kSeventyFive = 0x42960000u; // 75.0
constexpr std::uint32_t kSpeed = 0x41900000u;       // 18.0
constexpr std::uint32_t kDistance = 0x42480000u;    // 50.0
constexpr std::uint32_t kStarterSize = 0x3FE66666u; // 1.8
// The piece row is used twice: as the effect row that names the palette file and as the first
// element id that start() gives to scatter().
constexpr std::size_t kPuffRow = 109, kBurstRow = 110, kPieceRow = 25;
constexpr std::uint16_t kHostCondition = 480;

// Angles on the 16-bit grid wrap, so only the value's low half counts.
std::uint32_t angle(std::uint32_t units) { return chara::world_angle_to_radians(std::int16_t(units & 0xFFFFu)); }

// Yaw goes in as the rotation about y and pitch as the one about z.
ps2f::Vec4 turned(std::uint32_t yaw, std::uint32_t pitch, const ps2f::Vec4& v) {
  return ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, yaw, pitch, 0}), v);
}

// The pieces' palette pair from the file of effect row 25, when everything is there.
OptionalClut piece_palette(EffectCx& cx) {
  // Each missing link, from the row to either palette object, returns an empty pair, so the pieces
  // still fly without a swap. find() searches only files already loaded and loads nothing.
  const auto& rows = cx.files.rows;
  if (rows.size() <= kPieceRow) return {};
  const EffectRow& row = rows[kPieceRow];
  // Kind 6 is what effect_row stores for a kind outside 0 to 5.
  if (row.kind == 6 || !row.file || row.file->empty() || !row.object) return {};
  const auto file = cx.files.find(*row.file);
  if (!file) return {};
  const desktop::QrsFile& qrs = cx.files.file(*file);
  if (!qrs.object_index(*row.object)) return {};
  const auto base = qrs.object_index("CLT_x036");
  const auto swap = qrs.object_index("CLT_x036c1");
  if (!base || !swap) return {};
  return {1, std::uint32_t(*base), std::uint32_t(*swap)};
}

// The scale of a hundredth roll: (100 - roll) / 100 of `v`.
std::uint32_t rolled(std::uint32_t v, std::uint32_t roll) {
  // A roll of 0 leaves v whole and 49 leaves 51 percent: a speed of 18 becomes 9.18.
  return ps2f::div(ps2f::mul(v, ps2f::sub(kHundred, ps2f::from_i32(std::int32_t(roll)))), kHundred);
}

}  // namespace

// Takes its own slot before scattering, so the pieces cannot use up the last one. With a full pool
// nothing starts, not even the sound, and the returned index is one past the last slot.
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::uint32_t scatter_flag,
                  std::int32_t variant) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kBurst);
  Element& e = pool.at(*slot);
  e.life = 5;
  e.position = point;
  // Read back by step_burst for each starter it places.
  e.words[kStarterKind] = variant == 0 ? 1 : 0;
  if (scatter_flag != 0)
    scatter(pool, cx, kPieceRow, point, {angle(0xC000), 0, 0, ps2f::kOne}, kSpeed, kDistance, 15, scatter_flag);
  // The sum is done in signed 64 bits and checked before the cast, so a variant below -110 starts
  // no generator and does not wrap to a huge row.
  if (std::int64_t(kBurstRow) + variant >= 0) start_generator_at(cx, std::size_t(std::int64_t(kBurstRow) + variant), point);
  kinds::sound_at(cx, point, kSound);
  return {true, *slot};
}

// Places one starter per step at a random spot around the burst. Yaw falls on one of 64
// directions, pitch between 4096 and 16383 angle units.
void step_burst(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  const std::uint32_t r = cx.host.random();
  const std::uint32_t l = r >> 3;
  const std::uint32_t yaw = angle((l & ~3u) << 8);
  const std::uint32_t pitch = angle((l % 0x3000u) + 0x1000u);
  // A roll of 0 to 19 shortens the distance to between 75 and 60.75; the minus sign points it
  // along negative y before turning.
  const std::uint32_t s = ps2f::mul(
      ps2f::mul(ps2f::neg(ps2f::kOne), ps2f::div(ps2f::sub(kHundred, ps2f::from_i32(std::int32_t((r >> 19) % 20))), kHundred)),
      kSeventyFive);
  ps2f::Vec4 p = ps2f::Vec4::add(turned(yaw, pitch, {0, s, 0, ps2f::kOne}), e.position);
  // Both vectors carry a w of their own, so the sum's w is set back to one.
  p.w = ps2f::kOne;
  particle_starter_at(cx, p, e.offset, kStarterSize, e.words[kStarterKind]);
}

// The first puff comes at once; step_puff repeats it at ages 13 and 20, well within the life of
// 60.
StartResult start_2(Elements& pool, EffectCx& cx, const ps2f::Vec4& point) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kPuff);
  Element& e = pool.at(*slot);
  e.life = 60;
  e.position = point;
  start_generator_at(cx, kPuffRow, point);
  return {true, *slot};
}

void step_puff(Elements& pool, EffectCx& cx, std::size_t i) {
  const Element& e = pool.at(i);
  if (e.age == 13 || e.age == 20) start_generator_at(cx, kPuffRow, e.position);
}

// Returns the last piece placed, or false with the pool's size when none was.
StartResult scatter(Elements& pool, EffectCx& cx, std::uint8_t base, const ps2f::Vec4& origin,
                    const ps2f::Vec4& rotation, std::uint32_t speed, std::uint32_t distance, std::int32_t count,
                    std::uint32_t palette) {
  // Looked up once for the whole batch, since each piece gets the same pair.
  const OptionalClut pair = palette != 0 ? piece_palette(cx) : OptionalClut{};
  StartResult last{false, pool.slots.size()};
  for (std::int32_t n = 0; n < count; ++n) {
    const std::uint32_t r = cx.host.random();
    const std::uint32_t yaw = angle(((r >> 5) & 0x3FFFFFu) * 1024u);
    const std::uint32_t pitch = angle(((r >> 3) % 0x3000u) + 4096u);
    ps2f::Vec4 dir = turned(yaw, pitch, {0, ps2f::neg(ps2f::kOne), 0, ps2f::kOne});
    // The second turn aims the whole spread; callers here pass 0xC000, a quarter turn backwards
    // about x.
    dir = ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), rotation), dir);
    const auto slot = pool.free_slot();
    // Going on, not stopping, still draws one random number per piece, so a full pool does not
    // change the host's random sequence.
    if (!slot) continue;
    // Picks one of three neighbouring ids: base 25 gives 25, 26 or 27.
    pool.reset_slot(cx, *slot, EffectId(std::uint8_t(base + ((r >> 3) & 15u) % 3u)));
    Element& e = pool.at(*slot);
    // Direction times 51 to 100 percent of the speed; the start position below is derived from it.
    e.offset = ps2f::Vec4::scale(dir, rolled(speed, (r >> 11) % 50u));
    e.work[0] = speed;
    e.words[0] = (r >> 7) & 0x3C00u;
    e.words[1] = (r >> 11) & 0x3C00u;
    e.rotation.x = ps2f::add(e.rotation.x, angle(((r >> 17) & 15u) * 3072u));
    // Tied to words[1], in steps of 3072 units up to 46080.
    e.rotation.z = ps2f::add(e.rotation.z, angle(3u * e.words[1]));
    e.life = 90;
    // Normalizing first makes the distance, 25.5 to 50 for a distance of 50, independent of the
    // speed roll.
    e.position = ps2f::Vec4::add(origin, ps2f::Vec4::scale(ps2f::Vec4::normalize3(e.offset), rolled(distance, (r >> 19) % 50u)));
    e.position.w = ps2f::kOne;
    if (palette != 0) e.clut_swap = pair;
    last = {true, *slot};
  }
  return last;
}

// Starts that need elements return a default result when the pool is null. The first two particle
// starts ignore the pool and report true with 0, which is not a slot they own. A vector takes four
// call words, so the next argument after vec(0) is word 4.
void add_starts(KindStarts& table) {
  table["gimmick::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start(*pool, cx, a.vec(0), a.at(4), a.i(5)) : StartResult{};
  };
  table["gimmick::start_2"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    return pool ? start_2(*pool, cx, kinds::CallWords(call).vec(0)) : StartResult{};
  };
  table["particle::start"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    particle::start(cx, a.vec(0), a.at(4));
    return StartResult{true, 0};
  };
  table["particle::start_2"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    particle::start_2(cx, kinds::CallWords(call).vec(0));
    return StartResult{true, 0};
  };
  // start_3: the base id, the point, the palette flag.
  table["particle::start_3"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? particle::start_3(*pool, cx, std::uint8_t(a.at(0)), a.vec(1), a.at(5)) : StartResult{};
  };
}

// The follow-up steps are reached through these after hooks; without them a burst or puff would do
// nothing beyond its start.
void add_steps(StepTable& table) {
  table[kTableIds - 1 + 4].after = step_puff;
  table[kTableIds - 1 + 5].after = step_burst;
}

}  // namespace tovel::effect::gimmick

namespace tovel::effect::particle {

void start(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t value) {
  for (const std::size_t row : {120u, 121u}) {
    // A local generator is changed and only then added, so point and condition have to be set
    // before add_generator.
    Generator g = kinds::row_generator(cx, row, "a particle start");
    g.position = point;
    g.condition.kind = 0;
    g.condition.code = std::int16_t(gimmick::kHostCondition);
    g.condition.index = value;
    cx.particles.add_generator(g);
  }
}

void start_2(EffectCx& cx, const ps2f::Vec4& point) {
  start_generator_at(cx, 123, point);
  start_generator_at(cx, 124, point);
}

// Same spread as gimmick::start but without the burst element or sound. The generator starts even
// if no piece found a slot; the result speaks for the pieces alone.
StartResult start_3(Elements& pool, EffectCx& cx, std::uint8_t base, const ps2f::Vec4& point, std::uint32_t palette) {
  const StartResult r = gimmick::scatter(pool, cx, base, point, {gimmick::angle(0xC000), 0, 0, ps2f::kOne},
                                         gimmick::kSpeed, gimmick::kDistance, 15, palette);
  start_generator_at(cx, gimmick::kBurstRow, point);
  return r;
}

}  // namespace tovel::effect::particle
