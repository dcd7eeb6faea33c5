/*
 * Asks the world's lighting code for a model's shade matrices, then rearranges them for drawing.
 * The first function widens the packed colour matrix to four-word rows and keeps the ambient
 * colour twice, as a row and as an array. The second flattens that result into 21 floats.
 */
#include "tovel/world/chara/model_lighting.h"

#include <bit>

#include "tovel/world/combat/lighting.h"

namespace tovel::chara {

std::optional<LightingResult> AreaLighting::light(const LightSet& lights, std::uint8_t lit, const ps2f::Mat4& world) {
  const world::LightSource source{lights.lights, lights.extra, lit};
  const std::array<std::uint32_t, 4>& a = lights.ambient_colour;
  const light::ShadeMatrices m = world::light_matrices(lights.mode, source, ps2f::Vec4{a[0], a[1], a[2], a[3]}, world);
  LightingResult out;
  for (std::size_t row = 0; row < 3; ++row) {
    // m.colour is packed three to a row, so row 1 takes elements 3, 4 and 5.
    out.colours.rows[row] = {m.colour[3 * row], m.colour[3 * row + 1], m.colour[3 * row + 2], 0};
  }
  out.colours[3] = m.ambient;
  out.colour = {m.ambient.x, m.ambient.y, m.ambient.z, m.ambient.w};
  out.directions = m.normal;
  return out;
}

// Directions fill 0 to 8, the colour rows 9 to 17 and the ambient colour 18 to 20. The bits are
// reinterpreted, not converted: 0x3F800000 must come out as 1.0.
std::array<float, 21> renderer_lights(const LightingResult& lighting) {
  std::array<float, 21> out{};
  for (std::size_t i = 0; i < 9; ++i) out[i] = std::bit_cast<float>(lighting.directions[i]);
  for (std::size_t row = 0; row < 3; ++row) {
    const ps2f::Vec4& c = lighting.colours.rows[row];
    out[9 + 3 * row] = std::bit_cast<float>(c.x);
    out[10 + 3 * row] = std::bit_cast<float>(c.y);
    out[11 + 3 * row] = std::bit_cast<float>(c.z);
  }
  out[18] = std::bit_cast<float>(lighting.colour[0]);
  out[19] = std::bit_cast<float>(lighting.colour[1]);
  out[20] = std::bit_cast<float>(lighting.colour[2]);
  return out;
}

}  // namespace tovel::chara
