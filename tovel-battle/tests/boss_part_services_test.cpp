/*
 * Spawns foes and shared parts into a test scene and checks the slot, its row, its hit points and
 * who holds its parameter block. spawn_foe appends a slot without listing it, and
 * spawn_shared_part then refills an existing slot from a row and settles whose block it uses. A
 * foe's block is either its own or a reference to another slot, and sharing with a slot that
 * itself shares leads to the slot at the end of that reference. The last test compares a reset
 * part with that of a plain body.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/boss_kit.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

TEST(BossPartServices, ANewFoeIsTheUnlistedLastSlotOfItsRowOrOfAnEmptyOne) {
  struct Case {
    const char* name;
    std::size_t row;
    std::int16_t max_hp;
  } kCases[] = {
      {"a row of the table", 1, 777},
      {"a row past the table", 9, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::BossFight f;
    f.tables.bosses.resize(2);
    f.tables.bosses[1].max_hp = 777;
    f.tables.bosses[1].name = Bytes{'r', 'o', 'w'};
    const std::size_t before = f.scene.slot_count();
    // The list sizes are noted because the new slot must exist in the scene while none of the
    // three lists grows.
    const std::size_t foes = f.scene.foes.size(), party = f.scene.party.size(), others = f.scene.others.size();
    const Slot slot = boss::spawn_foe(f.ctx, c.row);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(f.scene.slot_count(), before + 1);
    EXPECT_EQ(f.scene.foes.size(), foes);
    EXPECT_EQ(f.scene.party.size(), party);
    EXPECT_EQ(f.scene.others.size(), others);
    const Chara& foe = f.scene.at(slot);
    ASSERT_NE(foe.foe(), nullptr);
    EXPECT_EQ(foe.foe()->row.max_hp, c.max_hp);
    // An empty name goes with the zero hit points: a row past the table gives a default row and is
    // no failure.
    EXPECT_EQ(foe.foe()->row.name.empty(), c.max_hp == 0);
    EXPECT_FALSE(foe.target);
    EXPECT_EQ(foe.ai, 5);
  }
}

// Three foes after the party: slot 3 (the boss), 4 and 5, each with a row of its own.
Slot with_foes(testkit::BossFight& f) {
  f.tables.bosses.resize(3);
  for (std::size_t i = 0; i < 3; ++i) {
    // Rows get 100, 200 and 300 hit points and base values 1, 2 and 3, so a result shows which row
    // filled it.
    f.tables.bosses[i].max_hp = static_cast<std::int16_t>(100 * (i + 1));
    f.tables.bosses[i].base[0] = static_cast<std::int16_t>(i + 1);
  }
  (void)boss::spawn_foe(f.ctx, 0);
  return boss::spawn_foe(f.ctx, 0);
}

TEST(BossPartServices, ASharedPartTakesItsOwnBlockOrItsOwnersOwner) {
  // In the last case part 4 names owner 5, which shares slot 3's block. The part must end up
  // naming slot 3 directly, so that a reader never follows two references.
  struct Case {
    const char* name;
    Slot part, owner;
    // The slot the part's block names first, none when it has its own.
    std::optional<Slot> shared_before;
    std::optional<Slot> shared_after;
    Slot holder;
  } kCases[] = {
      {"its own block filled from the row", 4, 4, std::nullopt, std::nullopt, 4},
      {"its own again after sharing another's", 4, 4, Slot{5}, std::nullopt, 4},
      {"sharing the owner's", 4, 3, std::nullopt, Slot{3}, 3},
      {"sharing the block the owner shares", 4, 5, std::nullopt, Slot{3}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::BossFight f;
    (void)with_foes(f);
    if (c.shared_before) {
      // The part first points at another slot, so giving it its own block must also clear that old
      // reference.
      f.scene.at(c.part).foe()->shared.state = SharedState::Elsewhere;
      f.scene.at(c.part).foe()->shared.slot = *c.shared_before;
    }
    if (c.owner == 5) {
      f.scene.at(5).foe()->shared.state = SharedState::Elsewhere;
      f.scene.at(5).foe()->shared.slot = 3;
    }
    // A stale state and timer are planted so the test can tell a real refresh from a slot that was
    // already clean.
    f.scene.at(c.part).state = 1;
    f.scene.at(c.part).poison_timer = 9;
    const FoeStats untouched = f.scene.at(5).foe()->shared.data;
    boss::spawn_shared_part(f.ctx, c.part, 2, c.owner);
    const FoeRecord& part = *f.scene.at(c.part).foe();
    EXPECT_EQ(part.shared.state == SharedState::Elsewhere ? std::optional<Slot>(part.shared.slot) : std::nullopt,
              c.shared_after);
    // Row index 2 has base value 3. It must reach the block of the holder, which is slot 3 when
    // shared, so spawning a part also rewrites the stats of the slot it shares with.
    EXPECT_EQ(f.scene.at(c.holder).foe()->shared.read().current[0], 3);
    EXPECT_EQ(part.row.max_hp, 300);
    EXPECT_EQ(f.scene.at(c.part).hp, 300);
    EXPECT_EQ(f.scene.at(c.part).max_hp, 300);
    EXPECT_EQ(f.scene.at(c.part).poison_timer, 0);
    EXPECT_EQ(f.scene.at(c.part).state, 0);
    // Slot 5's own data must stay as it was whenever it has no role in the case, even where the
    // part used to share it.
    if (c.holder != 5 && c.owner != 5) {
      EXPECT_EQ(f.scene.at(5).foe()->shared.data, untouched);
    }
  }
}

TEST(BossPartServices, ASharedPartOfARowPastTheTableChangesNothing) {
  testkit::BossFight f;
  const Slot slot = with_foes(f);
  const Chara before = f.scene.at(slot);
  // The table has rows 0 to 2, so row 3 is the first one missing. Unlike spawn_foe, this call
  // leaves the slot as it is and does not fill it from an empty row.
  boss::spawn_shared_part(f.ctx, slot, 3, slot);
  EXPECT_EQ(f.scene.at(slot), before);
}

TEST(BossPartServices, AMemberSlotTakesOnlyTheRowsHitPointsAndFreshTimersFactorAndState) {
  testkit::BossFight f;
  (void)with_foes(f);
  Chara& member = f.member(1);
  member.hp = 3;
  member.poison_timer = 9;
  member.cond_b_timer = 8;
  member.speed = 0;
  member.state = 4;
  // The expected member is copied after the values above are spoiled, so a field not reset below
  // must keep its value through the call.
  Chara want = member;
  want.hp = want.max_hp = 200;
  want.poison_timer = want.cond_b_timer = 0;
  want.speed = ps2f::kOne;
  want.state = 0;
  std::vector<Chara> before = f.scene.slots;
  before[1] = want;
  // The owner's block is not the member's to share, nor written for it.
  boss::spawn_shared_part(f.ctx, 1, 1, 4);
  EXPECT_EQ(member.foe(), nullptr);
  // Comparing every slot also shows that slot 4, named as the owner, was not written.
  EXPECT_EQ(f.scene.slots, before);
}

TEST(BossPartServices, TheEmptyBodyDiffersFromAResetPartInTheFieldsTheResetSets) {
  const BossPart reset = BossPart::reset();
  BossPart plain = Boss::plain().part;
  EXPECT_EQ(reset.motion.speed, 256);
  EXPECT_EQ(reset.pattern_code, 13);
  EXPECT_EQ(reset.pattern_word, -2);
  EXPECT_EQ(reset.fade, ps2f::kOne);
  // The faded step writes fade and its base together, and a reset part starts both at 1.0, fully
  // visible.
  EXPECT_EQ(reset.fade_base, ps2f::kOne);
  EXPECT_EQ(reset.hold, 1);
  EXPECT_EQ(reset.shown, 0);
  EXPECT_EQ(reset.view.camera_state, kNoCamera);
  EXPECT_EQ(plain.view.camera_state, kNoCamera);
  // Put the reset's five values into the empty body's part: nothing else may differ.
  plain.motion.speed = reset.motion.speed;
  plain.pattern_code = reset.pattern_code;
  plain.pattern_word = reset.pattern_word;
  plain.fade = reset.fade;
  plain.fade_base = reset.fade_base;
  plain.hold = reset.hold;
  // Comparing whole parts catches a field added to one of the two starting states but not the
  // other.
  EXPECT_EQ(plain, reset);
}

}  // namespace
}  // namespace tovel::battle
