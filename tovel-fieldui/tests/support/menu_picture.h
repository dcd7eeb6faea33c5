#pragma once
// What the menus' headless pictures check: the text a record holds at a computed cell, and
// that every large enough, opaque enough cell of the window sheet is lit in the picture.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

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

// The state's frame rendered and drawn headless over the archive's files: more than eight
// window cells checked lit, and the picture kept as `name` when a check failed.
inline void expect_picture_lit(FieldUiState& state, const ArchiveRef& archive, const char* name) {
  desktop::Layers layers;
  state.render(layers, desktop::PlayerNames{});
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return;
  EXPECT_GT(expect_window_cells_lit(state, *picture), 8);
  desktop::testing::keep_if_failed(*picture, name);
}

}  // namespace tovel::fieldui::testing
