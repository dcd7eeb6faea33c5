// The tornado: its tables, the flash, the rings, the emitter and its pieces, and the task
// of the two highest levels.
#include "tovel/effect/tornado.h"

#include <algorithm>
#include <bit>

#include "kind_common.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::tornado {
namespace {

// ps2f takes and returns raw words, so these are the bit patterns of single-precision numbers:
// 0x40A00000 is 5.0. Integer arithmetic on them would give nonsense.
constexpr std::uint32_t kFive = 0x40A00000u, kTen = 0x41200000u, kTwentyFive = 0x41C80000u, kThirty = 0x41F00000u;
constexpr std::uint32_t kTenth = 0x3DCCCCCDu, kHalf = 0x3F000000u, kFour = 0x40800000u;
constexpr std::uint32_t kQuarter = 0x3E800000u, kThreeQuarters = 0x3F400000u;
constexpr std::uint32_t kHundredsThree = 0x43960000u;  // 300.0
constexpr std::uint32_t kThirdTurn = 0x40060A92u;      // 2.0943952
constexpr std::uint32_t kElementBits = 0xFCu;
constexpr std::uint32_t kTaskModel = 195;
constexpr std::size_t kUseAnchor = 2;                   // of `words`
// The meaning of a work word depends on the element: word 0 is a level index in a ring but the
// element word in an emitter, and word 2 is a count in an emitter but a radius in a piece.
constexpr std::size_t kLevelIndex = 0, kRingIndex = 1;  // of `work`
constexpr std::size_t kWord = 0, kEmitted = 2;          // the emitter's `work`
constexpr std::size_t kRadius = 2, kHeading = 1;        // a piece's `work` and `words`

struct Codes {
  std::uint32_t ring89, ring90, ring91;
  std::int16_t smoke;
};
// Rows follow the element index. A ring code of 0 makes start_ring leave the colours alone, so the
// second row changes the smoke's texture but no ring.
constexpr std::array<Codes, 5> kCodes{{{181, 223, 216, 114}, {0, 0, 0, 110}, {176, 218, 211, 151},
                                       {178, 220, 213, 153}, {177, 219, 212, 152}}};
// Pieces for levels 1 to 4 over the emitter's whole life, not per frame.
constexpr std::array<std::uint32_t, 4> kPieceRates{0x41000000u, 0x41600000u, 0x41A00000u, 0x41D00000u};  // 8 14 20 26

std::uint32_t angle(std::int32_t units) { return chara::world_angle_to_radians(std::int16_t(units & 0xFFFF)); }
// The sum is made in 16-bit units and cut to 16 bits, so a rotation wraps after a full turn and
// does not grow without end.
std::uint32_t turned(std::uint32_t radians, std::int32_t units) {
  return angle(chara::world_radians_to_angle(radians) + units);
}

// The element's index 0 to 5 of its one element bit, or none.
std::optional<std::uint32_t> index_of(std::uint32_t word) { return spell::element_index(word); }

// The index can reach 5 but the table has five rows, so the last element gets all zeros, as does a
// word without an index.
Codes codes_of(std::uint32_t word) {
  const auto i = index_of(word);
  return i && *i < kCodes.size() ? kCodes[*i] : Codes{0, 0, 0, 0};
}

std::size_t level_slot(std::uint32_t level_index) { return std::min<std::uint32_t>(level_index, 3); }

// t / 5 over the first five frames, full, then down to 0 over the last `fade` frames.
std::uint32_t fade_alpha(std::int32_t t, std::int32_t life, std::int32_t fade, std::uint32_t fade_f) {
  // With the rings' life of 60 and fade of 25, t = 3 gives 0.6, t = 5 to 35 gives 1 and t = 48
  // gives 12/25 = 0.48. Past the end of life the quotient turns negative and is held at 0. fade_f
  // must be the same number as fade, as a float.
  if (t < 6) return ps2f::div(ps2f::from_i32(t), kFive);
  if (life - fade > t) return ps2f::kOne;
  const std::uint32_t a = ps2f::div(ps2f::from_i32(life - t), fade_f);
  return ps2f::lt(a, 0) ? 0 : a;
}

// Works out the point relative to the subject, wrapped into the bounds, adds the offset there,
// then returns to world coordinates and wraps x and y again. This picks the copy of the point that
// belongs with the subject in a world that repeats.
ps2f::Vec4 near_subject(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& offset) {
  const ps2f::Vec4 s = cx.host.subject_position();
  const ps2f::Vec4 b = cx.host.bounds();
  const ps2f::Vec4 local{wrap_range(ps2f::sub(point.x, s.x), b.x, b.z), wrap_range(ps2f::sub(point.y, s.y), b.y, b.w),
                         point.z, ps2f::kOne};
  const ps2f::Vec4 q = ps2f::Vec4::add(local, offset);
  ps2f::Vec4 r = ps2f::Vec4::add(q, s);
  r.w = ps2f::kOne;
  r.x = wrap_toward(r.x, q.x, s.x, b.x, b.z);
  r.y = wrap_toward(r.y, q.y, s.y, b.y, b.w);
  // The height is the point's own: neither the offset's z nor the sums with the subject reach the
  // result.
  r.z = point.z;
  return r;
}

}  // namespace

StartResult start_ring(Elements& pool, EffectCx& cx, EffectId id, const ps2f::Vec4& point,
                       const PfxOverride& override, std::uint32_t level, std::uint32_t ring, std::uint32_t code,
                       std::uint32_t base) {
  // A full pool gives failure and an index one past the last slot, so the index must not be used
  // without looking at the flag.
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.life = 60;
  e.work[kLevelIndex] = level - 1;
  if (id != kRing89) e.work[kRingIndex] = ring;
  // With this set, ring_step starts from the anchor each frame. Without it the offset and the rise
  // would be added again to last frame's position, and the ring would drift away.
  e.words[kUseAnchor] = 1;
  e.anchor = point;
  e.position = point;
  if (override.flag == 1) e.offset = override.offset;
  if (code != 0) e.clut_swap = kinds::object_swap(cx, base, code);
  return {true, *slot};
}

// Size, height and alpha are worked out afresh from the age, while the z rotation builds on its
// last value. a and b are the width at frames 0 and 30, c and d the same for the height of the
// shape.
bool ring_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const TornadoSystem& sys = cx.tasks.tables.tornado;
  const std::int32_t t = e.age, life = e.life;
  const std::size_t level = level_slot(e.work[kLevelIndex]);
  e.position = ps2f::Vec4::add(e.words[kUseAnchor] ? e.anchor : e.position, e.offset);
  std::uint32_t a, b, c, d;
  if (e.effect_id == kRing89) {
    // 546 units of the 65536 in a turn are about 3 degrees a frame.
    e.rotation.z = turned(e.rotation.z, 546);
    a = sys.ring89[0][level], b = sys.ring89[1][level], c = sys.ring89[2][level], d = sys.ring89[3][level];
  } else {
    const bool is90 = e.effect_id == kRing90;
    // The mask keeps the ring number inside its table: two rings for 90, four for 91.
    const std::size_t r = e.work[kRingIndex] & (is90 ? 1u : 3u);
    const auto row = [&](std::size_t k) { return is90 ? sys.ring90[k][r][level] : sys.ring91[k][r][level]; };
    a = row(0), b = row(1), c = row(2), d = row(3);
    // The rise is row(4) spread over thirty frames and then held, so frame 15 stands at half of
    // it.
    e.position.z =
        ps2f::add(e.position.z, ps2f::div(ps2f::mul(ps2f::from_i32(std::min(t, 30)), row(4)), kThirty));
    // The table gives the turn for thirty frames. The division drops the remainder: 1000 becomes
    // 33 a frame, 990 after thirty.
    e.rotation.z = turned(e.rotation.z, (is90 ? sys.turn90[r] : sys.turn91[r]) / 30);
  }
  e.position.w = ps2f::kOne;
  const std::uint32_t tf = ps2f::from_i32(t);
  // Unlike the rise, the growth is not held at frame 30: from a = 1 to b = 3 the scale is 3 at
  // frame 30 and 4 at frame 45.
  e.scale.x = e.scale.y = ps2f::add(a, ps2f::mul(tf, ps2f::div(ps2f::sub(b, a), kThirty)));
  e.scale.z = ps2f::add(c, ps2f::mul(tf, ps2f::div(ps2f::sub(d, c), kThirty)));
  e.alpha = fade_alpha(t, life, 25, kTwentyFive);
  return false;
}

// The count of pieces is kept as a float, and each time it passes a whole number one piece is
// spawned. At level 2 with a life of 30 it grows by 14/30: from 0 it reads 0.47, 0.93, 1.4, so the
// first piece comes on the third step. Levels outside 1 to 4 leave the count as it is and spawn
// nothing.
void emitter_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t a = ps2f::to_i32(e.work[kEmitted]);
  const auto level = std::int8_t(e.variant);
  if (level >= 1 && level <= 4)
    e.work[kEmitted] =
        ps2f::add(e.work[kEmitted], ps2f::div(kPieceRates[std::size_t(level - 1)], ps2f::from_i32(e.life)));
  const std::int32_t b = ps2f::to_i32(e.work[kEmitted]);
  // spawn_piece resets and fills slots of the same pool, so it reads from a copy, not from a
  // reference into that pool.
  const Element emitter = e;
  for (std::int32_t k = a; k < b; ++k) spawn_piece(pool, cx, emitter);
}

void spawn_piece(Elements& pool, EffectCx& cx, const Element& emitter) {
  // One random number feeds most choices: bits 3 and 4 the variant, 7 to 14 the radius, 15 to 18
  // the heading, 19 to 26 the packed word. It is drawn before the slot is sought, so a full pool
  // still uses up one number; moving the draw would shift the random sequence for later callers.
  const std::uint32_t r = cx.host.random();
  const std::uint32_t variant = (r >> 3) & 3u;
  // h runs from 3 to 9, which makes sizes of 0.15 to 0.45 for element 0, 0.3 to 0.9 for element 1
  // and 1.2 to 3.6 for element 2.
  const auto h = ps2f::from_i32(std::int32_t(3 + ((r >> 5) % 7)));
  const std::uint32_t word = emitter.work[kWord];
  const auto index = index_of(word);
  EffectId id = 0;
  std::uint32_t size = 0;
  switch (index.value_or(6)) {
    case 0: id = EffectId(92 + variant), size = ps2f::mul(ps2f::mul(kTenth, kHalf), h); break;
    case 1: id = EffectId(96 + variant), size = ps2f::mul(kTenth, h); break;
    case 2: id = 100, size = ps2f::mul(ps2f::mul(kTenth, kFour), h); break;
    case 3: id = 101, size = ps2f::kOne; break;
    default: break;
  }
  const auto slot = pool.free_slot();
  if (!slot) return;
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  e.life = 35;
  e.motion = emitter.motion;
  e.anchor = emitter.anchor;
  // The remainder is taken before the 1 is added, so this is 1 to 7 and the starting radius is 0.1
  // to 0.7 of motion.w.
  const auto turns = ps2f::from_i32(std::int32_t(1 + ((r >> 3) & 0xFF0u) % 7));
  e.work[kRadius] = ps2f::mul(ps2f::mul(kTenth, emitter.motion.w), turns);
  // Keeping four bits leaves sixteen starting headings, 22.5 degrees apart.
  e.words[kHeading] = (r >> 3) & 0xF000u;
  e.scale = {size, size, size, 0};
  if (index == 2u || index == 3u) {
    e.frame = std::uint16_t(variant);
    const std::uint32_t r2 = cx.host.random();
    if (auto* s = std::get_if<SpriteDrawable>(&e.drawable))
      s->sprite.rotation = angle(std::int32_t((r2 >> 3) & 0xF100u));
  } else {
    // Two values in steps of 0x1000 share the word, one in the low half and one in the high half.
    e.words[0] = ((r >> 7) & 0xF000u) | ((r >> 11) & 0xF000u) << 16;
  }
  // The subtraction wraps in eight bits, so one comparison tests for a low byte of 4 to 11. Of the
  // single element bits, 4 and 8 pass; a word of 0 becomes 252 and fails.
  e.fogged = std::uint8_t(word - 4) < 8 ? 1 : 0;
  // piece_step writes x and y anew, so the z is the part of this offset that lasts.
  e.offset = emitter.offset;
}

// Moves a piece along a widening, climbing spiral round its anchor. flash set motion up for this:
// x and w together give the arc covered in a frame, y widens the radius and z lifts the piece.
bool piece_step(Elements& pool, EffectCx&, std::size_t i) {
  Element& e = pool.at(i);
  if (e.effect_id >= 100) {
    if (auto* s = std::get_if<SpriteDrawable>(&e.drawable)) s->sprite.scale_x = s->sprite.scale_y = e.scale.x;
  }
  e.work[kRadius] = ps2f::add(e.work[kRadius], e.motion.y);
  // Dividing by the radius keeps the arc per frame the same, so a piece turns more slowly as it
  // moves out: an arc of 20 is 2 radians at radius 10 and 0.4 at radius 50.
  const std::uint32_t turn = ps2f::div(ps2f::mul(e.motion.x, e.motion.w), e.work[kRadius]);
  const std::int16_t step = chara::world_radians_to_angle(turn);
  // The 16-bit sum wraps at a full turn, and the upper half of the word is left untouched.
  const auto heading = std::uint16_t((e.words[kHeading] & 0xFFFFu) + std::uint16_t(step));
  e.words[kHeading] = (e.words[kHeading] & 0xFFFF0000u) | heading;
  const std::uint32_t theta = angle(std::int16_t(heading));
  e.offset.x = ps2f::mul(e.work[kRadius], libm::cosf(theta));
  e.offset.y = ps2f::mul(e.work[kRadius], libm::sinf(theta));
  e.offset.z = ps2f::add(e.offset.z, e.motion.z);
  e.position = ps2f::Vec4::add(e.anchor, e.offset);
  // Flipping the sign bit negates the float, so the piece turns against its heading.
  e.rotation.z = theta ^ 0x80000000u;
  e.alpha = fade_alpha(e.age, e.life, 10, kTen);
  return false;
}

// Copies what the task needs and keeps the cast's id, not a pointer, because step_task looks the
// cast up again each frame. The index must be in range; at() throws otherwise.
StartResult add_task(EffectCx& cx, std::size_t index, std::uint32_t level) {
  const SpellCast& c = cx.tasks.spells.at(index);
  auto task = std::make_unique<TornadoTask>();
  task->target_flag = c.target_flag;
  task->target = c.target;
  task->level = level;
  task->aim = c.aim;
  task->cast_id = c.id;
  task->element_word = std::uint16_t(c.element);
  // Three places 300 from the aim, a third of a turn apart: about (300, 0), (-150, 260) and (-150,
  // -260). The fourth is set apart below.
  std::uint32_t turn = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    task->offsets[k] = {ps2f::mul(kHundredsThree, libm::cosf(turn)), ps2f::mul(kHundredsThree, libm::sinf(turn)), 0,
                        ps2f::kOne};
    turn = ps2f::add(turn, kThirdTurn);
  }
  task->offsets[3] = kUnitW;
  return cx.tasks.insert(task_kind::kTornado, std::move(task));
}

// Starts seven rings at any level: one of 89, two of 90 and four of 91. From level 2 on it adds
// either thunder or an emitter, and smoke when there is no override.
void flash(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const PfxOverride& override, std::uint32_t word,
           std::uint32_t level) {
  const Codes c = codes_of(word);
  start_ring(pool, cx, kRing89, point, override, level, 0, c.ring89, 175);
  for (std::uint32_t r = 0; r < 2; ++r) start_ring(pool, cx, kRing90, point, override, level, r, c.ring90, 217);
  for (std::uint32_t r = 0; r < 4; ++r) start_ring(pool, cx, kRing91, point, override, level, r, c.ring91, 210);
  if (level < 2) return;
  const std::size_t l = level_slot(level - 1);
  const TornadoSystem& sys = cx.tasks.tables.tornado;
  if (override.flag == 0) {
    const auto& rows = cx.files.particle_tables.generators;
    // Level 2 takes row 193, the same row TornadoSystem::make reads for spin and radial as 192 +
    // level index. The two sums must change together.
    const std::size_t row = std::size_t(level) + 191;
    if (row < rows.size()) {
      particle::Generator g = particle::Generator::from_row(
          &rows[row], {sys.smoke[l][0], sys.smoke[l][1], sys.smoke[l][2], std::nullopt},
          cx.files.particle_tables.force_fields, cx.particles.next_generator_id);
      g.position = point;
      g.texture_override = c.smoke;
      cx.particles.add_generator(g);
    }
  }
  if (word & 0x40u) {
    thunder::start(pool, cx, point, override.flag == 1 ? std::optional(override.offset) : std::nullopt, level);
    return;
  }
  const auto slot = pool.free_slot();
  if (!slot) return;
  pool.reset_slot(cx, *slot, kEmitter);
  Element& e = pool.at(*slot);
  e.life = 30;
  // The low four bits of the level are kept as a signed number: 1 to 7 stay as they are, 8 becomes
  // -8, which emitter_step's range test turns away.
  e.variant = std::uint8_t(std::int8_t(std::uint8_t(level << 4)) >> 4);
  e.work[kWord] = word;
  e.motion = {angle(2 * sys.emitter_turn[l]), ps2f::mul(kQuarter, sys.radial[l]),
              ps2f::mul(kThreeQuarters, sys.rise[l]), sys.spin[l]};
  e.anchor = point;
  if (override.flag == 1) e.offset = override.offset;
}


void step_task(TornadoTask& task, Elements& pool, EffectCx& cx) {
  // The names bind by position to every member of TornadoTask, so a change to the order of its
  // members must be repeated here.
  auto& [header, target_flag, target, level, frame, offsets, aim, cast_id, place, element_word] = task;
  // 1. The cast: its aim, and the end when it or its caster is gone.
  SpellCast* c = cx.tasks.find_cast(cast_id);
  if (c == nullptr) {
    aim = kUnitW;
    header.finished = 1;
    return;
  }
  // While the cast is live the aim follows it. Afterwards the last aim is kept and the remaining
  // flashes still run, but the pulses stop.
  const bool live = c->live == 1;
  if (live) {
    aim = c->aim;
    if (c->caster_flag != 1 || !cx.host.chara_flag(c->caster)) {
      header.finished = 1;
      return;
    }
  }
  // 2. The tables of the level.
  const auto& t = cx.tasks.tables.tornado_starts;
  const bool four = level == 4;
  const auto& start1 = t[four ? 1 : 0];
  const auto& start2 = t[four ? 3 : 2];
  const auto& sounds = t[four ? 5 : 4];
  const std::size_t entries = four ? 4 : 3;
  const std::int32_t last = four ? start2[3] : start2[1];
  const std::int32_t first = start2[0];
  const auto& words = cx.tasks.tables.elements;
  const std::uint32_t spell_word =
      c->spell >= 0 && std::size_t(c->spell) < words.size() ? words[std::size_t(c->spell)] & kElementBits : 0u;
  // 3. The frame.
  const std::int32_t f = frame++;
  // 4. An element flash and a model at the first start entry of this frame.
  for (std::size_t e = 0; e < entries; ++e) {
    if (start1[e] != f) continue;
    // At level 4 the first three entries match without effect; the flash and the model wait for
    // the fourth.
    if (!four || e == 3) {
      const std::uint32_t word = four ? spell_word : element_word & kElementBits;
      spell::element_flash(cx, aim, offsets[e], word);
      // place moves on in step 5, after this, so a model and a flash started on one frame share
      // the same offset. The mask lets place count on while the index stays 0 to 3.
      cx.tasks.add(cx, ps2f::Vec4::add(aim, offsets[place & 3]), kUnitW, kTaskModel);
    }
    break;
  }
  // 5. A flash and its sound at the first second-start entry of this frame.
  for (std::size_t i = 0; i < entries; ++i) {
    if (start2[i] != f) continue;
    const ps2f::Vec4 at = offsets[place & 3];
    const ps2f::Vec4 sound = near_subject(cx, aim, at);
    const std::uint32_t code = std::uint32_t(four ? (i == 3 ? sounds[3] : sounds[1]) : sounds[2]);
    kinds::sound_at(cx, sound, code);
    ++place;
    // The rings get the wrapped aim as their anchor and the place as an override offset. Since the
    // override flag is set, flash leaves out the smoke generator.
    flash(pool, cx, near_subject(cx, aim, {0, 0, 0, 0}), {1, at}, spell_word, four && i == 3 ? 4 : 2);
    break;
  }
  // 6. The pulses, every fifth frame after the last flash.
  if (live && f > last && f <= last + 45 && (f - last) % 5 == 0) {
    // A target that is still there is hit by name; otherwise the hit goes to the aim point.
    if (c->target_flag != 0 && cx.host.chara_flag(c->target)) {
      push_request(cx, HostRequest{{tag::kHitC, c->caster_flag, c->caster, 1, c->target, cast_id,
                                    std::uint32_t(c->spell)}});
    } else {
      push_request(cx, HostRequest{{tag::kHitD, c->caster_flag, c->caster, aim.x, aim.y, aim.z, aim.w,
                                    c->target_flags, std::uint32_t(c->spell)}});
    }
  }
  // 7. Done after the last pulse.
  if (f > last + 45) header.finished = 1;
  // 8. The screen shakes ten frames after the first flash.
  if (f == first + 10 && on_screen(cx, aim)) {
    push_request_7(cx, 20);
    push_request_4(cx, four ? 0 : 2, 2, 20, 2);
  }
}


void add_starts(KindStarts& table) {
  table["pfx::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    if (!pool) return StartResult{};
    // The call's words are the override flag, the point in 1 to 4, the element word, the level,
    // and the offset in 7 to 10.
    pfx::start(*pool, cx, a.vec(1), {a.at(0) == 1 ? 1u : 0u, a.vec(7)}, a.at(5), a.at(6));
    return StartResult{true, 0};
  };
  table["tornado::add_task"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    // The bound is tested here because the subscript below does not test it.
    if (a.at(0) >= cx.tasks.spells.size()) return StartResult{};
    return add_task(cx, a.at(0), cx.tasks.spells[a.at(0)].level);
  };
}

void add_steps(StepTable& table) {
  for (int id = 89; id <= 91; ++id) table[std::size_t(id)].kind = ring_step;
  for (int id = 92; id <= 101; ++id) table[std::size_t(id)].kind = piece_step;
  table[kTableIds - 1 + 16].after = emitter_step;
}

}  // namespace tovel::effect::tornado

namespace tovel::effect {

// Copies the group's tables into fixed arrays by level. Each copy is bounded by what the group
// holds, so entries it lacks keep their default values.
TornadoSystem TornadoSystem::make(const Effect& group) {
  TornadoSystem t;
  const std::vector<ParticleForceField>* smoke[] = {&group.tornado_smoke1, &group.tornado_smoke2,
                                                    &group.tornado_smoke3};
  const std::uint32_t va[] = {group.tornado_smoke1_va, group.tornado_smoke2_va, group.tornado_smoke3_va};
  for (std::size_t level = 0; level < 4; ++level) {
    for (std::size_t k = 0; k < 3; ++k)
      if (level < smoke[k]->size())
        t.smoke[level][k] = particle::force_field((*smoke[k])[level], va[k] + 32 * std::uint32_t(level));
    // These read the force fields filled just above, so the smoke loop has to come first.
    t.rise[level] = t.smoke[level][0].value.z;
    t.emitter_turn[level] = t.smoke[level][1].angle_step;
    if (192 + level < group.generators.size()) {
      const auto row = particle::generator_row(group.generators, group.generators_va, 192 + level);
      t.spin[level] = row.radius;
      t.radial[level] = row.speed;
    }
    for (std::size_t r = 0; r < 4 && r < group.ring89.size(); ++r)
      t.ring89[r][level] = std::bit_cast<std::uint32_t>(group.ring89[r][level]);
    // Each source row is flat, four levels per ring: ring 2 at level index 1 is entry 2 * 4 + 1 =
    // 9.
    for (std::size_t r = 0; r < 5; ++r) {
      for (std::size_t ring = 0; ring < 4 && r < group.ring91.size(); ++ring)
        t.ring91[r][ring][level] = std::bit_cast<std::uint32_t>(group.ring91[r][ring * 4 + level]);
      for (std::size_t ring = 0; ring < 2 && r < group.ring90.size(); ++ring)
        t.ring90[r][ring][level] = std::bit_cast<std::uint32_t>(group.ring90[r][ring * 4 + level]);
    }
  }
  for (std::size_t k = 0; k < 4 && k < group.turn91.size(); ++k) t.turn91[k] = group.turn91[k];
  for (std::size_t k = 0; k < 2 && k < group.turn90.size(); ++k) t.turn90[k] = group.turn90[k];
  return t;
}

void pfx::start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const PfxOverride& override,
                std::uint32_t word, std::uint32_t level) {
  tornado::flash(pool, cx, point, override, word, level);
}

void TornadoTask::step(Elements& pool, EffectCx& cx) { tornado::step_task(*this, pool, cx); }

}  // namespace tovel::effect
