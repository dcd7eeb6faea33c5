// Ulvareth's killer eyes: the pattern codes of their own over the common ones, the holding
// pattern and the slave order, the grab's hold on its target, the armour, the bounce of
// the throw and the whole entrance from a launch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/boss_kit.h"
#include "support/float_bits.h"
#include "support/third_battle.h"
#include "support/third_fight.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::pt;
namespace third = ulvareth::third;
namespace killer = ulvareth::killer_eye;

// Lists with values the tests can tell apart. The thirteen killer skills are 40 to 52 and the
// three compels 60 to 62, so neither can be mistaken for skill 154, which code 16 casts. The
// downner list opens with 7, 40, and the launch test reads that pair back as kApproachAct with
// act_step() 40. Change a list here and those expectations change with it.
Combat killer_lists() {
  Combat c = testkit::third_lists({2, 1000, -1}, {2, 1000, -1});
  c.ulvareth_killer_anims = {"ANM_kill0", std::nullopt, std::nullopt, "ANM_kill3", "ANM_kill4"};
  c.ulvareth_killer_acts = {17, 2, 10, -1};
  c.ulvareth_downner_acts = {7, 40, 2, 10, -1};
  c.ulvareth_rips_acts = {14, 2, 10, -1};
  c.ulvareth_killer_skills = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
  c.ulvareth_killer_compels = {60, 61, 62};
  c.ulvareth_killer_turns = {0.0f, 2.0f, -2.0f};
  return c;
}

// A quiet third form with one killer eye of our own in a fresh slot, numbered.
struct KillerFight {
  // The context keeps a plain pointer to this object's rand, so a KillerFight must stay where it
  // was built. Members are built in declaration order: rand, then f, then own. The eye is made in
  // the body because boss::spawn_foe and killer::make need the finished context with the form's
  // slot as the current one.
  explicit KillerFight(std::int32_t number = 0) : f(killer_lists()) {
    f.ctx.rand = &rand;
    f.ctx.current = testkit::kBossSlot;
    // Rows 0 to 199 have to exist before a pattern runs, since the casts tested here reach up to
    // row 154.
    f.tables.skills.resize(200);
    own = killer::make(f.ctx, boss::spawn_foe(f.ctx, 9), pt(0.0f, 2500.0f), {0, 0, 0, ps2f::kOne});
    third::great_state(own).index = number;
  }
  third::GreatEyeMaster master(bool held = false) const {
    return {testkit::kBossSlot, {0, 0, 0, ps2f::kOne}, pt(0.0f, 1500.0f, 200.0f), held};
  }
  // Two BossParts are in play. f.part() is the form's and goes in as the master's side, while
  // part() below is the eye's own, which the tests read and set. The master record sits in a local
  // so that it lives through the whole call.
  void step(bool held = false) {
    const third::GreatEyeMaster m = master(held);
    killer::step(f.ctx, own, f.part(), m);
  }
  BossPart& part() { return own.body->part; }
  Chara& me() { return f.scene.at(own.slot); }
  // Runs one pattern step from place `at` and returns the next place. The step is called directly
  // and not through killer::step, so the eye's slot is made current first and the old slot put
  // back after, leaving later steps to run under the form's slot. The EyeRef points into m, which
  // therefore has to outlive the call.
  std::int32_t run(std::span<const std::int32_t> list, std::int32_t at = 0) {
    const third::GreatEyeMaster m = master();
    const killer::EyeRef ref{&m, third::great_state(own).index % 3};
    const Slot was = f.ctx.current;
    f.ctx.current = own.slot;
    const std::int32_t next = killer::run_pattern(ref, part(), f.ctx, list, at);
    f.ctx.current = was;
    return next;
  }
  // Copies the casts out without emptying the command list. A test that counts casts must clear
  // the commands itself before the call it measures, or casts from the setup would be counted too.
  std::vector<cmd::SkillStarted> started() const {
    std::vector<cmd::SkillStarted> out;
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* s = std::get_if<cmd::SkillStarted>(&c)) out.push_back(*s);
    }
    return out;
  }
  Mt19937 rand;
  testkit::ThirdFight f;
  boss::LentPart own;
};

// Neither list may trap or overrun the reader. With {-1} at place 0 the first read sends it to the
// head, the second finds -1 again and is taken as the code, so the next place is 1. In a list of
// three, place 7 reads as code 0 and the next place is 8.
TEST(UlvarethKiller, AListOfOnlyMinusOneAndAPlaceOutsideTheListIdle) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> list;
    std::int32_t at, next, code;
  } cases[] = {
      {"a lone -1 reads -1 again at its head", {-1}, 0, 1, -1},
      {"a place past the end reads 0", {2, 30, -1}, 7, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillerFight k;
    // Starts from an act other than 0, so the idle act expected below must have been set by the
    // pattern step.
    k.part().act = 8;
    EXPECT_EQ(k.run(c.list, c.at), c.next);
    EXPECT_EQ(k.part().pattern_code, c.code);
    EXPECT_EQ(k.part().act, 0) << "the common step's idle act";
    EXPECT_EQ(k.part().act_lock, 0) << "set free";
  }
}

// In each case the expected code is the row less 31: 45 gives 14, 46 gives 15, 47 gives 16 and 44
// gives 13. Row 44 still leaves its 13 in pattern_code although nothing is cast, so the code alone
// does not show that an order was carried out; the count of SkillStarted commands does.
TEST(UlvarethKiller, ObeyRunsTheCodeOfItsRowAndCode16CastsOnTheFormWithoutATarget) {
  struct Case {
    const char* name;
    std::int16_t row;
    std::int32_t code;
    std::optional<Slot> target;
    std::size_t started;
  } cases[] = {
      {"row 45 casts a killer skill on the target", 45, 14, 0, 1},
      {"row 45 without a target casts nothing", 45, 14, std::nullopt, 0},
      {"row 46 casts a compel on the target", 46, 15, 1, 1},
      {"row 47 casts skill 154 on the form even without a target", 47, 16, std::nullopt, 1},
      {"row 44 is not a killer eye's and is ignored", 44, 13, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillerFight k;
    k.me().head().char_id = c.row;
    k.me().target = c.target;
    k.f.ctx.commands.clear();
    const third::GreatEyeMaster m = k.master();
    killer::obey(k.f.ctx, k.own, m);
    EXPECT_EQ(k.part().pattern_code, c.code);
    const std::vector<cmd::SkillStarted> s = k.started();
    ASSERT_EQ(s.size(), c.started);
    if (c.code == 16) {
      EXPECT_EQ(s[0].skill, 154);
      // The dereference of c.target below holds because each case that casts with a code other
      // than 16 names a target. A new case with a cast and no target would need its own branch.
      // The byte tells the two casts apart: 1 for a compel, 0 for a killer skill.
      EXPECT_EQ(s[0].target, testkit::kBossSlot);
    } else if (!s.empty()) {
      EXPECT_EQ(s[0].target, *c.target);
      EXPECT_EQ(s[0].byte, c.code == 15 ? 1 : 0);
    }
  }
}

// The master says held in both runs, so only the party's state differs. The pattern reads code 2
// and its argument, which leaves the position at 2. The wait is 30 with the party standing and -1
// with it down.
TEST(UlvarethKiller, TheHoldingPatternWaitsForGoodOnlyWhileThePartyIsDown) {
  for (const bool down : {false, true}) {
    SCOPED_TRACE(down ? "party down" : "party standing");
    KillerFight k;
    if (down) k.f.party_down();
    killer::KillerWords& w = killer::words(k.own);
    const third::GreatEyeMaster m = k.master(true);
    const killer::EyeRef ref{&m, 0};
    k.f.ctx.current = k.own.slot;
    killer::resume(ref, k.part(), w, k.f.ctx);
    EXPECT_TRUE(w.holding);
    EXPECT_EQ(k.part().pattern_code, 2);
    EXPECT_EQ(k.part().wait, down ? -1 : 30);
    EXPECT_EQ(k.part().pattern_position, 2);
  }
}

// Worked from 100 hp of 100: armour turns 100 damage into 20 and leaves 80. A blow of 5000 would
// still be 1000 after the fifth, so the floor of 50 decides. Without armour 30 leaves 70, while
// 150 stops at 0 instead of going negative and sets kBreakAct. No armoured case reaches the break.
TEST(UlvarethKiller, ArmourHoldsHalfTheMaximumAndWithoutItTheEyeBreaksApart) {
  struct Case {
    const char* name;
    std::uint8_t tough;
    std::int16_t damage, left;
    std::int16_t act;
  } cases[] = {
      {"a blow past the value breaks it", 0, 150, 0, killer::kBreakAct},
      {"a small blow takes its damage", 0, 30, 70, 0},
      {"armour takes a fifth", 1, 100, 80, 0},
      {"armour never falls below half", 1, 5000, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillerFight k;
    k.part().tough = c.tough;
    k.me().hp = 100;
    k.me().max_hp = 100;
    k.me().affect_kind = 1;
    k.me().affect_amount = c.damage;
    k.f.ctx.current = k.own.slot;
    BossSystems none;
    killer::react(k.own.own, 9, k.part(), none, k.f.ctx);
    EXPECT_EQ(k.me().hp, c.left);
    EXPECT_EQ(k.part().act, c.act);
  }
}

// All three eyes must bounce alike and differ only in the cue. Starting at 80.0 with a motion of
// -40.0, one step would carry the eye below the floor at 70.0, so a single frame is enough.
// act_step() stays 1, short of the 2 that the launch test counts as the rise.
TEST(UlvarethKiller, OnlyEyeZeroCuesItsBounce) {
  for (const std::int32_t number : {0, 1, 2}) {
    SCOPED_TRACE(number);
    KillerFight k(number);
    k.part().hold = 0;
    k.part().act = killer::kEntranceAct;
    k.part().act_timer = 1;
    killer::words(k.own).motion = {0, 0, f32(-40.0f), ps2f::kOne};
    k.me().pos = k.me().center = pt(0.0f, 1000.0f, 80.0f);
    k.f.ctx.commands.clear();
    k.step();
    std::size_t cues = 0;
    for (const BattleCommand& c : k.f.ctx.commands) {
      if (const auto* b = std::get_if<cmd::CueByte>(&c); b != nullptr && b->cue == 56 && b->byte == 85) ++cues;
    }
    EXPECT_EQ(cues, number == 0 ? 1u : 0u);
    EXPECT_EQ(k.me().pos.z, f32(70.0f)) << "set on the floor";
    EXPECT_EQ(k.part().act_step(), 1) << "a fall of 28 still bounces";
  }
}

TEST(UlvarethKiller, TheGrabHoldsItsTargetEveryFrameOfItsMovesAndFliesHome) {
  struct Case {
    const char* name;
    float height;
  } cases[] = {
      {"a member 100.0 tall is seized at 50.0", 100.0f},
      {"a member of no height is seized on the ground, the pounce ending where it would pass", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillerFight k;
    k.part().hold = 0;
    k.part().shown = 1;
    k.me().pos = k.me().center = pt(0.0f, 2500.0f, 200.0f);
    k.me().target = 0;
    // The member's height is kept as float bits in an integer word, so the bits are cast and the
    // number is not converted.
    k.f.member(0).head().word24 = static_cast<std::int32_t>(f32(c.height));
    k.f.ctx.current = k.own.slot;
    k.part().set_act(k.f.ctx, killer::kGrabAct, 3, true);
    k.f.ctx.current = testkit::kBossSlot;
    std::vector<std::size_t> held_in_step(6, 0), frames_in_step(6, 0);
    std::optional<ps2f::Vec4> seized_at;
    for (int i = 0; i < 400 && k.part().act == killer::kGrabAct; ++i) {
      // The step is read before the eye runs, so a frame counts for the step it began in even when
      // the eye moves on during it. Clearing event_mark each time means a mark found afterwards
      // was set in this very frame and is not left over from an earlier one.
      const std::uint16_t s = k.part().act_step();
      // Condition 5 marks the member as held by an event.
      k.f.member(0).event_mark = 0;
      k.step();
      ++frames_in_step.at(s);
      held_in_step.at(s) += k.f.member(0).event_mark != 0 ? 1 : 0;
      // The frame that leaves step 3 for step 4 is the moment of the seizure, and the place is
      // then in motion. Its height is half the member's: 50.0 for 100.0, and 0.0 for a member of
      // no height.
      if (s == 3 && k.part().act_step() == 4) seized_at = killer::words(k.own).motion;
    }
    EXPECT_NE(k.part().act, killer::kGrabAct) << "the grab ends";
    for (const std::size_t s : {1u, 2u, 3u, 5u}) {
      SCOPED_TRACE(s);
      EXPECT_GT(frames_in_step[s], 0u);
      EXPECT_EQ(held_in_step[s], frames_in_step[s]) << "every frame holds the target";
    }
    ASSERT_TRUE(seized_at.has_value());
    EXPECT_EQ(seized_at->z, f32(c.height / 2.0f));
    const ps2f::Vec4 home = killer::words(k.own).home, at = k.me().pos;
    EXPECT_EQ((std::array{home.x, home.y, home.z}), (std::array{at.x, at.y, at.z})) << "back where it closed in";
    EXPECT_EQ(held_in_step[4], 0u) << "no hold while it clings on";
    EXPECT_EQ(k.part().collision, 1);
  }
}

TEST(UlvarethKiller, ALaunchedEyeGrowsIsThrownBouncesRisesAndStartsItsList) {
  KillerFight k(1);
  const third::GreatEyeMaster m = k.master();
  killer::launch(k.f.ctx, k.own, m);
  EXPECT_EQ(k.part().act, killer::kEntranceAct);
  EXPECT_EQ(k.me().target, std::optional<Slot>(1)) << "member 1 for eye 1";
  EXPECT_EQ(k.me().pos, m.home);
  bool thrown = false, risen = false;
  int frames = 0;
  // The limit of 1000 frames turns an entrance that never finishes into failed checks below
  // instead of a hang. thrown and risen stay set once seen, because act_step() has moved on by the
  // time the loop ends.
  for (; frames < 1000 && killer::words(k.own).entrance_done == 0; ++frames) {
    k.step();
    thrown = thrown || k.part().act_step() == 1;
    risen = risen || k.part().act_step() == 2;
  }
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(risen);
  EXPECT_EQ(k.part().fade, ps2f::kOne) << "grown to full size";
  EXPECT_TRUE(k.f.scene.contains(k.own.slot)) << "a target now";
  EXPECT_EQ(k.part().act, killer::kApproachAct) << "the downner list opens with code 7";
  EXPECT_EQ(k.part().act_step(), 40);
  EXPECT_EQ(k.part().collision, 1);
}

// The recording owner: in place of the third form it hands the sixteen eyes, the three
// killer eyes, the laser and four reflected beams the master records the form would give
// them, steps them and writes down every command and note, frame by frame.
struct TranscriptRun {
  std::vector<std::string> lines;
  bool laser_alive = true;
  std::size_t beams_alive = 0, segments_in_last_frames = 0;
  std::vector<std::int16_t> killer_acts_seen;
};

// Generator, fight, eyes, laser and beams are all local, so two calls share no state and their
// transcripts can be compared line by line. An added static or shared generator would break that.
TranscriptRun run_together(std::uint32_t frames) {
  TranscriptRun out;
  Mt19937 rand;
  testkit::ThirdFight f(killer_lists());
  f.ctx.rand = &rand;
  f.ctx.current = testkit::kBossSlot;
  f.tables.skills.resize(200);
  for (std::size_t i = 0; i < 3; ++i) f.member(i).head().word24 = static_cast<std::int32_t>(f32(100.0f));
  third::ThirdForm& form = f.form();
  form.small_eyes.entries.clear();
  for (std::int32_t i = 0; i < 16; ++i) {
    form.small_eyes.entries.push_back(ulvareth::eye::make(f.ctx, boss::spawn_foe(f.ctx, 9)));
    ulvareth::eye::place(form.small_eyes.entries.back(), f.ctx, testkit::kBossSlot, i);
    form.small_slots[static_cast<std::size_t>(i)] = form.small_eyes.entries.back().slot;
  }
  // The taken marks run in parallel with the entries, one for each of the sixteen eyes, 0 meaning
  // not taken. The small_slots filled above give the beams the way from an eye's number to its
  // slot.
  form.small_eyes.taken.assign(16, 0);
  std::vector<boss::LentPart> killers;
  const third::GreatEyeMaster great{testkit::kBossSlot, {0, 0, 0, ps2f::kOne}, pt(0.0f, 1500.0f, 200.0f), false};
  for (std::int32_t i = 0; i < 3; ++i) {
    killers.push_back(killer::make(f.ctx, boss::spawn_foe(f.ctx, 9), pt(0.0f, 2500.0f), {0, 0, 0, ps2f::kOne}));
    third::great_state(killers.back()).index = i;
    killer::launch(f.ctx, killers.back(), great);
  }
  ulvareth::laser::Laser laser = ulvareth::laser::make(f.ctx, pt(0.0f, 600.0f, 800.0f), {0, 0, 0, ps2f::kOne},
                                                       {f32(5.0f), f32(5.0f), f32(1.5f), ps2f::kOne},
                                                       pt(0.0f, 100.0f), 7, 8);
  std::vector<ulvareth::laser::LaserBeam> beams;
  std::vector<std::uint8_t> alive(4, 1);
  for (std::uint64_t k = 0; k < 4; ++k) {
    std::vector<std::uint64_t> chain;
    std::vector<ps2f::Vec4> points;
    for (std::uint64_t j = 0; j < 4; ++j) {
      // Steps of 5 around sixteen eyes keep the four links of a chain distinct. Chain 0 is 0, 5,
      // 10, 15 and chain 1 is 1, 6, 11, 0, so two chains may share an eye. The points are the
      // eyes' places at this moment, before any of them has moved.
      chain.push_back((k + j * 5) % 16);
      points.push_back(f.scene.at(form.small_slots[chain.back()]).pos);
    }
    beams.push_back(ulvareth::laser::new_beam(f.ctx, pt(0.0f, 0.0f, 200.0f), pt(400.0f * static_cast<float>(k), 3000.0f),
                                              chain, points));
  }
  // The order inside a frame is part of the transcript: small eyes, killer eyes, form, laser,
  // beams, then the notes and commands are written down. The beams come after the eyes, so they
  // meet eyes already moved in this frame. The laser and each beam are not stepped again after
  // reporting their end.
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const Chara& self = f.boss();
    const third::SmallEyeMaster small{self.target, self.center, pt(0.0f, 1500.0f, 300.0f), f.part().target_heading,
                                      f.part().target_distance};
    for (boss::LentPart& e : form.small_eyes.entries) ulvareth::eye::step(f.ctx, e, small);
    for (boss::LentPart& k : killers) {
      killer::step(f.ctx, k, f.part(), great);
      if (k.body->part.hold == 0) out.killer_acts_seen.push_back(k.body->part.act);
    }
    third::step(form, 0, f.part(), f.ctx);
    if (out.laser_alive) out.laser_alive = ulvareth::laser::step(laser, f.ctx, f.part());
    for (std::size_t b = 0; b < beams.size(); ++b) {
      if (alive[b] != 0) alive[b] = ulvareth::laser::step_beam(beams[b], f.ctx, f.part(), &form) ? 1 : 0;
    }
    for (const BattleNote& n : f.ctx.notes) out.lines.push_back(fmt::format("{} note {}", frame, n.index()));
    for (const std::string& line : f.take()) {
      // Covers the last ten frames, 1990 to 1999 for a run of 2000. Adding 10 on the left avoids
      // the unsigned wrap that frames - 10 would give for a very short run.
      if (frame + 10 >= frames && line.find("OBJ_ex31les") != std::string::npos) ++out.segments_in_last_frames;
      out.lines.push_back(fmt::format("{} {}", frame, line));
    }
  }
  out.beams_alive = static_cast<std::size_t>(std::count(alive.begin(), alive.end(), 1));
  return out;
}

TEST(UlvarethEyesTogether, TwoThousandFramesGiveOneTranscriptAndLeaveNoDrawBehind) {
  const TranscriptRun a = run_together(2000);
  const TranscriptRun b = run_together(2000);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_GT(a.lines.size(), 2000u);
  EXPECT_FALSE(a.laser_alive);
  EXPECT_EQ(a.beams_alive, 0u);
  EXPECT_EQ(a.segments_in_last_frames, 0u) << "the laser and its beams draw nothing once they end";
  // The zero is written as std::int16_t{0} because the elements of a braced list in a range for
  // must share one type.
  for (const std::int16_t act : {killer::kEntranceAct, killer::kGrabAct, killer::kApproachAct, std::int16_t{0}}) {
    SCOPED_TRACE(act);
    EXPECT_NE(std::find(a.killer_acts_seen.begin(), a.killer_acts_seen.end(), act), a.killer_acts_seen.end());
  }
}

TEST(UlvarethKiller, TheHarnessFightReachesEveryActOfItsKillerEyes) {
  testkit::ThirdBattle b(0);
  ulvareth::third::ThirdForm* form = nullptr;
  // form stays null when system kind 24 is absent or its state is not a ThirdForm, and the
  // assertion then ends the test before anything is read through it.
  if (auto own = systems::take_kind(b.body().systems, 24)) form = dynamic_cast<ulvareth::third::ThirdForm*>(own->state);
  ASSERT_NE(form, nullptr);
  const std::array<Slot, 3> slots = form->great_slots;
  std::set<std::int16_t> acts;
  std::size_t dormant_again = 0;
  // Starting from held means an eye that has not yet been launched is not counted. dormant_again
  // grows only on a change from 0 to held, so it needs an eye that was awake first.
  std::array<std::uint8_t, 3> was_held{1, 1, 1};
  for (int i = 0; i < 3600; ++i) {
    b.step();
    for (std::size_t k = 0; k < 3; ++k) {
      const FoeRecord* foe = b.fight.scene.at(slots[k]).foe();
      if (foe == nullptr || !foe->boss) continue;
      const BossPart& p = foe->boss->part;
      if (p.hold == 0) acts.insert(p.act);
      if (p.hold != 0 && was_held[k] == 0) ++dormant_again;
      was_held[k] = p.hold;
    }
  }
  for (const std::int16_t act : {std::int16_t{0}, killer::kEntranceAct, killer::kGrabAct, killer::kApproachAct,
                                 killer::kBreakAct}) {
    SCOPED_TRACE(act);
    EXPECT_TRUE(acts.contains(act));
  }
  EXPECT_GT(dormant_again, 0u) << "a broken eye sleeps until the form launches it again";
}

}  // namespace
}  // namespace tovel::battle
