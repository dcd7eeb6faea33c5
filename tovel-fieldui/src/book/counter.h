#pragma once
// The rule every counter of a page follows: its two cells, the stop at the volume's
// limit, the shown value the reward checks read and the help line of the selected row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The colours the pages draw in: plain text, a stopped counter, an entry not known yet,
// a party character not met, the partner's tag and the detail heading.
inline constexpr std::size_t kPlainColour = 7, kStoppedColour = 18, kUnknownColour = 16, kUnmetColour = 0,
                             kTagColour = 2, kHeadingColour = 17;

// A page's window: its x, the content's x one cell in from the frame's edge, its y and
// width in cells.
struct PageGeometry {
  std::int32_t x0 = 0, cx = 0, y = 0, width = 0;
};
PageGeometry page_geometry(const FieldUiState& state, std::uint32_t book);

Bytes ascii(std::string_view text);
Bytes encode_opt(std::optional<std::string_view> text);
void append(Bytes& to, std::span<const std::uint8_t> bytes);
// Texts joined in order.
Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts);
// A cell's position and colour, then its text.
void put_cell(OpenBook& open, const FieldUiState& state, DrawList& items, std::size_t cell, std::int32_t x,
              std::int32_t y, std::size_t colour, Bytes text, std::uint8_t flag);
// The frame's blink counter and cursor mode drive the list pointer of the top layer.
void draw_page_pointer(BookContent& content, const FieldUiFrame& frame, float x, float y, std::int32_t kind);
// A rule of the book's sprite page: its left end, the stretched middle `middle` wide, and
// its right end.
void draw_rule(SprList& layer, std::int32_t x, std::int32_t y, std::int32_t middle);
// The help in the own box in a mode with its name line; an open box that holds the same
// is left alone, since telling it again would restart its reveal every frame.
void tell_help(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t mode,
               std::array<std::optional<Bytes>, 4> lines);
// The count-stop help of the volume: `counter_stop_help` with the volume's stop text.
void show_stop_help(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame);
// Counter `row` of the open book capped at the volume's limit, counter stopped set or
// cleared and the shown value stored; answers the shown value.
// The name of an item row of a category of the item records; a category or row past
// them has no name.
Bytes item_word_name(const FieldUiState& state, std::int32_t category, std::int32_t row);
std::int32_t cap_counter(BookContent& content, const BookCtx& ctx, std::int32_t row, std::int32_t value);

}  // namespace tovel::fieldui::book
