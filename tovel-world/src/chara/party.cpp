/*
 * Keeps the roster of registered characters and the party slots filled from it. A character has to
 * be registered before it can join, because joining looks up its entry. A slot is held in two
 * parallel arrays, the ids and the places, which joining and releasing update together with the
 * member count. A slot is given up through one shared routine, so that the entry, the member's
 * marks and the count change in step. That routine is used for slots 1 and 2 only, never for slot
 * 0.
 */
#include "tovel/world/chara/party.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::chara {
namespace {

using world::CastEntry;
using world::PartyBlock;

constexpr std::int32_t kFree = -1;
constexpr std::uint8_t kInParty = 1, kLeftReturning = 254, kLeft = 255;

CastEntry* entry_of(PartyBlock& roster, std::int32_t id) {
  auto& entries = roster.cast_entries.entries;
  const auto found = std::ranges::find(entries, id, &CastEntry::id);
  return found == entries.end() ? nullptr : &*found;
}

// The counts are unsigned, so going below zero would wrap to a huge number.
void drop_count(std::uint32_t& count) {
  if (count > 0) --count;
}

// A member that leaves a slot: one expected back is marked so, any other as gone.
void leave_rule(MemberMarks& m) {
  if (m.returning != 0) {
    m.membership = kLeftReturning;
    m.returning = 0;
  } else {
    m.membership = kLeft;
  }
}

// A member marked 254 keeps that mark and gets the returning flag, which leave_rule later turns
// back into 254. A member at 0 or 255 becomes an ordinary one and leaves as 255.
void join_rule(MemberMarks& m) {
  switch (m.membership) {
    case 0: m.membership = kInParty; break;
    case kLeftReturning: m.returning = 1; break;
    case kLeft:
      m.returning = 0;
      m.membership = kInParty;
      break;
    default: break;
  }
}

// Slot 1 or 2 gives up its member: the pair goes absent, the entry leaves the party, the
// member's record takes the leave rule.
void release_slot(PartyBlock& roster, std::size_t slot, MemberLookup& lookup) {
  const std::int32_t id = roster.party_ids[slot];
  if (id == kFree) return;
  roster.places[slot].present = 0;
  if (CastEntry* entry = entry_of(roster, id)) entry->mode = 0;
  if (MemberMarks* marks = lookup.marks(id)) leave_rule(*marks);
  roster.party_ids[slot] = kFree;
  drop_count(roster.member_count);
}

// The companion slot (1 or 2) the member sits in.
std::optional<std::size_t> companion_slot_of(const PartyBlock& roster, std::int32_t id) {
  // An empty slot holds -1, so a negative id would otherwise match it.
  if (id < 0) return std::nullopt;
  for (std::size_t k = 1; k < roster.party_ids.size(); ++k)
    if (roster.party_ids[k] == id) return k;
  return std::nullopt;
}

void free_entry(PartyBlock& roster, CastEntry& entry) {
  entry.id = kFree;
  entry.mode = 0;
  drop_count(roster.cast_entries.count);
}

}  // namespace

// Returns the entry's index, or -1 when the roster is full. An id already registered gives its
// present index and is not counted again.
std::int32_t roster_register(PartyBlock& roster, std::int32_t id) {
  auto& entries = roster.cast_entries.entries;
  if (const auto held = std::ranges::find(entries, id, &CastEntry::id); held != entries.end())
    return static_cast<std::int32_t>(held - entries.begin());
  const auto free = std::ranges::find(entries, kFree, &CastEntry::id);
  if (free == entries.end()) return -1;
  *free = CastEntry{id, 0, 0, 0};
  ++roster.cast_entries.count;
  return static_cast<std::int32_t>(free - entries.begin());
}

// Returns the slot taken, or -1 when the party is full, the id is not registered or the member has
// no marks. The id and the count are written last, so a failed join leaves the slot free.
std::int32_t roster_join(PartyBlock& roster, std::int32_t id, MemberLookup& lookup) {
  const auto empty = std::ranges::find(roster.party_ids, kFree);
  if (empty == roster.party_ids.end()) return -1;
  const auto slot = static_cast<std::size_t>(empty - roster.party_ids.begin());
  CastEntry* entry = id >= 0 ? entry_of(roster, id) : nullptr;
  if (!entry) {
    roster.places[slot].present = 0;
    return -1;
  }
  entry->mode = kInParty;
  MemberMarks* marks = lookup.marks(entry->id);
  if (!marks) {
    roster.places[slot].present = 0;
    return -1;
  }
  join_rule(*marks);
  roster.places[slot] = {1, id};
  roster.party_ids[slot] = id;
  ++roster.member_count;
  return static_cast<std::int32_t>(slot);
}

// -1 and -2 name slots 1 and 2, -3 names both, and any other value is a character id. The member
// in slot 0 cannot be dismissed.
void roster_dismiss(PartyBlock& roster, std::int32_t reference, MemberLookup& lookup) {
  switch (reference) {
    case -3:
      release_slot(roster, 1, lookup);
      release_slot(roster, 2, lookup);
      return;
    case -2: release_slot(roster, 2, lookup); return;
    case -1: release_slot(roster, 1, lookup); return;
    default: break;
  }
  if (reference < 0 || roster.party_ids[0] == reference) return;
  if (const auto slot = companion_slot_of(roster, reference)) release_slot(roster, *slot, lookup);
}

void roster_release_entry(PartyBlock& roster, std::size_t index, std::int32_t keep, MemberLookup& lookup) {
  auto& entries = roster.cast_entries.entries;
  if (index >= entries.size()) fatal(fmt::format("roster entry {} past the {} entries", index, entries.size()));
  CastEntry& entry = entries[index];
  // Has to come before the entry is wiped, since the release finds the entry by its id. With keep
  // at 1 only the slot is given up and the character stays registered.
  if (const auto slot = companion_slot_of(roster, entry.id)) release_slot(roster, *slot, lookup);
  if (keep == 1) return;
  // A free entry is not counted, so freeing it again leaves the count alone.
  const bool counted = entry.id != kFree;
  entry = CastEntry{};
  if (counted) drop_count(roster.cast_entries.count);
}

// Both ways end with the member marked 254. With leave set the entry and marks change but the slot
// is not touched; without it the companion slot is released.
void roster_set_member(PartyBlock& roster, std::int32_t id, bool leave, MemberLookup& lookup) {
  if (leave) {
    if (CastEntry* entry = id >= 0 ? entry_of(roster, id) : nullptr) entry->mode = 0;
    if (MemberMarks* marks = lookup.marks(id)) leave_rule(*marks);
  } else if (const auto slot = companion_slot_of(roster, id)) {
    release_slot(roster, *slot, lookup);
  }
  // Replaces the 254 or 255 the leave rule may just have written.
  if (MemberMarks* marks = lookup.marks(id)) marks->membership = kLeftReturning;
}

// Takes the same references as roster_dismiss, except that -3 covers slot 0 too. Empty slots hold
// -1 and are passed over.
void roster_set_value(PartyBlock& roster, std::int32_t reference, std::int32_t value) {
  const auto set = [&](std::int32_t id) {
    if (CastEntry* entry = id >= 0 ? entry_of(roster, id) : nullptr) entry->value = value;
  };
  switch (reference) {
    case -3:
      for (std::int32_t id : roster.party_ids) set(id);
      return;
    case -2: set(roster.party_ids[2]); return;
    case -1: set(roster.party_ids[1]); return;
    default:
      if (reference >= 0) set(reference);
      return;
  }
}

void roster_prune(PartyBlock& roster, MemberLookup& lookup, std::uint32_t mask) {
  for (CastEntry& entry : roster.cast_entries.entries) {
    // Skips free entries and also character 0, which is therefore never pruned.
    if (entry.id <= 0) continue;
    bool keep = false;
    if (const MemberMarks* marks = lookup.marks(entry.id)) {
      // Present members stay, and so do those whose returning bits meet the mask: mask 1 keeps a
      // member with returning at 1, mask 0 does not. Without marks the entry's mode decides.
      keep = marks->membership == kInParty || (mask & marks->returning) != 0;
    } else {
      keep = entry.mode == kInParty;
    }
    if (!keep) free_entry(roster, entry);
  }
}

void roster_refresh_pairs(PartyBlock& roster) {
  for (std::size_t k = 0; k < roster.party_ids.size(); ++k) {
    const std::int32_t id = roster.party_ids[k];
    // Only sets pairs; a slot whose id is no longer registered keeps the pair it had.
    if (id != kFree && entry_of(roster, id)) roster.places[k] = {1, id};
  }
}

}  // namespace tovel::chara
