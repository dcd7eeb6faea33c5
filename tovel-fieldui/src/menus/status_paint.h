#pragma once
// The pens and frame pieces the Status page, the detail page and the equipment menu share:
// the title bar, the dividers between their panels, the cell highlight and the label
// fields of the status texts.
#include <cstdint>
#include <span>

#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {
struct FieldUiState;
}  // namespace tovel::fieldui

namespace tovel::fieldui::status_paint {

inline constexpr std::size_t kTitleLayer = 18, kStripLayer = 6, kIconLayer = 4, kCountLayer = 16, kListText = 5;
inline constexpr std::size_t kPlain = 7, kHeader = 17, kGained = 20, kLost = 23, kFull = 22;
inline constexpr std::int32_t kCells = 16;

void cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t u, std::int32_t v, std::int32_t page);
const Bytes& text_at(const TextList& list, std::int32_t n);
Bytes sixteen(std::span<const std::uint8_t> text);
void line(SprList& l, float x, float y, std::span<const std::uint8_t> text);
// Line n of a status text: its n-th field of 16 columns without the trailing blanks.
std::span<const std::uint8_t> label_line(const TextList& labels, std::int32_t entry, std::int32_t n);

// The text strips' pen with status text `entry` drawn at (x, y) as a header.
SprList& header_strip(FieldUiState& state, float x, float y, std::int32_t entry);
// The title pen in the plain colour and the window alpha.
SprList& title_pen(FieldUiState& state);
// A framed title bar from (x, y) with `middle` rows inside, 29 cells wide.
void title_bar(SprList& title, float x, float y, std::int32_t middle);
// A divider down from (x, top), its stretched middle `length` pixels long.
void vertical_divider(SprList& title, float x, float top, float length);
// A divider across from (x, y), its stretched middle n cells long.
void horizontal_divider(SprList& title, float x, float y, std::int32_t n);

// Where a cell's highlight goes and how many cells wide it is.
struct CellBox {
  float x = 0, y = 0;
  std::int32_t width = 0;
};
// The Status page's cells, which the equipment menu's value cells share.
CellBox status_cell_box(GridCell cell);
CellBox detail_cell_box(GridCell cell);
// The one highlight of the page, moved when the key changes.
void cell_highlight(FieldUiState& state, const FieldUiFrame& frame, CellBox box, std::int32_t key);

}  // namespace tovel::fieldui::status_paint
