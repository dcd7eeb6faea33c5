#include "tovel/battle/boss/lend.h"

#include <gtest/gtest.h>

#include "support/battle_kit.h"

namespace tovel::battle::boss {
namespace {

// A system of the kind whose one state byte tells it apart.
BossSystem system_of(std::uint8_t kind, std::uint8_t mark = 0) {
  return BossSystem{kind, Box<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{mark}), nullptr, {}};
}

std::vector<std::uint8_t> kinds_of(const Boss& body) {
  std::vector<std::uint8_t> out;
  for (const auto& s : body.systems) out.push_back(s.first);
  return out;
}

// Slots 0 to 2 foes whose bodies carry the def's systems (3, 6, 9), the own kind 6 marked
// with the slot; slot 3 a member.
struct LendScene {
  // Every foe's body points at this def, so it is declared before the scene and outlives it, and
  // the fixture must stay where it was built.
  BossDef def;
  Scene scene;
  explicit LendScene(std::vector<std::uint8_t> kinds = {3, 6, 9}) {
    def.kinds = std::move(kinds);
    for (Slot s = 0; s < 3; ++s) {
      scene.push(Chara::new_foe(testkit::sample_foe(0x80)), 1);
      Boss body;
      body.def = &def;
      // The bodies always carry 3, 6, 9 even when the def lists other kinds, which lets a test
      // make the two disagree.
      for (const std::uint8_t k : {3, 6, 9}) body.systems.push_back({k, system_of(k, static_cast<std::uint8_t>(s))});
      scene.at(s).foe()->boss = Box<Boss>(std::move(body));
    }
    scene.push(Chara::new_member(testkit::sample_param(0)), 0);
  }
  const Boss* body(Slot s) const { return scene.at(s).foe() ? scene.at(s).foe()->boss.get() : nullptr; }
};

TEST(BossLend, AGivenBackSystemGoesToTheDefsPlaceOrTheEnd) {
  // The place is the kind's index in the def, capped by the list's length. With def kinds 3, 9, 1,
  // 6 the place of 6 is 3, but the lent list holds just 3 and 9, so 6 is appended after them.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> def_kinds;
    std::size_t dropped;  // systems dropped from the lent body's list first
    std::vector<std::uint8_t> after;
  } kCases[] = {
      {"the def's place", {3, 6, 9}, 0, {3, 6, 9}},
      {"a kind the def lacks goes last", {3, 9}, 0, {3, 9, 6}},
      {"a list shorter than the place", {3, 9, 1, 6}, 0, {3, 9, 6}},
      {"an emptied list", {3, 6, 9}, 2, {6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LendScene s(c.def_kinds);
    std::optional<LentPart> lent = LentPart::take(s.scene, 1, 6);
    ASSERT_TRUE(lent);
    EXPECT_EQ(s.body(1), nullptr) << "the slot holds no body while it is lent";
    EXPECT_EQ(kinds_of(*lent->body), (std::vector<std::uint8_t>{3, 9}));
    // The mark 1 is the slot number, so the split-off system is slot 1's and not another foe's.
    EXPECT_EQ((*lent->own.state)[0], 1);
    lent->body->systems.resize(lent->body->systems.size() - c.dropped);
    std::move(*lent).give_back(s.scene);
    ASSERT_NE(s.body(1), nullptr);
    EXPECT_EQ(kinds_of(*s.body(1)), c.after);
  }
}

TEST(BossLend, ASecondTakeFindsNoBody) {
  LendScene s;
  std::optional<LentPart> first = LentPart::take(s.scene, 0, 6);
  ASSERT_TRUE(first);
  EXPECT_FALSE(LentPart::take(s.scene, 0, 6));
  // With the body already out, this falls back to a fresh body on the default def and uses the
  // system passed in as its own, marked 77.
  auto [dummy, taken] = LentPart::take_or_fresh(s.scene, 0, system_of(6, 77));
  EXPECT_FALSE(taken);
  EXPECT_EQ(*dummy.body, fresh_body());
  EXPECT_EQ(dummy.body->def, &default_def());
  EXPECT_EQ((*dummy.own.state)[0], 77);
  // Nor is there one in a member's slot, one past the scene, or a body without the kind,
  // which stays where it is.
  EXPECT_FALSE(LentPart::take(s.scene, 3, 6));
  EXPECT_FALSE(LentPart::take(s.scene, 40, 6));
  EXPECT_FALSE(LentPart::take(s.scene, 2, 5));
  ASSERT_NE(s.body(2), nullptr);
  EXPECT_EQ(kinds_of(*s.body(2)), (std::vector<std::uint8_t>{3, 6, 9}));
}

TEST(BossLend, ASetsSpareTakesItsPlaceUntakenAndIsDroppedAtTheEnd) {
  LendScene s;
  // The list passed in includes kind 6, but make leaves it out because the own system is held
  // apart, just as a real take does.
  LentPart spare = LentPart::make(s.def, BossPart{}, {{3, system_of(3)}, {6, system_of(6)}}, system_of(6, 9), 1);
  EXPECT_EQ(kinds_of(*spare.body), (std::vector<std::uint8_t>{3}));
  const Slot slots[] = {0, 1, 3};
  LentParts set = LentParts::lend(s.scene, slots, system_of(6, 50), std::move(spare));
  ASSERT_EQ(set.entries.size(), 3u);
  // Slot 0 was really taken. Slot 1 has the spare and slot 3 a dummy, so both are flagged 0 and
  // must not be written back.
  EXPECT_EQ(set.taken, (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_EQ((*set.entries[1].own.state)[0], 9) << "the spare stands in for slot 1";
  EXPECT_EQ((*set.entries[2].own.state)[0], 50) << "the member's slot gives a dummy";
  EXPECT_NE(s.body(1), nullptr) << "slot 1's own body was never taken";
  EXPECT_EQ(s.body(0), nullptr);
  set.give_back_all(s.scene);
  EXPECT_TRUE(set.entries.empty());
  EXPECT_TRUE(set.taken.empty());
  ASSERT_NE(s.body(0), nullptr);
  EXPECT_EQ((*s.body(0)->systems[1].second.state)[0], 0) << "slot 0's own body came back";
  EXPECT_EQ((*s.body(1)->systems[1].second.state)[0], 1) << "the spare was dropped";
  EXPECT_FALSE(s.scene.at(3).foe());
}

TEST(BossLend, ASetLentEveryFrameKeepsItsRoomAndEachBodyItsBox) {
  LendScene s;
  const Slot slots[] = {0, 1, 2};
  // Addresses are noted before the first lend, since moving a body into a new box would give equal
  // contents at another address.
  const Boss* boxes[] = {s.body(0), s.body(1), s.body(2)};
  LentParts set;
  // The first round may allocate. The vectors' addresses are noted after it, and later frames must
  // reuse that storage.
  set.lend_again(s.scene, slots, system_of(6), std::nullopt);
  set.give_back_all(s.scene);
  EXPECT_TRUE(set.entries.empty());
  EXPECT_GE(set.entries.capacity(), 3u) << "the room stays for the next frame";
  EXPECT_GE(set.taken.capacity(), 3u);
  const LentPart* entries = set.entries.data();
  const std::uint8_t* taken = set.taken.data();
  for (int frame = 0; frame < 3; ++frame) {
    set.lend_again(s.scene, slots, system_of(6), std::nullopt);
    EXPECT_EQ(set.entries.data(), entries);
    EXPECT_EQ(set.taken.data(), taken);
    EXPECT_EQ(set.taken, (std::vector<std::uint8_t>{1, 1, 1}));
    set.give_back_all(s.scene);
  }
  for (Slot i = 0; i < 3; ++i) EXPECT_EQ(s.body(i), boxes[i]) << "slot " << i << "'s body came back in its box";
}

TEST(BossLend, EntriesPastTheFlagsAreDroppedAndASlotNoLongerAFoeDropsItsBody) {
  LendScene s;
  const Slot slots[] = {0, 1};
  LentParts set = LentParts::lend(s.scene, slots, system_of(6), std::nullopt);
  // Cutting the flags to one leaves the second entry without an answer to whether it was taken,
  // and it is then treated as not taken, so slot 1 ends up with no body.
  set.taken.resize(1);
  set.give_back_all(s.scene);
  EXPECT_NE(s.body(0), nullptr);
  EXPECT_EQ(s.body(1), nullptr) << "the second entry had no flag and was dropped";
  // A slot that stopped being a foe while its body was out keeps what it holds.
  std::optional<LentPart> lent = LentPart::take(s.scene, 2, 6);
  ASSERT_TRUE(lent);
  s.scene.at(2) = Chara::new_member(testkit::sample_param(1));
  std::move(*lent).give_back(s.scene);
  EXPECT_TRUE(s.scene.at(2).is_member());
}

TEST(BossLendDeathTest, AGiveBackPastTheSceneStops) {
  LendScene s;
  std::optional<LentPart> lent = LentPart::take(s.scene, 0, 6);
  ASSERT_TRUE(lent);
  // Slot 40 is far past the four slots of this scene. Take returns nothing for such a slot, but a
  // give back stops the program, naming the slot.
  lent->slot = 40;
  EXPECT_DEATH(std::move(*lent).give_back(s.scene), "scene slot 40");
}

}  // namespace
}  // namespace tovel::battle::boss
