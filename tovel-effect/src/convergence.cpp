// The convergence spells' cast timeline and the levels 1 and 2: the core and its shards.
#include "tovel/effect/convergence.h"

#include <array>
#include <bit>
#include <optional>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence_body.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::convergence {
namespace {

// Drives a convergence cast by its frame number and, below level 3, the pool elements that show
// it. step_cast starts a core at frame 20, or a body task from level 3 up, and at frame 40 sets
// the core's words[2] to 1. That word is shared: shards wait for it to leave 0, each landing adds
// 1, and step_cast reads it to time the hit and the end. Floats travel as 32-bit patterns, so
// their arithmetic goes through ps2f and libm.
constexpr std::uint32_t kHalf = 0x3F000000u, kTenth = 0x3DCCCCCDu, kTen = 0x41200000u, kTwenty = 0x41A00000u;
constexpr std::uint32_t kFifteen = 0x41700000u, kHundred = 0x42C80000u, kFifty = 0x42480000u;
constexpr std::uint32_t kThirty = 0x41F00000u, kHomingStart = 0xC2200000u;  // 30.0, -40.0
// What the element's bit takes off the spell row to give its level, bits 3 to 7.
constexpr std::array<std::int32_t, 5> kLevelBase{212, 232, 244, 264, 276};

std::uint32_t element_value(const EffectCx& cx, std::int32_t spell) {
  const auto& words = cx.tasks.tables.elements;
  return spell >= 0 && std::size_t(spell) < words.size() ? words[std::size_t(spell)] : 0;
}

bool present(EffectCx& cx, std::uint32_t kind, std::uint32_t chara) { return kind != 0 && cx.host.chara_flag(chara); }

ps2f::Vec4 middle(EffectCx& cx, std::uint32_t chara) {
  ps2f::Vec4 p = cx.host.chara_position(chara);
  p.z = ps2f::add(p.z, ps2f::mul(cx.host.chara_height(chara), kHalf));
  return p;
}

void spell_hit(EffectCx& cx, const SpellCast& c) {
  push_request(cx, HostRequest{{tag::kHitC, c.caster_flag, c.caster, c.target_flag, c.target, c.id,
                                std::uint32_t(c.spell)}});
}

std::int32_t table_at(const std::array<std::int32_t, 4>& t, std::int32_t level) {
  return level >= 1 && level <= 4 ? t[std::size_t(level - 1)] : 0;
}

// The hit of levels 1 and 2 once the first shard has landed: debris and smoke of the
// element on the target's middle, the hit and the screen and element requests.
void hit(Elements& pool, EffectCx& cx, SpellCast& c, std::uint32_t bits, const ps2f::Vec4& aim) {
  const auto& t = cx.tasks.systems.convergence;
  const auto level = std::int32_t(c.level);
  // Without a target the effects are skipped but the goal below is still set; step_cast calls this
  // while the goal is 0, so an unset goal would bring the call back every frame.
  if (present(cx, c.target_flag, c.target)) {
    const ps2f::Vec4 p = middle(cx, c.target);
    const ps2f::Vec4 rot{chara::world_angle_to_radians(std::int16_t(0xC000)), 0, 0, 0};
    debris::start_3(pool, cx, p, rot, kThirty, std::uint8_t(bits), table_at(t.radiate, level), false);
    const std::int32_t smoke = table_at(t.smoke, level);
    debris::DebrisOptions o;
    std::uint32_t scale = ps2f::kOne;
    switch (single_bit(bits)) {
      case 3: scale = kHalf, o = {summons::water_piece_id, 1, 110, 0, 1}; break;
      case 4: scale = 0x40000000u, o = {[](std::uint32_t) { return EffectId(126); }, 1, 151, 0, 0}; break;
      case 5: o = {[](std::uint32_t) { return EffectId(127); }, 1, 1, 1, 0}; break;
      case 6: o = {[](std::uint32_t) { return EffectId(128); }, 0, -1, 0, 0}; break;
      case 7: scale = 0x40000000u, o = {[](std::uint32_t) { return EffectId(129); }, 1, 31, 0, 0}; break;
      default: break;
    }
    if (o.id_of != nullptr) debris::start_2(pool, cx, p, rot, kThirty, scale, smoke, o);
    spell_hit(cx, c);
    if (on_screen(cx, aim)) {
      push_request_7(cx, 10);
      push_request_4(cx, 0, 2, 10, 0);
    }
    if (single_bit(bits) == 3)
      sound_with(cx, aim, 66, 52);
    else
      push_element_request(cx, p, bits);
  }
  // The core's count is 1 when the shards are freed and each landing adds 1, so wait 9 gives goal
  // 10, met by nine landings. A level outside the table gets goal 1, which the count has already
  // passed.
  c.reserved[kGoal] = std::uint32_t(level >= 1 && level <= 4 ? t.wait[std::size_t(level - 1)] + 1 : 1);
}

void end_cast(EffectCx& cx, SpellCast& c) {
  c.finished = 1;
  release_once(cx, c);
}

std::optional<std::size_t> core_of(const Elements& pool, const SpellCast& c) {
  if (c.reserved[kCoreMade] == 0 || c.reserved[kCoreSlot] >= pool.slots.size()) return std::nullopt;
  return std::size_t(c.reserved[kCoreSlot]);
}

// The target point a homing shard flies at.
ps2f::Vec4 shard_goal(EffectCx& cx, const Element& e) {
  // With volume 0 the goal is the target's present middle; otherwise it is the anchor stored when
  // the shard was made, so a target that moves later is not followed.
  return cx.files.volume != 0 ? e.anchor : middle(cx, std::uint32_t(e.marked_chara));
}

}  // namespace

int single_bit(std::uint32_t value) {
  // The two low bits are dropped first: 0x0B becomes 0x08 and answers 3, while 0x18 keeps two bits
  // and 0 has none, so both answer -1.
  const std::uint32_t bits = value & 0xFCu;
  return std::popcount(bits) == 1 ? std::countr_zero(bits) : -1;
}

void sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code) {
  push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, code}});
}

void sound_with(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code, std::uint32_t volume) {
  push_request(cx, HostRequest{{tag::kSoundAtWith, p.x, p.y, p.z, p.w, code, volume}});
}

void release_once(EffectCx& cx, SpellCast& c) {
  // Several paths of step_cast end up here, and this latch keeps it to one release request per
  // cast.
  if (c.reserved[kReleaseSent] != 0) return;
  if (c.caster_flag != 1 || (c.release_mode != 0 && c.release_mode != 2)) return;
  c.reserved[kReleaseSent] = 1;
  push_request(cx, HostRequest{{tag::kRelease, c.caster}});
}

void step_cast(Elements& pool, EffectCx& cx, std::size_t index) {
  SpellCast& c = cx.tasks.spells[index];
  const std::uint32_t value = element_value(cx, c.spell), bits = value & 0xFCu;
  const bool later = cx.files.volume != 0;
  const auto aim = [&] { return later ? c.fixed_aim : c.aim; };
  const auto level = [&] { return std::int32_t(c.level); };
  switch (c.frame) {
    case 0: {
      c.reserved[kCoreMade] = 0;
      if (present(cx, c.target_flag, c.target))
        spell::element_aura(cx, c.target, bits);
      else
        end_cast(cx, c);
      const int b = single_bit(bits);
      // The level follows from the spell's row: with bit 4 the base is 232, so spell 234 is level
      // 2. Bit 2, no bit or several bits leave the level as it was.
      if (b >= 3) c.level = std::uint32_t(c.spell - kLevelBase[std::size_t(b - 3)]);
      return;
    }
    case 20: {
      if (!present(cx, c.target_flag, c.target)) {
        end_cast(cx, c);
        return;
      }
      const ps2f::Vec4 p = cx.host.chara_position(c.target);
      (later ? c.fixed_aim : c.aim) = p;
      if (level() >= 3) {
        const StartResult body = start_body(cx, index, bits, level());
        cx.tasks.spells[index].task_made = body.started ? 1 : 0;
        cx.tasks.spells[index].task_slot = body.slot;
      } else {
        const StartResult core = start_core(pool, cx, c.target, value, level());
        c.reserved[kCoreMade] = core.started ? 1 : 0;
        c.reserved[kCoreSlot] = std::uint32_t(core.slot);
        sound_at(cx, p, 63);
      }
      return;
    }
    case 40:
      c.reserved2 = 1;
      // This starts the shards' countdown; step_shard lets none of them home while the word is 0.
      if (const auto core = core_of(pool, c); level() < 3 && core) pool.at(*core).words[2] = 1;
      // With volume 0 the caster is let go here; otherwise not before frame 93 or the cast's end.
      if (!later) release_once(cx, c);
      return;
    case 45:
      if (level() < 3) sound_at(cx, aim(), 64);
      return;
    default: break;
  }
  if (level() <= 2) {
    const auto core = core_of(pool, c);
    // A count of 2 or more means that a shard has landed or that step_core has closed the count.
    if (!core || std::int32_t(pool.at(*core).words[2]) < 2) return;
    if (c.reserved[kGoal] == 0) hit(pool, cx, c, bits, aim());
    if (c.frame == 93 && later) release_once(cx, c);
    if (std::int32_t(pool.at(*core).words[2]) >= std::int32_t(c.reserved[kGoal])) {
      c.in_progress = 0;
      c.finished = 1;
      if (later) release_once(cx, c);
    }
    return;
  }
  if (c.frame == 93 && later) release_once(cx, c);
  const auto& slots = cx.tasks.slots;
  // Each test guards the next: the index must lie inside the list and the slot must be in use
  // before finished looks at it.
  if (c.task_made != 0 && c.task_slot < slots.size() && slots[c.task_slot].kind != task_kind::kFree &&
      finished(slots[c.task_slot])) {
    c.finished = 1;
    if (later && c.frame < 93) release_once(cx, c);
    if (present(cx, c.target_flag, c.target)) spell_hit(cx, c);
  }
}

StartResult start_core(Elements& pool, EffectCx& cx, std::uint32_t target, std::uint32_t element,
                       std::int32_t level) {
  const auto slot = pool.free_slot();
  if (!slot) return {};
  pool.reset_slot(cx, *slot, kCore);
  Element& e = pool.at(*slot);
  e.anchor = cx.host.chara_position(target);
  // With volume 0 spawn_shard works out the middle again for each shard, so only the other case
  // needs the anchor raised here.
  if (cx.files.volume != 0) e.anchor.z = ps2f::add(e.anchor.z, ps2f::mul(cx.host.chara_height(target), kHalf));
  e.life = 200;
  e.marked = 1;
  e.marked_chara = std::int32_t(target);
  e.work[0] = element;
  e.variant = std::uint8_t(level & 15);
  // words[2] counts landings, words[3] the shards tried, words[4] is the float spawn counter and
  // words[5] marks that spawning is over.
  e.words[2] = e.words[3] = e.words[4] = e.words[5] = 0;
  return {true, *slot};
}

void step_core(Elements& pool, EffectCx& cx, std::size_t slot) {
  Element& e = pool.at(slot);
  // The level is kept as four signed bits.
  const std::int32_t level = std::int32_t(e.variant & 7) - std::int32_t(e.variant & 8);
  const std::int32_t n = table_at(cx.tasks.systems.convergence.pieces, level);
  if (e.words[5] != 0) {
    // The count starts at 1, so with n = 8 the core stays until all eight have landed: 1 + 8 = 9
    // is above 8.
    if (std::int32_t(e.words[2]) > n) e.dead = 1;
  } else {
    const std::int32_t k0 = ps2f::to_i32(e.words[4]);
    // From 20 shards up the spawning is spread over 20 steps: n = 50 adds 2.5 a step, and the
    // whole numbers passed give 2 shards, then 3, then 2 again. Below 20 it is one a step.
    e.words[4] = ps2f::add(e.words[4], n >= 20 ? ps2f::div(ps2f::from_i32(n), kTwenty) : ps2f::kOne);
    const std::int32_t k1 = ps2f::to_i32(e.words[4]);
    for (std::int32_t k = k0; k < k1; ++k) {
      Element& core = pool.at(slot);
      if (core.marked == 1 && cx.host.chara_flag(std::uint32_t(core.marked_chara))) {
        const std::uint32_t t = ps2f::add(ps2f::mul(kFifteen, ps2f::from_i32(core.age)), kHundred);
        ps2f::Vec4 centre = core.anchor;
        // Half the core's age becomes the shard's wait, so shards made later also leave later: age
        // 10 gives 5.
        spawn_shard(pool, cx, std::uint32_t(core.marked_chara), centre, t, core.work[0], slot, core.age >> 1);
        pool.at(slot).anchor = centre;
      }
      Element& after = pool.at(slot);
      // Counted even when no shard was made, for want of a target or a free slot, so spawning ends
      // after n tries.
      after.words[3] += 1;
      if (std::int32_t(after.words[3]) >= n) after.words[5] = 1;
    }
  }
  Element& end = pool.at(slot);
  // Shards that were never made leave the count short. Near the end of the core's life 99 closes
  // it, which ends the wait in step_cast for any goal up to 99.
  if (end.elapsed >= end.life - 2) end.words[2] = 99;
}

StartResult spawn_shard(Elements& pool, EffectCx& cx, std::uint32_t target, ps2f::Vec4& centre, std::uint32_t t,
                        std::uint32_t element, std::size_t core, std::uint32_t wait) {
  const std::uint32_t r = cx.host.random();
  const int b = single_bit(element);
  if (b < 3) return {};
  const std::uint32_t m = ps2f::from_i32(std::int32_t((r >> 5) % 7 + 3));
  EffectId id = 0;
  std::uint32_t s = ps2f::kOne;
  switch (b) {
    case 3: id = EffectId(102 + ((r >> 3) & 3)), s = ps2f::mul(kTenth, ps2f::mul(kHalf, m)); break;
    case 4: id = 106, s = ps2f::mul(kTenth, ps2f::mul(0x40800000u, m)); break;
    case 5: id = EffectId(107 + ((r >> 3) & 3)); break;
    case 6: id = 111, s = ps2f::mul(kTenth, ps2f::mul(kHalf, m)); break;
    default: id = 112, s = ps2f::mul(kTenth, ps2f::mul(0x40000000u, m)); break;
  }
  const auto slot = pool.free_slot();
  if (!slot) return {};
  pool.reset_slot(cx, *slot, id);
  if (cx.files.volume == 0) centre = middle(cx, target);
  const std::uint32_t v = r >> 3;
  // The jitter is a multiple of 16 taken modulo 20, so it is 0, 4, 8, 12 or 16; less 10, a t of
  // 160 gives 150 to 166.
  const std::uint32_t dist = ps2f::sub(ps2f::add(t, ps2f::from_i32(std::int32_t((v & 0xFF0u) % 20))), kTen);
  const std::uint32_t el = chara::world_angle_to_radians(std::int32_t(v % 24576) - 9216);
  const std::uint32_t az = chara::world_angle_to_radians(std::int32_t((r >> 11) & 0xFC00u));
  const std::uint32_t d = ps2f::mul(dist, libm::cosf(el));
  Element& e = pool.at(*slot);
  e.position = ps2f::Vec4::add(centre, {ps2f::mul(d, libm::cosf(az)), ps2f::mul(d, libm::sinf(az)),
                                        ps2f::mul(dist, libm::sinf(el)), 0});
  e.position.z = ps2f::add(e.position.z, kFifty);
  const ps2f::Vec4 at = cx.host.chara_position(target);
  // The value is not used, but the draw moves the host's random sequence on; without it later
  // draws would come out differently.
  if (b == 5) (void)cx.host.random();
  if (b == 7) {
    const std::uint32_t heading = libm::atan2f(ps2f::sub(at.y, e.position.y), ps2f::sub(at.x, e.position.x));
    e.rotation = {0, 0, chara::world_angle_to_radians(chara::world_radians_to_angle(heading) + 0x4000), 0};
  }
  e.fogged = b == 3 || b == 5 || b == 7 ? 1 : 0;
  e.anchor = at;
  e.life = 60;
  // step_shard adds 10 before each move, so the first homing moves are -30, -20 and -10: the shard
  // draws back, stands for one step at 0, then speeds towards its goal.
  e.work[2] = kHomingStart;
  e.motion.z = cx.tasks.systems.convergence.iv;
  e.scale = {s, s, s, 0};
  e.words[2] = std::uint32_t(core);
  e.words[3] = wait;
  e.words[4] = dist;
  e.work[0] = element;
  e.marked = 1;
  e.marked_chara = std::int32_t(target);
  return {true, *slot};
}

bool step_shard(Elements& pool, EffectCx& cx, std::size_t slot) {
  Element& e = pool.at(slot);
  const std::size_t core = e.words[2];
  if (e.work[1] == 0 && core < pool.slots.size() && pool.at(core).words[2] != 0) {
    const auto before = std::int32_t(e.words[3]);
    // The old value is tested, read as signed: a wait of 0 reads 0, then -1, so homing begins on
    // the second step after the release, and with a wait of 5 on the seventh.
    e.words[3] -= 1;
    if (before < 0) {
      e.work[1] = 1;
      // The direction is taken once, here, so the flight is a straight line. If the target is gone
      // the motion stays zero and land_shard retires the shard.
      e.motion = {};
      if (e.marked == 1 && cx.host.chara_flag(std::uint32_t(e.marked_chara)))
        e.motion = ps2f::Vec4::normalize3(ps2f::Vec4::sub(shard_goal(cx, e), e.position));
    }
  }
  if (e.work[1] != 0) {
    e.work[2] = ps2f::add(e.work[2], kTen);
    e.position = ps2f::Vec4::add(e.position, ps2f::Vec4::scale(e.motion, e.work[2]));
    e.position.w = ps2f::kOne;
  } else if (e.age > 19) {
    e.motion = {};
  } else {
    e.position.z = ps2f::add(e.position.z, e.motion.z);
    if (e.age >= 7) e.motion.z = ps2f::mul(e.motion.z, cx.tasks.systems.convergence.sr);
  }
  if (e.age < 21) {
    e.alpha = ps2f::div(ps2f::from_i32(e.age), kTwenty);
  } else if (e.age >= e.life - 10) {
    // With life 60 the fade begins at age 50 with 10 / 10 = 1 and is 0.5 at 55; past the end the
    // quotient is negative, which the sign bit shows, and is held at 0.
    const std::uint32_t a = ps2f::div(ps2f::from_i32(e.life - e.age), kTen);
    e.alpha = (a & 0x80000000u) != 0 ? 0 : a;
  } else {
    e.alpha = ps2f::kOne;
  }
  return false;
}

void land_shard(Elements& pool, EffectCx& cx, std::size_t slot) {
  Element& e = pool.at(slot);
  if (e.work[1] == 0) return;
  if (e.marked == 1 && cx.host.chara_flag(std::uint32_t(e.marked_chara))) {
    const ps2f::Vec4 d = ps2f::Vec4::sub(shard_goal(cx, e), e.position);
    const std::uint32_t dist = libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(d, d));
    const bool last = e.dead == 0 && e.elapsed >= e.life - 1;
    // A shard lands when its goal is nearer than one step's travel: at speed 30 a distance of 25
    // lands and 30 does not. On its last frame it lands wherever it is, so the core still gets its
    // count.
    if (ordering_key(dist) >= ordering_key(ps2f::abs(e.work[2])) && !last) return;
  }
  if (e.words[2] < pool.slots.size()) pool.at(e.words[2]).words[2] += 1;
  pool.at(slot).dead = 1;
}

void add_starts(KindStarts& table) {
  table["convergence::step_cast"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (pool == nullptr || call.fixed.empty() || call.fixed[0] >= cx.tasks.spells.size()) return StartResult{};
    step_cast(*pool, cx, call.fixed[0]);
    return StartResult{true, 0};
  };
}

void add_steps(StepTable& table) {
  for (int id = kFirstShard; id <= kLastShard; ++id) {
    table[std::size_t(id)].kind = step_shard;
    table[std::size_t(id)].after = land_shard;
  }
  table[kTableIds - 1 + 18].after = step_core;
}

}  // namespace tovel::effect::convergence
