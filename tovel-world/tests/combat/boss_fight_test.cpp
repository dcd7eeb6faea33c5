// A boss fight from its set-up to its quiet frames, with the stub boss on its script.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "boss_fight.h"
#include "boss_fixture.h"
#include "combat_fakes.h"
#include "world_fakes.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/boss_step.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/world.h"

namespace tovel::world {
// Its own namespace: the test programs are built in batches of sources.
namespace boss_fight_test {

namespace cmd = battle::cmd;
using testing::BossFightRun;
using testing::journal_text;
using testing::StubBossScript;

// The boss's slot: the player is 0, the boss comes next.
constexpr battle::Slot kBoss = 1;
constexpr battle::Slot kPart = 2;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The set-up is not counted as a frame: run_to(150) stops right after step 150, where the default
// script ends the fight, and run_to(151) one quiet frame later.
BossFightRun run_to(std::int32_t frames, StubBossScript script = {}) {
  BossFightRun run(std::move(script));
  run.set_up();
  for (std::int32_t i = 0; i < frames; ++i) run.step();
  return run;
}

TEST(BossFightSetUp, TheBossJoinsUnlistedWithItsModelHitEntryAndSway) {
  BossFightRun run;
  run.set_up();
  CombatState& s = run.state;
  ASSERT_TRUE(s.boss);
  const BossFight& f = *s.boss;
  EXPECT_EQ(f.boss_slot, kBoss);
  // contains says no while at still finds the slot: having a slot and being listed are two
  // different things for the boss.
  EXPECT_FALSE(s.scene.contains(kBoss)) << "in no list";
  EXPECT_EQ(s.scene.at(kBoss).look, -1);
  EXPECT_EQ(s.scene.at(kBoss).ai, 5);
  ASSERT_NE(s.scene.at(kBoss).foe(), nullptr);
  EXPECT_TRUE(s.scene.at(kBoss).foe()->boss) << "the body is back in its slot";
  EXPECT_EQ(s.scene.at(kBoss).foe()->row.max_hp, 1000 + BossFightRun::kNumber);
  EXPECT_EQ(f.part_slots, (std::vector<std::uint64_t>{kPart}));
  EXPECT_EQ(journal_text(run.journal), "Fought 3");
  // The hit entry: -1, -1, the hit-entry value, the second and first record values.
  const HitEntryShape want{.first = -1, .second = -1, .third = 0x40, .size_a = 150, .size_b = 300,
                           .position = s.scene.at(kBoss).pos};
  EXPECT_EQ(f.hit_entry, want);
  // The sway's defaults, turned on by the set-up's word of tag 0 and scaled by its next.
  EXPECT_EQ(f.sway.saved_scale, 0x3F8147AEu);
  EXPECT_EQ(f.sway.colour, 0x40808080u);
  EXPECT_EQ(f.sway.mode, 255);
  EXPECT_EQ(f.sway.off, 0u);
  EXPECT_EQ(f.sway.active, 1);
  EXPECT_EQ(f.screen.selector, 1);
  EXPECT_EQ(f.boss_number, BossFightRun::kNumber);
  EXPECT_EQ(s.boss_fight.id, BossFightRun::kNumber);
  EXPECT_EQ(s.boss_fight.slot, kBoss);
  // The set-up's two commands are queued as they came, nothing else.
  ASSERT_EQ(s.events.size(), 2u);
  // Tag 20 marks an entry that carries a boss command, while notes are queued under tag 6; both
  // entries here must be commands of the boss's slot.
  EXPECT_TRUE(std::ranges::all_of(s.events, [](const CombatEvent& e) { return e.tag == 20 && e.slot == kBoss; }));
}

// The set-up's choice is not quite the one made during the fight: under rule 1 boss_model_upkeep
// does move to the extra file when the motion has the prefix, but the set-up stays with the
// default file.
TEST(BossFightSetUp, TheFirstModelFollowsTheBossRule) {
  struct Case {
    const char* name;
    std::uint32_t rule;
    const char* motion;
    bool extra;
  } kCases[] = {
      {"rule 0: the default file", 0, "ANM_kick", false},
      {"rule 1 keeps the default file even with the prefix", 1, "ANM_kick", false},
      {"rule 2: the file holding the motion", 2, "ANM_kick", true},
      {"rule 2 without the motion: the default file", 2, "ANM_none", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto files = testing::stub_boss_files(BossFightRun::kNumber, c.rule);
    BossFightRun run(StubBossScript{.motion = c.motion}, files);
    run.set_up();
    const auto it = run.state.members.find(kBoss);
    if (c.extra) {
      ASSERT_NE(it, run.state.members.end());
      EXPECT_EQ(it->second.model, files->extra_files[0]);
    } else if (it != run.state.members.end()) {
      EXPECT_EQ(it->second.model, files->default_file);
    }
  }
}

// Numbers 8 to 11 lie inside the sixteen rows of the table, so it is the number itself that stops
// them and not a missing row. For number 5 the table is cut to five rows, which end at index 4,
// one short of the row needed.
TEST(BossFightSetUp, NumbersPlayersAndRowsThatStartNothing) {
  struct Case {
    const char* name;
    std::int32_t number;
    bool player = true;
    std::size_t rows = 16;
  } kCases[] = {
      {"number 8", 8}, {"number 9", 9}, {"number 10", 10}, {"number 11", 11}, {"number 16", 16},
      {"number 40", 40}, {"no player slot", 3, false}, {"no foe row", 5, true, 5},
  };
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFightRun run({}, testing::stub_boss_files(c.number, 1));
    if (!c.player) run.state.player_slot.reset();
    auto shared = std::make_shared<combat::CombatSetup>(*run.state.shared);
    shared->tables.bosses.resize(c.rows);
    run.state.shared = shared;
    run.set_up();
    EXPECT_FALSE(run.state.boss);
    EXPECT_EQ(run.state.scene.slot_count(), 1u);
    EXPECT_TRUE(run.journal.empty());
    EXPECT_TRUE(run.state.events.empty());
    // These refusals are silent, unlike the production loader's, which logs a warning in the last
    // test.
    EXPECT_TRUE(log::ConsoleLog::take().empty());
  }
}

TEST(BossFightSetUp, HappensOnceAndKeepsItsCommandsToTheQueue) {
  BossFightRun run(StubBossScript{.sway_on = false, .setup_requests = true});
  run.set_up();
  const std::size_t slots = run.state.scene.slot_count();
  run.set_up();
  EXPECT_EQ(run.state.scene.slot_count(), slots) << "a second set-up finds the fight";
  const BossFight& f = *run.state.boss;
  EXPECT_EQ(f.sway.off, 0x0100003Fu) << "no word of tag 0 leaves the sway off";
  EXPECT_EQ(f.sway.active, 0);
  // Kinds 16, 18, 19 and 26 start nothing and add no note; 24, 42 and 48 change nothing.
  EXPECT_TRUE(run.state.flow.borrow()->actions.empty());
  // In a frame first_command_pass would turn kinds 24, 42 and 48 into this flag, a pair and a
  // byte. Finding them untouched shows that the set-up's commands are queued without going through
  // that pass.
  EXPECT_EQ(f.flag_24, 0);
  EXPECT_TRUE(f.pairs.empty());
  EXPECT_TRUE(f.byte_list.empty());
  EXPECT_EQ(run.state.events.size(), 8u);
  EXPECT_TRUE(std::ranges::all_of(run.state.events, [](const CombatEvent& e) { return e.tag == 20; }));
}

// Steps are counted from 1 and the stub boss is done on step 150: the fight must run up to 149,
// close on 150 and stay quiet up to 200.
TEST(BossFight, TwoHundredFramesEndOnTheDoneFrameAndGoQuiet) {
  BossFightRun run;
  run.set_up();
  std::vector<std::string> lines;
  for (std::int32_t n = 1; n <= 200; ++n) {
    run.step();
    const BossFight& f = *run.state.boss;
    if (n < 150) {
      EXPECT_EQ(f.ended, 0) << n;
      ASSERT_TRUE(run.state.scene.at(kBoss).foe()->boss);
    }
    if (n == 150) {
      EXPECT_EQ(f.ended, 1);
      // journal holds what the latest step wrote, so just the defeat is seen here; all_journal,
      // read after the loop, gathers the whole run.
      EXPECT_EQ(journal_text(run.journal), "Defeated 3");
      EXPECT_FALSE(run.state.members.contains(kBoss));
      EXPECT_TRUE(f.part_slots.empty());
      EXPECT_TRUE(f.model_slots.empty());
      EXPECT_EQ(run.state.boss_fight.finished & 1, 1);
    }
    lines.push_back(run.line());
  }
  EXPECT_EQ(journal_text(run.all_journal), "Fought 3,Defeated 3");
  // Quiet frames: nothing is queued, no note, only the sway goes on.
  BossFightRun quiet = run_to(151);
  // Taken after step 151, these copies are the yardstick for the 49 steps up to 200: an unchanged
  // generator index means no number was drawn, and equal slots mean the scene stood still.
  const std::uint64_t mt = quiet.state.mt.index();
  const auto copies = quiet.state.boss->model_copies;
  const auto scene = quiet.state.scene;
  const std::optional<SwayItem> first_item = quiet.state.boss->sway_item;
  ASSERT_TRUE(first_item);
  for (int i = 0; i < 49; ++i) {
    quiet.step();
    EXPECT_TRUE(quiet.notes.empty());
    EXPECT_TRUE(quiet.state.events.empty());
    EXPECT_TRUE(quiet.journal.empty());
    if (i == 0) { EXPECT_NE(quiet.state.boss->sway_item, first_item) << "the released sway eases back"; }
  }
  EXPECT_EQ(quiet.state.mt.index(), mt);
  EXPECT_EQ(quiet.state.boss->model_copies, copies);
  EXPECT_EQ(quiet.state.scene.slots, scene.slots);
  // The item must still be there: a released sway with no angle to turn back stays on at rest and
  // does not go off. About thirty frames bring the scale home, so 49 are enough.
  ASSERT_TRUE(quiet.state.boss->sway_item);
  EXPECT_EQ(quiet.state.boss->sway_item->scale, ps2f::kOne) << "eased home";
}

// Words sent with the ending are not lost: they wait for step 151, the first quiet one, which
// reads them before it eases the sway.
TEST(BossFight, TheLeftoverSwayWordsMoveTheSwayOnTheFirstQuietFrame) {
  struct Case {
    const char* name;
    std::int32_t words;
    std::uint32_t scale;
  } kCases[] = {{"no words", 0, 0}, {"three words, then the release", 3, bits(1.1f + 0.1f * 2)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFightRun run = run_to(150, StubBossScript{.leftover_words = c.words});
    const SwayState before = run.state.boss->sway;
    run.step();
    if (c.words == 0) {
      EXPECT_EQ(run.state.boss->sway.saved_scale, before.saved_scale);
      EXPECT_EQ(run.state.boss->sway.active, before.active);
    } else {
      // The expected value is made by the same float sum, because 1.1f + 0.1f * 2 rounds to one
      // bit step above 1.3f and the plain literal would not match.
      EXPECT_EQ(run.state.boss->sway.saved_scale, c.scale);
      EXPECT_EQ(run.state.boss->sway.active, 0);
      EXPECT_TRUE(ps2f::lt(run.state.boss->sway.scale, c.scale)) << "eased on the same frame";
    }
    EXPECT_TRUE(run.state.boss->sway_item.has_value());
  }
}

TEST(BossFight, EachFrameHandsTheSwaysColourScaleAndOffWordOnInTheView) {
  BossFightRun run = run_to(100, StubBossScript{});
  run.step();
  const BossFight& f = *run.state.boss;
  EXPECT_EQ(f.view, (battle::BattleView{f.sway.colour, f.sway.scale, f.sway.off}));
  EXPECT_NE(f.view.sway_colour, 0u);
}

// Number 8 cannot be started by a set-up, so the script reaches it through second_form; its
// journal then reads Fought 8 and gets no Defeated line. A restart by kind 50 writes Fought a
// second time and leaves ended at 0.
TEST(BossFight, EdgeCasesOfTheFrameStep) {
  struct Case {
    const char* name;
    StubBossScript script;
    std::int32_t frames;
    const char* journal;
    bool ended;
  } kCases[] = {
      {"done on the set-up frame", {.done_frame = 0}, 3, "Fought 3,Defeated 3", true},
      {"number 8 ends without Defeated", {.done_frame = 5, .second_form = true}, 8, "Fought 8", true},
      {"act 13 ends without Defeated", {.done_frame = 5, .done_act = 13}, 8, "Fought 3", true},
      {"kind 50 with a player restarts", {.extra = {{4, cmd::Kind50{}}}}, 6, "Fought 3,Fought 3", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFightRun run = run_to(c.frames, c.script);
    EXPECT_EQ(journal_text(run.all_journal), c.journal);
    EXPECT_EQ(run.state.boss->ended, c.ended ? 1 : 0);
  }
}

// Both extra commands come on step 2. Kind 0 makes a model copy, and a restart empties the copies,
// so the list must not be empty afterwards.
TEST(BossFight, KindFiftyWithoutAPlayerRestartsNothing) {
  BossFightRun run(StubBossScript{.extra = {{2, cmd::Kind50{}}, {2, cmd::Kind0{}}}});
  run.set_up();
  run.step();
  run.state.player_slot.reset();
  const HitEntryShape shape = run.state.boss->hit_entry;
  run.step();
  EXPECT_EQ(journal_text(run.journal), "-");
  EXPECT_FALSE(run.state.boss->model_copies.empty()) << "the copies were not emptied";
  EXPECT_EQ(run.state.boss->hit_entry.first, shape.first);
}

TEST(BossFight, AFrameWithoutABodyReturnsTheReactionsNotesAndTheContext) {
  BossFightRun run(StubBossScript{.bodyless = {30}});
  run.set_up();
  for (int i = 0; i < 29; ++i) run.step();
  // The step lends the context out. The 3 is a mark, and finding it afterwards shows that the
  // context was put back although the step returned early.
  run.state.boss->camera.context.camera.selector = 3;
  run.step();
  // The part's reactions ran (their note of frame 30) and nothing was queued.
  EXPECT_EQ(run.notes.size(), 1u);
  EXPECT_TRUE(run.state.events.empty()) << "no part command is queued";
  EXPECT_EQ(run.state.boss->camera.context.camera.selector, 3) << "the context is back";
  EXPECT_EQ(run.state.boss->ended, 0);
}

// A default generator that has drawn once must equal the state's, so one extra draw, or a
// generator that is not put back, would show. The motion frame then holds the first number of the
// sequence.
TEST(BossFight, TheReactionsDrawFromTheSecondGeneratorWhichGoesBack) {
  BossFightRun run;
  run.set_up();
  run.step();
  Mt19937 expected;
  expected.genrand();
  EXPECT_EQ(run.state.mt, expected) << "one draw of the boss's reactions";
  EXPECT_EQ(run.state.scene.at(kBoss).foe()->boss->motion_frame, Mt19937{}.genrand());
}

TEST(BossFight, TheGamesFightHooksRunTheBossStep) {
  BossFightRun run;
  run.set_up();
  // None installed: the game's own.
  FightHooks& hooks = fight_hooks(run.state);
  WorldView view;
  view.hits = &run.hits;
  // notes is overwritten on each turn, so after the loop it holds the notes of step 17 alone,
  // while the wait counter has gone up once per step.
  for (int i = 0; i < 17; ++i) {
    with_battle_cx(run.state, view, [&](CombatCx& cx) { run.notes = hooks.boss_step(cx, {}); });
  }
  EXPECT_EQ(run.state.scene.at(kBoss).foe()->boss->part.wait_counter, 17);
  EXPECT_EQ(run.notes.size(), 1u) << "the first list's note of frame 17";
}

TEST(BossFight, TheProductionLoaderSaysTheFilesAreNotDescribed) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  WorldState world;
  world.save_record.save = SaveData::zeroed();
  world.area = std::make_unique<testing::BareArea>();
  auto ops = std::make_shared<testing::RecordingCombatOps>();
  ops->answer.boss = 4;
  ops->production_boss_files = true;
  world.combat.ops = ops;
  testing::RecordingCast cast;
  world.area_entry_step({}, cast);
  const std::vector<std::string> lines = log::ConsoleLog::take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the boss's files: boss 4: its files are not described yet"), std::string::npos) << lines[0];
  // The failure is reported once and goes no further: no boss reaches the recorder and no fight is
  // left behind.
  EXPECT_TRUE(ops->bosses.empty());
  EXPECT_FALSE(world.combat.boss);
}

}  // namespace boss_fight_test
}  // namespace tovel::world
