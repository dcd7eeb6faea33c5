#pragma once
// What happened to a slot in a battle call, as the battle code hands it back: the note
// record shared by the effects, the parameter refresh and the bosses, and the subject a
// note names.
#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/battle/param.h"

namespace tovel::battle {

// A note's subject: the acting slot (filled in before the note leaves the battle code),
// the acting slot's target, a slot, or nobody. The tags are the console's.
struct Who {
  enum Tag : std::uint8_t { Me = 0, Target = 1, Char = 2, Nobody = 3 };
  Tag tag = Nobody;
  Slot slot = 0;

  static constexpr Who me() { return {Me, 0}; }
  static constexpr Who target() { return {Target, 0}; }
  static constexpr Who chara(Slot s) { return {Char, s}; }
  static constexpr Who nobody() { return {Nobody, 0}; }
  bool operator==(const Who&) const = default;
};

// The three payload words of an effect: -1 amount shows no number and moves nothing.
struct EffectPayload {
  std::int16_t amount = 0;
  std::int16_t skill = 0;
  std::uint16_t extra = 0;
  bool operator==(const EffectPayload&) const = default;
};

namespace note {

struct Affect { std::uint16_t kind = 0; EffectPayload p; Who on, by; bool operator==(const Affect&) const = default; };
struct AttributeGuard { Who on, by; bool operator==(const AttributeGuard&) const = default; };
struct Critical { Who on; bool operator==(const Critical&) const = default; };
struct Dying { Who on; bool operator==(const Dying&) const = default; };
struct NoDamage { Who on; bool operator==(const NoDamage&) const = default; };
struct DrainCtrl { std::int32_t kind = 0, a = 0, b = 0; Who from, to; bool operator==(const DrainCtrl&) const = default; };
struct Protect { std::int32_t broken = 0, kind = 0; Who on; bool operator==(const Protect&) const = default; };
struct SetProtect { std::int32_t state = 0; Who on; bool operator==(const SetProtect&) const = default; };
struct RecoveryReq { std::int32_t amount = 0; Who on; bool operator==(const RecoveryReq&) const = default; };
struct DispCondition { Who on; bool operator==(const DispCondition&) const = default; };
struct AttributeCriticalParticle { Who on; bool operator==(const AttributeCriticalParticle&) const = default; };
struct ChatAttributeCritical { Who on; bool operator==(const ChatAttributeCritical&) const = default; };
struct ChatAttack { std::int32_t dmg = 0, sid = 0; Who ai, on; bool operator==(const ChatAttack&) const = default; };
struct HealSkill { std::int32_t sid = 0; Who on; bool operator==(const HealSkill&) const = default; };
struct Cure { Who on; bool operator==(const Cure&) const = default; };
struct Sanity { Who on; bool operator==(const Sanity&) const = default; };
struct Resurrect { Who on; bool operator==(const Resurrect&) const = default; };
struct FlyFont { std::uint32_t kind = 0; std::int32_t value = 0; Who on; bool operator==(const FlyFont&) const = default; };
struct HitMark { Who on, by; bool operator==(const HitMark&) const = default; };
struct DamageActuate { std::uint16_t act = 0; std::int32_t value = 0; bool operator==(const DamageActuate&) const = default; };
struct PanelBure { std::int32_t slot = 0, n = 0; bool operator==(const PanelBure&) const = default; };
struct CancelAttack { Who on; bool operator==(const CancelAttack&) const = default; };
struct HitEnable { Who on; bool operator==(const HitEnable&) const = default; };
struct HitDisable { Who on; bool operator==(const HitDisable&) const = default; };
struct ClearConditionEffect { Who on; bool operator==(const ClearConditionEffect&) const = default; };
struct ChatDamage { std::int16_t hp = 0; std::int32_t value = 0; Who on; bool operator==(const ChatDamage&) const = default; };
struct ChatResurrectPlz { Who on; bool operator==(const ChatResurrectPlz&) const = default; };
struct NoteHit { std::uint8_t ai = 0; std::int32_t value = 0; Who on; bool operator==(const NoteHit&) const = default; };
struct AffectMessages {
  std::int16_t hp = 0; std::uint32_t kind = 0; std::int32_t n = 0; Who on, by;
  bool operator==(const AffectMessages&) const = default;
};
struct Greeting { std::uint32_t n = 0; Who on, by; bool operator==(const Greeting&) const = default; };
struct SysMsgDown { std::int16_t id = 0; Who on; bool operator==(const SysMsgDown&) const = default; };
struct SysMsgUp { std::int16_t id = 0; Who on; bool operator==(const SysMsgUp&) const = default; };
struct AfterDrain { Who on; bool operator==(const AfterDrain&) const = default; };
struct EnemyRetarget { Who on; bool operator==(const EnemyRetarget&) const = default; };
struct ResistantShield { std::uint32_t magic = 0; Who on; bool operator==(const ResistantShield&) const = default; };
struct TalkOff { Who on; bool operator==(const TalkOff&) const = default; };

}  // namespace note

// The variant's index is the note's kind number.
using BattleNote = std::variant<note::Affect, note::AttributeGuard, note::Critical, note::Dying, note::NoDamage,
                                note::DrainCtrl, note::Protect, note::SetProtect, note::RecoveryReq,
                                note::DispCondition, note::AttributeCriticalParticle, note::ChatAttributeCritical,
                                note::ChatAttack, note::HealSkill, note::Cure, note::Sanity, note::Resurrect,
                                note::FlyFont, note::HitMark, note::DamageActuate, note::PanelBure,
                                note::CancelAttack, note::HitEnable, note::HitDisable, note::ClearConditionEffect,
                                note::ChatDamage, note::ChatResurrectPlz, note::NoteHit, note::AffectMessages,
                                note::Greeting, note::SysMsgDown, note::SysMsgUp, note::AfterDrain,
                                note::EnemyRetarget, note::ResistantShield, note::TalkOff>;
using Notes = std::vector<BattleNote>;

inline constexpr std::size_t kNoteKinds = std::variant_size_v<BattleNote>;
static_assert(kNoteKinds == 36);
// The kind number that ends a list of notes on the console.
inline constexpr std::uint8_t kNoteListEnd = 255;

constexpr std::uint8_t note_kind(const BattleNote& n) { return static_cast<std::uint8_t>(n.index()); }
// The variant's name ("Affect" .. "TalkOff"); "?" past the last kind.
std::string_view note_name(std::size_t kind);

// The note's subjects in field order: none, one or two.
struct NoteSubjects {
  std::array<Who*, 2> who{};
  std::size_t count = 0;
};
NoteSubjects subjects(BattleNote& n);
// How many subjects a note of that kind carries (0, 1 or 2).
std::size_t subject_count(std::size_t kind);
// Gives every subject that names the acting slot that slot, as the battle code does
// before a note leaves it.
void resolve_me(BattleNote& n, Slot acting);
// Gives every subject that names the acting slot `me`, and every one that names its
// target `target`, as a hit's notes name the attacker and the defender.
void resolve_subjects(BattleNote& n, Slot me, Slot target);

}  // namespace tovel::battle
