/*
 * Finds the Who fields inside a battle note and replaces relative ones, such as Me, with concrete
 * character slots. subjects visits the variant and picks the fields by member name at compile
 * time; both resolve functions then write through the pointers it gives, so the note changes in
 * place. Those pointers hold only while the note lives and keeps its alternative.
 */
#include "tovel/battle/note.h"

#include <concepts>
#include <utility>

namespace tovel::battle {
namespace {

// Indexed by the kind number that subject_count takes as a variant index, so a name's place must
// match its alternative in BattleNote.
constexpr std::array<std::string_view, kNoteKinds> kNames = {
    "Affect",        "AttributeGuard", "Critical",     "Dying",
    "NoDamage",      "DrainCtrl",      "Protect",      "SetProtect",
    "RecoveryReq",   "DispCondition",  "AttributeCriticalParticle",
    "ChatAttributeCritical",           "ChatAttack",   "HealSkill",
    "Cure",          "Sanity",         "Resurrect",    "FlyFont",
    "HitMark",       "DamageActuate",  "PanelBure",    "CancelAttack",
    "HitEnable",     "HitDisable",     "ClearConditionEffect",
    "ChatDamage",    "ChatResurrectPlz",               "NoteHit",
    "AffectMessages", "Greeting",      "SysMsgDown",   "SysMsgUp",
    "AfterDrain",    "EnemyRetarget",  "ResistantShield", "TalkOff"};

// The subjects of each record in field order.
template <class T>
NoteSubjects subjects_of(T& r) {
  // The first matching shape wins, so the pairs are tested before a lone on; otherwise a record
  // with on and by would give one subject.
  NoteSubjects s;
  if constexpr (requires { r.from; r.to; }) {
    s.who = {&r.from, &r.to};
    s.count = 2;
  } else if constexpr (requires { { r.ai } -> std::same_as<Who&>; r.on; }) {
    s.who = {&r.ai, &r.on};
    s.count = 2;
  } else if constexpr (requires { r.on; r.by; }) {
    s.who = {&r.on, &r.by};
    s.count = 2;
  } else if constexpr (requires { r.on; }) {
    s.who = {&r.on, nullptr};
    s.count = 1;
  }
  return s;
}

template <std::size_t... I>
std::size_t count_for(std::size_t kind, std::index_sequence<I...>) {
  // Stays 0 for a kind past the last alternative, as no index matches it.
  std::size_t out = 0;
  ((kind == I ? (out = [] {
     std::variant_alternative_t<I, BattleNote> r{};
     return subjects_of(r).count;
   }()) : 0), ...);
  return out;
}

}  // namespace

std::string_view note_name(std::size_t kind) { return kind < kNames.size() ? kNames[kind] : "?"; }

NoteSubjects subjects(BattleNote& n) {
  return std::visit([](auto& r) { return subjects_of(r); }, n);
}

std::size_t subject_count(std::size_t kind) { return count_for(kind, std::make_index_sequence<kNoteKinds>{}); }

// Target subjects stay unresolved here.
void resolve_me(BattleNote& n, Slot acting) {
  NoteSubjects s = subjects(n);
  for (std::size_t i = 0; i < s.count; ++i) {
    if (s.who[i]->tag == Who::Me) *s.who[i] = Who::chara(acting);
  }
}

void resolve_subjects(BattleNote& n, Slot me, Slot target) {
  NoteSubjects s = subjects(n);
  for (std::size_t i = 0; i < s.count; ++i) {
    if (s.who[i]->tag == Who::Me) *s.who[i] = Who::chara(me);
    else if (s.who[i]->tag == Who::Target) *s.who[i] = Who::chara(target);
  }
}

}  // namespace tovel::battle
