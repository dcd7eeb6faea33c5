// The element step on the fixture's world against the cut-scene host: life counts, the
// kind and after-draw steps, poses, the view and distance fade, sprite cells, the rows
// of both pools, links and the draw priorities.
#include <gtest/gtest.h>

#include <bit>

#include "effect_fixture.h"
#include "tovel/effect/element.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

using namespace test::fx;


// Steps that say what ran: kind steps answer `kind_answer`, after-draw steps count.
int g_kind_runs = 0, g_after_runs = 0;
// What counting_kind returns, where true means the kind is done. It and the counters sit at file
// level because a step receives only the pool, the context and the slot, so tests set them before
// the update they measure.
bool g_kind_answer = false;
bool counting_kind(Elements&, EffectCx&, std::size_t) {
  ++g_kind_runs;
  return g_kind_answer;
}
void counting_after(Elements&, EffectCx&, std::size_t) { ++g_after_runs; }

// Copies the real table and swaps both steps in every row. The other fields, draws_anyway among
// them, keep their values, and the tests on id 3 rely on that. The pool takes a pointer to the
// result, so callers keep it alive longer than their scenes.
StepTable counting_table() {
  StepTable t = step_table();
  for (StepRow& row : t) {
    row.kind = counting_kind;
    row.after = counting_after;
  }
  return t;
}

// One world with its own host, built afresh for each case so that no slot, serial or draw list
// carries over.
struct Scene {
  Effects world = test::fixture_world();
  FixedEffectHost host;
  Scene() { host.set_view(test::forward_view()); }
  // A fresh element of that id in a free slot, in view 1000 units ahead.
  std::size_t start(EffectId id, ps2f::Vec4 at = point(0, 1000)) {
    EffectCx cx = world.context(host);
    const std::size_t i = *world.elements.free_slot();
    world.elements.reset_slot(cx, i, id);
    // Written after the reset, which leaves the position as the slot last had it.
    world.elements.at(i).position = at;
    return i;
  }
  Element& at(std::size_t i) { return world.elements.at(i); }
  void update() { world.update(host); }
};

// The slot lives for life + 2 steps: with life 3, steps 1 to 5 leave it live, step 5 marks it dead
// and step 6 frees it.
TEST(ElementStep, CountsTheLifeAndFreesTheSlotAtTheNextStep) {
  struct Case {
    std::int16_t life;
    int live_steps;  // steps after which the slot still lives
  } cases[] = {{0, 2}, {1, 3}, {3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    Scene s;
    const std::size_t i = s.start(kClump);
    s.at(i).life = c.life;
    for (int k = 1; k <= c.live_steps; ++k) {
      s.update();
      EXPECT_EQ(s.at(i).live, 1) << "step " << k;
      EXPECT_EQ(s.at(i).age, k);
    }
    // Dead and live overlap for one step: the last counted step sets dead, and the slot stays
    // taken until the following update clears live.
    EXPECT_EQ(s.at(i).dead, 1);
    s.update();
    // The freeing step counts nothing and drops the drawable.
    EXPECT_EQ(s.at(i).live, 0);
    EXPECT_EQ(s.at(i).age, c.live_steps);
    EXPECT_TRUE(std::holds_alternative<NoDrawable>(s.at(i).drawable));
    // The freed slot can be handed out again at once, under the same index.
    EXPECT_EQ(s.world.elements.free_slot(), i);
  }
  // This element keeps the life of -1 that the reset gives, so it doesn't expire. Its age still
  // counts while elapsed stays at 0, and 300 steps take the age past what a single byte could
  // hold.
  Scene s;
  const std::size_t i = s.start(kClump);
  for (int k = 0; k < 300; ++k) s.update();
  EXPECT_EQ(s.at(i).live, 1);
  EXPECT_EQ(s.at(i).elapsed, 0);
  EXPECT_EQ(s.at(i).age, 300);
}

// A kind step that answers true ends the element's step early, so neither the draw nor the
// after-draw step runs. A row with draws_anyway ignores the answer, which is why both kArrival
// cases expect the same counts.
TEST(ElementStep, AKindStepThatIsDoneSkipsTheDrawExceptForTheRingOfId3) {
  const StepTable table = counting_table();
  struct Case {
    EffectId id;
    bool answer;
    std::size_t draws;
    int afters;
  } cases[] = {
      {kClump, false, 1, 1},
      {kClump, true, 0, 0},
      {kArrival, true, 1, 1},
      {kArrival, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.answer ? " done" : " going on"));
    Scene s;
    s.world.elements.steps = &table;
    const std::size_t i = s.start(c.id);
    // Elapsed moves only while a life is set. With the reset's -1 it would stay at 0 and the last
    // check of this loop would fail.
    s.at(i).life = 5;
    g_kind_runs = g_after_runs = 0;
    g_kind_answer = c.answer;
    s.update();
    EXPECT_EQ(g_kind_runs, 1);
    EXPECT_EQ(g_after_runs, c.afters);
    EXPECT_EQ(s.world.element_draws.size(), c.draws);
    EXPECT_EQ(s.at(i).elapsed, 1);  // counted either way
  }
}

// The mark is dropped only when three things meet: the id is a marking one, its pose has ended,
// and the element's own marked field is set. Each of the other two cases breaks at least one of
// these and must leave character 42 in the set.
TEST(ElementStep, APoseThatEndsUnmarksOnlyAMarkingElement) {
  struct Case {
    const char* name;
    EffectId id;
    std::uint32_t marked;
    bool still_marked;
  } cases[] = {
      {"marking element holding its mark", kMarking, 1, false},
      {"marking element without its mark", kMarking, 0, true},
      {"another id", kPosedLoop, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // The mark goes in by hand, apart from the element's marked field, so the second case can have
    // a mark in the world that the element doesn't hold.
    s.world.marks.insert(42);
    const std::size_t i = s.start(c.id);
    ASSERT_TRUE(std::holds_alternative<PosedDrawable>(s.at(i).drawable));
    s.at(i).marked = c.marked;
    s.at(i).marked_chara = 42;
    s.update();
    EXPECT_EQ(s.world.marks.find(42).found, c.still_marked);
    // The pose of kMarking runs out within this single update, while kPosedLoop carries on.
    EXPECT_EQ(s.at(i).dead, c.id == kMarking ? 1 : 0);
    // The element is drawn even on the step in which its pose ends. This has to be an ASSERT,
    // since the next line indexes the list.
    ASSERT_EQ(s.world.element_draws.size(), 1u);
    const auto& drawn = std::get<PosedDraw>(s.world.element_draws[0]);
    EXPECT_EQ(drawn.matrix, std::get<PosedDrawable>(s.at(i).drawable).matrix);
    EXPECT_EQ(drawn.layer, 20);
  }
}

// The expected values fit a straight ramp from 3000 to 5000 units: at 4000, (5000 - 4000) / 2000 =
// 0.5. At 5000 the alpha reaches zero and the draw is dropped altogether. With distance_fade at 0
// the element keeps full alpha even at 9000.
TEST(ElementStep, FadesWithTheDistanceFromTheCamera) {
  struct Case {
    float distance;
    std::uint8_t fade;
    bool drawn;
    float alpha;
  } cases[] = {
      {1000, 1, true, 1.0f}, {2999, 1, true, 1.0f}, {4000, 1, true, 0.5f}, {5000, 1, false, 0},
      {6000, 1, false, 0},   {7000, 1, false, 0},   {9000, 0, true, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Scene s;
    const std::size_t i = s.start(kClump, point(0, c.distance));
    s.at(i).distance_fade = c.fade;
    // A base alpha of one makes the drawn alpha equal to the fade factor itself.
    s.at(i).alpha = bits(1.0f);
    s.update();
    EXPECT_EQ(s.at(i).visible, c.drawn ? 1 : 0);
    ASSERT_EQ(s.world.element_draws.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(real(std::get<ClumpDraw>(s.world.element_draws[0]).alpha), c.alpha);
    }
  }
  // Out of the camera's arc: not drawn at any distance.
  Scene s;
  // At 1000 units the fade would still leave full alpha, so only the view check can reject this
  // element.
  s.start(kClump, point(0, -1000));
  s.update();
  EXPECT_TRUE(s.world.element_draws.empty());
}

TEST(ElementStep, AHiddenElementDrawsAndAdvancesNothingButRunsItsAfterStep) {
  const StepTable table = counting_table();
  struct Case {
    // One id for each sort of drawable: clump, sprite and posed.
    EffectId id;
  } cases[] = {{kClump}, {kLoop}, {kPosedLoop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Scene s;
    s.world.elements.steps = &table;
    // Must be false, because a kind step that is done would skip the after-draw step for a reason
    // unrelated to hiding. The global may still hold true from another test.
    g_kind_answer = false;
    g_after_runs = 0;
    const std::size_t i = s.start(c.id);
    s.at(i).hidden = 1;
    s.update();
    EXPECT_TRUE(s.world.element_draws.empty());
    EXPECT_EQ(g_after_runs, 1);
    // A visible kLoop would stand at frame 2 after one step, so 0 shows that the cells were held.
    // The age goes on counting regardless.
    EXPECT_EQ(s.at(i).frame, 0);
    EXPECT_EQ(s.at(i).age, 1);
    if (const auto* p = std::get_if<PosedDrawable>(&s.at(i).drawable)) {
      EXPECT_EQ(p->pose.time, 0u);
    }
  }
}

TEST(ElementStep, TheCutScenePathRunsItsOwnSteps) {
  // The first row serves kClump and the second id 2. Neither has an after-draw step of its own,
  // yet both run the one in the third row, as do ids that match neither. The closing true on the
  // ring lets it go on to that step even when its kind step answers done.
  const StreamSteps steps{{"slash", counting_kind}, {"ring", counting_kind, {}, nullptr, true},
                          {{}, nullptr, "strfx", counting_after}};
  struct Case {
    const char* name;
    EffectId id;
    bool answer, hidden;
    int kinds, afters;
    std::size_t draws;
  } cases[] = {
      {"a slash going on", kClump, false, false, 1, 1, 1},
      {"a slash that is done", kClump, true, false, 1, 0, 0},
      {"a hidden slash", kClump, false, true, 1, 1, 0},
      {"the ring, done or not", 2, true, false, 1, 1, 0},
      {"another id", kOnce, true, false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedEffectHost host;
    StreamEffects w = test::fixture_stream_world();
    w.elements.cutscene_steps = &steps;
    EffectCx cx = w.context(host);
    w.elements.reset_slot(cx, 0, c.id);
    // Hiding stops only the draw: the hidden slash still expects one kind run and one after-draw
    // run.
    w.elements.at(0).hidden = c.hidden ? 1 : 0;
    g_kind_runs = g_after_runs = 0;
    g_kind_answer = c.answer;
    w.update(host);
    EXPECT_EQ(g_kind_runs, c.kinds);
    EXPECT_EQ(g_after_runs, c.afters);
    EXPECT_EQ(w.element_draws.size(), c.draws);
    EXPECT_EQ(w.elements.at(0).age, 1);
  }
}

// Each draw uses the cell from before the advance. With 3 cells and 2 a step, "once" goes 0, 2, 4
// and dies on passing the end; "loop" wraps, 2 + 2 = 4 becoming 1 and 1 + 2 = 3 becoming 0; "hold"
// stays on the last cell, 2, and never dies.
TEST(ElementStep, SpriteCellsAdvanceTwoAStepByTheRowKind) {
  struct Case {
    const char* name;
    EffectId id;
    std::vector<std::uint16_t> drawn_cells;
    std::vector<std::uint16_t> frames;
    std::vector<std::uint8_t> dead;
  } cases[] = {
      {"play once", kOnce, {0, 2}, {2, 4}, {0, 1}},
      {"loop", kLoop, {0, 2, 1, 0}, {2, 1, 0, 2}, {0, 0, 0, 0}},
      {"hold", kHold, {0, 2, 2}, {2, 2, 2}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    const std::size_t i = s.start(c.id);
    const auto* sprite = std::get_if<SpriteDrawable>(&s.at(i).drawable);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->sprite.cell_count, 3);
    EXPECT_EQ(sprite->sprite.texture_option, 84);
    // The three lists of a case are read with one index, so they must have the same length.
    for (std::size_t k = 0; k < c.frames.size(); ++k) {
      SCOPED_TRACE(k);
      s.update();
      // Stays at one on every pass because each update starts the draw list anew instead of adding
      // to it.
      ASSERT_EQ(s.world.element_draws.size(), 1u);
      const auto& d = std::get<SpriteDraw>(s.world.element_draws[0]);
      EXPECT_EQ(d.cell, c.drawn_cells[k]);
      EXPECT_EQ(d.sprite.position, point(0, 1000));
      EXPECT_EQ(s.at(i).frame, c.frames[k]);
      EXPECT_EQ(s.at(i).dead, c.dead[k]);
    }
  }
  // The second step marks the one-shot sprite dead and the third frees its slot, the same one-step
  // delay as for a life that runs out.
  Scene s;
  const std::size_t i = s.start(kOnce);
  s.update();
  s.update();
  s.update();
  EXPECT_EQ(s.at(i).live, 0);
}

// Making a drawable takes both tables: the second gives the object's name and the first says what
// kind it is. An id with a row in the second table alone therefore gets nothing, and so does one
// whose row in the first has no name when the pool doesn't use the second.
TEST(ElementReset, TakesNamesFromTheSecondTableAndKindsFromTheFirst) {
  struct Case {
    const char* name;
    bool world_pool;
    EffectId id;
    std::size_t drawable;  // the variant's index
  } cases[] = {
      {"inside both: the object of the second, the kind of the first", true, kRows2Object, 1},
      {"the first table's own row names nothing", false, kRows2Object, 0},
      {"beyond the first table", true, kRows2Only, 0},
      {"beyond both", true, 400, 0},
      {"a code-only id", true, negative_id(4), 0},
      {"a clump row", true, kClump, 1},
      {"a posed row", true, kPosedLoop, 2},
      {"a sprite row", true, kLoop, 3},
      {"an empty row", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // Has to come before start, since the reset inside it is what picks the drawable.
    if (!c.world_pool) s.world.elements.uses_rows2 = 0;
    const std::size_t i = s.start(c.id);
    EXPECT_EQ(s.at(i).drawable.index(), c.drawable);
    // A slot without a drawable is still live, so an id that exists only for its steps can run
    // them.
    EXPECT_EQ(s.at(i).live, 1);
    EXPECT_EQ(s.at(i).effect_id, c.id);
  }
}

TEST(ElementReset, SetsTheResetValuesAndKeepsTheRest) {
  Scene s;
  const std::size_t i = s.start(kClump);
  // Refers to the slot's own storage, which the reset rewrites in place, so the checks below read
  // the new values through it.
  Element& e = s.at(i);
  e.anchor = point(1, 2, 3);
  e.own_priority = 77;
  e.life = 9;
  e.words = {1, 2, 3, 4, 5, 6};
  e.marked = 1;
  e.hidden = 1;
  EffectCx cx = s.world.context(s.host);
  s.world.elements.reset_slot(cx, i, kLoop);
  // Serials are handed out from 0: start took 0, this second reset took 1, and the pool holds 2
  // for the next.
  EXPECT_EQ(e.serial, 1u);
  EXPECT_EQ(s.world.elements.serial, 2u);
  EXPECT_EQ(e.anchor, point(1, 2, 3));
  EXPECT_EQ(e.position, point(0, 1000));
  EXPECT_EQ(e.own_priority, 77);
  EXPECT_EQ(e.life, -1);
  EXPECT_EQ(e.words, (std::array<std::uint32_t, 6>{}));
  EXPECT_EQ(e.marked, 0u);
  EXPECT_EQ(e.hidden, 0);
  EXPECT_EQ(e.scale, (ps2f::Vec4{ps2f::kOne, ps2f::kOne, ps2f::kOne, 0}));
  EXPECT_EQ(e.alpha, ps2f::kOne);
  EXPECT_EQ(e.rotation_order, 1);
  EXPECT_EQ(e.distance_fade, 1);
  EXPECT_FALSE(e.position_link.set());
  EXPECT_TRUE(std::holds_alternative<SpriteDrawable>(e.drawable));
  // Valid slots are 0 to 499, so 500 is the first bad index. The death check runs in a child
  // process and leaves this world as it was.
  EXPECT_DEATH(s.world.elements.reset_slot(cx, 500, kClump), "element slot 500 is past the pool of 500");
}

TEST(ElementLinks, ResolveByKind) {
  class Host : public FixedEffectHost {
   public:
    // Each answer encodes its arguments, so number 4 read as a character and as an object gives
    // different points, and a wrong lookup shows up.
    ps2f::Vec4 chara_position(std::uint32_t c) override { return point(float(c), 0); }
    ps2f::Vec4 object_position(std::uint32_t o) override { return point(0, float(o)); }
    ps2f::Vec4 chara_point(std::uint32_t c, std::uint16_t code) override { return point(float(c), float(code)); }
  } host;
  Scene s;
  const std::size_t other = s.start(kClump, point(5, 6, 7));
  s.at(other).rotation = point(0.5f, 0, 0);
  s.at(other).anchor = point(8, 9);
  s.world.elements.anchors[3] = point(11, 12, 13);
  struct Case {
    const char* name;
    // The fields are the kind, the point code, the number of the character, object or pool anchor,
    // and the element slot. Each kind reads only what it needs. An unknown kind such as 9 falls
    // back to the character's position.
    EffectLink link;
    ps2f::Vec4 at;
  } cases[] = {
      {"character", {link::kChara, 0, 4, 0}, point(4, 0)},
      {"object", {link::kObject, 0, 4, 0}, point(0, 4)},
      {"element position", {link::kPosition, 0, 0, other}, point(5, 6, 7)},
      {"element rotation", {link::kRotation, 0, 0, other}, point(0.5f, 0, 0)},
      {"element anchor", {link::kAnchor, 0, 0, other}, point(8, 9)},
      {"character point", {link::kPoint, 368, 2, 0}, point(2, 368)},
      {"pool anchor", {link::kPoolAnchor, 0, 3, 0}, point(11, 12, 13)},
      {"pool anchor without an entry", {link::kPoolAnchor, 0, 4, 0}, kUnitW},
      {"another kind reads a character", {9, 0, 6, 0}, point(6, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.world.elements.resolve_link(host, c.link), c.at);
  }
  EXPECT_DEATH((void)s.world.elements.resolve_link(host, {link::kPosition, 0, 0, 500}), "past the pool");

  // Links and follows place the element before it draws.
  const std::size_t i = s.start(kClump);
  // Following copies both the position and the rotation of the other element, replacing the
  // position that start gave.
  s.at(i).follows = 1;
  s.at(i).followed = other;
  // Updates with the local host rather than through Scene::update, which would use the scene's own
  // host and miss the overrides.
  s.world.update(host);
  EXPECT_EQ(s.at(i).position, point(5, 6, 7));
  EXPECT_EQ(s.at(i).rotation, point(0.5f, 0, 0));
  // Cleared first, so that only the link can supply the new position.
  s.at(i).follows = 0;
  s.at(i).position_link = {link::kChara, 0, 700, 0};
  s.world.update(host);
  EXPECT_EQ(s.at(i).position, point(700, 0));
  s.at(i).follows = 1;
  s.at(i).followed = 500;
  EXPECT_DEATH(s.world.update(host), "element slot 500 is past the pool of 500");
}

// In the cut-scene world an element's own priority becomes the default for the slots after it:
// slot 1 sets 30 and slot 2 inherits it. In the field world slot 2 is back at 20. The second
// update must give the same layers, so nothing carries from one update to the next.
TEST(ElementPriority, TheCutSceneDefaultCarriesToLaterSlots) {
  struct Case {
    const char* name;
    bool stream;
    std::vector<std::uint16_t> first, second;
  } cases[] = {
      {"cut-scene world", true, {20, 30, 30}, {20, 30, 30}},
      {"field world", false, {20, 30, 20}, {20, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedEffectHost host;
    host.set_view(test::forward_view());
    Effects world = test::fixture_world();
    StreamEffects stream = test::fixture_stream_world();
    // The pool and the context must come from the same world; the other world is built but never
    // updated.
    Elements& pool = c.stream ? stream.elements : world.elements;
    EffectCx cx = c.stream ? stream.context(host) : world.context(host);
    for (std::size_t i = 0; i < 3; ++i) {
      pool.reset_slot(cx, i, kClump);
      pool.at(i).position = point(0, 1000);
    }
    // The flag is what makes own_priority count; slots 0 and 2 leave it unset and take the
    // default.
    pool.at(1).own_priority_flag = 1;
    pool.at(1).own_priority = 30;
    // Every call advances the chosen world by one step before reading the layers, so calling it
    // twice checks two updates in a row.
    const auto layers = [&] {
      c.stream ? stream.update(host) : world.update(host);
      std::vector<std::uint16_t> out;
      for (const DrawItem& d : c.stream ? stream.element_draws : world.element_draws) out.push_back(layer_of(d));
      return out;
    };
    EXPECT_EQ(layers(), c.first);
    EXPECT_EQ(layers(), c.second);
  }
  // At the next update the first slot starts again from 20.
  FixedEffectHost host;
  StreamEffects stream = test::fixture_stream_world();
  EffectCx cx = stream.context(host);
  stream.elements.reset_slot(cx, 0, kClump);
  // Plants a leftover default, as a previous update ending on 30 would; the update has to discard
  // it before the first slot.
  stream.elements.default_priority = 30;
  stream.update(host);
  ASSERT_EQ(stream.element_draws.size(), 1u);
  EXPECT_EQ(layer_of(stream.element_draws[0]), 20);
}

TEST(StepTable, EveryIdHasAtMostOneKindStepAndTheRowsTheirOwners) {
  // The tables as the engine's design lists them, one range a line.
  struct Rows {
    int first, last;
    std::string_view owner;
  };
  // Ranges include both ends and mustn't overlap, as the count below fails on an id with two kind
  // steps. Debris ids are left out here, since is_debris_effect supplies their owner.
  const Rows kinds[] = {
      {0, 0, "fall::step_follow"}, {6, 6, "fall::step_follow"}, {87, 88, "fall::step_follow"},
      {2, 2, "levelup::step"}, {3, 3, "arrival::step_stream_ring"}, {5, 5, "fall::step_companion"},
      {7, 7, "fall::step_part"}, {29, 41, "upheaval::step"}, {56, 56, "summons::step_56"},
      {57, 63, "summons::step_57"}, {164, 165, "summons::step_57"}, {64, 64, "summons::step_64"},
      {65, 65, "summons::step_65"}, {79, 79, "shockwave::step_79"}, {80, 80, "shockwave::step_80"},
      {81, 81, "shockwave::step_81"}, {82, 82, "skillstart::step_exec_ring"},
      {83, 83, "skillstart::step_force_ring"}, {84, 84, "skillstart::step_force_ring_2"},
      {85, 86, "skillstart::step_circle"}, {89, 91, "tornado::ring_step"}, {92, 101, "tornado::piece_step"},
      {102, 112, "convergence::step"}, {113, 113, "shockwave::step_113"}, {130, 130, "heal::step"},
      {131, 131, "hit::slash_step"}, {132, 133, "drain::step"}, {150, 154, "hit::flash_step"},
      {166, 166, "summons::step_166"}, {167, 167, "summons::step_167"}, {168, 168, "summons::step_168"},
      {169, 169, "hit::chara_flash_step"}, {171, 171, "summons::step_171"}, {172, 172, "summons::step_172"},
  };
  // Negative ids appear only in this list. Overlaps aren't counted here: the last matching range
  // gives the owner that the table has to match.
  const Rows afters[] = {
      {0, 0, "fall::step_drop"}, {6, 6, "fall::step_drop"}, {87, 88, "fall::step_drop"},
      {2, 2, "levelup::after_step"}, {3, 3, "arrival::step_ring"}, {4, 4, "arrival::step"},
      {9, 11, "debris::after_step(0.8, -0.5)"}, {25, 28, "debris::after_step(0.8, -0.5)"},
      {114, 129, "debris::after_step(0.8, -0.5)"}, {138, 149, "debris::after_step(0.8, -0.5)"},
      {-15, -15, "debris::after_step(0.8, -0.5)"}, {15, 18, "debris::after_step(0.75, -0.75)"},
      {42, 49, "debris::after_step(0.75, -0.75)"}, {66, 78, "debris::after_step(0.75, -0.75)"},
      {19, 21, "hit::mark_step"}, {50, 55, "upheaval::after_step"}, {56, 56, "summons::after_step_56"},
      {102, 112, "convergence::after_step"}, {155, 163, "debris::after_step_2"},
      {168, 168, "summons::after_step_168"}, {-3, -1, "heal::after_step"}, {-4, -4, "gimmick::step_puff"},
      {-5, -5, "gimmick::step_burst"}, {-6, -6, "heal::after_step_2"}, {-7, -7, "pg::step"},
      {-13, -12, "skillstart::step_waiter"}, {-14, -14, "fall::step_bolt"}, {-16, -16, "tornado::emitter_step"},
      {-17, -17, "thunder_element_step"}, {-18, -18, "convergence::after_step_2"},
      {-19, -19, "heal::after_step_3"}, {-20, -20, "ability::step_up_once"}, {-21, -21, "ability::step_up"},
      {-22, -22, "ability::step_down"}, {-23, -23, "hit::spark_step"}, {-24, -24, "drain::after_step"},
      {-25, -25, "arrival::step_short"}, {-26, -26, "summons::sequence_step"},
  };
  const auto matches = [](const Rows& r, std::uint32_t id) {
    // Ids are 16 bits wide and their upper half reads as negative: 0xFFFF is -1 and 0xFFE6 is -26,
    // the lowest id listed.
    const int signed_id = std::int16_t(std::uint16_t(id));
    return signed_id >= r.first && signed_id <= r.last;
  };
  const StepTable& table = step_table();
  // The counter is wider than an id, because a 16-bit one would wrap to 0 after 0xFFFF and the
  // loop would never end.
  for (std::uint32_t id = 0; id < 0x10000; ++id) {
    std::string_view kind, after;
    int kind_rows = 0;
    for (const Rows& r : kinds)
      if (matches(r, id)) kind = r.owner, ++kind_rows;
    // Debris is only the fallback for ids without a kind range of their own. Id 50, for example,
    // takes its kind step from here and its after-draw step from the upheaval range.
    if (kind_rows == 0 && is_debris_effect(EffectId(id))) kind = "debris::step", ++kind_rows;
    for (const Rows& r : afters)
      if (matches(r, id)) after = r.owner;
    ASSERT_LE(kind_rows, 1) << id;
    const StepRow* row = step_row(table, EffectId(id));
    if (row == nullptr) {
      ASSERT_TRUE(kind.empty() && after.empty()) << id;
      // Only ids from 173 to 0xFFE5 may lack a row. An id inside the table without steps, such as
      // 1, still needs a row, with both owners empty.
      ASSERT_TRUE(id > 172 && id < 0xFFE6) << id;
      continue;
    }
    ASSERT_EQ(row->kind_owner, kind) << id;
    ASSERT_EQ(row->after_owner, after) << id;
    ASSERT_EQ(row->draws_anyway, id == 3) << id;
  }
  struct Debris {
    int id;
    // The cases sit on both sides of the range edges, such as 8 and 9 or 133 and 134. The mask
    // turns -15 into 0xFFF1, the form in which an id is stored.
    bool debris;
  } debris[] = {{8, false}, {9, true}, {11, true}, {12, false}, {42, true}, {55, true}, {56, false},
                {133, false}, {134, true}, {149, true}, {163, true}, {164, false}, {-15, true}, {-14, false}};
  for (const Debris& d : debris) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(is_debris_effect(EffectId(d.id & 0xFFFF)), d.debris);
  }
}

}  // namespace
}  // namespace tovel::effect
