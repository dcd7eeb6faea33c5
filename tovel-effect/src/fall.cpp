// Falls: the spell's frames, its pieces, bolts and flashes, and its two impacts.
#include "tovel/effect/fall.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "kind_common.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::fall {
namespace {

// ps2f takes and returns floats as raw single-precision bit patterns in std::uint32_t, so the
// constants are written that way: 0x41A00000 is 20.0. A plain integer 20 in its place would not
// mean twenty.
constexpr std::uint32_t kTwenty = 0x41A00000u, kMinusTwenty = 0xC1A00000u, kGravity = 0x404CCCCDu;  // 3.2
constexpr std::uint32_t kThree = 0x40400000u, kTen = 0x41200000u, kHundred = 0x42C80000u;
constexpr std::uint32_t kFour = 0x40800000u, kTwo = 0x40000000u, kOneHalf = 0x3FC00000u;
constexpr std::uint32_t kWide = 0x43480000u;       // 200.0: narrower targets get pieces from further out
constexpr std::uint32_t kWiden = 0x3FCCCCCDu;      // 1.6
constexpr std::uint32_t kInner = 0x3F333333u;      // 0.7
constexpr std::uint32_t kAbove = 0x43FA0000u;      // 500.0
constexpr std::uint32_t kCeiling = 0x44610000u;    // 900.0
constexpr std::uint32_t kLowCeiling = 0x445E8000u; // 890.0
// A marker that start_piece compares bit for bit with the result of ground_below, so it must match
// the host's value exactly; the same goes for kNoHit and ground_hit.
constexpr std::uint32_t kNoGround = 0x461AB000u;   // 9900.0
constexpr std::uint32_t kNoHit = 0xBF800000u;      // -1.0
constexpr std::uint32_t kDebrisSpeed = 0x42340000u;  // 45.0
constexpr std::uint32_t kShowerDrop = 0x447A0000u;   // 1000.0
constexpr std::uint32_t kShowerSpeed = 0x43480000u;  // 200.0
constexpr std::uint32_t kShowerDebris = 0x41A00000u; // 20.0
constexpr std::uint32_t kPartGrowth = 0x3F666666u;   // 0.9
constexpr std::uint32_t kPartShrink = 0x3CF5C28Fu;   // 0.03
constexpr std::size_t kPieceSlots = 8;
// Keeps bits 2 to 7 of the cast's element word. Later tests such as mask == 0x10 compare the whole
// value, so the two low bits must be gone first.
constexpr std::uint32_t kElementBits = 0xFCu;
constexpr std::uint32_t kDropSound = 57, kStrikeSound = 41, kStrikeExtra = 67;
// The fall's words of a piece element.
constexpr std::size_t kFollowing = 0, kChara = 1, kFalling = 2;  // of `words`
constexpr std::size_t kMask = 0, kSpeed = 1, kGround = 2;         // of `work`

// The argument is cut to 16 bits and read as signed, so sums and shifts may overflow and simply
// wrap: 0xC000 becomes -16384.
std::uint32_t angle(std::int32_t units) { return chara::world_angle_to_radians(std::int16_t(units & 0xFFFF)); }

// Level bases by the element bit: 2, 4, 6 and 7 have fall levels.
std::optional<std::int32_t> level_base(std::uint32_t mask) {
  // The base is one below the first spell of its run, so spell minus base is the level: with mask
  // 0x10, spell 226 gives 226 - 224 = 2.
  switch (mask) {
    case 0x04: return 192;
    case 0x10: return 224;
    case 0x40: return 256;
    case 0x80: return 272;
    default: return std::nullopt;
  }
}

// Guards the four-entry level tables, which are indexed with level - 1. The level is unsigned, so
// a spell below its base wraps to a huge number and is turned down here too.
bool has_level(std::uint32_t level) { return level >= 1 && level <= 4; }

// The piece of an element bit: its effect id and its generator rows' kind.
struct PieceKind {
  EffectId id;
  std::size_t rows;
};
// The second value picks the row of FallTables::generators, which is indexed by this kind of piece
// and not by the spell's level.
PieceKind piece_kind(std::uint32_t mask) {
  switch (mask) {
    case 0x04: return {87, 0};
    case 0x10: return {6, 1};
    case 0x40: return {kFallBolt, 2};
    case 0x80: return {88, 3};
    default: return {negative_id(1), 0};
  }
}

bool selector(const EffectCx& cx) { return cx.files.volume != 0; }

void release(const SpellCast& c, EffectCx& cx) { spell::release_caster(c, cx); }

void screen_shake(EffectCx& cx, const ps2f::Vec4& at) {
  if (on_screen(cx, at)) push_request_4(cx, 0, 1, 10, 0);
}

void generators_at(EffectCx& cx, std::initializer_list<std::size_t> rows, const ps2f::Vec4& at) {
  for (const std::size_t row : rows) {
    particle::Generator g = kinds::row_generator(cx, row, "a fall");
    g.position = at;
    cx.particles.add_generator(g);
  }
}

ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t by) {
  p.z = ps2f::add(p.z, by);
  return p;
}

// From 0 to full over ten frames, full, then out over the life's last three.
std::uint32_t follow_alpha(const Element& e) {
  // With a life of 300, age 5 gives 0.5, ages 10 to 296 give one, and age 298 gives 2/3. The clamp
  // below covers an age that has run past the life.
  if (e.age <= 10) return ps2f::div(ps2f::from_i32(e.age), kTen);
  if (e.life - std::int32_t(e.age) > 3) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(e.life - std::int32_t(e.age)), kThree);
  return ps2f::lt(a, 0) ? 0 : a;
}

SpellCast& cast_at(EffectCx& cx, std::size_t index) {
  if (index >= cx.tasks.spells.size())
    fatal(fmt::format("fall task {} lies past the {} casts", index, cx.tasks.spells.size()));
  return cx.tasks.spells[index];
}

// Null when the cast has made no impact, when its slot number is out of range, or when that slot
// now holds another type of task, so callers must test the result.
FallImpact* impact_of(EffectCx& cx, const SpellCast& c) {
  if (!c.task_made || c.task_slot >= cx.tasks.slots.size()) return nullptr;
  auto* box = std::get_if<std::unique_ptr<FallImpact>>(&cx.tasks.slots[c.task_slot].task);
  return box ? box->get() : nullptr;
}

// The element's piece is gone: dead, freed, or its slot taken by another element.
bool piece_gone(const Elements& pool, std::uint64_t value) {
  // The value is packed by drop_piece: the pool slot in the low 32 bits, the element's serial in
  // the high 32. A serial that differs means the slot has been given to a newer element.
  const auto index = std::size_t(value & 0xFFFFFFFFu);
  const Element& e = pool.at(index);
  return e.live == 0 || e.dead != 0 || e.serial != std::uint32_t(value >> 32);
}

}  // namespace

// Runs one frame of a cast. Levels 1 and 2 drop pieces from here and push a hit as each is gone;
// levels 3 and 4 hand the work to a FallImpact and wait for it to finish. `dropped` counts the
// drops made, while `reserved2` counts the pieces still to land.
void step_task(Elements& pool, EffectCx& cx, std::size_t index) {
  SpellCast& c = cast_at(cx, index);
  const bool s = selector(cx);
  const auto age = std::int32_t(c.frame);
  const std::uint32_t mask = c.element & kElementBits;
  const auto& t = cx.tasks.tables.fall;
  // For ends that may come before or after age 120. From 120 on, step 3 has already released the
  // caster, so a later end must not release it again.
  const auto release_later = [&] {
    if (s && age < 120) release(c, cx);
  };
  // 1. The first frame: the aura, the releases, the level.
  if (age == 0) {
    if (c.target_flag == 1 && cx.host.chara_flag(c.target)) {
      spell::element_aura(cx, c.target, mask);
      if (mask & 0x10u) starters::start_about(cx, c.target, 38);
    } else {
      c.finished = 1;
      if (s) release(c, cx);
    }
    // Without the selector the caster is let go on the first frame, whether or not the target was
    // found; with it, the release waits for the spell's end or age 120.
    if (!s) release(c, cx);
    if (const auto base = level_base(mask)) c.level = std::uint32_t(c.spell - *base);
    // Starts at the full piece count and goes down by one per hit in step 5, so zero means that
    // many pieces have landed.
    c.reserved2 = has_level(c.level) ? std::uint32_t(t.pieces[c.level - 1]) : 0;
  }
  const bool levelled = has_level(c.level);
  const std::int16_t count = levelled ? t.pieces[c.level - 1] : 0;
  // 2. The drops, from age 20.
  if (age > 19 && levelled && c.dropped < count) {
    // This branch leaves `dropped` alone, so it is entered again on later frames. task_made keeps
    // a second impact from being made, and if no task slot was free the start is tried again next
    // frame.
    if (c.level >= 3) {
      if (!c.task_made) {
        const StartResult r = start_impact(cx, index, mask, c.level);
        if (r.started) {
          c.task_made = 1;
          c.task_slot = r.slot;
        }
      }
      if (FallImpact* box = impact_of(cx, c)) {
        // FallImpact::step does nothing until `go` is set. The owner is stored as the cast's id,
        // which the impact looks up again on each step instead of holding a pointer.
        box->go = 1;
        box->owner = c.id;
      }
    } else {
      // The delay is the number of frames between drops: 15 drops at ages 20, 35 and 50. A delay
      // of -1 drops on each frame, and 0 leaves k at age - 20, so just the frame at age 20 drops.
      const std::int16_t d = t.delay[c.level - 1];
      std::int32_t k = age - 20;
      if (d == -1) k = 0;
      else if (d != 0) k %= d;
      if (k == 0) {
        if (c.target_flag == 1 && cx.host.chara_flag(c.target)) {
          drop_piece(pool, cx, index, c.target, mask);
        } else {
          release_later();
          c.finished = 1;
        }
      }
    }
  }
  // 3. With the selector set the caster is released at age 120 at the latest.
  if (s && age == 120) release(c, cx);
  // 4. The impact's end is the spell's.
  if (levelled && c.level >= 3) {
    // The impact pushes its own hits, so all that is left here is to close the cast. The return
    // below keeps these levels out of the per-piece hits and the piece count.
    if (FallImpact* box = impact_of(cx, c); box && box->header.finished) {
      release_later();
      c.task_made = 0;
      c.in_progress = 0;
      c.finished = 1;
    }
    return;
  }
  // 5. A hit for each piece that has landed.
  if (age < 21) return;
  const ps2f::Vec4 at = s ? c.fixed_aim : c.aim;
  for (SpellCast::SystemSlot& slot : c.system_slots) {
    // A landed piece still fades for three frames, and piece_gone waits for the element to die, so
    // the hit comes after the fade. Clearing the flag makes it one hit per piece.
    if (!slot.flag || !piece_gone(pool, slot.value)) continue;
    slot.flag = 0;
    --c.reserved2;
    spell::push_hit(cx, c, at);
  }
  // 6. The end, once every piece has landed.
  if (c.reserved2 == 0 && levelled && c.dropped >= count) {
    release_later();
    c.in_progress = 0;
    c.finished = 1;
  }
}

// Picks a random start about the target, starts the piece there and records it in the cast, so
// that step_task can tell when it has gone.
void drop_piece(Elements& pool, EffectCx& cx, std::size_t index, std::uint32_t target, std::uint32_t mask) {
  SpellCast& c = cast_at(cx, index);
  const ps2f::Vec4 p = selector(cx) ? c.fixed_aim : c.aim;
  // 1. The target's reach.
  const std::uint32_t l = cx.host.random() >> 3;
  std::uint32_t w = cx.host.chara_width(target);
  // A width of 100 becomes 160, while 200 and over stay as they are.
  if (ps2f::lt(w, kWide)) w = ps2f::mul(w, kWiden);
  // 2. Where the piece starts about the target: 0.3 w to w out, high up, any way round.
  const std::uint32_t m =
      ps2f::sub(w, ps2f::div(ps2f::mul(ps2f::mul(kInner, w), ps2f::from_i32(std::int32_t(l % 101))), kHundred));
  // The masked bits run from 0 to 0x3F00, so the tilt runs from -4096 to 12032 units: a little
  // below level up to well above it.
  const std::uint32_t e = angle(std::int32_t(l & 0x3F00u) - 4096);
  const std::uint32_t a = angle(std::int32_t(l << 8));
  const std::uint32_t along = ps2f::mul(m, libm::cosf(e));
  const std::uint32_t rise = ps2f::add(ps2f::add(ps2f::mul(m, libm::sinf(e)), kAbove), p.z);
  std::uint32_t z = ps2f::add(rise, cx.host.chara_height(target));
  // 3. Some places have a low sky.
  const auto pair = cx.host.time_pair();
  // Heights below 900 are left alone, so 895 stays 895 while 950 comes down to 890.
  if (!ps2f::lt(z, kCeiling) && (pair[0] == 2 || (pair[1] == 0 && pair[2] == 4))) z = kLowCeiling;
  // x and y are relative to the target, but z is already a world height, as it includes p.z.
  // start_piece and step_follow rely on this: they add the anchor to x and y and use z as it
  // stands.
  const ps2f::Vec4 offset{ps2f::mul(along, libm::sinf(a)), ps2f::neg(ps2f::mul(along, libm::cosf(a))), z, ps2f::kOne};
  // 4. The piece, kept in the next slot while there is one.
  const StartResult r = start_piece(pool, cx, offset, target, mask);
  SpellCast& after = cast_at(cx, index);
  // A piece is tracked only if it started and one of the eight slots is left. Both counters go up
  // regardless, so a failed start still uses up a drop.
  if (after.next_piece >= 0 && std::size_t(after.next_piece) < kPieceSlots && r.started)
    after.system_slots[std::size_t(after.next_piece)] = {1, r.slot | std::uint64_t(pool.at(r.slot).serial) << 32};
  ++after.next_piece;
  ++after.dropped;
  kinds::sound_at(cx, p, kDropSound);
}

// Sets up a piece with its ground height, its companion and its generators. When the pool is full
// it reports failure, with the pool's size as a slot number that no element has.
StartResult start_piece(Elements& pool, EffectCx& cx, const ps2f::Vec4& offset, std::uint32_t target,
                        std::uint32_t mask) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  const PieceKind kind = piece_kind(mask);
  pool.reset_slot(cx, *slot, kind.id);
  Element& e = pool.at(*slot);
  e.life = 300;
  e.work[kMask] = mask;
  e.offset = offset;
  // While this is set and the target exists, step_follow refreshes the anchor, so the piece keeps
  // above a moving target. If the target goes, the piece falls about its last place.
  e.words[kFollowing] = 1;
  e.words[kChara] = target;
  e.anchor = cx.host.chara_position(target);
  if (mask == 0x10) {
    e.rotation.x = angle(0x4000);
  } else if (mask == 0x40) {
    e.rotation.x = angle(8192);
    e.scale = {kFour, kFour, kFour, 0};
  } else {
    // One draw gives three turns in multiples of 4096 units: the first two from 0 to 28672, the
    // third from 0 to 61440.
    const std::uint32_t r = cx.host.random();
    e.rotation = {angle(std::int32_t((r >> 3) & 0x7000u)), angle(std::int32_t(((r >> 11) & 7u) * 4096u)),
                  angle(std::int32_t(((r >> 7) & 15u) * 4096u)), ps2f::kOne};
    if (mask == 0x04) e.rotation_order = 1;
  }
  e.work[kSpeed] = kMinusTwenty;
  e.position = {ps2f::add(e.anchor.x, offset.x), ps2f::add(e.anchor.y, offset.y), offset.z, ps2f::kOne};
  e.words[kFalling] = 1;
  // The companion needs a second free slot. If there is none, the piece falls without it and the
  // start still counts as made.
  if (mask == 0x10) {
    if (const auto follower = pool.free_slot()) {
      pool.reset_slot(cx, *follower, kFallCompanion);
      Element& f = pool.at(*follower);
      f.life = 300;
      f.follows = 1;
      f.followed = *slot;
    }
  }
  Element& piece = pool.at(*slot);
  // Looks for ground below the starting position, so the position must be set before this call.
  // Where there is none, the piece lands at the target's own height.
  const std::uint32_t ground = cx.host.ground_below(piece.position);
  piece.work[kGround] = ground == kNoGround ? piece.anchor.z : ground;
  for (const std::int16_t row : cx.tasks.tables.fall.generators[kind.rows]) {
    // Zero marks an unused entry; FallTables::make also fills the places of a short list with
    // zeros.
    if (row <= 0) continue;
    particle::Generator g = kinds::row_generator(cx, std::size_t(row), "a fall piece");
    // Links the generator to the piece's slot instead of giving it a fixed position as
    // generators_at does, because the piece moves.
    g.position_link = {link::kPosition, 0xFFFF, std::int32_t(*slot), *slot};
    cx.particles.add_generator(g);
  }
  return {true, *slot};
}

StartResult start_part(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t member) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kFallPart);
  Element& e = pool.at(*slot);
  e.life = 15;
  e.position = position;
  // Members 1 to 6 swap colours from object 190 to objects 191 to 196. Other numbers leave the
  // element's own colours.
  if (member >= 1 && member <= 6) e.clut_swap = kinds::object_swap(cx, 190, 190 + member);
  return {true, *slot};
}

bool step_follow(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  e.alpha = follow_alpha(e);
  // The angle goes to units and back so that the sum wraps at 16 bits. At 1024 units a step, a
  // full turn takes 64 steps; effect 88 does not spin.
  if (e.effect_id != 88) e.rotation.y = angle(chara::world_radians_to_angle(e.rotation.y) + 1024);
  if (e.words[kFollowing] && cx.host.chara_flag(e.words[kChara])) e.anchor = cx.host.chara_position(e.words[kChara]);
  e.position = {ps2f::add(e.anchor.x, e.offset.x), ps2f::add(e.anchor.y, e.offset.y), e.offset.z, ps2f::kOne};
  return false;
}

// Moves offset.z alone; step_follow turns it into a position. Landing runs once, since it clears
// kFalling, which the first test checks.
void step_drop(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  if (!e.words[kFalling]) return;
  // 1. Still above the ground: falling faster.
  if (ps2f::lt(e.work[kGround], e.offset.z)) {
    // The speed grows before the move, so from the starting -20 the first two steps are -23.2 and
    // -26.4.
    e.work[kSpeed] = ps2f::sub(e.work[kSpeed], kGravity);
    e.offset.z = ps2f::add(e.offset.z, e.work[kSpeed]);
    return;
  }
  // 2. Landed: its sound and a shake.
  const std::uint32_t mask = e.work[kMask];
  const ps2f::Vec4 at = e.position;
  push_element_request(cx, at, mask);
  screen_shake(cx, at);
  // 3. Debris.
  const ps2f::Vec4 turn{0, 0, angle(0xC000), ps2f::kOne};
  if (mask & 0x14u) debris::start(pool, cx, at, turn, kDebrisSpeed, 9, -1);
  else if (mask & 0x80u) debris::start_trails(pool, cx, at, turn, kDebrisSpeed, 9);
  // 4. The flash.
  const ps2f::Vec4 up = raised(at, kTwenty);
  if (mask == 0x04) start_part(pool, cx, up, 6);
  else if (mask == 0x80) start_part(pool, cx, up, 4);
  else {
    // Mask 0x10 comes here as well as the default pieces: it had debris above, but shares this
    // flash and its generators.
    start_part(pool, cx, up, 1);
    generators_at(cx, {91, 93}, up);
  }
  // 5. Three frames to fade.
  Element& piece = pool.at(i);
  piece.words[kFalling] = 0;
  // Jumps to the point where follow_alpha starts to fade: a life of 300 puts the age at 297, which
  // leaves 3/3, 2/3 and 1/3. Both ages are moved together so they agree.
  piece.age = piece.elapsed = std::uint16_t(piece.life - 3);
}

// A bolt does not fall like the other pieces. It waits until age 20, strikes the ground beneath it
// in a single frame and ends.
void step_bolt(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  if (e.age != 20) return;
  ps2f::Vec4 at = e.position;
  at.z = e.work[kGround];
  const auto slot = free_thunder_slot(cx.tasks.fall_slots);
  const auto lifetime = cx.tasks.tables.tornado_sounds[0];
  // One to eight nodes. The draw and the making of the bolt happen even when no thunder slot is
  // free, so the battle random sequence does not depend on how full the slots are; without a slot
  // the bolt is dropped and the rest still plays.
  const auto nodes = std::int32_t(cx.host.battle_random() & 7u) + 1;
  Bolt bolt = Bolt::make(cx, at, lifetime, 0x437A0000u, nodes);
  if (slot) arm_thunder_slot(cx.tasks.fall_slots[*slot], std::move(bolt));
  kinds::sound_at(cx, at, kStrikeSound);
  push_element_request(cx, at, pool.at(i).work[kMask]);
  screen_shake(cx, at);
  start_part(pool, cx, raised(at, kTwenty), 2);
  generators_at(cx, {190, 191}, at);
  Element& bolt_piece = pool.at(i);
  // The age goes straight to the full life, with no fading frames left, and step_task then sees
  // the piece as gone and pushes its hit.
  bolt_piece.age = bolt_piece.elapsed = std::uint16_t(bolt_piece.life);
}

bool step_companion(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  e.alpha = follow_alpha(e);
  if (e.follows) {
    const Element& piece = pool.at(e.followed);
    // Taking over the piece's age makes the companion fade with it: when step_drop jumps the piece
    // to its last three frames, the companion jumps too. Both have a life of 300, so follow_alpha
    // gives matching values.
    e.age = piece.age;
    e.elapsed = piece.elapsed;
  }
  return false;
}

bool step_part(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  const std::uint32_t t = ps2f::from_i32(e.age);
  // The size is 1 + t * (0.9 - 0.03 * t): 1 at the start, 7 at age 10 and 7.75 at age 15, where
  // the curve peaks. A start_part life of 15 therefore ends before it would shrink; a longer life
  // would show it shrinking.
  const std::uint32_t size = ps2f::add(ps2f::kOne, ps2f::mul(t, ps2f::sub(kPartGrowth, ps2f::mul(kPartShrink, t))));
  e.scale = {size, size, size, 0};
  const std::int32_t left = e.life - std::int32_t(e.age);
  if (left > 10) {
    e.alpha = ps2f::kOne;
  } else {
    // Ten frames left give 10 / 10, so the fade starts from full with no jump.
    const std::uint32_t a = ps2f::div(ps2f::from_i32(left), kTen);
    e.alpha = ps2f::lt(a, 0) ? 0 : a;
  }
  return false;
}

StartResult start_impact(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level) {
  std::unique_ptr<FallImpact> box = new_impact(cx, index, mask, level);
  // The kind must be read before the box is moved away, as the pointer is null afterwards. Storms
  // go in under a different kind from showers, though the task type is the same.
  const std::int64_t kind = box->storm ? task_kind::kDrawGroup : task_kind::kFall;
  return cx.tasks.insert(kind, std::move(box));
}

// Makes the pieces with their places and delays up front; nothing moves until `go` is set. Mask
// 0x40 gives a storm of strikes already on the ground, other masks a shower of falling models.
std::unique_ptr<FallImpact> new_impact(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level) {
  const SpellCast& c = cast_at(cx, index);
  auto box = std::make_unique<FallImpact>();
  box->storm = mask == 0x40;
  box->mask = mask;
  box->level = level;
  box->point = selector(cx) ? c.fixed_aim : c.aim;
  const auto& t = cx.tasks.tables.fall;
  // Maps levels 1 to 4 to 0 to 3; the mask keeps the index inside the four-entry tables for other
  // values.
  const std::size_t l = std::size_t(level - 1) & 3u;
  const ps2f::Vec4 subject = cx.host.subject_position(), bounds = cx.host.bounds();
  if (box->storm) {
    for (std::int32_t i = 0; i < t.storm_strikes[l]; ++i) {
      // Strikes come five steps apart: 0, 5, 10 and so on.
      FallImpact::Piece p{particle_model_x012(cx), 5 * i};
      const double r1 = double(std::int32_t(cx.host.battle_random()));
      // The draw is read as signed and scaled by 2^-31, so the distance runs from -300 to 300. A
      // negative one just falls on the opposite side of the turn.
      const std::uint32_t distance = std::bit_cast<std::uint32_t>(float(r1 * 300.0 * 0x1p-31));
      const std::uint32_t turn = battle_angle(cx.host.battle_random());
      const ps2f::Vec4 off = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), turn), {0, distance, 0, 0});
      ps2f::Vec4 at = wrap_into_view(ps2f::Vec4::add(box->point, off), subject, bounds);
      ps2f::Vec4 hit = at;
      if (cx.host.ground_hit(at, hit, 0) != kNoHit) at.z = hit.z;
      p.draw.position = p.draw.bolt_start = p.draw.bolt_end = at;
      p.draw.scale = {kTwo, kTwo, kTwo, ps2f::kOne};
      // Odd-numbered strikes queue this sound while the storm is being built, ahead of the sounds
      // they make when they land in FallImpact::step.
      if (i % 2 == 1)
        push_request(cx, HostRequest{{tag::kSoundAtWith, at.x, at.y, at.z, at.w, kStrikeSound, kStrikeExtra}});
      box->pieces.push_back(std::move(p));
    }
    return box;
  }
  const ps2f::Vec4 aim = wrap_into_view(box->point, subject, bounds);
  // The first piece uses a turn of zero; each later one uses the angle drawn at the end of the
  // pass before. Moving that draw would change the order of the battle random numbers.
  std::uint32_t theta = 0;
  for (std::int32_t i = 0; i < t.shower_pieces[l]; ++i) {
    FallImpact::Piece p;
    std::uint32_t scale = kOneHalf;
    if (mask == 0x80) p.draw = spin_model_x604(cx), scale = t.dark_scale[l];
    else if (mask == 0x10) p.draw = posed_x300_model(cx);
    else if (mask == 0x08) p.draw = particle_model(cx, (cx.host.battle_random() & 3u) | 4u), scale = kFour;
    else p.draw = random_name_model(cx);
    p.draw.scale = {scale, scale, scale, ps2f::kOne};
    const double r = double(std::int32_t(cx.host.battle_random()));
    // The absolute value keeps the distance between 100 and 500, so no piece comes down right on
    // the aim: a draw of half the range gives 100 + 200 = 300.
    const auto distance = std::bit_cast<std::uint32_t>(float(100.0 + std::fabs(r * 0x1p-31 * 400.0)));
    const ps2f::Vec4 off = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), theta), {0, distance, 0, 0});
    ps2f::Vec4 ground = ps2f::Vec4::add(aim, off);
    ps2f::Vec4 hit = ground;
    if (cx.host.ground_hit(ground, hit, 0) == kNoHit) {
      // With no ground to land on, the piece gets a random floor up to 200 above or below the aim.
      // This extra draw is made in that case alone.
      const double h = double(std::int32_t(cx.host.battle_random()));
      ground.z = ps2f::add(aim.z, std::bit_cast<std::uint32_t>(float(h * 0x1p-31 * 200.0)));
    } else {
      ground.z = hit.z;
    }
    p.ground = ground.z;
    // Starts 1000 above its own landing height, so the time to fall is the same on uneven ground
    // and the delays alone space out the landings.
    p.draw.position = raised(ground, kShowerDrop);
    p.draw.velocity = {0, 0, 0, ps2f::kOne};
    p.draw.rotation = direction_angles({0, 0, ps2f::neg(ps2f::kOne), 0});
    // Pieces fall in pairs: 0 and 1 at once, 2 and 3 after five steps, 4 and 5 after ten.
    p.delay = 5 * (i / 2);
    box->pieces.push_back(std::move(p));
    theta = battle_angle(cx.host.battle_random());
  }
  return box;
}

// Picks a generator row and its three fields from the two numbers, then adds the generator. With
// `a` at 1, `v` is not looked at; with `a` at 2 or more, `v` alone decides.
void start_boss_burst(EffectCx& cx, std::uint32_t a, std::uint32_t v, const ps2f::Vec4& position) {
  struct Row {
    std::uint32_t generator;
    std::array<std::uint32_t, 3> fields;
    bool flag;
  };
  Row row;
  // Rows lie 56 apart, so v = 3 gives 0x5EEAB0 + 168 = 0x5EEB58. Odd and even values of v differ
  // in the second field.
  if (a == 0 && v <= 3) row = {0x5EEAB0u + 56u * v, {0x5EEBD0u, v % 2 ? 0x5EEC10u : 0x5EEBF0u, 0}, true};
  else if (a == 0) row = {0x5EEB90u, {0x5EEC30u, 0x5EEBF0u, 0}, false};
  else if (a == 1) row = {0x5EEC50u, {0x5EEC90u, 0x5EECB0u, 0x5EECD0u}, false};
  else if (v == 2) row = {0x5EED60u, {0x5EEE30u, 0, 0}, false};
  else if (v == 3) row = {0x5EED98u, {0x5EEE90u, 0x5EEE70u, 0}, true};
  else row = {0x5EEDD0u, {0x5EEEB0u, 0, 0}, true};
  auto g = boss::boss_generator(cx, row.generator, row.fields, position);
  if (!g) return;
  g->distance_fade = row.flag ? 1 : 0;
  cx.particles.add_generator(*g);
}

void add_starts(KindStarts& table) {
  table["fall::step_task"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    // Checked here so that a bad index gives an empty result, where cast_at would stop the
    // program.
    if (!pool || a.at(0) >= cx.tasks.spells.size()) return StartResult{};
    step_task(*pool, cx, a.at(0));
    return StartResult{true, 0};
  };
  table["fall::start_part"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    // Words 0 to 3 are the position and word 4 is the member.
    return pool ? start_part(*pool, cx, a.vec(0), a.at(4)) : StartResult{};
  };
  table["fall::start_boss_burst"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    start_boss_burst(cx, a.at(0), a.at(1), a.vec(2));
    return StartResult{true, 0};
  };
}

void add_steps(StepTable& table) {
  // These ids take in those piece_kind gives for masks 0x04, 0x10 and 0x80. A new falling piece
  // needs its id here or it will neither follow nor drop.
  for (const int id : {0, 6, 87, 88}) {
    table[std::size_t(id)].kind = step_follow;
    table[std::size_t(id)].after = step_drop;
  }
  table[kFallCompanion].kind = step_companion;
  table[kFallPart].kind = step_part;
  table[kTableIds - 1 + 14].after = step_bolt;
}

}  // namespace tovel::effect::fall

namespace tovel::effect {

// Copies the group's lists into fixed tables of four. Entries that a short list lacks become zero,
// so the steps can index by level without checking sizes.
FallTables FallTables::make(const Effect& group) {
  FallTables t;
  for (std::size_t l = 0; l < 4; ++l) {
    const auto at = [&](const auto& list) { return l < list.size() ? list[l] : decltype(list[l]){}; };
    t.pieces[l] = at(group.fall_level);
    t.delay[l] = at(group.fall_delay);
    for (std::size_t k = 0; k < 3; ++k) {
      // The list is flat, three rows to a kind: kind 2, row 1 is entry 7.
      const std::size_t n = 3 * l + k;
      t.generators[l][k] = n < group.fall_et.size() ? group.fall_et[n] : 0;
    }
    t.shower_pieces[l] = at(group.fall_elements);
    t.dark_scale[l] = std::bit_cast<std::uint32_t>(at(group.fall_dark_scale));
    t.shower_hits[l] = at(group.fall_hits);
    t.storm_strikes[l] = at(group.fall_bolts);
    t.storm_hits[l] = at(group.fall_bolt_hits);
  }
  return t;
}

ps2f::Vec4 wrap_sum(const ps2f::Vec4& a, const ps2f::Vec4& b, const ps2f::Vec4& bounds) {
  ps2f::Vec4 r = ps2f::Vec4::add(a, b);
  // Adding two points adds their w as well, so it is put back to one. Then x and y are wrapped,
  // each with its own pair of bounds.
  r.w = ps2f::kOne;
  r.x = wrap_toward(r.x, b.x, a.x, bounds.x, bounds.z);
  r.y = wrap_toward(r.y, b.y, a.y, bounds.y, bounds.w);
  return r;
}

// Steps a storm or a shower once `go` is set. Both pass through hit_if, which compares the counter
// with the level's hit frames, so the counter must move after that call.
void FallImpact::step(Elements& pool, EffectCx& cx) {
  if (!go) return;
  SpellCast* owner_cast = cx.tasks.find_cast(owner);
  const auto& t = cx.tasks.tables.fall;
  const auto hit_if = [&](const std::array<std::int32_t, 4>& frames, std::int32_t after) {
    for (const std::int32_t f : frames) {
      // A hit frame of 30 with `after` at 25 fires when the counter is 55. The break gives one hit
      // even if two entries name the same frame, and zero entries are not skipped.
      if (counter != f + after) continue;
      // The cast may have ended while the impact still runs, so a missing or dead owner gets no
      // hit.
      if (owner_cast && owner_cast->live == 1)
        push_request(cx, HostRequest{{owner_cast->caster_flag, owner_cast->caster, owner_cast->target_flag,
                                      owner_cast->target, owner_cast->id, owner_cast->aim.x, owner_cast->aim.y,
                                      owner_cast->aim.z, owner_cast->aim.w, owner_cast->target_flags,
                                      std::uint32_t(owner_cast->spell)}});
      break;
    }
  };
  if (storm) {
    bool all = true;
    // The strikes are bolts: their turns are worked out together once all have stepped.
    DrawSteps steps(cx);
    for (Piece& p : pieces) {
      if (p.delay > 0) {
        --p.delay;
        all = false;
        continue;
      }
      steps.step(p.draw);
      if (p.landed) continue;
      // A strike lands on its first frame.
      p.landed = true;
      const ps2f::Vec4 at = p.draw.position;
      const auto code = spell::element_index(mask);
      if (code == 4u) {
        const StartResult r = ElementDraw::start(cx, at, kUnitW, ps2f::kOne, 4);
        if (r.started)
          if (auto* d = std::get_if<std::unique_ptr<ElementDraw>>(&cx.tasks.slots[r.slot].task)) {
            (*d)->scale_end = {fall::kFour, fall::kFour, fall::kFour, ps2f::kOne};
          }
        push_request(cx, HostRequest{{tag::kSoundAtWith, point.x, point.y, point.z, point.w, 56, 72}});
      } else {
        ElementDraw::start(cx, at, kUnitW, fall::kTwo, code.value_or(6));
      }
      push_request(cx,
                   HostRequest{{tag::kSoundAtWith, at.x, at.y, at.z, at.w, fall::kStrikeSound, fall::kStrikeExtra}});
      kinds::sound_at(cx, at, kThunderSound);
    }
    hit_if(t.storm_hits, 25);
    const std::int32_t last = *std::max_element(t.storm_hits.begin(), t.storm_hits.end()) + 25;
    ++counter;
    // The counter has already moved on, so with a last hit at 55 the storm ends at 56, after that
    // hit went out. Strikes still waiting on their delay hold it open as well.
    if (all && counter > last) header.finished = 1;
    return;
  }
  if (!ending) {
    const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
    bool all = true;
    for (Piece& p : pieces) {
      if (p.landed) continue;
      // Cleared before the piece moves, so a piece landing on this step still counts as falling
      // and the ending begins one step later.
      all = false;
      if (p.delay > 0) {
        --p.delay;
        continue;
      }
      if (!p.started && mask != 0x40 && mask != 0x08) kinds::sound_at(cx, p.draw.position, fall::kDropSound);
      p.started = true;
      p.draw.position = wrap.into_view(p.draw.position);
      // The velocity points down, so it is negated to a speed, raised by 3.2, capped at 200 and
      // negated back: -3.2, -6.4, -9.6. By the 25th step these add up to 1040, more than the 1000
      // the piece started above its ground.
      const std::uint32_t speed = ps2f::add(ps2f::neg(p.draw.velocity.z), fall::kGravity);
      p.draw.velocity.z = ps2f::neg(ps2f::lt(fall::kShowerSpeed, speed) ? fall::kShowerSpeed : speed);
      p.draw.step(cx);
      p.draw.position.z = ps2f::add(p.draw.position.z, p.draw.velocity.z);
      if (ps2f::lt(p.ground, p.draw.position.z)) continue;
      p.landed = true;
      const ps2f::Vec4 at = p.draw.position;
      p.draw.rotation = {fall::angle(0xC000), 0, battle_angle(cx.host.battle_random()), ps2f::kOne};
      constexpr std::array<std::uint32_t, 6> kParts{5, 1, 0, 3, 2, 4};
      const auto element = spell::element_index(mask);
      // A mask without an element index gets no flash, though its debris and shake still play.
      if (element) ElementDraw::start(cx, at, kUnitW, fall::kTwo, kParts[*element]);
      debris::start_3(pool, cx, at, p.draw.rotation, fall::kShowerDebris, std::uint8_t(mask), 4, true);
      if (on_screen(cx, at)) push_request_4(cx, 2, 2, 3, 2);
      if (mask == 0x08) {
        kinds::sound_at(cx, at, 65);
        // The flag belongs to the impact, not the piece, so this sound plays for the first landing
        // alone.
        if (!second_sound) push_request(cx, HostRequest{{tag::kSoundAtWith, at.x, at.y, at.z, at.w, 66, 48}});
        second_sound = true;
      } else {
        push_element_request(cx, at, mask);
      }
    }
    if (mask != 0x08) hit_if(t.shower_hits, 5);
    ++counter;
    if (all) {
      // The ending counts from zero again. Its counter goes up by two a step, so it reaches 14 and
      // finishes on the seventh.
      counter = 0;
      ending = true;
    }
    return;
  }
  if (mask != 0x08) hit_if(t.shower_hits, 5);
  counter += 2;
  if (counter >= 14) header.finished = 1;
}

}  // namespace tovel::effect
