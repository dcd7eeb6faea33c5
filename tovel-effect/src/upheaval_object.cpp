// The upheaval object of levels 3 and 4: its build by element and the four shows.
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/effect/upheaval_piece.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::upheaval {
namespace {

using convergence::sound_at;
using convergence::sound_with;

constexpr std::uint32_t kPi = 0x40490FDBu, kHalfPi = 0x3FC90FDBu, kTwoPi = 0x40C90FDBu, kQuarterPi = 0x3F490FDBu;
constexpr std::uint32_t kThree = 0x40400000u, kTen = 0x41200000u, kFifteen = 0x41700000u, kFive = 0x40A00000u;
constexpr std::uint32_t kTwo = 0x40000000u, kEight = 0x41000000u, kHundredth = 0x3C23D70Au;
constexpr std::uint32_t kTwentieth = 0x3D4CCCCDu, kFifteenth = 0x3D888889u, kQuarter = 0x3E800000u;
constexpr std::uint32_t kHalf = 0x3F000000u, kTenth = 0x3DCCCCCDu, kTwentyFive = 0x41C80000u;
constexpr std::uint32_t kHundreds[] = {0x43960000u, 0x43FA0000u, 0x43C80000u};  // 300, 500, 400
// kNoHit is the bit pattern of -1.0, compared as a whole word with what ground_hit returns.
constexpr std::uint32_t kShardSpeed = 0x42340000u, kNoHit = 0xBF800000u, kGroundMask = 0x20000000u;
constexpr std::uint32_t kFlashColour = 0x80E0FFFFu, kFlashWidth = 0x44000000u, kFlashHeight = 0x43C00000u;

const ps2f::Vec4 kUnit{0, 0, 0, ps2f::kOne};

// r × 2^-31 × k for a signed random word, in double, rounded to a float.
float scaled(std::uint32_t r, double k) { return float(double(std::int32_t(r)) * 0x1p-31 * k); }
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Callers read and advance the counter before they get here, so the zero survives the frame and
// the new phase sees count 0 on its first frame.
void set_phase(Object& o, std::int32_t phase) {
  o.phase = phase;
  o.counter = 0;
}

// The four-value request is only for a point the player sees.
void screen(EffectCx& cx, const Object& o, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  if (on_screen(cx, o.aim)) push_request_4(cx, a, b, c, d);
}

void ring_hit(EffectCx& cx, const Object& o) {
  push_spell_hit(cx, o.cast_id);
  sound_with(cx, o.aim, 56, 67);
  screen(cx, o, 0, 2, 10, 0);
}

// The current value is written at once because the shows draw before they step the motion, so the
// first drawn frame uses `from` as its scale.
void glide(DrawMotion& m, const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t frames) {
  m.aim(from, to, frames);
  m.glide.current = {from.x, from.y, from.z, ps2f::kOne};
}

// The sign of the speed must match the direction: the fade-ins pass 1/4 or 1/15 to go from 0 to 1,
// and the tree's fade-out passes -1/10.
void set_ramp(DrawMotion& m, std::uint32_t from, std::uint32_t to, std::uint32_t speed) {
  m.ramp = {from, to, speed, 0, 1, from};
}

// The model takes its motion's scale and opacity.
void step_model(IceModel& m, EffectCx& cx) {
  // This copies the motion but does not advance it. The caller steps the motion afterwards, so
  // each draw shows the state left by the frame before.
  m.draw.scale = m.motion.glide.current;
  m.draw.alpha = m.motion.ramp.value;
  m.draw.step(cx);
}

IceModel ice_entry(EffectCx& cx, const ps2f::Vec4& target, std::int32_t level) {
  IceModel m{particle_model(cx, level == 4 ? 8 : 6), {}, 0};
  // Both levels draw exactly these two words, in this order. Entries are built one after another,
  // so an extra draw here would change each later entry.
  const std::uint32_t r1 = cx.host.battle_random(), r2 = cx.host.battle_random();
  if (level == 4) {
    // The tilt runs from -1.571 up to about -0.628. A word of 0x40000000 scales to 0.471, which
    // gives -1.100.
    m.draw.rotation.y = bits_of(std::fabs(scaled(r1, 0.9424778819084167)) + -1.5707964f);
    const std::uint32_t b = battle_angle(r2);
    // The entry stands 300 from the target, a quarter turn on from its own heading b, and the sum
    // is wrapped back below pi. With b = 2.356 the sum 3.927 becomes -2.356.
    std::uint32_t c = ps2f::add(b, kHalfPi);
    if (ps2f::lt(kPi, c)) c = ps2f::sub(c, kTwoPi);
    m.draw.position = wrapped_placement(
        cx, target, {ps2f::mul(kHundreds[0], libm::cosf(c)), ps2f::mul(kHundreds[0], libm::sinf(c)), 0, 0});
    m.draw.rotation.z = b;
    glide(m.motion, {0, 0, 0, 0}, {ps2f::kOne, ps2f::kOne, kTwo, 0}, kEight);
  } else {
    // At level 3 the entries all grow from the target point itself and differ only in their two
    // angles.
    m.draw.position = target;
    m.draw.rotation.y = bits_of(std::fabs(scaled(r1, double(3.1415927f))));
    m.draw.rotation.z = battle_angle(r2);
    glide(m.motion, {0, 0, 0, 0}, {ps2f::kOne, ps2f::kOne, kFive, 0}, kEight);
  }
  set_ramp(m.motion, 0, ps2f::kOne, kQuarter);
  return m;
}

IceBox ice_box(EffectCx& cx, const ps2f::Vec4& t, std::int32_t level) {
  IceBox box;
  if (level == 4) {
    // The field starts active, unlike the entries, and exists only at level 4. It begins 0.01 high
    // and its glide takes it to 10 while its width stays at 3.
    IceModel main{particle_model(cx, 8), {}, 1};
    main.draw.position = t;
    glide(main.motion, {kThree, kThree, kHundredth, 0}, {kThree, kThree, kTen, 0}, kFifteen);
    main.motion.glide.acceleration = {0, 0, kTwentieth, ps2f::kOne};
    set_ramp(main.motion, 0, ps2f::kOne, kFifteenth);
    box.main = std::move(main);
  }
  const std::size_t n = level == 4 ? kIceEntries : kSmallIceEntries;
  box.entries.reserve(n);
  // Entries are built asleep, all at once, and ice_show later wakes them in groups. Their random
  // words are therefore spent when the object is built, not when they appear.
  for (std::size_t k = 0; k < n; ++k) box.entries.push_back(ice_entry(cx, t, level));
  return box;
}

TreeBox tree_box(EffectCx& cx, const ps2f::Vec4& t) {
  TreeBox box;
  box.model = object_ref(cx.files, "particle", "CMP_x407_1");
  box.pose = posed_object(cx.files, "particle", "ANM_x403");
  const auto& u = cx.tasks.systems.upheaval;
  particle::Generator g = particle::Generator::from_row(&u.generators[0], {u.force_fields[0]},
                                                        cx.files.particle_tables.force_fields,
                                                        cx.particles.next_generator_id);
  // The generator hangs 400 above the target and is paused right after it is added. tree_show lets
  // it run once the tree has risen, finding it again by the id stored in the box.
  g.position = {t.x, t.y, ps2f::add(t.z, kHundreds[2]), t.w};
  const std::int32_t id = cx.particles.add_generator(g);
  if (particle::Generator* live = cx.particles.find_generator(id)) live->paused = 1;
  box.generator_made = 1;
  box.generator = id;
  box.position = t;
  glide(box.motion, {0, 0, 0, 0}, {kFive, kFive, kFive, 0}, kFifteen);
  set_ramp(box.motion, 0, ps2f::kOne, kFifteenth);
  return box;
}

// Up to `count` entries among the first `among` wake; false once none was left to wake.
bool activate(IceBox& box, std::size_t count, std::size_t among) {
  for (std::size_t k = 0; k < count; ++k) {
    IceModel* next = nullptr;
    for (std::size_t i = 0; i < among && i < box.entries.size(); ++i)
      if (box.entries[i].active == 0) {
        next = &box.entries[i];
        break;
      }
    // A call that wakes exactly the last sleepers still returns true, so the caller's phase change
    // waits for the next call. Entries woken before the supply ran out stay awake.
    if (next == nullptr) return false;
    next->active = 1;
  }
  return true;
}

bool one_of(std::int32_t c, std::span<const std::int32_t> frames) {
  return std::ranges::find(frames, c) != frames.end();
}

// Needs o.ice to be set, which step_object checks. Drawing and motion run on each frame whatever
// the phase; the phases then decide what wakes, sounds and hits.
void ice_show(Object& o, Elements& pool, EffectCx& cx) {
  IceBox& box = *o.ice;
  // 1. The field and every woken entry draw; the entries settle once their ramps end.
  if (o.level == 4 && box.main) step_model(*box.main, cx);
  // Sleeping entries do not count, so this is also true while nothing has been woken.
  bool settled = true;
  for (IceModel& m : box.entries) {
    if (m.active == 0) continue;
    step_model(m, cx);
    if (!m.motion.step()) settled = false;
  }
  const std::int32_t c = o.counter;
  if (o.level == 4) {
    // Level 4 advances the counter on each frame, before any phase change can reset it. Level 3
    // does so inside its cases, because its last phase holds the count until the ice settles.
    ++o.counter;
    switch (o.phase) {
      case 0:
        // Only the opacity moves in this phase. The field fades in nearly flat, and its glide
        // upward waits for phase 1.
        if (box.main) box.main->motion.ramp_step();
        if (c == 0) sound_at(cx, o.aim, 227);
        if (c == 15) {
          const auto& u = cx.tasks.systems.upheaval;
          particle::Generator g = particle::Generator::from_row(&u.generators[1], {u.force_fields[1]},
                                                                cx.files.particle_tables.force_fields,
                                                                cx.particles.next_generator_id);
          g.position = o.target;
          g.texture_override = 115;
          cx.particles.add_generator(g);
          push_request(cx, HostRequest{{tag::kScreenFlash, 0, 0, kFlashWidth, kFlashHeight, 15, kFlashColour}});
          set_phase(o, 1);
        }
        break;
      case 1:
        // Without a field there is nothing to wait for, so the show moves straight on.
        if (!box.main || box.main->motion.glide_step()) set_phase(o, 2);
        break;
      case 2:
        // Counts 7, 15, 23 and so on wake a group; the left-hand test keeps activate from running
        // on other frames. The hits below use c, read before any reset, so one due on the frame of
        // the phase change still lands.
        if ((c & 7) == 7 && !activate(box, cx.files.volume >= 2 ? 42 : 43, kIceEntries)) set_phase(o, 3);
        if (c == 15 || c == 23 || c == 31) {
          sound_with(cx, o.aim, 56, 67);
          screen(cx, o, 0, 2, 10, 0);
          push_spell_hit(cx, o.cast_id);
        }
        break;
      case 3:
        // The counter does not wait for the ice here, so the entries must have settled by count
        // 15. Their glides are set to 8 frames; a longer one has to stay within this wait.
        if (c == 15 && settled) {
          sound_at(cx, o.aim, 35);
          sound_with(cx, o.aim, 66, 48);
          screen(cx, o, 2, 2, 10, 0);
          push_spell_hit(cx, o.cast_id);
          shatter_ice(o, pool, cx);
        }
        break;
      default: break;
    }
    return;
  }
  const auto& u = cx.tasks.systems.upheaval;
  switch (o.phase) {
    case 0:
      ++o.counter;
      if (c == 15) set_phase(o, 1);
      break;
    case 1:
      ++o.counter;
      if (one_of(c, u.ice_raise)) {
        // Each listed frame wakes up to 11 entries. The sound and screen requests follow even when
        // the supply runs out on that frame.
        if (!activate(box, 11, kSmallIceEntries)) set_phase(o, 2);
        sound_with(cx, o.aim, 56, 67);
        screen(cx, o, 2, 2, 10, 2);
        push_request_7(cx, 20);
      }
      if (one_of(c, u.ice_hit)) push_spell_hit(cx, o.cast_id);
      break;
    case 2:
      // The count stands still until the woken entries have settled, so the 30 counts before the
      // shattering are measured from then and not from the phase change.
      if (!settled) break;
      ++o.counter;
      if (c == 30) {
        sound_with(cx, o.aim, 66, 48);
        sound_at(cx, o.aim, 35);
        screen(cx, o, 2, 2, 30, 0);
        push_spell_hit(cx, o.cast_id);
        shatter_ice(o, pool, cx);
      }
      break;
    default: break;
  }
}

// Needs o.tree. The tree is drawn first with the placement and motion of the frame before, then
// the phase moves it: rise and growth, placing and hits, and finally the shrink.
void tree_show(Object& o, EffectCx& cx) {
  TreeBox& box = *o.tree;
  // 1. The tree, and its posed crown at half the size.
  const ps2f::Vec4 scale = box.motion.glide.current;
  const std::uint32_t alpha = box.motion.ramp.value;
  if (box.model.found)
    push_clump_draw(cx, box.model, ps2f::Mat4::from_srt_zyx(box.position, box.rotation, scale), alpha, 1);
  if (box.pose) {
    model_anim_done(*box.pose, cx);
    push_model_draw(*box.pose, cx,
                    ps2f::Mat4::from_srt_zyx(box.position, box.rotation, ps2f::Vec4::scale(scale, kHalf)), alpha);
  }
  const std::int32_t c = o.counter++;
  switch (o.phase) {
    case 0: {
      bool risen = false;
      if (c == 0) {
        box.offset.z = 0xC3FA0000u;  // -500.0
        sound_at(cx, o.aim, 56);
        sound_at(cx, o.aim, 67);
      } else {
        const std::uint32_t z = ps2f::add(box.offset.z, kTwentyFive);
        // The sign and exponent test asks whether z is still below zero. Starting at -500 and
        // rising 25 a frame, z is -475 at count 1 and reaches 0 at count 20, after which it is
        // held there.
        risen = !((z & 0x80000000u) != 0 && ((z >> 23) & 0xFFu) != 0);
        box.offset.z = risen ? 0 : z;
      }
      box.position = wrapped_placement(cx, o.target, box.offset);
      // The motion must come first in this test. Behind `risen`, it would not be stepped until the
      // tree was fully up.
      if (box.motion.step() && risen) {
        if (box.generator_made != 0)
          if (particle::Generator* g = cx.particles.find_generator(box.generator)) g->paused = 0;
        set_phase(o, 1);
      }
      break;
    }
    case 1:
      // Four placements, two frames apart, open each 20-frame round: counts 35, 37, 39 and 41 give
      // numbers 1 to 4, and 55 starts at 5. Count 57 gives 22 / 20 * 4 + 2 / 2 + 1 = 6. The last,
      // at count 101, is 16.
      if (c >= 35 && c <= 101 && (c - 35) % 20 <= 6 && c % 2 == 1)
        place_tree(o, cx, std::uint32_t((c - 35) / 20 * 4 + (c - 35) % 20 / 2 + 1));
      // Each hit comes 14 frames after the first placement of its round, as 49 follows 35.
      if (c == 49 || c == 69 || c == 89 || c == 109) ring_hit(cx, o);
      if (c == 131) {
        set_ramp(box.motion, ps2f::kOne, 0, ps2f::neg(kTenth));
        glide(box.motion, {kFive, kFive, kFive, 0}, {0, 0, 0, 0}, kTen);
        set_phase(o, 2);
      }
      break;
    case 2:
      if (box.motion.step()) o.header.finished = 1;
      break;
    default: break;
  }
}

// Numbers run as in tree_show but from count 20 and on even frames, so count 42 gives 4 + 1 + 1 =
// 6. Level 3 places 12 hands and level 4 places 16. Each hit falls 60 frames after its round's
// first hand, as 80 follows 20, and the show ends 6 frames after the last hit.
void hand_show(Object& o, EffectCx& cx) {
  const std::int32_t c = o.counter++;
  const bool four = o.level == 4;
  if (c == 0) sound_with(cx, o.target, 191, 72);
  if (c >= 20 && c <= (four ? 86 : 66) && (c - 20) % 20 <= 6 && c % 2 == 0)
    place_hand(o, cx, std::uint32_t((c - 20) / 20 * 4 + (c - 20) % 20 / 2 + 1));
  if (c == 80 || c == 100 || c == 120 || (four && c == 140)) {
    push_spell_hit(cx, o.cast_id);
    sound_with(cx, o.aim, 171, 56);
  }
  if (c == (four ? 146 : 126)) o.header.finished = 1;
}

}  // namespace

// A spell row outside the table gives 0. The mask drops the two lowest bits, so only bits 2 to 7
// can name an element.
std::uint32_t element_bits(const EffectCx& cx, std::int32_t spell) {
  const auto& words = cx.tasks.tables.elements;
  return spell >= 0 && std::size_t(spell) < words.size() ? words[std::size_t(spell)] & 0xFCu : 0;
}

// The element is settled before anything else, so a spell without a show returns empty before any
// random word is drawn or generator added.
std::optional<Object> build_object(EffectCx& cx, const SpellCast& cast, std::int32_t level) {
  Object o;
  switch (convergence::single_bit(element_bits(cx, cast.spell))) {
    case 2: o.variant = Variant::kRocks; break;
    case 3: o.variant = Variant::kIce; break;
    case 5: o.variant = Variant::kTree; break;
    case 7: o.variant = Variant::kHands; break;
    default: return std::nullopt;
  }
  const ps2f::Vec4 t = cast.aim;
  // Both start at the cast's aim, but only `aim` is refreshed later by step_object. `target` stays
  // as the fixed place where the ice and the tree stand.
  o.target = o.aim = t;
  o.level = level;
  o.cast_id = cast.id;
  if (o.variant == Variant::kHands) {
    // The hands come out of the ground under the target, found by a ray 500 down.
    ps2f::Vec4 q = wrapped_placement(cx, {t.x, t.y, ps2f::sub(t.z, kHundreds[1]), t.w}, {0, 0, 0, 0});
    // When the ray finds no ground, the target remains at the cast's aim.
    if (cx.host.ground_hit(t, q, kGroundMask) != kNoHit) o.target = q;
  } else if (o.variant == Variant::kIce) {
    o.ice = ice_box(cx, t, level);
  } else if (o.variant == Variant::kTree && level == 4) {
    // A level 3 tree gets no box; step_object sends it through step_rocks instead.
    o.tree = tree_box(cx, t);
  }
  return o;
}

// `cast` must be a valid index into the spells. An empty result tells step_cast that nothing
// started, and the cast then ends itself instead of waiting for an object.
StartResult start_object(EffectCx& cx, std::size_t cast, std::int32_t level) {
  std::optional<Object> o = build_object(cx, cx.tasks.spells[cast], level);
  if (!o) return {};
  return cx.tasks.insert(task_kind::kUpheaval, std::make_unique<Object>(std::move(*o)));
}

void step_object(Object& o, Elements& pool, EffectCx& cx) {
  // Once the cast is gone or no longer live, the last aim read stays in use for the remaining
  // sounds and screen checks.
  if (const SpellCast* c = cx.tasks.find_cast(o.cast_id); c != nullptr && c->live == 1) o.aim = c->aim;
  switch (o.variant) {
    case Variant::kRocks: step_rocks(o, cx); break;
    case Variant::kTree:
      if (o.level == 3 || !o.tree)
        step_rocks(o, cx);
      else
        tree_show(o, cx);
      break;
    case Variant::kIce:
      if (o.ice && (o.level == 3 || o.level == 4)) ice_show(o, pool, cx);
      break;
    case Variant::kHands: hand_show(o, cx); break;
  }
}

// Serves rocks at both levels and the tree without a box. Only level 4 rocks play the full four
// rounds of four placements; the others stop after three, at count 81 with number 12.
void step_rocks(Object& o, EffectCx& cx) {
  const std::int32_t c = o.counter++;
  const bool tree = o.variant == Variant::kTree, full = !tree && o.level == 4;
  if (c >= 35 && c <= (full ? 101 : 81) && (c - 35) % 20 <= 6 && c % 2 == 1) {
    const auto n = std::uint32_t((c - 35) / 20 * 4 + (c - 35) % 20 / 2 + 1);
    const StartResult r = tree ? place_tree(o, cx, n) : place_rock(o, cx, n);
    // Pieces of the shorter shows are enlarged, trees to 3 and rocks to 2, while the full show
    // keeps the size the piece was made with. The slot is checked for a Piece before its scale is
    // written.
    if (!full && r.started && r.slot < cx.tasks.slots.size()) {
      if (auto* p = std::get_if<std::unique_ptr<Piece>>(&cx.tasks.slots[r.slot].task)) {
        const std::uint32_t s = tree ? kThree : kTwo;
        (*p)->scale.x = (*p)->scale.y = (*p)->scale.z = s;
      }
    }
  }
  if (c == 49 || c == 69 || c == 89 || (full && c == 109)) ring_hit(cx, o);
  // Either way the object ends 22 frames after its last hit, at 109 or 89.
  if (c == (full ? 131 : 111)) o.header.finished = 1;
}

void shatter_ice(Object& o, Elements& pool, EffectCx& cx) {
  const ps2f::Vec4 p = o.target;
  const auto burst = [&](const ps2f::Vec4& turn, bool alternate) {
    // The angle is drawn before the size, and both before start_3. Swapping them would give each
    // burst different values from the same random sequence.
    const std::uint32_t a = battle_angle(cx.host.battle_random());
    const std::uint32_t r = cx.host.battle_random();
    // The size lies between 1 and 3: a word of 0x40000000 gives 1.0 + 1.0 = 2.0. It goes only to
    // the element in the slot that start_3 returns.
    const std::uint32_t s = bits_of(std::fabs(float(double(std::int32_t(r)) * 2.0 * 0x1p-31)) + 1.0f);
    const StartResult last =
        debris::start_3(pool, cx, p, {turn.x, turn.y, a, turn.w}, kShardSpeed, 8, 4, alternate);
    if (last.started) pool.at(last.slot).scale = {s, s, s, ps2f::kOne};
  };
  for (int k = 0; k < 8; ++k) burst({0, kQuarterPi, 0, 0}, false);
  // As a signed 16-bit angle 0xC000 is -16384, the turn shared by the 24 bursts that pass
  // `alternate` as true.
  const std::uint32_t down = chara::world_angle_to_radians(std::int16_t(0xC000));
  for (int k = 0; k < 24; ++k) burst({0, down, 0, 0}, true);
  for (int k = 0; k < 5; ++k) cx.tasks.add(cx, p, {0, kQuarterPi, battle_angle(cx.host.battle_random()), 0}, 32);
  o.header.finished = 1;
}

}  // namespace tovel::effect::upheaval
