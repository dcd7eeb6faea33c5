// The world's party operations over the characters' own party motion and the roster,
// with world combat's members stood in for by a fake lookup.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fakes.h"
#include "member_fakes.h"
#include "tovel/world/pc_bridge.h"

namespace tovel::world {
namespace {

using testing::FakeMembers;
using testing::FrameWorld;

// Overrides the member lookup alone, so the party motion under test is the one CharaServices
// provides. It keeps a reference, so the FakeMembers must outlive it.
class LookupChara final : public CharaServices {
 public:
  explicit LookupChara(FakeMembers& members) : members_(members) {}
  chara::MemberLookup& member_lookup(WorldState&) override { return members_; }

 private:
  FakeMembers& members_;
};

// The player, member 5 registered and member 6 registered and in slot 1.
struct MotionWorld {
  // Declared before f so that it is destroyed after it: the services in f.world hold a reference
  // to it.
  FakeMembers members;
  FrameWorld f;
  std::uint64_t five = 0, six = 0;
  // Member 5 has a character and a cast entry but is not given to the lookup here; a test that
  // wants it found adds it. Member 6 is added to the scene before 5, matching the order of the
  // cast entries.
  MotionWorld() {
    f.world.chara = std::make_unique<LookupChara>(members);
    f.add_chara(0);
    six = f.add_chara(6);
    five = f.add_chara(5);
    PartyBlock& p = f.world.party;
    p.cast_entries.entries[1] = {6, 1, 0};
    p.cast_entries.entries[2] = {5, 0, 0};
    p.cast_entries.count = 3;
    p.party_ids = {0, 6, -1};
    p.places = {PartyPlace{1, 0}, PartyPlace{1, 6}, PartyPlace{}};
    p.member_count = 2;
    members.add(0, {1, 0});
    members.add(6, {1, 1});
  }
  // True when the slot's record was synced, as shown by a log line equal to the whole call text.
  bool written_back(std::uint64_t slot) const {
    return std::ranges::find(f.log, fmt::format("combat.sync_record {}", slot)) != f.log.end();
  }
};

// Joining has two parts that can come apart: the cast entry is marked first, and the place is
// taken only if the lookup finds the member. A failed lookup thus answers -1 yet leaves mode 1
// behind.
TEST(PartyMotion, AddJoinsARegisteredMemberAndWritesItsRecordBack) {
  struct Case {
    const char* name;
    bool found;
    std::int32_t answer;
    std::array<std::int32_t, 3> ids;
  } cases[] = {
      {"a member the lookup finds takes slot 2", true, 2, {0, 6, 5}},
      {"a member not found takes no slot", false, -1, {0, 6, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionWorld m;
    if (c.found) m.members.add(5, {0, 0});
    EXPECT_EQ(m.f.world.add_party_member(5), c.answer);
    EXPECT_EQ(m.f.world.party.party_ids, c.ids);
    EXPECT_EQ(m.f.world.party.cast_entries.entries[2].mode, 1) << "marked in the party either way";
    EXPECT_EQ(m.written_back(m.five), c.found);
    // Combat's own party record is recounted after the add: 0, 6 and 5 make three, while the
    // failed add leaves 0 and 6.
    EXPECT_EQ(m.f.world.combat.party.count, c.found ? 3u : 2u);
    if (c.found) {
      EXPECT_EQ(m.members.members[5].marks, (chara::MemberMarks{1, 0}));
      EXPECT_EQ(m.f.world.party.places[2], (PartyPlace{1, 5}));
    }
  }
}

// Selector -1 empties the first companion place, which holds member 6. Its cast entry outlives the
// removal, and drop_lost_members is what frees it later.
TEST(PartyMotion, RemoveAndCheckSettleTheMembersThroughTheLookup) {
  MotionWorld m;
  m.f.world.remove_party_member(-1);
  EXPECT_EQ(m.f.world.party.party_ids, (std::array<std::int32_t, 3>{0, -1, -1}));
  EXPECT_EQ(m.members.members[6].marks, (chara::MemberMarks{254, 0})) << "left, expected back";
  EXPECT_TRUE(m.written_back(m.six));
  EXPECT_EQ(m.f.world.combat.party.count, 1u);

  // Member 6 is expected back by none of the mask's bits; member 5 was never found and is
  // not in the party: both go, the player stays.
  m.f.world.drop_lost_members();
  // Freed entries keep their position with an id of -1 instead of being closed up, so the count
  // falls from 3 to 1 while the indexes stay put.
  const auto& entries = m.f.world.party.cast_entries;
  EXPECT_EQ(entries.entries[0].id, 0);
  EXPECT_EQ(entries.entries[1].id, -1);
  EXPECT_EQ(entries.entries[2].id, -1);
  EXPECT_EQ(entries.count, 1u);
}

// An empty result means no slot needs writing back, and the party block is compared piece by piece
// with a copy taken before the call.
TEST(PartyMotion, PlaceChangesNothing) {
  MotionWorld m;
  const PartyBlock before = m.f.world.party;
  std::int32_t answer = 7;
  EXPECT_TRUE(m.f.world.chara->party_motion(m.f.world, PartyMotion::Place, 1, answer).empty());
  EXPECT_EQ(m.f.world.party.party_ids, before.party_ids);
  EXPECT_EQ(m.f.world.party.places, before.places);
  EXPECT_EQ(m.f.world.party.cast_entries, before.cast_entries);
}

// Releasing a member clears its place and marks its record, while the cast entry stays because of
// the mode.
TEST(PartyMotion, ReleaseAndPresenceGoThroughTheRoster) {
  MotionWorld m;
  m.f.world.chara->release_cast_entry(m.f.world, 1, 1);
  EXPECT_EQ(m.f.world.party.party_ids, (std::array<std::int32_t, 3>{0, -1, -1}));
  EXPECT_EQ(m.f.world.party.cast_entries.entries[1].id, 6) << "kept in mode 1";
  EXPECT_EQ(m.members.members[6].marks, (chara::MemberMarks{254, 0}));

  // The gap in the middle shows that places are set index by index: id -1 gives a default place
  // and does not shift member 5 forward. Member 5 is not in the lookup, so presence depends on the
  // ids alone.
  m.f.world.party.party_ids = {0, -1, 5};
  m.f.world.party.places = {};
  m.f.world.chara->mark_party_present(m.f.world);
  EXPECT_EQ(m.f.world.party.places, (std::array<PartyPlace, 3>{PartyPlace{1, 0}, PartyPlace{}, PartyPlace{1, 5}}));
}

// Selector -3 writes the value to the members in places, here 0 and 6; member 5 is registered but
// has no place, so its value stays 0. The act goes to the member's own record and fails when the
// lookup has none.
TEST(PartyMotion, TheEventPartysModeAndActAreTheRostersValueAndTheMembersMode) {
  MotionWorld m;
  EventParty party;
  party.mode(m.f.world, -3, 4);
  EXPECT_EQ(m.f.world.party.cast_entries.entries[0].value, 4);
  EXPECT_EQ(m.f.world.party.cast_entries.entries[1].value, 4);
  EXPECT_EQ(m.f.world.party.cast_entries.entries[2].value, 0) << "not in a slot";

  // Starts at 1 so that the act's write of 0 can be seen.
  m.members.members[6].world.shown = 1;
  EXPECT_TRUE(party.act(m.f.world, 6, 0, nullptr));
  EXPECT_EQ(m.members.members[6].world.shown, 0);
  EXPECT_FALSE(party.act(m.f.world, 9, 0, nullptr)) << "no such member";
}

// With the stock services the add fails even for a registered member, and no place is taken.
TEST(PartyMotion, WithoutMemberRecordsNoMemberIsFound) {
  FrameWorld f;
  f.world.chara = make_chara_services();
  f.world.party.cast_entries.entries[1] = {5, 0, 0};
  f.world.party.cast_entries.count = 2;
  EXPECT_EQ(f.world.add_party_member(5), -1);
  EXPECT_EQ(f.world.party.party_ids, (std::array<std::int32_t, 3>{0, -1, -1}));
}

}  // namespace
}  // namespace tovel::world
