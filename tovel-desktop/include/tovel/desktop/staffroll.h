#pragma once
// The desktop's staff roll: page after page a grid of 19 rows fills with random
// characters, the credit lines come out of it column by column while the page zooms in,
// the characters around them fade, the lines stand, and the page shrinks and fades before
// the next; a page without credits shows its picture alone. The roll takes no input: it
// is stepped once a frame and reports, as events, what that frame draws.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/save_context.h"

namespace tovel::desktop {

inline constexpr std::size_t kStaffRows = 19, kStaffColumns = 44, kStaffCells = 45;
inline constexpr std::int16_t kStaffRollLayer = 200;

struct RollEvent {
  enum Kind : std::uint8_t { Zoom = 0, PageStart = 1, PictureName = 2, Text = 3, PictureQuad = 4 };
  Kind kind = Zoom;
  float x = 0, y = 0;  // the zoom, or the position relative to the screen centre
  std::vector<std::uint8_t> text;  // a text's bytes, or the picture's name
  float alpha = 0;
  std::uint8_t selector = 0;  // 0 the text's colour, 1 its shadow's
  std::int32_t row = 0;
  float width = 0, height = 0;
  std::int32_t tex_width = 0, tex_height = 0;
};

struct StaffCreditLine {
  std::array<std::uint8_t, kStaffCells> text{};  // NUL-padded, at most 44 bytes
  std::int32_t column = 0, length = 0;
  float x = 0, y = 0;
};

struct StaffRow {
  float x = -262, y = 0;
  float alpha = 1.0f, second_alpha = 0;
  std::vector<StaffCreditLine> credits;
  std::array<std::uint8_t, kStaffCells> shown{}, placed{}, target{};
  // One flag past the last column takes the pick of a row with no column left.
  std::array<std::uint8_t, kStaffCells> mask{};

  bool revealed() const;
  void reveal(std::int32_t count, std::uint64_t& lcg);
};

class StaffRollPlayer {
 public:
  std::array<StaffRow, kStaffRows> rows;
  StaffRoll table;
  PlayerNames names;
  std::vector<RollEvent> events;
  Mt19937 rng;
  std::uint64_t lcg = 0;
  std::int32_t phase = 3, counter = 0, last_reveal = 0, sub_phase = 0;
  std::int32_t page = 0, page_count = 0;
  float zoom_x = 1.0f, zoom_y = 1.0f;
  float text_alpha = 0, second_alpha = 0;
  std::int32_t interval = 0, reveal_count = 1;
  std::vector<std::uint8_t> picture;
  bool finished = false;

  // The roll over the table's pages, drawing from a copy of the generator and an LCG
  // seeded with the frame counter; it starts on page 0.
  StaffRollPlayer(const StaffRoll& table, std::int32_t frame_counter, const Mt19937& rng, PlayerNames names);

  void load_page(std::int32_t n);
  void step();
  // The frame's texts and, when the caller has loaded the page's picture, its quads.
  void draw(Layers& layers, const KanjiFont& font, const ClutTexture* page_picture) const;

 private:
  void step_reveal();
  void step_fade();
  void step_hold();
  void step_picture();
  void emit_row(std::size_t r, bool with_random);
  // The row's credits, or their shadows.
  void emit_credit_lines(std::size_t r, bool shadow);
  void push_quad(float alpha, float y, float height, std::int32_t tex_height);
  void push_zoom(RollEvent::Kind kind = RollEvent::Zoom);
  std::uint8_t random_character();
  void place_credit(const StaffCredit& credit);
};

}  // namespace tovel::desktop
