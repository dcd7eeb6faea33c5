/*
 * Batches are pushed onto layers before and after a count is taken, and scale_new_layer_items is
 * then run to see which vertices moved and where to. The counts mark the boundary: in each layer,
 * batches below the count stay untouched and later ones are scaled. Scaling pulls x toward 512 and
 * y toward 0, with small edge corrections for rectangles.
 */
#include "tovel/world/combat/layer_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

// Here prim 0 goes with two opposite corners and prim 1 with three vertices. For the texture only
// its presence matters, so it is left at its defaults.
gs::GsBatch batch(std::uint8_t prim, std::vector<std::pair<float, float>> corners, bool textured) {
  gs::GsBatch b;
  b.prim = prim;
  for (auto [x, y] : corners) b.vertices.push_back({.x = x, .y = y});
  if (textured) b.texture.emplace();
  return b;
}

// Reads the first item of batch i. A missing layer or an item that is not a GsBatch throws, which
// fails the test.
std::vector<std::pair<float, float>> corners(const desktop::Layers& layers, std::int16_t layer, std::size_t i) {
  std::vector<std::pair<float, float>> out;
  for (const gs::GsVertex& v : std::get<gs::GsBatch>(layers.layers.at(layer).batches[i][0]).vertices)
    out.emplace_back(v.x, v.y);
  return out;
}

TEST(ScaleNewLayerItems, ScalesOnlyWhatThePassAdded) {
  using Corners = std::vector<std::pair<float, float>>;
  desktop::Layers layers;
  desktop::Batch old;
  old.emplace_back(batch(0, {{100, 100}, {200, 200}}, true));
  layers.push(5, std::move(old));
  layers.push(7, desktop::Batch{});
  // The counts must be taken between the two rounds of pushes, since anything pushed earlier
  // counts as old.
  const LayerCounts counts = layers.batch_counts();
  // Layer 5 gains three batches; layer 9 is new, so all of it is the pass's.
  const Corners items[] = {
      {{612, 40}, {512, 20}},  // textured, 100 by 20: trimmed, then widened
      {{0, 0}, {1, 8}},        // textured, one unit wide: only widened in x
      {{512, 0}, {520, 10}},   // untextured: widened only
  };
  for (std::size_t i = 0; i < 3; ++i) {
    desktop::Batch b;
    b.emplace_back(batch(0, items[i], i < 2));
    layers.push(5, std::move(b));
  }
  desktop::Batch strip;
  strip.emplace_back(batch(1, {{0, 0}, {10, 10}, {20, 0}}, true));
  layers.push(9, std::move(strip));

  scale_new_layer_items(layers, counts, 0.5f);

  // Worked for the first new rectangle at 0.5: its larger x, 612, is trimmed to 611.5, widened to
  // 611.5625 and scaled to 561.78125, while its smaller x, 512, becomes 512.5 and then 512.25. The
  // trim is skipped along an axis only one unit long, and the three-vertex list gets neither
  // correction.
  struct Case {
    const char* name;
    std::int16_t layer;
    std::size_t batch;
    Corners expected;
  } cases[] = {
      {"a batch from before the pass", 5, 0, {{100, 100}, {200, 200}}},
      {"a textured rectangle", 5, 1, {{(611.5f + 1 / 16.0f - 512) * 0.5f + 512, (39.5f + 1 / 16.0f) * 0.5f},
                                      {(512.5f - 512) * 0.5f + 512, 20.5f * 0.5f}}},
      {"a one-unit-wide textured rectangle", 5, 2, {{(0 - 512) * 0.5f + 512, 0.5f * 0.5f},
                                                    {(1 + 1 / 16.0f - 512) * 0.5f + 512, (7.5f + 1 / 16.0f) * 0.5f}}},
      {"an untextured rectangle", 5, 3, {{512, 0}, {(520 + 1 / 16.0f - 512) * 0.5f + 512, (10 + 1 / 16.0f) * 0.5f}}},
      {"a list of three vertices in a new layer", 9, 0, {{256, 0}, {261, 5}, {266, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is exact, which works because halves and sixteenths of these sizes have exact
    // float values.
    EXPECT_EQ(corners(layers, c.layer, c.batch), c.expected);
  }
}

TEST(ScaleNewLayerItems, LeavesALayerWhoseCountIsItsTotal) {
  desktop::Layers layers;
  for (int i = 0; i < 2; ++i) {
    desktop::Batch b;
    b.emplace_back(batch(0, {{10, 10}, {30, 40}}, true));
    layers.push(-3, std::move(b));
  }
  scale_new_layer_items(layers, layers.batch_counts(), 0.75f);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(corners(layers, -3, i), (std::vector<std::pair<float, float>>{{10, 10}, {30, 40}}));
  }
  desktop::Layers empty;
  // With no layers and no counts, the call must not create a layer.
  scale_new_layer_items(empty, {}, 0.75f);
  EXPECT_TRUE(empty.layers.empty());
}

}  // namespace
}  // namespace tovel::world
