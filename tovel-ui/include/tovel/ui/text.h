#pragma once
// Text measurement and line breaking. Layout asks a `TextMeasure` for widths, so it runs
// without a display; the window measures with its fonts, tests with a fixed-advance fake.
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ui/style.h"

namespace tovel::ui {

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Advance width of one line of UTF-8 text at a pixel size and weight.
  virtual float width(std::string_view text, float size, FontWeight weight) const = 0;
  // Distance between two baselines of wrapped lines.
  virtual float line_height(float size) const { return size * 1.25f; }
};

// Every character as wide as `advance` times the size (0.5 by default): a fake whose
// widths a test can work out by hand.
class FixedAdvanceMeasure final : public TextMeasure {
 public:
  explicit FixedAdvanceMeasure(float advance = 0.5f) : advance_(advance) {}
  float width(std::string_view text, float size, FontWeight weight) const override;

 private:
  float advance_;
};

struct TextLine {
  std::string text;
  float width = 0;
};

// Greedy breaking at spaces into lines no wider than `max_width` (a word longer than the
// width gets a line of its own); line feeds always break.
std::vector<TextLine> wrap_text(const TextMeasure& m, std::string_view text, float size, FontWeight weight,
                                float max_width);

// The text cut at a character boundary and ended with "…" so that it fits `max_width`;
// the text itself when it already fits, and "…" alone (or nothing) when hardly anything does.
TextLine ellipsize(const TextMeasure& m, std::string_view text, float size, FontWeight weight, float max_width);

}  // namespace tovel::ui
