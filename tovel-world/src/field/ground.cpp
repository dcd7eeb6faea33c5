/*
 * Samples the field's repeating grid of heights and colours and fits a flat ground model to it.
 * GroundTile::read takes the model's rigid parts once, scaled to world units; ground_overlay then
 * places those vertices at a spot in the world, samples height and colour under each, and returns
 * replacement z values and colours for the model. Heights go back to the model's own integer units
 * on the way out, so the scale used in reading and its inverse must stay a pair.
 */
#include "tovel/world/field/ground.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "tovel/data/field/generate.h"
#include "tovel/data/field/render.h"
#include "tovel/data/model.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::field {
namespace {

// The height grid: 80 points a side, 600 units apart, repeating.
constexpr std::int64_t kGrid = 80;
constexpr float kSpacing = 600.0f;

std::size_t grid_index(std::int64_t x, std::int64_t y) {
  // The second modulus brings negatives into range: -1 % 80 is -1 in C++, and adding 80 gives 79,
  // the point before 0.
  const auto wrap = [](std::int64_t v) { return ((v % kGrid) + kGrid) % kGrid; };
  return static_cast<std::size_t>(wrap(x) * kGrid + wrap(y));
}

// The four grid points around (x, y) and the weights of the far ones; a value the grid
// does not hold counts as 0.
template <class Read>
auto between(float x, float y, Read read) {
  // At (750, 300) this gives gx 1.25 and gy 0.5, so the points are (1, 0), (2, 0), (1, 1) and (2,
  // 1) with weights 0.375, 0.125, 0.375 and 0.125. Floor, unlike truncation, keeps the weights
  // within 0 to 1 for negative places.
  const float gx = x / kSpacing, gy = y / kSpacing;
  const float fx = std::floor(gx), fy = std::floor(gy);
  const float tx = gx - fx, ty = gy - fy;
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  const auto a = read(grid_index(ix, iy)), b = read(grid_index(ix + 1, iy)), c = read(grid_index(ix, iy + 1)),
             d = read(grid_index(ix + 1, iy + 1));
  std::remove_cvref_t<decltype(a)> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = (a[i] * (1 - tx) + b[i] * tx) * (1 - ty) + (c[i] * (1 - tx) + d[i] * tx) * ty;
  return out;
}

// A single NaN or infinity would otherwise spread to every place blended from that point, and a
// clamp lets NaN through.
float finite_or_zero(std::uint32_t bits) {
  const float v = std::bit_cast<float>(bits);
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

std::optional<GroundTile> GroundTile::read(const desktop::QrsFile& scene, std::int32_t object) {
  const auto [model_id, info] = scene.object_by_id(object);
  if (info == nullptr) return std::nullopt;
  const auto models = model::read_models(scene.index);
  if (!models) return std::nullopt;
  const auto model = std::ranges::find(*models, static_cast<std::int32_t>(model_id), &model::Model::id);
  if (model == models->end()) return std::nullopt;
  const float scale = std::bit_cast<float>(model->scale) / 4096.0f;
  if (!std::isfinite(scale) || scale == 0.0f) return std::nullopt;
  GroundTile tile;
  // A stored scale of 2048 gives 0.5, so model position 100 is 50 world units, and a height of 300
  // goes back as 600.
  tile.model_units = 1.0f / scale;
  for (std::size_t i = 0; i < model->parts.size(); ++i) {
    const model::ModelPart& p = model->parts[i];
    if (p.kind != model::Rigid || p.positions.empty()) continue;
    Part part;
    // Counts skipped parts too, since the overlay addresses parts by their place in the whole
    // model. Vertex numbers likewise follow the positions.
    part.object = static_cast<std::uint32_t>(i);
    for (std::size_t v = 0; v < p.positions.size(); ++v) {
      Vertex vertex{p.positions[v][0] * scale, p.positions[v][1] * scale, {128, 128, 128}};
      if (v < p.colours.size()) vertex.colour = {p.colours[v][0], p.colours[v][1], p.colours[v][2]};
      part.vertices.push_back(vertex);
    }
    tile.parts.push_back(std::move(part));
  }
  if (tile.parts.empty()) return std::nullopt;
  return tile;
}

float ground_height(const Field& field, float x, float y) {
  return between(x, y, [&](std::size_t i) {
    return std::array<float, 1>{i < field.map.size() ? finite_or_zero(field.map[i]) : 0.0f};
  })[0];
}

std::array<float, 3> ground_colour(const FieldRender& render, float x, float y) {
  return between(x, y, [&](std::size_t i) {
    std::array<float, 3> c{};
    if (i < render.colours.size())
      for (std::size_t k = 0; k < 3; ++k) c[k] = std::clamp(finite_or_zero(render.colours[i][k]), 0.0f, 255.0f);
    return c;
  });
}

std::shared_ptr<const gs::ModelOverlay> ground_overlay(const GroundTile& tile, const Field& field,
                                                       const FieldRender& render, float x, float y) {
  auto overlay = std::make_shared<gs::ModelOverlay>();
  for (const GroundTile::Part& part : tile.parts)
    for (std::size_t v = 0; v < part.vertices.size(); ++v) {
      const GroundTile::Vertex& vertex = part.vertices[v];
      const float px = x + vertex.x, py = y + vertex.y;
      const float z = std::round(ground_height(field, px, py) * tile.model_units);
      const auto index = static_cast<std::uint32_t>(v);
      // The clamp must precede the cast to 16 bits: at 2 model units per world unit, ground above
      // about 16383 flattens out.
      overlay->positions_z.push_back({part.object, index, static_cast<std::int16_t>(std::clamp(z, -32768.0f, 32767.0f))});
      const std::array<float, 3> lit = ground_colour(render, px, py);
      std::array<std::uint8_t, 3> colour{};
      // Light scales the vertex's own colour, with 255 leaving it as it is: 128 under 200 becomes
      // 100.
      for (std::size_t k = 0; k < 3; ++k)
        colour[k] = static_cast<std::uint8_t>(std::clamp(std::round(vertex.colour[k] * lit[k] / 255.0f), 0.0f, 255.0f));
      overlay->colours.push_back({part.object, index, colour});
    }
  return overlay;
}

}  // namespace tovel::field
