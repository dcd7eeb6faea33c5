// Brannoch's fight: the set-up and its first code, the single switch to the super list and
// the great attack a waiting prediction puts first, the wave's object and hit frames at
// both speeds, the drain's list switch, the acts still to come, and his def's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/solo_battle.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;
using testkit::pt;
using testkit::SoloFight;

const std::vector<std::int32_t> kBrannochQuiet = {2, 10, -1};

Combat brannoch_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> super = {2, 10, -1},
                      std::vector<std::int32_t> epitaph = {2, 10, -1}) {
  Combat c;
  c.brannoch_normal = std::move(normal);
  c.brannoch_super = std::move(super);
  c.brannoch_epitaph = std::move(epitaph);
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 26; ++i) v.push_back("ANM_ex4x_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kClips) c.brannoch_anims.emplace_back(clip);
  return c;
}

brannoch::BrannochState& state_of(SoloFight& f) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(f.body.systems, 2);
  auto* s = k ? dynamic_cast<brannoch::BrannochState*>(k->state) : nullptr;
  if (s == nullptr) ADD_FAILURE() << "no Brannoch state";
  return *s;
}

TEST(Brannoch, TheSetUpPlacesHimAndStartsTheNormalList) {
  SoloFight f(3, brannoch_lists({16, -1}));
  // Placed 500.0 back and 10.0 up from (0, 500).
  EXPECT_EQ(f.boss().pos, pt(0, 0, 10));
  EXPECT_EQ(f.part().tough, 1);
  EXPECT_EQ(f.part().tint_switch, 1);
  EXPECT_EQ(f.part().pattern_set, 1);
  EXPECT_EQ(f.part().pattern_code, 16);
  EXPECT_EQ(f.part().act, 6);
  EXPECT_EQ(f.part().pattern_position, 1);
  EXPECT_EQ(state_of(f).list, 0);
  const std::vector<std::string> lines = f.take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), battle::describe(cmd::Instruction::plain(0))), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), battle::describe(cmd::Instruction::with_byte(0))), lines.end());
}

TEST(Brannoch, TheSuperListIsTakenOnceAtHalfGauge) {
  SoloFight f(3, brannoch_lists(kBrannochQuiet, {16, -1}));
  f.boss().foe()->shared.write().protect = 49;
  f.hit(1, 10);
  EXPECT_EQ(state_of(f).list, 0);
  f.boss().foe()->shared.write().protect = 50;
  f.hit(3, 10);
  EXPECT_EQ(state_of(f).list, 1);
  EXPECT_EQ(f.part().pattern_set, 2);
  EXPECT_EQ(f.part().act, 6);
  const std::int32_t position = f.part().pattern_position;
  f.hit(1, 10);
  EXPECT_EQ(f.part().pattern_position, position);
}

TEST(Brannoch, AWaitingPredictionPutsTheGreatAttackBeforeTheSuperList) {
  SoloFight f(3, brannoch_lists(kBrannochQuiet, {1, -1}));
  state_of(f).prediction_pending = 1;
  f.boss().foe()->shared.write().protect = 50;
  f.hit(1, 10);
  EXPECT_EQ(f.part().act, 5);
  EXPECT_EQ(f.part().pattern_position, 0);
  EXPECT_EQ(state_of(f).prediction_pending, 0);
  // Once the great attack is over the super list starts from its first code.
  for (int n = 0; n < 600 && f.part().act == 5; ++n) f.frame();
  EXPECT_EQ(f.part().act, 4);
  EXPECT_EQ(f.part().pattern_position, 1);
}

// The whole clip frames of the frames in which a command of the kind went out, and those
// in which a note did.
struct WaveFrames {
  std::vector<std::uint32_t> objects, hits;
};
WaveFrames wave_frames(SoloFight& f, std::uint32_t frames) {
  WaveFrames out;
  for (std::uint32_t n = 0; n < frames; ++n) {
    const std::uint32_t whole = f.part().motion.frame >> 8;
    f.frame();
    for (const BattleCommand& c : f.ctx.commands)
      if (const auto* o = std::get_if<cmd::ObjectSpawned>(&c); o != nullptr && o->description[0] == 0)
        out.objects.push_back(whole);
    if (!f.ctx.notes.empty()) out.hits.push_back(whole);
    f.take();
  }
  return out;
}

TEST(Brannoch, TheFastWaveSpawnsAtFortyAndHitsAtFiftyFiveAndTheSlowOneAtFortyFiveAndFiftyNine) {
  struct Case {
    const char* name;
    bool second_phase;
    std::uint32_t object, hit;
  } kCases[] = {{"act 4, the slow wave", false, 45, 59}, {"act 13, the fast wave", true, 40, 55}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(3, brannoch_lists(kBrannochQuiet), 120);
    const std::uint32_t everyone = 0xBF800000u;
    std::memcpy(f.tables.skills[13].block.data() + 4, &everyone, 4);
    f.part().second_phase = c.second_phase ? 1 : 0;
    const std::int32_t wave[] = {1, -1};
    (void)brannoch::pattern_step(state_of(f), f.part(), f.ctx, wave, 0);
    EXPECT_EQ(f.part().act, c.second_phase ? 13 : 4);
    f.take();
    const WaveFrames w = wave_frames(f, 100);
    EXPECT_EQ(w.objects, std::vector<std::uint32_t>{c.object});
    EXPECT_EQ(w.hits, std::vector<std::uint32_t>{c.hit});
  }
}

TEST(Brannoch, TheDrainSwitchesToTheEpitaphListAndUnusedActsGoBackToIdle) {
  SoloFight f(3, brannoch_lists(kBrannochQuiet, kBrannochQuiet, {16, -1}));
  f.part().set_act(f.ctx, 11, 3, true);
  f.frame();
  EXPECT_EQ(state_of(f).list, 2);
  EXPECT_EQ(f.part().pattern_set, 3);
  EXPECT_EQ(f.part().tough, 0);
  EXPECT_EQ(f.part().act, 12);
  // Unused numbers go back to the idle act.
  f.part().set_act(f.ctx, 9, 1, true);
  f.frame();
  EXPECT_EQ(f.part().act, 0);
}

// Each variant of the great attack, from its camera through its pieces in the pool to
// the fade back in, ends within 600 frames with hits back on and his next code taken.
TEST(Brannoch, EachVariantOfTheGreatAttackRunsItsPiecesToTheirEnd) {
  struct Case {
    const char* name;
    std::int32_t prediction;
    std::optional<std::uint8_t> piece;  // the kind-6 object's type
  } kCases[] = {{"the trail", 0, 13}, {"the lights", 1, std::nullopt}, {"the storm", 2, 14}, {"the sparks", 3, 15}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(3, brannoch_lists({16, -1}), 90);
    f.part().pattern_position = 0;
    state_of(f).prediction = c.prediction;
    const std::int32_t great[] = {15, -1};
    (void)brannoch::pattern_step(state_of(f), f.part(), f.ctx, great, 0);
    ASSERT_EQ(f.part().act, 5);
    bool piece_seen = false, held = false;
    int frame = 0;
    for (; frame < 600 && f.part().act == 5; ++frame) {
      f.frame();
      held = held || f.part().defeated != 0;
      for (const BattleCommand& cmd : f.ctx.commands)
        if (const auto* o = std::get_if<cmd::ObjectSpawned>(&cmd); o && c.piece && o->description[0] == *c.piece)
          piece_seen = true;
      f.take();
    }
    EXPECT_LT(frame, 600);
    EXPECT_TRUE(held);
    EXPECT_EQ(f.part().defeated, 0);
    EXPECT_EQ(f.part().act, 6) << "the list's next code";
    EXPECT_EQ(piece_seen, c.piece.has_value());
    EXPECT_EQ(state_of(f).tint, -1);
    for (std::size_t i = 0; i < f.part().pool.size(); ++i)
      EXPECT_NE(f.part().pool.at(i).kind, 6) << "no piece is left running";
  }
}

TEST(Brannoch, TheLeapFadesOutInSixtyFramesAndBack) {
  SoloFight f(3, brannoch_lists(kBrannochQuiet));
  f.part().aim_point = f.part().aim_image = pt(300, 300);
  f.part().set_act(f.ctx, 21, 3, true);
  std::vector<std::uint32_t> fades;
  bool under_ground = false;
  int frame = 0;
  for (; frame < 400 && f.part().act == 21; ++frame) {
    f.frame();
    f.take();
    fades.push_back(f.part().fade_base);
    under_ground = under_ground || std::bit_cast<float>(f.boss().center.z) < 0.0f;
  }
  ASSERT_LT(frame, 400);
  // Down by a sixtieth a frame to nothing, then back up to 1.0.
  const auto zero = std::find(fades.begin(), fades.end(), 0u);
  ASSERT_NE(zero, fades.end());
  EXPECT_GE(zero - fades.begin(), 59);
  EXPECT_LE(zero - fades.begin(), 61);
  EXPECT_EQ(fades.back(), testkit::f32(1.0f));
  // 1000 high and down by a sixtieth of it a frame, the fall would end a hair under the
  // ground: the landing puts him on it, and the frame's move keeps him there.
  EXPECT_FALSE(under_ground);
  EXPECT_EQ(f.boss().center.z, 0u);
  EXPECT_EQ(f.boss().pos.z, 0u);
  EXPECT_EQ(f.part().defeated, 0);
  EXPECT_EQ(f.part().act, 0);
}

// The frame of step 2 (from 1) on which act 25 reached step 3.
std::optional<int> spell_step_frames(SoloFight& f, std::int32_t skill, bool busy) {
  f.combat.brannoch_magic_skills = {skill, skill, skill, skill};
  f.part().set_act(f.ctx, 25, 3, true);
  int in_step2 = 0;
  for (int n = 0; n < 400; ++n) {
    f.boss().skill = busy ? 7 : 0;
    const bool was = f.part().act == 25 && f.part().act_step() == 2;
    f.frame();
    f.take();
    if (was) {
      ++in_step2;
      if (f.part().act_step() == 3) return in_step2;
    }
  }
  return std::nullopt;
}

TEST(Brannoch, TheSpellHoldsHimByItsTableAndAnUnlistedOneNoLongerThanTheLongest) {
  struct Case {
    const char* name;
    std::int32_t skill;
    bool busy;
    int frames;
  } kCases[] = {
      {"227", 227, true, 61}, {"259", 259, true, 91}, {"203", 203, true, 151}, {"219", 219, false, 151},
      {"an unlisted spell while his action runs", 211, true, 151},
      {"an unlisted spell once his action has ended", 211, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(3, brannoch_lists(kBrannochQuiet));
    EXPECT_EQ(spell_step_frames(f, c.skill, c.busy), c.frames);
  }
}

TEST(Brannoch, TheCurseMarksItsTargetsPartyPositionOrBit31ForAnother) {
  for (const bool member : {true, false}) {
    SCOPED_TRACE(member);
    SoloFight f(3, brannoch_lists(kBrannochQuiet));
    if (!member) f.party.ids = {901, 902, 903};
    f.part().set_act(f.ctx, 6, 3, true);
    std::vector<std::string> curses;
    for (int n = 0; n < 60; ++n) {
      f.frame();
      for (const std::string& line : f.take())
        if (line.rfind("10 Kind10", 0) == 0) curses.push_back(line);
    }
    ASSERT_EQ(curses.size(), 1u);
    if (member) {
      const std::vector<std::string> masks = {battle::describe(cmd::Kind10{68, 1}), battle::describe(cmd::Kind10{68, 2}),
                                              battle::describe(cmd::Kind10{68, 4})};
      EXPECT_NE(std::find(masks.begin(), masks.end(), curses[0]), masks.end()) << curses[0];
    } else {
      EXPECT_EQ(curses[0], battle::describe(cmd::Kind10{68, std::int32_t{1} << 31}));
    }
  }
}

// The prediction's number picks its text clip and its voice; a number past the lists gives
// no clip and voice 0.
TEST(Brannoch, ThePredictionsLastStepLastsEightFramesWithItsTextOrWithout) {
  struct Case {
    const char* name;
    bool text;
    std::vector<std::int32_t> voices;
    std::int32_t voice;
  } kCases[] = {
      {"text and voice of prediction 2", true, {5, 6, 7, 8}, 7},
      {"no text clip", false, {5, 6, 7, 8}, 7},
      {"past the voice list", false, {5, 6}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(3, brannoch_lists(kBrannochQuiet));
    if (c.text) f.combat.brannoch_pred_texts = {"ANM_pred0", "ANM_pred1", "ANM_pred2", "ANM_pred3"};
    f.combat.brannoch_pred_voices = c.voices;
    f.situation.reaction_word = 6;
    f.part().set_act(f.ctx, 3, 3, true);
    int step6 = 0;
    std::vector<std::string> voices;
    bool clip_named = false;
    for (int n = 0; n < 600 && f.part().act == 3; ++n) {
      const bool was = f.part().act_step() == 6;
      f.frame();
      for (const std::string& line : f.take()) {
        if (line.find("Kind39") != std::string::npos) voices.push_back(line);
        if (line.find("ANM_pred2") != std::string::npos) clip_named = true;
      }
      if (was) ++step6;
    }
    EXPECT_EQ(voices, std::vector<std::string>{battle::describe(cmd::Kind39{-40, c.voice})});
    EXPECT_EQ(clip_named, c.text);
    EXPECT_EQ(step6, 8);
    EXPECT_NE(f.part().act, 3);
    EXPECT_EQ(f.part().defeated, 0);
  }
}

// A 16-bit angle in radians as the idle turn writes it back.
std::uint32_t idle_radians(std::int32_t angle) {
  return ps2f::div(ps2f::mul(0x40490FDBu, ps2f::from_i32(static_cast<std::int16_t>(angle))), 0x47000000u);
}

TEST(Brannoch, HisIdleTurnGoesASixteenthTheWayWithHalfATurnForwardAndNeverLessThanOne) {
  struct Case {
    const char* name;
    std::int32_t from, to, after;
  } kCases[] = {
      {"a sixteenth of the way", 0, 1608, 100},
      {"half a turn goes the positive way", 0, 32768, 2048},
      {"fifteen units still turn by one", 0, 15, 1},
      {"sixteen units turn by one", 0, 16, 1},
      {"back by one", 0, -15, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(3, brannoch_lists(kBrannochQuiet));
    f.part().rotation.z = idle_radians(c.from);
    f.part().target_heading = idle_radians(c.to);
    f.part().wait = -1;
    brannoch::idle_turn(f.part(), state_of(f), f.ctx);
    EXPECT_EQ(f.part().rotation.z, idle_radians(c.after));
  }
}

// The harness's fight from the set-up through the super list, the drain and the epitaph
// list to his defeat.
TEST(Brannoch, TheHarnessFightReachesHisDefeatThroughBothListsAndTheDrain) {
  testkit::SoloBattle b(3, 0);
  std::uint32_t stopped = 0;
  bool took_super = false;
  for (std::uint32_t n = 1; n <= 3600; ++n) {
    b.step();
    took_super = took_super || b.body().part.pattern_set == 2;
    if (stopped == 0 && b.body().part.hold != 0) stopped = n;
  }
  // Every act of his machine, each reached in the run: the codes of his lists start most,
  // the drain and the defeat theirs, and the party script the leap and the restart, which
  // no code of his starts.
  struct Covered {
    std::int16_t act;
    const char* what;
  } kActs[] = {{0, "idle"},       {3, "prediction"},    {4, "slow wave"}, {5, "great attack"}, {6, "curse"},
               {7, "charge"},     {11, "drained"},      {12, "second idle"}, {13, "fast wave"}, {14, "defeat"},
               {16, "walk"},      {18, "rush"},         {20, "restart"},  {21, "leap"},        {22, "spin shots"},
               {24, "random skill"}, {25, "spell"}};
  std::set<std::int16_t> all;
  for (const Covered& c : kActs) {
    EXPECT_TRUE(b.acts().contains(c.act)) << "act " << c.act << ", the " << c.what << ", was not reached";
    all.insert(c.act);
  }
  EXPECT_EQ(b.acts(), all) << "no act outside his machine";
  EXPECT_EQ(b.body().part.pool.live_count(), 0u) << "every piece, wave and remains ended with the fight";
  EXPECT_TRUE(b.transcript().empty()) << "nothing is drawn or sent once he has gone";
  EXPECT_TRUE(took_super);
  EXPECT_EQ(b.body().part.pattern_set, 3);
  EXPECT_NE(stopped, 0u);
  EXPECT_FALSE(b.fight.scene.contains(kBossSlot));
}

// A random combat group for Brannoch: lists short, empty or odd, codes and operands near
// his own, the prediction's tables with gaps.
Combat random_brannoch_lists(Mt19937& r) {
  const auto below = [&](std::uint32_t n) { return n == 0 ? 0u : r.next_u32() % n; };
  const auto list = [&](std::uint32_t longest) { return testkit::random_code_list(r, longest); };
  Combat c;
  c.brannoch_normal = list(14);
  c.brannoch_super = list(14);
  c.brannoch_epitaph = list(14);
  c.brannoch_pred_voices = list(4);
  c.brannoch_pred_skills = list(4);
  c.brannoch_skills = list(3);
  c.brannoch_magic_skills = list(4);
  for (std::uint32_t i = below(5); i > 0; --i) c.brannoch_pred_texts.emplace_back(below(2) == 0 ? std::optional<std::string_view>() : "ANM_t");
  for (std::uint32_t i = below(30); i > 0; --i) c.brannoch_anims.emplace_back(below(3) == 0 ? std::optional<std::string_view>() : "ANM_d");
  return c;
}

// No list, table or full pool holds Brannoch in an act: every act he enters he leaves
// within 600 frames, but for the idle acts, whose wait is the list's own, and his defeat.
TEST(Brannoch, HeLeavesEveryActHeEntersWithinSixHundredFrames) {
  std::uint16_t counter = 0;
  Mt19937 r = Mt19937::warmed(187, counter);
  std::set<std::int16_t> reached;
  for (std::uint32_t group = 0; group < 120; ++group) {
    SCOPED_TRACE(group);
    const Combat lists = random_brannoch_lists(r);
    const bool full = group % 2 == 1;
    testkit::SoloBattle b(3, group, &lists);
    const testkit::LongestAct longest = testkit::longest_act(b, 2000, full, reached);
    EXPECT_LE(longest.frames, 600u) << "act " << longest.act;
  }
  for (const std::int16_t a : {3, 4, 5, 6, 13, 22, 24, 25}) EXPECT_TRUE(reached.contains(a)) << a;
}

TEST(BrannochDeath, HisDefAndHisWaveStopTheFight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testkit::BossFight f;
        BossDef def = *boss_def(3);
        def.kinds = {0};
        (void)brannoch::setup(f.ctx, pt(0, 0), {0, 0, 0, ps2f::kOne}, pt(0, 0), &def);
      },
      "Brannoch's def has it");
  EXPECT_DEATH(
      {
        SoloFight f(3, brannoch_lists({1, -1}));
        f.body.systems.erase(f.body.systems.begin());
        f.frame();
      },
      "Brannoch's def has a wave");
  EXPECT_DEATH(
      {
        SoloFight f(3, brannoch_lists(kBrannochQuiet));
        f.ctx.settings.context = nullptr;
        brannoch::aim_camera(f.ctx, pt(0, 0), {0, 0, 0, ps2f::kOne}, pt(1000, 0));
      },
      "a boss's context");
}

}  // namespace
}  // namespace tovel::battle
