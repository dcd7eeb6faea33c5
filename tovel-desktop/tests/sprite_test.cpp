// Sprite cells: texel rectangles, flips, clipping, the pending cap, alpha and shadows.
#include "tovel/desktop/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tovel::desktop {
namespace {

// A 4-column sheet of 16 x 16-texel cells, 64 texels high, one cell 16 x 16 design units.
Sprite sheet_sprite() {
  // Cell 5 of this sheet is column 1 of row 1, texels 16 to 32 across. V counts up from the
  // sheet's lower edge, so the same row runs from 64 - 16 = 48 down to 32.
  Sprite s;
  s.texture = gs::texref::Picture{0};
  s.tex_height = 64;
  s.cell_w = s.cell_h = 16;
  s.columns = 4;
  s.x = 100;
  s.y = 100;
  s.width = s.height = 16;
  return s;
}

// std::get throws when the item holds another kind of draw, so a wrong kind fails the calling test
// instead of being read as a batch.
const gs::GsBatch& sprite_batch(const gs::GsItem& item) { return std::get<gs::GsBatch>(item); }

// The expected corners are multiples of 1/16 texel, which a float holds exactly, so the
// comparisons need no tolerance. The top V is one sixteenth below the row's edge: 48 x 16 = 768
// gives 767. The grid origin counts in sixteenths while the cell size counts in texels: an origin
// of 8 moves U by 0.5 and the top V from 1023 to 1015.
TEST(Sprite, CellsSampleTheirTexelRectangle) {
  struct Case {
    const char* name;
    std::function<void(Sprite&)> setup;
    std::uint8_t cell;
    float left_u, top_v, right_u, bottom_v;  // texels
  } cases[] = {
      // U 256 to 512 and V 767 to 512 in 1/16 texel.
      {"cell 5 of four columns", [](Sprite&) {}, 5, 16, 767 / 16.0f, 32, 32},
      {"columns 0: the cell number is the row", [](Sprite& s) { s.columns = 0; }, 2, 0, 511 / 16.0f, 16, 16},
      {"columns 1: the cell number is the row", [](Sprite& s) { s.columns = 1; }, 2, 0, 511 / 16.0f, 16, 16},
      {"the grid origin moves every cell", [](Sprite& s) { s.grid_u = s.grid_v = 8; }, 0, 0.5f, 1015 / 16.0f, 16.5f,
       760 / 16.0f},
      // The mirrored span starts one sixteenth of a texel early on both sides.
      {"flip_x samples U1 - 1 and U0 - 1", [](Sprite& s) { s.flip_x = true; }, 5, 511 / 16.0f, 767 / 16.0f,
       255 / 16.0f, 32},
      {"flip_y swaps the rows", [](Sprite& s) { s.flip_y = true; }, 5, 16, 32, 32, 767 / 16.0f},
      {"an inset pulls both sides in", [](Sprite& s) { s.inset_u = s.inset_v = 0.5f; }, 5, 16.5f,
       767 / 16.0f - 0.5f, 31.5f, 32.5f},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawing adds to the pending list and moves the pen, so each case starts from a new sprite
    // and finds its item at index 0.
    Sprite s = sheet_sprite();
    c.setup(s);
    s.draw_cell(c.cell, Viewport::full_screen());
    ASSERT_EQ(s.pending.size(), 1u);
    const auto& b = sprite_batch(s.pending[0]);
    ASSERT_EQ(b.vertices.size(), 2u);
    EXPECT_EQ(b.prim, 0);
    EXPECT_EQ(b.vertices[0].u, c.left_u);
    EXPECT_EQ(b.vertices[0].v, c.top_v);
    EXPECT_EQ(b.vertices[1].u, c.right_u);
    EXPECT_EQ(b.vertices[1].v, c.bottom_v);
  }
}

// The pen is s.x, which a finished cell advances by the width: 100 + 16 = 116. A quad off the
// screen still advances it, -100 + 16 = -84, so the next cell keeps its place.
TEST(Sprite, ClippingAndTheCapDecideItemsAndThePen) {
  struct Case {
    const char* name;
    std::function<void(Sprite&)> setup;
    std::size_t items;
    float pen_x;
  } cases[] = {
      {"a cell on screen", [](Sprite&) {}, 1, 116},
      {"a quad wholly left of the screen adds nothing but moves the pen",
       [](Sprite& s) { s.x = -100; }, 0, -84},
      {"a quad below the screen adds nothing", [](Sprite& s) { s.y = 500; }, 0, 116},
      {"a full pending list stops a two-vertex cell where it is",
       [](Sprite& s) { s.max_items = 0; }, 0, 100},
      {"a full pending list still moves a four-vertex cell",
       [](Sprite& s) {
         s.max_items = 0;
         // Setting any rotation, zero included, selects the four-vertex path, where the pen moves
         // although the cap drops the quad.
         s.rotation = 0.0f;
       },
       0, 116},
      {"a shadow that fills the list stops the main pass and the pen",
       [](Sprite& s) {
         // The shadow is queued first and takes the single slot, so the main quad finds the list
         // full.
         s.max_items = 1;
         s.shadow = true;
       },
       1, 100},
      {"a rotated quad with one corner on screen is drawn",
       [](Sprite& s) {
         // The corners lie at x -10 and -10 + 16 = 6, and the second one is enough to keep the
         // quad. In the next case -40 + 16 = -24 leaves both off the screen.
         s.x = -10;
         s.rotation = 0.0f;
       },
       1, 6},
      {"a rotated quad with no corner on screen is not",
       [](Sprite& s) {
         s.x = -40;
         s.rotation = 0.0f;
       },
       0, -24},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite s = sheet_sprite();
    c.setup(s);
    s.draw_cell(0, Viewport::full_screen());
    EXPECT_EQ(s.pending.size(), c.items);
    EXPECT_EQ(s.x, c.pen_x);
  }
}

TEST(Sprite, ColoursAlphaAndTheShadowCopy) {
  Sprite s = sheet_sprite();
  s.red = 10;
  s.green = 20;
  s.blue = 30;
  s.alpha = 255;
  // 255 x 0.5 = 127.5 is truncated to 127, for the shadow as for the main quad; the shadow
  // replaces the sprite's colour by 0x10 in each channel.
  s.alpha_scale = 0.5f;
  s.shadow = true;
  s.blend = 99;
  s.draw_cell(0, Viewport::full_screen());
  ASSERT_EQ(s.pending.size(), 2u);
  const auto& dark = sprite_batch(s.pending[0]);
  const auto& main = sprite_batch(s.pending[1]);
  EXPECT_EQ(main.vertices[0].rgba, (std::array<std::uint8_t, 4>{10, 20, 30, 127}));
  EXPECT_EQ(dark.vertices[0].rgba, (std::array<std::uint8_t, 4>{0x10, 0x10, 0x10, 127}));
  // One design unit right and down: 16 GS units in x, 18.67 truncated in y. The main
  // corner is then taken back from the shadow's, which truncates once more: at y 100
  // (GS 31051) the shadow lands on 31069 and the main corner on 31050.
  EXPECT_EQ(dark.vertices[0].x, main.vertices[0].x + 1.0f);
  // A design unit across is a whole number of GS units, so adding and taking back the shadow's
  // step loses nothing in x, whereas y ends one GS unit smaller.
  EXPECT_EQ(main.vertices[0].x, 100.0f);
  EXPECT_EQ(dark.vertices[0].y, (31069 - 0x7200) / 16.0f);
  EXPECT_EQ(main.vertices[0].y, (31050 - 0x7200) / 16.0f);
  EXPECT_EQ(main.blend, blend_modes[8]);
  EXPECT_EQ(main.scissor, (std::array<std::uint16_t, 4>{0, 511, 0, 447}));
  EXPECT_EQ(main.tcc, 1);
  EXPECT_EQ(main.z_test, gs::ztst::kAlways);
}

TEST(Sprite, CornerColoursScaleTheirOwnAlpha) {
  Sprite s = sheet_sprite();
  s.alpha_scale = 0.5f;
  // Each word holds red in its lowest byte and alpha in its highest: 0x8000FF00 is green with
  // alpha 0x80, which the scale halves to 64.
  s.corner_colours = std::array<std::uint32_t, 4>{0xFF0000FF, 0x8000FF00, 0x40FF0000, 0x00FFFFFF};
  s.draw_cell(0, Viewport::full_screen());
  ASSERT_EQ(s.pending.size(), 1u);
  const auto& b = sprite_batch(s.pending[0]);
  ASSERT_EQ(b.vertices.size(), 4u);
  EXPECT_EQ(b.prim, 2);
  EXPECT_EQ(b.gouraud, 1);
  EXPECT_EQ(b.vertices[0].rgba, (std::array<std::uint8_t, 4>{0xFF, 0, 0, 127}));
  EXPECT_EQ(b.vertices[1].rgba, (std::array<std::uint8_t, 4>{0, 0xFF, 0, 64}));
  EXPECT_EQ(b.vertices[2].rgba, (std::array<std::uint8_t, 4>{0, 0, 0xFF, 32}));
  EXPECT_EQ(b.vertices[3].rgba, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0}));
}

TEST(Sprite, RotationZeroGivesTheUnrotatedCorners) {
  auto made = [] {
    Sprite s = sheet_sprite();
    s.offset_x = 3;
    s.offset_y = 5;
    // Corner colours force four vertices on the unrotated sprite too, so both paths yield vertices
    // that can be compared one by one.
    s.corner_colours = std::array<std::uint32_t, 4>{0x80808080, 0x80808080, 0x80808080, 0x80808080};
    return s;
  };
  Sprite plain = made();
  Sprite turned = made();
  turned.rotation = 0.0f;
  plain.draw_cell(5, Viewport::full_screen());
  turned.draw_cell(5, Viewport::full_screen());
  ASSERT_EQ(plain.pending.size(), 1u);
  ASSERT_EQ(turned.pending.size(), 1u);
  const auto& a = sprite_batch(plain.pending[0]);
  const auto& b = sprite_batch(turned.pending[0]);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The rotated path adds in truncating floats: at most one GS unit apart.
    EXPECT_NEAR(a.vertices[i].x, b.vertices[i].x, 1 / 16.0f);
    EXPECT_NEAR(a.vertices[i].y, b.vertices[i].y, 1 / 16.0f);
    EXPECT_EQ(a.vertices[i].u, b.vertices[i].u);
    EXPECT_EQ(a.vertices[i].v, b.vertices[i].v);
  }
  EXPECT_EQ(plain.x, turned.x);
  EXPECT_EQ(a.vertices[0].x, 103.0f);
}

TEST(Sprite, AQuarterTurnSwingsTheWidthDown) {
  Sprite s = sheet_sprite();
  s.rotation = static_cast<float>(M_PI / 2);
  // A width of 32 against a height of 16 tells the two edges apart: only the width's edge ends 32
  // units from the start.
  s.width = 32;
  s.draw_cell(0, Viewport::full_screen());
  ASSERT_EQ(s.pending.size(), 1u);
  const auto& b = sprite_batch(s.pending[0]);
  // The edge u = (c w, -s w) runs up the screen; the pen follows it.
  EXPECT_NEAR(b.vertices[2].x, 100.0f, 0.1f);
  // Vertices are in screen lines, 448 for 384 design units, so design y 68 becomes 79.33. The pen
  // below stays in design units.
  EXPECT_NEAR(b.vertices[2].y, (100 - 32) * 448 / 384.0f, 0.1f);
  EXPECT_NEAR(s.x, 100.0f, 1e-3);
  EXPECT_NEAR(s.y, 68.0f, 1e-3);
}

TEST(Sprite, ExtremeTableValuesDrawWhatTheArithmeticGives) {
  // Close to the largest float, about 3.4e38, so adding two of these overflows to infinity.
  const float huge = 3e38f;
  struct Case {
    const char* name;
    std::function<void(Sprite&)> setup;
  } cases[] = {
      {"cells past every sheet", [](Sprite& s) {
         s.cell_w = s.cell_h = 0x7FFFFFFF;
         // This spells the smallest int without a literal that would not fit in an int.
         s.grid_u = s.grid_v = -0x7FFFFFFF - 1;
         s.tex_height = -0x7FFFFFFF - 1;
         s.columns = 0x7FFFFFFF;
         s.flip_x = s.flip_y = true;
       }},
      {"a huge quad at the far corner", [&](Sprite& s) {
         s.width = s.height = huge;
         s.x = s.y = -huge;
         s.shadow = true;
       }},
      {"a huge rotated quad", [&](Sprite& s) {
         s.width = s.height = huge;
         s.offset_x = s.offset_y = huge;
         s.rotation = 1.0f;
         s.shadow = true;
       }},
      {"NaN positions", [](Sprite& s) {
         s.x = s.width = std::nanf("");
         s.alpha_scale = std::nanf("");
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool four : {false, true}) {
      Sprite s = sheet_sprite();
      c.setup(s);
      // Four zero colours still count as set and select the four-vertex path.
      if (four) s.corner_colours = std::array<std::uint32_t, 4>{};
      // Cells 0, 51, 102, 153, 204 and 255 make six draws of at most two items each, shadow and
      // main, hence the limit of 12. How many are clipped is left open.
      for (int cell = 0; cell < 256; cell += 51) s.draw_cell(static_cast<std::uint8_t>(cell), Viewport::full_screen());
      EXPECT_LE(s.pending.size(), 12u);
    }
  }
  Layers layers;
  layers.fade_rect(-32768, {-huge, huge, huge, huge}, 0, 0xFFFFFFFF, 1, 1);
  layers.fade_rect(32767, {std::nanf(""), 0, std::nanf(""), 1}, 0, 0xFFFFFFFF, 1, 1);
  // Both rectangles must stay in the frame, the one with NaN corners included.
  EXPECT_EQ(std::move(layers).into_frame().items.size(), 2u);
}

TEST(Sprite, FlushHandsOneBatchToTheLayer) {
  Layers layers;
  Sprite s = sheet_sprite();
  s.layer = 200;
  // Flushing with nothing pending must not create the layer.
  s.flush(layers);
  EXPECT_TRUE(layers.layers.empty());
  s.draw_cell(0, Viewport::full_screen());
  s.draw_cell(1, Viewport::full_screen());
  s.flush(layers);
  EXPECT_TRUE(s.pending.empty());
  ASSERT_EQ(layers.layers.at(200).batches.size(), 1u);
  EXPECT_EQ(layers.layers.at(200).batches[0].size(), 2u);
}

// An inset of 0.5 turns 0 to 16 into 0.5 to 15.5. The span 0 to 1 equals twice the inset and would
// shrink to nothing, so it stays as it is.
TEST(Sprite, InsetOnlyTouchesWideTwoVertexItems) {
  auto item = [](float u0, float u1, std::size_t n = 2) {
    gs::GsBatch b;
    b.vertices.resize(n);
    b.vertices[0].u = u0;
    b.vertices[1].u = u1;
    return gs::GsItem(std::move(b));
  };
  struct Case {
    const char* name;
    gs::GsItem in;
    float du, want0, want1;
  } cases[] = {
      {"a wide span", item(0, 16), 0.5f, 0.5f, 15.5f},
      {"a reversed span keeps its direction", item(16, 0), 0.5f, 15.5f, 0.5f},
      {"a span of exactly twice the inset stays", item(0, 1), 0.5f, 0, 1},
      {"four vertices stay", item(0, 16, 4), 0.5f, 0, 16},
  };
  // The inset changes the item in place, so the loop takes its cases by mutable reference.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    inset_sprite_uv(c.in, c.du, 0);
    EXPECT_EQ(sprite_batch(c.in).vertices[0].u, c.want0);
    EXPECT_EQ(sprite_batch(c.in).vertices[1].u, c.want1);
  }
  gs::GsItem half = item(0, 16);
  inset_half_texel(half);
  EXPECT_EQ(sprite_batch(half).vertices[0].u, 0.5f);
}

}  // namespace
}  // namespace tovel::desktop
