#pragma once
// The party record's own operations, as the story start and the party menus change who
// travels: registering a member, marking values on the marked members, and bringing the
// places back in line with the marks.
#include <cstdint>

#include "tovel/world/world_parts.h"

namespace tovel::world::party {

// The member's entry when it is registered, else the first free entry (the count grows);
// -1 when all five entries are taken by others.
std::int32_t join(PartyBlock& party, std::int32_t member);

// Marks an entry as a ready member of the party (placement mode 5).
void mark_ready(PartyBlock& party, std::int32_t slot);

// Selector -3 writes the value into every marked entry; other selectors change nothing.
void set_member_value(PartyBlock& party, std::int32_t selector, std::int32_t value);

// Each place keeps its member only while that member's entry is marked; the player's
// place and empty places are left as they are.
void refresh(PartyBlock& party);

// The member in the first free companion place (places 1 and 2): the place names it and
// the companion count grows. False when both companion places are taken.
bool place_companion(PartyBlock& party, std::int32_t member);

}  // namespace tovel::world::party
