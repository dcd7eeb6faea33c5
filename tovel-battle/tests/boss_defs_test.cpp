/*
 * Pins the tables that define each boss fight and the code that builds, borrows and steps the
 * systems they name. A def lists the kinds of system its body owns, and its step lists name those
 * kinds with a phase, so the two must agree. Most tests turn step lists into short text and
 * compare it with the expected row. Others build system lists from kind bytes, split them into one
 * system and the rest, or run the lists for many frames. The closing scenario records the calls of
 * all numbered defs and compares them with what the tables say.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/boss_kit.h"
#include "support/defs_battle.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle {
namespace {

// A step list written the way the fights' tables write it.
std::string steps_written(std::span<const BossStep> list) {
  // Indexed by step type, so the order of the names must follow the type numbers 0 to 9; types 10
  // and 11 are written separately below.
  static constexpr const char* kNames[] = {"age",    "aim",    "latch", "report", "move", "camera",
                                           "motion", "view",   "clear", "react"};
  std::string out;
  for (const BossStep& s : list) {
    if (!out.empty()) out += ", ";
    // A nested list is written by the same function between brackets, so it can hold any step,
    // including another nested list.
    if (s.type == 10) {
      out += "[ " + steps_written({s.nested, s.nested_count}) + " ]";
    } else if (s.type == 11) {
      // A step that names a system is written as kind and phase: kind 19 in phase 4 becomes
      // "19/4".
      out += std::to_string(s.kind) + "/" + std::to_string(s.phase);
    } else {
      out += kNames[s.type];
    }
  }
  // An empty list gives "-", so a row in the tables below states openly that a def has no such
  // list.
  return out.empty() ? "-" : out;
}

// Kinds are compared in order, and that order is not the order of the steps: fight 1 builds 0, 21,
// 20, 19, but its first list starts with 21/0 and then runs kind 19 before kind 20.
TEST(BossDefs, EveryNumberedFightAnswersItsRow) {
  struct Case {
    std::uint16_t number;
    const char* prefix;
    const char* composite;
    std::size_t parts;
    std::vector<std::uint8_t> kinds;
    std::uint16_t id;
    std::uint8_t anim_source, part_flag, model_choice;
    const char* first;
    const char* reaction;
    const char* second;
    const char* form;
  } kCases[] = {
      {0, "x11", "CMP_trall", 0, {0, 1}, 62, 0, 0, 0,
       "age, [ aim, latch, 1/1, 1/2, report, move, camera, 1/6, motion ], clear, 1/8", "1/9", "-", "-"},
      {1, "x21", "CMP_trall", 3, {0, 21, 20, 19}, 63, 0, 1, 0,
       "21/0, [ aim, latch, 19/1, 19/2, 19/4, 19/5, camera, 19/6, view, 20/2, clear ]", "19/9", "-", "-"},
      {2, "x31", "CMP_trall", 1, {0, 8, 9, 10, 7}, 65, 0, 0, 1,
       "8/3, 9/3, 8/11, 10/0, 7/3, [ aim, latch, 7/1, report, 7/4, camera, 7/6, 9/6, view, 8/2, clear ], 7/8, "
       "clear, 8/8, 8/12",
       "7/9", "-", "-"},
      {3, "x41", "CMP_trall1", 1, {0, 2}, 69, 1, 0, 0, "2/0, [ aim, latch, 2/1, report, move, camera, motion, clear ]",
       "2/9", "-", "-"},
      {4, "x51", "CMP_trall", 3, {4, 3, 5}, 70, 0, 0, 2, "4/11, age, 4/13, [ 3/1, 4/2, clear ], 4/12", "-", "-", "-"},
      {5, "x61", "CMP_trall1", 1, {0, 12}, 72, 1, 0, 0,
       "12/0, [ aim, latch, 12/1, report, move, camera, motion, clear ], clear, 12/8", "12/9", "-", "-"},
      {6, "x71", "CMP_trall", 1, {0, 13}, 73, 1, 0, 0,
       "13/0, [ aim, latch, 13/1, report, move, camera, 13/6, view, clear ], clear, 13/8", "13/9", "-", "-"},
      {7, "x81", "CMP_trall1", 14, {22}, 74, 2, 0, 2,
       "22/11, 22/0, [ aim, latch, 22/1, report, move, camera, 22/6, view, 22/2 ], 22/12, clear", "22/11, 22/9, 22/12",
       "-", "22/10"},
      {12, "x01", "CMP_trallex01", 2, {15, 16, 17, 14}, 123, 0, 0, 0,
       "15/11, 16/11, [ aim, latch, 17/1, 14/1, 14/2, move, 14/5, camera, motion, 15/2 ], 16/12, 15/12", "react",
       "15/11, 16/11, 14/0, 16/12, 15/12", "-"},
      {13, "x02", "CMP_trallex02", 2, {15, 16, 17, 14}, 124, 0, 0, 0,
       "15/11, 16/11, [ aim, latch, 17/1, 14/1, 14/2, move, 14/5, camera, motion, 15/2 ], 16/12, 15/12", "react",
       "15/11, 16/11, 14/0, 16/12, 15/12", "-"},
      {14, "x03", "CMP_trallex03", 2, {15, 16, 17, 14}, 125, 0, 0, 0,
       "15/11, 16/11, [ aim, latch, 17/1, 14/1, 14/2, move, 14/5, camera, motion, 15/2 ], 16/12, 15/12", "react",
       "15/11, 16/11, 14/0, 16/12, 15/12", "-"},
      {15, "x04", "CMP_trallex04", 2, {15, 16, 17, 18, 14}, 126, 0, 0, 0,
       "15/11, 16/11, [ aim, latch, 18/1, 17/1, 14/1, 14/2, 14/4, 14/5, camera, motion, 15/2, clear ], 16/12, 15/12",
       "react", "15/11, 16/11, 14/0, 16/12, 15/12", "-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    const BossDef* d = boss_def(c.number);
    // Stops the test here when a def is missing, since the lines below read through the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, c.number);
    EXPECT_EQ(d->model_prefix, c.prefix);
    EXPECT_EQ(d->composite, c.composite);
    EXPECT_EQ(d->part_composites.size(), c.parts);
    EXPECT_EQ(d->kinds, c.kinds);
    EXPECT_EQ(d->id, c.id);
    EXPECT_EQ(d->anim_source, c.anim_source);
    EXPECT_EQ(d->part_flag, c.part_flag);
    EXPECT_EQ(d->model_choice, c.model_choice);
    EXPECT_EQ(steps_written(d->first_steps), c.first);
    EXPECT_EQ(steps_written(d->reaction_steps), c.reaction);
    EXPECT_EQ(steps_written(d->second_steps), c.second);
    EXPECT_EQ(steps_written(d->form_steps), c.form);
    EXPECT_EQ(d->extra.has_value(), c.number >= 12);
    // Rows below 12 have no extra value, so value_or makes both sides zero for them; the line
    // above is what proves the value is absent.
    EXPECT_EQ(d->extra.value_or(0), c.number >= 12 ? 0x43C80000u : 0u);
    EXPECT_NE(d->set_up, nullptr);
    // A def with a reaction list runs it when a hit lands; Duskel has none to run.
    EXPECT_EQ(d->hit_hook != nullptr, !d->reaction_steps.empty());
  }
  EXPECT_EQ(boss_def(3)->anim_prefix, "ANM_ex4x");
  EXPECT_EQ(boss_def(1)->part_composites[2], "CMP_ex21mon3");
  EXPECT_EQ(boss_def(7)->part_composites.back(), "CMP_trallb");
}

// The numbers cover the gap from 8 to 11, the first ones past 15, and values too large for a byte.
// A lookup that cut its argument to eight bits would take 300 as 44.
TEST(BossDefs, NumbersWithoutAFightAnswerNone) {
  for (std::uint16_t n : {8, 9, 10, 11, 16, 17, 20, 300, 0xFFFF}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(boss_def(n), nullptr);
  }
  // The gap must not shift the later rows: 13 still answers its own def and not the one at some
  // position in a list.
  EXPECT_EQ(boss_def(13)->id, 124);
}

// The later forms are reached through their own functions and carry no number, yet a body using
// them reports 8 or 9. boss_def answers none for those two numbers, so a reported number cannot
// always be turned back into a def.
TEST(BossDefs, TheFormsShareTheFirstFormsModelsAndCountAsEightAndNine) {
  struct Case {
    const BossDef* def;
    std::uint16_t id;
    std::uint16_t reported;
    const char* first;
    const char* reaction;
  } kCases[] = {
      {&second_form_def(), 79, 8,
       "23/11, 23/0, [ aim, latch, 23/1, report, move, camera, 23/6, view, 23/2, clear ], 23/12", "23/9"},
      {&third_form_def(), 80, 9,
       "24/11, 24/0, [ aim, latch, 24/1, report, move, camera, 24/6, 24/7, 24/2, clear ], 24/12",
       "24/11, 24/9, 24/12"},
  };
  const BossDef& first = *boss_def(7);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_FALSE(c.def->number);
    EXPECT_EQ(c.def->id, c.id);
    EXPECT_EQ(c.def->anim_source, 2);
    // Compared with fight 7 and not with literals, so the three forms must change their models
    // together.
    EXPECT_EQ(c.def->model_prefix, first.model_prefix);
    EXPECT_EQ(c.def->composite, first.composite);
    EXPECT_EQ(c.def->part_composites, first.part_composites);
    EXPECT_EQ(c.def->model_choice, 2);
    EXPECT_EQ(c.def->set_up, first.set_up);
    EXPECT_EQ(steps_written(c.def->first_steps), c.first);
    EXPECT_EQ(steps_written(c.def->reaction_steps), c.reaction);
    // def_number is asked of a body that has nothing but its def set, so the answer cannot come
    // from systems or a set-up that has run.
    Boss body;
    body.def = c.def;
    EXPECT_EQ(body.def_number(), c.reported);
  }
}

// These defs are chosen by PartDef and have no fight number. Apart from the plain one, each owns a
// single kind and has an empty first list, so what it does by step list is its reaction: phase 9
// of its own kind, or the general react step.
TEST(BossDefs, PartDefsCarryTheirKindAndReactionAndAnEmptyBodySetUp) {
  struct Case {
    PartDef which;
    std::vector<std::uint8_t> kinds;
    const char* first;
    const char* reaction;
    std::uint16_t id;
  } kCases[] = {
      {PartDef::brother, {6}, "-", "6/9", 71},    {PartDef::leaf, {11}, "-", "11/9", 67},
      {PartDef::seed, {25}, "-", "25/9", 78},     {PartDef::killer_eye, {28}, "-", "28/9", 76},
      {PartDef::eye, {27}, "-", "react", 75},     {PartDef::root, {26}, "-", "react", 77},
      {PartDef::core, {29}, "-", "29/9", 312},    {PartDef::mobble, {30}, "-", "30/9", 313},
      {PartDef::plain, {}, "[ aim, latch, report, move, camera, motion ]", "react", 61},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const BossDef& d = part_def(c.which);
    EXPECT_FALSE(d.number);
    EXPECT_EQ(d.composite, "CMP_trall");
    EXPECT_TRUE(d.model_prefix.empty());
    EXPECT_TRUE(d.part_composites.empty());
    EXPECT_EQ(d.kinds, c.kinds);
    EXPECT_EQ(steps_written(d.first_steps), c.first);
    EXPECT_EQ(steps_written(d.reaction_steps), c.reaction);
    EXPECT_EQ(d.id, c.id);
    ASSERT_NE(d.set_up, nullptr);
  }
}

TEST(BossDefs, TheEmptyBodyIsThePlainDefWithEveryFieldZeroButTheCameraByte) {
  const Boss body = Boss::plain();
  EXPECT_EQ(body.def, &part_def(PartDef::plain));
  EXPECT_TRUE(body.systems.empty());
  // Zero is a usable camera state, so a body without a camera needs a separate value; zeroing this
  // byte with the others would let view changes through.
  EXPECT_EQ(body.part.view.camera_state, kNoCamera);
  EXPECT_EQ(body.part.motion.speed, 0);
  EXPECT_EQ(body.part.pattern_code, 0);
  EXPECT_EQ(body.part.pattern_word, 0);
  EXPECT_EQ(body.part.hold, 0);
  EXPECT_EQ(body.part.shown, 0);
  EXPECT_EQ(body.part.fade, 0u);
}

// A system state that holds just a number, so a test can tell whose state it was handed.
struct MarkedState final : SystemState {
  int mark = 0;
  explicit MarkedState(int m) : mark(m) {}
  // Copies through the real type, so the mark survives when only a SystemState is known.
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<MarkedState>(*this); }
  // The cast to a reference throws std::bad_cast for a state of another type and does not answer
  // false, so only two MarkedState objects may be compared.
  bool same(const SystemState& o) const override { return dynamic_cast<const MarkedState&>(o).mark == mark; }
  void hash(StateHash& h) const override { h.add(mark); }
};

// Builds one system per kind, in the given order, and uses the kind as the mark, so a state with
// mark 3 must belong to the system of kind 3.
BossSystems marked_systems(std::vector<std::uint8_t> kinds) {
  BossSystems list;
  for (std::uint8_t k : kinds) {
    BossSystem s;
    s.kind = k;
    s.owned = CloneBox<SystemState>(std::make_unique<MarkedState>(k));
    list.emplace_back(k, std::move(s));
  }
  return list;
}

TEST(BossBorrows, TakingAKindAnswersItsStateAndTheOthersInOrder) {
  BossSystems list = marked_systems({4, 3, 5});
  auto taken = systems::take_kind(list, 3);
  // Both parts are needed at once: a system works on its own state while it can still reach the
  // others. Taking 3 out of 4, 3, 5 leaves 4 and 5 in list order, without the system that was
  // taken.
  ASSERT_TRUE(taken);
  EXPECT_EQ(dynamic_cast<MarkedState&>(*taken->state).mark, 3);
  ASSERT_EQ(taken->others.size(), 2u);
  EXPECT_EQ(taken->others[0]->kind, 4);
  EXPECT_EQ(taken->others[1]->kind, 5);
  // A kind that is not in the list gives an empty result and does not stop the program, so callers
  // have to test it before use.
  EXPECT_FALSE(systems::take_kind(list, 7));
  // A system without a state answers none as a missing one does.
  list[2].second.owned = CloneBox<SystemState>();
  EXPECT_FALSE(systems::take_kind(list, 5));
}

TEST(BossBorrows, SplittingAOneSystemListLeavesNoOthers) {
  BossSystems one = marked_systems({2});
  const systems::SystemBorrow b = systems::split_borrow(one, 0);
  // Compares addresses: the borrow points into the list itself, so changes made through it reach
  // the body's own system. It also means the list must outlive the borrow and not be resized
  // meanwhile.
  EXPECT_EQ(b.system, &one[0].second);
  EXPECT_TRUE(b.others.empty());
  BossSystems three = marked_systems({1, 2, 3});
  const systems::SystemBorrow mid = systems::split_borrow(three, 1);
  // Splitting in the middle checks that the systems before and after the chosen one both stay, in
  // order.
  EXPECT_EQ(mid.system->kind, 2);
  ASSERT_EQ(mid.others.size(), 2u);
  EXPECT_EQ(mid.others[0]->kind, 1);
  EXPECT_EQ(mid.others[1]->kind, 3);
  // The index must be below the size of the list, so 1 is already out of range for one system, and
  // the call stops instead of answering none as take_kind does.
  EXPECT_DEATH(systems::split_borrow(one, 1), "removal index out of range");
}

// Kinds 0 to 30 are kept and larger bytes become 0, in the pair's key as well as in the system.
// The entry is kept, so the list is as long as the kinds given and positions still match.
TEST(BossDefs, AKindBytePastThirtyMakesAKindZeroSystem) {
  const std::vector<std::uint8_t> kinds{31, 5, 255};
  const BossSystems list = systems::from_kinds(kinds);
  ASSERT_EQ(list.size(), 3u);
  const std::uint8_t made[] = {0, 5, 0};
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].first, made[i]);
    EXPECT_EQ(list[i].second.kind, made[i]);
  }
  // Compares the whole entry, so a replaced byte must give the same system as a real 0 and not
  // just the same number.
  EXPECT_EQ(list[0], systems::from_kinds(std::vector<std::uint8_t>{0})[0]) << "the clip system of kind 0";
  testkit::BossFight f;
  f.body.systems = list;
  f.body.begin_frame(f.ctx);
  // The list holds two systems of kind 0, and one frame's start must still leave this at 1.
  EXPECT_EQ(f.body.motion_shown, 1u);
}

TEST(BossDefs, EveryFightsListsFindTheirSystemsAmongItsKinds) {
  for (std::uint16_t n = 0; n <= 15; ++n) {
    const BossDef* def = boss_def(n);
    // Numbers 8 to 11 have no def and are passed over.
    if (def == nullptr) continue;
    SCOPED_TRACE(n);
    testkit::BossFight f;
    f.body.def = def;
    // Systems are built straight from the def's kinds, without calling set_up, so the lists run on
    // a body that owns exactly what the table names.
    f.body.systems = systems::from_kinds(def->kinds);
    // Released, so the nested lists run too.
    f.body.part.hold = 0;
    // The sizes must match before the loop, which reads both lists with the same index.
    ASSERT_EQ(f.body.systems.size(), def->kinds.size());
    for (std::size_t i = 0; i < def->kinds.size(); ++i) {
      EXPECT_EQ(f.body.systems[i].first, def->kinds[i]);
      EXPECT_EQ(f.body.systems[i].second.kind, def->kinds[i]);
      ASSERT_NE(f.body.systems[i].second.ops, nullptr);
    }
    // A list naming a kind the body lacks stops the fight; a kind not built yet steps as
    // nothing, and each system goes back to its place.
    for (int frame = 0; frame < 100; ++frame) {
      systems::run_second_list(f.body, f.ctx);
      systems::run_first_list(f.body, f.ctx);
      systems::run_hit_list(f.body, f.ctx);
    }
    for (std::size_t i = 0; i < def->kinds.size(); ++i) EXPECT_EQ(f.body.systems[i].first, def->kinds[i]);
  }
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// The defs scenario: each numbered def's lists over recording stubs call its systems in
// the order its tables write out, frame after frame, and phases are passed as written.
TEST(BossDefsScenario, EveryDefsListsCallItsSystemsInTheOrderItsTablesWriteOut) {
  const auto frames = testkit::run_defs_scenario("defs", 100, 0);
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 100u);
  std::vector<std::string> expected;
  std::size_t defs = 0;
  // Runs past the last numbered def, and in rising order, because the expected calls are joined in
  // the order in which the scenario visits the defs.
  for (std::uint16_t n = 0; n <= 20; ++n) {
    const BossDef* def = boss_def(n);
    if (def == nullptr) continue;
    ++defs;
    const std::vector<std::string> calls = testkit::written_calls(n, *def, false);
    expected.insert(expected.end(), calls.begin(), calls.end());
  }
  // Guards the comparison below: if the lookup found few or no defs, a short expected list could
  // match a scenario that did equally little.
  EXPECT_GE(defs, 10u) << "the numbered fights with defs";
  EXPECT_FALSE(expected.empty());
  for (std::size_t f = 0; f < frames->size(); ++f) {
    SCOPED_TRACE(f);
    std::vector<std::string> calls;
    std::size_t prepares = 0;
    for (const std::string& line : (*frames)[f].transcript) {
      // Prepare calls come from the start of a frame and not from the step lists, so they are
      // counted apart and kept out of the comparison. The spaces on both sides keep the search
      // from matching part of a longer word.
      if (line.find(" prepare ") != std::string::npos) {
        ++prepares;
      } else {
        calls.push_back(line);
      }
    }
    // Every frame is held to the same full list, so nothing left over from earlier frames may add,
    // drop or reorder a call.
    EXPECT_EQ(calls, expected);
    EXPECT_GT(prepares, 0u) << "each frame's start prepares the systems";
  }
  // A scenario name has to match in full: "def" is only the beginning of "defs" and gives no
  // result.
  EXPECT_FALSE(testkit::run_defs_scenario("def", 1, 0).has_value());
  // The hash digests every def's body with its owned states, the same on every run.
  const auto again = testkit::run_defs_scenario("defs", 100, 0);
  ASSERT_TRUE(again.has_value());
  // Compared frame by frame and not just at the end, so a failure names the first frame where the
  // two runs part.
  for (std::size_t f = 0; f < frames->size(); ++f) EXPECT_EQ((*again)[f].hash, (*frames)[f].hash) << f;
}

}  // namespace
}  // namespace tovel::battle
