// The party record's operations over a new game's party: registering, marking, values and
// the companion places.
#include <gtest/gtest.h>

#include "tovel/world/party_ops.h"

namespace tovel::world::party {
namespace {

TEST(PartyOps, JoinFindsTheMemberOrTheFirstFreeEntry) {
  PartyBlock p = PartyBlock::fresh();
  EXPECT_EQ(join(p, 0), 0);  // the player is registered already
  EXPECT_EQ(p.cast_entries.count, 1u);
  EXPECT_EQ(join(p, 2), 1);
  EXPECT_EQ(join(p, 2), 1);
  EXPECT_EQ(p.cast_entries.count, 2u);
  p.cast_entries.entries[1].id = -1;  // a freed entry is taken again first
  EXPECT_EQ(join(p, 7), 1);
  EXPECT_EQ(join(p, 3), 2);
  EXPECT_EQ(join(p, 4), 3);
  EXPECT_EQ(join(p, 5), 4);
  const CastEntries full = p.cast_entries;
  EXPECT_EQ(join(p, 6), -1);
  EXPECT_EQ(p.cast_entries, full);
  EXPECT_EQ(join(p, 5), 4);
}

TEST(PartyOps, ValuesGoToMarkedMembersAndPlacesFollowTheMarks) {
  PartyBlock p = PartyBlock::fresh();
  const std::int32_t slot = join(p, 2);
  mark_ready(p, slot);
  EXPECT_EQ(p.cast_entries.entries[1], (CastEntry{2, 5, 0, 1}));
  set_member_value(p, -3, 6);
  set_member_value(p, -2, 9);  // not a selector that writes
  EXPECT_EQ(p.cast_entries.entries[1].value, 6);
  EXPECT_EQ(p.cast_entries.entries[0].value, 0);  // the player's entry is not marked

  EXPECT_TRUE(place_companion(p, 2));
  EXPECT_EQ(p.party_ids, (std::array<std::int32_t, 3>{0, 2, -1}));
  EXPECT_EQ(p.places[1], (PartyPlace{1, 2}));
  EXPECT_EQ(p.member_count, 2u);
  refresh(p);
  EXPECT_EQ(p.places[1], (PartyPlace{1, 2}));

  EXPECT_TRUE(place_companion(p, 3));  // 3 has no marked entry: the refresh lets it go
  EXPECT_EQ(p.member_count, 3u);
  EXPECT_FALSE(place_companion(p, 4));
  refresh(p);
  EXPECT_EQ(p.party_ids, (std::array<std::int32_t, 3>{0, 2, -1}));
  EXPECT_EQ(p.places[2], PartyPlace{});
  EXPECT_EQ(p.member_count, 2u);
}

TEST(PartyOpsDeathTest, AReadySlotPastTheEntriesStops) {
  PartyBlock p = PartyBlock::fresh();
  EXPECT_DEATH(mark_ready(p, 5), "party slot 5 past the party's 5 entries");
}

}  // namespace
}  // namespace tovel::world::party
