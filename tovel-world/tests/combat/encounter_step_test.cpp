#include <gtest/gtest.h>

#include "entry_kit.h"
#include "support/load_fakes.h"
#include "support/world_fakes.h"
#include "tovel/battle/battle_setup.h"
#include "tovel/battle/spawn.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A field whose generator stands at (77, 3), the battle data of 303 foe kinds, and the
// script items the test sets.
class FieldArea final : public testing::RecordingArea {
 public:
  FieldArea() : RecordingArea(AreaType::Field, 0) {}
  EncounterLayout encounter_layout(const LayoutContext&) override {
    auto setup = std::make_shared<battle::BattleSetup>();
    setup->form = battle::FieldBattleSetup{.rng = {77, 3}};
    return {.setup = setup};
  }
};

struct EncounterWorld {
  WorldState world;
  FieldArea* area = nullptr;
  EncounterWorld() {
    world.save_record.save = SaveData::zeroed();
    auto a = std::make_unique<FieldArea>();
    area = a.get();
    world.area = std::move(a);
    world.combat.ops = std::make_shared<NoCombatOps>();
    auto setup = std::make_shared<combat::CombatSetup>();
    setup->tables = battle::testkit::entry_tables();
    world.combat.shared = std::move(setup);
    world.place.kind = 1;
  }
};

TEST(EncounterStep, ScriptFoesAndCirclesStandOnceAndTheFieldGeneratorGoesBack) {
  EncounterWorld w;
  w.world.save_record.save.set_u8(battle::entry_save::kPartyCall, 9);
  // Three foes of kind 12, a circle bringing foes, and two bosses of which the second wins.
  w.world.entry_list_b = {{5, 12, -1, 3}, {7, 4, -1, 0}, {7, 9, -1, 0}};
  w.world.entry_list_a = {{0, 12, -1, 1}, {2, 12, -1, 1}};
  testing::RecordingCast cast;
  w.world.area_entry_step({}, cast);
  EXPECT_EQ(w.world.combat.entry_done, 1);
  EXPECT_EQ(w.world.combat.entry_chains.walk(battle::EntryChains::kFoes).size(), 3u);
  EXPECT_EQ(w.world.combat.entry_chains.walk(battle::EntryChains::kCircles).size(), 1u);
  EXPECT_EQ(w.world.combat.mode_tracker.mode, 2);
  EXPECT_EQ(w.area->base().rng, (Rng{77, 3}));

  // A second call answers nothing and places nothing.
  const std::size_t slots = w.world.combat.scene.slot_count();
  CombatContext context;
  CombatEntryLists lists{w.world.entry_list_a, w.world.entry_list_b, nullptr};
  CombatEntryContext entry;
  const EncounterLayout layout = w.area->encounter_layout({});
  const CombatEntryAnswer again = combat_ops(w.world.combat)
                                      .combat_entry_step(w.world, context, {}, lists, layout, entry);
  EXPECT_FALSE(again.boss);
  EXPECT_FALSE(again.rng);
  EXPECT_EQ(w.world.combat.scene.slot_count(), slots);
}

TEST(EncounterStep, TheLastBossNumberIsAnswered) {
  EncounterWorld w;
  CombatContext context;
  std::vector<FileEntry> items{{7, 4, -1, 0}, {7, 9, -1, 0}};
  CombatEntryLists lists{{}, items, nullptr};
  CombatEntryContext entry;
  const CombatEntryAnswer answer =
      combat_ops(w.world.combat).combat_entry_step(w.world, context, {}, lists, EncounterLayout{}, entry);
  EXPECT_EQ(answer.boss, 9u);
  EXPECT_FALSE(answer.rng);
}

}  // namespace
}  // namespace tovel::world
