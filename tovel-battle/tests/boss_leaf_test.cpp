/*
 * Builds a fight with a small boss table and two leaf clips, then calls spawn_leaf and compares
 * everything it leaves behind. A spawn must append one unlisted foe slot from row 11, share the
 * boss's parameter block and leave the current slot alone. Without that row it must add nothing.
 */
#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle {
namespace {

Combat leaf_clips() {
  Combat c;
  // The middle clip is absent so the test can see that the gap stays a gap in the act table.
  c.tessik_leaf_anims = {std::string_view("ANM_ex31wait"), std::nullopt, std::string_view("ANM_ex31dmg0")};
  return c;
}

TEST(TessikLeaf, ALeafRestsOffTheListsSharingTheBossesBlockInActZero) {
  testkit::BossFight f;
  f.tables.bosses.resize(12);
  f.tables.bosses[11].max_hp = 300;
  f.tables.bosses[11].name = {'l', 'e', 'a', 'f'};
  const Combat combat = leaf_clips();
  f.ctx.combat = &combat;
  // Just the wait clip has a length, so the 20 and 1 expected in the motion show that the first
  // clip's name was looked up.
  f.ctx.anim_lookup = [](std::string_view name) {
    return name == "ANM_ex31wait" ? AnimInfo{20, 1} : AnimInfo{};
  };
  const std::size_t before = f.scene.slot_count();
  const std::optional<tessik::SpawnedLeaf> leaf = tessik::spawn_leaf(f.ctx, 5);
  ASSERT_TRUE(leaf.has_value());
  EXPECT_EQ(*leaf, (tessik::SpawnedLeaf{before, 5, testkit::kBossSlot}));
  EXPECT_EQ(f.scene.slot_count(), before + 1);
  EXPECT_EQ(f.ctx.current, testkit::kBossSlot);
  EXPECT_FALSE(f.scene.contains(leaf->slot));
  const Chara& slot = f.scene.at(leaf->slot);
  ASSERT_TRUE(slot.is_foe());
  EXPECT_EQ(slot.max_hp, 300);
  EXPECT_EQ(slot.foe()->row.name, f.tables.bosses[11].name);
  // Its parameters are the boss's.
  EXPECT_EQ(f.scene.param(leaf->slot).block, f.scene.param(testkit::kBossSlot).block);
  ASSERT_TRUE(slot.foe()->boss.has_value());
  const BossPart& part = slot.foe()->boss->part;
  BossPart want;
  want.act_table = {"ANM_ex31wait", std::nullopt, "ANM_ex31dmg0"};
  want.act_lock = 3;
  want.motion.name = "ANM_ex31wait";
  want.motion.length = 20;
  want.motion.loop = 1;
  EXPECT_EQ(part, want);
  EXPECT_EQ(slot.foe()->boss->def, nullptr);
}

TEST(TessikLeaf, AVolumeWithoutTheLeafRowSpawnsNothing) {
  testkit::BossFight f;
  // Eleven rows end at index 10, one short of the leaf's row.
  f.tables.bosses.resize(11);
  const Combat combat = leaf_clips();
  f.ctx.combat = &combat;
  const std::size_t before = f.scene.slot_count();
  EXPECT_FALSE(tessik::spawn_leaf(f.ctx, 0).has_value());
  EXPECT_EQ(f.scene.slot_count(), before);
}

}  // namespace
}  // namespace tovel::battle
