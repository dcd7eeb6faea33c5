// The summons class of spells: the cast timeline by frame. The wave, the column, the
// creatures and the summoned body are owners of their own; until the body arrives its
// call starts nothing.
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::spell {
namespace {

constexpr std::uint32_t kHalf = 0x3F000000u;  // 0.5
constexpr EffectId kCharge = negative_id(26);
constexpr std::int32_t kCreatures = 289, kBurst = 290;
// The record's own spell-system slot where this system notes that the caster was let go,
// so a cast that ended at its start never releases the caster a second time.
constexpr std::size_t kReleasedSlot = 3;

struct Timeline {
  int hit, end, release;
};

std::uint32_t words_of(const EffectCx& cx, std::int32_t spell) {
  const auto& words = cx.tasks.tables.elements;
  return spell >= 0 && std::size_t(spell) < words.size() ? words[std::size_t(spell)] & 0xFCu : 0;
}

bool present(EffectCx& cx, std::uint32_t kind, std::uint32_t chara) { return kind != 0 && cx.host.chara_flag(chara); }

void sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code) {
  push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, code}});
}

void release(EffectCx& cx, SpellCast& c) {
  if (c.release_mode != 0 && c.release_mode != 2) return;
  if (c.reserved[kReleasedSlot] != 0) return;
  c.reserved[kReleasedSlot] = 1;
  push_request(cx, HostRequest{{tag::kRelease, c.caster}});
}

std::int32_t level_of(std::int32_t row, std::uint32_t m) {
  if (std::popcount(m) == 1) return row - (204 + 16 * (std::countr_zero(m) - 2));
  return row >= 292 ? row - 290 : 1;
}

// The charge that gathers over the aim point, raised by half the target's height.
void start_charge(Elements* pool, EffectCx& cx, const SpellCast& c, const ps2f::Vec4& aim) {
  if (pool == nullptr) return;
  const auto slot = pool->free_slot();
  if (!slot) return;
  pool->reset_slot(cx, *slot, kCharge);
  Element& e = pool->at(*slot);
  e.life = 80;
  e.position = aim;
  if (present(cx, c.target_flag, c.target))
    e.position.z = ps2f::add(e.position.z, ps2f::mul(cx.host.chara_height(c.target), kHalf));
}

std::uint32_t creature_size(EffectCx& cx, const SpellCast& c) {
  if (!present(cx, c.target_flag, c.target)) return 0;
  switch (cx.host.chara_size_class(c.target)) {
    case 1: return 2;
    case 3: return 1;
    default: return 0;
  }
}

void frame_30(Elements* pool, EffectCx& cx, std::size_t index, std::uint32_t m, const ps2f::Vec4& aim) {
  const SpellCast c = cx.tasks.spells[index];
  sound_at(cx, aim, 62);
  if (c.spell == kBurst) start_charge(pool, cx, c, aim);
  const std::uint32_t mode = c.spell == kBurst ? 2 : c.spell == kCreatures ? 1 : 0;
  const ps2f::Vec4 at = c.caster_position;
  call_owner(cx, pool, {"summons::start_wave", {at.x, at.y, at.z, at.w, m, c.level, mode}, {}, true});
  // The column faces the caster's heading, the third lane of its second vector.
  call_owner(cx, pool,
             {"summons::start_column", {at.x, at.y, at.z, at.w, c.height, c.second.z, m, mode}, {}, true});
  if (c.spell == kCreatures) {
    // On the first volume the creatures leave the caster's point where the last of them
    // set out: the owner writes it through the cast's index.
    call_owner(cx, pool,
               {"summons::start_creatures",
                {std::uint32_t(index), at.x, at.y, at.z, at.w, aim.x, aim.y, aim.z, aim.w, creature_size(cx, c)},
                {},
                true});
  } else if (c.spell != kBurst && std::int32_t(c.level) >= 3) {
    const StartResult body = call_owner(cx, pool, {"summoned::start", {std::uint32_t(index), m, c.level}, {}, true});
    SpellCast& now = cx.tasks.spells[index];
    now.task_made = body.started ? 1 : 0;
    now.task_slot = body.slot;
    const auto& slots = cx.tasks.slots;
    now.task_serial = body.started && body.slot < slots.size() ? serial_of(slots[body.slot]) : 0;
  }
}

// The plain timeline: the hit, the release on later volumes, the end.
void run_timeline(EffectCx& cx, SpellCast& c, const Timeline& t, const ps2f::Vec4& aim, int f) {
  const bool later_volume = cx.files.volume != 0;
  if (f == t.hit) push_hit(cx, c, aim);
  if (later_volume && f == t.release && present(cx, c.caster_flag, c.caster)) release(cx, c);
  if (f == t.end) {
    c.in_progress = 0;
    c.finished = 1;
    if (!later_volume && present(cx, c.caster_flag, c.caster)) release(cx, c);
  }
}

void frame_52_sounds(EffectCx& cx, const SpellCast& c, std::uint32_t m) {
  const ps2f::Vec4& p = c.caster_position;
  sound_at(cx, p, 35);
  if (m == 0x04) sound_at(cx, p, 56);
  if (m == 0x08) push_request(cx, HostRequest{{tag::kSoundAtWith, p.x, p.y, p.z, p.w, 66, 48}});
  if (m == 0x80) sound_at(cx, p, 69);
}

}  // namespace

void step_summons(Elements* pool, EffectCx& cx, std::size_t index) {
  const std::uint32_t m = words_of(cx, cx.tasks.spells[index].spell);
  const bool later_volume = cx.files.volume != 0;
  {
    SpellCast& c = cx.tasks.spells[index];
    if (c.frame == 0) {
      const ps2f::Vec4 aim = later_volume ? c.fixed_aim : c.aim;
      if (present(cx, c.target_flag, c.target)) {
        sound_at(cx, aim, 62);
        element_aura(cx, c.target, m);
      } else {
        c.finished = 1;
        if (c.caster_flag != 0) release(cx, c);
      }
      cx.tasks.spells[index].level = std::uint32_t(level_of(cx.tasks.spells[index].spell, m));
    } else if (c.frame == 30) {
      frame_30(pool, cx, index, m, later_volume ? c.fixed_aim : c.aim);
    }
  }
  SpellCast& c = cx.tasks.spells[index];
  const ps2f::Vec4 aim = later_volume ? c.fixed_aim : c.aim;
  const int f = int(c.frame);
  if (c.spell == kCreatures) return run_timeline(cx, c, {150, 190, 100}, aim, f);
  if (c.spell == kBurst) return run_timeline(cx, c, {115, 125, 100}, aim, f);
  if (f == 52) frame_52_sounds(cx, c, m);
  if (std::int32_t(c.level) < 3) {
    if (f == 52) {
      push_hit(cx, c, aim);
      if (on_screen(cx, c.caster_position)) {
        if (c.level == 1) push_request_4(cx, 0, 2, 20, 0);
        else push_request_4(cx, 2, 2, 30, 2);
        push_request_7(cx, 20);
      }
    }
    // The hit above is the timeline's own; only the release and the end follow.
    return run_timeline(cx, c, {-1, 62, 60}, aim, f);
  }
  if (later_volume && f == 100 && present(cx, c.caster_flag, c.caster)) release(cx, c);
  if (f < 30 || c.finished != 0) return;
  const auto& slots = cx.tasks.slots;
  // A body that never found a slot stands in as finished at once, so the cast still ends;
  // a slot that another task has taken since is not the body's.
  const bool body_done = c.task_made == 0 ||
                         (c.task_slot < slots.size() && slots[c.task_slot].kind != task_kind::kFree &&
                          serial_of(slots[c.task_slot]) == c.task_serial && finished(slots[c.task_slot]));
  if (!body_done) return;
  c.in_progress = 0;
  if (!later_volume && c.caster_flag == 1 && cx.host.chara_flag(c.caster)) release(cx, c);
  c.finished = 1;
}

}  // namespace tovel::effect::spell
