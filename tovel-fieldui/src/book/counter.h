#pragma once
// The rule every counter of a page follows: its two cells, the stop at the volume's
// limit, the shown value the reward checks read and the help line of the selected row.
#include <cstddef>
#include <cstdint>

#include "tovel/fieldui/book/mod.h"

namespace tovel::fieldui::book {

struct CounterDraw {
  std::int32_t row = 0;
  std::size_t label_cell = 0, value_cell = 0;
  Bytes label, value_text;
  std::int32_t x = 0, y = 0, value_x = 0;
  std::int32_t value = 0;        // what the row holds when it has not stopped
  std::int32_t limit_value = 0;  // what the limit is tested against
  const BookMsg* help = nullptr;
  std::size_t help_line = 3;
  Bytes help_text;
};
void draw_counter(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const CounterDraw& d);
// A cell's position and its colour from the sprite colour table.
void set_cell(BookContent& content, const FieldUiState& state, std::size_t cell, std::int32_t x, std::int32_t y,
              std::size_t colour);

}  // namespace tovel::fieldui::book
