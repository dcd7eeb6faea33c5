// Row names in fixed cells. The walk never reads past the text: an escape or a lead byte
// at its very end is taken alone, so no NUL lands inside the joined rows.
#include "tovel/fieldui/menu_texts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr std::int32_t kRowCells = 16;

// The symbols the glyph font draws, as the escapes that name them.
constexpr std::array<std::pair<std::uint16_t, char>, 10> kSymbols{{
    {0x83A2, '0'}, {0x83A9, '1'}, {0x83B0, '2'}, {0x83B6, '3'}, {0x83A6, '4'},
    {0x819B, '5'}, {0x81A2, '6'}, {0x81A0, '7'}, {0x817E, '8'}, {0x8165, 'D'},
}};

}  // namespace

std::span<const std::uint8_t> menu_text_field(std::span<const std::uint8_t> text, std::size_t n) {
  constexpr std::size_t kField = 16;
  const std::size_t from = n * kField;
  if (from >= text.size()) return {};
  std::size_t end = std::min(from + kField, text.size());
  while (end > from && text[end - 1] == ' ') --end;
  return text.subspan(from, end - from);
}

void append_menu_text(Bytes& buffer, std::span<const std::uint8_t> text, std::int32_t cells) {
  const auto nul = std::find(text.begin(), text.end(), std::uint8_t{0});
  const std::size_t n = static_cast<std::size_t>(nul - text.begin());
  std::size_t at = 0;
  for (std::int32_t written = 0; written < cells;) {
    if (at >= n) {
      buffer.push_back(' ');
      ++written;
      continue;
    }
    const std::uint8_t c = text[at];
    const bool has_next = at + 1 < n;
    const std::uint8_t next = has_next ? text[at + 1] : 0;
    if (c == '%') {
      // A glyph escape; a lone one at the end shows as a blank.
      if (has_next) {
        buffer.insert(buffer.end(), {c, next});
      } else {
        buffer.push_back(' ');
      }
      at += 2, ++written;
    } else if (c == '#') {
      // The name escapes draw nothing in a row; a colour escape is kept and costs nothing.
      if (has_next && next != '0' && next != '1') buffer.insert(buffer.end(), {c, next});
      at += 2;
    } else if (c >= 0x20 && c <= 0x7F) {
      buffer.push_back(c);
      ++at, ++written;
    } else {
      const std::uint16_t code = static_cast<std::uint16_t>(c << 8 | next);
      const auto symbol = std::find_if(kSymbols.begin(), kSymbols.end(), [code](const auto& s) { return s.first == code; });
      if (symbol != kSymbols.end()) {
        buffer.insert(buffer.end(), {std::uint8_t('%'), std::uint8_t(symbol->second)});
        at += 2;
      } else {
        buffer.push_back('_');
        ++at;
      }
      ++written;
    }
  }
}

Bytes current_menu_texts(const FieldUiState& state) {
  const MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  Bytes out;
  const std::size_t rows = std::min<std::size_t>(list.items.size(), std::size_t(std::max<std::int16_t>(list.rows_shown, 0)));
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t child = std::size_t(std::max<std::int16_t>(list.items[i], 0));
    if (child < c.lists.size())
      append_menu_text(out, c.lists[child].name, kRowCells);
    else
      append_menu_text(out, {}, kRowCells);
  }
  return out;
}

void open_indexed_message(FieldUiState& state, const desktop::SaveContext& context, std::int32_t index) {
  static const Bytes kEmpty;
  const std::vector<TextList>& texts = state.personal.drain_evolution;
  const TextList* pieces = index >= 0 && std::size_t(index) < texts.size() ? &texts[std::size_t(index)] : nullptr;
  const auto piece = [pieces](std::size_t i) -> const Bytes& {
    return pieces && i < pieces->size() ? (*pieces)[i] : kEmpty;
  };
  state.ctrl.box.say({desktop::TextBytes(piece(0)), desktop::TextBytes(piece(1)), std::nullopt, std::nullopt},
                     desktop::PlayerNames::from_save(context));
}

Bytes joined_text(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace tovel::fieldui
