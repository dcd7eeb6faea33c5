// The lights a stream object takes: three at most, the highest levels first, each as
// `Light::apply` gives it at the object's position.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream_builders.h"
#include "tovel/stream/draw.h"

namespace tovel::stream {
namespace {

using test::fbits;

// Red is 0.25 + x, so lights with different x give different colours and a swapped slot fails the
// comparison. An intensity of 0 makes a light that does not reach.
SceneLight point_light(float x, float intensity = 1.0f, std::uint8_t level = 0) {
  SceneLight l;
  l.light.kind = light::Point;
  l.light.position = {fbits(x), fbits(2), fbits(3), ps2f::kOne};
  l.light.colour = {fbits(0.25f + x), fbits(0.5f), fbits(0.75f), 0};
  l.light.intensity = fbits(intensity);
  l.light.switch_byte = level;
  return l;
}

// The switch byte counts as signed, so 0xFF ranks below the points' level 0 and this light comes
// after them even when it stands first in the list.
SceneLight directional_light() {
  SceneLight l;
  l.light = light::Light::directional(Mat4::identity(), {fbits(1), fbits(0.5f), 0, 0}, fbits(1));
  l.light.switch_byte = 0xFF;  // level -1
  return l;
}

// A record of this kind ends the list: with one in front, the point after it gets no slot.
SceneLight empty_light() {
  SceneLight l;
  l.light.kind = kEmptyLight;
  return l;
}

TEST(LightSelection, ThreeLightsByLevelThenListOrder) {
  const Vec4 at{fbits(10), fbits(-4), fbits(7), ps2f::kOne}, ambient{fbits(0.1f), fbits(0.2f), fbits(0.3f), 0};
  struct Case {
    std::string name;
    std::vector<SceneLight> lights;
    // Slots fill from 2 down to 0. With a directional at level -1 and two points at level 0, the
    // points take slots 2 and 1 in list order and the directional takes slot 0. A light that does
    // not reach uses up no slot, so the next one still gets slot 2.
    std::vector<std::pair<std::size_t, std::size_t>> slots;  // (slot, light)
  } cases[] = {
      {"no lights", {}, {}},
      {"an empty first record", {empty_light(), point_light(1)}, {}},
      {"two points and a directional", {directional_light(), point_light(1), point_light(2)}, {{2, 1}, {1, 2}, {0, 0}}},
      {"four points: the fourth is left", {point_light(1), point_light(2), point_light(3), point_light(4)},
       {{2, 0}, {1, 1}, {0, 2}}},
      {"level -128 is never taken", {point_light(1), point_light(2, 1.0f, 0x80)}, {{2, 0}}},
      {"a light that does not reach leaves its slot", {point_light(1, 0.0f), point_light(2), empty_light()},
       {{2, 1}}},
      {"a directional after three points is not taken",
       {point_light(1), directional_light(), point_light(2), point_light(3)}, {{2, 0}, {1, 2}, {0, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LightSet want = LightSet::make(ambient);
    for (const auto& [slot, index] : c.slots) {
      const auto hit = c.lights[index].light.apply(0, at);
      ASSERT_TRUE(hit);
      want.rows[slot] = {hit->direction.x, hit->direction.y, hit->direction.z, ps2f::kOne};
      // The colour for the direction in row n sits in row 4 + n. Slots stop at 2, so row 7 keeps
      // the ambient colour.
      want.rows[4 + slot] = {hit->colour.x, hit->colour.y, hit->colour.z, 0};
    }
    EXPECT_EQ(select_lights(c.lights, 0, ambient, at), want);
  }
  const auto none = select_lights({}, 0, ambient, at);
  EXPECT_EQ(none.rows[0], (Vec4{ps2f::kOne, 0, 0, 0}));
  EXPECT_EQ(none.rows[3], (Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(none.rows[4], Vec4{});
  EXPECT_EQ(none.rows[7], ambient);
}

}  // namespace
}  // namespace tovel::stream
