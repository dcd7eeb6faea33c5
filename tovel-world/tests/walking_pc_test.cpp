/*
 * Loads walking characters through load_walking_pc and checks the record that comes back, then
 * drives such records with walking_pc_command and set_walking_pc_anim. PcRig holds the state a
 * load works on: the town tables, the loaded file, a recording hit set and the random generator.
 * Loads on one rig build on each other, because the serial counter, the hit set and the generator
 * carry over, so table-driven tests that load make a fresh rig for each case. Coordinates are held
 * as the bit patterns of floats, and tests turn them back into floats where rounding has to be
 * allowed for.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "tovel/battle/geometry.h"
#include "tovel/world/walking_pc.h"

namespace tovel::world {
namespace {

using testing::RecordingHitSet;

// Comparing bits makes equality exact: 0.0f and -0.0f count as different, and no tolerance
// applies. Where a result is computed, tests go through pfloat and EXPECT_NEAR instead.
std::uint32_t pbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float pfloat(std::uint32_t b) { return std::bit_cast<float>(b); }
// The default w of 1 matters in comparisons: ppoint(0, 0) is not equal to an all-zero Vec4, so a
// fallback to the origin can be told from an empty position.
ps2f::Vec4 ppoint(float x, float y, float z = 0.0f, float w = 1.0f) { return {pbits(x), pbits(y), pbits(z), pbits(w)}; }

// Packs one placement entry, lowest byte first. For example, packed_word(1, 0xFF, 7, 1) gives
// 0x0107FF01. Each byte is widened to 32 unsigned bits before its shift, so a flag of 0x80 or more
// does not shift into the sign of an int.
constexpr std::uint32_t packed_word(std::uint8_t point, std::uint8_t stand, std::uint8_t slot, std::uint8_t flag) {
  return point | (std::uint32_t{stand} << 8) | (std::uint32_t{slot} << 16) | (std::uint32_t{flag} << 24);
}

struct PcRig {
  town::TownNpcData town;
  WalkerSettings settings;
  LoadedPc pc;
  RecordingHitSet hits;
  Mt19937 rng;
  PcRig() {
    town.town_index = 2;
    town.highest_marker = 3;
    // Records 0 to 2; point 3 is counted but has no record.
    town.markers = {{ppoint(9, 9), {}, 0}, {ppoint(1000, 1000, 5), {}, 0}, {ppoint(-300, 400, 0), {}, 0}};
    town.name_lists = {{"ANM_a", "ANM_b", "ANM_start", "ANM_c"}};
    pc.file = testing::clip_model({"ANM_first", "ANM_a", "ANM_start", "ANM_c"});
    pc.name_list = 0;
  }
  // The placement table has five columns per kind, one for each town index. With town_index 2,
  // kind 5 lands at 5 * 5 + 2 = 27. Call it before load, which reads the table.
  void set_kind(std::int32_t kind, std::uint32_t word) {
    town.placement[static_cast<std::size_t>(kind) * 5 + town.town_index] = word;
  }
  Made<TownNpc> load(const PlacementRequest& request) {
    return load_walking_pc(town, settings, pc, request, ppoint(0, 0), hits, rng);
  }
};

// A stand byte other than 0xFF makes a walker: state 6, standing 0, with that byte as both
// destination and current. Point 3 passes the count check against highest_marker but has no
// record, so its position is all zero, w included. Point 4 is past the count and gets ppoint(0, 0)
// with w 1.
TEST(WalkingPcs, PointNumbersPickARecordOrFallBack) {
  struct Case {
    const char* name;
    std::uint8_t point;
    ps2f::Vec4 placed;
  } cases[] = {{"point 0", 0, ppoint(0, 0)},
               {"point 1", 1, ppoint(1000, 1000, 5)},
               {"point 2", 2, ppoint(-300, 400)},
               {"counted past the list", 3, {}},
               {"past the count", 4, ppoint(0, 0)},
               {"negative", 0xF0, ppoint(0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcRig rig;
    rig.set_kind(5, packed_word(c.point, 0x02, 0, 0));
    auto pc = rig.load(TablePlacement{5});
    ASSERT_TRUE(pc) << pc.error();
    EXPECT_EQ(pc->placement_position, c.placed);
    EXPECT_EQ(pc->body.position, c.placed);
    EXPECT_EQ(pc->state, 6);
    EXPECT_EQ(pc->standing, 0);
    EXPECT_EQ(pc->destination, 0x02);
    EXPECT_EQ(pc->current, 0x02);
    // The point number is kept as given even when the position fell back, so 0xF0 stays 0xF0 here.
    EXPECT_EQ(pc->previous, c.point);
    // A walking PC faces the world's origin.
    EXPECT_EQ(pc->rotation.z, battle::heading(pc->position, {}));
  }
}

// A stand byte of 0xFF makes a standing character: state 5, standing 1. The kind picks the side of
// the point at (1000, 1000): kind 0 is at y - 200, 1 at x + 200, 2 at y + 200, 3 at x - 200, and
// kind 4 wraps round to the side of kind 0.
TEST(WalkingPcs, StandingPcsStand200UnitsOutFacingTheirPoint) {
  struct Case {
    std::int32_t kind;
    float x, y;
  } cases[] = {{0, 1000, 800}, {1, 1200, 1000}, {2, 1000, 1200}, {3, 800, 1000}, {4, 1000, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PcRig rig;
    rig.town.flag_byte = 0xFF;
    rig.set_kind(c.kind, packed_word(1, 0xFF, 7, 1));
    auto pc = rig.load(TablePlacement{c.kind});
    ASSERT_TRUE(pc) << pc.error();
    EXPECT_EQ(pc->state, 5);
    EXPECT_EQ(pc->standing, 1);
    EXPECT_NEAR(pfloat(pc->position.x), c.x, 1e-3);
    EXPECT_NEAR(pfloat(pc->position.y), c.y, 1e-3);
    EXPECT_EQ(pc->look_at, ppoint(1000, 1000, 5));
    EXPECT_EQ(pc->rotation.z, battle::heading(pc->position, pc->look_at));
    // The 200-unit step moves only the character's position; the hit body is expected at the point
    // itself.
    EXPECT_EQ(pc->body.position, ppoint(1000, 1000, 5));
    EXPECT_EQ(pc->talk_slot, 7);
    EXPECT_EQ(pc->talk_phase, 1);
    // Kinds 0 to 2 expect 0, while kinds 3 and 4 expect the complement of the kind in eight bits,
    // 0xFC and 0xFB.
    EXPECT_EQ(pc->kind_byte, c.kind < 3 ? 0 : static_cast<std::uint8_t>(~c.kind));
  }
}

TEST(WalkingPcs, OtherPlacementFormsSetTheirModes) {
  PcRig rig;
  // Kind 0 is filled with a standing entry at point 1, so a load of kind 16 that borrowed it would
  // show state 5 and a different position.
  rig.set_kind(0, packed_word(1, 0xFF, 0, 0));
  auto far_kind = rig.load(TablePlacement{16});
  ASSERT_TRUE(far_kind);
  EXPECT_EQ(far_kind->placement_position, ppoint(0, 0));
  EXPECT_EQ(far_kind->state, 6);
  EXPECT_EQ(far_kind->candidates, (std::array<std::uint8_t, 4>{}));

  auto none = rig.load(NoPlacement{});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->state, 3);
  EXPECT_EQ(none->command, 2);
  EXPECT_EQ(none->rotation, ppoint(0, 0));
  EXPECT_EQ(none->kind, -1);

  // A negative kind ends in the same state and command as having no placement at all.
  auto negative = rig.load(TablePlacement{-1});
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->state, 3);
  EXPECT_EQ(negative->command, 2);

  const ExplicitPlacement four{ppoint(50, 60), ppoint(0, 0, 1.5f), 3, 4, 0x0605, 4};
  auto v4 = rig.load(four);
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->state, 6);
  EXPECT_EQ(v4->command, TownNpc::kGoToTarget);
  // The first two candidates are the plain numbers 3 and 4; the other two come from 0x0605, low
  // byte first, giving 5 and then 6.
  EXPECT_EQ(v4->candidates, (std::array<std::uint8_t, 4>{3, 4, 5, 6}));
  EXPECT_EQ((std::array{v4->destination, v4->current, v4->previous}), (std::array<std::uint8_t, 3>{4, 4, 3}));
  EXPECT_EQ(v4->scripted, 1);
  EXPECT_EQ(v4->scripted_value, 4);
  EXPECT_EQ(v4->rotation.z, pbits(1.5f));
  EXPECT_EQ(v4->position, ppoint(50, 60));
  EXPECT_EQ(v4->speed, pbits(10.5f));

  // The route numbers are copied unchanged from the form above, so the zero candidates,
  // destination, current and previous below show that this form drops them.
  ExplicitPlacement five = four;
  five.v = 5;
  rig.pc.name_list = 35;
  auto v5 = rig.load(five);
  ASSERT_TRUE(v5);
  EXPECT_EQ(v5->state, 8);
  EXPECT_EQ(v5->candidates, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ((std::array{v5->destination, v5->current, v5->previous}), (std::array<std::uint8_t, 3>{}));
  EXPECT_EQ(v5->opacity, pbits(0.3f));
  EXPECT_EQ(v5->speed, pbits(3.5f));
  // Name list 35 is not one of the town's: the start name falls back to the first clip.
  EXPECT_TRUE(v5->names.empty());
}

TEST(WalkingPcs, StandingPcsClearTheirSlotAndDrawThePick) {
  struct Case {
    const char* name;
    std::uint8_t slot, flag;
    std::array<std::int32_t, 3> slots;
    bool drawn;
  } cases[] = {{"slot 1, flag 0", 1, 0, {9, 0, 9}, true},
               {"slot 3, flag 1", 3, 1, {9, 9, 9}, false},
               {"slot 0, flag 2", 0, 2, {0, 9, 9}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcRig rig;
    rig.town.talk_frames = {9, 9, 9};
    rig.town.talk_table = 7;
    rig.town.talk_line = 5;
    rig.set_kind(1, packed_word(1, 0xFF, c.slot, c.flag));
    // The copy has to be taken before the load. It then yields the same next number as the rig's
    // generator, which predicts the pick, and an unchanged index proves that no number was drawn.
    Mt19937 peer = rig.rng;
    ASSERT_TRUE(rig.load(TablePlacement{1}));
    EXPECT_EQ(rig.town.talk_frames, c.slots);
    if (c.drawn) {
      EXPECT_EQ(rig.town.talk_table, peer.next_u32() & 3u);
      EXPECT_EQ(rig.town.talk_line, 0);
    } else {
      EXPECT_EQ(rig.town.talk_table, 7u);
      EXPECT_EQ(rig.town.talk_line, 5);
      EXPECT_EQ(rig.rng.index(), peer.index());
    }
  }
}

// The serial is 256 plus the number of characters loaded before, so the counter reads 3 after
// serials 256, 257 and 258.
TEST(WalkingPcs, SerialsCountFrom256AndEveryPcIsRegistered) {
  PcRig rig;
  rig.hits.selector_byte = 2;
  for (std::int32_t serial : {256, 257, 258}) {
    auto pc = rig.load(NoPlacement{});
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->body.id, serial);
    EXPECT_EQ(pc->body.class_bits, 8u);
    EXPECT_EQ(pc->body.mesh_mask, 0x40000001u);
    EXPECT_EQ(pc->body.registered, 1);
    EXPECT_EQ(pc->pose.clip, 2u);  // ANM_start, the list's third name
    EXPECT_EQ(pc->pose.speed, 256u);
  }
  EXPECT_EQ(rig.town.pc_counter, 3u);
  ASSERT_EQ(rig.hits.entries.size(), 3u);
  EXPECT_EQ(rig.hits.registrations().front(), (RecordingHitSet::Call{"add", 256, 0}));
  // The class bits follow the hit set's selector at the time of each load: 8 under selector 2, and
  // 2 once it is 0.
  rig.hits.selector_byte = 0;
  EXPECT_EQ(rig.load(NoPlacement{})->body.class_bits, 2u);
}

// A failed load must leave no trace: the counter stays 0, so no serial is used up, and nothing is
// registered with the hit set.
TEST(WalkingPcs, AFileWithoutAStartAnimationIsLeftOutUncounted) {
  struct Case {
    const char* name;
    QrsShare file;
    // Only the sign is looked at: below 0 the load has to fail, otherwise it has to succeed and
    // count once.
    std::int32_t anim;
  } cases[] = {
      {"no animations", testing::clip_model({}), -1},
      {"no file", nullptr, -1},
      // The first animation's id names itself in the fixture's name table.
      {"the first animation by its name", testing::clip_model({"ANM_zero", "ANM_other"}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcRig rig;
    rig.pc.file = c.file;
    auto pc = rig.load(NoPlacement{});
    if (c.anim < 0) {
      ASSERT_FALSE(pc);
      EXPECT_EQ(pc.error(), "a walking PC's file has animations");
      EXPECT_EQ(rig.town.pc_counter, 0u);
      EXPECT_TRUE(rig.hits.entries.empty());
    } else {
      ASSERT_TRUE(pc) << pc.error();
      EXPECT_EQ(rig.town.pc_counter, 1u);
    }
  }
}

TEST(WalkingPcs, CommandsApplyOnlyWithWhatTheyNeed) {
  const ps2f::Vec4 at = ppoint(100, 200, 3);
  const ps2f::Vec4 other = ppoint(100, 300, 0);
  struct Case {
    const char* name;
    ActorCommand command;
    bool with_point, with_other, applied;
    std::uint16_t motion;
    std::optional<ps2f::Vec4> target;
  } cases[] = {
      {"0 sets the motion", {0, {5, 0, 0, 0}}, false, false, true, 5, std::nullopt},
      {"1 targets tenths", {1, {1, -2, 3, 0}}, false, false, true, 0xFFFF, ppoint(10, -20, 30)},
      {"2 walks ahead", {2, {16384, 10, 0, 0}}, false, false, true, 0xFFFF, ppoint(200, 200, 3)},
      {"3 with a point", {3, {}}, true, false, true, 0xFFFF, ppoint(100, 300, 0)},
      {"3 without", {3, {}}, false, false, false, 0, std::nullopt},
      {"4 with another", {4, {0, 0, 0, 10}}, false, true, true, 0xFFFF, ppoint(100, 200, 0)},
      {"4 without", {4, {}}, false, false, false, 0, std::nullopt},
      {"5", {5, {1, 1, 1, 1}}, true, true, false, 0, std::nullopt},
      {"6", {6, {1, 1, 1, 1}}, true, true, false, 0, std::nullopt},
      {"9", {9, {1, 1, 1, 1}}, true, true, false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TownNpc pc;
    pc.position = at;
    const std::optional<ps2f::Vec4> point = c.with_point ? std::optional(other) : std::nullopt;
    const std::optional<ps2f::Vec4> whom = c.with_other ? std::optional(other) : std::nullopt;
    EXPECT_EQ(walking_pc_command(pc, c.command, point, whom), c.applied);
    // A refused command leaves the motion at 0, the value a new record starts with. Commands that
    // set a target store 0xFFFF.
    EXPECT_EQ(pc.command, c.motion);
    if (c.target) {
      EXPECT_NEAR(pfloat(pc.target.x), pfloat(c.target->x), 1e-3);
      EXPECT_NEAR(pfloat(pc.target.y), pfloat(c.target->y), 1e-3);
      EXPECT_EQ(pc.target.z, c.target->z);
    }
  }
}

// One record goes through all the calls, so each accepted command has to overwrite what the last
// one stored. Command 7 needs a nonzero second number, command 8 a nonzero third number and
// another character. A time of 1 is stored as 64, while 30 is kept as it is.
TEST(WalkingPcs, TurnCommandsStoreTheirTimes) {
  TownNpc pc;
  pc.position = ppoint(0, 0);
  EXPECT_FALSE(walking_pc_command(pc, {7, {100, 0, 0, 0}}, std::nullopt, std::nullopt));
  EXPECT_TRUE(walking_pc_command(pc, {7, {100, 1, 0, 0}}, std::nullopt, std::nullopt));
  EXPECT_EQ(pc.turn_value, 100);
  EXPECT_EQ(pc.turn_time, 64);
  EXPECT_TRUE(walking_pc_command(pc, {7, {-100, 30, 0, 0}}, std::nullopt, std::nullopt));
  // The turn is stored in 16 unsigned bits, so -100 becomes 65536 - 100 = 0xFF9C.
  EXPECT_EQ(pc.turn_value, 0xFF9C);
  EXPECT_EQ(pc.turn_time, 30);
  EXPECT_FALSE(walking_pc_command(pc, {8, {0, 0, 0, 0}}, std::nullopt, ppoint(10, 0)));
  EXPECT_FALSE(walking_pc_command(pc, {8, {0, 0, 1, 0}}, std::nullopt, std::nullopt));
  EXPECT_TRUE(walking_pc_command(pc, {8, {0, 0, 1, 0}}, std::nullopt, ppoint(10, 0)));
  // Facing +x is a quarter turn.
  EXPECT_NEAR(pc.turn_value, 16384, 1);
  EXPECT_EQ(pc.turn_time, 64);
}

TEST(WalkingPcs, AnimationsSwitchOnlyToNamesTheFileHas) {
  PcRig rig;
  // This becomes the fifth name, index 4: present in the town's list but absent from the file.
  rig.town.name_lists[0].push_back("ANM_missing");
  auto pc = rig.load(NoPlacement{});
  ASSERT_TRUE(pc);
  // Values other than the restart values make both outcomes visible: a refused switch keeps them,
  // and a real one clears them.
  pc->pose.time = 77;
  pc->pose.shown = 70;
  pc->pose.hidden = {1, 2};
  const TownNpc before = *pc;
  // Index 9 is past the five names, so it fails before any clip could be looked up in the file.
  set_walking_pc_anim(*pc, 9);
  set_walking_pc_anim(*pc, 4);
  set_walking_pc_anim(*pc, 1);  // ANM_b is not in the file
  EXPECT_EQ(pc->pose.clip, before.pose.clip);
  EXPECT_EQ(pc->pose.time, 77u);
  EXPECT_EQ(pc->pose.hidden.size(), 2u);
  // The pose restarts on the new clip: nothing hidden, both times 0.
  set_walking_pc_anim(*pc, 3);
  EXPECT_EQ(pc->pose.clip, 3u);
  EXPECT_EQ(pc->pose.time, 0u);
  EXPECT_EQ(pc->pose.shown, 0u);
  EXPECT_TRUE(pc->pose.hidden.empty());
}

}  // namespace
}  // namespace tovel::world
