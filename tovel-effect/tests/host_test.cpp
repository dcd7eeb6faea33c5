// The host interface: the wrapped world's helpers, the view test, the request helpers,
// the projection's fog terms and every answer of the cut-scene host.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "effect_fixture.h"
#include "tovel/data/libm.h"
#include "tovel/effect/context.h"
#include "tovel/battle/camera.h"
#include "tovel/effect/host.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;


// The order is lowest x, lowest y, highest x, highest y. The window is 48000 wide, which is the
// period used in the wrapping cases below.
ps2f::Vec4 window() { return {bits(-24000), bits(-24000), bits(24000), bits(24000)}; }

// A host that keeps what it is handed.
class RecordingHost : public FixedEffectHost {
 public:
  // Overrides the base so that a test can see what reached the host, apart from the list the world
  // keeps itself.
  void request(const HostRequest& r) override { seen.push_back(r); }
  std::vector<HostRequest> seen;
};

// Both ends of the window count as inside, so -24000 and 24000 stay as they are. At most one
// period is added or taken: 100000 - 48000 = 52000 is still outside, so a caller cannot rely on
// the result being in range for far points.
TEST(WrapRange, BringsAnOffsetIntoTheWindowByOnePeriod) {
  struct Case {
    float v, wrapped;
  } cases[] = {
      {24001, -23999}, {-24000, -24000}, {24000, 24000}, {-24001, 23999}, {100000, 52000}, {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(real(wrap_range(bits(c.v), bits(-24000), bits(24000))), c.wrapped);
  }
}

// The offset from the origin is wrapped once and the origin added back, so the result lies near
// the origin and may leave the window, as -25000 does. A further period is applied according to
// the origin's side of the middle: 99900 + 100 = 100000 wraps to 52000, back to 51900, and minus
// 48000 gives 3900. With the origin exactly at the middle no second correction is made.
TEST(WrapIntoView, CorrectsAFarPointByASecondPeriod) {
  struct Case {
    const char* name;
    ps2f::Vec4 p, origin;
    float x, y;
  } cases[] = {
      {"inside the window", point(100, -200, 5), point(0, 0), 100, -200},
      {"across the seam", point(23000, 0, 5), point(-23000, 0), -25000, 0},
      {"two periods off, origin below the middle", point(99900, 0, 5), point(-100, 0), 3900, 0},
      {"two periods off, origin at the middle", point(100000, 0, 5), point(0, 0), 52000, 0},
      {"two periods below, origin above the middle", point(0, -99900, 5), point(0, 100), 0, -3900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ps2f::Vec4 v = wrap_into_view(c.p, c.origin, window());
    EXPECT_EQ(real(v.x), c.x);
    EXPECT_EQ(real(v.y), c.y);
    EXPECT_EQ(v.z, c.p.z);
    EXPECT_EQ(v.w, ps2f::kOne);
  }
  // Unlike wrap_into_view, this returns the offset itself without adding the origin back: 23000 +
  // 23000 = 46000, less 48000, is -2000.
  const ps2f::Vec4 offset = wrap_position(point(23000, 10, 7), point(-23000, 0), window());
  EXPECT_EQ(real(offset.x), -2000);
  EXPECT_EQ(real(offset.y), 10);
  EXPECT_EQ(real(offset.z), 7);
}

// The arc is measured to each side of the line from eye to target. 0x3000 is 67.5 degrees, which
// lets 60 through and refuses 70 on either side. The seam case works because -47000 wraps to 1000,
// straight ahead.
TEST(InView, AcceptsPointsStrictlyInsideTheArc) {
  const ps2f::Vec4 eye = point(0, 0);
  const ps2f::Vec4 target = point(1000, 0);
  // Points lie 1000 from the eye, with positive angles turning from +x towards +y.
  const auto at = [](double degrees) {
    const double r = degrees * 3.14159265358979 / 180.0;
    return point(float(1000 * std::cos(r)), float(1000 * std::sin(r)));
  };
  struct Case {
    const char* name;
    ps2f::Vec4 p;
    std::uint16_t arc;
    bool seen;
  } cases[] = {
      {"ahead", at(0), 0x3000, true},
      {"60 degrees left", at(60), 0x3000, true},
      {"60 degrees right", at(-60), 0x3000, true},
      {"70 degrees left", at(70), 0x3000, false},
      {"70 degrees right", at(-70), 0x3000, false},
      {"behind", at(180), 0x3000, false},
      // A quarter turn to the right comes out of the arctangent as exactly 0x4000.
      {"on the edge", point(0, -1000), 0x4000, false},
      {"just inside the edge", point(1, -1000), 0x4000, true},
      {"across the seam, ahead", point(-47000, 0), 0x3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(in_view(c.p, point(0, 0), window(), eye, target, c.arc), c.seen);
  }
}

// The view test answers most points without the library's arc tangent; every answer must
// be the one the library's bearing gives. Points crowd round both edges of the arc, with
// the arc's centre on either side of the half turn, as well as all round the eye.
TEST(InView, EveryAnswerIsTheLibraryBearingsAnswer) {
  // The fixed seed gives the same points on every run, so a failure can be repeated.
  std::mt19937 rng(124);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Setup {
    ps2f::Vec4 eye, target;
    std::uint16_t arc;
  } setups[] = {
      {point(0, 0), point(0, 1000), kViewArc},
      {point(300, -200), point(-700, -210), kViewArc},   // facing just off the half turn
      {point(0, 0), point(-1000, 1), 0x4000},
      {point(-23900, 100), point(23900, 150), kViewArc},  // looking across the seam
  };
  std::size_t total = 0;
  for (const Setup& s : setups) {
    const ViewTest view = ViewTest::make(point(0, 0), window(), s.eye, s.target, s.arc);
    const double centre = std::atan2(double(real(s.target.y) - real(s.eye.y)),
                                     double(real(s.target.x) - real(s.eye.x)));
    // Converts the arc to radians, with 32768 units to the half turn.
    const double edge = double(s.arc) * 3.14159265358979323846 / 32768.0;
    for (int k = 0; k < 40000; ++k) {
      // Half the points within about 8 units of an edge, the rest anywhere.
      const double side = (k & 2) != 0 ? 1.0 : -1.0;
      // The low bit of k chooses between the edge and anywhere, and the next bit chooses which
      // edge. 9.5874e-5 radians is one angle unit, so the spread of 16 units reaches 8 to either
      // side.
      const double bearing = (k & 1) != 0 ? centre + side * edge + (unit(rng) - 0.5) * 16.0 * 9.5874e-5
                                          : unit(rng) * 6.283185307179586;
      // The exponential spreads distances evenly over scales, from 1 to about 162755. The longest
      // go well past one 48000 period, so wrapped points are tried too.
      const double reach = std::exp(unit(rng) * 12.0);
      const ps2f::Vec4 p = point(float(real(s.eye.x) + reach * std::cos(bearing)),
                                 float(real(s.eye.y) + reach * std::sin(bearing)));
      // The reference answer is taken from the view's own steps to the point and not from the
      // bearing above, since wrapping and rounding to float can change the direction.
      const ps2f::Vec4 d = view.steps_to(p);
      ASSERT_EQ(view.contains(p), view.within(libm::atan2f(d.y, d.x)))
          << std::hex << p.x << " " << p.y << " arc " << s.arc;
      ++total;
    }
    // Points straight along the edges' axes and on the eye itself.
    for (const ps2f::Vec4& p : {s.eye, point(real(s.eye.x), real(s.eye.y) + 5),
                                point(real(s.eye.x) - 5, real(s.eye.y))}) {
      // For the eye itself both steps are zero, where the arc tangent has a defined result; the
      // quick test has to agree with it there as well.
      const ps2f::Vec4 d = view.steps_to(p);
      EXPECT_EQ(view.contains(p), view.within(libm::atan2f(d.y, d.x)));
    }
  }
  EXPECT_EQ(total, 160000u);
}

// The element mask must hold exactly one element bit to make a sound: 0x80 gives 69, 0x04 gives 65
// and 0x10 gives 35. The two calls with none or two such bits leave no gap, so seven calls yield
// five requests.
TEST(Requests, AreHandedToTheHostAndKeptInOrder) {
  effect::Effects w = test::fixture_world();
  RecordingHost host;
  EffectCx cx = w.context(host);
  push_request_4(cx, 2, 1, 10, 2);
  push_request_7(cx, 30);
  push_element_request(cx, point(1, 2, 3), 0x0C);  // two element bits: no sound
  push_element_request(cx, point(1, 2, 3), 0x103);  // no element bit
  push_element_request(cx, point(1, 2, 3), 0x80);
  push_element_request(cx, point(4, 5, 6), 0x04);
  push_element_request(cx, point(4, 5, 6), 0x10);
  const std::vector<HostRequest> want = {
      {{tag::kScreen, 2, 1, 10, 2}},
      {{tag::kSignal, 30}},
      {{tag::kSoundAt, bits(1), bits(2), bits(3), ps2f::kOne, 69}},
      {{tag::kSoundAt, bits(4), bits(5), bits(6), ps2f::kOne, 65}},
      {{tag::kSoundAt, bits(4), bits(5), bits(6), ps2f::kOne, 35}},
  };
  // Both records are compared whole, so order and unused words count too: words not listed must be
  // zero.
  EXPECT_EQ(host.seen, want);
  EXPECT_EQ(w.requests, want);
}

// The distance limit is strict, with 2000 itself refused. The last point is just 100 away and
// fails on direction alone.
TEST(OnScreen, WantsTheArcAndTheDistance) {
  effect::Effects w = test::fixture_world();
  FixedEffectHost host;
  host.set_view(test::forward_view());
  EffectCx cx = w.context(host);
  EXPECT_TRUE(on_screen(cx, point(0, 1999)));
  EXPECT_FALSE(on_screen(cx, point(0, 2000)));
  EXPECT_FALSE(on_screen(cx, point(0, -100)));
}

// With fog_high and fog_low equal the slope is zero and the offset is that same value, so the fog
// term is constant at any depth. The bits are compared exactly because the value is one step below
// 255, and a rounded product would differ.
TEST(Projection, TheDefaultFogChangesNothing) {
  const Projection p = default_projection();
  EXPECT_EQ(p.fog_high, 0x437EFFFFu);  // 2.55 × 100.0 truncated: 254.99998
  EXPECT_EQ(p.fog_low, 0x437EFFFFu);
  EXPECT_EQ(p.fog_slope, 0u);
  EXPECT_EQ(p.fog_offset, 0x437EFFFFu);
  EXPECT_EQ(p.palette_base, 0x00000F1800000160ull);
  EXPECT_EQ(p.depth_word, 224u);
  EXPECT_EQ(real(p.near_z), 8.0f);
  EXPECT_EQ(real(p.far_z), 1048576.0f);
  EXPECT_EQ(real(p.fog_near), 0.1f);
  EXPECT_EQ(real(p.fog_far), 16777215.0f);
}

// The first member decides whether the rest is used at all; with 0 the view comes back unchanged
// although the other members are filled in. The colour loses its top byte. The slope and offset
// give 255 at depth 10 and 257.55 - 0.255 x 1010 = 0 at depth 1010.
TEST(Projection, AnOverrideSetsTheFogOnlyWhenPresent) {
  const EffectView base = test::forward_view();
  EXPECT_EQ(with_override(base, {0, bits(10), bits(1010), bits(0), bits(100), 0xFFABCDEF}), base);
  const EffectView v = with_override(base, {1, bits(10), bits(1010), bits(0), bits(100), 0xFFABCDEF});
  EXPECT_EQ(v.projection.fog_colour, 0xABCDEFu);
  EXPECT_EQ(real(v.projection.fog_low), 0.0f);
  EXPECT_EQ(v.projection.fog_high, 0x437EFFFFu);
  // (0 - 255) / 1000, then 255 - 10 × slope: about 257.55.
  EXPECT_NEAR(real(v.projection.fog_slope), -0.255f, 1e-5);
  EXPECT_NEAR(real(v.projection.fog_offset), 257.55f, 1e-3);
  EXPECT_EQ(v.eye, base.eye);
}

// Selectors 0 and 1 both mean the first preset, 2 and 3 the next two, and 9 is held to the last
// one, so a large selector does not index past the presets.
TEST(EffectViewFromCamera, TakesTheSelectedPresetAndTheMatrices) {
  battle::Camera camera;
  for (std::size_t k = 0; k < 3; ++k) {
    // Each preset's own index goes into x, which tells the test which one was chosen.
    camera.presets[k].eye = point(float(k), 0);
    camera.presets[k].target = point(float(k), 100);
  }
  ps2f::Mat4 first = ps2f::Mat4::identity(), second = ps2f::Mat4::identity();
  // The two matrices are changed in different components, so exchanging them in from_camera would
  // be noticed.
  first[3].x = bits(5);
  second[3].y = bits(6);
  struct Case {
    std::uint8_t selector;
    float preset;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.selector));
    camera.selector = c.selector;
    const EffectView v = EffectView::from_camera(first, second, camera);
    EXPECT_EQ(v.eye, point(c.preset, 0));
    EXPECT_EQ(v.fade_eye, v.eye);
    EXPECT_EQ(v.target, point(c.preset, 100));
    EXPECT_EQ(v.camera_matrix, first);
    EXPECT_EQ(v.world_to_screen, second);
    EXPECT_EQ(v.projection, default_projection());
  }
}

// These fixed answers shape what effects do under this host. For example, chara_flag is true for
// the character asked about, so a start that needs its characters present is not refused for that
// reason, and a size class of 0 means a hit mark started without a size does nothing.
TEST(FixedEffectHost, AnswersTheCutSceneColumn) {
  FixedEffectHost host(1);
  // The console's generator: bits 32 to 62 after each step.
  EXPECT_EQ(host.random(), 0x5851F42Du);
  EXPECT_EQ(host.random(), 0x40B18CCFu);
  EXPECT_EQ(host.random(), 0x4BB5F646u);
  const ps2f::Vec4 unit = kUnitW;
  const ps2f::Vec4 p = point(3, 4, 5);
  ps2f::Vec4 out = p;
  EXPECT_EQ(host.subject_position(), unit);
  EXPECT_EQ(host.bounds(), window());
  EXPECT_EQ(host.chara_position(7), unit);
  EXPECT_EQ(host.object_position(7), ps2f::Vec4{});
  EXPECT_EQ(host.chara_height(7), 0u);
  EXPECT_EQ(host.chara_width(7), 0u);
  EXPECT_TRUE(host.chara_flag(7));
  EXPECT_EQ(host.chara_flags(7), 0u);
  EXPECT_EQ(host.party_index(7), -1);
  EXPECT_EQ(host.fly_panel_line(7), 0u);
  EXPECT_TRUE(host.fly_panel_ready(7));
  EXPECT_FALSE(host.fly_panel_active(7));
  EXPECT_EQ(host.chara_size_class(7), 0u);
  EXPECT_EQ(host.chara_param(7, 1), -1);
  EXPECT_EQ(host.chara_state(7), 0u);
  EXPECT_EQ(host.battle_random(), 0u);
  EXPECT_EQ(host.chara_point(7, 96), ps2f::Vec4{});
  EXPECT_EQ(host.chara_point(7, 352), unit);
  EXPECT_EQ(host.chara_point(7, 64), unit);
  EXPECT_EQ(host.chara_value(7, 228), 1u);
  EXPECT_EQ(host.wrapped_origin(7), unit);
  EXPECT_FALSE(host.paired_chara(7));
  EXPECT_EQ(host.ground_query(p), 0u);
  EXPECT_EQ(host.chara_value_of(0, 480, 2), 1u);
  EXPECT_EQ(host.time_pair(), (std::array<std::uint32_t, 3>{1, 0, 0}));
  EXPECT_EQ(host.host_value(), 0u);
  EXPECT_EQ(real(host.ground_below(p)), 9900.0f);
  // The answer is the z of the point asked about, 5 for (3, 4, 5).
  EXPECT_EQ(host.ground_query_mask(p, 0x20000001), bits(5));
  // The result of -1 goes with an out that still equals the value set before the call.
  EXPECT_EQ(real(host.ground_hit(p, out, 1)), -1.0f);
  EXPECT_EQ(out, p);
  EXPECT_EQ(host.camera_angles(p), p);
  // The base host accepts a request and its other answers stay as they were, as the default view
  // checked next shows.
  host.request(HostRequest{{tag::kHitA}});
  EXPECT_EQ(host.view(), (EffectView{ps2f::Mat4::identity(), ps2f::Mat4::identity(), default_projection(), {}, {}, {}}));
  host.set_view(test::forward_view());
  EXPECT_EQ(host.view(), test::forward_view());
  // The sequence is the state's alone: a host resumed from it continues it.
  FixedEffectHost resumed(host.random_state());
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t r = host.random();
    EXPECT_LT(r, 0x80000000u);
    EXPECT_EQ(resumed.random(), r);
  }
}

}  // namespace
}  // namespace tovel::effect
