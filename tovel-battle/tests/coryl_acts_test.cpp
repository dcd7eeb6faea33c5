/*
 * Plays the player's acts one frame per call of PadFight::acts() and checks the swings, skills,
 * fades and blows that come of them. Each test writes an order or a state straight into the
 * player's slot, runs frames, then reads the slot, the follow record, the recorded host calls and
 * the returned notes. These carry over from one frame to the next, so a table's cases each build a
 * fight of their own. Orders, clip events and AI records have to be in place before the frame that
 * is to see them.
 */
#include "tovel/battle/coryl_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <variant>
#include <vector>

#include "support/coryl_kit.h"
#include "support/float_bits.h"

namespace tovel::battle {
namespace coryl_acts_test {

using testkit::f32;
using testkit::PadFight;

// A plain attack ordered on the foe, as the flow leaves it.
void order_attack(PadFight& fight) {
  Chara& c = fight.player();
  // Skill 1 in mode 1 is an order still waiting; the frame that starts the swing moves the mode on
  // to 2.
  c.skill = 1;
  c.skill_mode = 1;
  c.target = PadFight::kFoe;
}

// The slot keeps the level as the raw bits of a float, so it is reinterpreted here and not
// converted.
float level(const PadFight& fight) { return std::bit_cast<float>(fight.scene.at(PadFight::kPlayer).down_level); }

TEST(CorylActs, TwoAttacksSwingFirstThenSecondAndTheChainIsForgottenAfter30Frames) {
  PadFight fight;
  order_attack(fight);
  fight.acts();
  EXPECT_EQ(fight.player().motion, 15);
  EXPECT_EQ(fight.player().motion_arg, 1);
  EXPECT_EQ(fight.player().skill_mode, 2);
  // The clip ends on the next advance: the swing stops and the stand follows.
  fight.host.ends = {2, 4};
  fight.acts();
  fight.acts();
  EXPECT_EQ(fight.player().motion, 0);
  EXPECT_EQ(fight.host.stops, 1u);
  // The chain's step, kept in motion_arg, was still 1 when this order came, so the second swing,
  // act 16, follows and the step becomes 2.
  order_attack(fight);
  fight.acts();
  EXPECT_EQ(fight.player().motion, 16);
  EXPECT_EQ(fight.player().motion_arg, 2);
  fight.acts();
  fight.acts();
  // A third attack within the 30 frames starts again with the first swing.
  order_attack(fight);
  fight.acts();
  EXPECT_EQ(fight.player().motion, 15);
  EXPECT_EQ(fight.player().motion_arg, 1);
  // After them the chain's step is 0.
  for (int frame = 0; frame < 40; ++frame) fight.acts();
  EXPECT_EQ(fight.player().motion_arg, 0);
  order_attack(fight);
  fight.acts();
  EXPECT_EQ(fight.player().motion, 15);
}

TEST(CorylActs, AnAttackWaitsWhileTheActIsAbove6) {
  PadFight fight;
  // Act 7 is the lowest that holds an order back and act 6 the highest that lets it through. The
  // order is given once and stays in mode 1, so the later frame starts it without a new one.
  fight.player().motion = fight.player().motion_sub = 7;
  order_attack(fight);
  fight.acts();
  EXPECT_EQ(fight.player().skill_mode, 1);
  EXPECT_EQ(fight.player().motion, 7);
  fight.player().motion = fight.player().motion_sub = 6;
  fight.acts();
  EXPECT_EQ(fight.player().motion, 15);
}

TEST(CorylActs, ASkillWithoutAMotionBitGivesAct24OnceAndKeepsWaiting) {
  PadFight fight;
  Chara& c = fight.player();
  c.skill = 200;
  c.skill_mode = 1;
  c.target = PadFight::kFoe;
  fight.acts();
  EXPECT_EQ(c.motion, 24);
  EXPECT_EQ(fight.host.clips.back(), "act24");
  // The act reads 24 after both frames either way; only an unchanged clip count shows that the
  // second frame did not start the clip again.
  const std::size_t clips = fight.host.clips.size();
  fight.acts();
  EXPECT_EQ(c.motion, 24);
  EXPECT_EQ(c.skill_mode, 1);
  EXPECT_EQ(fight.host.clips.size(), clips);
}

TEST(CorylActs, ASwingEndsIntoTheRunWhileMovingElseTheStand) {
  struct Case {
    std::uint32_t bits;
    std::int16_t act;
  } kCases[] = {{coryl::kMovingBit | coryl::kRunningBit, 5}, {0, 0}};
  for (const Case& k : kCases) {
    PadFight fight;
    order_attack(fight);
    fight.acts();
    // The stopped bit is cleared for the moving case and set again for the standing one, so he is
    // never both moving and stopped.
    fight.player().motion_flags = (fight.player().motion_flags & ~coryl::kStoppedBit) | k.bits;
    if (k.bits == 0) fight.player().motion_flags |= coryl::kStoppedBit;
    // Marks the swing's clip as finished by hand, so the next frame has to choose the act that
    // follows.
    fight.player().clip_ended = 1;
    fight.acts();
    EXPECT_EQ(fight.player().motion, k.act) << k.bits;
  }
}

TEST(CorylActs, After451IdleFramesTheReadyStandTurnsAway) {
  // The one scripted draw, 7, turns up as the idle count once he turns away: the count goes on
  // from a drawn value and not from 0.
  PadFight fight({7});
  fight.player().motion_flags |= coryl::kStoppedBit;
  // 450 frames leave him in act 0; the one after them changes it to act 1.
  for (int frame = 0; frame < 450; ++frame) fight.acts();
  EXPECT_EQ(fight.player().motion, 0);
  fight.acts();
  EXPECT_EQ(fight.player().motion, 1);
  EXPECT_EQ(fight.follow().idle_frames, 7);
}

TEST(CorylActs, DyingFadesOver50FramesToOut) {
  PadFight fight;
  Chara& c = fight.player();
  c.state = 3;
  c.motion = c.motion_sub = 10;
  fight.acts();
  EXPECT_FLOAT_EQ(level(fight), 1.0f);
  // Starts at 1 because one frame has already run. Frame n shows (51 - n) / 50, so the first gives
  // 1.0 and the fiftieth 1 / 50 = 0.02; the frame after that ends the fade with state 4.
  for (int frame = 1; frame < 50; ++frame) fight.acts();
  EXPECT_FLOAT_EQ(level(fight), 0.02f);
  EXPECT_EQ(c.state, 3);
  fight.acts();
  EXPECT_EQ(c.state, 4);
  EXPECT_EQ(c.motion, 2);
  EXPECT_EQ(c.down_level, 0u);
}

TEST(CorylActs, ComingBackIsInvisibleFor18FramesThenFadesIn60) {
  PadFight fight;
  Chara& c = fight.player();
  c.state = 5;
  c.motion_flags |= coryl::kStoppedBit;
  std::vector<float> levels;
  for (int frame = 0; frame < 79; ++frame) {
    fight.acts();
    // Entry i is the level after frame i + 1, so levels[17] belongs to the 18th frame, the last
    // invisible one.
    levels.push_back(level(fight));
  }
  EXPECT_EQ(levels[17], 0.0f);
  // The fade counts over all 78 frames, 18 hidden and 60 fading, so it does not begin near 0 but
  // jumps to 18 / 78, about 0.23.
  EXPECT_FLOAT_EQ(levels[18], 18.0f / 78.0f);
  EXPECT_FLOAT_EQ(levels[77], 77.0f / 78.0f);
  EXPECT_EQ(c.state, 0);
  EXPECT_FLOAT_EQ(levels[78], 1.0f);
  EXPECT_EQ(fight.host.kinds().back(), 39);
}

TEST(CorylActs, VanishingShowsHimFor21FramesFadesTo41AndEndsAt141) {
  PadFight fight;
  Chara& c = fight.player();
  c.motion = c.motion_sub = 12;
  // Starts the act's clock at 1, so the loop's clock and the act's run together and the level for
  // a clock is at index clock - 1.
  fight.follow().act_clock = 1;
  struct Case {
    int clock;
    // From 21 to 41 the level is (41 - clock) / 20: 1.0 at 21, 19 / 20 at 22 and 0 at 41. It then
    // stays at 0 until the act ends at 141.
    float level;
  } kCases[] = {{1, 1.0f}, {21, 1.0f}, {22, 19.0f / 20.0f}, {41, 0.0f}, {140, 0.0f}};
  std::vector<float> levels;
  for (int clock = 1; clock <= 141; ++clock) {
    fight.acts();
    levels.push_back(level(fight));
  }
  for (const Case& k : kCases) EXPECT_FLOAT_EQ(levels[static_cast<std::size_t>(k.clock - 1)], k.level) << k.clock;
  // The 141st frame clears up and marks the clip as ended; act 14 comes only with the next frame.
  EXPECT_EQ(c.up, 0);
  EXPECT_EQ(c.clip_ended, 1);
  fight.acts();
  EXPECT_EQ(c.motion, 14);
}

TEST(CorylActs, ThePlainAttacksTargetMustSuitTheSideConditions) {
  struct Case {
    // With neither timer running, a target flagged 0x20 suits him and one flagged 0x01 makes him
    // stop. With either or both running it turns round: 0x01 suits, and 0x20 or 0x100 stops him.
    std::int16_t cond_b, cond_c;
    std::uint32_t flags;
    bool stopped;
  } kCases[] = {
      {0, 0, 0x20, false},     {0, 0, 0x01, true},      {5, 0, 0x01, false}, {5, 0, 0x100, true},
      {0, 5, 0x01, false},     {0, 5, 0x20, true},      {5, 5, 0x01, false}, {5, 5, 0x20, true},
      {5, 5, 0x1000000, false},
  };
  for (const Case& k : kCases) {
    PadFight fight;
    fight.player().skill = 1;
    // Mode 2 means the attack is already under way, so the target is judged during the swing and
    // not only when it is ordered.
    fight.player().skill_mode = 2;
    fight.player().motion_arg = 3;
    fight.player().target = PadFight::kFoe;
    fight.player().cond_b_timer = k.cond_b;
    fight.player().cond_c_timer = k.cond_c;
    fight.scene.at(PadFight::kFoe).head().flags = k.flags;
    fight.acts();
    EXPECT_EQ(fight.host.stops != 0, k.stopped) << k.cond_b << " " << k.cond_c << " " << k.flags;
  }
}

// The player with an AI record of his own on the board, so the party hears him.
std::int16_t register_player(PadFight& fight) {
  fight.party_ai.member_ais[PadFight::kPlayer] = MemberAi{};
  return static_cast<std::int16_t>(fight.party_ai.add_member(PadFight::kPlayer));
}

std::int32_t hit_reports(const PadFight& fight) {
  // Needs register_player first: at() throws for a player who has no AI record.
  return fight.party_ai.member_ais.at(PadFight::kPlayer).inbox_count;
}

// A skill whose motion bit picks act 17, that helps the party and lights the weapon with
// the first element's glow.
constexpr std::int16_t kGlowSkill = 210;
void glow_skill(PadFight& fight) { fight.tables.skills[kGlowSkill].flags = 0x100 | 0x400 | 0x04 | 0x01; }

TEST(CorylActs, EachSwingAndEachSkillHeStartsIsReportedToTheParty) {
  struct Case {
    const char* name;
    std::int16_t skill;
    std::int16_t cond_b;
    std::uint8_t auto_drive;
    std::int32_t reports;
  } kCases[] = {
      {"a swing", 1, 0, 0, 1},
      {"a skill for the party", kGlowSkill, 0, 0, 1},
      {"a skill under the second condition", kGlowSkill, 5, 0, 0},
      {"a skill while the party AI drives him", kGlowSkill, 0, 1, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    PadFight fight;
    glow_skill(fight);
    register_player(fight);
    // Set after register_player, which puts a fresh MemberAi in place and would wipe the flag.
    fight.party_ai.member_ais[PadFight::kPlayer].auto_drive = k.auto_drive;
    Chara& c = fight.player();
    c.skill = k.skill;
    c.skill_mode = 1;
    c.target = PadFight::kFoe;
    c.cond_b_timer = k.cond_b;
    fight.acts();
    // Shows that the command did start, so the cases with 0 reports mean a start that was kept
    // quiet and not an order still waiting.
    EXPECT_NE(c.skill_mode & 2u, 0u) << "the command started";
    EXPECT_EQ(hit_reports(fight), k.reports);
  }
}

TEST(CorylActs, ASkillLightsItsWeaponGlowOnce) {
  PadFight fight;
  glow_skill(fight);
  Chara& c = fight.player();
  const auto glows = [&] {
    std::vector<PlayerNote> out;
    for (const PlayerNote& n : fight.host.notes)
      if (n.kind == coryl::kGlowNote) out.push_back(n);
    // Clearing the notes makes each call return only the glows sent since the last one.
    fight.host.notes.clear();
    return out;
  };
  const auto order = [&](std::int16_t skill) {
    c.skill = skill;
    c.skill_mode = 1;
    c.target = PadFight::kFoe;
    // Back to act 0, so that the second order starts from the same stand as the first and differs
    // only in the glow being lit.
    c.motion = c.motion_sub = 0;
    fight.acts();
  };
  order(kGlowSkill);
  const std::vector<PlayerNote> first = glows();
  ASSERT_EQ(first.size(), 1u);
  // The first element's effect, on the first weapon's single point.
  EXPECT_EQ(first[0].values, (std::array<std::uint32_t, 2>{40, 0 | 1u << 16}));
  // The view still holds effect 40 when the same skill is ordered again, and that second order
  // sends no glow note.
  EXPECT_EQ(fight.view.glow.effect, 40u);
  order(kGlowSkill);
  EXPECT_TRUE(glows().empty()) << "lit already";
}

TEST(CorylActs, TheHeldAttackSwingsAgainOnlyWithinReach) {
  struct Case {
    const char* name;
    float foe_y;
    std::int16_t act;
    std::int16_t chain;
    std::uint32_t stops;
  } kCases[] = {
      // 30 apart less both radii of 10: a gap of 10 against a reach of 50.
      {"within reach", 470, 15, 2, 0},
      {"out of reach", 300, 0, 0, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    PadFight fight;
    fight.tables.ai_params.assign(1, {});
    const std::uint32_t reach = f32(50);
    // The reach is stored as a float's four bytes at offset 12 of the AI row, hence the memcpy of
    // its bits.
    std::memcpy(fight.tables.ai_params[0].data() + 12, &reach, 4);
    register_player(fight);
    Chara& c = fight.player();
    c.skill = 1;
    c.skill_mode = 2;
    // The frame has to settle this step: within reach he swings again with act 15 and step 2,
    // otherwise he stops and the step falls to 0.
    c.motion_arg = 4;
    c.target = PadFight::kFoe;
    fight.scene.at(PadFight::kFoe).pos.y = f32(k.foe_y);
    // Moving pos alone would leave the centre at the old place. With y at 300 the foe is 200 away,
    // a gap of 180 once both radii are taken off, well past the reach of 50.
    fight.scene.at(PadFight::kFoe).center = fight.scene.at(PadFight::kFoe).pos;
    c.center = c.pos;
    fight.acts();
    EXPECT_EQ(c.motion, k.act);
    EXPECT_EQ(c.motion_arg, k.chain);
    EXPECT_EQ(fight.host.stops, k.stops);
  }
}

TEST(CorylActsDeathTest, TheHeldAttackWithoutAnAiRecordStops) {
  // The set-up of the held attack without register_player, so looking up his AI record ends the
  // program. EXPECT_DEATH runs the frame in a child process.
  PadFight fight;
  Chara& c = fight.player();
  c.skill = 1;
  c.skill_mode = 2;
  c.motion_arg = 4;
  c.target = PadFight::kFoe;
  EXPECT_DEATH(fight.acts(), "no entry found for key: the member's AI");
}

TEST(CorylActs, TheSwingsHitFrameLandsTheBlowOnHisTarget) {
  struct Case {
    const char* name;
    float foe_y;
    // The draws scripted for the fight: one for the blow that rolls and none for the miss, which
    // is settled by distance alone.
    std::vector<std::uint32_t> draws;
    bool missed;
  } kCases[] = {{"within 450", 400, {95}, false}, {"past 450", 0, {}, true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    PadFight fight(k.draws);
    order_attack(fight);
    // He stands at y 500, so y 400 puts the foe 100 away and y 0 puts it 500 away, past the limit
    // of 450.
    fight.scene.at(PadFight::kFoe).pos.y = f32(k.foe_y);
    fight.acts();
    // The swing's clip passes its hit frame on the next advance.
    fight.host.events = {{0x05, 0x80, 0, 0, 1, 0, 0, 0}};
    const Notes notes = fight.acts();
    // The frame may return other notes too, so the first Affect is searched for and not expected
    // at a fixed place.
    const auto blow = std::ranges::find_if(notes, [](const BattleNote& n) { return std::holds_alternative<note::Affect>(n); });
    ASSERT_NE(blow, notes.end());
    const note::Affect& a = std::get<note::Affect>(*blow);
    EXPECT_EQ(a.on, Who::chara(PadFight::kFoe));
    EXPECT_EQ(a.by, Who::chara(PadFight::kPlayer));
    // A miss is -1 at once; a blow in reach rolls (the kit checks its draw was taken).
    if (k.missed) {
      EXPECT_EQ(a.p.amount, -1);
    }
    // With the hit event gone the swing goes on, and the next frame must return no notes at all.
    fight.host.events.clear();
    EXPECT_TRUE(fight.acts().empty()) << "one blow per hit frame";
  }
}

}  // namespace coryl_acts_test
}  // namespace tovel::battle
