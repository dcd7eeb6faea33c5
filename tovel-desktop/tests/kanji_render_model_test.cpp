// The renderer against a model that places glyphs one pixel at a time: the renderer
// moves rows as words and whole bytes for speed, and must give the model's picture for
// any font, trim table, text, row count and picture size, byte for byte.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "kanji_fixture.h"
#include "kanji_text.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;

// A 4-bit picture of 128 pixels a row, pixel 0 in the low nibble of the row's first byte.
struct PixelPicture {
  Bytes& bytes;
  std::int64_t rows() const { return std::int64_t(bytes.size()) / 64; }
  bool has_row(std::int64_t r) const { return r >= 0 && r < rows(); }
  void set(std::int64_t row, std::int64_t x, std::uint8_t nibble) {
    if (!has_row(row) || x < 0 || x >= 128) return;
    std::uint8_t& b = bytes[std::size_t(row * 64 + x / 2)];
    b = (x & 1) ? std::uint8_t((b & 0x0F) | nibble << 4) : std::uint8_t((b & 0xF0) | nibble);
  }
};

struct ModelBitmap {
  const Bytes& bytes;
  std::int64_t line, pixel_row, glyph_row;
  std::uint8_t byte(std::int64_t at) const {
    return at >= 0 && at < std::int64_t(bytes.size()) ? bytes[std::size_t(at)] : 0;
  }
  // Pixel p of glyph g's row r, reading on past the glyph's own bytes; 0 past the bitmap.
  std::uint8_t pixel(std::uint32_t g, std::int64_t r, std::int64_t p) const {
    const std::int64_t at = (g / 16) * glyph_row + r * pixel_row + (g % 16) * line + (p >> 1);
    return (p & 1) ? byte(at) >> 4 : byte(at) & 0x0F;
  }
};

std::uint64_t model_render(const KanjiFont& font, const Bytes& expanded, std::uint8_t cls, std::int32_t rows,
                           Bytes& bytes) {
  using namespace kanji_text;
  const Cell& cell = cell_of(cls);
  const bool large = is_large(cls), proportional = is_proportional(cls);
  const ModelBitmap bitmap =
      large ? ModelBitmap{font.large_glyphs, 6, 96, 1920} : ModelBitmap{font.small_glyphs, 4, 64, 1024};
  PixelPicture picture{bytes};
  const std::int64_t bands = rows / cell.height, offset = large ? 8 : 0;
  if (bands <= 0) return 0;
  auto top_of = [&](std::int64_t j) { return offset + (bands - j) * cell.height - 1; };
  auto inside = [&](std::int64_t top) { return picture.has_row(top) && picture.has_row(top - cell.height + 1); };
  auto fill = [&](std::int64_t j, std::int64_t pen) {
    if (!proportional || !inside(top_of(j))) return;
    const std::int64_t from = pen <= 0 ? 0 : 2 * ((pen + 1) / 2);
    for (std::int64_t r = 0; r < cell.height; ++r)
      for (std::int64_t x = from; x < 128; ++x) picture.set(top_of(j) - r, x, bitmap.pixel(0, r, x & 1));
  };
  // The glyphs in text order; glyph i is glyph i % G of band i / G, as far as the bands go.
  const Bytes p = nul_padded_copy(expanded);
  std::vector<std::uint32_t> glyphs;
  for (std::size_t i = 0; p[i] != 0;) {
    const Element e = element_at(p, i);
    i = after(p, i, e);
    if (e.kind == Kind::Glyph) glyphs.push_back(e.glyph);
  }
  const auto shown = std::min<std::uint64_t>(glyphs.size(), std::uint64_t(bands) * cell.per_band);
  std::int64_t v = 0;  // the trims of the band's earlier glyphs
  for (std::uint64_t n = 0; n < shown; ++n) {
    const std::uint32_t g = glyphs[n];
    const std::int64_t j = std::int64_t(n / cell.per_band), k = std::int64_t(n % cell.per_band);
    if (k == 0) v = 0;
    const std::int64_t t = font.trim(g, large), top = top_of(j);
    if (proportional && inside(top)) {
      const std::int64_t pen = cell.width * k - v, pixels = 2 * ((cell.width - t + 1) / 2);
      for (std::int64_t r = 0; r < cell.height && pixels > 0; ++r) {
        // Only the pixels that land on the row: extreme trims give pixel counts in the thousands.
        for (std::int64_t q = std::max<std::int64_t>(0, -pen), end = std::min(pixels, 128 - pen); q < end; ++q)
          picture.set(top - r, pen + q, bitmap.pixel(g, r, q));
        if (pen & 1) picture.set(top - r, pen + pixels, 0);
      }
    } else if (!proportional) {
      const std::int64_t shift = 2 * (t / 4);
      for (std::int64_t r = 0; r < cell.height; ++r)
        for (std::int64_t q = 0; q < cell.width; ++q)
          picture.set(top - r, cell.width * k + q, shift > 0 && q < shift ? 0 : bitmap.pixel(g, r, q - shift));
    }
    v += t;
    // A band is filled when it is full and when the text ends in it.
    if (k + 1 == cell.per_band || n + 1 == shown) fill(j, cell.width * (k + 1) - v);
  }
  return shown;
}

// Mostly small trims, some negative, some wider than a cell, a few extreme.
std::int16_t random_trim(std::mt19937& rng) {
  const auto pick = rng() % 16;
  if (pick < 10) return std::int16_t(rng() % 5);
  if (pick < 12) return std::int16_t(-int(rng() % 20) - 1);
  if (pick < 15) return std::int16_t(5 + rng() % 20);
  return pick % 2 ? std::int16_t(32000) : std::int16_t(-32000);
}

Bytes random_text(std::mt19937& rng) {
  // Letters, escapes (names, colours, glyphs, none), symbols, other double bytes, lead bytes.
  static constexpr std::string_view kPieces[] = {
      "a", "Q", " ", "~", "#Y", "#0", "%A", "%%", "%d", "\x05", "\x81\xA2", "\x83\xB6", "\x88\x9F", "\xFF"};
  Bytes out;
  for (auto n = rng() % 70; n > 0; --n) {
    const auto piece = kPieces[rng() % std::size(kPieces)];
    out.insert(out.end(), piece.begin(), piece.end());
  }
  if (rng() % 8 == 0) out.push_back(rng() % 2 ? '%' : '#');
  return out;
}

TEST(KanjiRenderModel, TheRendererGivesTheModelsPictureForAnyFontAndText) {
  std::mt19937 rng(42);
  for (int n = 0; n < 600; ++n) {
    KanjiFont font = testing::blank_font();
    for (auto& b : font.small_glyphs) b = std::uint8_t(rng());
    for (auto& b : font.large_glyphs) b = std::uint8_t(rng());
    // Bitmaps cut anywhere, so rows end at or just before the bitmap's end.
    if (rng() % 4 == 0) font.small_glyphs.resize(rng() % font.small_glyphs.size());
    if (rng() % 4 == 0) font.large_glyphs.resize(rng() % font.large_glyphs.size());
    font.small_trims.resize(rng() % 140);
    font.large_trims.resize(rng() % 140);
    for (auto& t : font.small_trims) t = random_trim(rng);
    for (auto& t : font.large_trims) t = random_trim(rng);
    const auto cls = std::uint8_t(rng() % 4);
    static constexpr std::int32_t kRows[] = {128, 128, 128, 127, 100, 40, 20, 16, 0, -7, 300};
    const std::int32_t rows = kRows[rng() % std::size(kRows)];
    static constexpr std::size_t kSizes[] = {8192, 8192, 4096, 64 * 100 + 33, 64 * 21, 100, 0};
    Bytes picture(kSizes[rng() % std::size(kSizes)]);
    for (auto& b : picture) b = std::uint8_t(rng());
    const Bytes line = random_text(rng);
    SCOPED_TRACE(fmt::format("case {}: class {}, rows {}, picture {} bytes, text {:02X}", n, cls, rows,
                             picture.size(), fmt::join(line, " ")));
    Bytes want = picture;
    const std::uint64_t want_count = model_render(font, line, cls, rows, want);
    EXPECT_EQ(font.render_glyphs(line, cls, rows, picture), want_count);
    ASSERT_EQ(picture, want);
  }
}

}  // namespace
}  // namespace tovel::desktop
