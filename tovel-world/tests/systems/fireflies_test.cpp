/*
 * Steps the swarm's random generator and its fireflies frame by frame against fixed numbers and
 * ranges, then builds whole systems from parameter records and steps one of those. Two helpers
 * supply a flat-ground view and a root firefly with known values, which the tests alter as they
 * need. The draw count of a generator serves as evidence throughout: it shows how much a build or
 * step consumed, and a count of 0 shows that a call was skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "body_fixture.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::systems::fireflies_tests {
namespace {

// Values are kept as the 32-bit patterns of floats, 1.0 being 0x3F800000, so EXPECT_EQ on two of
// them compares exactly, without a tolerance.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
using chara::Firefly;

// Viewer and focus start at the same point; a test that needs them apart sets the focus
// afterwards. The box stays centred on the origin wherever the viewer stands.
AmbientContext view_at(float x, float y) {
  AmbientContext c;
  c.ground = GroundSource{GroundSource::Flat, nullptr, {}};
  c.viewer = {f32(x), f32(y), 0, ps2f::kOne};
  c.focus = c.viewer;
  c.box = {f32(-24000.0f), f32(-24000.0f), f32(24000.0f), f32(24000.0f)};
  return c;
}

// A wander of 0 makes a resting firefly and 1 a roaming one. The root starts without children.
Firefly root_at(float x, float y, std::uint32_t wander) {
  Firefly f;
  f.position = {f32(x), f32(y), f32(50.0f), ps2f::kOne};
  f.velocity = {f32(1.0f), 0, 0, 0};
  f.wander = wander;
  f.size = f32(1.5f);
  f.speed = f32(2.0f);
  f.range = f32(15.0f);
  f.timer = 50;
  f.life = 300;
  return f;
}

float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The expected numbers follow seed * 109 + 1021 in 32 bits: 13 gives 2438, and 2438 gives 266763.
// The two highest results fold to 0 and 1, and the folded value is the next seed: after 1 comes
// 109 + 1021 = 1130.
TEST(Rng, StepsAsTheConsoleDid) {
  struct Case {
    const char* name;
    std::uint32_t seed;
    std::uint32_t first, second;
  } kCases[] = {
      {"seed 0", 0, 1021, 112310},
      {"a step that would give 0xFFFFFFFE gives 0", 0x2A467565u, 0, 1021},
      {"a step that would give 0xFFFFFFFF gives 1", 0x04B27ECAu, 1, 1130},
      {"the dungeon's first seed", 13, 2438, 266763},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{c.seed, 0};
    EXPECT_EQ(rng.next(), c.first);
    EXPECT_EQ(rng.count, 1u);
    EXPECT_EQ(rng.next(), c.second);
    EXPECT_EQ(rng.count, 2u);
  }
}

// The limit lies between 999 and 1001. Distance is taken the short way round a world 48000 wide,
// so a firefly at -47500 is 500 from a viewer at 0 and keeps moving.
TEST(Firefly, RestingFarFromTheViewerNeitherMovesNorAges) {
  struct Case {
    const char* name;
    float x;
    bool frozen;
  } kCases[] = {{"1001 away", 1001.0f, true}, {"999 away", 999.0f, false}, {"across the world's edge", -47500.0f, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Firefly f = root_at(c.x, 0, 0);
    const Firefly before = root_at(c.x, 0, 0);
    Rng rng{7, 0};
    firefly_update(f, view_at(0, 0), rng);
    EXPECT_EQ(f == before, c.frozen);
    // A frozen firefly must draw nothing as well, or its presence would shift the numbers that
    // others sharing the generator receive.
    EXPECT_EQ(rng.count == 0, c.frozen);
    if (!c.frozen) {
      EXPECT_EQ(f.life, 299);
    }
  }
}

TEST(Firefly, AWandererLeftBehindGoesDarkAndJumpsBesideTheViewer) {
  AmbientContext c = view_at(0, 0);
  c.focus = {f32(2500.0f), 0, 0, ps2f::kOne};
  Firefly f = root_at(0, 0, 1);
  // Starting at full brightness makes the later 0.1 meaningful: it can only come from a reset to 0
  // followed by a fade-in step.
  f.brightness = ps2f::kOne;
  f.position = {f32(9000.0f), f32(9000.0f), f32(50.0f), ps2f::kOne};
  Rng rng{3, 0};
  firefly_update(f, c, rng);
  // Dark, then the first tenth of its fade-in on the same frame.
  EXPECT_EQ(f.brightness, f32(0.1f));
  EXPECT_LT(std::abs(as_float(f.position.x)), 1600.0f);
  EXPECT_LT(std::abs(as_float(f.position.y)), 1600.0f);
  EXPECT_EQ(f.home, c.viewer);

  // A focus within 2000.0 leaves it where it is.
  Firefly near = root_at(9000.0f, 9000.0f, 1);
  // The focus is now 1000 off on both axes, about 1414 away and so inside the limit. The viewer is
  // still at the origin, so the distance to the focus decides, not the distance to the viewer.
  c.focus = {f32(8000.0f), f32(8000.0f), 0, ps2f::kOne};
  firefly_update(near, c, rng);
  EXPECT_GT(as_float(near.position.x), 8000.0f);
}

TEST(Firefly, ThrowsAtMostThreeSparksAndCompanions) {
  const AmbientContext c = view_at(0, 0);
  Firefly f = root_at(0, 0, 1);
  Rng rng{11, 0};
  // Holds the last child noted in each slot. The pointers are compared and never read through,
  // because the root owns its children and may have dropped them since.
  std::array<const Firefly*, 3> seen{};
  int sparks = 0, companions = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    firefly_update(f, c, rng);
    std::uint32_t alive = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const Firefly* child = f.children[k].get();
      if (!child) continue;
      ++alive;
      EXPECT_EQ(child->spark, 1);
      if (child == seen[k]) continue;
      seen[k] = child;
      // A new child has been stepped once on the frame it was born.
      if (child->size == f32(1.2f)) {
        ++sparks;
        EXPECT_GE(child->life + 1, 5);
        EXPECT_LE(child->life + 1, 9);
      } else {
        ++companions;
        EXPECT_EQ(child->size, f32(0.75f));
        EXPECT_GE(child->life + 1, 60);
        EXPECT_LE(child->life + 1, 89);
      }
    }
    ASSERT_EQ(alive, f.children_alive);
    ASSERT_LE(alive, 3u);
    // The loop runs far longer than the 300 the root starts with, so this holds only if its life
    // is renewed before it reaches 0.
    ASSERT_GE(f.life, 1);
  }
  // Without these two lines the range checks above could pass simply because no child was ever
  // born.
  EXPECT_GT(sparks, 10);
  EXPECT_GT(companions, 10);
}

// The near root is 500 from the viewer and the far one 1100. The far root's child sits exactly on
// the viewer and still yields no draw, so the root's distance decides for its children too.
TEST(Firefly, CollectsOnlyWhatLiesNearTheViewer) {
  const AmbientContext c = view_at(100.0f, 0);
  Firefly near = root_at(600.0f, 0, 1);
  Firefly far = root_at(1200.0f, 0, 1);
  far.children[0] = std::make_unique<Firefly>(root_at(100.0f, 0, 1));
  // A child placed by hand needs the count set by hand, since the two are expected to agree.
  far.children_alive = 1;
  std::vector<FireflyDraw> out;
  firefly_collect(near, c, out);
  firefly_collect(far, c, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].position.x, f32(600.0f));
  EXPECT_EQ(out[0].size, f32(1.5f));
}

TEST(Fireflies, BuildNeedsAFieldWithData) {
  FireflyParams params;
  params.count = 4;
  const ParamRecord record{static_cast<const FireflyParams*>(&params)};
  const Field layout{};
  struct Case {
    const char* name;
    bool field, data;
    const char* error;
  } kCases[] = {{"no field", false, false, "a field's fireflies"}, {"no data", true, false, "a field"},
                {"both", true, true, ""}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    BuildContext c;
    if (k.field) c.field = FieldValues{};
    if (k.data) c.layout = &layout;
    auto built = build_system({9, &record}, c);
    if (*k.error) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error(), k.error);
      continue;
    }
    ASSERT_TRUE(built);
    const auto& s = std::get<std::shared_ptr<Fireflies>>(built->state);
    EXPECT_EQ(s->roots.size(), 4u);
    // Four draws for each point and seven for each firefly.
    EXPECT_EQ(c.rng.count, 4u * 11u);
  }
}

TEST(Fireflies, PlacedFirefliesNeedTheirPlacesInTheAreasFile) {
  test::QrsBuilder q;
  q.object("_");
  q.object("DMY_pond");
  FireflyParams params;
  params.count = 3;
  const ParamRecord record{static_cast<const FireflyParams*>(&params)};
  // No field and no layout are set: fireflies with named places take their positions from the
  // scene file instead.
  BuildContext c;
  c.scene = test::parse_qrs(q, "lake");
  params.places = {"DMY_pond"};
  auto built = fireflies_new({9, &record}, c);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->roots.size(), 3u);
  EXPECT_EQ(built->roots[0].wander, 0u);
  // Six draws for each firefly spawned at its place.
  EXPECT_EQ(c.rng.count, 18u);
  // The record points at params, so the next build sees the new list. One missing place fails the
  // whole build, although the first one exists.
  params.places = {"DMY_pond", "DMY_reeds"};
  EXPECT_EQ(fireflies_new({9, &record}, c).error(), "lake: DMY_reeds");
}

TEST(Fireflies, StepOnlyWithTheAreasGenerator) {
  FireflyParams params;
  params.count = 40;
  const ParamRecord record{static_cast<const FireflyParams*>(&params)};
  const Field layout{};
  BuildContext b;
  b.field = FieldValues{};
  b.layout = &layout;
  auto s = fireflies_new({9, &record}, b);
  ASSERT_TRUE(s);
  const AmbientContext c = view_at(0, 0);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;

  struct Case {
    const char* name;
    std::uint8_t operation;
    bool rng;
    bool moves;
  } kCases[] = {{"a step without a generator", 0, false, false},
                {"a draw-only pass", 7, true, false},
                {"a step", 0, true, true}};
  // The cases share one system, and the two that must not move it come first. Operation 0 is a
  // step and 7 a draw-only pass.
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const ps2f::Vec4 before = s->roots[0].position;
    Rng rng{5, 0};
    commands.clear();
    fireflies_update(*s, k.operation, c, k.rng ? &rng : nullptr, frame);
    EXPECT_EQ(s->roots[0].position != before, k.moves);
    EXPECT_EQ(rng.count != 0, k.moves);
    EXPECT_EQ(commands.size(), k.moves ? s->draws.size() : 0u);
    if (k.moves) {
      EXPECT_FALSE(commands.empty());
      EXPECT_EQ(commands[0].code, 10);
      EXPECT_EQ(commands[0].kind, 9);
    }
  }
  // A switched-off system is never stepped.
  s->disabled = true;
  // A fresh generator and operation 0 would normally step the system, so a count of 0 is due to
  // the switch alone.
  Rng rng{5, 0};
  fireflies_update(*s, 0, c, &rng, frame);
  EXPECT_EQ(rng.count, 0u);
}

}  // namespace
}  // namespace tovel::systems::fireflies_tests

namespace tovel::systems::fireflies_tests {
namespace {

// Two equal roots run on equal generators, one of them reusing dropped children through the spare
// list. Comparing them after each frame names the first frame on which reuse changes the outcome.
TEST(Firefly, SpareBoxesChangeNothingTheSwarmDoes) {
  const AmbientContext c = view_at(0, 0);
  Firefly boxed = root_at(100, 100, 1), pooled = root_at(100, 100, 1);
  Rng a{11, 0}, b{11, 0};
  FireflyBoxes spare;
  spare.reserve(3);
  std::size_t most = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    firefly_update(boxed, c, a);
    firefly_update(pooled, c, b, &spare);
    // The list shrinks again when a box is reused, so its highest fill has to be recorded along
    // the way.
    most = std::max(most, spare.size());
    ASSERT_EQ(boxed, pooled) << "frame " << frame;
  }
  EXPECT_EQ(a, b);
  // Dropped children came back to the spare boxes, never more than a root's three.
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, 3u);
  // The capacity reserved before the loop is unchanged, so the list never had to grow while
  // stepping.
  EXPECT_EQ(spare.capacity(), 3u);
}

}  // namespace
}  // namespace tovel::systems::fireflies_tests
