// The Flag Race's own pictures: the list of the town's three Moggles with their names,
// the headings and each one's stars, and after a race with a place the town's rankings.
#include "tovel/fieldui/menus/flag_race.h"

#include "tovel/data/sjis.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

// The list's frame and highlight, the names and headings, and the stars.
constexpr std::size_t kWindowLayer = 0, kNamesLayer = 6, kStarsLayer = 5;
constexpr std::size_t kColour = 7;
constexpr std::int32_t kNameCells = 16;

void cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
}

void tint(SprList& list, const FieldUiState& state) {
  if (kColour < state.font.colours.size()) list.set_sprite(state.font.colours, kColour);
}

const Bytes& person_name(const FieldUiState& state, std::int32_t row) {
  static const Bytes none;
  const TextList& names = state.personal.person_names;
  return row >= 0 && std::size_t(row) < names.size() ? names[std::size_t(row)] : none;
}

// Where a rating's star cell sits in its column: 3 stars from 21, one or two from 28,
// none from 24.
float star_offset(std::int16_t v) { return v == 3 ? 21.0f : (v == 1 || v == 2) ? 28.0f : 24.0f; }

void moggle_list_draw(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const FlagRaceTexts& t = state.personal.flag_race;
  const std::int32_t w = list.width, r = list.rows_shown;
  const float x = float(-7 * (w + 2));
  const std::int16_t alpha = c.levels.window;
  // 1. The window.
  SprList& window = c.layers.plain[kWindowLayer];
  tint(window, state);
  window.pen.alpha = alpha;
  window.pen.x = 256 + x, window.pen.y = 144;
  if (r >= 0) draw_window(window, w, r + 1);
  // 2, 4. The names and the headings, a row of label text 0 each.
  const std::int32_t town = frame.world.town_index;
  const bool listed = town >= 1 && std::size_t(town) <= t.moggles.size();
  Bytes labels;
  for (std::size_t m = 0; m < 3; ++m)
    append_menu_text(labels, listed ? person_name(state, t.moggles[std::size_t(town - 1)][m].row) : Bytes{}, kNameCells);
  if (!t.specs.empty()) labels.insert(labels.end(), t.specs.front().begin(), t.specs.front().end());
  c.layers.texts[kNamesLayer] = std::move(labels);
  SprList& names = c.layers.plain[kNamesLayer];
  cells(names.pen, 128, 16, 1);
  tint(names, state);
  names.pen.alpha = alpha;
  static constexpr std::array<std::array<float, 2>, 6> kRows{
      {{284, 180}, {284, 200}, {284, 220}, {406, 160}, {460, 160}, {556, 160}}};
  for (std::size_t k = 0; k < kRows.size(); ++k) {
    names.pen.x = x + kRows[k][0], names.pen.y = kRows[k][1];
    names.push_sprite(std::uint8_t(k));
  }
  // 3. The stars, cells of label text 1.
  c.layers.texts[kStarsLayer] = t.stars.empty() ? Bytes{} : t.stars.front();
  SprList& stars = c.layers.plain[kStarsLayer];
  cells(stars.pen, 24, 20, 8);
  tint(stars, state);
  stars.pen.alpha = alpha;
  if (listed) {
    const auto& row = t.moggles[std::size_t(town - 1)];
    for (std::size_t m = 0; m < 3; ++m)
      for (std::size_t k = 0; k < 3; ++k) {
        const std::int16_t v = row[m].stars[k];
        stars.pen.x = x + 396 + 76 * float(k) + star_offset(v), stars.pen.y = float(178 + 20 * m);
        stars.push_sprite(std::uint8_t(std::clamp<std::int16_t>(v, 0, 254)));
      }
  }
  // 5. The cursor row's highlight.
  if (state.font.colours.size() > kColour)
    c.glow.draw(window, state.font.colours, w - 2, list.cursor_row, alpha, CursorGlow::kTrail | CursorGlow::kBars,
                x + 270, float(180 + 20 * list.cursor_row), frame.cursor_mode);
}

}  // namespace

void flag_race_draw(FieldUiState& state, FieldUiFrame& frame) {
  switch (state.ctrl.levels.menu_shown) {
    case 1: return moggle_list_draw(state, frame);
    case 2: return rankings_draw(state, frame);
    default: return;
  }
}

}  // namespace tovel::fieldui
