#pragma once
// The toolkit's text system: TrueType faces by weight, measured exactly as they are
// drawn; and the two faces the launcher's text is set in, carried inside the program as
// read-only bytes (Fira Sans Regular, then SemiBold).
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "tovel/ui/text.h"

namespace tovel::ui {

std::span<const std::uint8_t> font_regular();
std::span<const std::uint8_t> font_semibold();

class FontBook final : public TextMeasure {
 public:
  FontBook();
  ~FontBook() override;
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // Registers a face for a weight. The bytes are borrowed, not copied: they must live as
  // long as the book (the embedded fonts do). Fails with a sentence when the bytes are
  // not a TrueType font.
  std::expected<void, std::string> add(std::span<const std::uint8_t> ttf, FontWeight weight);
  bool has(FontWeight weight) const;

  // Sizes are em sizes in px, as a style's text size gives them. A weight without a face
  // is measured with the other one.
  float width(std::string_view text, float size, FontWeight weight) const override;
  float line_height(float size) const override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Registers the embedded faces, Regular then SemiBold, borrowing their bytes; the
// book's error sentence when one is refused.
std::expected<void, std::string> add_embedded_fonts(FontBook& book);

}  // namespace tovel::ui
