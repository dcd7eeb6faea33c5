// What the battle's notes and riv everi's dust requests start in the effect world: one
// table of note kinds, each naming its start function and its arguments. A note naming
// nobody, or the requester when it came without one, starts nothing.
#include <array>
#include <span>
#include <type_traits>
#include <variant>

#include "tovel/game/fx.h"
#include "tovel/world/combat.h"

namespace tovel::fx {
namespace {

using effect::PassedArgs;

constexpr std::uint32_t kNoSize = 0xFFFFFFFFu;  // -1

// The character a note's subject names: the requester only when the note came with one.
std::optional<std::uint32_t> resolve_who(const battle::Who& who, std::optional<std::uint32_t> requester) {
  switch (who.tag) {
    case battle::Who::Me: return requester;
    case battle::Who::Char: return static_cast<std::uint32_t>(who.slot);
    default: return std::nullopt;
  }
}

struct NoteStarts {
  effect::Effects& e;
  effect::EffectHost& host;
  std::optional<std::uint32_t> requester;

  std::optional<std::uint32_t> who(const battle::Who& w) const { return resolve_who(w, requester); }

  void operator()(const battle::note::AttributeGuard& n) const {  // 1
    const auto a = who(n.on), b = who(n.by);
    if (a && b) (void)e.start_hit(host, *a, *b, {});
  }
  void operator()(const battle::note::Critical& n) const {  // 2
    if (const auto a = who(n.on)) (void)e.start_hit_5(host, *a, {});
  }
  void operator()(const battle::note::Dying& n) const {  // 3
    if (const auto a = who(n.on)) (void)e.start_hit_3(host, *a, {});
  }
  void operator()(const battle::note::NoDamage& n) const {  // 4
    if (const auto a = who(n.on)) (void)e.start_hit_7(host, *a, {});
  }
  void operator()(const battle::note::DrainCtrl& n) const {  // 5
    const auto a = who(n.from), b = who(n.to);
    if (!a || !b) return;
    const std::array<std::uint32_t, 5> args{*a, *b, static_cast<std::uint32_t>(n.kind),
                                            static_cast<std::uint32_t>(n.a), static_cast<std::uint32_t>(n.b)};
    (void)e.start_drain(host, args);
  }
  void operator()(const battle::note::Protect& n) const {  // 6
    const auto a = who(n.on);
    if (!a) return;
    const std::array<std::uint32_t, 3> args{*a, static_cast<std::uint32_t>(n.broken), static_cast<std::uint32_t>(n.kind)};
    (void)e.start_hit_4(host, args);
  }
  void operator()(const battle::note::AttributeCriticalParticle& n) const {  // 10
    if (const auto a = who(n.on)) (void)e.start_hit_2(host, *a, {});
  }
  void operator()(const battle::note::HealSkill& n) const {  // 13
    if (const auto a = who(n.on)) (void)e.start_heal(host, *a, static_cast<std::uint32_t>(n.sid) & 0xFFu);
  }
  void operator()(const battle::note::Cure& n) const {  // 14
    if (const auto a = who(n.on)) (void)e.start_heal_3(host, *a);
  }
  void operator()(const battle::note::Sanity& n) const {  // 15
    if (const auto a = who(n.on)) (void)e.start_heal_5(host, *a);
  }
  void operator()(const battle::note::Resurrect& n) const {  // 16
    if (const auto a = who(n.on)) (void)e.start_heal_6(host, *a);
  }
  void operator()(const battle::note::FlyFont& n) const {  // 17
    // The number shows even for nobody; whether its subject resolved is its first word.
    const auto a = who(n.on);
    const std::array<std::uint32_t, 4> args{a ? 1u : 0u, a.value_or(0), n.kind, static_cast<std::uint32_t>(n.value)};
    e.fly_number(host, args);
  }
  void operator()(const battle::note::HitMark& n) const {  // 18
    const auto a = who(n.on), b = who(n.by);
    if (!a || !b) return;
    const std::array<std::uint32_t, 2> args{*a, *b};
    (void)e.start_hit_6(host, args);
  }
  void operator()(const battle::note::AfterDrain& n) const {  // 32
    if (const auto a = who(n.on)) (void)e.start_drain_2(host, *a, 0);
  }
  void operator()(const battle::note::ResistantShield& n) const {  // 34
    const auto a = who(n.on);
    if (!a) return;
    const std::array<std::uint32_t, 3> args{*a, n.magic, kNoSize};
    (void)e.start_shield_2(host, args);
  }
  // Every other kind starts nothing.
  template <class N>
  void operator()(const N&) const {}
};

// A notice's start: its kind, its sub byte (-1 for any) and what it starts.
enum class NoticeStart : std::uint8_t {
  Note,
  NoteAlone,
  Arrival,
  Arrival2,
  Levelup,
  // An entry routine's report that needs only its place or its slot.
  HealMarked,
  Heal,
  DrainSized,
  Particles5,
  Gimmick2,
  Particles6,
  // A gimmick's request, which also needs the values beside its report.
  Gimmick,
  ParticlesByTable,
  ParticlesAt,
  DustAroundSlot,
  ParticlesBySelector,
  DustRing,
};
struct NoticeRow {
  std::uint8_t kind;
  std::int32_t sub;
  NoticeStart start;
};
// The notices whose effects the handed events carry, in the table's order: the player's
// (1) and a member's (2) notes with a battle note below sub byte 36, their arrivals and
// level-ups, the entry routines' reports (3, their sub byte the entry's kind), and the
// bare battle notes (6), which come without a requester.
constexpr NoticeRow kNoticeRows[] = {
    {1, 41, NoticeStart::Arrival2},   {1, 42, NoticeStart::Arrival},    {1, 45, NoticeStart::Levelup},
    {2, 38, NoticeStart::Levelup},    {2, 47, NoticeStart::Arrival2},   {2, 48, NoticeStart::Arrival},
    {3, 4, NoticeStart::HealMarked},  {3, 17, NoticeStart::DrainSized}, {3, 22, NoticeStart::Particles5},
    {3, 23, NoticeStart::Heal},       {3, 24, NoticeStart::Gimmick},    {3, 25, NoticeStart::ParticlesByTable},
    {3, 26, NoticeStart::Gimmick2},   {3, 27, NoticeStart::ParticlesAt}, {3, 28, NoticeStart::DustAroundSlot},
    {3, 35, NoticeStart::Particles6}, {3, 38, NoticeStart::ParticlesBySelector}, {3, 42, NoticeStart::DustRing},
    {6, -1, NoticeStart::NoteAlone},
};
constexpr std::uint32_t kNoteSubs = 36;
constexpr std::uint32_t kNoTexture = 0xFFFFFFFFu;  // -1

// A notice's sub byte: an entry report's kind, else its value; a report without its
// entry has none.
std::optional<std::uint32_t> sub_of(const world::CombatEvent& e) {
  if (e.tag != 3) return e.value;
  if (!e.entry) return std::nullopt;
  return e.entry->kind;
}

std::optional<NoticeStart> notice_start(const world::CombatEvent& e) {
  if ((e.tag == 1 || e.tag == 2) && e.value < kNoteSubs) return NoticeStart::Note;
  const std::optional<std::uint32_t> sub = sub_of(e);
  if (!sub) return std::nullopt;
  for (const NoticeRow& r : kNoticeRows) {
    if (r.kind == e.tag && (r.sub < 0 || static_cast<std::uint32_t>(r.sub) == *sub)) return r.start;
  }
  return std::nullopt;
}

// The four particle kinds of a burst by its table value 0 to 3, one to a byte.
constexpr std::uint32_t kBurstKinds = 0x8A928E19u;
constexpr std::uint32_t kDustAroundSize = 0x40800000u, kDustAroundReach = 0x42C80000u;  // 4.0, 100.0

std::array<std::uint32_t, 6> heal_at(const ps2f::Vec4& p, std::uint32_t a, std::uint32_t b) {
  return {p.x, p.y, p.z, p.w, a, b};
}

// A gimmick request's start, by the values world combat kept beside its report; a request
// short of the values its start reads starts nothing.
void gimmick_effects(effect::Effects& effects, effect::EffectHost& host, NoticeStart start,
                     const battle::EntryEvent& entry, std::span<const std::uint32_t> v) {
  const ps2f::Vec4& at = entry.position;
  const auto needs = [&](std::size_t n) { return v.size() >= n; };
  switch (start) {
    case NoticeStart::Gimmick:
      if (needs(2)) {
        const std::array<std::uint32_t, 6> args{at.x, at.y, at.z, at.w, v[0], v[1]};
        (void)effects.start_gimmick(host, args);
      }
      return;
    case NoticeStart::ParticlesByTable:
      if (needs(1) && v[0] <= 3) {
        const std::array<std::uint32_t, 6> args{kBurstKinds >> (8 * v[0]), at.x, at.y, at.z, at.w, 0};
        (void)effects.start_particles_7(host, args);
      }
      return;
    case NoticeStart::ParticlesAt:
      if (needs(1)) (void)effects.start_particles(host, at, v[0]);
      return;
    case NoticeStart::DustAroundSlot:
      if (needs(1)) {
        // The host answers the neutral place for a slot it does not know, and zero for one
        // without a member record.
        const ps2f::Vec4 slot = host.chara_position(v[0]), member = host.object_position(v[0]);
        const std::array<std::uint32_t, 17> args{slot.x,   slot.y,   slot.z, slot.w, member.x,        member.y,
                                                 member.z, member.w, at.x,   at.y,   at.z,            at.w,
                                                 kDustAroundSize,    kDustAroundReach, 8, 30, 132};
        (void)effects.start_dust_6(host, args);
      }
      return;
    case NoticeStart::ParticlesBySelector:
      if (!needs(1)) return;
      // The request's value is the object's row: the water's is 20.
      if (entry.value == 19) {
        (void)effects.start_particles_3(host, at, v[0]);
      } else if (entry.value == 20) {
        const std::array<std::uint32_t, 5> args{at.x, at.y, at.z, at.w, v[0]};
        (void)effects.start_particles_8(host, args);
      } else if (entry.value == 21) {
        (void)effects.start_particles_2(host, at, v[0], 2);
      }
      return;
    case NoticeStart::DustRing:
      if (needs(5)) {
        const std::array<std::uint32_t, 9> args{at.x, at.y, at.z, at.w, v[0], v[1], v[2], v[3], v[4]};
        (void)effects.start_dust_4(host, args);
      }
      return;
    default: return;
  }
}

}  // namespace

void notice_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice) {
  switch (notice.tag) {
    case 4:
      // A posted command of sub word 0 carries its note; the acting slot requests it.
      if (notice.command && notice.command->head.kind == 0 && notice.command->note)
        note_effects(effects, host, static_cast<std::uint32_t>(notice.slot), *notice.command->note);
      return;
    case 20: boss_command_effects(effects, host, notice); return;
    case 21: part_note_effects(effects, host, notice); return;
    default: break;
  }
  const std::optional<NoticeStart> start = notice_start(notice);
  if (!start) return;
  const auto id = static_cast<std::uint32_t>(notice.slot);
  const std::array<std::uint32_t, 1> who{id};
  switch (*start) {
    case NoticeStart::Note:
      if (notice.note) note_effects(effects, host, id, *notice.note);
      return;
    case NoticeStart::NoteAlone:
      if (notice.note) note_effects(effects, host, std::nullopt, *notice.note);
      return;
    case NoticeStart::Arrival: (void)effects.start_arrival(host, who); return;
    case NoticeStart::Arrival2: (void)effects.start_arrival_2(host, who); return;
    case NoticeStart::Levelup: (void)effects.start_levelup(host, who); return;
    default: break;
  }
  // The rest are entry reports, which the table reaches only with their entry.
  if (!notice.entry) return;
  const ps2f::Vec4& at = notice.entry->position;
  const std::array<std::uint32_t, 4> place{at.x, at.y, at.z, at.w};
  switch (*start) {
    case NoticeStart::HealMarked: (void)effects.start_heal_2(host, heal_at(at, 103, 121)); return;
    case NoticeStart::Heal: (void)effects.start_heal_2(host, heal_at(at, kNoTexture, kNoTexture)); return;
    case NoticeStart::DrainSized: (void)effects.start_drain_2(host, id, -1); return;
    case NoticeStart::Particles5: (void)effects.start_particles_5(host, at); return;
    case NoticeStart::Gimmick2: (void)effects.start_gimmick_2(host, place); return;
    case NoticeStart::Particles6: (void)effects.start_particles_6(host, place); return;
    default: break;
  }
  gimmick_effects(effects, host, *start, *notice.entry, notice.words);
}

void note_effects(effect::Effects& effects, effect::EffectHost& host, std::optional<std::uint32_t> requester,
                  const battle::BattleNote& note) {
  std::visit(NoteStarts{effects, host, requester}, note);
}

// Kind 0 is dust at the position moving by the second values' vector, kind 1 dust at the
// first values' vector moving by the position; each sized, counted and faded by the
// other group's values.
void dust_effects(effect::Effects& effects, effect::EffectHost& host, std::span<const DustRequest> dust) {
  const auto args_of = [](const ps2f::Vec4& a, const ps2f::Vec4& b, const DustValues& v) {
    return std::array<std::uint32_t, 13>{a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, v.words[0], v.words[1], v.words[2],
                                         v.halves[0], v.halves[1]};
  };
  for (const DustRequest& d : dust) {
    if (d.kind == -1) return;
    if (d.kind == 0) (void)effects.start_dust_3(host, args_of(d.position, d.second.as_vector(), d.first));
    else if (d.kind == 1) (void)effects.start_dust_2(host, args_of(d.first.as_vector(), d.position, d.second));
  }
}

}  // namespace tovel::fx
