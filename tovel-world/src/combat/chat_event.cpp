#include "tovel/world/combat/chat_event.h"

#include <optional>

namespace tovel::world {

namespace {

using battle::ChatEvent;
using battle::Who;

bool named(const Who& w) { return w.tag == Who::Char; }
std::uint64_t bit(bool b) { return b ? 1 : 0; }
std::uint64_t u32(std::int64_t v) { return static_cast<std::uint32_t>(v); }
// Two 32-bit values in one word, the first low. The second (an attack's skill, the
// amount an effect gave) is what party chat's thanks and hit remarks weigh, so it rides
// in the high half rather than being dropped.
std::uint64_t pair(std::int32_t first, std::int32_t second) { return u32(second) << 32 | u32(first); }

ChatEvent event(std::int64_t code, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4) {
  return ChatEvent{code, {w1, w2, w3, w4}};
}

// The slot a single-subject note names, when it names one.
template <class Note>
std::optional<battle::Slot> single(const battle::BattleNote& n) {
  const Note* r = std::get_if<Note>(&n);
  if (!r || !named(r->on)) return std::nullopt;
  return r->on.slot;
}

}  // namespace

ChatEvent note_chat_event(const battle::BattleNote& n, std::uint64_t extra) {
  namespace note = battle::note;
  if (const auto slot = single<note::ChatAttributeCritical>(n)) return event(37, 0, extra, 0, *slot);
  if (const auto* r = std::get_if<note::ChatAttack>(&n); r && named(r->on)) {
    return event(38, bit(named(r->ai)), r->ai.slot, pair(r->dmg, r->sid), r->on.slot);
  }
  if (const auto* r = std::get_if<note::ChatDamage>(&n); r && named(r->on)) {
    const std::uint64_t packed = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(r->hp)) << 32) | u32(r->value);
    return event(40, packed, extra, 0, r->on.slot);
  }
  if (const auto slot = single<note::ChatResurrectPlz>(n)) return event(41, 0, extra, 0, *slot);
  if (const auto* r = std::get_if<note::AffectMessages>(&n); r && named(r->by)) {
    return event(named(r->on) ? 1 : 0, r->on.slot, pair(static_cast<std::int32_t>(r->kind), r->n),
                 u32(static_cast<std::uint16_t>(r->hp)), r->by.slot);
  }
  if (const auto* r = std::get_if<note::Greeting>(&n); r && named(r->on)) {
    return event(-1, bit(named(r->by)), r->by.slot, r->on.slot, 0);
  }
  return ChatEvent{};
}

std::optional<battle::Slot> first_subject_slot(const battle::BattleNote& note) {
  battle::BattleNote copy = note;
  const battle::NoteSubjects s = battle::subjects(copy);
  if (s.count == 0 || !named(*s.who[0])) return std::nullopt;
  return s.who[0]->slot;
}

bool note_kept_for_host(const battle::BattleNote& note) {
  switch (battle::note_kind(note)) {
    case 21: case 22: case 23: case 30: case 35: return first_subject_slot(note).has_value();
    case 31: return true;
    default: return false;
  }
}

}  // namespace tovel::world
