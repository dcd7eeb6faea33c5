// A summon's opening: the tinted wave, column, rings and pieces, the flash and the charge.
#include "tovel/effect/summons.h"

#include <algorithm>
#include <bit>

#include "kind_common.h"
#include "summons_parts.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::summons {
namespace {

using ps2f::Vec4;

// Element ids. The starts take slots with them and add_steps binds the step functions to the same
// names, so an id changed here changes in both places.
constexpr EffectId kWave = 56, kInnerRing = 64, kOuterRing = 65, kCore = 166, kGlyph = 167, kFlash = 171,
                   kChargeRing = 172;
constexpr std::uint32_t kTurn = 819;
constexpr std::uint32_t kHalf = 0x3F000000u, kTwo = 0x40000000u, kFive = 0x40A00000u, kTen = 0x41200000u;
constexpr std::uint32_t kFifteen = 0x41700000u, kFifty = 0x42480000u, kHundred = 0x42C80000u;
constexpr std::uint32_t kSpray = 0x42200000u;   // 40.0
constexpr std::uint32_t kImpact = 0x425C0000u;  // 55.0
constexpr std::uint16_t kOwnLayer = 60;
// The bit start_charge_sprite clears in a sprite's test word, so that depth does not hide the core
// and the glyph.
constexpr std::uint64_t kDepthTest = 0x10000u;
// Work words: the wave's mask and summon mode, a ring's number, the column's heading, the
// charge's glyph slot (plus one) and the count of its rings after the first.
constexpr std::size_t kMask = 0, kMode = 1, kRing = 0, kHeading = 0, kGlyphSlot = 0, kRingsStarted = 1;

using parts::angle;
using parts::f;
using parts::flat_rotation;
using parts::generator_at;
using parts::turned;

// The variant is an unsigned byte holding a signed level: 0xFF reads as -1.
std::int32_t level_of(const Element& e) { return std::int8_t(e.variant); }
std::uint32_t ticks(const Element& e) { return ps2f::from_i32(e.age); }

// 1.0 until the last n frames, then down to 0; a zero-exponent result is kept as it is.
std::uint32_t fade_out(const Element& e, std::int32_t n) {
  // With life 20 and n 10, age 9 gives 1.0, age 10 gives 10/10, still 1.0, age 15 gives 0.5 and
  // age 19 gives 0.1. Past its life the quotient turns negative and is held at 0.
  const std::int32_t t = e.age, life = e.life;
  if (t < life - n) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(life - t), ps2f::from_i32(n));
  return (a & 0x7F800000u) != 0 && ps2f::lt(a, 0) ? 0 : a;
}

std::uint32_t fade(const Element& e, std::int32_t in, std::int32_t n) {
  // Dividing by in - 1 makes the last frame of the ramp reach 1.0: with in 6, age 0 gives 0 and
  // age 5 gives 1.0. So in must be greater than 1.
  if (e.age < in) return ps2f::div(ticks(e), ps2f::from_i32(in - 1));
  return fade_out(e, n);
}

// Null when the element is not drawn as a sprite; callers test it before touching the box.
EffectSprite* box_of(Element& e) {
  auto* s = std::get_if<SpriteDrawable>(&e.drawable);
  return s != nullptr ? &s->sprite : nullptr;
}

// The common way to claim an element: nothing is returned when the pool is full, and each caller
// decides whether to give up or go on. Life and position are written after reset_slot so that the
// reset cannot undo them.
std::optional<std::size_t> take(Elements& pool, EffectCx& cx, EffectId id, const Vec4& at, std::int16_t life) {
  const auto slot = pool.free_slot();
  if (!slot) return std::nullopt;
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.life = life;
  e.position = at;
  return slot;
}

// a0 + t × ((a1 - a0) / life), held at a0 + level × (a1 - a0) / 5.
std::uint32_t capped_growth(std::uint32_t a0, std::uint32_t a1, const Element& e) {
  const std::uint32_t span = ps2f::sub(a1, a0);
  const std::uint32_t grown = ps2f::add(a0, ps2f::mul(ticks(e), ps2f::div(span, ps2f::from_i32(e.life))));
  // The level counts in fifths of the span, so level 5 allows full size. From 0.5 to 2.2 over 40
  // frames at level 3, the cap is 0.5 + 3 × 1.7 / 5 = 1.52, reached at frame 24 and held from
  // there.
  const std::uint32_t cap = ps2f::add(a0, ps2f::div(ps2f::mul(ps2f::from_i32(level_of(e)), span), kFive));
  return ps2f::lt(cap, grown) ? cap : grown;
}

// The a pair bounds the width and the b pair the height. Both stop at the same fraction of their
// span, so a low level gives a smaller ring, not a slower one.
void grow_ring(Element& e, std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1,
               std::int32_t turn) {
  e.scale.x = e.scale.y = capped_growth(a0, a1, e);
  e.scale.z = capped_growth(b0, b1, e);
  e.rotation.z = turned(e.rotation.z, turn);
  e.alpha = fade(e, 6, 10);
}

// The core and the glyph: drawn at their own layer, through whatever lies in front.
std::optional<std::size_t> start_charge_sprite(Elements& pool, EffectCx& cx, EffectId id, const Vec4& at,
                                               std::int16_t life) {
  const auto slot = take(pool, cx, id, at, life);
  if (!slot) return slot;
  Element& e = pool.at(*slot);
  if (EffectSprite* box = box_of(e)) box->test_word &= ~kDepthTest;
  e.own_priority_flag = 1;
  e.own_priority = kOwnLayer;
  return slot;
}

void start_charge_ring(Elements& pool, EffectCx& cx, const Vec4& at, std::uint32_t n) {
  // The eighth and last ring stays 20 frames, the others 9.
  const auto slot = take(pool, cx, kChargeRing, at, n == 8 ? 20 : 9);
  if (!slot) return;
  Element& e = pool.at(*slot);
  // The anchor is scratch space here: x is the size to reach, y the present size, which
  // charge_ring_step moves towards x. Ring 1 aims at 1.0, ring 2 at 1.5 and ring 8 at 4.5.
  e.anchor.x = ps2f::add(ps2f::kOne, ps2f::mul(kHalf, ps2f::from_i32(std::int32_t(n) - 1)));
  e.anchor.y = 0;
  e.work[kRing] = n;
}

// The closing impact: the bang, the shake, the debris, the flash and two bursts.
void impact(Elements& pool, EffectCx& cx, const Vec4& p) {
  kinds::sound_at(cx, p, 35);
  push_request_7(cx, 50);
  // Only this request depends on the point being on screen; the one above goes out regardless.
  if (on_screen(cx, p)) push_request_4(cx, 2, 1, 50, 2);
  debris::start(pool, cx, p, flat_rotation(), kImpact, 12, 0);
  start_flash(pool, cx, p, 1);
  generator_at(cx, 242, {p.x, p.y, ps2f::add(p.z, f(20)), p.w});
  generator_at(cx, 243, p);
}

}  // namespace

std::uint32_t colour_index(std::uint32_t mask) {
  mask &= 0xFCu;
  // Exactly one of bits 2 to 7 must be set; none or several fall back to colour 5. Bits outside
  // that range are dropped first, so 0x11 counts as 0x10: bit 4, table entry 2, colour 1.
  if (std::popcount(mask) != 1) return 5;
  constexpr std::uint32_t kByBit[] = {6, 0, 1, 3, 2, 4};  // bits 2 to 7
  return kByBit[std::countr_zero(mask) - 2];
}

OptionalClut tint(const EffectCx& cx, std::size_t base, std::uint32_t mask) {
  const std::uint32_t c = colour_index(mask);
  // Colour 0 is the base object's own palette and needs no swap; mask 0x08 gives it. For the wave,
  // base 161, mask 0x10 gives a swap from 161 to 162.
  return c == 0 ? OptionalClut{} : kinds::object_swap(cx, base, base + c);
}

StartResult start_wave(Elements& pool, EffectCx& cx, const Vec4& position, std::uint32_t mask, std::int32_t level,
                       std::int32_t mode) {
  const auto slot = take(pool, cx, kWave, position, 40);
  // A failed start returns the pool's size as its slot, one past the last valid index, so test
  // started before using it. The generator below is not started either.
  if (!slot) return {false, pool.slots.size()};
  Element& e = pool.at(*slot);
  e.work[kMask] = mask;
  // Keeps the low four bits of the level as a signed number, -8 to 7: 4 stays 4, while 8 becomes
  // -8.
  e.variant = std::uint8_t(std::int8_t(std::uint8_t(level << 4)) >> 4);
  e.work[kMode] = std::uint32_t(mode);
  e.clut_swap = tint(cx, 161, mask);
  // Indexed by colour, not by mask bit, and not in rising order: mask 0x40 is colour 2 and takes
  // row 154.
  constexpr std::size_t kRowByColour[] = {151, 152, 154, 153, 155, 156, 150};
  generator_at(cx, kRowByColour[colour_index(mask)], position);
  return {true, *slot};
}

bool wave_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  e.scale.x = e.scale.y = f(2.6f);
  // The width is fixed and only the height grows, from 0.5 towards 2.2: at age 20 of 40 it is
  // 1.35.
  e.scale.z = ps2f::add(kHalf, ps2f::mul(ticks(e), ps2f::div(ps2f::sub(f(2.2f), kHalf), ps2f::from_i32(e.life))));
  e.rotation.z = turned(e.rotation.z, kTurn);
  e.alpha = fade(e, 4, 5);
  return false;
}

void wave_late(Elements& pool, EffectCx& cx, std::size_t i) {
  // A copy, not a reference, so that position, mask and level hold still while the calls below
  // take and reset slots in the same pool.
  const Element e = pool.at(i);
  if (e.age == 12) start_wave_rings(pool, cx, e.position, e.work[kMask], std::int8_t(e.variant));
  if (e.age == 22 && e.work[kMode] == std::uint32_t(kElementSummon))
    scatter_pieces(pool, cx, e.position, flat_rotation(), kSpray, 2 * level_of(e) + 6, e.work[kMask]);
}

StartResult start_column(Elements& pool, EffectCx& cx, const Vec4& position, std::uint32_t size,
                         std::uint32_t heading, std::uint32_t mask, std::int32_t mode) {
  const std::uint32_t m = mask & 0xFCu;
  EffectId id = mode == kCreatureSummon ? 164 : mode == kChargeSummon ? 165 : 63;
  // A single element bit overrides the id chosen by mode: bits 2 to 7 give 57 to 62, so 0x40 gives
  // 61. These ids must stay within the range add_steps gives to column_step.
  if (std::popcount(m) == 1) id = EffectId(55 + std::countr_zero(m));
  const auto slot = take(pool, cx, id, position, 65);
  if (!slot) return {false, pool.slots.size()};
  Element& e = pool.at(*slot);
  const std::uint32_t half = ps2f::mul(size, kHalf);
  // The anchor holds the starting height in x and the rise in y. With size 100 at z 0 the column
  // starts at 50 and rises 100, ending at 150.
  e.anchor = {ps2f::add(position.z, half), ps2f::add(kFifty, half), 0, 0};
  e.work[kHeading] = std::uint32_t(chara::world_radians_to_angle(heading));
  return {true, *slot};
}

bool column_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t t = e.age;
  // Only the low 16 bits of the work word are read, as a signed angle in which 32768 is half a
  // turn. Frame 0 adds 32768, frame 10 adds 16384 and frame 20 nothing.
  std::int32_t a = std::int16_t(e.work[kHeading]);
  // Half a turn into place over the first twenty frames.
  if (t < 20) a += (20 - t) * 32768 / 20;
  e.rotation.z = angle(a);
  e.alpha = t < 11 ? ps2f::div(ticks(e), kTen) : fade_out(e, 15);
  // Worked from the anchor each frame rather than added to the last height, so no error builds up;
  // the min holds the column at its top from frame 10.
  e.position.z = ps2f::add(e.anchor.x, ps2f::div(ps2f::mul(e.anchor.y, ps2f::from_i32(std::min(t, 10))), kTen));
  return false;
}

StartResult start_wave_rings(Elements& pool, EffectCx& cx, const Vec4& position, std::uint32_t mask,
                             std::int8_t level) {
  for (std::uint32_t k = 0; k < 3; ++k) {
    const auto slot = take(pool, cx, kInnerRing, position, 20);
    // A full pool loses this ring but not the rest; the result returned tells only of the outer
    // ring.
    if (!slot) continue;
    Element& e = pool.at(*slot);
    e.work[kRing] = k;
    e.variant = std::uint8_t(level);
    e.clut_swap = tint(cx, 217, mask);
  }
  const auto slot = take(pool, cx, kOuterRing, position, 40);
  if (!slot) return {false, pool.slots.size()};
  Element& e = pool.at(*slot);
  e.variant = std::uint8_t(level);
  e.clut_swap = tint(cx, 210, mask);
  return {true, *slot};
}

bool ring_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  // The table rows have three lanes, one for each inner ring, so a larger ring number is held to
  // the last lane to stay inside the array.
  const std::size_t k = std::min<std::uint32_t>(e.work[kRing], 2);
  const auto& w = cx.tasks.tables.summons_wave;
  // Rows 0 and 1 are the width's start and end, rows 2 and 3 the height's.
  const auto lane = [&](std::size_t row) { return std::array{w[row].x, w[row].y, w[row].z}[k]; };
  // The middle ring turns against the other two.
  grow_ring(e, lane(0), lane(1), lane(2), lane(3), k == 1 ? -std::int32_t(kTurn) : std::int32_t(kTurn));
  return false;
}

bool outer_ring_step(Elements& pool, EffectCx&, std::size_t i) {
  grow_ring(pool.at(i), kHalf, f(2.2f), 0, f(9.0f), kTurn);
  return false;
}

StartResult scatter_pieces(Elements& pool, EffectCx& cx, const Vec4& position, const Vec4& rotation,
                           std::uint32_t speed, std::int32_t count, std::uint32_t mask) {
  // The result describes the last piece tried, not the whole burst: earlier pieces may have
  // started when it says false. A count of 0 or less leaves it false.
  StartResult last{false, pool.slots.size()};
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), rotation);
  for (std::int32_t n = 0; n < count; ++n) {
    // 1. The direction, from the piece's first word.
    const std::uint32_t g = cx.host.random();
    const std::int32_t h = std::int32_t(g) >> 3;
    // The heading is one of 64 steps round the circle. The tilt runs from 0x1800 down to 0x840,
    // about 34 to 12 degrees. Both come from the same word and share some of its bits.
    const Vec4 local{0, angle((h << 8) & 0xFC00), angle(0x1800 - (h & 0xFC0)), 0};
    // The unit vector along -y is turned by the piece's own angles first and by the caller's
    // rotation second; the other order would not keep the spray about the caller's axis.
    const Vec4 d = ps2f::Mat4::apply(turn, ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), local),
                                                             {0, ps2f::neg(ps2f::kOne), 0, ps2f::kOne}));
    // 2. The piece by element; soil, water and tree draw a word for it.
    std::uint32_t pick = 0;
    // The mask is compared whole here, unlike in colour_index, so a mixed mask draws no word and
    // gets piece 78. For 0x20 the pick chooses a cell further down, not an id.
    if (mask == 0x04 || mask == 0x08 || mask == 0x20) pick = (cx.host.random() >> 3) % 4;
    EffectId id = 78;
    switch (mask) {
      case 0x04: id = EffectId(66 + pick); break;
      case 0x08: id = EffectId(70 + pick); break;
      case 0x10: id = 74; break;
      case 0x20: id = 75; break;
      case 0x40: id = 76; break;
      case 0x80: id = 77; break;
      default: break;
    }
    // 3. A piece with no slot is skipped, but its words are spent.
    const auto slot = take(pool, cx, id, position, 45);
    last = {slot.has_value(), slot.value_or(pool.slots.size())};
    if (!slot) continue;
    Element& e = pool.at(*slot);
    EffectSprite* box = box_of(e);
    // 4. The model: fire's own, a tree piece's cell.
    if (mask == 0x10) upheaval::swap_model(cx, e, 155, 154);
    if (mask == 0x20 && box != nullptr) box->cell_count = std::uint16_t(pick);
    // 5. The flight and the spin, as the debris step reads them.
    const std::int32_t k = (std::int32_t(g) >> 11) % 50;
    e.motion = Vec4::scale(d, ps2f::div(ps2f::mul(speed, ps2f::from_i32(100 - k)), kHundred));
    e.work[2] = speed;
    // Only the low half of each word is replaced, by a multiple of 64 from 0 to 960; the high half
    // is left as reset_slot made it.
    e.words[0] = (e.words[0] & 0xFFFF0000u) | std::uint32_t((h >> 4) & 0x3C0);
    e.words[1] = (e.words[1] & 0xFFFF0000u) | std::uint32_t((h >> 8) & 0x3C0);
    // 6. The size of the small pieces, a tree piece's roll.
    if (mask == 0x04 || mask == 0x08) e.scale = {f(0.3f), f(0.3f), f(0.3f), 0};
    if (mask == 0x20) {
      // Drawn before the box is tested, so the number of random words spent does not depend on how
      // the piece is drawn.
      const std::uint32_t r = cx.host.random();
      if (box != nullptr) box->rotation = angle(std::int32_t((r >> 3) & 0xF800u));
    }
    // 7. Soil and water lie in the fog.
    const std::uint8_t byte = std::uint8_t(mask);
    e.fogged = byte >= 4 && byte <= 11 ? 1 : 0;
  }
  return last;
}

StartResult start_flash(Elements& pool, EffectCx& cx, const Vec4& position, std::int32_t a) {
  const auto slot = take(pool, cx, kFlash, position, 20);
  if (!slot) return {false, pool.slots.size()};
  // 1 to 6 pick the swaps to 191 to 196; another value leaves the flash its own colours.
  if (a >= 1 && a <= 6) pool.at(*slot).clut_swap = kinds::object_swap(cx, 190, std::size_t(190 + a));
  return {true, *slot};
}

bool flash_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::uint32_t t = ticks(e);
  // 1 + t × (2.9 - 0.03t), a growth that slows: 27 at frame 10 and about 45 at frame 19.
  const std::uint32_t s = ps2f::add(ps2f::kOne, ps2f::mul(t, ps2f::sub(f(2.9f), ps2f::mul(f(0.03f), t))));
  e.scale = Vec4::scale({ps2f::kOne, ps2f::kOne, ps2f::kOne, 0}, s);
  e.alpha = fade_out(e, 10);
  return false;
}

// The charge's timetable, by its age: core at 0, glyph and first ring at 30, a ring every fifth
// frame from 35 to 65, impact at 80. The core lives 90 frames and the glyph 60, so both begin
// their ten-frame fade at about the impact.
void charge_late(Elements& pool, EffectCx& cx, std::size_t i) {
  const Vec4 p = pool.at(i).position;
  const std::int32_t t = pool.at(i).age;
  if (t == 0) {
    start_charge_sprite(pool, cx, kCore, p, 90);
    kinds::sound_at(cx, p, 102);
  }
  if (t == 30) {
    const auto glyph = start_charge_sprite(pool, cx, kGlyph, p, 60);
    // Stored plus one so that 0 can mean the glyph got no slot; the use below subtracts it again.
    pool.at(i).work[kGlyphSlot] = glyph ? std::uint32_t(*glyph + 1) : 0;
    kinds::sound_at(cx, p, 103);
    start_charge_ring(pool, cx, p, 1);
  }
  if (t > 30 && t % 5 == 0) {
    if (const std::uint32_t g = pool.at(i).work[kGlyphSlot]; g != 0) ++pool.at(g - 1).frame;
    // At age 35 c is 0 and ring 2 starts; at 65 c is 6 and ring 8 starts. From 70 the count still
    // rises, but the test below starts no more rings.
    const std::uint32_t c = pool.at(i).work[kRingsStarted]++;
    if (c + 1 <= 7) {
      kinds::sound_at(cx, p, 103);
      start_charge_ring(pool, cx, p, c + 2);
    }
  }
  if (t == 80) impact(pool, cx, p);
}

bool core_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t t = e.age;
  if (EffectSprite* box = box_of(e)) {
    if (t < 15) {
      // Shrinks from 32 at frame 0 to about 2.13 at frame 14. Frames 15 to 20 leave that size
      // alone, and from 21 it is 2.0 and the cells begin to play.
      box->scale_x = box->scale_y = ps2f::div(ps2f::mul(ps2f::from_i32(16 * (15 - t)), kTwo), kFifteen);
    } else if (t > 20) {
      box->scale_x = box->scale_y = kTwo;
      // Played through once and held on the last cell.
      if (e.frame + 1 < box->cell_count) ++e.frame;
    }
  }
  e.alpha = fade(e, 9, 10);
  return false;
}

bool glyph_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  if (EffectSprite* box = box_of(e)) {
    box->scale_x = box->scale_y = kTwo;
    // charge_late advances this frame without knowing the cell count, so it is held to the last
    // cell here. A count of 0 is handled apart, since 0 - 1 would wrap to 65535.
    if (e.frame >= box->cell_count) e.frame = box->cell_count == 0 ? 0 : std::uint16_t(box->cell_count - 1);
  }
  e.alpha = fade_out(e, 10);
  return false;
}

bool charge_ring_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  // Closes three tenths of the remaining gap each frame, fast and then slower: towards 4.5 it goes
  // 1.35, 2.295, 2.957.
  e.anchor.y = ps2f::add(e.anchor.y, ps2f::mul(ps2f::sub(e.anchor.x, e.anchor.y), f(0.3f)));
  e.scale = {e.anchor.y, e.anchor.y, e.anchor.y, 0};
  e.alpha = fade_out(e, 6);
  return false;
}

// The low four bits modulo 3 give 122, 123 or 124. The first is slightly likelier, with six of the
// sixteen values against five each.
EffectId water_piece_id(std::uint32_t e) { return EffectId(122 + (e & 15u) % 3u); }
EffectId fire_piece_id(std::uint32_t) { return 126; }
EffectId tree_piece_id(std::uint32_t) { return 127; }
EffectId thunder_piece_id(std::uint32_t) { return 128; }
EffectId dark_piece_id(std::uint32_t) { return 129; }

void add_starts(KindStarts& table) {
  table["summons::start_wave"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    // Words 0 to 3 are the position, 4 the mask, 5 the level and 6 the mode. Without a pool an
    // empty result is returned and nothing starts.
    const kinds::CallWords a(call);
    return pool ? start_wave(*pool, cx, a.vec(0), a.at(4), a.i(5), a.i(6)) : StartResult{};
  };
  table["summons::start_column"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return pool ? start_column(*pool, cx, a.vec(0), a.at(4), a.at(5), a.at(6), a.i(7)) : StartResult{};
  };
  table["summons::start_creatures"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    if (pool == nullptr) return StartResult{};
    ps2f::Vec4 caster = a.vec(1);
    start_creatures(*pool, cx, caster, a.vec(5), a.i(9));
    // Word 0 is the spell's index, checked against the list before the write. The caster goes back
    // after start_creatures has run, so a change made to it there reaches the spell.
    if (cx.files.volume == 0 && a.at(0) < cx.tasks.spells.size()) cx.tasks.spells[a.at(0)].caster_position = caster;
    // Reported as started whatever the call above did; the 0 does not name the slot of a creature.
    return StartResult{true, 0};
  };
}

void add_steps(StepTable& table) {
  table[kWave].kind = wave_step;
  table[kWave].after = wave_late;
  // Covers the six element columns and 63, the plain one; the two chosen by mode follow on the
  // next line.
  for (int id = 57; id <= 63; ++id) table[std::size_t(id)].kind = column_step;
  table[164].kind = table[165].kind = column_step;
  table[kInnerRing].kind = ring_step;
  table[kOuterRing].kind = outer_ring_step;
  table[kCore].kind = core_step;
  table[kGlyph].kind = glyph_step;
  table[kFlash].kind = flash_step;
  table[kChargeRing].kind = charge_ring_step;
  table[168].kind = creature_step;
  table[168].after = creature_late;
  table[kTableIds - 1 + 26].after = charge_late;
}

}  // namespace tovel::effect::summons
