#include "tovel/ui/text.h"

#include <cstdint>

namespace tovel::ui {
namespace {

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a stray byte,
// so broken text still advances).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_length(static_cast<unsigned char>(text[i]))) ++n;
  return n;
}

}  // namespace

float FixedAdvanceMeasure::width(std::string_view text, float size, FontWeight) const {
  return static_cast<float>(count_chars(text)) * size * advance_;
}

std::vector<TextLine> wrap_text(const TextMeasure& m, std::string_view text, float size, FontWeight weight,
                                float max_width) {
  // Widths add up (the faces are set without kerning), so each word is measured once.
  std::vector<TextLine> lines;
  float space = m.width(" ", size, weight);
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    TextLine line;
    bool any = false;
    std::size_t i = 0;
    while (i <= para.size()) {
      std::size_t sp = para.find(' ', i);
      if (sp == std::string_view::npos) sp = para.size();
      std::string_view word = para.substr(i, sp - i);
      float ww = m.width(word, size, weight);
      if (any && line.width + space + ww > max_width) {
        lines.push_back(std::move(line));
        line = {std::string(word), ww};
      } else {
        if (any) {
          line.text.push_back(' ');
          line.width += space;
        }
        line.text.append(word);
        line.width += ww;
      }
      any = true;
      i = sp + 1;
    }
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

TextLine ellipsize(const TextMeasure& m, std::string_view text, float size, FontWeight weight, float max_width) {
  float full = m.width(text, size, weight);
  if (full <= max_width) return {std::string(text), full};
  static constexpr std::string_view kDots = "\xE2\x80\xA6";
  float dots = m.width(kDots, size, weight);
  if (dots > max_width) return {"", 0};
  // Character boundaries, then the longest prefix that fits beside the dots.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < text.size(); i += utf8_length(static_cast<unsigned char>(text[i]))) cuts.push_back(i);
  std::size_t lo = 0, hi = cuts.size();  // prefix of cuts[k] bytes fits for k < answer
  while (lo + 1 < hi) {
    std::size_t mid = (lo + hi) / 2;
    std::string candidate = std::string(text.substr(0, cuts[mid])) + std::string(kDots);
    if (m.width(candidate, size, weight) <= max_width) lo = mid; else hi = mid;
  }
  std::string prefix(text.substr(0, cuts.empty() ? 0 : cuts[lo]));
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  std::string out = prefix + std::string(kDots);
  return {out, m.width(out, size, weight)};
}

}  // namespace tovel::ui
