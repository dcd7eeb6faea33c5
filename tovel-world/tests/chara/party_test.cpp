/*
 * Checks the bookkeeping of who is registered, who sits in which party slot and what each member's
 * own marks say. A PartyBlock holds this in several places that have to change together: the
 * roster entries, the slot ids, the slot pairs and two counts. Most tests build a fixed roster,
 * make one call, and compare the block with a second copy of the roster edited by hand to the
 * expected outcome. The members' marks live outside the block in FakeMembers and are compared
 * separately.
 */
#include "tovel/world/chara/party.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "member_fakes.h"

namespace tovel::chara {
namespace {

using world::CastEntry;
using world::PartyBlock;
using world::PartyPlace;
using world::testing::FakeMembers;

// The player and members 5, 6 and 7 registered; the player leads, 5 sits in slot 1.
PartyBlock roster() {
  // Members 6 and 7 have mode 0: they are registered but not in the party. So the entry count is 4
  // while the member count is 2, with one entry and one slot still free.
  PartyBlock p;
  p.cast_entries.entries = {CastEntry{0, 1, 0, 0}, CastEntry{5, 1, 0, 0}, CastEntry{6, 0, 0, 0},
                            CastEntry{7, 0, 0, 0}, CastEntry{}};
  p.cast_entries.count = 4;
  p.party_ids = {0, 5, -1};
  p.places = {PartyPlace{1, 0}, PartyPlace{1, 5}, PartyPlace{}};
  p.member_count = 2;
  return p;
}

// Compares the parts that roster calls change, so an unexpected change in any of them fails a
// test, not just a missing one.
void expect_same(const PartyBlock& got, const PartyBlock& want) {
  EXPECT_EQ(got.places, want.places);
  EXPECT_EQ(got.cast_entries, want.cast_entries);
  EXPECT_EQ(got.party_ids, want.party_ids);
  EXPECT_EQ(got.member_count, want.member_count);
}

// Member 6 is already registered and gets its index 2 without the count moving. Member 9 takes the
// free entry 4 with mode 0, since registering does not put anyone in the party.
TEST(Roster, RegisterFindsOrFillsAnEntry) {
  PartyBlock p = roster();
  EXPECT_EQ(roster_register(p, 6), 2);
  EXPECT_EQ(p.cast_entries.count, 4u);
  EXPECT_EQ(roster_register(p, 9), 4);
  EXPECT_EQ(p.cast_entries.entries[4], (CastEntry{9, 0, 0, 0}));
  EXPECT_EQ(p.cast_entries.count, 5u);
  // A sixth member finds no room and changes nothing.
  const PartyBlock full = p;
  EXPECT_EQ(roster_register(p, 11), -1);
  expect_same(p, full);
}

// One join: setup alters the starting roster and expect edits a fresh roster into the wanted
// result. The answer is the slot taken, or -1.
struct JoinCase {
  std::string name;
  std::function<void(PartyBlock&)> setup;
  std::optional<MemberMarks> marks;  // member 6's record; none: not found
  std::int32_t id;
  std::int32_t answer;
  std::function<void(PartyBlock&)> expect;
  std::optional<MemberMarks> marks_after;
};

// Member 6 joined in the third slot: its entry present, its pair and id set, three in all.
void member_6_in_slot_2(PartyBlock& p) {
  p.cast_entries.entries[2].mode = 1;
  p.places[2] = {1, 6};
  p.party_ids[2] = 6;
  p.member_count = 3;
}

// A join sets the marks by how the member left. A first mark of 0 or 255 becomes {1, 0}, while 254
// stays and the second mark turns to 1. The refusals differ in what they leave behind: no free
// slot changes nothing, an unregistered id clears the slot's present byte but keeps the id beside
// it, and a missing record still leaves the entry's mode at 1.
TEST(Roster, JoinTakesTheFirstEmptySlot) {
  const auto none = [](PartyBlock&) {};
  const JoinCase cases[] = {
      {"a member never joined comes in", none, MemberMarks{0, 0}, 6, 2,
       member_6_in_slot_2,
       MemberMarks{1, 0}},
      {"one that left expecting to return is marked returning", none, MemberMarks{254, 0}, 6, 2,
       member_6_in_slot_2,
       MemberMarks{254, 1}},
      {"one that left for good is in again", none, MemberMarks{255, 1}, 6, 2,
       member_6_in_slot_2,
       MemberMarks{1, 0}},
      {"three slots taken", [](PartyBlock& p) { p.party_ids[2] = 7; }, MemberMarks{0, 0}, 6, -1,
       [](PartyBlock& p) { p.party_ids[2] = 7; }, MemberMarks{0, 0}},
      {"a member not registered clears the slot's pair", [](PartyBlock& p) { p.places[2] = {1, 3}; },
       MemberMarks{0, 0}, 9, -1, [](PartyBlock& p) { p.places[2] = {0, 3}; }, MemberMarks{0, 0}},
      {"a member the lookup misses is still marked in the party", none, std::nullopt, 6, -1,
       [](PartyBlock& p) { p.cast_entries.entries[2].mode = 1; }, std::nullopt},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = roster();
    c.setup(p);
    FakeMembers members;
    // Without marks the member is not added at all, which is how the lookup is made to miss.
    if (c.marks) members.add(6, *c.marks);
    EXPECT_EQ(roster_join(p, c.id, members), c.answer);
    // Begins from an unedited roster, so expect must name every change, including those that setup
    // made.
    PartyBlock want = roster();
    c.expect(want);
    expect_same(p, want);
    if (c.marks_after) {
      // Checks member 6 even when another id was asked for, so joining 9 must leave these marks
      // alone.
      EXPECT_EQ(*members.marks(6), *c.marks_after);
    }
  }
}

// Member 5 in slot 1, 6 in slot 2; 5 expected back, 6 not.
PartyBlock full_roster() {
  // All three slots are now taken, and only member 7 is registered outside the party.
  PartyBlock p = roster();
  p.party_ids[2] = 6;
  p.places[2] = {1, 6};
  p.cast_entries.entries[2].mode = 1;
  p.member_count = 3;
  return p;
}

// One way of leaving: act makes the call, expect edits the wanted roster, and the last two fields
// are the marks of members 5 and 6 afterwards.
struct LeaveCase {
  std::string name;
  std::function<void(PartyBlock&, FakeMembers&)> act;
  std::function<void(PartyBlock&)> expect;
  MemberMarks five, six;
};

// The leader's slot is never emptied: dismissing id 0 does nothing, and -3 clears only the two
// slots behind it. roster_release_entry takes an entry index, not an id, and its third argument
// decides whether the entry is kept (1) or freed (0).
TEST(Roster, MembersLeaveTheirSlots) {
  const auto none = [](PartyBlock&) {};
  const auto slot1_out = [](PartyBlock& p) {
    // Only the present byte is cleared. The member's id stays in the pair, while the slot's own id
    // goes to -1.
    p.places[1].present = 0;
    p.cast_entries.entries[1].mode = 0;
    p.party_ids[1] = -1;
    --p.member_count;
  };
  const auto slot2_out = [](PartyBlock& p) {
    p.places[2].present = 0;
    p.cast_entries.entries[2].mode = 0;
    p.party_ids[2] = -1;
    --p.member_count;
  };
  // On leaving, the second mark decides the first: member 5 with {1, 1} goes to 254, expected
  // back, and member 6 with {1, 0} goes to 255, gone for good.
  const MemberMarks in5{1, 1}, in6{1, 0}, gone5{254, 0}, gone6{255, 0};
  // roster_set_member is the exception in the table. With true it clears only the entry's mode,
  // leaves the slot filled, and gives member 6 a first mark of 254 where a dismissal gives 255.
  // With false it empties the slot as a dismissal does.
  const LeaveCase cases[] = {
      {"the leader's id changes nothing", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, 0, m); }, none, in5,
       in6},
      {"both slots", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, -3, m); },
       [&](PartyBlock& p) { slot1_out(p); slot2_out(p); }, gone5, gone6},
      {"slot 1", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, -1, m); }, slot1_out, gone5, in6},
      {"slot 2", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, -2, m); }, slot2_out, in5, gone6},
      {"a reference below -3", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, -4, m); }, none, in5, in6},
      {"a member by id", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, 6, m); }, slot2_out, in5, gone6},
      {"a registered member outside the party", [](PartyBlock& p, FakeMembers& m) { roster_dismiss(p, 7, m); },
       none, in5, in6},
      {"an entry released but kept", [](PartyBlock& p, FakeMembers& m) { roster_release_entry(p, 1, 1, m); },
       slot1_out, gone5, in6},
      {"an entry released and freed",
       [](PartyBlock& p, FakeMembers& m) { roster_release_entry(p, 2, 0, m); },
       [&](PartyBlock& p) {
         // Freeing does all that leaving does, then empties the entry and lowers the entry count,
         // so both counts go down by one.
         slot2_out(p);
         p.cast_entries.entries[2] = {};
         --p.cast_entries.count;
       },
       in5, gone6},
      {"the leader's entry freed keeps the leader's slot",
       [](PartyBlock& p, FakeMembers& m) { roster_release_entry(p, 0, 0, m); },
       [](PartyBlock& p) {
         // Only the entry and its count change; slot 0 keeps its id and pair, and the member count
         // stays at 3.
         p.cast_entries.entries[0] = {};
         --p.cast_entries.count;
       },
       in5, in6},
      {"a free entry freed again leaves the count",
       [](PartyBlock& p, FakeMembers& m) { roster_release_entry(p, 4, 0, m); }, none, in5, in6},
      {"the stage takes a member out of the party",
       [](PartyBlock& p, FakeMembers& m) { roster_set_member(p, 6, true, m); },
       [](PartyBlock& p) { p.cast_entries.entries[2].mode = 0; }, in5, MemberMarks{254, 0}},
      {"the stage empties a member's slot",
       [](PartyBlock& p, FakeMembers& m) { roster_set_member(p, 5, false, m); }, slot1_out, gone5, in6},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = full_roster();
    FakeMembers members;
    // Both members have records in every case, so the marks of the one that is not addressed are
    // checked to stay as they were.
    members.add(5, in5);
    members.add(6, in6);
    c.act(p, members);
    PartyBlock want = full_roster();
    c.expect(want);
    expect_same(p, want);
    EXPECT_EQ(*members.marks(5), c.five);
    EXPECT_EQ(*members.marks(6), c.six);
  }
}

// Unlike a dismissal, -3 includes the leader here, so entries 0, 1 and 2 are all written. An id is
// looked up among the entries and not the slots, so member 7 is reached although it is outside the
// party.
TEST(Roster, SetValueNamesEntriesByIdOrSlot) {
  struct Case {
    std::string name;
    std::int32_t reference;
    std::array<std::int32_t, 5> values;
  } cases[] = {
      {"all three slots", -3, {9, 9, 9, 0, 0}},
      {"slot 1", -1, {0, 9, 0, 0, 0}},
      {"slot 2", -2, {0, 0, 9, 0, 0}},
      {"a member by id", 7, {0, 0, 0, 9, 0}},
      {"an id not registered", 8, {0, 0, 0, 0, 0}},
      {"a reference below -3", -4, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = full_roster();
    roster_set_value(p, c.reference, 9);
    // Values are listed by entry index. The index is printed on failure, since all five checks
    // share one line.
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(p.cast_entries.entries[k].value, c.values[k]) << k;
  }
}

// The member's record decides before the entry's mode does. A first mark of 1 keeps it even with
// mode 0, and 255 drops it even with mode 1. With 254 the second mark must share a bit with the
// mask: 2 & 2 keeps it, 2 & 1 is 0 and drops it. Only without a record does the mode decide.
TEST(Roster, PruneKeepsMembersInThePartyOrExpectedBack) {
  struct Case {
    std::string name;
    std::optional<MemberMarks> marks;
    std::uint8_t mode;
    std::uint32_t mask;
    bool kept;
  } cases[] = {
      {"in the party", MemberMarks{1, 0}, 0, 0, true},
      {"expected back by the mask", MemberMarks{254, 2}, 0, 2, true},
      {"expected back but not by the mask", MemberMarks{254, 2}, 0, 1, false},
      {"left for good", MemberMarks{255, 0}, 1, 0, false},
      {"not found, in the party", std::nullopt, 1, 0, true},
      {"not found, outside", std::nullopt, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = roster();
    // The case plays out on entry 3, member 7.
    p.cast_entries.entries[3].mode = c.mode;
    FakeMembers members;
    // The player and member 5 stay by their records.
    members.add(0, {1, 0});
    // Members 5 and 6 stay for the same reason, so only member 7 can change the count.
    members.add(5, {1, 0});
    members.add(6, {1, 0});
    // Leaving the record out makes the lookup miss, so the prune has only the entry's mode to go
    // by.
    if (c.marks) members.add(7, *c.marks);
    roster_prune(p, members, c.mask);
    // A pruned entry is freed in place with id -1 and the count drops from 4 to 3; the leader's
    // entry does not move.
    EXPECT_EQ(p.cast_entries.entries[3].id, c.kept ? 7 : -1);
    EXPECT_EQ(p.cast_entries.count, c.kept ? 4u : 3u);
    EXPECT_EQ(p.cast_entries.entries[0].id, 0);
  }
}

TEST(Roster, RefreshMarksRegisteredSlotsPresent) {
  PartyBlock p = full_roster();
  // The pairs are wiped first, so those found afterwards were rebuilt from the slot ids and the
  // entries.
  p.places = {};
  p.party_ids[2] = 9;  // not registered
  roster_refresh_pairs(p);
  // Slots 0 and 1 hold registered ids and are marked present with them. Id 9 in slot 2 has no
  // entry, so that pair stays empty.
  EXPECT_EQ(p.places, (std::array<PartyPlace, 3>{PartyPlace{1, 0}, PartyPlace{1, 5}, PartyPlace{}}));
}

}  // namespace
}  // namespace tovel::chara
