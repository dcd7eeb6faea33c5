// Veyla's fight: her pattern codes and their draws, her own damage, her acts at their
// exact counter and clip frames, the vanish handshake, the mended spell wait, her eye
// beams, the arena test and her def's failures.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "support/battle_kit.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;
using testkit::pt;
using testkit::SoloFight;

// A list that launches no attack, for tests that set acts, call the pattern step or land hits by
// hand and must not be disturbed by her own choices.
const std::vector<std::int32_t> kVeylaQuiet = {2, 10, -1};

// Only the normal list has to be given; the expert and epitaph lists default to quiet ones, so a
// test sees the codes it passed and nothing else. The clip names ANM_ex6x_0 to ANM_ex6x_24 are
// built once, on the first call, and being static they outlast each Combat returned here.
Combat veyla_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> expert = {2, 10, -1},
             std::vector<std::int32_t> epitaph = {2, 10, -1}) {
  Combat c;
  c.veyla_normal = std::move(normal);
  c.veyla_expert = std::move(expert);
  c.veyla_epitaph = std::move(epitaph);
  c.veyla_magic_skills = {204, 220, 228, 260};
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 25; ++i) v.push_back("ANM_ex6x_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kClips) c.veyla_anims.emplace_back(clip);
  return c;
}


// Attack 22 reaches everyone, so her strike shows in the notes.
void strike_reaches_all(SoloFight& f) {
  // These are the bits of -1.0f. They are copied over the four bytes at offset 4 of row 22's
  // block, so the change holds for this fight's own table.
  const std::uint32_t everyone = 0xBF800000u;
  std::memcpy(f.tables.skills[22].block.data() + 4, &everyone, 4);
}

// Each case scripts the exact draws, and left() must end at 0, so a draw too few fails as well as
// a wrong pick. The expected targets agree with the second draw's remainder over three members: 4
// gives slot 1, and 0xFFFFFFFE read as unsigned gives slot 2. With the party down one draw is used
// and the place stops at 2, before the skill number.
TEST(Veyla, PatternCodesDrawAndWaitAsHerOwn) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    bool party_down;
    std::vector<std::uint32_t> draws;
    std::optional<Slot> target;
    std::int16_t act;
    std::int32_t wait;
    std::int32_t next;
  };
  const Case kCases[] = {
      {"code 9 waits for the skill's end", {9, 0, 161, -1}, false, {}, Slot{0}, 0, -2, 3},
      {"code 11 waits for the skill's end", {11, 161, -1}, false, {}, Slot{0}, 0, -2, 2},
      {"a negative mode drops a draw and picks by the second", {9, -1, 161, -1}, false, {7, 0xFFFFFFFEu}, Slot{2}, 0, -2, 3},
      {"a negative mode with nobody standing draws once and waits", {9, -1, 161, -1}, true, {7}, std::nullopt, 0, -1, 2},
      {"code 10 drops a draw before its spell", {10, 0, -1, -1}, false, {9}, Slot{0}, 22, 0, 2},
      {"code 10 with a negative mode draws three times", {10, -1, -1}, false, {1, 4, 9}, Slot{1}, 22, 0, 2},
      {"codes 14 to 18 set their acts", {18, -1}, false, {}, std::nullopt, 24, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(5, veyla_lists(kVeylaQuiet));
    if (c.party_down) f.party_down();
    f.part().wait = 0;
    // Starts without a target, so a target found afterwards was chosen by the code under test.
    f.boss().target.reset();
    testkit::ScriptedRand rand(c.draws);
    f.ctx.rand = &rand;
    EXPECT_EQ(veyla::pattern_step(f.veyla(), f.part(), f.ctx, c.codes, 0), c.next);
    EXPECT_EQ(f.part().act, c.act);
    EXPECT_EQ(f.part().wait, c.wait);
    if (c.target) {
      EXPECT_EQ(f.boss().target, c.target);
    }
    EXPECT_EQ(rand.left(), 0u);
    // The scripted generator is declared after the fight and dies first, so the context is pointed
    // back at the fight's own generator before the scope ends.
    f.ctx.rand = &f.rand;
  }
}

// Worked cases: while tough, 25 becomes 2 and 1000 falls to 998. A blow of 9000 becomes 900, which
// would take 600 below zero, so half the maximum holds it at 500, or at 499 for a maximum of 999.
// From act 0 a kind 1 hit sets act 2 with reaction word 0 and act 1 with reaction word 1.
TEST(Veyla, HerOwnDamageIsATenthWhileToughAndNeverBelowHalf) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::int16_t amount;
    std::uint8_t tough;
    std::int16_t act_before;
    std::int32_t reaction;
    std::int16_t hp_before, max_hp;
    std::int16_t hp_after;
    std::int16_t act_after;
  };
  const Case kCases[] = {
      {"tough 25 takes 2", 1, 25, 1, 0, 0, 1000, 1000, 998, 2},
      {"tough never below half", 1, 9000, 1, 0, 1, 600, 1000, 500, 1},
      {"tough half of an odd maximum", 3, 9000, 1, 0, 0, 600, 999, 499, 0},
      {"plain damage", 1, 25, 0, 0, 1, 1000, 1000, 975, 1},
      {"kind 1 outside act 0 changes no act", 1, 25, 0, 3, 0, 1000, 1000, 975, 3},
      {"kind 3 sets no act", 3, 25, 0, 0, 0, 1000, 1000, 975, 0},
      {"the last blow", 1, 2000, 0, 3, 0, 1000, 1000, 0, 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(5, veyla_lists(kVeylaQuiet));
    f.part().tough = c.tough;
    f.boss().hp = c.hp_before;
    f.boss().max_hp = c.max_hp;
    f.situation.reaction_word = c.reaction;
    f.part().act = c.act_before;
    f.part().act_lock = 0;
    f.part().wait = 40;
    f.part().wait_counter = 7;
    f.hit(c.kind, c.amount);
    EXPECT_EQ(f.boss().hp, c.hp_after);
    EXPECT_EQ(f.part().act, c.act_after);
    // A hit she survives must leave the running wait alone, so the counter keeps its 7. The last
    // blow is left out of this check.
    if (c.act_after != 14) {
      EXPECT_EQ(f.part().wait_counter, 7);
    }
  }
  // Nothing lands while the party is down.
  SoloFight f(5, veyla_lists(kVeylaQuiet));
  f.party_down();
  f.hit(1, 25);
  EXPECT_EQ(f.boss().hp, 1000);
}

// The gauge is tested on both sides of its edge: at 49 a hit leaves stage 0, at 50 the next hit
// moves to stage 2 and starts the expert list, whose code 14 gives act 3. That second hit is kind
// 3, so the switch does not need a kind 1 hit. A third hit must leave the position alone, or the
// list would start over with each blow.
TEST(Veyla, TheExpertListIsTakenOnceAtHalfGauge) {
  SoloFight f(5, veyla_lists(kVeylaQuiet, {14, -1}));
  f.boss().foe()->shared.write().protect = 49;
  f.hit(1, 10);
  EXPECT_EQ(f.veyla().pattern_stage, 0);
  f.boss().foe()->shared.write().protect = 50;
  f.hit(3, 10);
  EXPECT_EQ(f.veyla().pattern_stage, 2);
  EXPECT_EQ(f.part().pattern_set, 2);
  EXPECT_EQ(f.part().act, 3);
  const std::int32_t position = f.part().pattern_position;
  f.hit(1, 10);
  EXPECT_EQ(f.part().pattern_position, position);
}

// The whole frames of the frames in which a command of the kind went out.
std::vector<std::uint32_t> frames_with(SoloFight& f, std::size_t kind, std::uint32_t frames) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t n = 0; n < frames; ++n) {
    // The clip position is fixed point with eight fraction bits, so the shift drops the fraction:
    // 0x0280, which is 2.5, counts as 2. It is read before the frame runs because the clip may
    // move on during it. The break below gives at most one entry a frame, however many commands of
    // the kind went out.
    const std::uint32_t whole = f.part().motion.frame >> 8;
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (c.index() == kind) {
        out.push_back(whole);
        break;
      }
    }
    f.take();
  }
  return out;
}

// The first glow is due on clip frames 0, 4 and so on to 40, eleven in all, and watching 80 frames
// shows that nothing follows. The second comes on 0, 8 and so on to 144, nineteen in 150 frames.
// The take() before each count drops what the setup had already sent.
TEST(Veyla, TheGlowOfTheStormStopsAtFrame41AndTheEmbracesRunsEveryEighth) {
  {
    SoloFight f(5, veyla_lists({14, -1}), 200);
    f.take();
    std::vector<std::uint32_t> expected;
    for (std::uint32_t w = 0; w <= 40; w += 4) expected.push_back(w);
    EXPECT_EQ(frames_with(f, 44, 80), expected);
  }
  {
    SoloFight f(5, veyla_lists({15, -1}), 200);
    f.take();
    std::vector<std::uint32_t> expected;
    for (std::uint32_t w = 0; w < 150; w += 8) expected.push_back(w);
    EXPECT_EQ(frames_with(f, 44, 150), expected);
  }
}

// The frames (counted from the first) on which her strike's blows reached the party.
std::vector<std::uint32_t> strike_frames(SoloFight& f, std::uint32_t frames) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t n = 1; n <= frames; ++n) {
    f.frame();
    // The notes must be looked at before take() empties the fight's output for the next frame;
    // otherwise a strike could be missed or counted twice.
    if (!f.ctx.notes.empty()) out.push_back(n);
    f.take();
  }
  return out;
}

TEST(Veyla, TheWavesStrikeOnceAfterTheirClipFrame) {
  struct Case {
    const char* name;
    bool second_phase;
    std::uint32_t strike;
  };
  // The wave starts on frame 1 with its clip at 0, so the clip stands at n - 1 on frame n.
  // Act 4 counts from 41.0 and strikes on the 16th frame counted; act 13 counts from 35.0
  // and strikes once its counter has become 15.
  const Case kCases[] = {{"act 4", false, 42 + 15}, {"act 13", true, 36 + 14}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(5, veyla_lists(kVeylaQuiet), 120);
    strike_reaches_all(f);
    // The same pattern code 1 leads to act 4 or act 13 depending on this flag, so it has to be set
    // before the pattern step below.
    f.part().second_phase = c.second_phase ? 1 : 0;
    const std::int32_t wave[] = {1, -1};
    (void)veyla::pattern_step(f.veyla(), f.part(), f.ctx, wave, 0);
    f.take();
    // Comparing with a list of one entry checks both the moment and the count: frame 57 for act 4,
    // frame 50 for act 13, and no second strike within 100 frames.
    EXPECT_EQ(strike_frames(f, 100), std::vector<std::uint32_t>{c.strike});
  }
}

TEST(Veyla, SpellsAndSeizePushTheirCommandsAtExactFrames) {
  using T = SoloFight::Timetable;
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::uint32_t frames;
    std::initializer_list<std::size_t> kinds;
    T expected;
  };
  const Case kCases[] = {
      // Command 41 opens, command 27 at counter 45, the flash's eight frames and 15 more
      // before the skill, the tint off 50 frames on.
      {"the spell", {10, 0, -1}, 120, {41, 27, 16, 14}, {{1, 41}, {47, 27}, {63, 16}, {114, 14}}},
      {"the seize", {17, -1}, 48, {10, 11}, {{1, 11}, {47, 10}, {48, 11}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(5, veyla_lists(c.codes));
    EXPECT_EQ(f.timetable(c.frames, c.kinds), c.expected);
  }
}

// The edge follows the aim point: 2500 for an aim x of 0, 3500 for 1000 and 0 for -2500. A point
// exactly on the edge is outside, which is why 2499 passes and 2500 fails, and why a limit of 0
// shuts out even the origin. Both axes must pass, as the point 100, 2600 shows.
TEST(Veyla, TheArenaIsTheAimPointsSquare) {
  struct Case {
    float aim_x, x, y;
    bool inside;
  };
  const Case kCases[] = {
      {0, 0, 0, true},          {0, 2499.0f, 0, true},      {0, 2500.0f, 0, false},  {0, -2500.0f, 0, false},
      {0, 0, -2499.9f, true},   {0, 2499.0f, 2499.0f, true}, {0, 100.0f, 2600.0f, false},
      {1000.0f, 3499.0f, 0, true}, {1000.0f, 3500.0f, 0, false},
      // A limit of 0 keeps everything out.
      {-2500.0f, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.aim_x << " " << c.x << " " << c.y);
    testkit::BossFight f;
    BossPart part;
    part.aim_point = pt(c.aim_x, 0.0f);
    EXPECT_EQ(boss::in_arena(part, f.ctx, pt(c.x, c.y)), c.inside);
  }
}

TEST(Veyla, TheRushLeavesTheArenaOnlyThroughTheLeapAhead) {
  SoloFight f(5, veyla_lists({4, -1}));
  // With the other two members down, member 0 is the one left to chase. It stands at 9000, far
  // past the arena's edge, so the rush is drawn toward the border.
  for (std::size_t i = 1; i < 3; ++i) f.member(i).state = 2;
  f.member(0).pos = f.member(0).center = pt(0.0f, 9000.0f);
  std::uint32_t n = 0;
  while (f.part().act == 18 && n < 300) {
    f.frame();
    ++n;
    // The rush itself keeps heading at the target; its step runs before the move.
    if (f.part().act == 18) {
      EXPECT_EQ(f.part().move_heading, f.part().target_heading);
    }
  }
  EXPECT_EQ(f.part().act, 7);
  EXPECT_EQ(f.part().pattern_code, 6);
  EXPECT_FALSE(boss::in_arena(f.part(), f.ctx, f.boss().center));
}

// Follows act 21 through its steps. In step 1 the fade drops by 1/90 a frame, so it takes 90
// frames, or 91 when float rounding leaves a remainder. She is moved home by the time the fade is
// 0. Step 2 brings her back in 15 or 16 frames and sends the instruction, and the act then holds
// until instruction_done is set.
TEST(Veyla, TheVanishFadesOutAndInAndWaitsForTheInstruction) {
  SoloFight f(5, veyla_lists(kVeylaQuiet));
  f.boss().pos = pt(700.0f, 300.0f);
  f.veyla().home = pt(10.0f, 20.0f);
  f.part().set_act(f.ctx, 21, 3, true);
  f.frame();
  EXPECT_EQ(f.part().act_step(), 1);
  std::uint32_t out_frames = 0;
  std::uint32_t last = f.part().fade_base;
  while (f.part().act_step() == 1 && out_frames < 200) {
    f.frame();
    ++out_frames;
    // The frame that leaves step 1 is skipped, because what remained of the fade may be less than
    // a full 1/90.
    if (f.part().act_step() == 1) {
      EXPECT_NEAR(std::bit_cast<float>(last) - std::bit_cast<float>(f.part().fade_base), 1.0f / 90.0f, 1e-6f);
      last = f.part().fade_base;
    }
  }
  EXPECT_GE(out_frames, 90u);
  EXPECT_LE(out_frames, 91u);
  EXPECT_EQ(f.boss().pos.x, pt(10.0f, 20.0f).x);
  EXPECT_EQ(f.boss().pos.y, pt(10.0f, 20.0f).y);
  EXPECT_EQ(f.part().fade_base, 0u);
  std::uint32_t in_frames = 0;
  f.take();
  while (f.part().act_step() == 2 && in_frames < 200) {
    f.frame();
    ++in_frames;
  }
  EXPECT_GE(in_frames, 15u);
  EXPECT_LE(in_frames, 16u);
  EXPECT_EQ(f.part().fade_base, ps2f::kOne);
  bool asked = false;
  for (const BattleCommand& c : f.ctx.commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c)) asked = asked || i->sub_kind == 6;
  }
  EXPECT_TRUE(asked);
  // Five more frames without an answer show that she really waits; without them, an act that ended
  // by itself could pass for one ended by the instruction.
  f.frames(5);
  EXPECT_EQ(f.part().act, 21);
  f.ctx.instruction_done = 1;
  f.take();
  f.frame();
  EXPECT_EQ(f.part().act, 0);
  EXPECT_EQ(f.veyla().home, f.part().aim_point);
  std::vector<cmd::Instruction> sent;
  for (const BattleCommand& c : f.ctx.commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c)) sent.push_back(*i);
  }
  // The order counts as well as the content: the instruction with a byte goes out before the plain
  // one, both in the frame that ends the act.
  EXPECT_EQ(sent, (std::vector<cmd::Instruction>{cmd::Instruction::with_byte(0), cmd::Instruction::plain(0)}));
}

TEST(Veyla, TheChosenSpellWaitsItsCastAndAnUnlistedSpellNoLongerThanTheLongest) {
  struct Case {
    const char* name;
    std::int32_t skill;
    // The frame of stage 2 on which her slot stops running the skill; 0 never.
    std::uint32_t clears_at;
    std::uint32_t stage_frames;
  };
  const Case kCases[] = {
      {"skill 204", 204, 0, 150},
      {"skill 228", 228, 0, 90},
      {"an unlisted spell ends with its skill", 300, 40, 40},
      {"an unlisted spell that never ends lets her go after 260", 300, 0, 260},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Combat l = veyla_lists(kVeylaQuiet);
    // A list of one skill leaves the draw no choice, so each case knows which spell she casts.
    l.veyla_magic_skills = {c.skill};
    SoloFight f(5, l);
    f.part().set_act(f.ctx, 24, 3, true);
    std::uint32_t n = 0;
    while (f.part().act_step() != 2 && n < 100) {
      f.frame();
      ++n;
    }
    ASSERT_EQ(f.part().act_step(), 2);
    f.boss().skill = static_cast<std::int16_t>(c.skill);
    std::uint32_t held = 0;
    while (f.part().act_step() == 2 && held < 70000) {
      // The slot is cleared before the frame runs. For clears_at 40 that happens when held is 39,
      // so the 40th frame is the first to see the skill gone and also the last of the stage. In
      // the other cases the skill stays set throughout, so 150, 90 and 260 come from her own
      // count.
      if (c.clears_at != 0 && held + 1 == c.clears_at) f.boss().skill = 0;
      f.frame();
      ++held;
    }
    EXPECT_EQ(held, c.stage_frames);
  }
}

// A field whose hit meshes are the ground: a ray that ends below it hits.
class GroundField final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4& to, std::uint32_t, bool) override {
    // Answers distance 0 for a ray that ends below height 0 and the bits of -1.0f for a miss. A
    // ray ending exactly at height 0 is still a miss.
    return ps2f::lt(to.z, 0) ? 0 : 0xBF800000u;
  }
};

TEST(Veyla, HerEyeBeamsFlyUntilTheyMeetSomethingAndThenTheTargetIsHit) {
  SoloFight f(5, veyla_lists({16, -1}));
  GroundField ground;
  f.ctx.world = &ground;
  // Just the right eye has a model point. The left one gets no answer and so starts from all zero,
  // which gives the test one beam that hits and one that does not.
  f.ctx.model_point = [](Slot, std::string_view name) -> std::optional<ps2f::Vec4> {
    if (name == "OBJ_dummy_r_eye") return pt(0.0f, 0.0f, 300.0f);
    return std::nullopt;
  };
  f.boss().target = Slot{0};
  f.part().target_pos = f.member(0).pos;
  f.frame();
  ASSERT_EQ(f.part().act, 6);
  const std::vector<std::size_t> beams = f.objects_of_type(20);
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_EQ(f.veyla().beam.index, static_cast<std::int32_t>(beams[0]));
  f.take();
  std::uint32_t n = 0;
  while (f.part().act == 6 && n < 100) {
    // take() runs before the frame and not after it, so when the loop ends the notes of the last
    // frame are still there for the hit check at the end.
    f.take();
    f.frame();
    ++n;
  }
  // From 300 above her toward the member 100 away, 100 a frame: the fourth step goes
  // below the ground, and in that frame the target is hit and she idles.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(f.part().act, 0);
  EXPECT_FALSE(f.veyla().beam.live(f.part().pool));
  // The left eye's beam flies level from all zero and meets nothing.
  EXPECT_EQ(f.part().pool.at(beams[1]).alive, 1);
  bool hit = false;
  for (const BattleNote& note : f.ctx.notes) hit = hit || testkit::describe(note).find("on=#0") != std::string::npos;
  EXPECT_TRUE(hit);
}

using VeylaDeath = ::testing::Test;

// Each block runs in a child process, so the damage it does to the fight never reaches the next
// one. The first alters its own copy of the def, not the shared table. The last two set the same
// Elsewhere state but reach it by different ways: a withdrawn frame trips the check on writing, a
// hit the check on reading.
TEST(VeylaDeath, HerDefHerWaveAndLentBlocksStopTheFight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testkit::BossFight f;
        BossDef def = *boss_def(5);
        def.kinds = {0};
        (void)veyla::setup(f.ctx, pt(0, 0), {0, 0, 0, ps2f::kOne}, pt(0, 0), &def);
      },
      "Veyla's def has it");
  EXPECT_DEATH(
      {
        SoloFight f(5, veyla_lists({1, -1}));
        f.body.systems.erase(f.body.systems.begin());
        f.frame();
      },
      "Veyla's def has a wave");
  EXPECT_DEATH(
      {
        SoloFight f(5, veyla_lists(kVeylaQuiet));
        f.part().withdrawn = 1;
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = kBossSlot;
        f.frame();
      },
      "a shared param written without Scene::lend");
  EXPECT_DEATH(
      {
        SoloFight f(5, veyla_lists(kVeylaQuiet));
        f.boss().foe()->shared.state = SharedState::Elsewhere;
        f.boss().foe()->shared.slot = kBossSlot;
        f.hit(1, 10);
      },
      "a shared param read without Scene::lend");
}

}  // namespace
}  // namespace tovel::battle
