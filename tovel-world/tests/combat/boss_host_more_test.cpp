// Boss hosting, further: the screen effect's whole run, the layer animation's restarts,
// the draw requests (kind 29), part copies (31), slot removal (49), the fight's restart
// (50) and the part tints.
#include <gtest/gtest.h>

#include <bit>

#include "boss_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/battle/boss/body.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/boss_step.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace boss_host_more_test {

namespace cmd = battle::cmd;

std::uint32_t word(float f) { return std::bit_cast<std::uint32_t>(f); }

// The boss in slot 1, its two parts in slots 2 and 3, the player in slot 0.
struct Fixture {
  CombatState state;
  BossFight fight;
  BossBody body;
  std::shared_ptr<BossFiles> files = std::make_shared<BossFiles>();
  hit::HitSet hits = hit::HitSet::make(0, {});
  Fixture() {
    // Slot 4 exists in the scene but is neither the boss nor a part, which gives the tests a slot
    // to be refused.
    state.scene.slots.resize(5);
    state.player_slot = 0;
    for (battle::Slot s = 1; s < 4; ++s) state.scene.at(s).pos = {word(100.0f * s), 0, 0, ps2f::kOne};
    fight.boss_slot = 1;
    fight.part_slots = {2, 3};
    files->first_table[7] = ScreenProgram{{word(2)}, 1};
    files->default_file = test::boss_model("b00");
    files->extra_files = {test::boss_model("b01"), test::boss_model("b02")};
    // The fight shares this object with files, so a rule changed through files later in a test is
    // seen by the fight.
    fight.files = files;
    body.motion.name = "ANM_stand";
  }
  MemberRecord& record(battle::Slot slot) {
    return state.members.insert_or_assign(slot, *MemberRecord::make(files->default_file, "ANM_stand", 6, 0,
                                                                     state.scene.at(slot).pos, {}, {}))
        .first->second;
  }
};

// The states run 2 starting, 1 running, 4 stopping and 0 at rest. The command pass sets the state
// and the program; it is the calls to step that move the effect on.
TEST(BossScreenFx, SwellsShrinksAndRests) {
  Fixture f;
  ScreenFx& fx = f.fight.screen;
  first_command_pass(f.fight, f.state, battle::Commands{cmd::Kind11{7}});
  ASSERT_EQ(fx.state, 2);
  // Starting: the limits shrink to nothing, then come back whole and the effect swells.
  int frames = 0;
  // The bound of 20 keeps a stuck effect from looping for ever, and the check after the loop tells
  // whether the state was reached or the frames ran out.
  while (fx.state != 1 && frames < 20) {
    const ScreenFxOutput out = fx.step();
    EXPECT_TRUE(out.present);
    EXPECT_EQ(out.strength, word(640.0f));
    ++frames;
  }
  ASSERT_EQ(fx.state, 1);
  EXPECT_EQ(fx.limits, (std::array{ScreenFx::kHigh, ScreenFx::kLow}));
  std::uint32_t last = 0;
  for (int i = 0; i < 20; ++i) {
    const ScreenFxOutput out = fx.step();
    EXPECT_TRUE(ps2f::le(last, out.progress));
    last = out.progress;
  }
  EXPECT_EQ(last, ps2f::kOne) << "swelled in whole";
  // Stopping: it shrinks again and rests with nothing shown.
  first_command_pass(f.fight, f.state, battle::Commands{cmd::Kind11{}});
  ASSERT_EQ(fx.state, 4);
  frames = 0;
  while (fx.state != 0 && frames < 20) {
    (void)fx.step();
    ++frames;
  }
  ASSERT_EQ(fx.state, 0);
  EXPECT_FALSE(fx.step().present);
  EXPECT_EQ(fx.active, 0);
}

// A pass that plays the layer moves its time on by 256, which is one frame with eight fraction
// bits. Two passes running give 512; a restart goes back to zero and then plays, so it gives 256
// again.
TEST(BossLayerAnim, PlaysOnAndRestartsForANewNameOrAfterAQuietFrame) {
  struct Case {
    const char* name;
    std::vector<std::vector<const char*>> frames;
    std::uint32_t time;
  } kCases[] = {
      {"the same name two frames running plays on", {{"ANM_kick"}, {"ANM_kick"}}, 2 * 256},
      {"a frame without it restarts", {{"ANM_kick"}, {}, {"ANM_kick"}}, 256},
      {"another name restarts", {{"ANM_kick"}, {"ANM_stand"}}, 256},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // An empty list still runs a pass, without commands, and that makes the gap after which the
    // same name begins again.
    for (const auto& frame : c.frames) {
      battle::Commands commands;
      for (const char* n : frame) commands.push_back(cmd::AnimLayer{n, 4});
      first_command_pass(f.fight, f.state, commands);
    }
    ASSERT_TRUE(f.fight.layer_anim);
    EXPECT_EQ(f.fight.layer_anim->name, c.frames.back().front());
    EXPECT_EQ(f.fight.layer_anim->player.time, c.time);
    EXPECT_EQ(f.fight.layer_played, 1);
  }
}

// The blend selector is looked up in a table: 1 gives 20, 2 gives 10, and 7 lies past its end and
// gives 0. An empty object name falls back to the motion the body is playing.
TEST(BossDrawRequests, PlacesBlendsAndNamesOfKind29) {
  struct Case {
    const char* name;
    std::uint8_t place;
    std::string anchor;
    std::uint8_t blend;
    std::string object;
    std::uint8_t tag;
    std::uint16_t want_blend;
    const char* want_name;
  } kCases[] = {
      {"on the boss's node", 2, "OBJ_hand", 1, "OBJ_ring", 1, 20, "OBJ_ring"},
      {"a node the model lacks draws nothing", 2, "OBJ_none", 1, "OBJ_ring", 255, 0, ""},
      {"by its own matrix, the motion's name", 1, "", 2, "", 1, 10, "ANM_stand"},
      {"a blend selector past the table", 0, "", 7, "OBJ_ring", 1, 0, "OBJ_ring"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Place 2 looks the anchor up in the boss's member record, so without this record the first
    // case would draw nothing.
    f.record(1);
    cmd::ModelCommand request;
    request.form = 1;
    request.place = c.place;
    request.anchor = c.anchor;
    request.object = c.object;
    request.flags = {c.blend, 5, 6};
    request.matrix = ps2f::Mat4::identity();
    second_command_pass(f.fight, f.state, f.body, {}, battle::Commands{request});
    // A request that finds no node still adds an entry, with tag 255 in place of a drawing; its
    // other fields are not checked.
    ASSERT_EQ(f.fight.draws.size(), 1u);
    const BossDraw& d = f.fight.draws[0];
    EXPECT_EQ(d.tag, c.tag);
    if (c.tag == 255) continue;
    EXPECT_EQ(d.blend, c.want_blend);
    EXPECT_EQ(d.name, c.want_name);
    // The first flag was used up by the blend, so the other two move to the front and the last
    // byte is zero.
    EXPECT_EQ(d.bytes, (std::array<std::uint8_t, 3>{5, 6, 0}));
    if (c.place == 2) { EXPECT_EQ(d.transform, *member_node_matrix(f.state.members.at(1), c.anchor)); }
  }
}

// Rule 0 goes by the part's place in part_slots, so slot 2 gets file 0 and slot 3 gets file 1.
// Under rules 1 and 2 slot 3 gets file 0, whatever its place.
TEST(BossPartCopies, Kind31PicksTheFileByThePartRule) {
  struct Case {
    const char* name;
    std::uint8_t rule;
    std::uint64_t slot;
    bool copied;
    std::uint64_t file;
  } kCases[] = {
      {"rule 1: the first extra file", 1, 3, true, 0},
      {"rule 0: the first part the first file", 0, 2, true, 0},
      {"rule 0: a later part the second", 0, 3, true, 1},
      {"rule 2: the file holding the motion", 2, 3, true, 0},
      {"a slot that is no part", 1, 4, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.files->part_rule = c.rule;
    BossBody part;
    part.motion.name = "ANM_kick";
    part.rotation = {0, 0, word(1.0f), 0};
    // Slot 4 is given a body as well, so its refusal comes from part_slots, which does not list
    // it, and not from a missing body.
    const PartBodies parts{{2, &part}, {3, &part}, {4, &part}};
    cmd::Kind31 copy{c.slot, {}, {}};
    // The frame comes from the command and not from the body: 3 becomes 3 << 8, or 768, as the low
    // eight bits are the fraction. The position is taken from the scene and the rotation from the
    // part's body.
    copy.values[0] = 3;
    second_command_pass(f.fight, f.state, f.body, parts, battle::Commands{copy});
    ASSERT_EQ(f.fight.model_copies.size(), c.copied ? 1u : 0u);
    if (!c.copied) continue;
    const ModelCopy& m = f.fight.model_copies[0];
    EXPECT_EQ(m.kind, 1u);
    EXPECT_EQ(m.file, c.file);
    EXPECT_EQ(m.name, "ANM_kick");
    EXPECT_EQ(m.position, f.state.scene.at(c.slot).pos);
    EXPECT_EQ(m.rotation, part.rotation);
    EXPECT_EQ(m.frame, 3 << 8);
  }
}

TEST(BossSlots, Kind49RemovesRecordsAndEveryEntryAndKind50StartsAgain) {
  Fixture f;
  f.record(2);
  f.record(3);
  chara::HitEntry entry;
  entry.id = hit_entry_id(f.state, 2);
  // Two entries go in under one id, so a removal that stopped at the first match would leave one
  // behind.
  f.hits.add_body(entry);
  f.hits.add_body(entry);
  remove_named_slots(f.state, &f.hits, battle::Commands{cmd::Kind49{2}});
  EXPECT_FALSE(f.state.members.contains(2));
  EXPECT_TRUE(f.state.members.contains(3));
  EXPECT_TRUE(f.hits.bodies().empty()) << "both entries under the id";

  f.fight.model_copies.push_back(ModelCopy{});
  // The fields are given values a restart would not choose, so it is clear which are reset (first,
  // second, registered, position) and which is kept (third).
  f.fight.hit_entry = HitEntryShape{.first = 4, .second = 5, .third = 6, .size_a = 7, .size_b = 8, .extra = 9,
                                    .registered = 1};
  f.body.part_slots = {3};
  restart_fight(f.fight, f.state, f.body);
  EXPECT_TRUE(f.fight.model_copies.empty());
  EXPECT_EQ(f.fight.part_slots, (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(f.fight.hit_entry.first, -1);
  EXPECT_EQ(f.fight.hit_entry.second, -1);
  EXPECT_EQ(f.fight.hit_entry.registered, 0);
  EXPECT_EQ(f.fight.hit_entry.position, f.state.scene.at(1).pos);
  EXPECT_EQ(f.fight.hit_entry.third, 6) << "the slot's values stay";
}

// A shown part body on the fixture's standing clip, its model taken by part rule 1.
BossBody standing_part(Fixture& f) {
  f.files->part_rule = 1;
  BossBody part;
  part.motion.name = "ANM_stand";
  part.visible = 1;
  return part;
}

TEST(BossParts, EachPartRecordTakesItsBodysBlockAndValue) {
  Fixture f;
  BossBody part = standing_part(f);
  // The bytes run from 1 to 64, all different and none zero, so a shifted, cut or missing copy of
  // the block shows.
  for (std::size_t i = 0; i < part.part_block.size(); ++i) part.part_block[i] = static_cast<std::uint8_t>(i + 1);
  part.part_value = 0x1234;
  const PartBodies parts{{2, &part}};
  part_model_upkeep(f.fight, f.state, f.body, parts, {});
  ASSERT_TRUE(f.state.members.contains(2));
  EXPECT_EQ(f.state.members.at(2).part_block, part.part_block);
  EXPECT_EQ(f.state.members.at(2).part_value, 0x1234u);
  // The next frame's block replaces it.
  part.part_block.fill(0);
  part.part_value = 7;
  part_model_upkeep(f.fight, f.state, f.body, parts, {});
  EXPECT_EQ(f.state.members.at(2).part_block, part.part_block);
  EXPECT_EQ(f.state.members.at(2).part_value, 7u);
}

TEST(BossParts, ABodysFrameRecordAndClipFrameBecomeTheBlockAndValue) {
  battle::Boss body;
  std::array<std::uint8_t, 64> record{};
  record[0] = 22;
  record[63] = 9;
  body.output.record = record;
  body.motion_frame = 0x0500;
  const BossBody view = BossCode{}.body_of(body);
  EXPECT_EQ(view.part_block, record);
  EXPECT_EQ(view.part_value, 0x0500u);
  body.output.record.reset();
  EXPECT_EQ(BossCode{}.body_of(body).part_block, (std::array<std::uint8_t, 64>{}));
}

TEST(BossParts, TheFramesTintsLandOnThePartRecordsAndGoTheNextFrame) {
  Fixture f;
  const BossBody part = standing_part(f);
  const PartBodies parts{{2, &part}, {3, &part}};
  // The transparency travels as the float's bits in a signed field, hence the cast. The second
  // tint names the boss's slot and is left out of the slot tints; second_command_pass handles that
  // one.
  const battle::Commands commands{cmd::Kind46{2, static_cast<std::int32_t>(word(50.0f)), 0x102030},
                                  cmd::Kind46{1, static_cast<std::int32_t>(word(10.0f)), 0x405060},
                                  cmd::Kind46{3, 0, 0x708090}};
  part_model_upkeep(f.fight, f.state, f.body, parts, collect_slot_tints(commands, f.fight.boss_slot));
  ASSERT_TRUE(f.state.members.contains(2));
  const std::optional<std::uint32_t> half = transparency_tint(word(50.0f), 0x102030);
  ASSERT_TRUE(half);
  // For 50 the packed tint is 0x1020307F: the low byte 0x7F is the alpha, and the record keeps the
  // colour apart from it.
  EXPECT_EQ(f.state.members.at(2).tint, (MemberTint{static_cast<std::uint8_t>(*half & 0xFF), 0x102030}));
  EXPECT_FALSE(f.state.members.at(3).tint) << "a transparency of zero tints nothing";
  // A tint lasts for the frame that asked for it. With no tints passed, the upkeep clears the one
  // on the record.
  part_model_upkeep(f.fight, f.state, f.body, parts, {});
  EXPECT_FALSE(f.state.members.at(2).tint);
}

}  // namespace boss_host_more_test
}  // namespace tovel::world
