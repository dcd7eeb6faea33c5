// The layer collector: the order a flattened frame draws in, the fade colours and quads.
#include "tovel/desktop/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace tovel::desktop {
namespace {

// An item told apart by its tag (carried as the first vertex's Z).
gs::GsItem tagged(std::uint32_t tag) {
  gs::GsBatch b;
  b.vertices.resize(1);
  b.vertices[0].z = tag;
  return b;
}
// Keeps the tags in the order given and makes one single-vertex item for each. An empty list gives
// an empty batch.
Batch batch_of(std::initializer_list<std::uint32_t> tags) {
  Batch b;
  for (auto t : tags) b.push_back(tagged(t));
  return b;
}
// Reads the tags back in drawing order. std::get and at(0) throw if an item holds something other
// than a GsBatch or has no vertex, so a wrong item fails the test instead of yielding a stray tag.
std::vector<std::uint32_t> tags_of(const std::vector<gs::GsItem>& items) {
  std::vector<std::uint32_t> out;
  for (const auto& item : items) out.push_back(std::get<gs::GsBatch>(item).vertices.at(0).z);
  return out;
}

// Each case fills a fresh collector, flattens it with take_frame and compares the tags. Where the
// order is the point, the tags are pushed in another order than the expected one, so plain push
// order would not pass.
TEST(Layers, FlatteningOrdersLayersListsAndDepths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(Layers&)> fill;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"the second batch comes first, each keeping its order",
       [](Layers& l) {
         // Only whole batches are reversed: {3} moves ahead of {1, 2}, but 1 still comes before 2.
         l.push(0, batch_of({1, 2}));
         l.push(0, batch_of({3}));
       },
       {3, 1, 2}},
      {"equal depths come out last-pushed first",
       [](Layers& l) {
         l.push_depth(0, tagged('A'), 1.0f);
         l.push_depth(0, tagged('B'), 1.0f);
         l.push_depth(0, tagged('C'), 0.5f);
       },
       {'C', 'B', 'A'}},
      {"equal depths among unsorted ones come out last-pushed first",
       [](Layers& l) {
         l.push_depth(0, tagged('A'), 1.0f);
         l.push_depth(0, tagged('B'), 0.5f);
         l.push_depth(0, tagged('C'), 1.0f);
         l.push_depth(0, tagged('D'), 0.5f);
       },
       {'D', 'B', 'C', 'A'}},
      {"-0.0 and +0.0 are one key",
       [](Layers& l) {
         // If the sign of zero counted, A and C would sort ahead of B and the result would be C,
         // A, B.
         l.push_depth(0, tagged('A'), -0.0f);
         l.push_depth(0, tagged('B'), 0.0f);
         l.push_depth(0, tagged('C'), -0.0f);
       },
       {'C', 'B', 'A'}},
      {"a positive NaN after infinity, a negative NaN before everything",
       [&](Layers& l) {
         // A plain < on floats is false for every comparison with NaN and gives no usable order,
         // so the expected place of a NaN comes from its sign bit: below -inf when set, above +inf
         // when clear.
         l.push_depth(0, tagged('A'), nan);
         l.push_depth(0, tagged('B'), inf);
         l.push_depth(0, tagged('C'), -inf);
         l.push_depth(0, tagged('D'), -nan);
         l.push_depth(0, tagged('E'), -1.0f);
       },
       {'D', 'C', 'E', 'B', 'A'}},
      {"layers ascend as signed numbers",
       [](Layers& l) {
         l.push(1000, batch_of({'A'}));
         l.push(254, batch_of({'B'}));
         l.push(0, batch_of({'C'}));
         // Read as unsigned 16-bit numbers, -1 and -32768 would be 65535 and 32768 and would land
         // after layer 1000.
         l.push(-1, batch_of({'D'}));
         l.push(-32768, batch_of({'E'}));
       },
       {'E', 'D', 'C', 'B', 'A'}},
      {"batches, then depth items, then the over list last-pushed first",
       [](Layers& l) {
         // The three lists are filled out of turn on purpose: the drawing order must come from the
         // list an item is in, not from when it was pushed. P and Q keep their order inside their
         // batch while that batch passes O.
         l.push_over(7, batch_of({'O'}));
         l.push_depth(7, tagged('D'), 0.0f);
         l.push(7, batch_of({'B'}));
         l.push_over(7, batch_of({'P', 'Q'}));
       },
       {'B', 'D', 'P', 'Q', 'O'}},
      {"empty batches are dropped",
       [](Layers& l) {
         l.push(3, {});
         l.push_over(3, {});
       },
       {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layers layers;
    c.fill(layers);
    EXPECT_EQ(tags_of(layers.take_frame()), c.want);
    // take_frame must also empty the collector, or the next frame would draw these items again.
    EXPECT_TRUE(layers.layers.empty());
  }
}

// A big mixed frame flattens exactly as the plain rule says: per layer ascending, the
// batches last-pushed first, the depth items in a stable sort of their reversed push
// order by the IEEE key (both zeros equal), then the over list last-pushed first. The
// depths come from a small pool, so most keys repeat and the tie order is tested.
TEST(Layers, ABigMixedFrameFlattensByThePlainRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e-30f, inf, -inf, nan, -nan, 3.25f, 2500.0f};
  struct Pushed {
    std::vector<std::vector<std::uint32_t>> batches, over;
    std::vector<std::pair<float, std::uint32_t>> depth;
  };
  std::map<std::int16_t, Pushed> model;
  Layers layers;
  std::uint32_t seed = 12345, tag = 0;
  // A small linear congruential generator with a fixed seed, so each run pushes the same items.
  // The unsigned product wraps at 32 bits by design, and the high half is returned because the low
  // bits of such a generator repeat after short periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  // Layer 7 is rare: a short list sorts another way than a long one.
  const std::int16_t layer_numbers[] = {-3, 0, 2, 10, 11, 240, 242};
  for (int i = 0; i < 6000; ++i) {
    // One draw in 200 picks layer 7, about 30 of the 6000 pushes; otherwise a second draw picks
    // from the table.
    const std::int16_t layer = next() % 200 == 0 ? std::int16_t{7} : layer_numbers[next() % std::size(layer_numbers)];
    switch (next() % 8) {
      case 0: {
        std::vector<std::uint32_t> tags(next() % 3 + 1);
        // Tags are numbered in push order and never reused, so a tag in the result names exactly
        // one push.
        for (auto& t : tags) t = tag++;
        Batch b;
        for (auto t : tags) b.push_back(tagged(t));
        layers.push(layer, std::move(b));
        model[layer].batches.push_back(tags);
        break;
      }
      case 1: {
        const std::uint32_t t = tag++;
        layers.push_over(layer, batch_of({t}));
        model[layer].over.push_back({t});
        break;
      }
      // Six of the eight values land here, so depth items make up most pushes and the sort gets
      // the most work.
      default: {
        const float d = pool[next() % std::size(pool)];
        // The tag is raised only on the next line, after both the collector and the model have
        // used the same number.
        layers.push_depth(layer, tagged(tag), d);
        model[layer].depth.emplace_back(d, tag++);
      }
    }
  }
  // Turns a float's bits into a signed integer that sorts as the float does. Positive values stay:
  // 1.0 is 0x3F800000. For negative ones the shift gives 0x7FFFFFFF, which flips all bits but the
  // sign: -1.0 (0xBF800000) becomes 0xC07FFFFF and -2.0 becomes 0xBFFFFFFF, which is lower. Both
  // zeros are set to 0 first, since -0.0 would otherwise become -1 and sort below +0.0.
  auto key = [](float d) {
    std::uint32_t b = std::bit_cast<std::uint32_t>(d);
    if ((b & 0x7FFFFFFFu) == 0) b = 0;
    return static_cast<std::int32_t>(b ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(b) >> 31) >> 1));
  };
  std::vector<std::uint32_t> want;
  // std::map walks its int16 keys in ascending signed order, which is the layer order wanted.
  for (auto& [number, p] : model) {
    for (auto it = p.batches.rbegin(); it != p.batches.rend(); ++it) want.insert(want.end(), it->begin(), it->end());
    // The reversal has to come before the sort: a stable sort keeps equal keys in the order it
    // finds them, so they end up last-pushed first.
    std::reverse(p.depth.begin(), p.depth.end());
    std::stable_sort(p.depth.begin(), p.depth.end(), [&](const auto& a, const auto& b) { return key(a.first) < key(b.first); });
    for (const auto& d : p.depth) want.push_back(d.second);
    for (auto it = p.over.rbegin(); it != p.over.rend(); ++it) want.insert(want.end(), it->begin(), it->end());
  }
  // Each tag went into the model once, so the sizes differ if the model lost or doubled an item.
  ASSERT_EQ(want.size(), tag);
  // Holds the fixed seed to its purpose: layer 7 needs enough depth items to have an order worth
  // testing, yet must stay a short list. A change to the seed, the loop count or the draws can
  // break these two bounds.
  ASSERT_LT(model[7].depth.size(), 64u);
  ASSERT_GT(model[7].depth.size(), 4u);
  EXPECT_EQ(tags_of(std::move(layers).into_frame().items), want);
}

// Depth items pushed already in depth order, and in the reverse, come out sorted.
TEST(Layers, DepthItemsInOrderAndReversedComeOutSorted) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "pushed deepest first" : "pushed nearest first");
    Layers layers;
    std::vector<std::uint32_t> want;
    for (std::uint32_t i = 0; i < 300; ++i) {
      const std::uint32_t depth = reversed ? 299 - i : i;
      // The tag equals the depth, so both push orders must give 0 to 299.
      layers.push_depth(4, tagged(depth), static_cast<float>(depth));
      want.push_back(i);
    }
    EXPECT_EQ(tags_of(layers.take_frame()), want);
  }
}

TEST(Layers, BatchCountsListOnlyLayersThatExist) {
  Layers layers;
  // An empty batch does not make a layer, so 5 is missing from the counts below, while the depth
  // item alone makes layer -4 with a count of 0.
  layers.push(5, {});
  layers.push(9, batch_of({1}));
  layers.push(9, batch_of({2}));
  layers.push_depth(-4, tagged(3), 1.0f);  // makes its layer with no batch
  using Counts = std::vector<std::pair<std::int16_t, std::uint64_t>>;
  EXPECT_EQ(layers.batch_counts(), (Counts{{-4, 0}, {9, 2}}));
}

// Each byte moves on its own as from + (to - from) * t / n. In the last case 255 * 0xFFFFFFFE does
// not fit in 32 bits, so the product needs a wider type to come out as 254 (0xFE).
TEST(Layers, BlendRgbaWalksEachChannel) {
  struct Case {
    const char* name;
    std::uint32_t from, to, t, n, want;
  } cases[] = {
      {"n = 0 gives from whatever t is", 0x11223344, 0xFFFFFFFF, 9, 0, 0x11223344},
      {"t = 0 gives from", 0x11223344, 0xFFFFFFFF, 0, 4, 0x11223344},
      {"t past n gives to", 0x11223344, 0x80FF0001, 7, 4, 0x80FF0001},
      {"halfway to 0x20, 0x40, 0xFF, 0x80", 0, 0x80FF4020, 1, 2, 0x407F2010},
      // (0 - 255) / 3 truncates toward zero: 255 - 85.
      {"a falling channel truncates toward zero", 0x000000FF, 0, 1, 3, 0x000000AA},
      {"large t and n stay exact", 0, 0xFF, 0xFFFFFFFE, 0xFFFFFFFF, 0xFE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blend_rgba(c.from, c.to, c.t, c.n), c.want);
  }
}

// Every fade runs with t = n = 1, so the blend gives exactly the target colour and the cases
// differ only in layer, list and rectangle. Heights scale by 448/384 and are cut to sixteenths of
// a pixel: 7167 / 16 = 447.9375. For the rectangle, 373 / 16 = 23.3125 is the top and 933 / 16 =
// 58.3125 the height, so the bottom is 81.625. X is not scaled.
TEST(Layers, FadeQuadsCoverTheirRectangle) {
  struct Corners {
    float x0, y0, x1, y1;
  };
  struct Case {
    const char* name;
    std::function<void(Layers&)> fade;
    std::int16_t layer;
    bool over;
    Corners want;
  } cases[] = {
      // 384 x 448/384 truncates to 7167 GS units: the bottom edge is 1/16 pixel short.
      {"fade_screen", [](Layers& l) { l.fade_screen(3, 0, 0x80102030, 1, 1); }, 3, false, {0, 0, 512, 447.9375f}},
      {"fade_front", [](Layers& l) { l.fade_front(0, 0x80102030, 1, 1); }, 240, false, {0, 0, 512, 447.9375f}},
      {"fade_screen_over", [](Layers& l) { l.fade_screen_over(254, 0, 0x80102030, 1, 1); }, 254, true,
       {0, 0, 512, 447.9375f}},
      {"fade_screen_sorted", [](Layers& l) { l.fade_screen_sorted(254, 0, 0x80102030, 1, 1); }, 254, true,
       {0, 0, 512, 447.9375f}},
      // y 20 maps to GS 29557 (373/16 pixels below the top), 50 high to 933 units.
      {"fade_rect", [](Layers& l) { l.fade_rect(9, {10, 20, 100, 50}, 0, 0x80102030, 1, 1); }, 9, false,
       {10, 23.3125f, 110, 81.625f}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layers layers;
    c.fade(layers);
    ASSERT_EQ(layers.layers.size(), 1u);
    // at() throws if the fade went to another layer than the case names.
    const Layer& layer = layers.layers.at(c.layer);
    const auto& list = c.over ? layer.over : layer.batches;
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].size(), 1u);
    const auto& b = std::get<gs::GsBatch>(list[0][0]);
    ASSERT_EQ(b.vertices.size(), 4u);
    // Corner order is top left, bottom left, top right, bottom right; the loop compares by index,
    // so a reordered quad fails even with the right corners.
    const float want[4][2] = {
        {c.want.x0, c.want.y0}, {c.want.x0, c.want.y1}, {c.want.x1, c.want.y0}, {c.want.x1, c.want.y1}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(b.vertices[i].x, want[i][0]) << "vertex " << i;
      EXPECT_EQ(b.vertices[i].y, want[i][1]) << "vertex " << i;
      // The packed colour is read from its low byte up: 0x80102030 gives 0x30, 0x20, 0x10 and then
      // 0x80.
      EXPECT_EQ(b.vertices[i].rgba, (std::array<std::uint8_t, 4>{0x30, 0x20, 0x10, 0x80}));
      EXPECT_EQ(b.vertices[i].z, 0u);
    }
    EXPECT_FALSE(b.texture);
    // The limits are inclusive and cover the whole 512 x 448 frame, for fade_rect too: its
    // vertices alone bound the rectangle.
    EXPECT_EQ(b.scissor, (std::array<std::uint16_t, 4>{0, 511, 0, 447}));
    // With no depth write and a test that always passes, the quad covers what was drawn before it
    // and leaves the depth buffer alone, whatever its Z of 0.
    EXPECT_EQ(b.z_write, 0);
    EXPECT_EQ(b.z_test, gs::ztst::kAlways);
    EXPECT_EQ(b.blend, blend_modes[0]);
    EXPECT_FALSE(b.fog);
    EXPECT_FALSE(b.alpha_test);
    EXPECT_EQ(b.gouraud, 0);
    EXPECT_EQ(b.prim, 2);
  }
}

TEST(Layers, BlendModesClampAtEight) {
  EXPECT_EQ(blend_mode(8), blend_modes[8]);
  // All 64 bits set: an index narrowed to a signed type before the clamp would become -1.
  EXPECT_EQ(blend_mode(0xFFFFFFFFFFFFFFFFull), blend_modes[8]);
  // Pins one entry by its values, as the two lines above only compare the table with itself.
  EXPECT_EQ(blend_mode(2), (gs::Blend{2, 0, 0, 1, 0}));
}

TEST(Layers, IntoFrameOfAnEmptyCollector) {
  gs::GsFrame frame = Layers{}.into_frame();
  EXPECT_TRUE(frame.items.empty());
  EXPECT_TRUE(frame.file_textures.empty());
  EXPECT_EQ(frame.width, 512);
  EXPECT_EQ(frame.height, 448);
  EXPECT_EQ(frame.clear_colour, 0u);
  EXPECT_EQ(frame.no_merge, 0);
}

// take_frame hands over the items alone and leaves the textures in the collector, so a nested
// frame can be taken while the outer one still needs them. into_frame uses up the collector and
// carries both away.
TEST(Layers, FramesCarryTheTexturesAndTakeFrameKeepsThem) {
  auto filled = [] {
    Layers layers;
    layers.textures.push_back(gs::GsFileTexture{.id = 0, .width = 4, .height = 4});
    layers.textures.push_back(gs::GsFileTexture{.id = 1, .width = 8, .height = 8});
    layers.push(0, batch_of({1}));
    return layers;
  };
  Layers nested = filled();
  EXPECT_EQ(tags_of(nested.take_frame()), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(nested.textures.size(), 2u);
  EXPECT_TRUE(nested.take_frame().empty());

  gs::GsFrame frame = filled().into_frame();
  ASSERT_EQ(frame.file_textures.size(), 2u);
  EXPECT_EQ(frame.file_textures[1].id, 1);
  EXPECT_EQ(frame.items.size(), 1u);
}

TEST(Layers, SetCameraKeepsTheViewParameters) {
  Layers layers;
  // A copy, taken before any call, to compare the later states with.
  const View before = layers.view;
  // No camera means no change: the matrix must stay as it was.
  layers.set_camera(std::nullopt);
  EXPECT_EQ(layers.view.matrix, before.matrix);
  ViewCamera turned = ViewCamera::make_default();
  turned.fov = 60.0f;
  layers.set_camera(turned);
  EXPECT_EQ(layers.view.camera.fov, 60.0f);
  EXPECT_EQ(layers.view.params.centre_x, before.params.centre_x);
  // Setting a camera must rebuild the matrix as well as store the camera, or drawing would go on
  // with the old view.
  EXPECT_NE(layers.view.matrix, before.matrix);
}

TEST(Layers, StartsWithoutShadows) {
  const Layers layers;
  // There is no light although light_direction below is not zero, so the direction cannot be used
  // to tell whether a light is set.
  EXPECT_FALSE(layers.shadows.has_light());
  EXPECT_TRUE(layers.shadows.parts.empty());
  EXPECT_EQ(layers.shadows.light_direction, (std::array<float, 4>{0, 0, -1, 0}));
  EXPECT_EQ(layers.shadows.far_scale, 1000.0f);
  EXPECT_EQ(layers.shadows.level, 128);
  EXPECT_FALSE(layers.model_fog);
}

}  // namespace
}  // namespace tovel::desktop
