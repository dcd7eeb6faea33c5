// A foe's move through a made-up world, its clips and their events, and its attack's hit
// frame.
#include <bit>

#include <gtest/gtest.h>

#include "support/damage_kit.h"
#include "support/entry_kit.h"
#include "support/foe_kit.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/tables.h"

namespace tovel::battle {
namespace enemy_move_test {

// Positions, speeds and scales are stored as the bit patterns of floats, so the tests convert on
// the way in and back again before comparing by size.
constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
float as_float(std::uint32_t b) { return std::bit_cast<float>(b); }

using testkit::FoeFight;
using Kinds = std::vector<std::uint16_t>;

TEST(FoeMove, TheAngleStep) {
  // The difference is taken in whole units of the 16-bit angle.
  struct Case {
    const char* name;
    std::int32_t to;
    std::int32_t divisor;
    // The divisor the expected step is worked out with; 0 marks the case where the cap applies
    // instead.
    std::int32_t sixteenths;
  } kCases[] = {
      {"a quarter turn over 32", 16384, 32, 32},
      {"a quarter turn over 128", 16384, 128, 128},
      {"capped at 0x6000", 30000, 1, 0},
      {"no divisor takes sixteen times the whole", 50, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The expected difference makes the same trip through radians and back, so a unit lost in
    // conversion does not fail the case.
    const std::int32_t d = radians_to_angle(angle_to_radians(c.to)) - radians_to_angle(0);
    // A step is sixteen times the difference over the divisor: 16 * 16384 / 32 = 8192, and over
    // 128 it is 2048. For 30000 over 1 the result would be 480000, far past the cap of 24576.
    const std::int32_t units = c.sixteenths == 0 ? 0x6000 : 16 * d / c.sixteenths;
    EXPECT_EQ(enemy_motion::angle_step(0, angle_to_radians(c.to), c.divisor), angle_to_radians(units));
  }
  EXPECT_EQ(enemy_motion::angle_step(0, angle_to_radians(-16384), 128), angle_to_radians(-2048));
  // 16 * 2 / 128 comes to 0 in whole units, yet a step of 1 is expected, so a small difference
  // still closes.
  EXPECT_EQ(enemy_motion::angle_step(0, angle_to_radians(2), 128), angle_to_radians(1));
}

TEST(FoeMove, AFreeFoeWalksAlongItsCourseOnTheGround) {
  FoeFight fight;
  const Slot foe = fight.add_foe(1, 0, 0);
  EnemyState& s = fight.states[foe];
  s.speed = f(10.0f);
  s.course = 0;
  // Starts the foe above the ground, so that the z of 0 below shows the move setting it down.
  fight.scene.at(foe).pos.z = f(40.0f);
  enemy_motion::move(fight.cx, foe);
  const Chara& c = fight.scene.at(foe);
  EXPECT_EQ(c.pos.x, 0u);
  // Course 0 points along negative y, so a speed of 10 moves the foe from 0 to -10.
  EXPECT_EQ(as_float(c.pos.y), -10.0f);
  EXPECT_EQ(c.pos.z, 0u);
  EXPECT_EQ(s.blocked_frames, 0);
  EXPECT_EQ(s.probe.radius, f(100.0f));
  EXPECT_EQ(s.probe.half_height, f(100.0f));
  EXPECT_EQ(s.probe.target, c.pos);
  // A ray that hits keeps the foe where it stood.
  fight.world.ray = f(5.0f);
  const ps2f::Vec4 before = c.pos;
  enemy_motion::move(fight.cx, foe);
  EXPECT_EQ(c.pos, before);
}

TEST(FoeMove, AFastFoeProbesFurtherButNeverPast600) {
  struct Case {
    // At speed 45 a radius of 100 widens to 210, while 400 would go further and is held at 600. At
    // 30 and 20 the radius is used as it stands.
    float speed, radius;
    float probe;
  } kCases[] = {{45, 400, 600}, {45, 100, 210}, {30, 400, 400}, {20, 100, 100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.speed);
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    fight.states[foe].speed = f(c.speed);
    fight.states[foe].probe.radius = f(c.radius);
    enemy_motion::move(fight.cx, foe);
    ASSERT_FALSE(fight.world.probe_radii.empty());
    // A move can probe more than once, so the first radius is the one checked.
    EXPECT_FLOAT_EQ(as_float(fight.world.probe_radii[0]), c.probe);
  }
}

TEST(FoeMove, ADeflectedFoeTurnsHarderWhenFast) {
  // One contact pushing it east: the course turns toward the pushed target, by the
  // divisor 32 at speed 45 and 128 at speed 20.
  auto turned = [](float speed) {
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    EnemyState& s = fight.states[foe];
    s.speed = f(speed);
    s.top_speed = f(speed);
    s.course = 0;
    // The push is as long as the step itself, so the foe is turned aside by the same angle at both
    // speeds, and the divisor is what sets the two results apart.
    fight.world.script = {{1, {f(speed), 0, 0, 0}}};
    enemy_motion::move(fight.cx, foe);
    EXPECT_EQ(s.blocked_frames, 1);
    // A move that meets a contact probes a second time.
    EXPECT_EQ(fight.world.probe_radii.size(), 2u);
    return radians_to_angle(s.course);
  };
  const std::int32_t fast = turned(45), slow = turned(20);
  EXPECT_GT(fast, 0);
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, slow);
}

TEST(FoeMove, ABlockedFoeSlowsTowardFourFifthsAndOneFreeFrameStartsItsReturn) {
  FoeFight fight;
  fight.frame.show_conditions = 0;
  const Slot foe = fight.add_foe(1, 0, 0);
  EnemyState& s = fight.states[foe];
  s.state = 3;
  s.timer = 1;
  s.has_target = 1;
  s.speed = f(10.0f);
  // Unlike script, this contact answers on every frame until it is cleared below.
  fight.world.always = {1, {f(-3.0f), 0, 0, 0}};
  std::uint32_t scale = s.speed_scale, top = f(10.0f);
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    enemy_motion::step(fight.cx, foe);
    EXPECT_LT(as_float(s.speed_scale), as_float(scale));
    EXPECT_GT(as_float(s.speed_scale), 0.8f);
    // The scale closes in on 0.8 without reaching it, which is why every frame can still be lower
    // than the last.
    if (frame > 0) {
      // The test sets the speed but not the top speed, so the first frame only records a value for
      // later frames to be compared with.
      EXPECT_LT(as_float(s.top_speed), as_float(top));
    }
    scale = s.speed_scale;
    top = s.top_speed;
  }
  EXPECT_EQ(s.blocked_frames, 6);
  // With nothing in the way, the count of blocked frames drops from 6 to 0 at once, while the
  // scale starts to climb from where it was.
  fight.world.always = {};
  enemy_motion::step(fight.cx, foe);
  EXPECT_GT(as_float(s.speed_scale), as_float(scale));
  EXPECT_EQ(s.blocked_frames, 0);
}

TEST(FoeClips, AChangedClipIsSetByNameOnItsLayers) {
  struct Case {
    const char* name;
    std::uint32_t set;
    std::uint16_t clip;
    std::uint8_t dual;
    // The clips the world should be told to set, in order: true stands for the second layer, and
    // the text is the clip's name.
    std::vector<std::pair<bool, std::string>> named;
  } kCases[] = {
      {"one layer", 1, 7, 0, {{false, "clip07_a"}}},
      {"the second layer's eighth byte", 1, 7, 1, {{false, "clip07_a"}, {true, "clip07_x"}}},
      {"a short name unchanged on the second layer", 2, 7, 1, {{false, "c7"}, {true, "c7"}}},
      {"no list", 0, 7, 0, {{false, ""}}},
      {"a list past the table", 3, 7, 0, {{false, ""}}},
      {"a clip past the list", 1, 13, 0, {{false, ""}}},
      {"a clip number with bit 15", 1, 0x8001, 0, {{false, ""}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    EnemyState& s = fight.states[foe];
    s.clip_set = c.set;
    s.clip_no = c.clip;
    // Differs from every clip number in the table, so each case counts as a change.
    s.clip_shown = 6;
    s.dual_clip = c.dual;
    enemy_motion::play_clips(fight.cx, foe, 0);
    EXPECT_EQ(fight.world.clips_set, c.named);
    // The number is recorded even when no name was found, so a missing clip is asked for once and
    // not on every frame.
    EXPECT_EQ(s.clip_shown, c.clip);
    // Once shown it is not set again.
    fight.world.clips_set.clear();
    enemy_motion::play_clips(fight.cx, foe, 0);
    EXPECT_TRUE(fight.world.clips_set.empty());
  }
}

TEST(FoeClips, TheClipsSpeed) {
  struct Case {
    const char* name;
    float factor;
    std::uint8_t mode;
    float speed, top, mood;
    std::uint16_t body, state;
    std::uint32_t gap;
    // In units where 256 is normal speed. Following the walk, 1.5 * 5 / 10 = 0.75 gives 192. The
    // pace cases fit a straight line from 768 at a gap of 0 to 256 at 400, with 200 giving 512 and
    // values outside that range held to its ends.
    std::uint32_t clip_speed;
  } kCases[] = {
      {"a factor of 1.0 plays at normal speed", 1.0f, 1, 5, 10, 0, 0, 0, 0, 256},
      {"following the walk", 1.5f, 1, 5, 10, 0, 0, 1, 0, 192},
      {"standing still is raised to 64", 1.5f, 1, 0, 10, 0, 0, 1, 0, 64},
      {"the pace value", 1.5f, 2, 0, 10, 0, 0, 2, f(200.0f), 512},
      {"a pace value past 400", 1.5f, 2, 0, 10, 0, 0, 2, f(900.0f), 256},
      {"a negative pace value", 1.5f, 2, 0, 10, 0, 0, 2, f(-9.0f), 768},
      {"the mood of a foe in play", 1.5f, 0, 0, 10, 0.5f, 0, 0, 0, 384},
      {"the mood of an attacking foe", 1.5f, 0, 0, 10, 0.5f, 0, 6, 0, 256},
      {"the mood of a foe walking in", 1.5f, 0, 0, 10, 0.5f, 1, 0, 0, 256},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    fight.paces[1].clip_speed = f(c.factor);
    EnemyState& s = fight.states[foe];
    s.clip_speed_mode = c.mode;
    s.speed = f(c.speed);
    s.top_speed = f(c.top);
    s.approach = f(c.mood);
    // Two different states are in play: this one belongs to the foe's behaviour, where 6 is the
    // attacking case, and the one on the scene's body is 1 while it walks in. Either of them keeps
    // the mood from changing the speed.
    s.state = c.state;
    fight.scene.at(foe).state = c.body;
    fight.ai.gap = c.gap;
    enemy_motion::play_clips(fight.cx, foe, 0);
    ASSERT_EQ(fight.world.clip_speeds.size(), 1u);
    EXPECT_EQ(fight.world.clip_speeds[0], c.clip_speed);
  }
}

TEST(FoeClips, TheClipsEventsOfAFrame) {
  struct Case {
    const char* name;
    std::uint32_t kind, value;
    // Picks the second word of a cue: set 1 gives 101, while -1 and 3 lie outside the sets and
    // give 0. The cue is sent all the same.
    std::int32_t cue_set;
    std::uint32_t launch_tag;
    bool visible;
    std::vector<std::string> sent;
  } kCases[] = {
      {"a cue by its set", 1, 4, 1, 2, true, {"kind=11 words=4,101,0,0,0,0 real=0x0"}},
      {"a cue of no set", 2, 4, -1, 2, true, {"kind=11 words=4,0,0,0,0,0 real=0x0"}},
      {"a cue past the sets", 2, 4, 3, 2, true, {"kind=11 words=4,0,0,0,0,0 real=0x0"}},
      {"a ground cue in view", 0x8002, 2, 0, 2, true, {"kind=12 words=2,0,0,0,0,0 real=0x0"}},
      {"a ground cue out of view", 0x8002, 2, 0, 2, false, {}},
      {"a ground cue of value 3", 0x8002, 3, 0, 2, true, {}},
      {"a launch", 0x8003, 0, 0, 1, true, {"kind=10 words=1,7,8,0,0,0 real=0x0"}},
      {"no launch", 0x8003, 0, 0, 2, true, {}},
      {"another kind", 0x8004, 0, 0, 2, true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    fight.states[foe].cue_set = c.cue_set;
    fight.world.visible = c.visible;
    // Frame 1 is the one the first call to play_clips reaches.
    fight.world.events[1] = {{c.kind, c.value}};
    // The AI is asked when a launch event comes up. Tag 1 sends the launch with 7 and 8 as its
    // words, and tag 2 sends nothing.
    fight.ai.launch = {c.launch_tag, 7, 8};
    // Race 22 is the value for no race, so nothing is added to the events under test.
    enemy_motion::play_clips(fight.cx, foe, 22);
    std::vector<std::string> sent;
    for (const FoeEvent& e : fight.sent) sent.push_back(testkit::describe(e));
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(FoeClips, WhatARaceAddsAfterAClipEvent) {
  struct Case {
    const char* name;
    std::int32_t race;
    std::int16_t mode;
    std::uint16_t clip_frame;
    Kinds kinds;
  } kCases[] = {
      {"a trail at a cue", 0, 0, 0, {11, 13, 15}},
      {"race 2 draws no trail at a cue", 1, 0, 0, {11, 13}},
      {"race e's early dust", 8, 3, 10, {11, 13, 21, 21}},
      {"no race adds nothing", 22, 0, 0, {11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeFight fight;
    const Slot foe = fight.add_foe(1, 0, 0);
    EnemyState& s = fight.states[foe];
    // The element, trail and skill flags are the same for all cases, so the differences in what is
    // sent come from race, mode and frame.
    s.element_fx = 1;
    s.trail = FoeTrail{"gWpInfo", {}, 3};
    s.action_kind_copy = c.mode;
    s.clip_no = 7;
    // Matches clip_no, so play_clips does not set the clip anew after the frames have been counted
    // off below.
    s.clip_shown = 7;
    s.action = {SkillRef::kTable, 0, 2};
    fight.tables.skills[2].flags = 0x30;
    // Placed one frame ahead, because play_clips advances the pose once more itself: after 10
    // advances, the event on frame 11 is the one met.
    fight.world.events[static_cast<std::uint16_t>(c.clip_frame + 1)] = {{1, 0}};
    fight.world.set_member_object(foe, false, {});
    for (int i = 0; i < c.clip_frame; ++i) fight.world.advance_member_pose(foe, false, 256);
    enemy_motion::play_clips(fight.cx, foe, c.race);
    EXPECT_EQ(fight.take_kinds(), c.kinds);
  }
}

// The player at slot 0 and two more members, the foe far off; the attack a skill row.
struct Strike {
  FoeFight fight;
  // Every roll lands.
  struct SureRand final : Rand {
    // A constant roll also makes separate strikes comparable, so a difference in HP lost comes
    // from the setup and not from chance.
    std::uint32_t next_u32() override { return 99; }
  } rand;
  Slot foe = 0;

  explicit Strike(std::uint32_t flags, float range = 300) {
    fight.cx.rand = &rand;
    foe = fight.add_foe(1, 0, 0);
    Chara body = testkit::foe_fighter(0x20);
    body.pos = body.center = testkit::point(2000, 2000);
    // Replaces the body add_foe made while keeping the foe's entry in states.
    fight.scene.at(foe) = std::move(body);
    fight.tables.skills[1] = testkit::skill_row({.flags = 0x01 | flags, .range = f(range)});
    fight.scene.at(0) = testkit::member_fighter(0x02, 0);
    // The first member stands near the player, within the default range of 300. The second is 100
    // from the foe and far from the player, so each centre of the area reaches a different member.
    for (float x : {150.0f, 1900.0f}) {
      Chara c = testkit::member_fighter(0x02, 1);
      c.pos = c.center = testkit::point(x, x == 150.0f ? 0.0f : 2000.0f);
      fight.scene.push(std::move(c), 0);
    }
    // The two pushed members made the scene longer, and states has to keep one entry per slot.
    fight.states.resize(fight.scene.slot_count());
    // The members react to hits as placed members do.
    for (Slot s = 0; s < fight.scene.slot_count(); ++s) {
      fight.scene.at(s).hp = fight.scene.at(s).max_hp = 999;
      if (s != foe) fight.scene.at(s).reaction = kMemberReaction;
    }
  }
  // The HP each slot lost to the hit.
  std::vector<std::int32_t> hit(Slot target) {
    enemy_motion::strike(fight.cx, foe, FoeStrike{target, (std::uint64_t{1} << 32) | 1u, 0});
    std::vector<std::int32_t> lost;
    for (Slot s = 0; s < fight.scene.slot_count(); ++s) {
      if (s != foe) lost.push_back(999 - fight.scene.at(s).hp);
    }
    return lost;
  }
};

TEST(FoeStrike, AnAreaHitsTheTargetsSideAroundTheTargetOrTheAttacker) {
  const std::vector<std::int32_t> plain = Strike(0).hit(0);
  ASSERT_GT(plain[0], 0);
  EXPECT_GT(plain[1], 0);
  EXPECT_EQ(plain[2], 0);  // far from the target
  // Bit 15 halves every slot but the target.
  const std::vector<std::int32_t> halved = Strike(0x8000).hit(0);
  EXPECT_EQ(halved[0], plain[0]);
  EXPECT_LT(halved[1], plain[1]);
  EXPECT_GT(halved[1], 0);
  // Bit 13 centres the area on the attacker: only the member beside it is hit.
  const std::vector<std::int32_t> centred = Strike(0x2000).hit(0);
  // Even the target is spared, since it lies far more than 300 from the attacker.
  EXPECT_EQ(centred[0], 0);
  EXPECT_EQ(centred[1], 0);
  EXPECT_GT(centred[2], 0);
  // No range: the target alone.
  const std::vector<std::int32_t> single = Strike(0, 0).hit(0);
  EXPECT_GT(single[0], 0);
  EXPECT_EQ(single[1], 0);
}

TEST(FoeStrike, AnAreaAimedAtThePlayerReachesHimThoughHisSideIsHisOwnBitAlone) {
  // The player carries the player character's bit and no member's; the members beside him
  // keep theirs (0x02 here), which his bit does not share.
  Strike s(0);
  // Clears the low three bits and sets 0x01, leaving the other flags alone. 0x01 and 0x02 share no
  // bit, so the members do not count as being on the target's side.
  s.fight.scene.at(0).head().flags = (s.fight.scene.at(0).head().flags & ~7u) | 0x01;
  const std::vector<std::int32_t> lost = s.hit(0);
  EXPECT_GT(lost[0], 0);
  // This is the telling check: the member is within range and is spared for his side alone,
  // whereas the last one is out of range anyway.
  EXPECT_EQ(lost[1], 0);
  EXPECT_EQ(lost[2], 0);
  // Aimed at the member beside him, the area passes the player by.
  Strike beside(0);
  beside.fight.scene.at(0).head().flags = (beside.fight.scene.at(0).head().flags & ~7u) | 0x01;
  // The argument is a slot, not an index into the losses: slot 2 is the member beside the player
  // and appears as around[1].
  const std::vector<std::int32_t> around = beside.hit(2);
  EXPECT_EQ(around[0], 0);
  EXPECT_GT(around[1], 0);
}

TEST(FoeStrike, SlotsNotStandingAreNeverHit) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    // 0 is standing and 1 is not. The state of the target matters most on volume 0, where it calls
    // off the whole hit; on volume 1 it only spares the target.
    std::uint16_t target_state, beside_state;
    bool target_hit, beside_hit;
  } kCases[] = {
      {"the first volume: a target not standing stops the hit", 0, 1, 0, false, false},
      {"later volumes: the rest of the area is hit", 1, 1, 0, false, true},
      {"the first volume: a slot beside not standing is passed over", 0, 0, 1, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Strike s(0);
    s.fight.tables.volume = c.volume;
    s.fight.scene.at(0).state = c.target_state;
    // Slot 2 is the member beside the target, read back below as lost[1].
    s.fight.scene.at(2).state = c.beside_state;
    const std::vector<std::int32_t> lost = s.hit(0);
    EXPECT_EQ(lost[0] > 0, c.target_hit);
    EXPECT_EQ(lost[1] > 0, c.beside_hit);
  }
}

}  // namespace enemy_move_test
}  // namespace tovel::battle
