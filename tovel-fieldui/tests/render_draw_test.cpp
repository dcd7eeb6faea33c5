// The renderer: each sheet's texture and layer, the sheets that draw nothing, the face
// slots, and a menu frame drawn headless and read back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fieldui_fixture.h"
#include "picture.h"
#include "kanji_fixture.h"
#include "question_frame.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace render_draw_test {

const std::pair<std::string, std::string> kFaces[] = {{"xface01", "TEX_xface01"}};

TextureSet loaded_set(const Archive& archive) {
  return TextureSet::load(archive, kFaces, std::pair<std::string, std::string>{"xwin_bg", "TEX_xwin_bg0"});
}

DrawList one_batch(std::uint32_t sheet) {
  DrawList list;
  DrawEntry e{.kind = DrawKind::Sprites, .sheet = std::int32_t(sheet)};
  e.records.push_back(SprRecord{.x = 10, .y = 20, .width = 8, .height = 8, .cell_w = 8, .cell_h = 8, .alpha = 128,
                                .sheet = sheet});
  list.push_back(std::move(e));
  return list;
}

TEST(FieldUiRender, EachSheetLandsAtItsLayerWithItsTexture) {
  const ArchiveRef archive = testing::field_archive();
  const TextureSet set = loaded_set(*archive);
  struct Case {
    std::uint32_t sheet;
    std::optional<std::int16_t> layer;  // none: nothing drawn
    const char* file;
  } kCases[] = {
      {0, 242, "xwindow"},  {2, 242, "xwindow"},    {4, 242, "xwindow"},   {5, {}, ""},          {6, {}, ""},
      {7, {}, ""},          {8, {}, ""},            {9, {}, ""},           {10, 242, "xasc00"},  {11, 242, "xasc00"},
      {12, 242, "xface01"}, {12 | 1 << 8, {}, ""},  {13, 242, "xwindow"},  {16, 242, "xwin_bg"}, {17, 242, "xwin_vir"},
      {19, 242, "xwin_bg"}, {20, 128, "xdhmurk"},   {21, 240, "xasc00"},   {22, 242, "xwindow"}, {23, {}, ""},
      {24, 242, "xwindow"}, {25, 242, "str8800e"},  {26, 242, "xwindow"},  {27, 243, "xwindow"}, {99, 242, "xwindow"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("sheet {:#x}", c.sheet));
    desktop::Layers layers;
    // Face slot 0 holds face 0, slot 1 a face past the list.
    render_draw_list(one_batch(c.sheet), {.textures = &set, .faces = {0, 5, -1, -1}}, layers);
    if (!c.layer) {
      EXPECT_TRUE(layers.layers.empty());
      continue;
    }
    ASSERT_EQ(layers.batch_counts(), (std::vector<std::pair<std::int16_t, std::uint64_t>>{{*c.layer, 1}}));
    const auto& item = layers.layers.at(*c.layer).batches.at(0).at(0);
    const auto& batch = std::get<gs::GsBatch>(item);
    ASSERT_TRUE(batch.texture);
    EXPECT_EQ(std::get<gs::texref::Named>(*batch.texture).file, c.file);
  }
  // No textures at all: nothing is drawn.
  desktop::Layers layers;
  const TextureSet none;
  render_draw_list(one_batch(0), {.textures = &none}, layers);
  EXPECT_TRUE(layers.layers.empty());
}

TEST(FieldUiRender, TextBatchesDrawStripsOfTheirLaidOutText) {
  const desktop::KanjiFont font = desktop::testing::busy_font();
  const desktop::PlayerNames names{{'C', 'o', 'r', 'y', 'l'}, {'P', 'l'}};
  const Bytes sixteen{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  Bytes three_strips;
  for (int i = 0; i < 3; ++i) three_strips.insert(three_strips.end(), sixteen.begin(), sixteen.end());
  struct Case {
    const char* name;
    Bytes text;
    std::uint8_t strip;
    bool with_font;
    std::size_t picture_rows;  // 0: no picture
  } kCases[] = {
      {"a short text takes the one-strip picture", {'A', 'B', 'C'}, 0, true, 16},
      {"sixteen glyphs still fit one strip", sixteen, 0, true, 16},
      {"a longer text takes the eight-strip picture", three_strips, 2, true, 128},
      {"a name escape is laid out as the name", {'#', '0', ' ', '#', '1'}, 0, true, 16},
      {"without a font nothing is laid out", {'A'}, 0, false, 0},
      {"without a text the sprites keep their sheet", {}, 0, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    DrawEntry e{.kind = DrawKind::Text, .sheet = 5};
    e.text = c.text;
    e.records.push_back(SprRecord{.x = 40, .y = 100, .width = 128, .height = 16, .cell_w = 128, .cell_h = 16,
                                  .alpha = 128, .sheet = 5, .cell = c.strip});
    list.push_back(std::move(e));
    desktop::Layers layers;
    render_draw_list(list, {.font = c.with_font ? &font : nullptr, .names = &names}, layers);
    if (c.picture_rows == 0) {
      EXPECT_TRUE(layers.textures.empty());
      EXPECT_TRUE(layers.layers.empty());
      continue;
    }
    // The picture is the font's own measure of the expanded text, strips of 128 pixels.
    ASSERT_EQ(layers.textures.size(), 1u);
    const gs::GsFileTexture& picture = layers.textures[0];
    EXPECT_EQ(picture.width, 128);
    EXPECT_EQ(picture.height, c.picture_rows);
    std::vector<std::uint8_t> peer(c.picture_rows * 64, 0);
    font.measure(font.expand(c.text, names), 0, 128, peer);
    EXPECT_EQ(picture.data, peer);
    // The sprite samples its strip, counted from the picture's top (its last stored row).
    ASSERT_EQ(layers.batch_counts(), (std::vector<std::pair<std::int16_t, std::uint64_t>>{{242, 1}}));
    const auto& batch = std::get<gs::GsBatch>(layers.layers.at(242).batches.at(0).at(0));
    ASSERT_TRUE(batch.texture);
    EXPECT_EQ(std::get<gs::texref::Picture>(*batch.texture).id, 0);
    const float top = float(16 * c.picture_rows - 1 - 256u * c.strip) * 0.0625f;
    EXPECT_FLOAT_EQ(batch.vertices.at(0).v, top);
    EXPECT_FLOAT_EQ(batch.vertices.at(0).u, 0.0f);
    EXPECT_FLOAT_EQ(batch.vertices.at(1).u, 128.0f);
  }
}

TEST(FieldUiRender, ScreenRectanglesFadeTheScreen) {
  DrawList list;
  list.push_back({.kind = DrawKind::ScreenRect, .from = 0, .to = 0x80000000u, .step = -3, .steps = 10});
  desktop::Layers layers, peer;
  render_draw_list(list, {}, layers);
  peer.fade_screen(242, 0, 0x80000000u, 0, 10);
  EXPECT_EQ(layers.batch_counts(), peer.batch_counts());
}

// A field UI over the test archive's textures whose layers a test fills, drawn headless
// after one display pass.
struct HeadlessMenu {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  FieldUiFrame frame = FieldUiFrame::build(input);

  HeadlessMenu() {
    state->textures = loaded_set(*archive);
    state->fill_context(frame, pad, context, 0);
  }
  // None where the machine has no GS renderer.
  std::optional<desktop::testing::Picture> draw() {
    state->ctrl.batches.clear();
    fieldui_disp(*state, frame);
    state->draw = std::move(state->ctrl.batches);
    desktop::Layers layers;
    state->render(layers, desktop::PlayerNames{});
    return desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  }
};

TEST(FieldUiRender, AMenuFrameIsDrawnAtItsDesignPositions) {
  HeadlessMenu m;
  m.state->face_ids = {0, -1, -1, -1};
  MenuController& c = m.state->ctrl;
  c.window_state = 2;
  // A window cell in layer 0, a text in layer 5, a face in slot 0 of layer 9.
  SprList& window = c.layers.plain[0];
  window.pen.x = 100, window.pen.y = 96;
  window.pen.width = 14, window.pen.height = 16;
  window.push_sprite(0);
  SprList& text = c.layers.plain[5];
  // The kit's ASCII sheet holds letters in 14 x 16 cells, 18 a row: the text's cells are
  // drawn one to one, so a letter's first column lands one pixel in.
  text.pen.x = 200, text.pen.y = 192, text.pen.width = 14, text.pen.height = 16;
  text.pen.cell_w = 14, text.pen.cell_h = 16, text.pen.page = 18;
  const Bytes ab{'A', 'B'};
  text.push_text(ab);
  c.layers.texts[5] = ab;
  SprList& face = c.layers.faces[0];
  c.layers.face_shown[0] = 1;
  face.pen.x = 300, face.pen.y = 48, face.pen.width = 32, face.pen.height = 32;
  face.pen.cell_w = 8, face.pen.cell_h = 8;
  face.push_sprite(0);
  auto picture = m.draw();
  if (!picture) return;
  // The scaled viewport maps the design space's rows onto the frame's one to one.
  struct Spot {
    const char* what;
    std::uint32_t x, y;
    desktop::testing::Px rgba;
  } kSpots[] = {
      {"window cell", 107, 104, {200, 180, 40, 255}},
      {"the A's first column", 201, 200, {255, 255, 255, 255}},
      {"the B's first column", 215, 200, {255, 255, 255, 255}},
      {"between the letters", 211, 200, {0, 0, 0, 255}},
      {"face", 316, 64, {200, 180, 40, 255}},
      {"below the window cell", 107, 114, {0, 0, 0, 255}},
      {"nothing", 50, 300, {0, 0, 0, 255}},
  };
  for (const Spot& s : kSpots) {
    SCOPED_TRACE(s.what);
    const auto got = picture->at(s.x, s.y);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], s.rgba[ch], 2) << fmt::format("channel {}", ch);
  }
  desktop::testing::keep_if_failed(*picture, "fieldui_menu_frame");
}


TEST(FieldUiRender, ListRowsAreStripsOfTheLaidOutTextAtTheirRows) {
  HeadlessMenu m;
  // The letters A to T are solid cells of palette entry 1, white; everything else is empty.
  for (char ch = 'A'; ch <= 'T'; ++ch)
    desktop::testing::fill_small(m.state->font, std::uint32_t(ch - 32), 0, 15, {0x11, 0x11, 0x11, 0x11});
  m.state->font.palette = {0, 0x80FFFFFFu};
  MenuController& c = m.state->ctrl;
  // Two rows: the text's second strip (four glyphs) at y 192, its first (sixteen) at 232.
  testing::push_strips(c.layers.plain[5], 200, {{192, 1}, {232, 0}});
  const std::string text = "ABCDEFGHIJKLMNOPQRST";
  c.layers.texts[5].assign(text.begin(), text.end());
  auto picture = m.draw();
  if (!picture) return;
  struct Spot {
    const char* what;
    std::uint32_t x, y;
    bool lit;
  } kSpots[] = {
      {"the second row's first glyph", 203, 200, true},
      {"the second row's fourth glyph", 200 + 3 * 8 + 4, 200, true},
      {"past the second row's four glyphs", 200 + 4 * 8 + 4, 200, false},
      {"the first row's seventh glyph", 251, 240, true},
      {"between the rows", 203, 220, false},
      {"past the strip", 340, 240, false},
  };
  for (const Spot& s : kSpots) {
    SCOPED_TRACE(s.what);
    const auto got = picture->at(s.x, s.y);
    for (int ch = 0; ch < 3; ++ch) {
      if (s.lit) EXPECT_GT(got[ch], 200) << fmt::format("channel {}", ch);
      else EXPECT_LT(got[ch], 10) << fmt::format("channel {}", ch);
    }
  }
  desktop::testing::keep_if_failed(*picture, "fieldui_list_rows");
}

}  // namespace render_draw_test
}  // namespace tovel::fieldui
