#pragma once
// The entry texts of a list window: each row's name written in a fixed number of display
// cells, side by side, as the renderer lays them out into the row strips.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tovel::desktop {
struct SaveContext;
}

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;
struct FieldUiState;

// Writes exactly `cells` display cells of the text (up to its end or its first NUL):
// colour escapes cost nothing, a glyph escape or a known symbol one cell, any other
// double-byte code becomes "_"; blanks fill what is left and a longer text is cut.
void append_menu_text(Bytes& buffer, std::span<const std::uint8_t> text, std::int32_t cells);
// Field n of a text laid out in 16-column fields, without its trailing blanks; empty past
// the text's end.
std::span<const std::uint8_t> menu_text_field(std::span<const std::uint8_t> text, std::size_t n);
// The pieces one after the other, as a message is joined from names and escapes.
Bytes joined_text(std::initializer_list<std::span<const std::uint8_t>> parts);
// The current list's rows (up to its rows shown), each its child list's name in 16 cells;
// a child past the lists shows 16 blanks.
Bytes current_menu_texts(const FieldUiState& state);
// The own box shows the first two pieces of the index-th drain evolution text with the
// save's names; an index past the list shows two empty lines.
void open_indexed_message(FieldUiState& state, const desktop::SaveContext& context, std::int32_t index);

}  // namespace tovel::fieldui
