#include "tovel/battle/scene.h"

#include <gtest/gtest.h>

#include "battle_kit.h"

namespace tovel::battle {
namespace {

TEST(PartyChain, FollowsLinksWhileTheyAreSetAndInsideTheTable) {
  PartyChains chains;
  chains.heads[0] = {true, 4, 0};
  chains.heads[1] = {true, 9, 5};
  chains.links = {{true, 6, 1}, {true, 7, 3}, {true, 99, 0}, {false, 8, 0}};
  struct Case {
    const char* name;
    std::size_t group;
    std::vector<Slot> slots;
  } kCases[] = {
      {"head, then links until an unset one", 0, {4, 6, 7}},
      {"a link index past the table ends the chain", 1, {9}},
      {"an absent head is an empty chain", 2, {}},
      {"a group past the heads is empty", 3, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(party_chain(chains, c.group), c.slots);
  }
}

TEST(PartyChain, ALoopedTableVisitsEachLinkOnce) {
  PartyChains chains;
  chains.heads[0] = {true, 1, 0};
  chains.links = {{true, 2, 1}, {true, 3, 0}};
  EXPECT_EQ(party_chain(chains, 0), (std::vector<Slot>{1, 2, 3}));
}

TEST(MemberRecord, TheLiveFighterWinsOverTheBoxedRecord) {
  PartyChains chains;
  chains.links = {{true, 1, 0, 2, {{7, 7}, 1, 0}}, {true, 3, 0, 1, {{8, 8}, 1, 0}}};
  std::vector<Fighter> fighters(3);
  fighters[1] = {0, {{5, 5}, 0, 0}};
  ASSERT_NE(member_record(chains, fighters, 1), nullptr);
  EXPECT_EQ(member_record(chains, fighters, 1)->cell, (std::array<std::int32_t, 2>{5, 5}));
  fighters[1].tag = Fighter::kVacant;
  EXPECT_EQ(member_record(chains, fighters, 1)->cell, (std::array<std::int32_t, 2>{7, 7}));
  // A link tagged 1 or less keeps no record.
  EXPECT_EQ(member_record(chains, fighters, 3), nullptr);
}

TEST(Scene, DelistTakesTheSlotFromTheListItsSidesChoose) {
  Scene scene = testkit::SceneBuilder{}
                    .inline_slot({.flags = 0x01})
                    .inline_slot({.flags = 0x20})
                    .inline_slot({.flags = 0x100})
                    .build();
  // The head's flags choose the list, whatever the other words of the slot hold.
  scene.slots[1].party_bits = 0x01;
  EXPECT_TRUE(scene.delist(1));
  EXPECT_TRUE(scene.foes.empty());
  EXPECT_FALSE(scene.contains(1));
  EXPECT_FALSE(scene.delist(1));
  EXPECT_TRUE(scene.contains(2));
  EXPECT_DEATH((void)scene.at(3), "scene slot 3");
}

}  // namespace
}  // namespace tovel::battle
