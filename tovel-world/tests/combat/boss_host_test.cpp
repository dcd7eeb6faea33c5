/*
 * Checks the steps of a boss fight one function at a time, on a state, fight and body built by
 * hand. In a frame, first_command_pass turns commands into lasting fight state such as the sway,
 * the screen effect and the layer animation, start_frame_records begins the frame's own records,
 * second_command_pass adds copies, marks and draws, and publish_boss_draw turns the result into
 * the lists to be drawn. The upkeep functions keep member records and hit entries in step with the
 * bodies. Floats are held as bit patterns, so many results are compared as whole words.
 */
#include <gtest/gtest.h>

#include <bit>

#include "boss_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace boss_host_test {

namespace cmd = battle::cmd;

std::uint32_t f32(float f) { return std::bit_cast<std::uint32_t>(f); }
float as_float(std::uint32_t u) { return std::bit_cast<float>(u); }

// A fight with the boss in slot 1 and the player in slot 0.
struct Fixture {
  CombatState state;
  BossFight fight;
  BossBody body;
  hit::HitSet hits = hit::HitSet::make(0, {});
  Fixture() {
    state.scene.slots.resize(6);
    state.player_slot = 0;
    state.scene.at(1).pos = {f32(10), f32(20), f32(0), ps2f::kOne};
    fight.boss_slot = 1;
    auto files = std::make_shared<BossFiles>();
    // Id 7 is in the first table alone and id 9 in the second alone, so a test can tell which
    // table a command was looked up in.
    files->first_table[7] = ScreenProgram{{f32(2)}, 1};
    files->second_table[9] = ScreenProgram{{f32(3)}, 2};
    fight.files = files;
    body.motion.name = "ANM_stand";
    body.motion.frame = 0x300;
  }
};

TEST(BossSway, StaticModeKeepsItsValuesAndTheSwingingModesStayInTheirBands) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    float low, high;
    std::uint32_t colour;
  } kCases[] = {
      {"static", 255, 1.01f, 1.01f, 0x40808080u},
      {"wide", 1, 0.8f, 1.2f, 0x70808080u},
      {"narrow", 0, 0.99f, 1.01f, 0x48808080u},
      {"other", 3, 0.99f, 1.01f, 0x48808080u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SwayState s;
    SwayPhases phases;
    // A sway word is a tag, a byte and a value: tag 0 turns the sway on, 1 sets the scale, 2 the
    // angle, 4 the mode, and 6 releases it.
    apply_sway_word(s, {0, 0, 0});
    apply_sway_word(s, {4, c.mode, 0});
    EXPECT_EQ(s.off, 0u);
    std::set<std::uint32_t> scales;
    for (int frame = 0; frame < 60; ++frame) {
      const std::optional<SwayItem> item = sway_step(s, phases);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->colour, c.colour);
      EXPECT_GE(as_float(item->scale), c.low - 1e-6f);
      EXPECT_LE(as_float(item->scale), c.high + 1e-6f);
      scales.insert(item->scale);
    }
    EXPECT_EQ(scales.size() > 1, c.mode != 255);
  }
}

TEST(BossSway, ReleaseEasesBackToOneAndZeroThenGoesOff) {
  SwayState s;
  SwayPhases phases;
  apply_sway_word(s, {0, 0, 0});
  apply_sway_word(s, {1, 0, f32(1.3f)});
  apply_sway_word(s, {2, 0, f32(0.3f)});
  apply_sway_word(s, {6, 0, 0});
  int frames = 0;
  std::optional<SwayItem> last;
  // The loop ends on the first step that gives no item, so last is the final item shown and frames
  // counts the items. The bound stops a release that never ends.
  while (std::optional<SwayItem> item = sway_step(s, phases)) {
    last = item;
    ASSERT_LT(++frames, 100);
  }
  ASSERT_TRUE(last);
  EXPECT_EQ(last->scale, ps2f::kOne);
  EXPECT_EQ(last->angle, 0u);
  EXPECT_EQ(s.off, 1u);
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 31);

  // With nothing to turn back the sway stays on at rest.
  SwayState rest;
  apply_sway_word(rest, {0, 0, 0});
  apply_sway_word(rest, {6, 0, 0});
  for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(sway_step(rest, phases));
  EXPECT_EQ(sway_step(rest, phases), (SwayItem{ps2f::kOne, 0, 0x40808080u}));

  // Release then on in one frame: the saved values are taken, and the sway swings on.
  SwayState both;
  apply_sway_word(both, {1, 0, f32(1.5f)});
  apply_sway_word(both, {6, 0, 0});
  // The on word follows the release before a step has run, so active is 1 again and no easing has
  // touched the scale of 1.5.
  apply_sway_word(both, {0, 0, 0});
  EXPECT_EQ(both.saved_scale, f32(1.5f));
  EXPECT_EQ(both.active, 1);
  EXPECT_EQ(sway_step(both, phases)->scale, f32(1.5f));
}

// In numbers: transparency goes from 95 by 10 to 105 and is held at 100. Fade goes 0.5, 0.75, 1.0,
// and the step that reaches 1.0 returns false. Growth 3 spreads the way from 0 to 2 over three
// steps of 2/3.
TEST(BossModelCopy, StepsCountdownTransparencyFadeAndGrowth) {
  ModelCopy c;
  c.display.countdown = f32(1);
  c.display.transparency = f32(95);
  c.display.transparency_rate = f32(10);
  c.display.fade = f32(0.5f);
  c.display.fade_rate = f32(0.25f);
  c.display.start_scale = {0, 0, 0, ps2f::kOne};
  c.display.target_scale = {f32(1), f32(2), f32(1), ps2f::kOne};
  c.display.growth = f32(3);
  c.scale = {0, 0, 0};
  EXPECT_TRUE(c.step());
  EXPECT_EQ(c.display.countdown, 0u);
  EXPECT_EQ(c.display.transparency, f32(100));
  EXPECT_FLOAT_EQ(as_float(c.scale[1]), 2.0f / 3);
  EXPECT_FALSE(c.step());  // fade reaches 1.0
  EXPECT_EQ(c.display.countdown, 0u);
  c.step();
  c.step();
  EXPECT_EQ(c.scale[1], f32(2));  // never past the target

  std::vector<ModelCopy> copies(3);
  for (ModelCopy& m : copies) m.display = DisplayBlock::plain();
  // Only the middle copy differs, so a list of two shows that a finished copy is dropped while the
  // ones around it are kept.
  copies[1].display.fade = f32(0.04f);
  step_model_copies(copies);
  EXPECT_EQ(copies.size(), 2u);
}

// Zero means no tint at all, which is not the same as a full alpha. Otherwise the colour moves up
// eight bits and the alpha falls as the transparency rises: 50 gives 127.5, cut to 0x7F, and -10
// is held at 0xFF.
TEST(BossTint, TransparencyGivesTheAlphaUnderTheColour) {
  struct Case {
    float t;
    std::optional<std::uint32_t> tint;
  } kCases[] = {{0, std::nullopt}, {100, 0x12345600u}, {50, 0x1234567Fu}, {-10, 0x123456FFu}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(transparency_tint(f32(c.t), 0x123456), c.tint);
  }
  // Slot 2 is tinted twice and the later pair replaces the earlier. Slot 1 is passed as the
  // boss's, so its tint is left out.
  const battle::Commands commands{cmd::Kind46{2, 1, 5}, cmd::Kind46{1, 1, 6}, cmd::Kind46{2, 3, 7}};
  const SlotTints tints = collect_slot_tints(commands, 1);
  ASSERT_EQ(tints.size(), 1u);
  EXPECT_EQ(tints.at(2), (std::pair<std::uint32_t, std::uint32_t>{3, 7}));
}

// From rest, state 0, an id moves the effect to 2 even when it is in neither table, and then no
// program is set. A busy effect drops the request. The stop, a command without an id, leads to 4
// from a running effect and leaves a resting one alone.
TEST(BossFirstPass, ScreenEffectsStartStopAndDropRequestsWhileBusy) {
  struct Case {
    const char* name;
    std::uint8_t state;
    battle::BattleCommand command;
    std::uint8_t after;
    bool program;
  } kCases[] = {
      {"first table", 0, cmd::Kind11{7}, 2, true},
      {"second table", 0, cmd::Kind41{9}, 2, true},
      {"unknown id", 0, cmd::Kind11{8}, 2, false},
      {"busy drops", 3, cmd::Kind41{9}, 3, false},
      {"stop while busy", 1, cmd::Kind11{}, 4, false},
      {"stop while idle", 0, cmd::Kind11{}, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.fight.screen.state = c.state;
    const battle::Commands commands{c.command};
    first_command_pass(f.fight, f.state, commands);
    EXPECT_EQ(f.fight.screen.state, c.after);
    EXPECT_EQ(f.fight.screen.program.has_value(), c.program);
  }
}

TEST(BossFirstPass, SmallRequestsAndSwayWordsLandInTheFight) {
  Fixture f;
  const battle::Commands commands{cmd::Kind24{}, cmd::Kind42{5, 6}, cmd::Kind48{7}, cmd::Kind52{-3},
                                  cmd::Instruction::plain(0), cmd::Instruction::word(1, static_cast<std::int32_t>(f32(2)))};
  first_command_pass(f.fight, f.state, commands);
  EXPECT_EQ(f.fight.flag_24, 1);
  EXPECT_EQ(f.fight.pairs, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{5, 6}}));
  EXPECT_EQ(f.fight.byte_list, (std::vector<std::uint8_t>{7}));
  // Kind 52 is kept in the combat state and not in the fight, unlike the other values here.
  EXPECT_EQ(f.state.boss_value, -3);
  EXPECT_EQ(f.fight.sway.off, 0u);
  EXPECT_EQ(f.fight.sway.scale, f32(2));
  EXPECT_EQ(f.fight.layer_played, 0);
  first_command_pass(f.fight, f.state, battle::Commands{cmd::AnimLayer{"ANM_layer", 3}});
  ASSERT_TRUE(f.fight.layer_anim);
  EXPECT_EQ(f.fight.layer_anim->layer, 3);
  EXPECT_EQ(f.fight.layer_played, 1);
}

TEST(BossSecondPass, CopiesMarksDrawsOverrideAndTint) {
  Fixture f;
  cmd::Kind44 grow;
  grow.words = {0, 0, 0, 0};
  // The last value is the growth. At 4 the copy starts from scale zero and grows; at 0, as in
  // still, it has its full size at once.
  grow.values = {0xFFFFFFFFu, 0, 0, 0, ps2f::kOne, 0, f32(4)};
  cmd::Kind44 still = grow;
  still.values[6] = 0;
  cmd::ModelCommand node;
  node.form = 1;
  node.place = 2;
  node.anchor = "OBJ_head";
  cmd::ModelCommand placed;
  placed.form = 0;
  placed.place = 0;
  placed.word = 1;
  placed.value = static_cast<std::int32_t>(f32(50));
  placed.trailing_word = 0xABCDEF;
  cmd::Kind45 view;
  view.values = {1, 2, 3, 4, 5};
  const battle::Commands commands{cmd::Kind0{}, grow, still, cmd::Kind1{}, cmd::Kind32{2, 7, 0, {}, {}, 4},
                                  node, placed, view, cmd::Kind46{1, 9, 8}, cmd::Kind46{3, 1, 1},
                                  cmd::Kind31{2, {}, {}}};
  // No parts are given and the fight lists none, so kind 31 adds no copy, and the three copies
  // come from kind 0 and the two of kind 44.
  second_command_pass(f.fight, f.state, f.body, {}, commands);
  ASSERT_EQ(f.fight.model_copies.size(), 3u);
  EXPECT_EQ(f.fight.model_copies[0].display, DisplayBlock::plain());
  EXPECT_EQ(f.fight.model_copies[0].position, f.state.scene.at(1).pos);
  EXPECT_EQ(f.fight.model_copies[0].frame, 0x300);
  EXPECT_EQ(f.fight.model_copies[1].scale, (std::array<std::uint32_t, 3>{0, 0, 0}));
  EXPECT_EQ(f.fight.model_copies[2].scale, (std::array{ps2f::kOne, ps2f::kOne, ps2f::kOne}));
  ASSERT_EQ(f.fight.wave_marks.size(), 2u);
  EXPECT_EQ(f.fight.wave_marks[0].position, f.state.scene.at(1).pos);
  EXPECT_EQ(f.fight.wave_marks[1].mode, 2u);
  EXPECT_EQ(f.fight.wave_marks[1].frame, 4);
  ASSERT_EQ(f.fight.draws.size(), 2u);
  EXPECT_EQ(f.fight.draws[0].tag, 255);  // no member record to find the node on
  EXPECT_EQ(f.fight.draws[1].tag, 0);
  EXPECT_EQ(f.fight.draws[1].tint, transparency_tint(f32(50), 0xABCDEF));
  ASSERT_TRUE(f.fight.view_override);
  EXPECT_EQ(f.fight.view_override->value, 5);
  EXPECT_EQ(f.fight.boss_tint, (std::pair<std::uint32_t, std::uint32_t>{9, 8}));
}

TEST(BossQueue, PartCommandsGoFirstAndNotesComeBeforeTheirCommand) {
  Fixture f;
  const std::vector<SlotCommand> parts{{3, cmd::Kind24{}}};
  const battle::Commands commands{cmd::HitSpark{}, cmd::NumberShown{2, 40}, cmd::SkillStarted{}};
  queue_boss_commands(f.state, parts, 1, commands);
  std::vector<std::pair<std::uint8_t, battle::Slot>> seen;
  for (const CombatEvent& e : f.state.events) seen.emplace_back(e.tag, e.slot);
  // The part's command leads. HitSpark and NumberShown each put a note, tag 6, in front of their
  // own entry of tag 20, while SkillStarted has no note, which makes six entries.
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint8_t, battle::Slot>>{{20, 3}, {6, 0}, {20, 1}, {6, 0}, {20, 1}, {20, 1}}));
  EXPECT_EQ(f.state.events[1].note, battle::BattleNote{(battle::note::HitMark{battle::Who::chara(1), {}})});
  EXPECT_EQ(f.state.events[5].boss_command, battle::BattleCommand{cmd::SkillStarted{}});
}

TEST(BossHitEntry, RegistersKeepsUpAndRemovesTheBossEntry) {
  Fixture f;
  f.body.hit_flag = 1;
  register_hit_entry(f.fight, f.state, &f.hits, f.body);
  ASSERT_EQ(f.hits.bodies().size(), 1u);
  // The id is 4096 plus the slot, here 4096 + 1.
  EXPECT_EQ(f.hits.bodies()[0].id, 4097);
  f.state.scene.at(1).pos = {f32(11), f32(21), 0, ps2f::kOne};
  hit_entry_upkeep(f.fight, f.state, &f.hits, f.body);
  EXPECT_EQ(f.hits.bodies()[0].position, f.state.scene.at(1).pos);
  EXPECT_EQ(f.fight.hit_entry.registered, 1);
  // Registering again with the entry in place must not add a second one, and clearing the hit flag
  // turns the same call into a removal.
  register_hit_entry(f.fight, f.state, &f.hits, f.body);
  EXPECT_EQ(f.hits.bodies().size(), 1u);
  f.body.hit_flag = 0;
  register_hit_entry(f.fight, f.state, &f.hits, f.body);
  EXPECT_TRUE(f.hits.bodies().empty());
}

TEST(BossRibbon, FadingModeTakesNoSamplesAndTheRingWraps) {
  Fixture f;
  f.body.ribbon.mode = 1;
  ribbon_step(f.fight, f.state, f.body);
  EXPECT_EQ(f.fight.ribbon.count, 0);
  BossRibbon r;
  for (int i = 0; i < 20; ++i) r.push_mark(6);
  EXPECT_EQ(r.full, 1);
  EXPECT_EQ(r.overrun, 1);
  // The head moves down through 16 places: after 20 marks it is at -20 modulo 16, which is 12.
  EXPECT_EQ(r.head, (0u - 20u) & 15u);
}

TEST(BossParts, MarkersCarryLastFramesValueAndPosedObjectsComeFirst) {
  Fixture f;
  f.body.posed = {PosedObject{.object = 4}};
  BossBody part;
  part.draw_extra = 1;
  part.value = f32(0.5f);
  f.fight.part_slots = {2};
  const PartBodies parts{{2, &part}};
  posed_draws(f.fight, f.body);
  // Two upkeeps run without the records being started anew, so the draws pile up in order: the
  // posed object, the marker of the first frame and the marker of the second.
  part_model_upkeep(f.fight, f.state, f.body, parts, {});
  part.value = f32(0.25f);
  part_model_upkeep(f.fight, f.state, f.body, parts, {});
  ASSERT_EQ(f.fight.draws.size(), 3u);
  EXPECT_EQ(f.fight.draws[0].tag, 3);
  EXPECT_EQ(f.fight.draws[1].value, ps2f::kOne);
  // The marker lags a frame: it starts at one, then shows the 0.5 of the frame before although the
  // part is already at 0.25.
  EXPECT_EQ(f.fight.draws[2].value, f32(0.5f));
  EXPECT_FALSE(f.state.members.contains(2));  // no extra file to show it with
}

TEST(BossServices, LookupsFilterAndGroundWithoutAnEntry) {
  const std::vector<std::uint32_t> table{5, 6};
  const auto get = u32_table_get(table);
  EXPECT_EQ(get(1), 6u);
  // An index past the end of the table answers zero instead of reading beyond it.
  EXPECT_EQ(get(2), 0u);
  EXPECT_TRUE(slot_filter(std::nullopt)(77));
  EXPECT_FALSE(slot_filter(std::set<std::uint32_t>{1})(77));
  hit::HitSet hits = hit::HitSet::make(0, {});
  HitSetCell cell(&hits);
  const auto probe = ground_probe(cell, 4097, HitEntryShape{});
  (void)probe(ps2f::Vec4{0, 0, 0, ps2f::kOne});
  // A probe without an entry leaves no trace: no body stays in the hit set, and the cell is free
  // to be borrowed again.
  EXPECT_TRUE(hits.bodies().empty());
  EXPECT_FALSE(cell.borrowed());
}

TEST(BossServices, TheContextGoesBackOnAnEarlyReturn) {
  BossCameraRecord record;
  record.context.stage = 9;
  const auto call = [&](bool early) {
    // While the loan lives, the record holds a context with stage 1; the end of the loan puts the
    // lent one back, so the early return cannot lose it.
    BossContextLoan loan(record);
    EXPECT_EQ(record.context.stage, 1);
    if (early) return;
    loan.cell().borrow_mut()->stage = 3;
  };
  call(true);
  EXPECT_EQ(record.context.stage, 9);
  call(false);
  EXPECT_EQ(record.context.stage, 3);
}

TEST(BossServicesDeathTest, ASecondBorrowStops) {
  hit::HitSet hits = hit::HitSet::make(0, {});
  HitSetCell cell(&hits);
  // height borrows the cell itself when called, so calling it while held is alive makes the second
  // borrow.
  const auto height = hits_move_point(cell);
  EXPECT_DEATH(
      {
        const auto held = cell.borrow_mut();
        (void)height(ps2f::Vec4{});
      },
      "already borrowed");
  BossCameraRecord record;
  EXPECT_DEATH(
      {
        BossContextLoan loan(record);
        const auto first = loan.cell().borrow_mut();
        const auto second = loan.cell().borrow_mut();
      },
      "already borrowed");
}

TEST(BossPartCx, ASlotWithoutRecordsAnswersNothing) {
  hit::HitSet hits = hit::HitSet::make(0, {});
  HitSetCell cell(&hits);
  std::map<battle::Slot, MemberRecord> members;
  std::map<battle::Slot, battle::FollowAi> follows;
  BossPartCx host(0, cell, members, follows);
  battle::HitVolume v;
  // A hit volume needs no member record: the entry goes in under 4096 + 2 and comes out by the
  // same slot. The lookups below do need one and answer with nothing.
  host.set_volume(2, v, true);
  EXPECT_EQ(hits.bodies().size(), 1u);
  EXPECT_EQ(hits.bodies()[0].id, 4098);
  host.set_volume(2, v, false);
  EXPECT_TRUE(hits.bodies().empty());
  EXPECT_EQ(host.node_position(2, "OBJ_head"), std::nullopt);
  std::vector<battle::NodeResult> out(2);
  EXPECT_FALSE(host.node_matrices(2, "ANM_walk", 0, std::vector<std::string>{"a"}, out));
  EXPECT_EQ(host.follow_point(2), std::nullopt);
}


using test::boss_model;

// Adds model files and a member record for the boss. The base constructor runs first and its files
// are then replaced, so the screen tables with ids 7 and 9 are not there.
struct ModelFixture : Fixture {
  std::shared_ptr<BossFiles> files = std::make_shared<BossFiles>();
  ModelFixture() {
    files->default_file = boss_model("b00");
    files->extra_files = {boss_model("b01")};
    files->prefix = "ANM_k";
    fight.files = files;
    state.members.insert_or_assign(1, *MemberRecord::make(files->default_file, "ANM_stand", 6, 0, {}, {}, {3, 4}));
  }
};

// The prefix is ANM_k, so rule 1 matches ANM_kick and misses ANM_stand; a motion found in no file
// does not move the boss to the extra file.
TEST(BossModels, TheBossRuleChoosesTheFileAndTheRecordFollowsItsMotion) {
  struct Case {
    const char* name;
    std::uint32_t rule;
    const char* motion;
    bool extra;
  } kCases[] = {
      {"no rule keeps the file", 0, "ANM_kick", false},
      {"prefix", 1, "ANM_kick", true},
      {"prefix missed", 1, "ANM_stand", false},
      {"by name", 2, "ANM_kick", true},
      {"name in no file", 2, "ANM_none", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    f.files->boss_rule = c.rule;
    f.body.motion.name = c.motion;
    f.body.motion.frame = 0x500;
    f.body.model_position = {f32(1), f32(2), f32(3), ps2f::kOne};
    f.body.value = f32(0.5f);
    boss_model_upkeep(f.fight, f.state, f.body);
    const MemberRecord& r = f.state.members.at(1);
    EXPECT_EQ(r.model == f.files->extra_files[0], c.extra);
    // The upkeep must keep the approach values the record was made with, even when the model
    // changes under it.
    EXPECT_EQ(r.approach, (std::array<std::uint32_t, 2>{3, 4}));
    EXPECT_EQ(r.pose->time, 0x500u);
    EXPECT_EQ(r.position, f.body.model_position);
    EXPECT_EQ(r.alpha, f32(0.5f));
    EXPECT_EQ(r.has_body, 1);
    // ANM_none is in no file, so find has nothing to give and the clip is left unchecked.
    if (std::string_view(c.motion) != "ANM_none") {
      EXPECT_EQ(r.pose->clip, *r.model->file->find(c.motion));
    }
  }
}

TEST(BossModels, PartModelsAppearWhenVisibleAndSkipFilesOutOfRange) {
  ModelFixture f;
  // There is a single extra file, so index 5 is out of range and slot 3 must stay without a record
  // even though it is visible.
  f.body.part_models = {PartModel{.name = "ANM_stand", .slot = 2, .file = 0, .visible = 0},
                        PartModel{.name = "ANM_stand", .slot = 3, .file = 5, .visible = 1}};
  boss_model_upkeep(f.fight, f.state, f.body);
  EXPECT_FALSE(f.state.members.contains(2));
  EXPECT_FALSE(f.state.members.contains(3));
  f.body.part_models[0].visible = 1;
  boss_model_upkeep(f.fight, f.state, f.body);
  ASSERT_TRUE(f.state.members.contains(2));
  // Hiding the part does not delete its record: the record stays and has_body goes to 0.
  f.body.part_models[0].visible = 0;
  boss_model_upkeep(f.fight, f.state, f.body);
  ASSERT_TRUE(f.state.members.contains(2));
  EXPECT_EQ(f.state.members.at(2).has_body, 0);
  EXPECT_FALSE(f.state.members.contains(3));
}

TEST(BossModels, TheRibbonSamplesTheNamedNodeAndDrawsItsStrip) {
  ModelFixture f;
  f.body.ribbon = RibbonRequest{.mode = 2, .node = "OBJ_hand", .offsets = {}};
  for (int frame = 0; frame < 3; ++frame) ribbon_step(f.fight, f.state, f.body);
  EXPECT_EQ(f.fight.ribbon.count, 3);
  EXPECT_EQ(f.fight.polygon.points.size(), 6u);
  const std::optional<ps2f::Mat4> hand = member_node_matrix(f.state.members.at(1), "OBJ_hand");
  ASSERT_TRUE(hand);
  EXPECT_EQ(f.fight.ribbon.samples[f.fight.ribbon.head].a, hand->rows[3]);
  // A node the model lacks adds no sample and leaves the earlier three in place.
  f.body.ribbon.node = "OBJ_none";
  ribbon_step(f.fight, f.state, f.body);
  EXPECT_EQ(f.fight.ribbon.count, 3);
}

TEST(BossModels, AScriptedBossFrameBecomesTheRecordsWorldCoreDraws) {
  ModelFixture f;
  f.body.posed = {PosedObject{.object = 2}};
  const battle::Commands frame{cmd::Kind0{}, cmd::Kind1{}, cmd::Kind15{}, cmd::Instruction::plain(0),
                               cmd::AnimLayer{"ANM_kick", 5}};
  f.body.motion.name = "ANM_stand";
  first_command_pass(f.fight, f.state, frame);
  f.fight.sway_item = sway_step(f.fight.sway, f.state.sway_phases);
  // Comes before the second pass because it begins the frame's records anew; it also puts in the
  // posed object that appears below with kind 3.
  start_frame_records(f.fight, f.body, frame);
  second_command_pass(f.fight, f.state, f.body, {}, frame);
  publish_boss_draw(f.fight);
  EXPECT_EQ(f.fight.fill.flag, 1);
  EXPECT_EQ(f.fight.flash, 1);
  ASSERT_EQ(f.fight.instances.size(), 1u);
  EXPECT_EQ(f.fight.instances[0].object, *f.files->default_file->file->find("ANM_stand"));
  EXPECT_EQ(f.fight.waves.size(), 1u);
  ASSERT_EQ(f.fight.objects.size(), 1u);
  EXPECT_EQ(f.fight.objects[0].kind, 3);
  EXPECT_EQ(f.fight.anim_show, 1u);
  EXPECT_EQ(f.fight.anim_layer, 5);
  // The next frame without a layer command shows no layer, and the copy fades.
  start_frame_records(f.fight, f.body, {});
  first_command_pass(f.fight, f.state, {});
  // Copies outlive the frame that made them and need their own step, while waves and the layer are
  // gone unless the new frame asks for them.
  step_model_copies(f.fight.model_copies);
  publish_boss_draw(f.fight);
  EXPECT_EQ(f.fight.anim_show, 0u);
  EXPECT_EQ(f.fight.flash, 0);
  EXPECT_EQ(f.fight.instances.size(), 1u);
  EXPECT_TRUE(f.fight.waves.empty());
}

TEST(BossContext, TheStepAndTheSetUpFillTheContextFieldByField) {
  Fixture f;
  auto names = std::make_shared<BossFiles::AnimNames>();
  names->emplace("ANM_stand", battle::AnimInfo{12, 1});
  auto files = std::make_shared<BossFiles>(*f.fight.files);
  files->anim_names = names;
  f.fight.files = files;
  HitSetCell cell(&f.hits);
  const std::vector<std::uint32_t> table{4, 5};
  battle::CheckedCell<battle::BossContext> lent;
  battle::NullBossPartHost host;
  const battle::Party party = f.state.party;
  struct Case {
    const char* name;
    BossServices services;
    bool step;
  } kCases[] = {
      {"step", step_services(f.fight, f.state, cell, std::set<std::uint32_t>{3}, table), true},
      {"set-up", setup_services(*files), false},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    battle::BattleCtx ctx;
    fill_battle_ctx(ctx, f.state, party, nullptr, nullptr);
    fill_boss_ctx(ctx, c.services, host, lent, f.state.player_slot, 1);
    EXPECT_EQ(ctx.scene, &f.state.scene);
    EXPECT_EQ(ctx.party, &party);
    EXPECT_EQ(ctx.rand, &f.state.world_random);
    EXPECT_EQ(ctx.second_rand, &f.state.mt);
    EXPECT_EQ(ctx.current, 1u);
    EXPECT_EQ(ctx.boss_slot, std::optional<battle::Slot>{1});
    EXPECT_EQ(ctx.player, std::optional<battle::Slot>{0});
    EXPECT_EQ(ctx.part_host, &host);
    EXPECT_EQ(ctx.settings.context, &lent);
    EXPECT_EQ(ctx.suppress, 0);
    EXPECT_EQ(ctx.anim_lookup("ANM_stand").length, 12);
    EXPECT_EQ(ctx.anim_lookup("ANM_none").loop, 2);
    EXPECT_EQ(ctx.collision(ps2f::Vec4{0, 0, 0, ps2f::kOne}), std::nullopt);
    EXPECT_EQ(ctx.model_point(1, "OBJ_head"), std::nullopt);
    const ps2f::Vec4 point{0, 0, f32(7), ps2f::kOne};
    // The set-up's services have no hit set or table behind them: height returns the point's own
    // third value, 7, the filter lets id 9 through and a lookup gives 0. The step's services ask
    // the hit set, accept just id 3 and read the table, where index 1 holds 5.
    EXPECT_EQ(c.services.height(point), c.step ? f.hits.move_point(point, 0x20000000u) : f32(7));
    EXPECT_EQ(c.services.id_filter(9), !c.step);
    EXPECT_EQ(c.services.index_lookup(1), c.step ? 5u : 0u);
  }
}

TEST(BossSway, TheFirstFramesOfEachModeAsBitPatterns) {
  struct Case {
    std::uint8_t mode;
    std::array<std::uint32_t, 3> scales;
  } kCases[] = {
      {0, {}},
      {1, {}},
  };
  // The swinging modes start from a phase of nothing: their first scales are the sines of
  // one, two and three steps.
  for (Case& c : kCases) {
    // The two swings are the bits of 0.2 and 0.01, which match the bands of the wide and narrow
    // modes tested above.
    const std::uint32_t swing = c.mode == 1 ? 0x3E4CCCCDu : 0x3C23D70Au;
    const std::uint32_t step = c.mode == 1 ? 0x3D0EFA35u : 0x3DD67750u;
    std::uint32_t phase = 0;
    for (std::uint32_t& s : c.scales) {
      // The phase is summed step by step with ps2f operations, since a product or host floats
      // could round differently and the comparison is exact.
      phase = ps2f::add(phase, step);
      s = ps2f::add(ps2f::kOne, ps2f::mul(swing, ps2f::sin_cos(phase).sin));
    }
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SwayState s;
    SwayPhases phases;
    apply_sway_word(s, {0, 0, 0});
    apply_sway_word(s, {4, c.mode, 0});
    for (const std::uint32_t scale : c.scales) EXPECT_EQ(sway_step(s, phases)->scale, scale);
  }
  // The release from 1.3 takes a thirtieth of 0.3 a frame.
  SwayState s;
  SwayPhases phases;
  apply_sway_word(s, {0, 0, 0});
  apply_sway_word(s, {1, 0, f32(1.3f)});
  apply_sway_word(s, {6, 0, 0});
  // (1.3 - 1) / 30 is about 0.01, so the first two frames give about 1.29 and 1.28. The step is
  // taken off twice in a row, not doubled, to get the same rounding.
  const std::uint32_t step = ps2f::div(ps2f::sub(f32(1.3f), ps2f::kOne), f32(30));
  EXPECT_EQ(sway_step(s, phases)->scale, ps2f::sub(f32(1.3f), step));
  EXPECT_EQ(sway_step(s, phases)->scale, ps2f::sub(ps2f::sub(f32(1.3f), step), step));
}

}  // namespace boss_host_test
}  // namespace tovel::world
