/*
 * Checks how ring-shaped effect primitives are made, built, drawn and closed, and the colour and
 * on-screen helpers beside them. A Prim starts from a template, build lays out its corners, and
 * emit runs them through the callbacks and appends a command. pulse and orbit are the per-frame
 * drivers, which append commands themselves. Several tests hand one command list to successive
 * calls, so its size shows what a call added. Positions and sizes are held as raw float bits,
 * which fbits and ffloat convert.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/battle/prim.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float ffloat(std::uint32_t b) { return std::bit_cast<float>(b); }

// With these numbers the first quad's corners come out whole: the near edge at z 10 with half
// width 2, the far edge at 10 + 20 = 30 with half width 2 * 2 = 4.
PrimTemplate ring(std::int16_t segments, std::int16_t flags = 4) {
  return {.radius = fbits(10.0f), .length = fbits(20.0f), .width = fbits(4.0f), .spread = fbits(2.0f),
          .inner_colour = 0x80112233u, .outer_colour = 0x40445566u, .flags = flags, .segments = segments};
}

// Moves every point by (1000, 0, 0) so a test can tell transformed corners.
struct ShiftCallbacks : TrailCallbacks {
  ps2f::Vec4 transform_point(const ps2f::Vec4& p) override {
    return {fbits(ffloat(p.x) + 1000.0f), p.y, p.z, p.w};
  }
  std::uint32_t random() override { return 0x40000000u; }  // a half
};

TEST(BattlePrim, MakesItsQuadsWithTheTemplateColours) {
  // The step is a full turn over the segment count, 6.2831855 / 4 = 1.5707964. Zero and negative
  // counts give no quads and step 0, so nothing divides by zero and -3 does not become a huge
  // size.
  struct Case {
    const char* name;
    std::int16_t segments;
    std::size_t quads;
    float step;
  } kCases[] = {{"one segment", 1, 1, 6.2831855f}, {"four", 4, 4, 1.5707964f}, {"none", 0, 0, 0}, {"below none", -3, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Prim p = Prim::make(ring(c.segments), std::nullopt, 7);
    ASSERT_EQ(p.quads.size(), c.quads);
    EXPECT_FLOAT_EQ(ffloat(p.step), c.step);
    EXPECT_EQ(p.rgb, 0x112233u);
    EXPECT_EQ(p.scale_a, fbits(1.0f));
    EXPECT_EQ(p.limits[3], fbits(1000000.0f));
    for (const PrimQuad& q : p.quads) {
      EXPECT_EQ(q.corners[0].colour, 0x80112233u);
      EXPECT_EQ(q.corners[1].colour, 0x40445566u);
    }
  }
}

TEST(BattlePrim, BuildsCornersAroundTheAxisAndFades) {
  Prim p = Prim::make(ring(4), std::nullopt, 0);
  p.alpha = fbits(0.5f);
  ShiftCallbacks cb;
  Prim::build(p, cb);
  // Alpha 0.5 halves the top byte alone: 0x80 to 0x40 and 0x40 to 0x20. Quad 1 is quad 0 turned by
  // 90 degrees, so (y, z) = (-2, 10) becomes (-10, -2).
  struct Case {
    std::size_t quad, corner;
    float y, z;
    std::uint32_t colour;
  } kCases[] = {
      {0, 0, -2.0f, 10.0f, 0x40112233u}, {0, 1, -4.0f, 30.0f, 0x20445566u}, {0, 3, 4.0f, 30.0f, 0x20445566u},
      {1, 0, -10.0f, -2.0f, 0x40112233u},  // a quarter turn about x
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.quad * 4 + c.corner);
    const PrimCorner& k = p.quads[c.quad].corners[c.corner];
    EXPECT_NEAR(ffloat(k.pos.y), c.y, 1e-4);
    EXPECT_NEAR(ffloat(k.pos.z), c.z, 1e-4);
    EXPECT_EQ(k.colour, c.colour);
  }
  // With flags 0 build leaves the corners at zero.
  Prim unbuilt = Prim::make(ring(2, 0), std::nullopt, 0);
  Prim::build(unbuilt, cb);
  EXPECT_EQ(unbuilt.quads[0].corners[1].pos, ps2f::Vec4{});
}

TEST(BattlePrim, EmitsTransformedQuadsAndClosesOnlyAnOpenSequence) {
  Prim p = Prim::make(ring(3), std::nullopt, 0);
  ShiftCallbacks cb;
  std::vector<PrimCommand> out;
  Prim::close(p, out);
  EXPECT_TRUE(out.empty());
  Prim::build(p, cb);
  const ps2f::Vec4 before = p.quads[2].corners[3].pos;
  Prim::emit(p, cb, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, PrimKind::Quads);
  // Three quads of four corners go out as one command, so index 11 is corner 3 of quad 2. emit
  // also writes the shifted position back, so the Prim no longer holds what build laid out.
  ASSERT_EQ(out[0].corners.size(), 12u);
  EXPECT_NEAR(ffloat(out[0].corners[11].pos.x), ffloat(before.x) + 1000.0f, 1e-3);
  EXPECT_EQ(p.quads[2].corners[3].pos, out[0].corners[11].pos);
  EXPECT_EQ(p.toggle, 1);
  place(p, out);
  Prim::close(p, out);
  Prim::close(p, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].kind, PrimKind::Place);
  EXPECT_EQ(out[2].kind, PrimKind::Close);
}

TEST(BattlePrim, PulsesThenClosesAndStopsDrawing) {
  Prim p = Prim::make(ring(4), std::nullopt, 0);
  p.pos = {fbits(1.0f), fbits(2.0f), fbits(3.0f), fbits(1.0f)};
  ShiftCallbacks cb;
  std::vector<PrimCommand> out;
  p.active = 1;
  Prim::pulse(p, cb, out);
  EXPECT_EQ(p.state, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, PrimKind::Place);
  EXPECT_EQ(out[0].matrix[3].z, fbits(3.0f));
  // The first pulse takes the length at phase 0, then moves the phase on by about 0.0628, a
  // hundredth of a turn, which is why the second one exceeds 5.
  EXPECT_EQ(p.length, fbits(5.0f));  // sin 0
  EXPECT_EQ(p.phase, 0x3D80ADFDu);
  Prim::pulse(p, cb, out);
  EXPECT_GT(ffloat(p.length), 5.0f);
  EXPECT_NE(p.jitter_length, 0u);
  p.state = 2;
  Prim::pulse(p, cb, out);
  EXPECT_EQ(out.back().kind, PrimKind::Close);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(p.open, 0);
}

TEST(BattlePrim, OrbitStartsAtItsAnchorAndEmitsEachFrame) {
  Scene scene;
  Chara c;
  c.pos = {fbits(5.0f), fbits(6.0f), fbits(7.0f), fbits(1.0f)};
  scene.push(c, 2);
  Prim p = Prim::make(ring(6), Slot{0}, 0);
  TrailCallbacks cb;
  std::vector<PrimCommand> out;
  Prim::orbit(p, scene, cb, out);
  EXPECT_EQ(p.pos, c.pos);
  EXPECT_EQ(p.length, fbits(80.0f));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].corners.size(), 24u);
  Prim::orbit(p, scene, cb, out);
  EXPECT_EQ(out.size(), 6u);
  Prim far = Prim::make(ring(1), Slot{9}, 0);
  // The scene has one entry, so slot 9 must stop the process instead of reading past the list.
  EXPECT_DEATH(Prim::orbit(far, scene, cb, out), "");
}

TEST(BattlePrim, ConvertsHueSaturationAndValue) {
  // The input packs hue, saturation and value from the high byte down, while red lands in the
  // lowest byte of the result.
  struct Case {
    const char* name;
    std::uint32_t hsv, rgb;
  } kCases[] = {
      {"white", 0x0000FFu, 0xFFFFFFu},   {"black", 0x00FF00u, 0x000000u}, {"red", 0x00FFFFu, 0x0000FFu},
      {"green", 0x55FFFFu, 0x00FF00u},   {"blue", 0xAAFFFFu, 0xFF0000u},  {"half grey", 0x000080u, 0x808080u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hsv_to_rgb(c.hsv), c.rgb);
  }
  // The last factor scales the top byte: 0x80 * 0.5 = 0x40, where 0.4 would give 0x33.
  EXPECT_EQ(hsv_scale(0x8000FFFFu, fbits(0.4f), fbits(0.5f)) >> 24, 0x40u);
  // Channels are clamped to 0..1 and then truncated, not rounded: 0.5 * 255 = 127.5 gives 127.
  EXPECT_EQ(colour_bytes(fbits(1.5f), fbits(-0.2f), fbits(0.5f)), (std::array<std::uint8_t, 3>{255, 0, 127}));
}

TEST(BattlePrim, TellsWhetherASegmentCanBeSeen) {
  // The limits are inclusive distances from 0x8000, 5632 in x and 4608 in y.
  struct Case {
    const char* name;
    ScreenPoint p, q;
    bool check, seen;
  } kCases[] = {
      {"check clear", {0x8000, 0x8000, 1}, {0x8000, 0x8000, 1}, false, false},
      {"behind", {0x8000, 0x8000, -1}, {0x8000, 0x8000, 1}, true, false},
      {"both x far", {0x8000 + 5633, 0x8000, 1}, {0x8000 - 5633, 0x8000, 1}, true, false},
      {"x at the edge", {0x8000 + 5632, 0x8000, 1}, {0, 0, 1}, true, true},
      {"first y at the edge", {0x8000, 0x8000 + 4608, 1}, {0x8000, 0, 1}, true, true},
      {"both y past", {0x8000, 0x8000 + 4609, 1}, {0x8000, 0x8000 - 4609, 1}, true, false},
      {"second y in", {0x8000, 0, 1}, {0x8000, 0x8000 - 4608, 1}, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(segment_on_screen(c.p, c.q, c.check), c.seen);
  }
}

}  // namespace
}  // namespace tovel::battle
