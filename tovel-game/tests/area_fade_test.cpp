// The four-layer fade over the picture, the squeeze of a frame's items into a rectangle,
// and copies of frames that keep every kind of item.
#include <gtest/gtest.h>

#include <functional>

#include "tovel/game/area.h"
#include "tovel/game/quit_prompt.h"

namespace tovel {
namespace {

using demo::FadeLayer;

// The colours each frame drew at the layer, as (t, n) read back through blend_rgba.
std::uint32_t drawn_colour(const desktop::Layers& layers, std::int16_t layer, std::size_t batch) {
  // The at() calls and std::get throw when the layer, the batch or the kind of item is not there,
  // so a frame that drew nothing must be checked before calling this. The bytes are packed with
  // the first one lowest, the order blend_rgba's result is compared in: 0x33, 0x22, 0x11, 0x80
  // read back as 0x80112233.
  const auto& b = layers.layers.at(layer).batches.at(batch);
  const auto& quad = std::get<gs::GsBatch>(b.at(0));
  const auto& c = quad.vertices.at(0).rgba;
  return c[0] | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

TEST(FadeLayers, EachKindOfLayerRunsItsCourse) {
  struct Case {
    const char* name;
    // The values in order: from, to, flags, counter, then the lengths of the fade in, the fade
    // back and the hold. A length of n draws t from 0 to n, so n + 1 frames, while a length of 0
    // draws one frame as 0 over 1. The way back starts at the end colour and goes to that same
    // colour with its alpha cleared, not to the from colour: 0x80112233 goes to 0x00112233.
    FadeLayer layer;
    // (from, to, t, n) drawn each frame; an empty list: nothing drawn that frame.
    std::vector<std::vector<std::array<std::uint32_t, 4>>> frames;
    // A course that ends clears every flag, which leaves the layer idle. A plain fade has no end,
    // so it stays active and keeps drawing its last colour.
    std::uint16_t flags_after;
  } kCases[] = {
      {"a flash of 2 fades and is gone",
       {0x80FFFFFF, 0x00FFFFFF, FadeLayer::kActive | FadeLayer::kEnd, 0, 2, 0, 0},
       {{{0x80FFFFFF, 0x00FFFFFF, 0, 2}}, {{0x80FFFFFF, 0x00FFFFFF, 1, 2}}, {{0x80FFFFFF, 0x00FFFFFF, 2, 2}}, {}},
       0},
      {"a plain fade stays on its end colour",
       {0, 0x80000000, FadeLayer::kActive, 0, 1, 0, 0},
       {{{0, 0x80000000, 0, 1}}, {{0, 0x80000000, 1, 1}}, {{0, 0x80000000, 1, 1}}},
       FadeLayer::kActive},
      {"a duration of 0 is drawn over 1, a negative counter at 0",
       {0, 0x80000000, FadeLayer::kActive, -3, 0, 0, 0},
       {{{0, 0x80000000, 0, 1}}, {{0, 0x80000000, 0, 1}}},
       FadeLayer::kActive},
      {"fade in, then back out without alpha, then end",
       {0, 0x80112233, FadeLayer::kActive | FadeLayer::kReverse, 0, 1, 2, 0},
       {{{0, 0x80112233, 0, 1}},
        {{0, 0x80112233, 1, 1}},
        {{0x80112233, 0x00112233, 0, 2}},
        {{0x80112233, 0x00112233, 1, 2}},
        {{0x80112233, 0x00112233, 2, 2}},
        {}},
       0},
      {"fade in, hold, fade back, end",
       {0, 0x80000000, FadeLayer::kActive | FadeLayer::kHold, 0, 0, 0, 1},
       {{{0, 0x80000000, 0, 1}},
        {{0x80000000, 0x80000000, 0, 1}},
        {{0x80000000, 0x80000000, 1, 1}},
        {{0x80000000, 0x00000000, 0, 1}},
        {}},
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FadeRecord record;
    // The other layers stay at their defaults and draw nothing, which is why exactly one batch is
    // expected below.
    record.fade.layers[1] = c.layer;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(f);
      // The picture is new for each frame but the record is kept, because drawing is also what
      // moves the counter on.
      desktop::Layers layers;
      draw_fade_layers(record, layers, 77);
      // An idle record must not even create an entry for the layer. The loop then skips the colour
      // check, whose at() would throw.
      if (c.frames[f].empty()) {
        EXPECT_TRUE(layers.layers.empty());
        continue;
      }
      ASSERT_EQ(layers.layers.at(77).batches.size(), 1u);
      const auto& [from, to, t, n] = c.frames[f][0];
      EXPECT_EQ(drawn_colour(layers, 77, 0), desktop::blend_rgba(from, to, t, n));
    }
    EXPECT_EQ(record.fade.layers[1].flags, c.flags_after);
  }
}

// The flags are already 0 after the seventh draw, t = 6, with no further call: the call that draws
// the last step also retires the layer.
TEST(FadeLayers, ASixFrameFlashShowsSevenStepsThenIsIdle) {
  FadeRecord record;
  record.fade.layers[0] = {0x80FFFFFF, 0x00FFFFFF, FadeLayer::kActive | FadeLayer::kEnd, 0, 6, 0, 0};
  for (std::uint32_t t = 0; t <= 6; ++t) {
    desktop::Layers layers;
    draw_fade_layers(record, layers, 5);
    EXPECT_EQ(drawn_colour(layers, 5, 0), desktop::blend_rgba(0x80FFFFFF, 0x00FFFFFF, t, 6)) << t;
  }
  EXPECT_EQ(record.fade.layers[0].flags, 0);
}

TEST(FadeLayers, AFrozenRecordNeitherDrawsNorMoves) {
  FadeRecord record;
  // Stopped at 3 of 9, in the middle of its course, so either a draw or a step of the counter
  // would show in the comparison below.
  record.fade.layers[2] = {0, 0x80000000, FadeLayer::kActive, 3, 9, 0, 0};
  record.freeze = 1;
  const demo::ScreenFade before = record.fade;
  desktop::Layers layers;
  draw_fade_layers(record, layers, 5);
  EXPECT_TRUE(layers.layers.empty());
  EXPECT_EQ(record.fade, before);
}

gs::GsBatch batch_at(float x, float y) {
  gs::GsBatch b;
  // The two points lie 10 apart in x and 20 in y, so mixed-up axes would show. The scissor is
  // wider than the picture, so the narrowed result comes from the rectangle.
  b.vertices = {gs::GsVertex{x, y}, gs::GsVertex{x + 10, y + 20}};
  b.scissor = {0, 1000, 0, 1000};
  return b;
}

TEST(Squeeze, ItemsMoveIntoTheRectangleAndTheirScissorNarrows) {
  struct Case {
    const char* name;
    // The values in order: left, top, width, height, half width, half height, and the scales in x
    // and y. Heights are in 384ths of the screen and the picture has 448 lines, so they are
    // multiplied by 7/6. For the half-size case, x = 100 * 0.5 + (128 + 128) - 256 * 0.5 = 178 and
    // y = 50 * 0.5 + (96 + 96) * 7/6 - 224 * 0.5 = 137.
    SqueezeRect rect;
    std::array<float, 4> moved;  // the batch's first two vertices' x and y after
    // Ordered left, right, top, bottom, with the last column and line included: a left of 128 and
    // a width of 256 end at 383. A height of 0 would end at -1 and is held at 0. In the rounding
    // case a top of 3 becomes 3.5 and goes to 4, while a left of 10.5 goes to 10.
    std::array<std::uint16_t, 4> scissor;
  } kCases[] = {
      {"the whole screen keeps every point", {0, 0, 512, 384, 256, 192, 1, 1}, {100, 50, 110, 70}, {0, 511, 0, 447}},
      {"a half-size rectangle in the middle", {128, 96, 256, 192, 128, 96, 0.5f, 0.5f}, {178, 137, 183, 147},
       {128, 383, 112, 335}},
      {"height 0 at y 0", {0, 0, 512, 0, 256, 0, 1, 1}, {100, 50 - 224, 110, 70 - 224}, {0, 511, 0, 0}},
      {"rounding half away from zero", {10.5f, 3, 100, 3, 50, 1.5f, 1, 1}, {100 + 10.5f + 50 - 256, 50 + 5.25f - 224,
                                                                            110 + 10.5f + 50 - 256, 70 + 5.25f - 224},
       {10, 109, 4, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gs::GsItem item = batch_at(100, 50);
    squeeze_item(item, c.rect);
    const auto& b = std::get<gs::GsBatch>(item);
    EXPECT_FLOAT_EQ(b.vertices[0].x, c.moved[0]);
    EXPECT_FLOAT_EQ(b.vertices[0].y, c.moved[1]);
    EXPECT_FLOAT_EQ(b.vertices[1].x, c.moved[2]);
    EXPECT_FLOAT_EQ(b.vertices[1].y, c.moved[3]);
    EXPECT_EQ(b.scissor, c.scissor);
  }
}

TEST(Squeeze, AModelDrawScalesItsMatricesAndKeepsItsDepthColumns) {
  const SqueezeRect rect{128, 96, 256, 192, 128, 96, 0.5f, 0.25f};
  // The offsets a point gets after scaling, here 128 and 168. They are written out separately so
  // that the test does not lean on the function it checks.
  const float x0 = (128.0f + 128.0f) - 256.0f * 0.5f, y0 = (96.0f + 96.0f) * 7.0f / 6.0f - 224.0f * 0.25f;
  auto model = std::make_unique<gs::ModelDraw>();
  model->matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  model->nodes = {gs::Mat4{2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
  gs::GsItem item = std::move(model);
  squeeze_item(item, rect);
  const auto& m = *std::get<std::unique_ptr<gs::ModelDraw>>(item);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const float a = float(4 * r + 1), b = float(4 * r + 2), cc = float(4 * r + 3), d = float(4 * r + 4);
    // The offset is multiplied by the row's fourth value because the division by w comes later: (x
    // * 0.5 + w * x0) / w is x / w * 0.5 + x0. Columns 2 and 3 must stay exact, or the depth and
    // the divisor would change.
    EXPECT_FLOAT_EQ(m.matrix[std::size_t(4 * r)], a * 0.5f + d * x0);
    EXPECT_FLOAT_EQ(m.matrix[std::size_t(4 * r + 1)], b * 0.25f + d * y0);
    EXPECT_EQ(m.matrix[std::size_t(4 * r + 2)], cc);
    EXPECT_EQ(m.matrix[std::size_t(4 * r + 3)], d);
  }
  // Node matrices get the same treatment as the main one. Row 0 is {2, 0, 0, 1}, so its first
  // value becomes 2 * 0.5 + 1 * 128 = 129 and its second 168.
  EXPECT_FLOAT_EQ(m.nodes[0][0], 2 * 0.5f + x0);
  EXPECT_FLOAT_EQ(m.nodes[0][1], y0);
  EXPECT_EQ(m.nodes[0][10], 2.0f);
  // The scissor follows the rectangle's size and not the scale, so a y scale of 0.25 gives the
  // same lines as 0.5 does.
  EXPECT_EQ(m.scissor, (std::array<std::uint16_t, 4>{128, 383, 112, 335}));
}

TEST(Squeeze, AShadowMovesBothCornersOfItsRectangle) {
  auto shadow = std::make_unique<gs::GsShadow>();
  shadow->rect = {0, 0, 512, 448};
  gs::GsItem item = std::move(shadow);
  squeeze_item(item, {128, 96, 256, 192, 128, 96, 0.5f, 0.5f});
  // A shadow's rectangle is ordered left, top, right, bottom, unlike a scissor. The far corner
  // goes to 512 * 0.5 + 128 = 384 and 448 * 0.5 + 112 = 336.
  EXPECT_EQ(std::get<std::unique_ptr<gs::GsShadow>>(item)->rect, (std::array<float, 4>{128, 112, 384, 336}));
}

// Models and shadows sit behind unique_ptr, so a frame has no plain copy and each box has to be
// cloned. Squeezing changes items in place; with a shared box it would change the source frame
// too.
TEST(CopyFrame, KeepsBatchesModelsAndShadows) {
  gs::GsFrame frame;
  frame.items.emplace_back(batch_at(1, 2));
  auto model = std::make_unique<gs::ModelDraw>();
  model->file = "xmodel", model->model = 7;
  frame.items.emplace_back(std::move(model));
  auto shadow = std::make_unique<gs::GsShadow>();
  shadow->darkness = 64, shadow->points = {{1, 2}};
  frame.items.emplace_back(std::move(shadow));
  frame.file_textures.push_back(gs::GsFileTexture{3, 4, 4});
  frame.clear_colour = 0x123456, frame.no_merge = 1;

  const gs::GsFrame copy = copy_frame(frame);
  ASSERT_EQ(copy.items.size(), 3u);
  EXPECT_EQ(std::get<gs::GsBatch>(copy.items[0]).vertices[0].x, 1.0f);
  const auto& m = std::get<std::unique_ptr<gs::ModelDraw>>(copy.items[1]);
  ASSERT_TRUE(m);
  EXPECT_NE(m.get(), std::get<std::unique_ptr<gs::ModelDraw>>(frame.items[1]).get()) << "a copy, not a share";
  EXPECT_EQ(m->file, "xmodel");
  EXPECT_EQ(m->model, 7u);
  const auto& s = std::get<std::unique_ptr<gs::GsShadow>>(copy.items[2]);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->darkness, 64);
  EXPECT_EQ(s->points.size(), 1u);
  EXPECT_EQ(copy.file_textures, frame.file_textures);
  EXPECT_EQ(copy.clear_colour, 0x123456u);
  EXPECT_EQ(copy.no_merge, 1);
}

TEST(CopyFrame, IntoAKeptFrameOfAnyShapeGivesTheSameCopy) {
  gs::GsFrame source;
  source.items.emplace_back(batch_at(1, 2));
  auto model = std::make_unique<gs::ModelDraw>();
  model->model = 9;
  source.items.emplace_back(std::move(model));
  // Dropping this item shifts the ones after it: the source's item 3 is item 2 of the copy, and
  // three items are expected from four.
  source.items.emplace_back(std::unique_ptr<gs::GsShadow>{});  // an empty box is not copied
  source.items.emplace_back(batch_at(3, 4));
  struct Case {
    const char* name;
    // A function that builds the frame, because a frame with boxed items can be moved but not
    // copied out of the table.
    std::function<gs::GsFrame()> kept;
  } kCases[] = {
      {"empty", [] { return gs::GsFrame{}; }},
      {"longer, of other kinds", [] {
         gs::GsFrame f;
         f.items.emplace_back(std::make_unique<gs::GsShadow>());
         f.items.emplace_back(batch_at(9, 9));
         // Seven items against the three to be copied, with a shadow where a batch belongs and a
         // batch where the model belongs. The copy has to replace boxes of the wrong kind and cut
         // off the rest.
         for (int i = 0; i < 5; ++i) f.items.emplace_back(batch_at(8, 8));
         return f;
       }},
      {"the same shape", [&] { return copy_frame(source); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gs::GsFrame kept = c.kept();
    copy_frame_into(kept, source);
    ASSERT_EQ(kept.items.size(), 3u);
    EXPECT_EQ(std::get<gs::GsBatch>(kept.items[0]).vertices[0].x, 1.0f);
    EXPECT_EQ(std::get<std::unique_ptr<gs::ModelDraw>>(kept.items[1])->model, 9u);
    // The second vertex of batch_at(3, 4) has y = 4 + 20 = 24, which tells this batch from the
    // first one and from the leftovers at 8 and 9.
    EXPECT_EQ(std::get<gs::GsBatch>(kept.items[2]).vertices[1].y, 24.0f);
  }
}

}  // namespace
}  // namespace tovel
