#include "tovel/world/combat/lighting.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

#include "tovel/data/ps2f.h"

namespace tovel::world {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A directional light along an axis (0 x, 1 y, 2 z), of a colour of its own.
light::Light sun(int axis, std::int8_t priority, float red, float intensity = 1.0f) {
  light::Light l;
  l.kind = light::Directional;
  l.direction[axis] = bits(1.0f);
  l.colour = {bits(red), bits(0.5f), bits(0.25f), 0};
  l.intensity = bits(intensity);
  l.switch_byte = static_cast<std::uint8_t>(priority);
  return l;
}

// What a row of the result holds for a light along an axis of colour red (times the
// intensity the lighting took), or for no light (axis -1: row r of the identity).
struct Row {
  int axis;
  float red = 0;
  float intensity = 1.0f;
};

// The negated axis; the other lanes come out +0 through the model's matrix.
std::array<std::uint32_t, 3> normal_of(int axis) {
  std::array<std::uint32_t, 3> n{};
  n[static_cast<std::size_t>(axis)] = bits(-1.0f);
  return n;
}

void expect_rows(const light::ShadeMatrices& m, const std::array<Row, 3>& rows) {
  for (std::size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const Row& row = rows[r];
    const std::array<std::uint32_t, 3> normal = normal_of(row.axis < 0 ? int(r) : row.axis);
    EXPECT_EQ((std::array<std::uint32_t, 3>{m.normal[3 * r], m.normal[3 * r + 1], m.normal[3 * r + 2]}), normal);
    // The colours come doubled; no light leaves the row black.
    const std::array<std::uint32_t, 3> colour =
        row.axis < 0 ? std::array<std::uint32_t, 3>{0, 0, 0}
                     : std::array<std::uint32_t, 3>{bits(2 * row.red * row.intensity), bits(row.intensity),
                                                    bits(0.5f * row.intensity)};
    EXPECT_EQ((std::array<std::uint32_t, 3>{m.colour[3 * r], m.colour[3 * r + 1], m.colour[3 * r + 2]}), colour);
  }
}

constexpr Vec4 kAmbient{0x3E000000u, 0x3E800000u, 0x3F000000u, 0};  // 0.125, 0.25, 0.5

TEST(LightMatrices, KeepTheThreeHighestPrioritiesInListOrder) {
  const Row none{-1};
  struct Case {
    const char* name;
    std::vector<light::Light> first, second;
    std::uint8_t flags;
    std::array<Row, 3> rows;  // rows 0, 1, 2
  } cases[] = {
      {"priority 9 fills row 2, priority 5 row 1", {sun(0, 5, 0.25f), sun(1, 9, 0.5f)}, {}, 0,
       {none, Row{0, 0.25f}, Row{1, 0.5f}}},
      {"two at 7 in list order, then 3; 1 is not used",
       {sun(2, 1, 0.0625f), sun(0, 7, 0.25f)}, {sun(1, 3, 0.125f), sun(2, 7, 0.5f)}, 0,
       {Row{1, 0.125f}, Row{2, 0.5f}, Row{0, 0.25f}}},
      {"priority -128 is never used", {sun(0, -128, 0.25f), sun(1, -127, 0.5f)}, {}, 0,
       {none, none, Row{1, 0.5f}}},
      {"a light too faint is passed over for the next level", {sun(0, 9, 0.25f, 0.0f), sun(1, 2, 0.5f)}, {}, 0,
       {none, none, Row{1, 0.5f}}},
      {"flag bit 0 lights a dark sun at 0.3", {sun(0, 4, 1.0f, 0.0f)}, {}, 1,
       {none, none, Row{0, 1.0f, std::bit_cast<float>(0x3E99999Au)}}},
      {"without the bit the dark sun stays dark", {sun(0, 4, 1.0f, 0.0f)}, {}, 0, {none, none, none}},
      {"no light leaves the identity", {}, {}, 0, {none, none, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LightSource source{c.first, c.second, c.flags};
    const light::ShadeMatrices m = light_matrices(0, source, kAmbient, Mat4::identity());
    expect_rows(m, c.rows);
    EXPECT_EQ(m.ambient, kAmbient);
  }
}

TEST(LightMatrices, EvaluateTheLightsAtTheModelsTranslation) {
  // A point light reaches 20 units: the one beside the model lights it, the one at the
  // origin, though higher, does not reach it.
  auto lamp = [](float x, std::int8_t priority) {
    light::Light l;
    l.kind = light::Point;
    l.position = {bits(x), 0, 0, bits(1.0f)};
    l.inner = bits(10.0f);
    l.outer = bits(20.0f);
    l.limit = bits(400.0f);
    l.colour = {bits(0.25f), bits(0.5f), bits(0.25f), 0};
    l.intensity = bits(1.0f);
    l.switch_byte = static_cast<std::uint8_t>(priority);
    return l;
  };
  const std::vector<light::Light> lights{lamp(0.0f, 9), lamp(100.0f, 3)};
  Mat4 model = Mat4::identity();
  model[3] = {bits(105.0f), 0, 0, bits(1.0f)};
  const light::ShadeMatrices m = light_matrices(0, LightSource{lights, {}, 0}, kAmbient, model);
  expect_rows(m, {Row{-1}, Row{-1}, Row{0, 0.25f}});
}

}  // namespace
}  // namespace tovel::world
