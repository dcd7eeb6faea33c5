#pragma once
// What the menus' headless pictures check: the text a record holds at a computed cell, that
// every large enough, opaque enough cell of the window sheet is lit in the picture, that
// each text's box holds letters (pixels off the box's own ground, neither none nor all),
// and that the highlight's and the scroll bar's boxes show their sheet cells' colours.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fieldui_fixture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

inline bool lit(const desktop::testing::Px& p) { return p[0] + p[1] + p[2] > 60; }

// The first text record at (x, y) among the frame's draw entries.
inline const SprRecord* drawn_text_at(const FieldUiState& state, float x, float y) {
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records)
      if (r.text && r.x == x && r.y == y) return &r;
  return nullptr;
}

inline std::string record_text(const SprRecord* r) {
  return r && r->text ? std::string(r->text->begin(), r->text->end()) : "?";
}

// A record's box in frame pixels (the design space maps onto the frame one to one), cut
// to the screen; a text record's box spans its characters.
struct PixelBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t area() const { return (x1 - x0) * (y1 - y0); }
};
inline PixelBox box_of(const SprRecord& r) {
  const float n = r.text ? float(r.text->size()) : 1.0f;
  const auto cut = [](float v, float limit) { return std::uint32_t(std::clamp(v, 0.0f, limit)); };
  return {cut(r.x, 512), cut(r.y, 448), cut(r.x + r.width * n, 512), cut(r.y + r.height, 448)};
}

// The pixels of the box off its most common colour: the ink of a text over its ground.
inline int ink_pixels(const desktop::testing::Picture& picture, const PixelBox& b) {
  std::map<desktop::testing::Px, int> seen;
  for (std::uint32_t y = b.y0; y < b.y1; ++y)
    for (std::uint32_t x = b.x0; x < b.x1; ++x) ++seen[picture.at(x, y)];
  if (seen.empty()) return 0;
  const auto ground = std::ranges::max_element(seen, {}, [](const auto& e) { return e.second; })->first;
  int ink = 0;
  for (std::uint32_t y = b.y0; y < b.y1; ++y)
    for (std::uint32_t x = b.x0; x < b.x1; ++x) {
      const auto p = picture.at(x, y);
      ink += std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 48 ? 1 : 0;
    }
  return ink;
}

// The pixels of the box moved from the window's body colour toward the colour, by 30 or
// more in each channel where the two differ by more than 100: a bar drawn faintly over the
// body counts, the body and white letters do not.
inline int tinted_pixels(const desktop::testing::Picture& picture, const PixelBox& b,
                         const std::array<std::uint8_t, 3>& colour) {
  int n = 0;
  for (std::uint32_t y = b.y0; y < b.y1; ++y)
    for (std::uint32_t x = b.x0; x < b.x1; ++x) {
      const auto p = picture.at(x, y);
      bool moved = true;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const int body = kWindowColour[ch], toward = colour[ch] - body;
        if (std::abs(toward) > 100) moved = moved && (p[ch] - body) * (toward > 0 ? 1 : -1) >= 30;
      }
      n += moved ? 1 : 0;
    }
  return n;
}

// Each box holds a text: some ink, and not a box filled with one colour over another.
inline void expect_text_in(const desktop::testing::Picture& picture, const PixelBox& b, const std::string& what) {
  SCOPED_TRACE(fmt::format("{} at ({}, {}) to ({}, {})", what, b.x0, b.y0, b.x1, b.y1));
  const int ink = ink_pixels(picture, b);
  EXPECT_GE(ink, 6) << "no letters";
  EXPECT_LT(ink, int(b.area() * 7 / 10)) << "a filled box, not letters";
}

// The window sheet's records of a grid (cell size and origin in texels).
inline std::vector<SprRecord> grid_records(const FieldUiState& state, std::int32_t cell_w, std::int32_t cell_h,
                                           std::int32_t u, std::int32_t v) {
  std::vector<SprRecord> out;
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records)
      if (!r.text && (r.sheet & 0xFF) == 0 && r.cell_w == cell_w && r.cell_h == cell_h && r.cell_u == u * 16 &&
          r.cell_v == v * 16 && r.width >= 4 && r.height >= 4)
        out.push_back(r);
  return out;
}

// The highlight's bar (16 x 20 cells at (96, 96)) and the scroll bar (8 x 16 cells at
// (210, 0)): at least `bars` of each record, and most of each record's box in its colour.
inline void expect_highlight_and_scroll_bar(const FieldUiState& state, const desktop::testing::Picture& picture,
                                            std::size_t highlights, std::size_t bars) {
  struct Part {
    const char* what;
    std::vector<SprRecord> records;
    std::array<std::uint8_t, 3> colour;
    std::size_t at_least;
  } parts[] = {{"highlight", grid_records(state, 16, 20, 96, 96), kHighlightColour, highlights},
               {"scroll bar", grid_records(state, 8, 16, 210, 0), kScrollBarColour, bars}};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.what);
    EXPECT_GE(p.records.size(), p.at_least);
    for (const SprRecord& r : p.records) {
      const PixelBox b = box_of(r);
      if (b.area() == 0 || r.alpha < 32) continue;
      SCOPED_TRACE(fmt::format("cell {} at ({}, {}) {} x {}", r.cell, r.x, r.y, r.width, r.height));
      EXPECT_GE(tinted_pixels(picture, b, p.colour) * 2, int(b.area())) << "not in its colour";
    }
  }
}

// Each window-sheet cell at least 6 x 6, mostly opaque and inside the screen,
// checked at its centre; answers how many were checked.
inline int expect_window_cells_lit(const FieldUiState& state, const desktop::testing::Picture& picture) {
  int checked = 0;
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records) {
      if (r.text || (r.sheet & 0xFF) != 0) continue;
      if (r.width < 6 || r.height < 6 || r.alpha < 64 || r.x < 2 || r.y < 2 || r.x + r.width > 510 ||
          r.y + r.height > 446)
        continue;
      SCOPED_TRACE(fmt::format("cell {} at ({}, {})", r.cell, r.x, r.y));
      EXPECT_TRUE(lit(picture.at(std::uint32_t(r.x + r.width / 2), std::uint32_t(r.y + r.height / 2))));
      ++checked;
    }
  return checked;
}

// The boxes of the frame's texts that hold a letter: each strip of a laid-out text (strip
// n shows the text's n-th line of sixteen) and each ASCII-sheet text on the kit sheet's
// grid (14 x 16 cells, 18 a row), named by its text.
struct TextBox {
  std::string text;
  PixelBox box;
};
inline std::vector<TextBox> text_boxes(const FieldUiState& state) {
  const auto has_letter = [](auto first, auto last) { return std::any_of(first, last, [](auto c) { return c > 32; }); };
  std::vector<TextBox> out;
  for (const DrawEntry& e : state.draw)
    for (const SprRecord& r : e.records) {
      std::string shown;
      if (r.text) {
        if (r.cell_w != 14 || r.cell_h != 16 || r.page != 18 || r.cell_u != 0 || r.cell_v != 0) continue;
        shown.assign(r.text->begin(), r.text->end());
      } else if (!e.text.empty() && r.width >= 8 && r.height >= 8) {
        const std::size_t from = std::min(e.text.size(), std::size_t(r.cell) * 16);
        shown.assign(e.text.begin() + std::ptrdiff_t(from), e.text.begin() + std::ptrdiff_t(std::min(e.text.size(), from + 16)));
      }
      if (r.alpha < 64 || !has_letter(shown.begin(), shown.end())) continue;
      const PixelBox b = box_of(r);
      if (b.area() > 0) out.push_back({shown, b});
    }
  return out;
}

// Every text box holds letters; answers how many were checked.
inline int expect_texts_drawn(const FieldUiState& state, const desktop::testing::Picture& picture) {
  int checked = 0;
  for (const TextBox& t : text_boxes(state)) {
    expect_text_in(picture, t.box, fmt::format("the text \"{}\"", t.text));
    ++checked;
  }
  return checked;
}

// The state's frame rendered and drawn headless over the archive's files: more than eight
// window cells checked lit, at least `texts` texts holding letters, and the picture kept
// as `name` when a check failed (and in TOVEL_PICTURES when that is set).
inline std::optional<desktop::testing::Picture> expect_picture_lit(FieldUiState& state, const ArchiveRef& archive,
                                                                   const char* name, int texts = 1) {
  desktop::Layers layers;
  state.render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return std::nullopt;
  EXPECT_GT(expect_window_cells_lit(state, *picture), 8);
  EXPECT_GE(expect_texts_drawn(state, *picture), texts);
  desktop::testing::keep_if_failed(*picture, name);
  return picture;
}

}  // namespace tovel::fieldui::testing
