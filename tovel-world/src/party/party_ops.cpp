/*
 * Keeps the party's registered entries and its places in step. Joining gives an entry index, which
 * mark_ready takes, and a place keeps its id only while refresh finds a marked entry for it.
 * Refreshing and placing both start at place 1, so place 0 is left alone.
 */
#include "tovel/world/party_ops.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::world::party {

std::int32_t join(PartyBlock& party, std::int32_t member) {
  auto& entries = party.cast_entries.entries;
  if (const auto held = std::ranges::find(entries, member, &CastEntry::id); held != entries.end())
    return static_cast<std::int32_t>(held - entries.begin());
  const auto free = std::ranges::find(entries, -1, &CastEntry::id);
  if (free == entries.end()) return -1;
  *free = CastEntry{member, 0, 0, 0};
  ++party.cast_entries.count;
  return static_cast<std::int32_t>(free - entries.begin());
}

// A join without room returns -1, which is fatal here, so it must be tested first.
void mark_ready(PartyBlock& party, std::int32_t slot) {
  auto& entries = party.cast_entries.entries;
  if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size())
    fatal(fmt::format("party slot {} past the party's {} entries", slot, entries.size()));
  entries[static_cast<std::size_t>(slot)].mode = 5;
  entries[static_cast<std::size_t>(slot)].marked = 1;
}

void set_member_value(PartyBlock& party, std::int32_t selector, std::int32_t value) {
  if (selector != -3) return;
  for (CastEntry& e : party.cast_entries.entries)
    if (e.id >= 0 && e.marked != 0) e.value = value;
}

void refresh(PartyBlock& party) {
  const auto& entries = party.cast_entries.entries;
  for (std::size_t k = 1; k < party.places.size(); ++k) {
    const std::int32_t id = party.party_ids[k];
    if (id < 0) continue;
    const bool marked = std::ranges::any_of(entries, [&](const CastEntry& e) { return e.id == id && e.marked != 0; });
    if (marked) {
      party.places[k] = {1, id};
    } else {
      party.places[k] = {};
      party.party_ids[k] = -1;
      // The count never drops below 1: 3 becomes 2, but 1 stays 1.
      party.member_count = party.member_count > 1 ? party.member_count - 1 : 1;
    }
  }
}

// Neither registers nor marks the member; without a marked entry the next refresh empties the
// place again.
bool place_companion(PartyBlock& party, std::int32_t member) {
  for (std::size_t k = 1; k < party.places.size(); ++k) {
    if (party.party_ids[k] >= 0) continue;
    party.party_ids[k] = member;
    party.places[k] = {1, member};
    ++party.member_count;
    return true;
  }
  return false;
}

}  // namespace tovel::world::party
