// Quillan's fight: the gauge's runs and the script's ends, the heavy blow, the spin's cue,
// the image sets, the words' edges (the dash's extra, the loop, the run's end, the
// barrage), the curve, the projectiles, the wave and its def's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "support/solo_battle.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using quillan::QuillanState;
using testkit::kBossSlot;
using testkit::pt;
using testkit::SoloFight;

// The fight's angles, steps and vector parts are handled as 32-bit patterns. A bit cast keeps
// every bit, so a word such as 0.25f going in as 0x3E800000 can later be compared exactly instead
// of within a tolerance.
constexpr std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }
float word_float(std::uint32_t v) { return std::bit_cast<float>(v); }

// The pattern is what a test usually varies, and its words are read by index, with 29 ending a
// run. The epitaph is the second script, needed by the heavy blow's mode 1 cases. The other lists
// are the same for every fight, so differences between tests come from the two scripts.
Combat quillan_lists(std::vector<std::int32_t> pattern, std::vector<std::int32_t> epitaph = {4, 29}) {
  Combat c;
  c.quillan_pattern = std::move(pattern);
  c.quillan_epitaph = std::move(epitaph);
  c.quillan_various_skills = {161, 162, 163, 161, 162, 163, 161};
  c.quillan_downer_skills = {164};
  for (int i = 0; i < 15; ++i) c.quillan_anims.emplace_back("ANM_ex21act");
  combat_types::OptClips15 clips{};
  for (auto& name : clips) name = "ANM_ex21mon1";
  c.quillan_monster_anims = {clips, clips, clips};
  c.quillan_ring_models = {301, 302, 303};
  return c;
}

// Borrows system kind 19 from the body and checks its dynamic type, so a wrong def ends in a fatal
// message instead of a null reference. The borrow ends with this function while the returned
// reference goes on being used, so the body and its systems must outlive it.
QuillanState& state_of(Boss& body) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(body.systems, 19);
  auto* s = k ? dynamic_cast<QuillanState*>(k->state) : nullptr;
  if (s == nullptr) tovel::fatal("Quillan's state");
  return *s;
}

// Does for kind 20 what state_of does for kind 19. The images and the fight's own state are
// separate systems of one body, and several tests hold references to both at once.
quillan::QuillanImages& images_of(Boss& body) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(body.systems, 20);
  auto* s = k ? dynamic_cast<quillan::QuillanImages*>(k->state) : nullptr;
  if (s == nullptr) tovel::fatal("Quillan's images");
  return *s;
}

// Copies out the commands of one type in the order they were issued. The context's list grows
// until someone clears it, so a test that counts what one step issued has to clear it before that
// step.
template <class Command>
std::vector<Command> commands_of(const BattleCtx& ctx) {
  std::vector<Command> out;
  for (const BattleCommand& c : ctx.commands) {
    if (const auto* x = std::get_if<Command>(&c)) out.push_back(*x);
  }
  return out;
}

// Both limits are exclusive. With a maximum of 100, a gauge of 20 is still level 0 and 21 is level
// 1; 70 is still 1 and 71 is 2. An empty gauge with a running break counter of 300 reads as the
// top level, not the lowest.
TEST(QuillanFight, GaugeLevelsMeetTheirThresholdsExactly) {
  struct Case {
    const char* name;
    std::int16_t gauge, broken;
    std::int32_t level;
  } kCases[] = {
      {"empty", 0, 0, 0},          {"a fifth", 20, 0, 0}, {"above a fifth", 21, 0, 1},
      {"seven tenths", 70, 0, 1},  {"above", 71, 0, 2},   {"broken", 0, 300, 2},
  };
  SoloFight f(1, quillan_lists({4, 29}));
  f.tables.bosses[1].protect_max = 100;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeStats& stats = f.boss().foe()->shared.write();
    stats.protect = c.gauge;
    stats.protect_break = c.broken;
    EXPECT_EQ(quillan::gauge_level(f.ctx), c.level);
  }
  // Without foe row 1 the full gauge is 0: any gauge at all is the top run.
  f.tables.bosses.resize(1);
  // The last case left the break counter at 300, which gives level 2 by itself. Clearing the whole
  // block first makes sure the 2 expected below comes from the gauge of 1.
  f.boss().foe()->shared.write() = FoeStats{};
  f.boss().foe()->shared.write().protect = 1;
  EXPECT_EQ(quillan::gauge_level(f.ctx), 2);
}

// The ends are indices into the script, and an end that isn't there is -1. In {1, 29, 4, 29, 5,
// 29, 6, 29} the 29s stand at 1, 3, 5 and 7, and the fourth is dropped.
TEST(QuillanFight, RunEndsAreTheFirstThree29sOfTheFirst150Words) {
  // Index 149 is the 150th word, the last one read, and index 150 is just outside. The list has
  // three 29s, yet the third end must stay -1.
  std::vector<std::int32_t> late(160, 4);
  late[10] = 29;
  late[149] = 29;
  late[150] = 29;
  struct Case {
    const char* name;
    std::vector<std::int32_t> script;
    std::array<std::int32_t, 3> ends;
  } kCases[] = {
      {"three runs", {1, 29, 4, 29, 5, 29, 6, 29}, {1, 3, 5}},
      {"two runs", {29, 1, 29}, {0, 2, -1}},
      {"none", {1, 2, 3}, {-1, -1, -1}},
      {"the 151st word is not read", late, {10, 149, -1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quillan::run_ends(c.script), c.ends);
  }
  // A gauge level whose end is missing starts its run at index 0.
  SoloFight f(1, quillan_lists({6, 29}));
  // A gauge of 90 out of 100 is above seven tenths, so the next frame picks level 2. This script
  // has a single 29, so that level's run has no end to start from and word 6 at index 0 is taken.
  f.tables.bosses[1].protect_max = 100;
  QuillanState& s = state_of(f.body);
  EXPECT_EQ(s.run_end, (std::array<std::int32_t, 3>{1, -1, -1}));
  f.boss().foe()->shared.write().protect = 90;
  f.frame();
  EXPECT_EQ(s.gauge_level, 2);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(s.word, 6);
}

// The drop is measured against hp_mark, and the limit is inclusive: 100 in mode 0, 500 in mode 1.
// Reaching it replaces the running word with 15 and sets interrupted; one point less leaves both
// as they were.
TEST(QuillanFight, AHeavyBlowIsADropOfAFifthOfTheStep) {
  struct Case {
    const char* name;
    std::int32_t mode, word, drop, after;
  } kCases[] = {
      {"mode 0, a drop of 100", 0, 4, 100, 15}, {"mode 0, 99", 0, 4, 99, 4},
      {"mode 1, a drop of 500", 1, 6, 500, 15}, {"mode 1, 499", 1, 6, 499, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(1, quillan_lists({4, 29}, {6, 29}));
    f.boss().hp = 5000;
    f.boss().max_hp = 5000;
    f.frame();
    QuillanState& s = state_of(f.body);
    s.mode = c.mode;
    s.word = c.word;
    // The mark is set after the first frame and just before the drop, so the difference the next
    // frame sees is c.drop and nothing else: 5000 down to 4900 for a drop of 100.
    s.hp_mark = f.boss().hp;
    if (c.mode == 1) f.part().set_act(f.ctx, 12, 3, true);
    f.boss().hp = static_cast<std::int16_t>(f.boss().hp - c.drop);
    f.frame();
    EXPECT_EQ(s.word, c.after);
    EXPECT_EQ(s.interrupted, c.after == 15);
  }
}

TEST(QuillanFight, TheSpinCuesOnlyAsItWrapsPastPi) {
  SoloFight f(1, quillan_lists({4, 29}));
  struct Case {
    const char* name;
    float angle, step;
    bool cue;
  } kCases[] = {
      {"below pi", 3.0f, 0.1f, false},
      {"past pi", 3.1f, 0.1f, true},
      {"past -pi going down", -3.1f, -0.1f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    f.ctx.commands.clear();
    const std::uint32_t a = quillan::spin(fb(c.angle), fb(c.step), 52, f.ctx);
    EXPECT_LE(std::abs(word_float(a)), 3.1415927f);
    EXPECT_EQ(commands_of<cmd::CueAtByte>(f.ctx).size(), c.cue ? 1u : 0u);
  }
}

// The script is a single word 17 and its run end, so the same attack comes round again and again.
// Four attacks are needed to see the cycle close: three sets and then the first once more.
TEST(QuillanFight, ImageAttacksCycleTheirSetsAndAnnounceThem) {
  SoloFight f(1, quillan_lists({17, 29}));
  std::vector<std::int32_t> announced, sets;
  for (int attack = 0; attack < 4; ++attack) {
    bool left = false;
    for (int n = 0; n < 600 && !left; ++n) {
      f.ctx.commands.clear();
      f.frame();
      // Other Kind10 commands may be issued in the same frames, so just the values 39 to 41 are
      // taken as announcements, one for each set.
      for (const cmd::Kind10& k : commands_of<cmd::Kind10>(f.ctx)) {
        if (k.a >= 39 && k.a <= 41) announced.push_back(k.a);
      }
      // This holds on every frame spent in step 6, so one attack may add its set several times.
      // The repeats are folded together after the loop.
      if (f.part().act == 5 && f.part().act_step() == 6) sets.push_back(images_of(f.body).images[0].set);
      // An attack counts as left when act 5 is over and its own announcement has been heard.
      // Without the count, the frames between two attacks would pass at once: before the second
      // announcement the size is 1 while attack 1 needs 2.
      left = !sets.empty() && static_cast<int>(sets.size()) > 0 && f.part().act != 5 && announced.size() == static_cast<std::size_t>(attack + 1);
    }
    ASSERT_TRUE(left) << "attack " << attack;
  }
  EXPECT_EQ(announced, (std::vector<std::int32_t>{39, 40, 41, 39}));
  // Unique drops neighbours that are equal and nothing more, so the return to set 0 survives: 0,
  // 0, 1, 2, 2, 0 becomes 0, 1, 2, 0. Sorting first would lose it.
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  EXPECT_EQ(sets, (std::vector<std::int32_t>{0, 1, 2, 0}));
}

// Position is the index of the running word. Word 11 moves it onto its argument, from 0 to 1, and
// an argument below 1 counts as 1. A position of -1 lies one before the start, so the step to the
// next word lands on index 0.
TEST(QuillanWords, ScriptEdges) {
  // Boss at (0, 2000); member 0 at 500 from it, or one unit more.
  struct Case {
    const char* name;
    std::vector<std::int32_t> pattern;
    float target_y;
    std::int32_t gauge_level;
    std::int32_t word, position_after;
    std::int32_t dash_extra;
  } kCases[] = {
      {"word 11 with 0 dashes with 1", {11, 0, 29}, 1500.0f, 0, 11, 1, 1},
      {"word 11 with -5 dashes with 1", {11, -5, 29}, 1500.0f, 0, 11, 1, 1},
      {"word 11 with 700", {11, 700, 29}, 1500.0f, 0, 11, 1, 700},
      {"word 22 at exactly 500 goes on", {4, 22, 29}, 1500.0f, 0, 22, 1, 0},
      {"word 22 past 500 loops back", {4, 22, 29}, 1499.0f, 0, 22, -1, 0},
      {"word 29 drained restarts at 0", {4, 29}, 1500.0f, 3, 29, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(1, quillan_lists(c.pattern));
    f.member(0).pos = f.member(0).center = pt(0.0f, c.target_y);
    f.boss().target = Slot{0};
    QuillanState& s = state_of(f.body);
    s.word = c.word;
    s.position = 1;
    s.gauge_level = c.gauge_level;
    s.ready = ps2f::kOne;
    s.busy = 1;
    // The script {11, n, 29} has its word at index 0, whereas in the other scripts the word under
    // test stands at index 1.
    if (c.word == 11) s.position = 0;
    quillan::run_word(f.part(), s, c.word, f.ctx);
    EXPECT_EQ(s.position, c.position_after);
    if (c.word == 11) {
      EXPECT_EQ(s.dash_extra, c.dash_extra);
    }
  }
}

// Frames are calls of run_word up to and including the one that ends the word. The waits take one
// call more than their count, 201 for 200, and a word without behaviour ends in its first call, so
// an unknown word can't stall the script.
TEST(QuillanWords, EachWordRunsUntilItsOwnEnd) {
  struct Case {
    const char* name;
    std::int32_t word;
    int frames;
  } kCases[] = {
      {"approach within 500", 1, 1},   {"charge within 500", 2, 1},   {"wait 200", 4, 201},
      {"wait 100", 5, 101},            {"wait 20", 6, 21},            {"orbit a whole turn", 7, 36},
      {"zigzag 30 frames", 13, 31},    {"pose", 16, 1},               {"barrage to its shots", 19, 59},
      {"skill to its 91st frame", 20, 91}, {"fall", 21, 1},          {"loop", 22, 1},
      {"target mode 0", 25, 1},        {"target mode 2", 26, 1},      {"dark", 27, 1},
      {"normal", 28, 1},               {"run end", 29, 1},            {"no behaviour", 12, 1},
      {"none either", 18, 1},          {"nor these", 23, 1},          {"an unknown word", 40, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(1, quillan_lists({c.word, 0, 29}));
    // The target stands 400 from the boss, inside the 500 at which the approach and the charge
    // stop, so words 1 and 2 are over after one call.
    f.member(0).pos = f.member(0).center = pt(0.0f, 1600.0f);
    f.boss().target = Slot{0};
    QuillanState& s = state_of(f.body);
    // Wide enough that no moving word leaves it.
    s.arena = pt(50000.0f, 50000.0f, 0.0f);
    s.busy = 1;
    s.ready = ps2f::kOne;
    s.first_frame = true;
    int frames = 0;
    while (frames < 400) {
      quillan::run_word(f.part(), s, c.word, f.ctx);
      ++frames;
      // A word has ended when busy is cleared and ready is back at one; either alone is not
      // enough. A word that never got there would leave frames at 400 and fail the comparison.
      if (s.busy == 0 && s.ready == ps2f::kOne) break;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

// Both words go through the same vanish states, with 2 the fade and 5 the last. They differ in the
// wait before the fade and in the position they leave: a planned vanish moves it from 5 back to 4,
// a heavy blow's leaves it alone.
TEST(QuillanWords, VanishesAfterAHeavyBlowAtOnceAndAPlannedOneWaits) {
  for (const bool heavy : {true, false}) {
    SCOPED_TRACE(heavy ? "word 15" : "word 14");
    SoloFight f(1, quillan_lists({4, 29}));
    QuillanState& s = state_of(f.body);
    s.position = 5;
    s.interrupted = heavy;
    std::int32_t faded_at = -1, frames = 0;
    while (s.vanish_state != 5 && frames < 400) {
      quillan::run_word(f.part(), s, heavy ? 15 : 14, f.ctx);
      ++frames;
      if (faded_at < 0 && s.vanish_state == 2) faded_at = frames;
    }
    // The loop stops as soon as state 5 is reached, but that state does its work in the call
    // after. This call sets the word to 0 and settles the position.
    quillan::run_word(f.part(), s, heavy ? 15 : 14, f.ctx);
    // The first frame sets the vanish up; after a heavy blow the fade starts on the next,
    // a planned one waits its 40 frames hittable first.
    EXPECT_EQ(faded_at, heavy ? 2 : 41);
    EXPECT_EQ(s.position, heavy ? 5 : 4);
    EXPECT_EQ(s.word, 0);
  }
}

// Every word is 22 and the target is 7000 away, so each one loops back. A loop followed up within
// the same frame would run on through the script; the limit of 2 on the change of position shows
// that a frame handles one word and then stops.
TEST(QuillanWords, ALoopOnlyScriptRunsOneWordAFrame) {
  SoloFight f(1, quillan_lists(std::vector<std::int32_t>(40, 22)));
  f.member(0).pos = f.member(0).center = pt(0.0f, -5000.0f);
  // State 2 puts a member out of the fight, so the far member 0 is the one left to be targeted.
  f.member(1).state = f.member(2).state = 2;
  QuillanState& s = state_of(f.body);
  f.frame();
  s.position = 20;
  std::int32_t last = s.position;
  for (int n = 0; n < 60; ++n) {
    f.frame();
    EXPECT_LE(std::abs(s.position - last), 2) << "frame " << n;
    last = s.position;
  }
}

std::vector<std::size_t> shots(const SoloFight& f) { return f.objects_of_type(9); }

// The projectiles are due on a fixed frame whether or not the flash switch is set. The switch
// decides just the tint: one start and one end when set, none when clear.
TEST(QuillanBarrage, ThreeProjectilesLeaveTogetherEightFramesAfterFrame50) {
  for (const std::uint8_t flash : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(flash != 0 ? "flash switch set" : "flash switch clear");
    SoloFight f(1, quillan_lists({19, 29}));
    f.part().tint_switch = flash;
    f.boss().target = Slot{0};
    QuillanState& s = state_of(f.body);
    f.ctx.commands.clear();
    std::size_t flashes = 0, ends = 0;
    int frame50 = -1, spawned = -1;
    for (int n = 0; n < 70 && spawned < 0; ++n) {
      // word_frames may still hold an earlier word's count until the word has had its first frame,
      // so that frame is left out. The call that finds 50 here is the one the 8 frames are counted
      // from.
      if (s.word_frames == 50 && !s.first_frame) frame50 = n;
      quillan::run_word(f.part(), s, 19, f.ctx);
      flashes += commands_of<cmd::TintStart>(f.ctx).size();
      ends += commands_of<cmd::TintEnd>(f.ctx).size();
      f.ctx.commands.clear();
      if (!shots(f).empty()) spawned = n;
    }
    EXPECT_EQ(spawned - frame50, 8);
    const std::vector<std::size_t> three = shots(f);
    ASSERT_EQ(three.size(), 3u);
    std::vector<std::uint32_t> ys;
    for (std::size_t k = 0; k < 3; ++k) {
      const PoolObject& o = f.body.part.pool.at(three[k]);
      // The first of the three is the leader, marked both in its blueprint and in its mover; the
      // other two carry 0 in both places. The order in the pool is therefore part of what is
      // checked.
      EXPECT_EQ(o.blueprint.blueprint_word(1), k == 0 ? 1u : 0u);
      const auto* shot = dynamic_cast<const quillan::Projectile*>(o.state.get());
      ASSERT_NE(shot, nullptr);
      EXPECT_EQ(shot->mover.lead, k == 0 ? 1 : 0);
      ys.push_back(shot->control[1].y);
    }
    EXPECT_NE(ys[0], ys[1]);
    EXPECT_NE(ys[1], ys[2]);
    EXPECT_EQ(flashes, flash != 0 ? 1u : 0u);
    EXPECT_EQ(ends, flash != 0 ? 1u : 0u);
    EXPECT_EQ(f.part().act, 4);
  }
}

// The end points are compared bit for bit, so at t = 0 and t = 1 the curve must return the control
// points themselves without rounding. Between them it is the cubic Bezier sum: at 0.25 the x parts
// are 4.21875, 210.9375, -42.1875 and 19.2890625, together 192.2578125.
TEST(QuillanBarrage, ACurveStartsAndEndsAtItsOuterPoints) {
  const std::array<ps2f::Vec4, 4> p{pt(10.0f, -20.0f, 30.0f), pt(500.0f, 700.0f, 900.0f), pt(-300.0f, 100.0f, 800.0f),
                                    pt(1234.5f, -987.25f, 10.0f)};
  quillan::BezierMover m = quillan::BezierMover::make(p[0]);
  m.eval(p);
  EXPECT_EQ(m.point, p[0]);
  m.t = ps2f::kOne;
  m.eval(p);
  EXPECT_EQ(m.point, p[3]);
  m.t = fb(0.25f);
  m.eval(p);
  const double t = 0.25, s = 0.75;
  const double want = 10.0 * s * s * s + 500.0 * 3 * s * s * t + -300.0 * 3 * s * t * t + 1234.5 * t * t * t;
  EXPECT_NEAR(word_float(m.point.x), want, 1e-3);
  EXPECT_EQ(m.point.w, ps2f::kOne);
}

// The four points lie evenly on a line, so the path plays no part and t alone is watched. It grows
// by 0.02 a frame at first and by 0.025 later, and it goes on growing during the fade, as the last
// step shows.
TEST(QuillanBarrage, KindZeroSpeedsUpPast035AndFadesAfterArrival) {
  SoloFight f(1, quillan_lists({4, 29}));
  QuillanState& s = state_of(f.body);
  quillan::Projectile shot;
  shot.control = {pt(0.0f, 0.0f), pt(100.0f, 0.0f), pt(200.0f, 0.0f), pt(300.0f, 0.0f)};
  shot.mover = quillan::BezierMover::make(shot.control[0]);
  std::vector<float> steps;
  int after_arrival = 0;
  bool alive = true;
  for (int n = 0; n < 200 && alive; ++n) {
    const float before = word_float(shot.mover.t);
    alive = quillan::step_projectile(shot, 0, 0, f.part(), s, f.ctx);
    steps.push_back(word_float(shot.mover.t) - before);
    if (shot.mover.arrived != 0) ++after_arrival;
  }
  EXPECT_FALSE(alive);
  EXPECT_NEAR(steps.front(), 0.02f, 1e-6);
  // The last step is the difference of two values of t well above 1, where floats are coarser, so
  // it gets a wider tolerance than the first.
  EXPECT_NEAR(steps.back(), 0.025f, 1e-5);
  // Arrived once past 0.984; alpha then falls 0.02 a frame and the shot ends below 0.
  EXPECT_EQ(after_arrival, 51);
}

// Count is the number of the call, from 1. The flash comes on the third call alone and the type 8
// object on the thirtieth alone, while a Kind1 command comes on all 55, including those after the
// shake.
TEST(QuillanWave, FlashesOnCount3StrikesOn40AndShakesTo50) {
  SoloFight f(1, quillan_lists({4, 29}));
  QuillanState& s = state_of(f.body);
  s.wave_state = 2;
  Motion wave;
  wave.set("ANM_xx11wave", [](std::string_view) { return AnimInfo{60, 0}; });
  std::vector<int> flash_counts, ring_counts, shake_counts;
  for (int count = 1; count <= 55; ++count) {
    f.ctx.commands.clear();
    const std::size_t draws = f.rand.draws;
    quillan::wave_step(f.part(), s, wave, f.ctx);
    if (!commands_of<cmd::Kind6>(f.ctx).empty()) flash_counts.push_back(count);
    for (const cmd::ObjectSpawned& o : commands_of<cmd::ObjectSpawned>(f.ctx)) {
      if (o.description[0] == 8) ring_counts.push_back(count);
    }
    // The shake is recognised by what it takes from the generator: at least three draws in a call.
    // All 50 calls up to the limit have to show it.
    if (f.rand.draws - draws >= 3 && count <= 50) shake_counts.push_back(count);
    EXPECT_EQ(commands_of<cmd::Kind1>(f.ctx).size(), 1u);
  }
  EXPECT_EQ(flash_counts, std::vector<int>{3});
  EXPECT_EQ(ring_counts, std::vector<int>{30});
  EXPECT_EQ(shake_counts.size(), 50u);
}

TEST(QuillanImages, StartTheirFlightsAsTheirDelaysRunOut) {
  SoloFight f(1, quillan_lists({4, 29}));
  std::vector<quillan::QuillanImage>& images = images_of(f.body).images;
  quillan::launch_images(images, state_of(f.body), pt(0.0f, -8000.0f), f.ctx);
  std::array<int, 3> started{-1, -1, -1};
  for (int n = 0; n < 80; ++n) {
    quillan::step_images(images, 2, f.part(), f.body.systems, f.ctx);
    for (std::size_t i = 0; i < 3; ++i) {
      // The vector's parts are bit patterns, so their OR is zero when neither has a bit set. A
      // speed along either axis is enough to count as flying.
      if (started[i] < 0 && images[i].part.act == 7 && (images[i].part.act_vector.x | images[i].part.act_vector.y) != 0) started[i] = n;
    }
  }
  // Image 0 flies on its first frame of flight; the others count their 30 and 60 frames
  // down first and fly on the frame the count reaches 0, the 30th and the 60th.
  EXPECT_EQ(started[1] - started[0], 29);
  EXPECT_EQ(started[2] - started[0], 59);
}

// Both limits are strict. At 100.5 the image flies at 150 and at exactly 100 it drops to 100; at
// exactly 70 it still flies, and at 69.5 it bursts instead of moving.
TEST(QuillanImages, BurstBelow70AndSlowDownAt100) {
  struct Case {
    const char* name;
    float distance;
    bool bursts;
    float speed;
  } kCases[] = {
      {"far", 500.0f, false, 150.0f},
      {"just past 100", 100.5f, false, 150.0f},
      {"exactly 100", 100.0f, false, 100.0f},
      {"exactly 70 still flies", 70.0f, false, 100.0f},
      {"below 70 bursts", 69.5f, true, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SoloFight f(1, quillan_lists({4, 29}));
    std::vector<quillan::QuillanImage>& images = images_of(f.body).images;
    quillan::QuillanImage& image = images[0];
    // With the other two held, the step works on image 0 alone, and that one is put straight into
    // its flight act without a launch.
    for (std::size_t i = 1; i < 3; ++i) images[i].part.hold = 1;
    image.part.hold = 0;
    image.part.set_act(f.ctx, 7, 0, true);
    image.target_point = pt(0.0f, 0.0f);
    Chara& slot = f.scene.at(image.slot);
    slot.pos = pt(c.distance, 0.0f);
    // The centre lies on the target point while pos is c.distance away. A distance taken from the
    // centre would be 0 and burst in every row, so the cases also fix that pos is what is
    // measured.
    slot.center = pt(0.0f, 0.0f);
    quillan::step_images(images, 2, f.part(), f.body.systems, f.ctx);
    EXPECT_EQ(image.bursting, c.bursts);
    if (!c.bursts) {
      const float x = word_float(image.part.act_vector.x), y = word_float(image.part.act_vector.y);
      EXPECT_NEAR(std::sqrt(x * x + y * y), c.speed, 0.01f);
    } else {
      EXPECT_EQ(image.burst.state, 1);
    }
  }
}

TEST(QuillanImages, ABurstEndsOnTheFirstFrameWithoutADrawnParticle) {
  SoloFight f(1, quillan_lists({4, 29}));
  quillan::BurstSet burst;
  quillan::reset_burst(burst, f.ctx);
  ASSERT_EQ(burst.state, 1);
  // Half the particles too slow to be drawn from the start; the rest fall out of sight.
  for (std::size_t i = 0; i < quillan::BurstSet::kCount; i += 2) burst.h_speed[i] = fb(10.0f);
  std::vector<quillan::QuillanImage>& images = images_of(f.body).images;
  quillan::QuillanImage& image = images[0];
  for (std::size_t i = 1; i < 3; ++i) images[i].part.hold = 1;
  image.burst = burst;
  image.part.hold = 0;
  image.part.set_act(f.ctx, 7, 0, true);
  image.bursting = true;
  image.target_point = pt(0.0f, 0.0f);
  int frames = 0;
  std::size_t last_drawn = 0;
  while (!image.done && frames < 200) {
    // Read before the step, this is the count left by the frame before. The frame that ends the
    // burst leaves an empty list, which would otherwise overwrite the last real number.
    if (image.burst.state == 1) last_drawn = image.burst.drawn.size();
    quillan::step_images(images, 2, f.part(), f.body.systems, f.ctx);
    ++frames;
  }
  EXPECT_TRUE(image.done);
  EXPECT_GT(last_drawn, 0u);
  EXPECT_TRUE(image.burst.drawn.empty());
  EXPECT_EQ(image.part.hold, 1);
}

// Hands on the fight's own draws and keeps them, for a second run to be given exactly those.
class KeptDraws final : public Rand {
 public:
  explicit KeptDraws(Rand& source) : source_(source) {}
  // emplace_back returns the stored element, so the value recorded and the value handed to the
  // fight are one and the same.
  std::uint32_t next_u32() override { return kept.emplace_back(source_.next_u32()); }
  std::vector<std::uint32_t> kept;

 private:
  Rand& source_;
};

// The first run records each draw and each frame's transcript, and the second is fed those draws.
// Equal transcripts together with nothing left over show that the fight depends on no other source
// of chance and draws the same number of times.
TEST(QuillanFight, TheHarnessRunTakesExactlyTheDrawsItIsGiven) {
  constexpr std::uint32_t kFrames = 3600;
  std::vector<std::vector<std::string>> first;
  std::vector<std::uint32_t> draws;
  std::set<std::int16_t> acts;
  {
    testkit::SoloBattle battle(1, 0);
    KeptDraws keeper(battle.rand);
    // The keeper goes in after the battle is built, so draws made during construction are not
    // recorded. The second battle is built the same way before its generator is swapped, which
    // keeps the two lists aligned.
    battle.fight.ctx.rand = &keeper;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
      battle.step();
      first.push_back(battle.transcript());
    }
    draws = keeper.kept;
    acts = battle.acts();
  }
  // From its set-up to its defeat through every act the fight plays.
  for (const std::int16_t act : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14}) EXPECT_TRUE(acts.contains(act)) << act;
  testkit::SoloBattle again(1, 0);
  {
    testkit::ScriptedRand scripted(draws);
    again.fight.ctx.rand = &scripted;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
      again.step();
      // One differing frame shifts everything after it, so the run stops at the first and names
      // it.
      ASSERT_EQ(again.transcript(), first[n]) << "frame " << n;
    }
    EXPECT_EQ(scripted.left(), 0u);
  }
}

// The range of 150.9 is cut to 150 before the comparison. The member at exactly 150 is reached,
// the one at 150.5 is not, although it lies inside the uncut range.
TEST(QuillanWave, ReachesTheMembersWithinSkill4sRangeTruncated) {
  SoloFight f(1, quillan_lists({4, 29}));
  QuillanState& s = state_of(f.body);
  s.wave_state = 2;
  s.wave_skill = 4;
  const std::uint32_t range = fb(150.9f);
  std::memcpy(f.tables.skills[4].block.data() + 4, &range, 4);
  const ps2f::Vec4 at = f.boss().pos;
  // 150.5 lies within the range itself but past its whole part.
  const std::array<float, 3> away{150.0f, 150.5f, 2000.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    f.member(i).pos = f.member(i).center = pt(word_float(at.x) + away[i], word_float(at.y));
  }
  Motion wave;
  // Whole copies are compared, so any change to a member counts as being reached, and the two
  // outside must not change in any field.
  const std::array<Chara, 3> before{f.member(0), f.member(1), f.member(2)};
  f.ctx.notes.clear();
  quillan::wave_step(f.part(), s, wave, f.ctx);
  // The wave's hold lands on the member within the radius alone.
  EXPECT_NE(f.member(0), before[0]);
  EXPECT_EQ(f.member(1), before[1]);
  EXPECT_EQ(f.member(2), before[2]);
}

void pass_without_own() {
  SoloFight f(1, quillan_lists({4, 29}));
  const std::vector<std::uint8_t> kinds{0, 21, 20};
  BossSystems list = systems::from_kinds(kinds);
  // Index 1 is kind 21, the projectiles' pass. It has to be moved out before the erase, because it
  // is then stepped against a list that no longer holds it, as a running system would be.
  BossSystem pass = std::move(list[1].second);
  list.erase(list.begin() + 1);
  pass.ops->step(pass, 0, f.part(), list, f.ctx);
}

// A complete def has the kinds 0, 19, 20 and 21. Each row leaves out one of 19, 0 and 20 and must
// stop with the message for that one, which shows that each is looked up separately.
TEST(QuillanFightDeathTest, ADefWithoutItsSystemsStops) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> kinds;
    const char* message;
  } kCases[] = {
      {"own", {0, 21, 20}, "Quillan's def has its own"},
      {"wave", {21, 20, 19}, "Quillan's def has its wave"},
      {"images", {0, 21, 19}, "Quillan's def has its images"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // This is a copy, so the changed kinds stay within the case and the shared def keeps its own.
    BossDef def = *boss_def(1);
    def.kinds = c.kinds;
    EXPECT_DEATH(
        {
          SoloFight f(1, quillan_lists({4, 29}));
          (void)quillan::setup(f.ctx, {pt(0.0f, 0.0f), pt(0.0f, 0.0f), {}}, &def);
        },
        c.message);
  }
  // The projectiles' pass reads Quillan's own state beside it.
  EXPECT_DEATH(pass_without_own(), "Quillan's def has its own");
}

}  // namespace
}  // namespace tovel::battle
