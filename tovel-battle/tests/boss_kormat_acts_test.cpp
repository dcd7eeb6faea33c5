// Kormat's act machine as timetables: the frames on which each attack pushes its commands,
// strikes and ends, his moves' lengths and headings, the form change, and the three ends
// that would otherwise hold him for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::pt;
using testkit::SoloFight;
using T = SoloFight::Timetable;
constexpr std::uint32_t kActsHalfPi = 0x3FC90FDBu;

Combat acts_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> magic = {240, 268}) {
  Combat c;
  c.kormat_normal = std::move(normal);
  c.kormat_super = {2, 10, -1};
  c.kormat_epitaph = {2, 10, -1};
  c.kormat_skills = {270, 271, 272};
  c.kormat_magic_skills = std::move(magic);
  for (int i = 0; i < 27; ++i) c.kormat_anims.emplace_back("ANM_ex7x_" + std::to_string(i));
  return c;
}

// Blows of the wave and ring skills reach every member.
void acts_blows_reach_all(SoloFight& f) {
  const std::uint32_t everyone = 0xBF800000u;
  for (const std::size_t skill : {23u, 25u}) std::memcpy(f.tables.skills[skill].block.data() + 4, &everyone, 4);
}

// The frames (from the first) on which a blow reached the party, until the act leaves.
std::vector<std::uint32_t> acts_blow_frames(SoloFight& f, std::int16_t act, std::uint32_t frames) {
  std::vector<std::uint32_t> out;
  f.take();
  for (std::uint32_t n = 1; n <= frames && f.part().act == act; ++n) {
    f.frame();
    if (!f.ctx.notes.empty()) out.push_back(n);
    f.take();
  }
  return out;
}

// The frame (from the first) on which the part left the act; 0 within the frames.
std::uint32_t acts_left_at(SoloFight& f, std::int16_t act, std::uint32_t frames) {
  for (std::uint32_t n = 1; n <= frames; ++n) {
    f.frame();
    f.take();
    if (f.part().act != act) return n;
  }
  return 0;
}

TEST(KormatActs, AttacksPushTheirCommandsOnTheirFrames) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::uint32_t frames;
    std::initializer_list<std::size_t> kinds;
    T expected;
  };
  const Case kCases[] = {
      // The clip stands at n - 1 on frame n: the cues at clip frames 6 and 35, the wave
      // object at 40.
      {"the wave", {1, 2, 500, -1}, 60, {3, 7}, {{7, 3}, {36, 3}, {41, 7}}},
      // Command 41 opens, command 27 at counter 60, the skill eight frames on, the tint
      // off 50 frames after it and the close 15 after that.
      {"the chant", {10, 0, 2, 500, -1}, 140, {41, 4, 27, 16, 14, 11},
       {{1, 41}, {32, 4}, {62, 27}, {70, 16}, {121, 14}, {137, 11}}},
      {"the spell of 268", {19, 2, 500, -1}, 230, {41, 4, 16, 47, 14, 11},
       {{1, 41}, {31, 4}, {76, 16}, {177, 47}, {197, 47}, {197, 14}, {213, 11}}},
      {"the spell of 240", {19, 2, 500, -1}, 350, {16, 47, 14, 11},
       {{76, 16}, {177, 47}, {197, 47}, {217, 47}, {237, 47}, {317, 14}, {333, 11}}},
      {"the seal", {15, 2, 500, -1}, 100, {10, 11, 13, 14}, {{1, 11}, {1, 13}, {31, 10}, {32, 14}, {92, 11}}},
      {"the curse", {20, 2, 500, -1}, 60, {10, 11}, {{1, 11}, {47, 10}, {48, 11}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool short_spell = std::string(c.name) == "the spell of 268";
    SoloFight f(6, acts_lists(c.codes, short_spell ? std::vector<std::int32_t>{240, 268} : std::vector<std::int32_t>{268, 240}), 120);
    f.part().view.camera_state = 0;
    EXPECT_EQ(f.timetable(c.frames, c.kinds), c.expected);
  }
}

TEST(KormatActs, TheSpellShakesOnlyWithACamera) {
  for (const std::uint8_t camera : {std::uint8_t{0}, kNoCamera}) {
    SCOPED_TRACE(static_cast<int>(camera));
    SoloFight f(6, acts_lists({19, 2, 500, -1}, {268, 240}), 120);
    f.part().view.camera_state = camera;
    const T table = f.timetable(300, {47});
    EXPECT_EQ(table.size(), camera == kNoCamera ? 0u : 4u);
  }
}

TEST(KormatActs, TheWavesStrikeOnceOnTheirCountedFrame) {
  struct Case {
    const char* name;
    bool second_phase;
    std::uint32_t blow;
  };
  // Act 4 counts from clip frame 40 and strikes on the sixteenth frame counted; act 13
  // counts from its step's first frame and strikes at counter 44.
  const Case kCases[] = {{"act 4", false, 41 + 15}, {"act 13", true, 2 + 44}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, acts_lists({2, 500, -1}), 120);
    acts_blows_reach_all(f);
    f.part().second_phase = c.second_phase ? 1 : 0;
    const std::int32_t wave[] = {1, -1};
    (void)kormat::pattern_step(f.kormat(), f.part(), f.ctx, wave, 0);
    EXPECT_EQ(acts_blow_frames(f, c.second_phase ? 13 : 4, 200), std::vector<std::uint32_t>{c.blow});
  }
}

TEST(KormatActs, TheSecondWaveEndsOnlyOnceBothClipsHaveEnded) {
  struct Case {
    const char* name;
    std::int32_t wave_frames, clip_frames;
    std::uint32_t left;
  };
    // The layer runs at twice the speed from counter 29 on.
  const Case kCases[] = {{"the wave ends last", 150, 80, 31 + 75 - 1}, {"the clip ends last", 60, 150, 150}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, acts_lists({2, 500, -1}), c.clip_frames);
    f.ctx.anim_lookup = [&c](std::string_view name) {
      return AnimInfo{name == "ANM_xx11wave" ? c.wave_frames : c.clip_frames, 0};
    };
    f.part().second_phase = 1;
    const std::int32_t wave[] = {1, -1};
    (void)kormat::pattern_step(f.kormat(), f.part(), f.ctx, wave, 0);
    f.take();
    EXPECT_EQ(acts_left_at(f, 13, 400), c.left);
  }
}

TEST(KormatActs, TheCirclingWalkGoesAQuarterTurnOffForThreeHundredFrames) {
  struct Case {
    const char* name;
    float target_y;
    bool plus;
  };
  // The aim point up the field; the target beyond him, or on the aim point's side.
  const Case kCases[] = {{"the target away from the aim point", -2000.0f, true},
                         {"the target toward it", 1500.0f, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, acts_lists({3, 2, 500, -1}));
    for (std::size_t i = 1; i < 3; ++i) f.member(i).state = 2;
    f.member(0).pos = f.member(0).center = pt(100.0f, c.target_y);
    f.part().aim_point = f.part().aim_image = pt(0.0f, 2000.0f);
    f.frames(33);
    ASSERT_EQ(f.part().act, 16);
    // Counter 32 chose the heading anew from the headings of that frame.
    const std::uint32_t th = f.part().target_heading, ah = f.part().aim_heading;
    const bool wide = ps2f::le(kActsHalfPi, ps2f::abs(ps2f::sub(th, ah)));
    EXPECT_EQ(wide, c.plus);
    std::uint32_t w = wide ? ps2f::add(th, kActsHalfPi) : ps2f::sub(th, kActsHalfPi);
    if (ps2f::lt(w, 0xC0490FDBu)) w = ps2f::add(w, 0x40C90FDBu);
    EXPECT_EQ(f.part().move_extra.z, w);
    EXPECT_EQ(acts_left_at(f, 16, 400), 300u + 1u - 33u);
  }
}

TEST(KormatActs, TheSideStepAndTheRoamCountTheirDrawsDownAndHandBackToTheIdleAct) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::vector<std::uint32_t> draws;
    std::uint32_t left;
    std::uint32_t resumed;
  };
  // 61 to 119 frames and 31 to 89, each counted down to 0 and then one frame more. The
  // side step leaves a 30-frame wait, which the idle act holds for 31 frames; the roam
  // leaves the wait as it was.
  const Case kCases[] = {
      {"the side step, r mod 30 = -29", 17, {static_cast<std::uint32_t>(-29)}, 1 + 61 + 1, 1 + 31 + 1},
      {"the side step, r mod 30 = 29", 17, {29}, 1 + 119 + 1, 1 + 31 + 1},
      {"the roam, r' mod 30 = -29", 20, {0, static_cast<std::uint32_t>(-59)}, 1 + 31 + 1, 1 + 1},
      {"the roam, r' mod 30 = 29", 20, {0, 59}, 1 + 89 + 1, 1 + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, acts_lists({14, -1}));
    testkit::ScriptedRand scripted(c.draws);
    f.ctx.rand = &scripted;
    f.part().set_act(f.ctx, c.act, 3, true);
    EXPECT_EQ(acts_left_at(f, c.act, 200), c.left);
    EXPECT_EQ(scripted.left(), 0u);
    f.ctx.rand = &f.rand;
    // Act 15 hands over to the idle act at once, free of the lock, and the idle act
    // resumes the pattern with the beam.
    EXPECT_EQ(f.part().act, 15);
    EXPECT_EQ(acts_left_at(f, 15, 5), 1u);
    EXPECT_EQ(f.part().act, 0);
    EXPECT_EQ(f.part().act_lock, 0);
    EXPECT_EQ(1 + acts_left_at(f, 0, 40), c.resumed);
    EXPECT_EQ(f.part().act, 3);
  }
}

TEST(KormatActs, TheRoamOutOfTheArenaEndsAtOnce) {
  SoloFight f(6, acts_lists({2, 500, -1}));
  f.boss().pos = f.boss().center = pt(2600.0f, 0.0f);
  f.part().set_act(f.ctx, 20, 3, true);
  EXPECT_EQ(acts_left_at(f, 20, 10), 1u);
  EXPECT_EQ(f.part().act, 15);
  EXPECT_EQ(f.part().wait, 30);
}

TEST(KormatActs, TheFormChangeTogglesHisFormAndADrainedOneReturnsToTheFirst) {
  struct Case {
    std::uint32_t from, to;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}}) {
    SCOPED_TRACE(c.from);
    SoloFight f(6, acts_lists({17, 2, 500, -1}), 200);
    f.kormat().form = c.from;
    ASSERT_EQ(f.part().act, 21);
    std::uint32_t glow_peak = 0;
    std::size_t placements = 0;
    for (std::uint32_t n = 0; n < 600 && f.part().act == 21; ++n) {
      f.frame();
      glow_peak = std::max(glow_peak, f.kormat().glow);
      for (const BattleCommand& command : f.ctx.commands) {
        const auto* e = std::get_if<cmd::EffectStart>(&command);
        if (e != nullptr && e->kind() == 10 && e->request[8] == 0) ++placements;
      }
      f.take();
    }
    EXPECT_EQ(f.part().act, 0);
    EXPECT_EQ(f.kormat().form, c.to);
    EXPECT_EQ(placements, 3u);
    EXPECT_EQ(glow_peak, std::bit_cast<std::uint32_t>(70.0f));
    EXPECT_EQ(f.kormat().glow, 0u);
    EXPECT_EQ(f.part().defeated, 0);
  }
}

TEST(KormatActs, TheChargeEndsAtCounterOneHundredAndTwentyOneEvenFarFromItsGoal) {
  SoloFight f(6, acts_lists({2, 500, -1}));
  f.part().move_destination = pt(0.0f, 1.0e6f);
  f.part().set_act(f.ctx, 7, 3, true);
  // The first frame starts it; counters 0 to 120 fly; 121 ends the flight and the next
  // frame the act.
  EXPECT_EQ(acts_left_at(f, 7, 200), 1 + 121 + 1 + 1);
}

TEST(KormatActs, TheRingHitsThePartyOnceItIsGoneAndAFullPoolEndsTheActAtOnce) {
  struct Case {
    const char* name;
    bool full;
  };
  for (const Case c : {Case{"a ring", false}, Case{"a full pool", true}}) {
    SCOPED_TRACE(c.name);
    SoloFight f(6, acts_lists({2, 500, -1}));
    acts_blows_reach_all(f);
    f.part().view.camera_state = 0;
    if (c.full) {
      while (f.part().pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    f.part().set_act(f.ctx, 6, 3, true);
    const std::vector<std::uint32_t> blows = acts_blow_frames(f, 6, 800);
    EXPECT_NE(f.part().act, 6);
    EXPECT_EQ(f.part().defeated, 0);
    // The view the ring took is given back.
    EXPECT_NE(f.part().view.mode, 5);
    if (c.full) {
      EXPECT_TRUE(blows.empty());
      EXPECT_EQ(f.kormat().ring.index, -1);
    } else {
      ASSERT_EQ(blows.size(), 1u);
      EXPECT_GT(blows[0], 100u);
    }
  }
}

TEST(KormatActs, TheBeamWithoutATargetAtItsSpawnGoesOnAsWithAFullPool) {
  SoloFight f(6, acts_lists({14, 2, 500, -1}));
  for (std::uint32_t n = 0; n < 20; ++n) f.frame();
  f.boss().target.reset();
  EXPECT_EQ(acts_left_at(f, 3, 40), 12u);
  EXPECT_EQ(f.part().wait, 500);
}

TEST(KormatActsDeath, TheWavesNeedTheirLayerAndHisCastsTheFightsContext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SoloFight f(6, acts_lists({1, -1}));
        BossSystems none;
        kormat::run_act(f.kormat(), f.part(), none, f.ctx);
        kormat::run_act(f.kormat(), f.part(), none, f.ctx);
      },
      "Kormat's def has a wave");
  EXPECT_DEATH(
      {
        SoloFight f(6, acts_lists({10, 0, -1}));
        f.part().view.camera_state = 0;
        f.ctx.settings.context = nullptr;
        f.frame();
      },
      "a boss's context");
}

}  // namespace
}  // namespace tovel::battle
