/*
 * Hands out the regular and semibold fonts linked into the program as byte spans, each measured
 * from its start symbol to its end symbol, and registers both with a font book.
 */
#include "tovel/ui/fonts.h"

extern "C" {
extern const std::uint8_t tovel_ui_font_regular[];
extern const std::uint8_t tovel_ui_font_regular_end[];
extern const std::uint8_t tovel_ui_font_semibold[];
extern const std::uint8_t tovel_ui_font_semibold_end[];
}

namespace tovel::ui {

std::span<const std::uint8_t> font_regular() {
  return {tovel_ui_font_regular, static_cast<std::size_t>(tovel_ui_font_regular_end - tovel_ui_font_regular)};
}

std::span<const std::uint8_t> font_semibold() {
  return {tovel_ui_font_semibold, static_cast<std::size_t>(tovel_ui_font_semibold_end - tovel_ui_font_semibold)};
}

std::expected<void, std::string> add_embedded_fonts(FontBook& book) {
  // A failure here returns before the semibold is tried; a failure there leaves the regular font
  // added.
  if (auto r = book.add(font_regular(), FontWeight::Regular); !r) return r;
  return book.add(font_semibold(), FontWeight::SemiBold);
}

}  // namespace tovel::ui
