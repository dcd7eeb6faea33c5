// The upheaval spell's cast timeline and its pillars: the puff at frame 20, the element's
// burst on the target, the rings of pillars and their hits at levels 1 and 2, the object
// of levels 3 and 4, the release notices and the end.
#include <array>

#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::upheaval {
namespace {

const log::Target kLog{"tovel_effect::upheaval"};

constexpr std::uint32_t kForty = 0x42200000u, kRingNear = 0x43160000u, kRingFar = 0x43480000u;  // 40, 150, 200
constexpr std::uint32_t kPillarRise = 0x42340000u, kPillarDepth = 0xC3FA0000u;  // 45, -500
constexpr std::uint32_t kPillarPull = 0x3F8CCCCDu, kPillarBounce = 0xBF000000u;  // 1.1, -0.5
constexpr std::uint32_t kPillarSink = 0xC1200000u;                                 // -10
constexpr std::uint32_t kSix = 0x40C00000u, kFiftyFive = 0x425C0000u;
constexpr std::int16_t kPillarLife = 80;
constexpr std::size_t kPuffRow = 144, kIcePuffRow = 145, kHandPuffRow = 146;
// Where the cast notes that the caster was let go, the word the summons class uses, and
// that its own end was mended, so neither happens twice.
constexpr std::size_t kReleasedSlot = 3, kMendedSlot = 2;
constexpr std::uint32_t kNoLevelEnd = 71, kNoObjectEnd = 21;

std::uint32_t to_radians(std::int32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle & 0xFFFF)); }

// The level a cast plays, 0 for a cast that worked out none it can play.
std::int32_t level_of(const SpellCast& c) {
  const auto l = std::int32_t(c.level);
  return l >= 1 && l <= 4 ? l : 0;
}

bool may_release(const SpellCast& c) { return c.release_mode == 0 || c.release_mode == 2; }

void release(EffectCx& cx, SpellCast& c) {
  if (c.reserved[kReleasedSlot] != 0) return;
  c.reserved[kReleasedSlot] = 1;
  push_request(cx, HostRequest{{tag::kRelease, c.caster}});
}

void puff(EffectCx& cx, int bit, const ps2f::Vec4& aim) {
  const std::size_t row = bit == 7 ? kHandPuffRow : bit == 3 ? kIcePuffRow : kPuffRow;
  const auto& rows = cx.files.particle_tables.generators;
  if (row >= rows.size()) {
    kLog.warn("the upheaval's puff row {} lies past the generator table's {} rows; no puff", row, rows.size());
    return;
  }
  particle::Generator g = particle::Generator::from_row(&rows[row], {}, cx.files.particle_tables.force_fields,
                                                        cx.particles.next_generator_id);
  g.position = aim;
  g.position_offset = {0, 0, kForty, 0};
  cx.particles.add_generator(g);
}

// Pillar n of the ring about the aim: the first four on the near ring, the rest on the far.
void place_pillar(Elements& pool, EffectCx& cx, int bit, std::uint32_t n, const ps2f::Vec4& aim) {
  static constexpr std::array<int, 8> kBase{0, 0, 29, 33, 0, 37, 0, 41};
  if (bit < 2 || kBase[std::size_t(bit)] == 0) return;
  const auto id = EffectId(bit == 7 ? 41 : kBase[std::size_t(bit)] + int(n & 3));
  const auto slot = pool.free_slot();
  if (!slot) return;
  pool.reset_slot(cx, *slot, id);
  Element& e = pool.at(*slot);
  const std::uint32_t r = n < 5 ? kRingNear : kRingFar;
  const std::uint32_t a = to_radians(cx.tasks.systems.upheaval.pillar_deg[n - 1]);
  e.anchor = {ps2f::add(aim.x, ps2f::mul(r, libm::cosf(a))), ps2f::add(aim.y, ps2f::mul(r, libm::sinf(a))), aim.z,
              aim.w};
  e.life = kPillarLife;
  e.rotation = {0, 0, to_radians(chara::world_radians_to_angle(a) - 16384), 0};
  e.fogged = 1;
}

std::uint32_t pillar_number(std::uint32_t f, std::int32_t level) {
  if (f >= 35 && f <= 41 && f % 2 == 1) return (f - 33) / 2;
  if (level == 2 && f >= 55 && f <= 61 && f % 2 == 1) return (f - 53) / 2 + 4;
  return 0;
}

void hit(EffectCx& cx, const SpellCast& c, const ps2f::Vec4& aim) {
  spell::push_hit(cx, c, aim);
  convergence::sound_with(cx, aim, 56, 67);
  if (on_screen(cx, aim)) push_request_4(cx, 0, 2, 10, 0);
}

bool object_finished(const EffectCx& cx, const SpellCast& c) {
  const auto& slots = cx.tasks.slots;
  return c.task_made != 0 && c.task_slot < slots.size() && slots[c.task_slot].kind != task_kind::kFree &&
         finished(slots[c.task_slot]);
}

// A cast with no level it can play, or whose object never started, has no end of its
// own; left alone it would hold the caster for good.
bool mended_end(const SpellCast& c, std::int32_t level) {
  if (c.finished != 0 || c.reserved[kMendedSlot] != 0) return false;
  if (level == 0) return c.frame >= kNoLevelEnd;
  return level >= 3 && c.task_made == 0 && c.frame >= kNoObjectEnd;
}

}  // namespace

void push_spell_hit(EffectCx& cx, std::uint32_t cast_id) {
  const SpellCast* c = cx.tasks.find_cast(cast_id);
  if (c != nullptr && c->live == 1) spell::push_hit(cx, *c, c->aim);
}

void step_cast(Elements& pool, EffectCx& cx, std::size_t index) {
  SpellCast& c = cx.tasks.spells[index];
  const std::uint32_t bits = element_bits(cx, c.spell);
  const int bit = convergence::single_bit(bits);
  const bool later = cx.files.volume != 0;
  const ps2f::Vec4 aim = later ? c.fixed_aim : c.aim;
  const std::uint32_t f = c.frame;
  // 1. The puff, and the object of levels 3 and 4.
  if (f == 20) {
    puff(cx, bit, aim);
    if (std::int32_t(c.level) > 2 && level_of(c) != 0) {
      const StartResult made = start_object(cx, index, std::int32_t(c.level));
      SpellCast& now = cx.tasks.spells[index];
      now.task_made = made.started ? 1 : 0;
      now.task_slot = made.slot;
    }
  }
  SpellCast& cast = cx.tasks.spells[index];
  // 2. The element's burst on the target, or the end at once; the level either way.
  if (f == 0) {
    if (cast.target_flag == 1 && cx.host.chara_flag(cast.target)) {
      spell::element_aura(cx, cast.target, bits);
    } else {
      cast.finished = 1;
      if (cast.caster_flag != 0 && may_release(cast)) release(cx, cast);
    }
    static constexpr std::array<std::int32_t, 8> kLevelBase{0, 0, 200, 216, 0, 248, 0, 280};
    if (bit >= 2 && kLevelBase[std::size_t(bit)] != 0)
      cast.level = std::uint32_t(cast.spell - kLevelBase[std::size_t(bit)]);
  }
  const std::int32_t level = level_of(cast);
  // 3. Pillars and 4. hits below level 3.
  if (level == 1 || level == 2) {
    if (const std::uint32_t n = pillar_number(f, level); n != 0) place_pillar(pool, cx, bit, n, aim);
  }
  if (level < 3 && (f == 49 || (level == 2 && f == 69))) hit(cx, cast, aim);
  // 5. The release notice.
  const bool caster = (cast.caster_flag & 1u) != 0 && may_release(cast);
  if (caster && f == (later ? 93u : 35u)) release(cx, cast);
  // 6. The end.
  bool ends = (level == 1 && f == 71) || (level == 2 && f == 91) || (level >= 3 && object_finished(cx, cast));
  if (mended_end(cast, level)) {
    cast.reserved[kMendedSlot] = 1;
    if (level == 0)
      kLog.info("upheaval cast {}: spell row {} has no level to play; it ends at frame {}", cast.id, cast.spell, f);
    else
      kLog.info("upheaval cast {}: its level {} show did not start; it ends at frame {}", cast.id, level, f);
    ends = true;
  }
  if (!ends) return;
  cast.in_progress = 0;
  cast.finished = 1;
  if (later && f < 93 && caster) release(cx, cast);
}

bool step_pillar(Elements& pool, EffectCx& cx, std::size_t slot) {
  Element& e = pool.at(slot);
  const std::uint32_t t = e.age;
  std::uint32_t& v = e.motion.x;
  std::uint32_t& h = e.anchor.w;
  if (t == 0) {
    v = kPillarRise;
    h = kPillarDepth;
  } else if (t <= 13) {
    v = ps2f::sub(v, kPillarPull);
    h = ps2f::add(h, v);
  } else if (t <= 16) {
    v = ps2f::mul(kPillarBounce, v);
    h = ps2f::add(h, v);
  } else if (t <= 26) {
    v = kPillarSink;
  } else {
    h = ps2f::add(h, v);
  }
  const ps2f::Mat4 r = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), e.rotation);
  e.position = ps2f::Vec4::add(e.anchor, ps2f::Mat4::apply(r, {0, 0, h, ps2f::kOne}));
  e.position.w = ps2f::kOne;
  if (t < 7) {
    e.alpha = ps2f::div(ps2f::from_i32(std::int32_t(t)), kSix);
  } else if (e.life - 55 > std::int32_t(t)) {
    e.alpha = ps2f::kOne;
  } else {
    const std::uint32_t a = ps2f::div(ps2f::from_i32(e.life - std::int32_t(t)), kFiftyFive);
    e.alpha = ((a >> 23) & 0xFFu) != 0 && (a & 0x80000000u) != 0 ? 0 : a;
  }
  if (t == 14) {
    const std::uint32_t kind = e.effect_id >= 41 ? 3 : std::uint32_t(e.effect_id - 29) / 4;
    const ps2f::Vec4 at = e.position;
    const ps2f::Vec4 rotation{to_radians(-16384), 0, 0, ps2f::kOne};
    scatter_pieces(pool, cx, at, rotation, kForty, 6, kind);
    scatter_chunks(pool, cx, at, rotation, kForty, 6, kind);
  }
  return false;
}

void add_starts(KindStarts& table) {
  table["upheaval::step_cast"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (pool == nullptr || call.fixed.empty() || call.fixed[0] >= cx.tasks.spells.size()) return StartResult{};
    step_cast(*pool, cx, call.fixed[0]);
    return StartResult{true, 0};
  };
}

}  // namespace tovel::effect::upheaval
