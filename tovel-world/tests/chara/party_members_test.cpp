/*
 * Checks what party-wide calls do to the world state of single members, and how a member's model
 * name is looked up. Each party test starts from a PartyBlock with three filled slots and a
 * FakeMembers that holds their states and logs the calls made on them. A call is then judged by
 * the changed states, by the log and its order, or by both. Members are named by id or by a
 * negative reference: -1 and -2 for the slots behind the leader and -3 for the whole group.
 */
#include "tovel/world/chara/party_members.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "member_fakes.h"
#include "tovel/battle/param.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat.h"

namespace tovel::chara {
namespace {

using world::CastEntry;
using world::PartyBlock;
using world::PartyPlace;
using world::testing::FakeMembers;

// Visibility and facing are stored as raw float bits, so the tests write them that way.
std::uint32_t party_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The weapon is an index from zero into the list of its class: class 2 with weapon 1 gives the
// second name, cw202. Weapon 2 reaches the empty string and weapon 3 is past the list, and both
// give no name.
TEST(PartyMembers, ModelNameComesFromTheWeaponClassList) {
  ClassModelNames models;
  models[2] = {"cw201", "cw202", ""};
  // These two bytes are not valid UTF-8, which makes the entry a name that is not text.
  models[5] = {std::string("\xff\xfe", 2)};
  struct Case {
    std::string name;
    std::int32_t n;
    std::uint16_t weapon_class;
    std::int16_t weapon;
    std::optional<std::pair<std::string, std::uint32_t>> want;
  } cases[] = {
      {"the class's row", 3, 2, 1, std::pair{std::string("cw202"), 2u}},
      {"a negative member", -1, 2, 1, std::nullopt},
      {"past the member table", 4, 2, 1, std::nullopt},
      {"class 6", 3, 6, 0, std::nullopt},
      {"a negative index", 3, 2, -1, std::nullopt},
      {"past the class's list", 3, 2, 3, std::nullopt},
      {"an empty name", 3, 2, 2, std::nullopt},
      {"a name that is not text", 3, 5, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    battle::Param p;
    p.weapon_class = c.weapon_class;
    p.weapon = c.weapon;
    // A negative member has no place in the save data, and the cast would turn it into a huge
    // index. Member 4 is stored, so its refusal comes from the member table's size of 4, passed
    // below.
    if (c.n >= 0) p.store(save, static_cast<std::size_t>(c.n));
    EXPECT_EQ(member_model_name(4, models, save, c.n), c.want);
  }
}

TEST(PartyMembers, AnAreasModelNameWaitsForTheWeaponClassesNames) {
  SaveData save = SaveData::zeroed();
  EXPECT_EQ(member_model_name(nullptr, save, 0), std::nullopt) << "no combat set-up";
  combat::CombatSetup setup;
  // Two characters keep member 0 within the table, so the empty answer below comes from the names
  // that could not be built.
  setup.tables.chars.resize(2);
  EXPECT_EQ(class_model_names(setup.tables).error(), "the weapon classes' model names are not ported yet");
  EXPECT_EQ(member_model_name(&setup, save, 0), std::nullopt);
}

// The player leads, 5 and 6 follow; all three registered with follow entries.
PartyBlock party() {
  // The entries, the ids and the places must agree on the same three members. The two default
  // entries at the end are free.
  PartyBlock p;
  p.cast_entries.entries = {CastEntry{0, 1, 0, 0}, CastEntry{5, 1, 0, 0}, CastEntry{6, 1, 0, 0}, CastEntry{},
                            CastEntry{}};
  p.cast_entries.count = 3;
  p.party_ids = {0, 5, 6};
  p.places = {PartyPlace{1, 0}, PartyPlace{1, 5}, PartyPlace{1, 6}};
  p.member_count = 3;
  return p;
}

// Most values are set away from what a reset leaves, such as a visibility of 0.5 and a flag of 7,
// so a field that is not reset shows up in the comparison.
MemberWorld walking(std::int16_t state = 2, std::uint8_t follow = 0) {
  MemberWorld m;
  m.state = state;
  m.visibility = party_bits(0.5f);
  m.facing = party_bits(1.5707964f);
  m.flag_words = {3, 4};
  m.flag = 7;
  m.follow = MemberFollow{follow, 9, 0, 0, 0};
  return m;
}

// All three members start from the same state, so any difference between them afterwards comes
// from the call under test.
FakeMembers three(MemberWorld m = walking()) {
  FakeMembers members;
  for (std::int32_t id : {0, 5, 6}) members.add(id, {}, m);
  return members;
}

// The state a reset leaves: active, fully visible, flag cleared, following again.
MemberWorld brought_back(MemberWorld m, std::uint8_t follow_mode) {
  // Works on a copy and needs a member with a follow entry, as it writes through it. Fields not
  // named here, such as facing and the flag words, must survive a reset.
  m.state = 0;
  m.visibility = ps2f::kOne;
  m.flag = 0;
  m.follow->follow = 1;
  m.follow->mode = follow_mode;
  return m;
}

// Modes 2 to 8 bring the member back and log a follow before an update, while 0 and 1 log nothing.
// Modes 3 to 7 store their own number as the follow mode and turn switch_on on; 2 and 8 store 0
// and take the heading from the member's facing.
TEST(PartyMembers, SetModeByMode) {
  MemberWorld before = walking();
  // The member starts shown, so modes that hide it make a visible change.
  before.shown = 1;
  // Edits a copy of the starting state, so each row gives only what its mode changes.
  const auto with = [&](auto edit) {
    MemberWorld m = before;
    edit(m);
    return m;
  };
  struct Case {
    std::string name;
    std::int32_t target, mode;
    bool changed;
    MemberWorld want;  // member 5's state after
    std::vector<std::string> log;
  } cases[] = {
      {"0 hides and stops following", 5, 0, true, with([](MemberWorld& m) { m.shown = 0; }), {}},
      {"1 on a member stops its follow and places it", 5, 1, true,
       with([](MemberWorld& m) { m.shown = 1, m.placed = 1; }), {}},
      {"2 brings it back facing its way", 5, 2, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 0);
         // The facing is held in radians, here a quarter turn, while the follow entry wants its
         // heading as an angle value, hence the conversion.
         m.follow->heading = world_radians_to_angle(m.facing);
         m.shown = 0;
       }),
       {"follow 5", "update 5"}},
      {"3 follows in mode 3", 5, 3, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 3);
         m.follow->switch_on = 1;
         m.shown = 0;
       }),
       {"follow 5", "update 5"}},
      {"4 follows in mode 4", 5, 4, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 4);
         m.follow->switch_on = 1;
         m.shown = 0;
       }),
       {"follow 5", "update 5"}},
      {"5 follows shown with a target", 5, 5, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 5);
         m.follow->switch_on = 1;
         // Mode 5 is the only one in the table that sets a target, and the only one from 3 to 7
         // that leaves the member shown.
         m.follow->target = 254;
         m.shown = 1;
       }),
       {"follow 5", "update 5"}},
      {"6 follows in mode 6", 5, 6, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 6);
         m.follow->switch_on = 1;
         m.shown = 0;
       }),
       {"follow 5", "update 5"}},
      {"7 follows in mode 7", 5, 7, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 7);
         m.follow->switch_on = 1;
         m.shown = 0;
       }),
       {"follow 5", "update 5"}},
      {"8 brings it back shown and placed", 5, 8, true,
       with([](MemberWorld& m) {
         m = brought_back(m, 0);
         m.follow->heading = world_radians_to_angle(m.facing);
         m.shown = 1;
         m.placed = 1;
       }),
       {"follow 5", "update 5"}},
      {"a mode past 8 changes nothing", 5, 9, false, before, {}},
      {"slot 1 by reference", -1, 0, true, with([](MemberWorld& m) { m.shown = 0; }), {}},
      {"slot 2 leaves slot 1's member alone", -2, 0, true, before, {}},
      {"an id outside the party slots", 8, 0, false, before, {}},
      {"a reference below -3", -4, 0, false, before, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = party();
    FakeMembers members = three(before);
    // The return value says whether the reference and mode were accepted, not whether member 5
    // changed: -2 answers true although it reaches member 6.
    EXPECT_EQ(party_set_mode(p, members, c.target, c.mode), c.changed);
    EXPECT_EQ(members.members[5].world, c.want);
    // The log covers all three members, so it would also show a call made on the wrong one.
    EXPECT_EQ(members.log, c.log);
  }
}

// Named by its own id, the player is brought back and then shown and placed. Through -3 it keeps
// state 2, and the empty log shows that nobody in the group was brought back.
TEST(PartyMembers, SetModeOneResetsOnlyTheDirectPlayer) {
  PartyBlock p = party();
  FakeMembers members = three();
  EXPECT_TRUE(party_set_mode(p, members, 0, 1));
  MemberWorld want = brought_back(walking(), 0);
  want.shown = 1;
  want.placed = 1;
  EXPECT_EQ(members.members[0].world, want);
  // As one of a group the player only stops following.
  FakeMembers group = three();
  EXPECT_TRUE(party_set_mode(p, group, -3, 1));
  EXPECT_EQ(group.members[0].world.state, 2);
  EXPECT_EQ(group.members[6].world.placed, 1);
  EXPECT_EQ(group.log, std::vector<std::string>{});
}

TEST(PartyMembers, RefreshWithoutResetShowsTheLeaderAndResetsTheOthers) {
  PartyBlock p = party();
  // Everyone starts with follow on, so the leader's 0 below can only come from the refresh.
  FakeMembers members = three(walking(2, 1));
  party_refresh(p, members, false);
  const MemberWorld& leader = members.members[0].world;
  EXPECT_EQ(leader.shown, 1);
  EXPECT_EQ(leader.flag_words, (std::array<std::uint32_t, 2>{}));
  EXPECT_EQ(leader.follow->follow, 0);
  EXPECT_EQ(members.log, (std::vector<std::string>{"reset 5", "reset 6"}));
}

// The number of active members is compared with the expected count. With 2 expected and 2 active,
// each member is only updated; with 3 expected, all three are sent to follow before their update,
// including the two that were active already.
TEST(PartyMembers, RefreshWithResetBringsMembersBackUntilTheCountIsMet) {
  struct Case {
    std::string name;
    std::int32_t expected;
    std::vector<std::string> log;
  } cases[] = {
      // Members 0 and 5 are active, 6 stands inactive in state 5.
      {"the count met", 2, {"update 0", "update 5", "update 6"}},
      {"the count missed", 3, {"follow 0", "update 0", "follow 5", "update 5", "follow 6", "update 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyBlock p = party();
    p.expected_count = c.expected;
    FakeMembers members = three();
    members.members[6].world.state = 5;
    // State 2 counts as active and state 5 does not. The count is taken before the refresh, which
    // may change the states.
    EXPECT_EQ(party_active_count(p, members), 2);
    party_refresh(p, members, true);
    EXPECT_EQ(members.log, c.log);
  }
}

TEST(PartyMembers, FollowIsSavedAndRestored) {
  PartyBlock p = party();
  // Matches the three active members, so saving finds the count met.
  p.expected_count = 3;
  FakeMembers members = three(walking(2, 1));
  // Without a follow entry there is nothing to save for member 6, and its slot is stored as 0.
  members.members[6].world.follow.reset();
  party_save_follow(p, members);
  EXPECT_EQ(p.saved_follow, (std::array<std::uint8_t, 3>{1, 1, 0}));
  // All three are active, as expected: nobody is brought back yet.
  EXPECT_EQ(members.log, std::vector<std::string>{});

  party_restore_follow(p, members);
  // All three members are refreshed first. Only then do the slots saved as 1 get their follow
  // call, so member 6 has none.
  EXPECT_EQ(members.log, (std::vector<std::string>{"refresh 0", "refresh 5", "refresh 6", "follow 0", "follow 5"}));
  for (std::int32_t id : {0, 5}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(members.members[id].world.state, 0);
    EXPECT_EQ(members.members[id].world.follow->follow, 0);
  }
  // Member 6 was saved as 0 and keeps the state 2 it started with, while 0 and 5 were set to 0.
  EXPECT_EQ(members.members[6].world.state, 2);
}

}  // namespace
}  // namespace tovel::chara
