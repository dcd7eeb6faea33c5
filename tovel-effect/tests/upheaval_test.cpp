// The upheaval's rocks, trees and hands as they rise, burst and fade, and the fragments
// they throw.
#include <gtest/gtest.h>

#include <algorithm>

#include "task_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/effect/upheaval_piece.h"

namespace tovel::effect::upheaval_trace {
namespace {

using test::bits;
using test::point;
using test::real;
using upheaval::Piece;
using upheaval::PieceKind;

// Tests compare this count before and after a call to see whether it started fragments.
std::size_t live_elements(const Elements& pool) {
  std::size_t n = 0;
  for (const Element& e : pool.slots) n += e.live != 0 ? 1 : 0;
  return n;
}

// The target lies at x 0 and the piece's angle is zero, so base.x is the radius itself. The
// target's height of 30 must come through in base.z unchanged.
TEST(UpheavalPieces, RadiusAndScaleGoByTheirNumber) {
  struct Case {
    const char* name;
    PieceKind kind;
    std::uint32_t n;
    float radius, scale;
  } kCases[] = {
      {"rock 1", PieceKind::kRock, 1, 250.0f, 1.0f},  {"rock 9", PieceKind::kRock, 9, 400.0f, 3.0f},
      {"rock 13", PieceKind::kRock, 13, 500.0f, 3.5f}, {"tree 1", PieceKind::kTree, 1, 450.0f, 2.0f},
      {"tree 16", PieceKind::kTree, 16, 700.0f, 2.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    const Piece p = upheaval::make_rock(cx, point(0, 0, 30), c.n, c.kind);
    EXPECT_EQ(real(p.base.x), c.radius);
    EXPECT_EQ(real(p.base.z), 30.0f);
    EXPECT_EQ(real(p.scale.x), c.scale);
    EXPECT_EQ(p.debris_bits, c.kind == PieceKind::kRock ? 4u : 32u);
    EXPECT_EQ(p.header.life, 80);
  }
}

// Step 0 leaves the rock at -1170. Step 1 adds the speed of 98.9 and gives -1071.1. From step 16
// to step 26 the height stands still, and after that it drops by 10 a step.
TEST(UpheavalPieces, ARockRisesBouncesHoldsAndSinks) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Piece p = upheaval::make_rock(cx, point(0, 0, 0), 1, PieceKind::kRock);
  std::vector<float> h, v;
  for (int t = 0; t < 30; ++t) {
    upheaval::step_piece(p, rig.world.elements, cx);
    h.push_back(real(p.offset.z));
    v.push_back(real(p.v));
  }
  EXPECT_EQ(h[0], -1170.0f);
  EXPECT_FLOAT_EQ(v[1], 98.9f);
  EXPECT_FLOAT_EQ(h[1], -1071.1f);
  // The target's height is 0, so the position and the offset agree. With another target they would
  // differ by its height.
  EXPECT_EQ(real(p.position.z), h[29]);
  for (int t = 17; t <= 26; ++t) EXPECT_EQ(h[std::size_t(t)], h[16]) << t;
  EXPECT_EQ(h[27], h[16] - 10.0f);
  EXPECT_EQ(h[28], h[27] - 10.0f);
}

TEST(UpheavalPieces, AHandUsesItsAngleEntryAndTheTargetsHeight) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  // Hands are numbered from 1 and the table from 0, so hand 3 reads entry 2.
  rig.world.tasks.systems.upheaval.hand_deg[2] = 0x4000;  // a quarter turn: straight along y
  // The w of 2 is deliberately unlike the usual 1, so the check on base.w shows that it is taken
  // from the target.
  const ps2f::Vec4 target{bits(10.0f), bits(20.0f), bits(30.0f), bits(2.0f)};
  const Piece p = upheaval::make_hand(cx, target, 3);
  // A quarter turn puts the whole radius of 150 on y: 20 + 150 = 170. x gets a tolerance because
  // the cosine of a quarter turn need not come out as exactly zero.
  EXPECT_NEAR(real(p.base.x), 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(real(p.base.y), 170.0f);
  EXPECT_EQ(p.base.z, target.z);
  EXPECT_EQ(p.base.w, target.w);
  EXPECT_GE(real(p.scale.x), 1.0f);
  EXPECT_LE(real(p.scale.x), 2.5f);
}

// Steps are counted from 0, so the fifteenth frame is step 14.
TEST(UpheavalPieces, RocksAndTreesBurstOnceAtTheirFifteenthFrameAndFadeAway) {
  struct Case {
    const char* name;
    PieceKind kind;
    std::size_t burst_randoms;  // a rock's roll
  } kCases[] = {{"a rock rolls its fragments", PieceKind::kRock, 1}, {"a tree does not", PieceKind::kTree, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    Piece p = upheaval::make_rock(cx, point(0, 0, 0), 1, c.kind);
    // Collects each step at which the number of live elements rose. Comparing the whole list with
    // a single 14 proves both the moment of the burst and that there is no second one.
    std::vector<std::size_t> grew;
    int steps = 0;
    for (; p.header.finished == 0 && steps < 100; ++steps) {
      // The pool itself is not stepped in this loop, so fragments do not age away and hide a later
      // burst. The draw count is taken per step, so rolls made while placing the piece do not
      // count.
      const std::size_t before = live_elements(rig.world.elements), draws = rig.host.battle_draws;
      upheaval::step_piece(p, rig.world.elements, cx);
      if (live_elements(rig.world.elements) > before) grew.push_back(std::size_t(steps));
      if (steps == 14) {
        EXPECT_EQ(rig.host.battle_draws - draws, c.burst_randoms);
      }
    }
    EXPECT_EQ(grew, std::vector<std::size_t>{14});
    // After the loop, steps is the number of steps taken, so the piece must finish within its life
    // of 80.
    EXPECT_LT(steps, 81);
    EXPECT_EQ(p.fade.ramp.value, 0u);
  }
}

TEST(UpheavalPieces, APiecePlacedIntoAFullTableIsDropped) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  // Placing a piece takes its centre from the object, so an object with nothing but a target is
  // enough here.
  upheaval::Object at_origin;
  at_origin.target = point(0, 0, 0);
  for (auto& slot : rig.world.tasks.slots) slot.kind = task_kind::kPlaceholder;
  EXPECT_FALSE(upheaval::place_rock(at_origin, cx, 1).started);
  EXPECT_FALSE(upheaval::place_tree(at_origin, cx, 1).started);
  // The same call succeeds once the slots are free, which shows that the full table was the reason
  // for the refusal.
  for (auto& slot : rig.world.tasks.slots) slot.kind = task_kind::kFree;
  const StartResult r = upheaval::place_rock(at_origin, cx, 1);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(rig.world.tasks.slots[r.slot].kind, task_kind::kUpheavalPiece);
}

TEST(UpheavalPieces, ARingOfRisingRocksDrawsEachRockFoundAtItsPlace) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  auto& t = rig.world.tasks.systems.upheaval;
  t.rocks = {"CMP_rock0", "CMP_rock1", "CMP_rock2", "no such rock"};
  // The entries are a sixteenth of a turn apart. From k = 8 the value no longer fits a signed
  // 16-bit number and wraps to a negative one, 0x8000 becoming -32768, which is the same angle.
  for (std::size_t k = 0; k < 16; ++k) t.rock_deg[k] = std::int16_t(k * 0x1000);
  // The four values serve 16 placements, so each model is picked four times. The four rocks with
  // the missing name still take a slot but draw nothing, which leaves 16 - 4 = 12 clumps.
  rig.host.battle = {0, 1, 2, 3};  // the fourth rock's name is missing
  upheaval::Object ring;
  ring.target = point(0, 800, 0);
  for (std::uint32_t n = 1; n <= 16; ++n) ASSERT_TRUE(upheaval::place_rock(ring, cx, n).started);
  rig.world.element_draws.clear();
  rig.world.tasks.step(rig.world.elements, cx);  // the first frame draws where they were placed
  // Drops what the first step drew, so only the items of the second step are counted.
  rig.world.element_draws.clear();
  rig.world.tasks.step(rig.world.elements, cx);
  std::size_t clumps = 0;
  for (const DrawItem& item : rig.world.element_draws) {
    const auto* c = std::get_if<ClumpDraw>(&item);
    if (c == nullptr) continue;
    ++clumps;
    EXPECT_EQ(c->layer, 20);
    EXPECT_EQ(c->fogged, 1);
    // A rock's first step takes it to -1170 and its second to -1071.1. Finding -1170 in the second
    // step's item shows that a piece is drawn before it is moved.
    EXPECT_EQ(real(c->matrix[3].z), -1170.0f);  // the height of the frame before
  }
  EXPECT_EQ(clumps, 12u);
}

// The number of random words used must not depend on how full the pool is, or every later roll
// from the same generator would change with it. For three fragments that is two words each for
// pieces of kind 0 and one each in the other cases.
TEST(UpheavalFragments, AFullPoolStillDrawsEveryWord) {
  struct Case {
    const char* name;
    bool pieces;
    std::uint32_t kind;
    std::size_t words;  // for three fragments
  } kCases[] = {
      {"pieces of kind 0 draw their kind word", true, 0, 6},
      {"pieces of kind 3 draw one word", true, 3, 3},
      {"chunks draw only their first word", false, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    // Marks each slot as live, so there is no place for a new fragment and both functions must
    // report false.
    for (Element& e : rig.world.elements.slots) e.live = 1;
    const std::uint64_t before = rig.host.random_state();
    const bool found = c.pieces ? upheaval::scatter_pieces(rig.world.elements, cx, point(0, 0, 0), {}, bits(40.0f), 3, c.kind)
                                : upheaval::scatter_chunks(rig.world.elements, cx, point(0, 0, 0), {}, bits(40.0f), 3, c.kind);
    EXPECT_FALSE(found);
    // A new host starts from the same random state as the rig's, so drawing the expected number of
    // words must bring it to the same state. This holds only while nothing else in the test has
    // drawn from the rig's host.
    test::TaskHost fresh;
    for (std::size_t k = 0; k < c.words; ++k) fresh.random();
    EXPECT_EQ(rig.host.random_state(), fresh.random_state());
    // Rules out a generator whose state does not move at all, for which the comparison above would
    // pass with no words drawn.
    EXPECT_NE(rig.host.random_state(), before);
  }
}

// The count is the word shifted right by three, so 0x18 gives 3 cells and 0x08 gives 1. Each step
// moves on by two cells: with 3 cells, 0 and 2 are drawn and 4 is past the end. With 1 cell or
// none, cell 0 is still drawn once.
TEST(UpheavalFragments, APlayOnceFragmentPlaysItsDrawnCellsAndGoes) {
  struct Case {
    const char* name;
    std::uint32_t word;  // every random word; bits 3 and 4 are the cell count
    std::size_t draws;
  } kCases[] = {
      {"no cells: drawn once, on cell 0", 0x00, 1},
      {"one cell: drawn once", 0x08, 1},
      {"three cells: cells 0 and 2", 0x18, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Effects world = test::fixture_world();
    for (auto* rows : {&world.files.rows, &world.files.rows2}) {
      // Row 50 must exist before it is written. Taking the larger of the two sizes means that a
      // longer table is not cut short.
      rows->resize(std::max<std::size_t>(rows->size(), 51));
      (*rows)[50] = EffectRow{"xeffect", "SPR_spark", 3};
    }
    test::TaskHost host;
    host.random_value = c.word;
    EffectCx cx = world.context(host);
    ASSERT_TRUE(upheaval::scatter_pieces(world.elements, cx, point(0, 0, 500), {}, bits(40.0f), 1, 2));
    // Only one fragment was asked for, so the first live slot is the one it took.
    const auto slot = std::ranges::find_if(world.elements.slots, [](const Element& e) { return e.live != 0; }) -
                      world.elements.slots.begin();
    // A reference into the pool and not a copy, so the loop below sees live change when the step
    // frees the slot.
    const Element& e = world.elements.at(std::size_t(slot));
    ASSERT_EQ(e.effect_id, 50);
    ASSERT_TRUE(std::holds_alternative<SpriteDrawable>(e.drawable));
    EXPECT_EQ(std::get<SpriteDrawable>(e.drawable).sprite.cell_count, c.word >> 3);
    std::size_t draws = 0;
    for (int step = 0; step < 10 && e.live != 0; ++step) {
      // Cleared before each step, so a sprite drawn earlier is not counted twice.
      world.element_draws.clear();
      world.elements.step(cx, std::size_t(slot));
      draws += std::size_t(std::ranges::count_if(world.element_draws, [](const DrawItem& d) {
        return std::holds_alternative<SpriteDraw>(d);
      }));
    }
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(e.live, 0) << "freed the step after its last cell";
  }
}

// The last call asks for two fragments of a valid kind and gets them, so the two refusals came
// from the arguments and not from a lack of room.
TEST(UpheavalFragments, AKindAboveThreeOrNoCountStartsNothing) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  EXPECT_FALSE(upheaval::scatter_pieces(rig.world.elements, cx, point(0, 0, 0), {}, bits(40.0f), 2, 4));
  EXPECT_FALSE(upheaval::scatter_chunks(rig.world.elements, cx, point(0, 0, 0), {}, bits(40.0f), 0, 1));
  EXPECT_EQ(live_elements(rig.world.elements), 0u);
  EXPECT_TRUE(upheaval::scatter_pieces(rig.world.elements, cx, point(0, 0, 0), {}, bits(40.0f), 2, 0));
  EXPECT_EQ(live_elements(rig.world.elements), 2u);
}

// The row to change to comes first and the row to change from second. An element is changed only
// if its drawable matches the second row: 3 is row 150's object and becomes row 151's 4, while 5
// matches neither and stays.
TEST(UpheavalFragments, SwapModelLeavesAnotherObjectAlone) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  auto& objects = rig.world.files.particle_tables.objects;
  objects.resize(152);
  objects[150] = {"particle", "a", true, 0, 3};
  objects[151] = {"particle", "b", true, 0, 4};
  Element e;
  e.drawable = ClumpDrawable{0, 5};
  upheaval::swap_model(cx, e, 151, 150);
  EXPECT_EQ(std::get<ClumpDrawable>(e.drawable), (ClumpDrawable{0, 5}));
  e.drawable = ClumpDrawable{0, 3};
  upheaval::swap_model(cx, e, 151, 150);
  EXPECT_EQ(std::get<ClumpDrawable>(e.drawable), (ClumpDrawable{0, 4}));
  // The element now shows row 151's object, so it does match the row to change from. Only the
  // missing row 400, beyond the 152 in the table, keeps it as it is.
  upheaval::swap_model(cx, e, 400, 151);  // past the table: never found
  EXPECT_EQ(std::get<ClumpDrawable>(e.drawable), (ClumpDrawable{0, 4}));
}

// With a life of 25, alpha over the last frames is the remaining life divided by 5: 4 / 5 = 0.8 at
// age 21 and 1 / 5 = 0.2 at age 24. Age 20 gives exactly 1, and age 19 stays at 1 and not 1.2.
TEST(UpheavalFragments, TheLargerFragmentsFadeOverTheirLastFiveFrames) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Elements& pool = rig.world.elements;
  Element& e = pool.at(0);
  e.life = 25;
  const std::pair<std::uint16_t, float> kSteps[] = {{19, 1.0f}, {20, 1.0f}, {21, 0.8f}, {24, 0.2f}};
  for (const auto& [age, alpha] : kSteps) {
    // The age is set by hand, so each case tests the formula at one age without stepping the pool.
    e.age = age;
    upheaval::fade_fragment(pool, cx, 0);
    EXPECT_FLOAT_EQ(real(e.alpha), alpha) << age;
  }
}

}  // namespace
}  // namespace tovel::effect::upheaval_trace
