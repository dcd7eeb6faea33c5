#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"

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
    EXPECT_EQ(foe.foe()->row.name.empty(), c.max_hp == 0);
    EXPECT_FALSE(foe.target);
    EXPECT_EQ(foe.ai, 5);
  }
}

TEST(BossPartServices, TheEmptyBodyDiffersFromAResetPartInTheFieldsTheResetSets) {
  const BossPart reset = BossPart::reset();
  BossPart plain = Boss::plain().part;
  EXPECT_EQ(reset.motion.speed, 256);
  EXPECT_EQ(reset.pattern_code, 13);
  EXPECT_EQ(reset.pattern_word, -2);
  EXPECT_EQ(reset.fade, ps2f::kOne);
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
  EXPECT_EQ(plain, reset);
}

}  // namespace
}  // namespace tovel::battle
