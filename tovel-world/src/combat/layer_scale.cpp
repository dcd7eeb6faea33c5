/*
 * Scales the batches added to the desktop layers since `counts` was taken, about x = 512 and y =
 * 0. Batches already counted are skipped, so they are not scaled a second time, and two-vertex
 * rectangles have their sides fitted first.
 */
#include "tovel/world/combat/layer_scale.h"

#include <algorithm>
#include <variant>

#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

constexpr float kTrim = 0.5f;
constexpr float kWiden = 1.0f / 16.0f;

// One axis of a rectangle's two corners.
void fit_side(float& a, float& b, bool textured) {
  float& low = a <= b ? a : b;
  float& high = a <= b ? b : a;
  // A side of 1 or less is not trimmed, as its corners would meet or cross. A textured side from
  // 10 to 20 becomes 10.5 to 19.5625.
  if (textured && high - low > 2 * kTrim) {
    low += kTrim;
    high -= kTrim;
  }
  high += kWiden;
}

void scale_batch(gs::GsBatch& batch, float scale) {
  if (batch.prim == 0 && batch.vertices.size() == 2) {
    gs::GsVertex& a = batch.vertices[0];
    gs::GsVertex& b = batch.vertices[1];
    const bool textured = batch.texture.has_value();
    fit_side(a.x, b.x, textured);
    fit_side(a.y, b.y, textured);
  }
  for (gs::GsVertex& v : batch.vertices) {
    // At scale 2, x = 612 goes to 712, while 512 stays put.
    v.x = (v.x - 512.0f) * scale + 512.0f;
    v.y = v.y * scale;
  }
}

}  // namespace

void scale_new_layer_items(desktop::Layers& layers, const LayerCounts& counts, float scale) {
  for (auto& [key, layer] : layers.layers) {
    const auto pair = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == key; });
    // A layer missing from `counts` is new, so all its batches are scaled.
    const std::uint64_t skip = pair == counts.end() ? 0 : pair->second;
    for (std::size_t i = skip; i < layer.batches.size(); ++i) {
      for (gs::GsItem& item : layer.batches[i]) {
        if (auto* batch = std::get_if<gs::GsBatch>(&item)) scale_batch(*batch, scale);
      }
    }
  }
}

}  // namespace tovel::world
