// Duskel's fight: his set-up with both brothers in their own slots, the brothers lent and
// returned each frame, his pattern codes, the notes re-addressed to the brothers, his acts
// as timetables and the brothers' wave, Tornade and relayed hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/battle_kit.h"
#include "support/duskel_battle.h"
#include "support/solo_fight.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/duskel/brother.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;
using testkit::pt;

// Builds the lists a fight runs on. A list holds codes followed by their words and closes with -1;
// the default {2, 10, -1} is code 2 with a wait of 10 frames, over and over. The three skill
// tables use separate number ranges, so a test can tell from the chosen skill which table it came
// from and at which index.
Combat duskel_lists(std::vector<std::int32_t> normal, std::vector<std::int32_t> super = {2, 10, -1},
                    std::vector<std::int32_t> epitaph = {2, 10, -1}) {
  Combat c;
  c.duskel_normal = std::move(normal);
  c.duskel_super = std::move(super);
  c.duskel_epitaph = std::move(epitaph);
  c.duskel_skills = {157, 158, 159, 160};
  c.duskel_magic_skills = {200, 201, 202, 203};
  c.duskel_tornade_skills = {210, 211, 212, 213};
  // Built once by a lambda called on the spot and kept until the program ends, so the names
  // outlive each Combat filled from them. The 23 names run from 0 to 22, the same range as the
  // acts the harness fight looks for.
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 23; ++i) v.push_back("ANM_x51_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kClips) {
    c.duskel_anims.emplace_back(clip);
    c.duskel_brother_anims.emplace_back(clip);
    c.duskel_brother2_anims.emplace_back(clip);
  }
  return c;
}

template <class T>
T& system_of(Boss& body, std::uint8_t kind) {
  // Both the kind number and the dynamic type must match; an entry with the right kind but another
  // type is passed over. The reference points into the object the body owns, so it is good only as
  // long as the body keeps that system.
  for (auto& [k, s] : body.systems) {
    if (k == kind) {
      if (auto* t = dynamic_cast<T*>(s.owned.get())) return *t;
    }
  }
  tovel::fatal("a system the test names");
}

// A solo fight with access to the systems behind Duskel: kinds 3, 4 and 5 sit on his own body and
// kind 6 on each brother's. Each accessor looks its system up again on every call, so no reference
// goes stale between frames.
struct DuskelFight : testkit::SoloFight {
  explicit DuskelFight(const Combat& lists, std::int32_t clip_frames = 60) : SoloFight(4, lists, clip_frames) {}

  duskel::DuskelState& own() { return system_of<duskel::DuskelState>(body, 3); }
  // The slots in this holder stay filled for the whole fight, while entries is filled only while
  // the brothers are lent and is empty again after each frame.
  duskel::Brothers& holder() { return system_of<duskel::BrothersState>(body, 4).brothers; }
  duskel::HaskState& hask() { return system_of<duskel::HaskState>(body, 5); }
  Slot brother(std::size_t i) { return holder().slots[i]; }
  // Reads the body through the brother's slot, so the box must be there. The tests call it only
  // when the brothers have been given back.
  Boss& brother_body(std::size_t i) { return *scene.at(brother(i)).foe()->boss; }
  duskel::BrotherState& brother_state(std::size_t i) {
    return system_of<duskel::BrotherSystem>(brother_body(i), 6).state;
  }
  // f with both brothers lent and the view built, as the frame's phases do.
  template <class F>
  void with_view(F&& f) {
    // The steps run as Duskel, so the current slot has to be his before the brothers are lent.
    ctx.current = kBossSlot;
    // Phase 11 lends the brothers to the holder and phase 12 gives them back, so the pair must
    // stay together around the call. The view only refers to the three systems, and f must not
    // keep it beyond the call.
    duskel::step_brothers(holder(), 11, body.part, body.systems, ctx);
    duskel::View view{own(), holder(), hask()};
    f(view);
    duskel::step_brothers(holder(), 12, body.part, body.systems, ctx);
  }
  // Runs a single pattern step from position p and returns the position the next step would start
  // from. The acts it sets can be read afterwards from all three bodies.
  std::int32_t code(std::vector<std::int32_t> list, std::int32_t p) {
    std::int32_t out = 0;
    with_view([&](duskel::View& v) { out = duskel::pattern_step(v, body.part, ctx, list, p); });
    return out;
  }
  // Every member standing far away, beyond any reach.
  void party_away() {
    for (std::size_t i = 0; i < 3; ++i) member(i).pos = member(i).center = pt(20000.0f, 20000.0f);
  }
};

TEST(Duskel, SetUpPutsBothBrothersInTheirOwnSlotsAndEveryFrameGivesThemBack) {
  DuskelFight f(duskel_lists({2, 10, -1}));
  EXPECT_EQ(f.boss().pos, pt(0.0f, 0.0f));
  ASSERT_NE(f.brother(0), f.brother(1));
  for (std::size_t i = 0; i < 2; ++i) {
    const Chara& b = f.scene.at(f.brother(i));
    ASSERT_TRUE(b.foe() != nullptr && b.foe()->boss);
    // Duskel stands at the origin, so brother 0 belongs 300 to one side of him and brother 1 as
    // far to the other.
    EXPECT_EQ(b.pos, pt(i == 0 ? 300.0f : -300.0f, 0.0f)) << i;
    EXPECT_EQ(f.brother_state(i).index, static_cast<std::int32_t>(i));
    EXPECT_EQ(f.brother_state(i).duskel, kBossSlot);
    EXPECT_TRUE(f.scene.contains(f.brother(i)));
  }
  EXPECT_EQ(f.part().pattern_set, 1);
  // The set-up has already run the first code: code 2 took its word 10 as the wait, which leaves
  // the position at 2, on the closing -1.
  EXPECT_EQ(f.part().pattern_position, 2);
  EXPECT_EQ(f.part().wait, 10);
  // Thirty frames take the pattern through its 10-frame wait more than once, with a loan and a
  // return in every frame.
  f.frames(30);
  for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(f.scene.at(f.brother(i)).foe()->boss) << i;
  EXPECT_TRUE(f.holder().entries.empty());
}

TEST(Duskel, TheBrothersGoBackInTheirOwnBoxesAndTheNotesKeepTheirRoom) {
  DuskelFight f(duskel_lists({2, 10, -1}));
  f.frames(2);
  // The raw addresses are kept so that the final check can tell the same box put back from a new
  // box with equal contents.
  const Boss* boxes[] = {f.scene.at(f.brother(0)).foe()->boss.get(), f.scene.at(f.brother(1)).foe()->boss.get()};
  f.ctx.notes.clear();
  // With room for 32 notes, adding one never moves the list, and clear() keeps the room. A changed
  // address can then only come from the frame putting another list in its place.
  f.ctx.notes.reserve(32);
  const BattleNote* notes = f.ctx.notes.data();
  for (int n = 0; n < 30; ++n) {
    f.ctx.notes.push_back(note::Critical{Who::chara(kBossSlot)});
    f.frame();
    EXPECT_EQ(f.ctx.notes.data(), notes) << "the notes' filter works in the list it is given, frame " << n;
    f.ctx.notes.clear();
    f.ctx.commands.clear();
  }
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.scene.at(f.brother(i)).foe()->boss.get(), boxes[i]) << i;
}

TEST(Duskel, AStoppedDuskelStillGivesTheBrothersBack) {
  DuskelFight f(duskel_lists({3, -1}));
  // A stopped Duskel runs no pattern, but the return must not depend on that: a brother left in
  // the holder would leave his slot without a body for the next frame.
  f.part().hold = 1;
  f.frames(3);
  for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(f.scene.at(f.brother(i)).foe()->boss) << i;
  EXPECT_TRUE(f.holder().entries.empty());
}

TEST(Duskel, PatternCodesActOnAllThreeAndAnswerTheNextPosition) {
  // position is where the step starts and next where it must say to go on; act is Duskel's act
  // afterwards and brothers the act of both brothers. In the first row position 3 holds the
  // closing -1, so the code 3 at index 0 runs and the answer is 1. In the last row code 6 uses the
  // 400 as its word, so the answer is 2.
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    std::int32_t position, next;
    std::int16_t act, brothers;
  };
  const Case kCases[] = {
      {"a closing -1 runs the first code and goes on at 1", {3, 2, 5, -1}, 3, 1, 16, 16},
      {"code 1 the wave", {1, -1}, 0, 1, 4, 4},
      {"code 10 skips its word", {10, 99, 3, -1}, 0, 2, 20, 20},
      {"code 15 Hask", {15, -1}, 0, 1, 3, 15},
      {"code 16 the grab", {16, -1}, 0, 1, 5, 15},
      {"code 17 the Tornade", {17, -1}, 0, 1, 21, 21},
      {"code 18 the hold", {18, -1}, 0, 1, 6, 6},
      {"code 19 the spell", {19, -1}, 0, 1, 22, 22},
      {"code 0 idles", {0, -1}, 0, 1, 0, 0},
      {"code 13 idles", {13, -1}, 0, 1, 0, 0},
      {"code 14 idles", {14, -1}, 0, 1, 0, 0},
      {"code 20 idles", {20, -1}, 0, 1, 0, 0},
      {"past the end idles", {3, -1}, 7, 8, 0, 0},
      {"code 6 dashes", {6, 400, -1}, 0, 2, 7, 7},
  };
  for (const Case& c : kCases) {
    DuskelFight f(duskel_lists({2, 10, -1}));
    // Duskel begins in act 16 so that the rows that expect the idle act 0 need a real change.
    f.part().set_act(f.ctx, 16, 0, true);
    EXPECT_EQ(f.code(c.codes, c.position), c.next) << c.name;
    EXPECT_EQ(f.part().act, c.act) << c.name;
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.brother_body(i).part.act, c.brothers) << c.name << " " << i;
  }
}

TEST(Duskel, TheBrothersSkillCodesWaitWithoutATarget) {
  {
    // Code 9 with mode -1 and the party down: the endless wait, past the mode.
    DuskelFight f(duskel_lists({2, 10, -1}));
    f.party_down();
    // The answer 2 is the index of the 300: only the code and its mode have been passed, although
    // the list goes on.
    EXPECT_EQ(f.code({9, -1, 300, -1}, 0), 2);
    EXPECT_EQ(f.part().wait, -1);
  }
  {
    // Code 11 with nobody to choose: 30 frames, then the same code again.
    DuskelFight f(duskel_lists({2, 10, -1}));
    f.party_down();
    // The target is cleared as well as the party being down, so that no earlier choice can stand
    // in for a new one.
    f.boss().target.reset();
    // Starting and answering at 2 is what makes the code run again after its 30 frames; its word
    // at index 3 is not passed.
    EXPECT_EQ(f.code({2, 5, 11, 300, -1}, 2), 2);
    EXPECT_EQ(f.part().wait, 30);
  }
}

TEST(Duskel, AProtectNoteAboutDuskelGoesToEachBrother) {
  DuskelFight f(duskel_lists({2, 10, -1}));
  const Slot other = 1;
  const BattleNote kept = note::Critical{Who::chara(kBossSlot)};
  // The Protect about Duskel is replaced on the spot by a Protect and a SetProtect for each
  // brother, in the brothers' order, and his own SetProtect goes. Five notes therefore become
  // seven: the kept one, four copies and the two about the other slot, which stay as they are.
  f.ctx.notes = {kept, note::Protect{1, 0, Who::chara(kBossSlot)}, note::SetProtect{1, Who::chara(kBossSlot)},
                 note::Protect{1, 0, Who::chara(other)}, note::SetProtect{1, Who::chara(other)}};
  duskel::Brothers both;
  both.entries = {duskel::Brother{{}, {}, 4}, duskel::Brother{{}, {}, 5}};
  duskel::readdress_notes(f.ctx, both, 1);
  const std::vector<BattleNote> expected = {kept,
                                            note::Protect{1, 0, Who::chara(4)},
                                            note::SetProtect{1, Who::chara(4)},
                                            note::Protect{1, 0, Who::chara(5)},
                                            note::SetProtect{1, Who::chara(5)},
                                            note::Protect{1, 0, Who::chara(other)},
                                            note::SetProtect{1, Who::chara(other)}};
  EXPECT_EQ(f.ctx.notes, expected);
  // With one brother left only he gets the copies.
  both.entries.pop_back();
  f.ctx.notes = {note::Protect{1, 0, Who::chara(kBossSlot)}};
  duskel::readdress_notes(f.ctx, both, 0);
  // The input held no SetProtect, so the one in the result is made from the Protect alone.
  EXPECT_EQ(f.ctx.notes, (std::vector<BattleNote>{note::Protect{1, 0, Who::chara(4)}, note::SetProtect{1, Who::chara(4)}}));
  // Only a SetProtect about him: it is dropped and the rest keep their order.
  f.ctx.notes = {kept, note::SetProtect{1, Who::chara(kBossSlot)}, note::Critical{Who::chara(other)}};
  duskel::readdress_notes(f.ctx, both, 0);
  EXPECT_EQ(f.ctx.notes, (std::vector<BattleNote>{kept, note::Critical{Who::chara(other)}}));
}

TEST(Duskel, HisBreakCountdownIsCopiedToTheBrothersEvenAtZero) {
  DuskelFight f(duskel_lists({2, 10, -1}));
  // The brothers start at 77 and Duskel at 0, so a copy that passed over zero would leave the 77
  // standing.
  for (std::size_t i = 0; i < 2; ++i) f.scene.shared_param_write(f.brother(i))->protect_break = 77;
  f.scene.shared_param_write(kBossSlot)->protect_break = 0;
  f.frame();
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.scene.shared_param(f.brother(i))->protect_break, 0) << i;
}

TEST(Duskel, CirclingLastsThreeHundredFramesWhileTheTargetStaysOutOfReach) {
  // Code 3 starts the circling, act 16. The 1000-frame wait after it keeps the pattern from coming
  // back to act 16 while the frames are counted.
  DuskelFight f(duskel_lists({3, 2, 1000, -1}));
  f.frames(1);
  ASSERT_EQ(f.part().act, 16);
  // The count starts at 1 because one frame has already run in act 16. The bound of 400 only ends
  // the loop if the act never does.
  std::uint32_t n = 1;
  while (f.part().act == 16 && n < 400) {
    f.frame();
    ++n;
  }
  // Counter 0 to 300: the 301st frame restarts the pattern.
  EXPECT_EQ(n, 301u);
}

TEST(Duskel, TheDashEndsAfter121FramesOrNearItsGoal) {
  {
    // The fight itself just waits, so the dash comes only from the code stepped by hand below.
    DuskelFight f(duskel_lists({2, 1000, -1}));
    // The word 100000 puts the goal too far off to reach, which leaves the frame limit as the only
    // way for the dash to end.
    f.with_view([&](duskel::View& v) { (void)duskel::pattern_step(v, f.part(), f.ctx, std::vector<std::int32_t>{6, 100000, -1}, 0); });
    std::uint32_t n = 0;
    while (f.part().act == 7 && n < 300) {
      f.frame();
      ++n;
    }
    // Step 0, the 121 frames of step 1, the frame past 120 and the restart.
    EXPECT_EQ(n, 124u);
  }
  {
    DuskelFight f(duskel_lists({2, 1000, -1}));
    // With a word of 100 the goal is close, and the dash is over after 3 frames instead of 124.
    f.with_view([&](duskel::View& v) { (void)duskel::pattern_step(v, f.part(), f.ctx, std::vector<std::int32_t>{6, 100, -1}, 0); });
    std::uint32_t n = 0;
    while (f.part().act == 7 && n < 300) {
      f.frame();
      ++n;
    }
    EXPECT_EQ(n, 3u);
  }
}

TEST(Duskel, TheWanderDashesBackFromOutsideTheArenaAtOnce) {
  DuskelFight f(duskel_lists({7, -1}));
  f.frame();
  ASSERT_EQ(f.part().act, 8);
  // The wander is already running when he is moved out to 2900, so the next frame alone has to
  // notice it and change to the dash, act 7.
  f.boss().pos = f.boss().center = pt(2900.0f, 0.0f);
  f.frame();
  EXPECT_EQ(f.part().act, 7);
}

TEST(Duskel, WithoutTintControlNoActPushesTheTint) {
  for (const std::int32_t code : {15, 10, 19}) {
    // The 0 is there for code 10, which skips one word. After codes 15 and 19 it is simply a
    // further code.
    DuskelFight f(duskel_lists({code, 0, -1}));
    f.part().tint_switch = 0;
    const auto table = f.timetable(600, {13, 14});
    EXPECT_TRUE(table.empty()) << code;
  }
  // The same query with the tint switch left alone must find something; otherwise the empty tables
  // above could come from a query that never matches.
  DuskelFight lit(duskel_lists({19, -1}));
  EXPECT_FALSE(lit.timetable(200, {13, 14}).empty());
}

TEST(Duskel, HasksSummoningStrikesAtFifteenAndEnds) {
  DuskelFight f(duskel_lists({15, 2, 1000, -1}), 100);
  f.frame();
  ASSERT_EQ(f.part().act, 3);
  std::vector<std::uint16_t> steps;
  std::uint32_t n = 0;
  while (f.part().act == 3 && n < 800) {
    f.frame();
    ++n;
    // A step is noted only when it differs from the last one, so the list shows the order of the
    // steps and not their length. The closing 0 is read on the frame that leaves act 3 and belongs
    // to the act that follows.
    if (steps.empty() || steps.back() != f.part().act_step()) steps.push_back(f.part().act_step());
  }
  EXPECT_LT(n, 800u);
  EXPECT_EQ(steps, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(f.part().hask, 0);
  EXPECT_EQ(f.part().defeated, 0);
  // Both brothers must be visible again once the summoning is over.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.brother_body(i).part.shown, 1) << i;
}

TEST(Duskel, TheTornadeSpinsTo211AndEndsOn212) {
  DuskelFight f(duskel_lists({17, 2, 1000, -1}));
  f.frame();
  ASSERT_EQ(f.brother_body(0).part.act, 21);
  // To the spin: both fade out and in.
  std::uint32_t guard = 0;
  while (f.brother_body(0).part.act_step() != 2 && guard++ < 200) f.frame();
  ASSERT_EQ(f.brother_body(0).part.act_step(), 2);
  std::uint32_t last_cue = 0, ended = 0;
  for (std::uint32_t n = 1; n <= 260 && ended == 0; ++n) {
    // Clearing before each frame ties a cue found afterwards to frame n, so last_cue ends up as
    // the last frame that sent it.
    f.ctx.commands.clear();
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::CueByte>(&c); cue != nullptr && cue->cue == 169) last_cue = n;
    }
    const BossPart& first = f.brother_body(0).part;
    // The first frame that finds the brother out of step 2 or out of act 21 counts as the end. The
    // cue still comes on frame 211, and frame 212 is that end.
    if (first.act != 21 || first.act_step() != 2) ended = n;
  }
  EXPECT_EQ(last_cue, 211u);
  EXPECT_EQ(ended, 212u);
}

TEST(Duskel, TheWaveStartsItsWaitAtOnceBeyond500) {
  DuskelFight f(duskel_lists({1, -1}));
  // Only brother 0 is put past 500. Brother 1 keeps his offset and serves as the comparison: his
  // counter is still 0 when the first brother's wait already stands at 1.
  f.brother_state(0).offset = pt(600.0f, 0.0f);
  f.frame();
  f.frame();
  ASSERT_EQ(f.brother_body(0).part.act, 4);
  EXPECT_EQ(f.brother_body(0).part.act_step(), 1);
  EXPECT_EQ(f.brother_body(0).part.act_counter(), 1);
  EXPECT_EQ(f.brother_body(1).part.act_counter(), 0);
}

TEST(Duskel, TheWaveLiftsTheBrothersOffTheGroundAndTheirReturnPutsThemBack) {
  DuskelFight f(duskel_lists({1, -1}));
  EXPECT_EQ(f.part().collision, 0);
  // The brothers are set to 1 first, so that the 0 checked below has to come from the wave.
  for (std::size_t i = 0; i < 2; ++i) f.brother_body(i).part.collision = 1;
  f.frame();
  f.frame();
  ASSERT_EQ(f.brother_body(0).part.act, 4);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.brother_body(i).part.collision, 0) << i;
  // Each brother comes back from his wave keeping to the ground, whatever he kept before.
  for (std::size_t i = 0; i < 2; ++i) f.brother_body(i).part.saved_collision = 0;
  bool back[2] = {false, false};
  // was holds each brother's step from the frame before. His return ends on the frame where that
  // was 4 and the step no longer is, and back makes sure that only his first return is checked.
  std::uint16_t was[2] = {0, 0};
  for (int n = 0; n < 2000 && !(back[0] && back[1]); ++n) {
    f.frame();
    for (std::size_t i = 0; i < 2; ++i) {
      const BossPart& b = f.brother_body(i).part;
      // The frame his return ends step 4 (the next wave may already have set him back).
      if (!back[i] && was[i] == 4 && b.act_step() != 4) {
        back[i] = true;
        EXPECT_EQ(b.collision, 1) << i;
      }
      was[i] = b.act_step();
    }
  }
  EXPECT_TRUE(back[0] && back[1]);
}

TEST(Duskel, AStoppedBrotherClearsHisHitWordAndHoldsHisCountdown) {
  DuskelFight f(duskel_lists({2, 1000, -1}));
  f.brother_body(0).part.hold = 1;
  // The position is kept to show that a stopped brother does not move during the frame.
  const ps2f::Vec4 at = f.scene.at(f.brother(0)).pos;
  f.scene.at(f.brother(0)).event_mark = 1;
  f.part().defeated = 1;
  f.scene.shared_param_write(kBossSlot)->protect_break = 10;
  f.scene.shared_param_write(f.brother(0))->protect_break = 10;
  f.frame();
  EXPECT_EQ(f.scene.at(f.brother(0)).event_mark, 0);
  EXPECT_EQ(f.scene.at(f.brother(0)).pos, at);
  // In a single frame with defeated set, Duskel's value goes from 10 to 11.
  EXPECT_EQ(f.scene.shared_param(kBossSlot)->protect_break, 11);
}

TEST(Duskel, TheMagicDrawOfMinusTwoToThe31PicksTheFirstSpell) {
  DuskelFight f(duskel_lists({19, -1}));
  // Read as a signed number the draw is -2147483648, whose positive counterpart does not fit in 32
  // bits. It divides evenly by the four spells, so the index must be 0 and the skill 200.
  testkit::ScriptedRand drawn({0x80000000u});
  f.ctx.rand = &drawn;
  f.frame();
  EXPECT_EQ(f.own().skill, 200);
  EXPECT_EQ(drawn.left(), 0u);
}

TEST(Duskel, AHitOnABrotherIsSharedByAllThree) {
  DuskelFight f(duskel_lists({2, 1000, -1}));
  for (const Slot s : {kBossSlot, f.brother(0), f.brother(1)}) {
    f.scene.at(s).hp = 10000;
    f.scene.at(s).max_hp = 10000;
  }
  // The body in its slot, as world combat keeps it, so that the hit finds him.
  f.scene.at(kBossSlot).foe()->boss = Box<Boss>(f.body);
  Chara& b = f.scene.at(f.brother(0));
  b.affect_kind = 1;
  b.affect_amount = 900;
  // The hit list works for the current slot, so that must be the struck brother and not Duskel.
  f.ctx.current = f.brother(0);
  systems::run_hit_list(f.brother_body(0), f.ctx);
  // Duskel is read from his slot, where the hit reached him, and not through the fight's own body.
  // The kind 1 hit of 900 costs a tenth, so 10000 becomes 9910 in all three slots.
  Boss& duskel = *f.scene.at(kBossSlot).foe()->boss;
  for (const Slot s : {kBossSlot, f.brother(0), f.brother(1)}) EXPECT_EQ(f.scene.at(s).hp, 9910) << s;
  EXPECT_EQ(duskel.part.act, 0);
  EXPECT_TRUE(f.scene.at(f.brother(0)).foe()->boss);
  EXPECT_TRUE(f.scene.at(f.brother(1)).foe()->boss);
}

TEST(Duskel, AStunnedBrotherTellsDuskelAtOnce) {
  DuskelFight f(duskel_lists({2, 1000, -1}));
  f.frame();
  ASSERT_EQ(f.brother_state(0).raised[2], 0);
  // Message 3 raises the flag at index 2. Both flags must be down beforehand, or the checks after
  // the stun would prove nothing.
  ASSERT_EQ(f.brother_state(1).raised[2], 0);
  const ps2f::Vec4 offset = f.brother_state(0).offset;
  f.brother_body(0).part.stun = 1;
  f.frame();
  // He stands still and sends message 3; Duskel's effect on the other lands in the same
  // frame, before the other's own step, which then tells too.
  EXPECT_EQ(f.brother_state(0).raised[2], 1);
  EXPECT_EQ(f.brother_state(0).offset, offset);
  EXPECT_EQ(f.brother_body(0).part.stun_counter, 1);
  EXPECT_EQ(f.brother_state(1).raised[2], 1);
}

TEST(Duskel, ADrainedBrotherHitAgainInTheDrainSendsNothing) {
  for (const bool drained : {false, true}) {
    DuskelFight f(duskel_lists({2, 1000, -1}));
    f.scene.at(kBossSlot).foe()->boss = Box<Boss>(f.body);
    // The two runs differ only in this flag. Without it the kind 13 hit sends Duskel to act 11 and
    // clears tough; with it he stays in act 0 and tough remains 1.
    f.brother_body(0).part.second_phase = drained ? 1 : 0;
    f.scene.at(f.brother(0)).affect_kind = 13;
    f.ctx.current = f.brother(0);
    systems::run_hit_list(f.brother_body(0), f.ctx);
    const BossPart& duskel = f.scene.at(kBossSlot).foe()->boss->part;
    EXPECT_EQ(duskel.act, drained ? 0 : 11) << drained;
    EXPECT_EQ(duskel.tough, drained ? 1 : 0) << drained;
  }
}

TEST(DuskelDeathTest, HisStepWithoutHisSystemsStops) {
  DuskelFight f(duskel_lists({2, 1000, -1}));
  duskel::DuskelState own;
  BossSystems none;
  // Each step is handed its own state and looks for its partner among the systems, so with an
  // empty list step_body misses the brothers and step_brothers misses Duskel's state.
  EXPECT_DEATH(duskel::step_body(own, 1, f.part(), none, f.ctx), "Duskel's def has its brothers");
  duskel::Brothers brothers;
  EXPECT_DEATH(duskel::step_brothers(brothers, 2, f.part(), none, f.ctx), "Duskel's def has its own");
}

// Acts without a step of their own (code 5 sets act 17 on all three) end with their clip,
// or on the next frame without one, back in the idle act, brothers included.
TEST(Duskel, AnActWithoutAStepReturnsAllThreeToIdle) {
  for (const bool clip : {true, false}) {
    Combat lists = duskel_lists({5, 2, 1000, -1});
    // Only Duskel's clips are removed. The brothers keep theirs and must still fall idle with him
    // on the first frame.
    if (!clip) lists.duskel_anims.clear();
    DuskelFight f(lists, 30);
    ASSERT_EQ(f.part().act, 17);
    std::uint32_t n = 0;
    while (f.part().act == 17 && n < 100) {
      f.frame();
      ++n;
    }
    // A 30-frame clip ends once its last frame, 29 steps on, is reached.
    EXPECT_EQ(n, clip ? 29u : 1u) << clip;
    EXPECT_EQ(f.part().act, 0) << clip;
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(f.brother_body(i).part.act, 0) << clip << " " << i;
  }
}

// The harness's fight from set-up to his stop: every act of his and his brothers' is
// reached, the half-gauge list is entered once, and all three slots show one health and
// one gauge after every frame.
TEST(Duskel, TheHarnessFightReachesEveryActWithOneHealthOnAllThree) {
  testkit::DuskelBattle battle(0);
  std::uint32_t super_entries = 0;
  std::uint8_t last_set = 1;
  bool stopped = false;
  for (std::uint32_t n = 0; n < 3600 && !stopped; ++n) {
    battle.step();
    const BossPart& part = battle.body().part;
    // Only a change to set 2 is counted, not each frame spent in it, so a second entry would show
    // up as 2.
    if (part.pattern_set == 2 && last_set != 2) ++super_entries;
    last_set = part.pattern_set;
    const Scene& scene = battle.fight.scene;
    for (std::size_t i = 0; i < 2; ++i) {
      // These checks end the test at the first frame that differs, so the number printed is where
      // the slots went apart.
      ASSERT_EQ(scene.at(battle.brother(i)).hp, scene.at(kBossSlot).hp) << n;
      ASSERT_EQ(scene.shared_param(battle.brother(i))->protect, scene.shared_param(kBossSlot)->protect) << n;
      ASSERT_TRUE(scene.at(battle.brother(i)).foe()->boss) << n;
    }
    stopped = part.hold != 0;
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(super_entries, 1u);
  EXPECT_NE(battle.drained_at(), 0u);
  std::set<std::int16_t> all = battle.acts();
  // An act counts when either Duskel or a brother reached it. The two iterators come from separate
  // calls, so brother_acts() has to refer to one and the same set.
  all.insert(battle.brother_acts().begin(), battle.brother_acts().end());
  std::vector<std::int16_t> missing;
  for (std::int16_t act = 0; act <= 22; ++act) {
    // Acts 9, 10 and 19 are not asked for; the other 20 from 0 to 22 must turn up.
    if (act != 9 && act != 10 && act != 19 && !all.contains(act)) missing.push_back(act);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace tovel::battle
