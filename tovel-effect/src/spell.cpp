// Spell effects: the spell systems' classes, the tornado timeline and the element helpers.
#include "tovel/effect/spell.h"

#include <algorithm>
#include <array>
#include <bit>

#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::spell {
namespace {

// Runs a spell cast by its frame number and holds the element helpers that the summons timeline
// also uses. step handles one cast per call: frame 0 goes through start, which sets the level and
// may hand the cast to a tornado task; after that step either waits for that task or plays a fixed
// timeline of flash, sound, pulses and end. The cast's state lives in cx.tasks.spells, and its
// frame is read here but not advanced. Results leave as particle generators, host requests and
// calls to other owners.
constexpr std::uint32_t kElementBits = 0xFCu;
constexpr std::uint32_t kTwenty = 0x41A00000u;  // 20.0
constexpr std::uint32_t kForty = 0x42200000u;   // 40.0
constexpr std::size_t kFlashRow = 196;
constexpr std::array<std::size_t, 6> kAuraRows{136, 130, 131, 133, 132, 134};
constexpr std::array<std::size_t, 6> kAuraRows2{140, 137, 139, 138, 140, 141};
constexpr std::array<std::int16_t, 6> kFlashTextures{114, 110, 8, 112, 11, 1};
// What the element's bit takes off the spell id to give its level; bit 7 gives none.
constexpr std::array<std::int32_t, 5> kLevelBase{196, 208, 228, 240, 260};

struct Span {
  std::int32_t first, last;
  std::uint8_t system;
};

// The spans cover 193 to 294 without gap or overlap, so their order has no effect on system_of.
constexpr std::array<Span, 24> kSystems{{
    {193, 196, kFall},         {225, 228, kFall},         {257, 260, kFall},         {273, 276, kFall},
    {197, 200, kTornado},      {209, 212, kTornado},      {229, 232, kTornado},      {241, 244, kTornado},
    {261, 264, kTornado},      {213, 216, kConvergence},  {233, 236, kConvergence},  {245, 248, kConvergence},
    {265, 268, kConvergence},  {277, 280, kConvergence},  {201, 204, kUpheaval},     {217, 220, kUpheaval},
    {249, 252, kUpheaval},     {281, 284, kUpheaval},     {205, 208, kSummons},      {221, 224, kSummons},
    {237, 240, kSummons},      {253, 256, kSummons},      {269, 272, kSummons},      {285, 294, kSummons},
}};

particle::Generator generator(EffectCx& cx, std::size_t row) {
  const auto& rows = cx.files.particle_tables.generators;
  if (row >= rows.size()) fatal("a spell's generator row lies past the generator table");
  return particle::Generator::from_row(&rows[row], {}, cx.files.particle_tables.force_fields,
                                       cx.particles.next_generator_id);
}

// element_words leaves at most one of these bits in each row, so a word from it holds one element
// or none; an id outside the table also reads as 0.
std::uint32_t element_word(const EffectCx& cx, std::int32_t spell) {
  const auto& words = cx.tasks.tables.elements;
  return spell >= 0 && std::size_t(spell) < words.size() ? words[std::size_t(spell)] & kElementBits : 0;
}

bool target_valid(EffectCx& cx, const SpellCast& c) { return c.target_flag == 1 && cx.host.chara_flag(c.target); }

void finish(SpellCast& c, EffectCx& cx) {
  c.in_progress = 0;
  c.finished = 1;
  release_caster(c, cx);
}

// A present target whose low 16 state bits are 0 is hit by name; otherwise the hit goes to the aim
// point with the target flags, so a request is sent either way.
void pulse(EffectCx& cx, const SpellCast& c, const ps2f::Vec4& aim) {
  if (c.target_flag != 0 && cx.host.chara_flag(c.target) && (cx.host.chara_state(c.target) & 0xFFFFu) == 0) {
    push_request(cx, HostRequest{{tag::kHitC, c.caster_flag, c.caster, 1, c.target, c.id, std::uint32_t(c.spell)}});
  } else {
    push_request(cx, HostRequest{{tag::kHitD, c.caster_flag, c.caster, aim.x, aim.y, aim.z, aim.w, c.target_flags,
                                  std::uint32_t(c.spell)}});
  }
}

// The first frame: the level, and the aura and the tornado at a valid target.
void start(EffectCx& cx, std::size_t index) {
  SpellCast& c = cx.tasks.spells[index];
  const std::uint32_t e = element_word(cx, c.spell);
  if (std::popcount(e) == 1) {
    const int bit = std::countr_zero(e);
    // Bit 7 is kept out because kLevelBase ends at bit 6, and bit - 2 would index past it.
    if (bit < 7) c.level = std::uint32_t(c.spell - kLevelBase[std::size_t(bit - 2)]);
  }
  // finished also records that the release step was taken: on later volumes, step tests it at the
  // end before releasing.
  if (!target_valid(cx, c)) {
    c.finished = 1;
    release_caster(c, cx);
    return;
  }
  element_aura(cx, c.target, e);
  // Compared as signed because the level comes from a subtraction: an id below its base would
  // otherwise count as a huge level.
  if (std::int32_t(c.level) <= 2) return;
  // A task that finds no slot leaves the cast to the lower levels' timeline and its end.
  const StartResult task = call_owner(cx, nullptr, {"tornado::add_task", {std::uint32_t(index)}, {}});
  if (task.started) {
    c.task_made = 1;
    c.task_slot = task.slot;
  }
}

}  // namespace

std::uint8_t system_of(std::int32_t spell) {
  for (const Span& s : kSystems)
    if (spell >= s.first && spell <= s.last) return s.system;
  return kNone;
}

std::optional<std::uint32_t> element_index(std::uint32_t word) {
  const std::uint32_t e = word & kElementBits;
  if (std::popcount(e) != 1) return std::nullopt;
  return std::uint32_t(std::countr_zero(e) - 2);
}

bool element_aura(EffectCx& cx, std::uint32_t chara, std::uint32_t word) {
  const auto i = element_index(word);
  if (!i || *i > 5) return false;
  for (const std::size_t row : {kAuraRows[*i], kAuraRows2[*i]}) {
    particle::Generator g = generator(cx, row);
    g.position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
    // The two tables differ at every index, so the row number is enough to tell the raised
    // generator from the other one.
    if (row == kAuraRows[*i]) g.position_offset = {0, 0, kTwenty, 0};
    cx.particles.add_generator(g);
  }
  return true;
}

void element_flash(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& offset, std::uint32_t word) {
  const auto i = element_index(word);
  // Index 5 takes the fallback, as does a word without a single element.
  const std::int16_t texture = i && *i < 5 ? kFlashTextures[*i] : 1;
  const ps2f::Vec4 s = cx.host.subject_position();
  const ps2f::Vec4 b = cx.host.bounds();
  const ps2f::Vec4 local{wrap_range(ps2f::sub(point.x, s.x), b.x, b.z), wrap_range(ps2f::sub(point.y, s.y), b.y, b.w),
                         point.z, ps2f::kOne};
  const ps2f::Vec4 q = ps2f::Vec4::add(local, offset);
  ps2f::Vec4 r = ps2f::Vec4::add(q, s);
  r.x = wrap_toward(r.x, q.x, s.x, b.x, b.z);
  r.y = wrap_toward(r.y, q.y, s.y, b.y, b.w);
  particle::Generator g = generator(cx, kFlashRow);
  // z was never made relative to the subject, so q.z is already the height wanted, while r.z has
  // the subject's z added on top. A point at 10 with no offset goes to 50.
  g.position = {r.x, r.y, ps2f::add(q.z, kForty), ps2f::kOne};
  g.texture_override = texture;
  cx.particles.add_generator(g);
}

void push_hit(EffectCx& cx, const SpellCast& c, const ps2f::Vec4& at) {
  push_request(cx, HostRequest{{c.caster_flag, c.caster, c.target_flag, c.target, c.id, at.x, at.y, at.z, at.w,
                                c.target_flags, std::uint32_t(c.spell)}});
}

// Keeps no note of what it has sent, so a caller that can come by twice has to guard the call
// itself.
void release_caster(const SpellCast& cast, EffectCx& cx) {
  if (cast.caster_flag != 1 || (cast.release_mode != 0 && cast.release_mode != 2)) return;
  push_request(cx, HostRequest{{tag::kRelease, cast.caster}});
}

void step(Elements* pool, EffectCx& cx, std::size_t index) {
  if (cx.tasks.spells[index].frame == 0) start(cx, index);
  SpellCast& c = cx.tasks.spells[index];
  const bool later_volume = cx.files.volume != 0;
  const ps2f::Vec4 aim = later_volume ? c.fixed_aim : c.aim;
  // While the task runs, the timeline below is skipped altogether, pulses included.
  if (std::int32_t(c.level) >= 3 && c.task_made) {
    const auto& slots = cx.tasks.slots;
    if (c.task_slot < slots.size() && slots[c.task_slot].kind != task_kind::kFree && finished(slots[c.task_slot])) {
      c.task_made = 0;
      finish(c, cx);
    }
    return;
  }
  const auto frame = std::int16_t(c.frame);
  // Nine pulses, at 35, 40 and so on up to 75; the end waits for a frame above 75.
  if (frame >= 35 && frame <= 75 && frame % 5 == 0) {
    pulse(cx, c, aim);
    if (frame == 40 && on_screen(cx, aim)) {
      push_request_7(cx, 20);
      push_request_4(cx, 0, 2, 20, 2);
    }
  } else if (frame == 20) {
    element_flash(cx, aim, {0, 0, 0, ps2f::kOne}, element_word(cx, c.spell));
  } else if (frame == 30) {
    // Levels 1 to 4 pick sounds 0 to 3; the clamp keeps a level of 0 or 5 inside that range.
    const std::int32_t level = std::clamp(std::int32_t(c.level) - 1, 0, 3);
    const auto code = std::uint32_t(cx.tasks.tables.tornado_sounds[std::size_t(level)]);
    push_request(cx, HostRequest{{tag::kSoundAt, aim.x, aim.y, aim.z, aim.w, code}});
    call_owner(cx, pool, {"pfx::start", {0, aim.x, aim.y, aim.z, aim.w, element_word(cx, c.spell), c.level}, {}, true});
    // Volume 0 lets the caster go here, later volumes only after the last pulse. The cast is
    // fetched by index again, so the line does not rest on c outliving the owner call.
    if (!later_volume) release_caster(cx.tasks.spells[index], cx);
  } else if (frame > 75) {
    // The battle may go on calling past the end: the caster is released once, and not
    // again when the cast had already finished (and released) at its start.
    const bool first_end = c.finished == 0;
    c.in_progress = 0;
    c.finished = 1;
    if (later_volume && first_end) release_caster(c, cx);
  }
}

void add_starts(KindStarts& table) {
  table["spell::system_of"] = [](Elements*, EffectCx&, const KindCall& call) {
    // An empty call becomes -1, which no span holds, so it answers kNone; the system travels in
    // the result's slot field.
    const std::int32_t spell = call.fixed.empty() ? -1 : std::int32_t(call.fixed[0]);
    return StartResult{true, system_of(spell)};
  };
  table["spell::step"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    // step indexes the casts without a check of its own, so a missing or too large index has to
    // stop here.
    if (call.fixed.empty() || call.fixed[0] >= cx.tasks.spells.size()) return StartResult{};
    step(pool, cx, call.fixed[0]);
    return StartResult{true, 0};
  };
  table["summons::step_cast"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (call.fixed.empty() || call.fixed[0] >= cx.tasks.spells.size()) return StartResult{};
    step_summons(pool, cx, call.fixed[0]);
    return StartResult{true, 0};
  };
}

}  // namespace tovel::effect::spell
