#pragma once
// The party roster: the five registered members, the three party slots (the leader in
// slot 0) and the resolved (present, id) pairs, as the events "party_add" and
// "party_remove", the party step, world combat's stage and the story set-up change them.
// Every change that touches a member also settles two bytes of that member's record and
// its world state, which belong to world core and world combat: the roster reaches them
// only through a `MemberLookup` the caller hands in.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/world/world_parts.h"

namespace tovel::chara {

// The two bytes of a member's record that joining and leaving settle.
struct MemberMarks {
  // 0 never joined, 1 in the party, 254 and 255 after leaving.
  std::uint8_t membership = 0;
  // Set while a member that left is expected back.
  std::uint8_t returning = 0;
  friend bool operator==(const MemberMarks&, const MemberMarks&) = default;
};

// A member's follow entry: what keeps it walking behind the leader.
struct MemberFollow {
  std::uint8_t follow = 0;
  std::uint8_t mode = 0;
  std::uint8_t switch_on = 0;
  std::uint8_t target = 0;
  // The 16-bit angle unit.
  std::int16_t heading = 0;
  friend bool operator==(const MemberFollow&, const MemberFollow&) = default;
};

// A member's world state as the party services see it.
struct MemberWorld {
  // 0 and 5 count as inactive.
  std::int16_t state = 0;
  // Console floats: how visible it is, and its facing in radians.
  std::uint32_t visibility = 0;
  std::uint32_t facing = 0;
  std::array<std::uint32_t, 2> flag_words{};
  std::uint8_t shown = 0;
  std::uint8_t placed = 0;
  // The flag byte a state reset clears.
  std::uint8_t flag = 0;
  std::optional<MemberFollow> follow;
  friend bool operator==(const MemberWorld&, const MemberWorld&) = default;
};

// World core's members as the party operations reach them. A member the lookup does not
// find answers null from both lookups.
class MemberLookup {
 public:
  virtual ~MemberLookup() = default;
  virtual MemberMarks* marks(std::int32_t id) = 0;
  virtual MemberWorld* world(std::int32_t id) = 0;
  // World core's member reset and member state update.
  virtual void reset(std::int32_t id, MemberWorld& member) = 0;
  virtual void update_state(std::int32_t id, MemberWorld& member) = 0;
  // The member's follow entry joins the area's follow list.
  virtual void queue_follow(std::int32_t id) = 0;
  // Asks the world to bring the member's state up to date before it is read.
  virtual void refresh(std::int32_t id) = 0;
};

// The member's entry index when it is registered; else the first free entry, the count
// raised; -1 when five others are registered.
std::int32_t roster_register(world::PartyBlock& roster, std::int32_t id);
// "party_add": the slot the member took, or -1 (no free slot, not registered, not found).
std::int32_t roster_join(world::PartyBlock& roster, std::int32_t id, MemberLookup& lookup);
// "party_remove" by a member id or a slot reference (-1 slot 1, -2 slot 2, -3 both). The
// leader's slot is never emptied.
void roster_dismiss(world::PartyBlock& roster, std::int32_t reference, MemberLookup& lookup);
// Entry `index` (below 5) leaves its slot; unless `keep` is 1 the entry is freed.
void roster_release_entry(world::PartyBlock& roster, std::size_t index, std::int32_t keep, MemberLookup& lookup);
// World combat's stage: the member leaves (with `leave`) or gives up its slot, and is
// marked as having left.
void roster_set_member(world::PartyBlock& roster, std::int32_t id, bool leave, MemberLookup& lookup);
// The value of a member's entry, by id or slot reference (-3 all three slots).
void roster_set_value(world::PartyBlock& roster, std::int32_t reference, std::int32_t value);
// Drops registered members (id above 0) that are neither in the party nor, by `mask`,
// expected back; a member not found stays only while its entry is in the party.
void roster_prune(world::PartyBlock& roster, MemberLookup& lookup, std::uint32_t mask);
// Each slot holding a registered member marks its pair present.
void roster_refresh_pairs(world::PartyBlock& roster);

}  // namespace tovel::chara
