// Light records at a point, the lighting matrices, and the keyed lights of animation chunks.
#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/libm.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"

namespace tovel::light {
namespace {

using test::bits;
using test::real;
using test::AnimBuilder;
using test::QrsBuilder;
namespace ctl = test::ctl;

// Numbers are handled as raw 32-bit float patterns, so an exact check fails on a difference of one
// unit in the last place and tells +0 from -0.
constexpr std::uint32_t kOne = 0x3F800000;
Vec4 point(float x, float y, float z) { return {bits(x), bits(y), bits(z), kOne}; }

// The identity matrix puts the light at the origin shining down -z, so a point at z = -5 has depth
// 5. The limit is a squared radius: 100 goes with the outer radius of 10.
Light spot(LightKind kind) {
  Light l;
  l.kind = kind;
  l.matrix = Mat4::identity();
  l.colour = {kOne, kOne, kOne, 0};
  l.intensity = kOne;
  l.axial_range = bits(10.0f);
  l.inner = bits(10.0f);
  l.outer = bits(10.0f);
  l.limit = bits(100.0f);
  // For a cone these two fields hold width per unit of depth, not radii. With an outer slope of 1,
  // the point (3, 0, -2) is outside because 3 exceeds 2.
  if (kind == ConeSpot) l.inner = 0, l.outer = kOne;  // slopes: a 90 degree cone
  return l;
}

// The limit has to be the square of the outer radius, because the range test works on squared
// distance. lamp(10, 10) gets 100, and the point (6, 8, 0) lies at 36 + 64 = 100, which still
// counts as lit.
Light lamp(float inner, float outer) {
  Light l;
  l.kind = Point;
  l.position = point(0, 0, 0);
  l.colour = {kOne, kOne, kOne, 0};
  l.intensity = kOne;
  l.inner = bits(inner), l.outer = bits(outer), l.limit = ps2f::mul(bits(outer), bits(outer));
  return l;
}

// An empty strength means that apply must return nothing. The cylinder fades with depth: 5 of 10
// leaves 0.5. The point light fades from inner to outer radius: lamp(5, 10) at distance 10 gives
// (10 - 10) / (10 - 5) = 0 and so no hit, while lamp(10, 10) has no fading band and is still at
// full strength there.
TEST(LightApply, RangesByKind) {
  struct Case {
    const char* name;
    Light light;
    Vec4 at;
    std::optional<float> strength;  // the colour's red lane
  } cases[] = {
      {"directional", Light::directional(Mat4::identity(), {kOne, 0, 0, 0}, kOne), point(1, 2, 3), 1.0f},
      {"cylinder: in front", spot(CylinderSpot), point(0, 0, -5), 0.5f},
      {"cylinder: behind the light", spot(CylinderSpot), point(0, 0, 0.5f), std::nullopt},
      {"cylinder: past the axial range", spot(CylinderSpot), point(0, 0, -11), std::nullopt},
      {"cylinder: outside the radial limit", spot(CylinderSpot), point(11, 0, -1), std::nullopt},
      {"cone: on the axis at depth 0", spot(ConeSpot), point(0, 0, 0), 1.0f},
      {"cone: off the axis at depth 0", spot(ConeSpot), point(1, 0, 0), std::nullopt},
      {"cone: outside its slope", spot(ConeSpot), point(3, 0, -2), std::nullopt},
      {"point: on the range", lamp(10, 10), point(6, 8, 0), 1.0f},
      {"point: just past it", lamp(10, 10), point(6, 8, 0.01f), std::nullopt},
      {"point: no outer radius reaches everywhere", lamp(0, 0), point(600, 0, 0), 1.0f},
      {"point: fades to nothing at the rim", lamp(5, 10), point(6, 8, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = c.light.apply(2, c.at);
    // This has to be an ASSERT: if apply returned a hit where none is expected, going on would
    // dereference an empty strength below.
    ASSERT_EQ(hit.has_value(), c.strength.has_value());
    if (hit) {
      EXPECT_EQ(hit->colour.x, bits(*c.strength));
    }
  }
}

TEST(LightApply, FaintLightsAndDirections) {
  // The faintness limit is exclusive: 1/128 itself gives no light, and the next pattern up,
  // 0x3C000001, does.
  Light l = Light::directional(Mat4::identity(), {kOne, kOne, kOne, 0}, 0x3C000000);  // exactly 1/128
  EXPECT_EQ(l.switch_byte, 255);
  // The light shines along its matrix's negated third row, and the two zero lanes are expected as
  // +0.
  EXPECT_EQ(l.direction, (Vec4{0, 0, 0xBF800000, 0}));
  EXPECT_FALSE(l.apply(0, point(0, 0, 0)));
  l.intensity = 0x3C000001;
  EXPECT_TRUE(l.apply(0, point(0, 0, 0)));
  // As an unsigned integer this pattern is larger than 0x3C000000, so a limit test that compared
  // raw patterns without regard to the sign would let it through.
  l.intensity = 0x80400000;  // negative
  EXPECT_FALSE(l.apply(0, point(0, 0, 0)));

  // The smallest intensity above the limit, halved by the cylinder's depth, is too faint.
  Light c = spot(CylinderSpot);
  // The limit also applies after attenuation. Depth 5 of 10 halves this to 0x3B800001, which is
  // under 1/128.
  c.intensity = 0x3C000001;
  EXPECT_FALSE(c.apply(0, point(0, 0, -5)));

  // At the lamp's own position there is no offset to normalise, so the direction is expected to be
  // all zeros. The colour is undimmed because distance 0 is within the inner radius.
  const auto at_lamp = lamp(1, 10).apply(0, point(0, 0, 0));
  ASSERT_TRUE(at_lamp);
  EXPECT_EQ(at_lamp->direction, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(at_lamp->colour.x, kOne);
  // Truncated, not rounded: 0.6 is 0x3F19999A in IEEE.
  EXPECT_EQ(lamp(0, 0).apply(0, point(0, 3, 4))->direction, (Vec4{0, 0x3F199999, 0x3F4CCCCC, 0}));
}

TEST(LightApply, ModeBytesChooseTheSquareRoot) {
  // s = 5: the library root is 0x400F1BBD, the instruction's 0x400F1BBC.
  const Light l = lamp(1, 10);
  auto red = [&](std::uint8_t mode) { return l.apply(mode, point(1, 2, 0))->colour.x; };
  // Strength is (outer - distance) / (outer - inner), here (10 - 2.236) / 9, or about 0.863. It is
  // built with the console's arithmetic so that its truncation is part of the expected pattern.
  auto expect = [](std::uint32_t r) { return ps2f::div(ps2f::sub(bits(10.0f), r), bits(9.0f)); };
  EXPECT_EQ(red(0), expect(0x400F1BBD));
  EXPECT_EQ(red(1), expect(0x400F1BBD));
  EXPECT_EQ(red(2), expect(0x400F1BBC));
  EXPECT_EQ(red(3), expect(0x400F1BBC));
  // Guards the checks above. The root lies in [2, 4) and the difference in [4, 8), where one unit
  // is twice as large, so a one-unit change in the root could vanish and leave the modes
  // indistinguishable.
  EXPECT_NE(red(0), red(2));
}

TEST(LightMatrices, DirectionShadeColourAndRange) {
  // Each of the first three rows is normalised, negated and written out as a column. Row 0, (0, 0,
  // -2), becomes (0, 0, 1), which is column 0 of the expected matrix.
  const Mat4 d{{Vec4{0, 0, bits(-2.0f), 0}, Vec4{bits(3.0f), 0, 0, 0}, Vec4{0, bits(-1.0f), 0, 0}, Vec4{}}};
  const Mat4 want{{Vec4{0, bits(-1.0f), 0, 0}, Vec4{0, 0, kOne, 0}, Vec4{kOne, 0, 0, 0}, Vec4{0, 0, 0, kOne}}};
  const Mat4 got = Light::direction_matrix(d);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(real(got[i][j]), real(want[i][j]), 1e-6f) << i << "," << j;

  // Here the columns are normalised, not the rows. Column 0 is (3, 4, 0) with length 5, giving 0.6
  // and 0.8, and the all-zero column 1 must stay zero instead of being divided by its length.
  const Mat4 dirs{{Vec4{bits(3.0f), 0, 0, 0}, Vec4{bits(4.0f), 0, 0, 0}, Vec4{0, 0, bits(2.0f), 0}, Vec4{}}};
  const Mat4 colours{{Vec4{bits(0.25f), 0, 0x00000001, 0}, Vec4{0, 0x7FFFFFFF, 0, 0}, Vec4{}, Vec4{1, 2, 3, 4}}};
  const ShadeMatrices s = shade(dirs, colours);
  EXPECT_NEAR(real(s.normal[0]), 0.6f, 1e-6f);
  EXPECT_NEAR(real(s.normal[1]), 0.8f, 1e-6f);
  EXPECT_EQ(s.normal[2], 0u);
  EXPECT_EQ((std::array<std::uint32_t, 3>{s.normal[3], s.normal[4], s.normal[5]}), (std::array<std::uint32_t, 3>{0, 0, 0}));
  EXPECT_EQ(s.normal[8], kOne);
  // Colours are doubled, 0.25 to 0.5, and packed three lanes to a row, so index 4 is row 1, lane
  // 1. The ambient row is copied with its patterns untouched, even those with a zero exponent.
  EXPECT_EQ(s.colour[0], bits(0.5f));
  EXPECT_EQ(s.colour[2], 0u);           // a zero exponent stays zero
  EXPECT_EQ(s.colour[4], 0x7FFFFFFFu);  // the largest stays the largest
  EXPECT_EQ(s.ambient, (Vec4{1, 2, 3, 4}));

  // The low byte is red: 0x00 goes to x, 0x80 to y and 0xFF to z.
  const Vec4 c = light_colour(0x00FF8000);
  EXPECT_EQ(c, (Vec4{0, ps2f::div(ps2f::from_i32(128), bits(255.0f)), kOne, 0}));
  EXPECT_EQ(LightRange::make(3, bits(2.0f)).radius_squared, bits(4.0f));
  EXPECT_EQ(LightRange::make(3, 0x80000001).radius_squared, 0u);
}

// The top byte selects the form. With 0 the lower bytes are blue, green and red from high to low;
// with 1 they are value, saturation and hue.
TEST(ColourFromWord, BothForms) {
  const Vec4 rgb = colour_from_word(0x00FF8040, kOne);
  EXPECT_EQ(rgb.z, kOne);
  EXPECT_NEAR(real(rgb.x), 64 / 255.0f, 1e-7f);
  EXPECT_NEAR(real(rgb.y), 128 / 255.0f, 1e-7f);
  EXPECT_EQ(rgb.w, 0u);
  // An exact half would be 0x3F000000. The result is one unit lower, so a change in the order or
  // rounding of the steps shows up here.
  EXPECT_EQ(colour_from_word(0x00FF8040, bits(0.5f)).z, 0x3EFFFFFFu);  // 0.49999997

  const Vec4 grey = colour_from_word(0x01C00010, kOne);  // saturation 0
  EXPECT_EQ(grey.x, grey.y);
  EXPECT_EQ(grey.y, grey.z);
  EXPECT_NEAR(real(grey.x), 192 / 255.0f, 1e-6f);
  const Vec4 red = colour_from_word(0x01FFFF00, kOne);
  EXPECT_NEAR(real(red.x), 1.0f, 1e-6f);
  EXPECT_EQ(red.y, 0u);
  EXPECT_EQ(red.z, 0u);
  // Hue 0x80 is 128/256, exactly half a turn from red. Dividing by 255 would land slightly past
  // cyan and make green and blue differ.
  const Vec4 cyan = colour_from_word(0x01FFFF80, kOne);
  EXPECT_EQ(cyan.x, 0u);
  EXPECT_NEAR(real(cyan.y), 1.0f, 1e-6f);
  EXPECT_EQ(cyan.y, cyan.z);
}

// The set starts out as an error, so a read that stops early can't pass for an empty light set.
// The offset is the chunk's place in the index's bytes, which the expected error texts are built
// from.
struct Read {
  qrs::QrsIndex index;
  std::uint64_t offset = 0;
  DataResult<LightSet> set = std::unexpected(DataError::format("not read"));
};

// Failures are reported with ADD_FAILURE and an early return, because gtest's ASSERT macros can't
// be used in a function that returns a value.
Read read(const AnimBuilder& a) {
  QrsBuilder q;
  q.anim(a);
  Read r;
  auto index = qrs::QrsIndex::read(q.build());
  if (!index) {
    ADD_FAILURE() << index.error().display();
    return r;
  }
  r.index = std::move(*index);
  auto objects = qrs::read_objects(r.index);
  if (!objects || objects->animations.empty()) {
    ADD_FAILURE() << "no animation";
    return r;
  }
  r.offset = objects->animations[0].offset;
  r.set = read_light_set(r.index.bytes, r.offset);
  return r;
}

// The flags word holds a three-bit kind per controller: position at bit 0, rotation at 3, colour
// at 6, intensity at 9 and further ones up to bit 21. Kind 1 is a constant and kind 2 is keyed.
constexpr std::uint32_t kConstColour = 1 << 6, kConstIntensity = 1 << 9;

TEST(ReadLightSet, AmbientAndLastOfAnId) {
  auto r = read(AnimBuilder(1, 10)
                    .event(1, 0, 0)
                    .ambient(0x00112233)
                    .frame(1)
                    .ambient(0x00445566)
                    .light(1, 7, kConstColour, {ctl::colour(0x000000FF)})
                    .light(3, 8, kConstColour, {ctl::colour(0x0000FF00)})
                    .frame(2)
                    .ambient(0x00778899)
                    .light(1, 7, kConstColour | kConstIntensity, {ctl::colour(0x00FF0000), ctl::scalar(2.0f)}));
  ASSERT_TRUE(r.set) << r.set.error().display();
  EXPECT_TRUE(r.set->ambient_present);
  // Neither the ambient ahead of the first frame nor the later one in frame 2 is taken.
  EXPECT_EQ(r.set->ambient, 0x00445566u);
  ASSERT_EQ(r.set->lights.size(), 2u);
  // Id 7 occurs in both frames and the later record wins. It also takes the later place, so 8 now
  // comes first.
  EXPECT_EQ(r.set->lights[0].id, 8u);
  EXPECT_EQ(r.set->lights[0].kind, Point);
  EXPECT_EQ(r.set->lights[1].id, 7u);
  EXPECT_EQ(r.set->lights[1].colour.word, 0x00FF0000u);
  EXPECT_EQ(r.set->lights[1].eval(0, Mat4::identity()).intensity, bits(2.0f));

  // A chunk with no lights and no ambient is a valid, empty result, not an error.
  auto none = read(AnimBuilder(1, 10).event(1, 0, 0).controller(2, 0, {}));
  ASSERT_TRUE(none.set);
  EXPECT_FALSE(none.set->ambient_present);
  EXPECT_TRUE(none.set->lights.empty());
}

TEST(ReadLightSet, EveryFailureText) {
  // The record starts at 20 and its controllers 16 bytes later. A constant colour takes four
  // bytes, so an intensity controller behind it is reported at 40. The overrun case has a payload
  // of exactly those 16 bytes, with nothing left for the colour its flags call for.
  const std::uint64_t controllers = 36;  // chunk start to the first light's controllers
  struct Case {
    const char* name;
    AnimBuilder anim;
    std::string text;
    std::uint64_t at;
  } cases[] = {
      {"colour kind 0", AnimBuilder(1, 4).light(0, 1, 0, {}), "light colour controller kind 0 at 0x{:x}", controllers},
      {"rotation kind", AnimBuilder(1, 4).light(0, 1, 4 << 3, {}), "light rotation controller kind 4 at 0x{:x}",
       controllers},
      {"position kind", AnimBuilder(1, 4).light(3, 1, 6, {}), "controller kind 6 at 0x{:x}", controllers},
      {"intensity without keys", AnimBuilder(1, 4).light(0, 1, kConstColour | 2 << 9, {ctl::colour(1), ctl::scalar_keys({})}),
       "keyed controller without keys at 0x{:x}", controllers + 4},
      {"colour without keys", AnimBuilder(1, 4).light(0, 1, 2 << 6, {ctl::colour_keys({})}),
       "keyed controller without keys at 0x{:x}", controllers},
      {"controllers past the sub-chunk",
       AnimBuilder(1, 4).sub(0x0603, {1, 0, 0, 0, 0x40, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}, 2),
       "light record at 0x{:x} overruns", 20},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read(c.anim);
    ASSERT_FALSE(r.set);
    // The expected text is a run-time value, so fmt::runtime is needed to bypass fmt's
    // compile-time format check.
    EXPECT_EQ(r.set.error().text(), fmt::format(fmt::runtime(c.text), r.offset + c.at));
  }
  auto cut = read(AnimBuilder(1, 4).light(0, 1, 2 << 6, {ctl::colour_keys({{0, 1}}), ctl::Bytes{0x05, 0, 0, 0}}));
  ASSERT_TRUE(cut.set);  // the bytes after the colour are the next key's count only when asked for
  QrsBuilder q;
  q.anim(AnimBuilder(1, 4).light(0, 1, kConstColour, {ctl::colour(1)}), 40);
  auto index = qrs::QrsIndex::read(q.build());
  ASSERT_TRUE(index);
  auto set = read_light_set(index->bytes, qrs::read_objects(*index)->animations[0].offset);
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().text().starts_with("read of 2 bytes at 0x")) << set.error().text();
}

TEST(KeyedLightEval, KindsUnderAParent) {
  const Mat4 parent = Mat4::from_translation({bits(5.0f), 0, 0, 0});
  auto r = read(AnimBuilder(1, 10)
                    .light(0, 1, kConstColour | 1 << 3, {ctl::vec3({90.0f, 0, 0}), ctl::colour(0x00FFFFFF)})
                    .light(1, 2, 1 | kConstColour | 1 << 12 | 1 << 15 | 1 << 18 | 1 << 21,
                           {ctl::vec3({1, 2, 3}), ctl::colour(0x000000FF), ctl::scalar(0.5f), ctl::scalar(3.0f),
                            ctl::scalar(1.0f), ctl::scalar(4.0f)})
                    .light(2, 3, kConstColour | 1 << 18 | 1 << 21,
                           {ctl::colour(0x000000FF), ctl::scalar(0.0f), ctl::scalar(90.0f)})
                    .light(3, 4, 1 | kConstColour | 1 << 15, {ctl::vec3({1, 0, 0}), ctl::colour(0), ctl::scalar(6.0f)})
                    .light(3, 5, 2 << 6, {ctl::colour_keys({{0, 0x000000FF}, {10, 0x0000FF00}})}));
  ASSERT_TRUE(r.set) << r.set.error().display();
  const auto& lights = r.set->lights;
  ASSERT_EQ(lights.size(), 5u);

  const Light d = lights[0].eval(0, parent);
  EXPECT_EQ(d.switch_byte, 255);
  // Rotation controllers are in degrees, and the parent's translation must not affect a direction.
  EXPECT_NEAR(real(d.direction.y), 1.0f, 1e-6f);  // -z turned 90 degrees about x
  EXPECT_EQ(d.colour.w, 0u);
  EXPECT_EQ(d.intensity, kOne);  // no intensity controller

  const Light c = lights[1].eval(0, parent);
  EXPECT_EQ(c.kind, CylinderSpot);
  EXPECT_EQ(c.switch_byte, 0);
  // The parent's translation is added to the light's own: (1, 2, 3) + (5, 0, 0).
  EXPECT_EQ(c.matrix[3], (Vec4{bits(6.0f), bits(2.0f), bits(3.0f), kOne}));
  EXPECT_EQ(c.axial_start, bits(0.5f));
  // The controller at bit 15 is stored squared here, 3 to 9, while for the point light below it is
  // the outer radius, 6, with limit 36.
  EXPECT_EQ(c.unread, bits(9.0f));
  EXPECT_EQ(c.inner, kOne);
  EXPECT_EQ(c.limit, bits(16.0f));

  const Light cone = lights[2].eval(0, parent);
  EXPECT_EQ(cone.inner, 0u);  // an inner angle of 0 has slope 0
  // The controller gives the full angle, so the slope is the tangent of half of it: 90 degrees
  // gives tan 45 = 1.
  EXPECT_NEAR(real(cone.outer), 1.0f, 1e-6f);

  const Light p = lights[3].eval(0, parent);
  EXPECT_EQ(p.position, (Vec4{bits(6.0f), 0, 0, kOne}));
  EXPECT_EQ(p.outer, bits(6.0f));
  EXPECT_EQ(p.limit, bits(36.0f));

  // A zero-exponent position lane is flushed to +0 first: with a parent whose column 0 is
  // (-1, -1, -1, -0) every product is then -0 and so is the sum; unflushed, the first
  // product would be +0.
  auto denormal = read(AnimBuilder(1, 10).light(3, 9, 1 | kConstColour,
                                                {ctl::vec3({real(0x80000001), 0, 0}), ctl::colour(0)}));
  ASSERT_TRUE(denormal.set) << denormal.set.error().display();
  const Mat4 signs{{Vec4{bits(-1.0f), 0, 0, 0}, Vec4{bits(-1.0f), kOne, 0, 0}, Vec4{bits(-1.0f), 0, kOne, 0},
                    Vec4{0x80000000, 0, 0, kOne}}};
  // The pattern is compared because -0 and +0 are equal as floats.
  EXPECT_EQ(denormal.set->lights[0].eval(0, signs).position.x, 0x80000000u);

  // Time runs at 256 units a frame, so the key at frame 10 is at 2560 and 1280 is halfway from red
  // to green.
  const Light fade = lights[4].eval(1280, parent);
  EXPECT_NEAR(real(fade.colour.x), 0.5f, 1e-6f);
  EXPECT_NEAR(real(fade.colour.y), 0.5f, 1e-6f);
  // Each segment pairs a length with the colour it ends on. The last has length 0 and holds the
  // final key, so time 4000 still gives full green.
  EXPECT_EQ(lights[4].colour.segments, (std::vector<ColourSegment>{{2560, 0x0000FF00}, {0, 0x0000FF00}}));
  EXPECT_EQ(lights[4].eval(4000, parent).colour.y, kOne);
}

}  // namespace
}  // namespace tovel::light
