// The area maps' drawing: screen placement and culling of plain and turned quads, the
// sprite items, the zoom about the top-right corner, the pens' marks and the display
// options, and the town slot drawn through the sprite drawing.
#include <gtest/gtest.h>

#include <functional>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/map/draw.h"
#include "tovel/world/map/town.h"
#include "town_map_fixture.h"
#include "world_fakes.h"

namespace tovel::map {
namespace {

using test::bits;

// Map units are GS units.
constexpr MapTransform kUnit{0x3F800000u, 0x3F800000u, 0, 0};

MapQuad quad(float x, float y, float w, float h) {
  MapQuad q;
  q.value = bits(1.0f);
  q.x = bits(x);
  q.y = bits(y);
  q.width = bits(w);
  q.height = bits(h);
  q.texel_width = q.texel_height = 4;
  q.alpha = 128;
  return q;
}

TEST(MapDraw, MapToScreenTruncatesTheScaledPoint) {
  const MapTransform t{bits(16.0f), bits(18.666666f), bits(28672.5f), bits(29184.0f)};
  EXPECT_EQ(map_to_screen(t, bits(10.0f), bits(0.5f)), (std::array<std::int32_t, 2>{28832, 29193}));
  EXPECT_EQ(map_to_screen(t, bits(-1.0f), 0), (std::array<std::int32_t, 2>{28656, 29184}));
}

TEST(MapDraw, APlainQuadIsDrawnWhenPartlyOnScreenATurnedOneOnlyWhollyOnIt) {
  struct Case {
    const char* name;
    float x, width;
    bool turned, drawn;
  } const kCases[] = {
      {"a plain quad whose right edge is at 0x7000", 28416.0f, 256.0f, false, true},
      {"one a unit short of it", 28416.0f, 255.0f, false, false},
      {"a plain quad starting at 0x9000", 36864.0f, 16.0f, false, true},
      {"one starting past it", 36865.0f, 16.0f, false, false},
      {"a turned quad with a corner at 0x6FFF", 28671.0f, 16.0f, true, false},
      {"one with its corner at 0x7000", 28672.0f, 16.0f, true, true},
      {"one reaching past 0x9000", 36860.0f, 16.0f, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto corners = sprite_corners(quad(c.x, 30000.0f, c.width, 16.0f), c.turned, kUnit, 64);
    EXPECT_EQ(corners.has_value(), c.drawn);
    if (corners) {
      EXPECT_EQ(corners->count, c.turned ? 4 : 2);
    }
  }
}

TEST(MapDraw, TexelsCountFromTheSheetsFarEndAndMirrorOneSixteenthEarly) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::int32_t ua, ub, va, vb;
  } const kCases[] = {
      {"plain", 0x00, 32, 96, 1023 - 16, 1023 - 16 - 63},
      {"mirrored in u", 0x20, 95, 31, 1023 - 16, 1023 - 16 - 63},
      {"mirrored in v", 0x40, 32, 96, 1023 - 16 - 63, 1023 - 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MapQuad q = quad(30000.0f, 30000.0f, 4.0f, 4.0f);
    q.u = 32;
    q.v = 16;
    q.blend = c.flags;
    const auto k = sprite_corners(q, false, kUnit, 64);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->corners[0].u, c.ua);
    EXPECT_EQ(k->corners[1].u, c.ub);
    EXPECT_EQ(k->corners[0].v, c.va);
    EXPECT_EQ(k->corners[1].v, c.vb);
  }
}

TEST(MapDraw, TheAlphaIsScaledByTheMapValue) {
  MapQuad q = quad(30000.0f, 30000.0f, 4.0f, 4.0f);
  q.value = bits(0.5f);
  q.alpha = 127;
  EXPECT_EQ(sprite_corners(q, false, kUnit, 64)->alpha, 63);
  q.value = bits(3.0f);
  q.alpha = 128;
  EXPECT_EQ(sprite_corners(q, false, kUnit, 64)->alpha, 128) << "384 keeps its low byte";
}

TEST(MapDraw, ATurnedQuadTurnsAboutItsOriginOffset) {
  MapQuad q = quad(30000.0f, 30000.0f, 16.0f, 8.0f);
  q.offset_x = bits(-8.0f);
  q.offset_y = bits(-4.0f);
  q.angle = 0;
  const auto k = sprite_corners(q, true, kUnit, 64);
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(k->corners[0].x, 29992);
  EXPECT_EQ(k->corners[0].y, 29996);
  EXPECT_EQ(k->corners[3].x, 30008);
  EXPECT_EQ(k->corners[3].y, 30004);
}

TEST(MapDraw, SpriteItemsAreTwoVertexSpritesOrFourVertexStripsOfTheSheet) {
  MapSheet sheet;
  sheet.texture = gs::texref::Named{"xtown01", 3, 4};
  sheet.view = desktop::Viewport::make(340.0f, 36.0f, 160.0f, 160.0f, 1.0f, 1.0f);
  sheet.height = 256;
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    MapQuads batch{{quad(10.0f, 10.0f, 16.0f, 16.0f), quad(5000.0f, 10.0f, 16.0f, 16.0f)}, turned, 0};
    const std::vector<gs::GsItem> items = sprite_items(sheet, batch);
    ASSERT_EQ(items.size(), 1u) << "the far one is culled";
    const auto& b = std::get<gs::GsBatch>(items[0]);
    EXPECT_EQ(b.prim, turned ? 2 : 0);
    ASSERT_EQ(b.vertices.size(), turned ? 4u : 2u);
    EXPECT_EQ(b.vertices[0].x, 350.0f);
    EXPECT_EQ(b.vertices[0].rgba[3], 128);
    EXPECT_EQ(b.scissor, sheet.view.gs_scissor());
    EXPECT_EQ(std::get<gs::texref::Named>(*b.texture).texture, 3);
  }
}

gs::GsBatch strip(std::array<float, 2> a, std::array<float, 2> b) {
  gs::GsBatch s;
  s.prim = 2;
  s.vertices.resize(2);
  s.vertices[0].x = a[0];
  s.vertices[0].y = a[1];
  s.vertices[1].x = b[0];
  s.vertices[1].y = b[1];
  s.scissor = {300, 459, 36, 195};
  return s;
}

desktop::Batch one(gs::GsBatch b) {
  desktop::Batch out;
  out.emplace_back(std::move(b));
  return out;
}

// An area whose map slot pushes the given batch.
class SlotArea : public world::testing::BareArea {
 public:
  explicit SlotArea(std::function<std::uint32_t(world::MapFrame&)> slot) : slot_(std::move(slot)) {}
  std::uint32_t draw_map(world::MapFrame& frame) override { return slot_(frame); }

 private:
  std::function<std::uint32_t(world::MapFrame&)> slot_;
};

TEST(MapDraw, TheZoomScalesOnlyWhatTheSlotAddedAboutTheTopRightCorner) {
  struct Case {
    const char* name;
    float zoom;
    std::array<float, 4> vertex;  // first vertex x, y; second x, y
    std::array<std::uint16_t, 4> scissor;
  } const kCases[] = {
      {"a zoom of exactly 1 touches nothing", 1.0f, {256, 100, 300, 120}, {300, 459, 36, 195}},
      {"a zoom of 2", 2.0f, {0, 200, 88, 240}, {88, 407, 72, 391}},
      {"a zoom of a half", 0.5f, {384, 50, 406, 60}, {406, 485, 18, 97}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::Layers layers;
    layers.push(50, one(strip({1, 2}, {3, 4})));
    SlotArea area([](world::MapFrame& f) {
      f.layers->push(50, one(strip({256, 100}, {300, 120})));
      f.layers->push(60, one(strip({256, 100}, {300, 120})));
      return 7u;
    });
    world::MapFrame frame;
    frame.layers = &layers;
    EXPECT_EQ(draw_area_map(area, frame, c.zoom), 7u);
    const auto& old = std::get<gs::GsBatch>(layers.layers[50].batches[0][0]);
    EXPECT_EQ(old.vertices[0].x, 1.0f) << "what was there before";
    for (const std::int16_t layer : {50, 60}) {
      const auto& b = std::get<gs::GsBatch>(layers.layers[layer].batches.back()[0]);
      EXPECT_EQ((std::array{b.vertices[0].x, b.vertices[0].y, b.vertices[1].x, b.vertices[1].y}), c.vertex);
      EXPECT_EQ(b.scissor, c.scissor);
    }
  }
}

TEST(MapDraw, AZoomOfExactlyOneLeavesATexturedSpriteAsItWas) {
  gs::GsBatch sprite = strip({256, 100}, {260, 104});
  sprite.prim = 0;
  sprite.texture = gs::texref::Picture{0};
  sprite.vertices[1].u = 8;
  sprite.vertices[1].v = 8;
  const gs::GsBatch kept = sprite;
  desktop::Layers layers;
  SlotArea area([&](world::MapFrame& f) {
    f.layers->push(50, one(sprite));
    return 0u;
  });
  world::MapFrame frame;
  frame.layers = &layers;
  draw_area_map(area, frame, 1.0f);
  const auto& b = std::get<gs::GsBatch>(layers.layers[50].batches.at(0).at(0));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(b.vertices[i].x, kept.vertices[i].x) << "no 1/16 push";
    EXPECT_EQ(b.vertices[i].y, kept.vertices[i].y);
    EXPECT_EQ(b.vertices[i].u, kept.vertices[i].u) << "no half-texel pull";
    EXPECT_EQ(b.vertices[i].v, kept.vertices[i].v);
  }
  EXPECT_EQ(b.scissor, kept.scissor);
}

TEST(MapDraw, AZoomedSpriteSamplesHalfATexelInAndCoversItsLastPixel) {
  gs::GsBatch b = strip({256, 100}, {260, 104});
  b.prim = 0;
  b.texture = gs::texref::Picture{0};
  b.vertices[0].u = 0;
  b.vertices[1].u = 8;
  b.vertices[0].v = 4;
  b.vertices[1].v = 4.5f;
  gs::GsItem item = b;
  zoom_item(item, {512.0f, 0.0f}, 2.0f);
  const auto& z = std::get<gs::GsBatch>(item);
  EXPECT_EQ(z.vertices[0].u, 0.5f);
  EXPECT_EQ(z.vertices[1].u, 7.5f);
  EXPECT_EQ(z.vertices[1].v, 4.5f) << "a span of half a texel is kept";
  EXPECT_EQ(z.vertices[1].x, (260.0625f - 512.0f) * 2.0f + 512.0f);
  EXPECT_EQ(z.vertices[0].x, 0.0f);

  gs::GsItem model = std::make_unique<gs::ModelDraw>();
  zoom_item(model, {512.0f, 0.0f}, 2.0f);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<gs::ModelDraw>>(model)) << "model draws are left alone";
}

TEST(MapDraw, AFadeStepAddsOneMarkAndMovesTheRowOnWhenTheAlphaShowsIt) {
  struct Case {
    const char* name;
    std::uint8_t alpha;
    bool inverted;
    std::size_t limit;
    std::size_t marks;
    float x;
  } const kCases[] = {
      {"alpha 0 adds nothing and keeps the row", 0, false, 4, 0, 10.0f},
      {"alpha 254 inverted likewise", 254, true, 4, 0, 10.0f},
      {"alpha 0 inverted is drawn", 0, true, 4, 1, 16.0f},
      {"alpha 254 is drawn", 254, false, 4, 1, 16.0f},
      {"a full list still moves on", 90, false, 0, 0, 16.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MapPen pen{3, c.limit, 0};
    pen.value = 0x1234;
    pen.mark = quad(10.0f, 20.0f, 6.0f, 6.0f);
    pen.mark.blend = 0xFF;
    map_fade_step(pen, c.alpha, c.inverted);
    ASSERT_EQ(pen.quads.size(), c.marks);
    EXPECT_EQ(pen.mark.x, bits(c.x));
    if (c.marks == 0) continue;
    EXPECT_EQ(pen.quads[0].x, bits(10.0f));
    EXPECT_EQ(pen.quads[0].alpha, c.alpha);
    EXPECT_EQ(pen.quads[0].blend, 0x70);
    EXPECT_EQ(pen.quads[0].slot, 3);
    EXPECT_EQ(pen.quads[0].value, 0x1234u);
  }
}

TEST(MapDraw, DepthMarksNeedADepthListAndComeOutFirst) {
  MapPen flat{1, 4, 0};
  flat.mark = quad(10.0f, 20.0f, 6.0f, 300.7f);
  map_depth_mark(flat, 50, false);
  EXPECT_TRUE(flat.depth.empty());
  map_fade_step(flat, 50, false);
  auto batches = take_mark_batches(flat);
  ASSERT_EQ(batches.size(), 1u) << "no depth list, only the plain one";
  EXPECT_FALSE(batches[0].depth);
  EXPECT_EQ(batches[0].items.size(), 1u);
  EXPECT_TRUE(flat.quads.empty());

  MapPen deep{2, 4, 0};
  deep.depth_limit = 1;
  deep.mark = quad(10.0f, 20.0f, 6.0f, 300.7f);
  deep.mark.u = 0x123;
  deep.mark.v = 0x45F;
  map_depth_mark(deep, 50, false);
  map_depth_mark(deep, 60, false);
  EXPECT_EQ(deep.mark.x, bits(10.0f)) << "the template stays";
  ASSERT_EQ(deep.depth.size(), 1u) << "the depth list's limit";
  EXPECT_EQ(deep.depth[0].depth, 300);
  EXPECT_EQ(deep.depth[0].quad.u, 0x120);
  EXPECT_EQ(deep.depth[0].quad.v, 0x450);
  EXPECT_EQ(deep.depth[0].quad.alpha, 50);
  batches = take_mark_batches(deep);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_TRUE(batches[0].depth);
  EXPECT_EQ(batches[0].depth_items.size(), 1u);
  EXPECT_EQ(batches[0].layer, 2);
  EXPECT_FALSE(batches[1].depth);
  EXPECT_TRUE(deep.depth.empty());
}

TEST(MapDraw, TheButtonCyclesTheMapOptionsIntoTheSaveBlock) {
  struct Case {
    const char* name;
    std::uint16_t button;
    std::uint32_t input, which;
    std::int32_t from;
    std::uint8_t flags;
    bool result;
    std::int32_t to;
    std::int16_t counter;
  } const kCases[] = {
      {"option 1 from 2 gives 0", 0, 0x100, 1, 2, 0, true, 0, 13},
      {"option 1 from 1 gives 2", 0, 0x100, 1, 1, 0, true, 2, 13},
      {"option 0 from 1 gives 0", 0, 0x100, 0, 1, 0, true, 0, 13},
      {"option 2 from 0 gives 1", 0, 0x100, 2, 0, 0, true, 1, 13},
      {"without the default button nothing", 0, 0x200, 1, 1, 0, false, 1, -1},
      {"the save block's own button", 0x200, 0x200, 1, 1, 0, true, 2, 13},
      {"held options stay, the counter is still set", 0, 0x100, 1, 1, 0x20, false, 1, 13},
      {"another option changes nothing", 0, 0x100, 3, 1, 0, true, 1, 13},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    save.set_u16(kMapOptionButton, c.button);
    std::array<std::int32_t, 3> options{c.from, c.from, c.from};
    MapOptionState state{-1, c.flags};
    EXPECT_EQ(cycle_map_option(options, state, c.which, c.input, save), c.result);
    for (std::uint32_t i = 0; i < 3; ++i) {
      const bool stepped = c.result && i == c.which;
      EXPECT_EQ(options[i], stepped ? c.to : c.from);
      EXPECT_EQ(save.u8_at(kMapOptionBytes + i), stepped ? c.to : 0);
    }
    EXPECT_EQ(state.counter, c.counter);
  }
}

TEST(MapDraw, ATownMapWithTextLinesDrawsOnlyItsSprites) {
  MapSheet sheet;
  sheet.texture = gs::texref::Picture{0};
  sheet.view = desktop::Viewport::full_screen();
  sheet.layer = 77;
  sheet.height = 256;
  const std::vector<MapDrawEntry> entries{
      MapText{{'A'}, bits(10.0f), bits(10.0f), 0x80FFFFFFu, bits(1.0f), 0},
      MapQuads{{quad(10.0f, 10.0f, 8.0f, 8.0f)}, false, 0},
      MapQuads{{quad(10.0f, 10.0f, 8.0f, 8.0f)}, false, 5},
  };
  int styles_asked = 0;
  desktop::Layers layers;
  draw_map_sprites(
      entries, [&](std::uint8_t slot) { return slot == 0 ? std::optional{sheet} : std::nullopt; },
      [&](std::uint32_t) {
        ++styles_asked;
        return std::optional<MapTextStyle>{};
      },
      nullptr, layers);
  EXPECT_EQ(layers.batch_counts(), (std::vector<std::pair<std::int16_t, std::uint64_t>>{{77, 1}}))
      << "one batch of the known slot";
  EXPECT_EQ(styles_asked, 0) << "without a view texts are skipped";
}

TEST(TownMapSlot, RebuildsOnUpdateFillsTheHostsPlacesOnceAndSkipsTownsPastTheTable) {
  TownMapSlot slot;
  slot.map = testing::town_map(testing::town_record());
  TownPlaceMemories memories{};
  memories[3].places[0].counter = 99;
  memories[3].initialised = true;
  desktop::Layers layers;
  world::MapFrame frame;
  frame.layers = &layers;
  frame.map_value = bits(1.0f);

  EXPECT_EQ(draw_town_slot(slot, frame, memories, 35, true), 0u);
  EXPECT_TRUE(slot.entries.empty());
  EXPECT_TRUE(layers.layers.empty()) << "town 35 draws nothing";

  draw_town_slot(slot, frame, memories, 2, true);
  EXPECT_TRUE(memories[2].initialised);
  EXPECT_EQ(memories[2].places[3].counter, 4) << "a place in view began to fade in";
  EXPECT_FALSE(slot.entries.empty());
  const auto drawn = layers.batch_counts();
  EXPECT_FALSE(drawn.empty());

  const std::size_t entries = slot.entries.size();
  draw_town_slot(slot, frame, memories, 2, false);
  EXPECT_EQ(slot.entries.size(), entries) << "the last list is drawn again";
  EXPECT_EQ(memories[2].places[3].counter, 4) << "without an update nothing fades";
  EXPECT_EQ(layers.batch_counts().size(), drawn.size());

  // A text line in the town's list is skipped: the town slot draws without a view.
  slot.entries.insert(slot.entries.begin(), MapText{{'A'}, bits(10.0f), bits(10.0f), 0x80FFFFFFu, bits(1.0f), 0});
  desktop::Layers texts;
  frame.layers = &texts;
  draw_town_slot(slot, frame, memories, 2, false);
  EXPECT_EQ(texts.batch_counts(), drawn) << "only the sprites";
  frame.layers = &layers;

  draw_town_slot(slot, frame, memories, 3, true);
  EXPECT_EQ(memories[3].places[0].counter, 0) << "a kept town keeps its own places (never in view here)";
  EXPECT_EQ(memories[3].places[3].counter, 0) << "not refilled from the map";
}

}  // namespace
}  // namespace tovel::map
