#pragma once
// The elements of a game text as the renderer, the layout and the measurement walk it:
// one rule, so the quads always sample the glyphs the picture holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovel::desktop::kanji_text {

// The glyph cell of a size: width, height, glyphs to a band of the picture.
struct Cell {
  std::int32_t width, height, per_band;
};
inline constexpr Cell kSmall{8, 16, 16}, kLarge{12, 20, 10};
inline bool is_large(std::uint8_t size_class) { return size_class >= 2; }
inline bool is_proportional(std::uint8_t size_class) { return (size_class & ~2u) == 0; }
inline const Cell& cell_of(std::uint8_t size_class) { return is_large(size_class) ? kLarge : kSmall; }

inline constexpr std::uint32_t kUnderscore = 63;

// The glyph of a "%" escape's letter: digits 95 to 104, capitals 105 to 130, '#' and '%'
// their own glyphs; none for any other byte.
inline std::optional<std::uint32_t> escape_glyph(std::uint8_t b) {
  if (b >= '0' && b <= '9') return 95u + (b - '0');
  if (b >= 'A' && b <= 'Z') return 105u + (b - 'A');
  if (b == '#') return 3u;
  if (b == '%') return 5u;
  return std::nullopt;
}

// The escape letter of the ten Shift-JIS symbols the font draws.
inline std::optional<std::uint8_t> symbol_letter(std::uint8_t lead, std::uint8_t trail) {
  switch (static_cast<std::uint32_t>(lead) << 8 | trail) {
    case 0x8165: return 'D';
    case 0x817E: return '8';
    case 0x819B: return '5';
    case 0x81A0: return '7';
    case 0x81A2: return '6';
    case 0x83A2: return '0';
    case 0x83A6: return '4';
    case 0x83A9: return '1';
    case 0x83B0: return '2';
    case 0x83B6: return '3';
    default: return std::nullopt;
  }
}

inline bool is_lead(std::uint8_t b) { return b < 0x20 || b >= 0x80; }

enum class Kind : std::uint8_t { End, Escape, Skip, Glyph };

struct Element {
  Kind kind = Kind::End;
  std::uint8_t letter = 0;   // Escape: the byte after "#"
  std::uint32_t glyph = 0;   // Glyph
  std::uint8_t size = 0;     // bytes consumed
};

// The element at i of a NUL-padded copy (i never passes the text's NUL, so i + 1 is in
// the copy). Skip is a "%" escape that is no glyph.
inline Element element_at(const std::vector<std::uint8_t>& p, std::size_t i) {
  const std::uint8_t b = p[i];
  if (b == 0) return {};
  // Most of every text is plain ASCII, one glyph a byte: decided before the rarer kinds.
  if (!is_lead(b) && b != '#' && b != '%') return {Kind::Glyph, 0, static_cast<std::uint32_t>(b - 32), 1};
  const std::uint8_t next = p[i + 1];
  if (b == '#') return {Kind::Escape, next, 0, 2};
  if (b == '%') {
    if (auto g = escape_glyph(next)) return {Kind::Glyph, 0, *g, 2};
    return {Kind::Skip, 0, 0, 2};
  }
  // A lead byte: one of the symbols, or the underscore for the byte alone.
  if (auto letter = symbol_letter(b, next)) return {Kind::Glyph, 0, *escape_glyph(*letter), 2};
  return {Kind::Glyph, 0, kUnderscore, 1};
}

// The next position: a NUL after a two-byte element's first byte ends the walk there, so
// a walk never steps past the copy's padding.
inline std::size_t after(const std::vector<std::uint8_t>& p, std::size_t i, const Element& e) {
  return e.size == 2 && p[i + 1] == 0 ? i + 1 : i + e.size;
}

}  // namespace tovel::desktop::kanji_text
