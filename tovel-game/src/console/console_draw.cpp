// The console's overlay picture: the output rows with word wrap and the two-column
// layout of help lines, the scroll bar, the input row and its cursor.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tovel/game/console.h"

namespace tovel {
namespace {

// One entry for each ASCII character from 32 to 126, 95 in all, which is also the range that
// Console::key() lets be typed.
constexpr std::array<std::array<std::uint32_t, 16>, 95> kGlyphs = {{
#include "console_font_data.inc"
}};

constexpr Rgb kEcho{255, 220, 120}, kText{216, 216, 216}, kWhite{255, 255, 255};

// Decodes one UTF-8 character at `i` (a stray byte counts as a character of its own).
char32_t next_code(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length. A sequence that would run past the end counts as a single
  // byte, so the loop below stays inside s. At least one byte is always consumed, which the
  // callers' loops need in order to end.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
  // four.
  char32_t c = n == 1 ? b : char32_t(b & (0x7F >> n));
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

std::uint32_t text_width(const ConsoleFont& font, std::string_view text, std::uint32_t s) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < text.size();) w += glyph_advance(font, next_code(text, i), s);
  return w;
}

// The right and bottom edges are exclusive. The rectangle is clipped to the image first, so
// callers may pass coordinates outside it. Pixels are overwritten, alpha included, not blended.
void fill(OverlayImage& image, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
          std::array<std::uint8_t, 4> c) {
  x0 = std::max<std::int64_t>(x0, 0), y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, image.width), y1 = std::min<std::int64_t>(y1, image.height);
  if (x0 >= x1 || y0 >= y1) return;
  // One row filled pixel by pixel, the others copied from it.
  std::uint8_t* first = &image.rgba[std::size_t(y0 * image.width + x0) * 4];
  for (std::int64_t x = x0; x < x1; ++x) std::memcpy(first + (x - x0) * 4, c.data(), 4);
  const std::size_t bytes = std::size_t(x1 - x0) * 4;
  for (std::int64_t y = y0 + 1; y < y1; ++y) std::memcpy(&image.rgba[std::size_t(y * image.width + x0) * 4], first, bytes);
}

// One run of text at a pixel offset from the left. A row of output holds one piece, or two when a
// help line is laid out in columns; the height follows from the row's position.
struct Piece {
  std::int64_t x;
  std::string text;
  Rgb colour;
};

}  // namespace

// Built on the first call and then shared by all callers, hence const.
std::shared_ptr<const ConsoleFont> builtin_console_font() {
  static const std::shared_ptr<const ConsoleFont> font = [] {
    auto f = std::make_shared<ConsoleFont>();
    f->glyphs = kGlyphs;
    f->widths.fill(1);  // every glyph advances 8 pixels
    // A step of 17 spreads the 16 greys evenly from 0 to 255.
    for (int i = 0; i < 16; ++i) f->palette.push_back({std::uint8_t(i * 17), std::uint8_t(i * 17), std::uint8_t(i * 17), 255});
    return f;
  }();
  return font;
}

// A larger entry in widths means a narrower character: 1 gives 8 pixels and 4 gives 5, while 8 or
// more falls back to 8. A character without a glyph still takes 8, and has_glyph() is asked first
// because widths is indexed from character 32.
std::uint32_t glyph_advance(const ConsoleFont& font, char32_t c, std::uint32_t s) {
  if (c < 32) c = '?';
  const bool narrow = font.has_glyph(c) && font.widths[c - 32] < 8;
  return (narrow ? 9u - font.widths[c - 32] : 8u) * s;
}

// Measures the part before the first double blank. Echoed input is left out, so a command typed
// with two blanks isn't split into columns.
std::optional<std::uint32_t> column_width(const ConsoleFont& font, std::uint32_t s, std::string_view text) {
  const std::size_t dbl = text.find("  ");
  if (dbl == std::string_view::npos || text.starts_with("> ")) return std::nullopt;
  return text_width(font, text.substr(0, dbl), s);
}

// Fills rows word by word and breaks at blanks. Empty text gives no rows, which the caller must
// handle; other text gives at least one.
std::vector<std::string> wrap_words(const ConsoleFont& font, std::string_view text, std::uint32_t width,
                                    std::uint32_t s) {
  std::vector<std::string> rows;
  if (text.empty()) return rows;
  std::string row;
  std::uint32_t row_w = 0;
  const std::uint32_t blank = glyph_advance(font, ' ', s);
  auto close = [&] {
    rows.push_back(std::move(row));
    // A moved-from string has no certain content, so it is cleared before the next row is
    // gathered.
    row.clear();
    row_w = 0;
  };
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    // Splits at single blanks, so a run of them yields empty words and keeps its width inside a
    // row: "a  b" comes out unchanged if it fits.
    const std::size_t sp = text.find(' ', start);
    const std::string_view word = text.substr(start, sp == std::string_view::npos ? sp : sp - start);
    if (!first) {
      if (row_w + blank > width) close();
      if (!row.empty()) {  // a blank at the start of a row is dropped
        row += ' ';
        row_w += blank;
      }
    }
    first = false;
    const std::uint32_t ww = text_width(font, word, s);
    if (row_w + ww > width && !row.empty()) close();
    if (ww > width) {
      // A word wider than a whole row is broken between characters.
      for (std::size_t i = 0; i < word.size();) {
        const std::size_t at = i;
        const std::uint32_t a = glyph_advance(font, next_code(word, i), s);
        // The test for an empty row lets a character wider than the whole width still be placed,
        // instead of closing empty rows before it.
        if (row_w + a > width && !row.empty()) close();
        row.append(word.substr(at, i - at));
        row_w += a;
      }
    } else {
      row.append(word);
      row_w += ww;
    }
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
  return rows;
}

void draw_console_text(const ConsoleFont& font, OverlayImage& image, std::int64_t x, std::int64_t y,
                       std::string_view text, Rgb colour, std::uint32_t s) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code(text, i);
    if (c < 32) c = '?';
    const std::uint32_t adv = glyph_advance(font, c, s);
    // Stops at the first character that doesn't fit whole, so none is cut at the right edge.
    if (x + std::int64_t(adv) > std::int64_t(image.width)) return;
    if (font.has_glyph(c)) {
      // A narrow character draws only the columns it advances by, so it doesn't reach into the
      // next one.
      const int cols = int(std::min<std::uint32_t>(adv / s, 8));
      for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < cols; ++gx) {
          const std::uint8_t idx = font.index(c, gx, gy);
          // Index 0 is see-through and leaves the background as it is.
          if (idx == 0) continue;
          std::uint32_t bright = 255;
          // The brightest channel of the palette entry scales the text colour: 136 turns 216 into
          // 216 * 136 / 255 = 115. An index outside the palette counts as full brightness.
          if (idx < font.palette.size()) {
            const auto& p = font.palette[idx];
            bright = std::max({p[0], p[1], p[2]});
          }
          const std::array<std::uint8_t, 4> px{std::uint8_t(colour[0] * bright / 255),
                                               std::uint8_t(colour[1] * bright / 255),
                                               std::uint8_t(colour[2] * bright / 255), 255};
          const std::int64_t bx = x + std::int64_t(gx) * s, by = y + std::int64_t(gy) * s;
          fill(image, bx, by, bx + s, by + s, px);
        }
    }
    x += adv;
  }
}

// Besides making the picture it stores the layout: scale, row counts, bar position and the clamped
// scroll. max_scroll(), thumb_top(), click() and drag() work from these values, so they describe
// the last drawing and not output printed since.
std::optional<OverlayImage> Console::draw_overlay(std::uint32_t W, std::uint32_t h) {
  if (!open || !font_ || W == 0 || h == 0) return std::nullopt;
  const ConsoleFont& font = *font_;
  const std::uint32_t s = h >= 1400 ? 2 : 1;
  scale_ = s;
  const std::int64_t R = 18 * s;
  // Two fifths of the window, but at least three rows and the margins, and never more than the
  // window itself. A height of 1080 gives 432.
  const std::int64_t H = std::min<std::int64_t>(std::max<std::int64_t>(54 * s + 12, (2 * std::int64_t(h)) / 5), h);
  OverlayImage image{W, std::uint32_t(H), std::vector<std::uint8_t>(std::size_t(W) * std::size_t(H) * 4)};
  fill(image, 0, 0, W, H, {12, 12, 20, 216});
  fill(image, 0, H - 1, W, H, {112, 120, 160, 255});

  // Of the rows that fit, the last is kept for the input line: (432 - 12) / 18 = 23 leaves 22 for
  // output. J can be 0 in a very low window.
  const std::int64_t q = (H - 12) / R;
  const std::int64_t J = q == 0 ? 0 : q - 1;
  visible_rows_ = J;
  bar_width_ = 10 * s;
  bar_x_ = std::int64_t(W) - bar_width_ - 3;
  bar_top_ = 6;
  bar_bottom_ = J * R + 6;
  const std::int64_t T = std::int64_t(W) - bar_width_ - 6;

  // The second column is placed by the widest first part in the whole output, so it can move as
  // lines come and go. It is held between 140 scaled pixels and half the text width, plus the
  // margin of 6.
  std::int64_t widest = -1;
  for (const std::string& l : output_)
    if (auto w = column_width(font, s, l)) widest = std::max<std::int64_t>(widest, *w);
  const std::int64_t C = std::max<std::int64_t>(widest, 0) + 12 * s;
  const std::int64_t C2 = std::min<std::int64_t>(std::max<std::int64_t>(C, 140 * s), T / 2) + 6;

  std::vector<std::vector<Piece>> rows;
  for (const std::string& l : output_) {
    const Rgb colour = l.starts_with("> ") ? kEcho : kText;
    const auto first = column_width(font, s, l);
    // Two columns need more than 100 scaled pixels to the right of C2 and a first part that ends
    // before it. Other lines are wrapped across the full width.
    if (first && C2 + 100 * std::int64_t(s) < T - 6 && std::int64_t(*first) < C2 - 6) {
      const std::size_t dbl = l.find("  ");
      std::string_view rest = std::string_view(l).substr(dbl + 2);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      const auto wrapped = wrap_words(font, rest, std::uint32_t(std::max<std::int64_t>(T - 6 - C2, 0)), s);
      std::vector<Piece> row{{6, l.substr(0, dbl), kEcho}};
      if (!wrapped.empty()) row.push_back({C2, wrapped[0], colour});
      rows.push_back(std::move(row));
      // Further rows stay in the second column, under the first row's description.
      for (std::size_t i = 1; i < wrapped.size(); ++i) rows.push_back({{C2, wrapped[i], colour}});
    } else {
      const auto wrapped = wrap_words(font, l, std::uint32_t(std::max<std::int64_t>(T - 12, 0)), s);
      // wrap_words() gives nothing for an empty line, which should still take up a row.
      if (wrapped.empty()) rows.push_back({{6, std::string(), colour}});
      for (const std::string& piece : wrapped) rows.push_back({{6, piece, colour}});
    }
  }
  total_rows_ = std::int64_t(rows.size());
  // Must follow the two row counts, since max_scroll() reads them. A wider window or cleared
  // output can leave the old scroll beyond the new end.
  scroll_ = std::clamp<std::int64_t>(scroll_, 0, max_scroll());

  // With 50 rows, 22 visible and a scroll of 5, rows 23 to 44 are shown.
  const std::int64_t end = total_rows_ - scroll_;
  const std::int64_t begin = std::max<std::int64_t>(end - J, 0);
  const std::int64_t shown = end - begin;
  for (std::int64_t r = begin; r < end; ++r) {
    // Output shorter than the view sits at the bottom, next to the input: 3 rows of 22 take slots
    // 19 to 21.
    const std::int64_t slot = J - shown + (r - begin);
    for (const Piece& p : rows[std::size_t(r)]) draw_console_text(font, image, p.x, 6 + slot * R, p.text, p.colour, s);
  }

  if (total_rows_ > J && bar_bottom_ > 6) {
    const std::int64_t top = thumb_top(), len = thumb_length();
    fill(image, bar_x_, 6, bar_x_ + bar_width_, bar_bottom_, {32, 34, 48, 255});
    fill(image, bar_x_, top, bar_x_ + bar_width_, top + len,
         dragging_ ? std::array<std::uint8_t, 4>{176, 184, 224, 255} : std::array<std::uint8_t, 4>{112, 120, 160, 255});
  }

  const std::int64_t limit = std::int64_t(W) - (4 * std::int64_t(s) + 12);
  // Drops characters from the left until the text up to the cursor fits, so the cursor stays in
  // view on a long line. Whole characters are skipped, so the drawn text never starts inside one.
  std::size_t p = 0;
  while (p < cursor_ &&
         std::int64_t(text_width(font, "] " + line_.substr(p, cursor_ - p), s)) > limit) {
    ++p;
    while (p < cursor_ && (static_cast<unsigned char>(line_[p]) & 0xC0) == 0x80) ++p;
  }
  std::string input = "] " + line_.substr(p);
  if (scroll_ > 0) input += "   (scrolled back " + std::to_string(scroll_) + ")";
  const std::int64_t input_y = J * R + 6;
  draw_console_text(font, image, 6, input_y, input, kWhite, s);
  // Measured from the same p as the drawn text, prompt included; otherwise the cursor would drift
  // from its character once the line is shifted.
  const std::int64_t cx = 6 + text_width(font, "] " + line_.substr(p, cursor_ - p), s);
  fill(image, cx, J * R + 7, cx + 2 * s, J * R + R + 5, {255, 255, 255, 255});
  return image;
}

}  // namespace tovel
