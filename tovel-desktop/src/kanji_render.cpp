// Glyphs into the text picture: bands of glyph cells, the lowest screen row first, the
// proportional classes packed by their trims and the rest of a band filled with the
// space glyph's rows. Every write is checked against the picture and its pixel row (the
// word path once per glyph, for all its rows), so no font table and no picture height can
// put a byte outside the picture or past its row. This runs for every line of every
// screen each frame, hence the sizes' fixed strides and the word path.
#include <algorithm>
#include <bit>
#include <cstring>

#include "kanji_text.h"
#include "tovel/desktop/kanji.h"

namespace tovel::desktop {
namespace {

using namespace kanji_text;

constexpr std::int64_t kRowBytes = 64;
static_assert(std::endian::native == std::endian::little, "glyph rows are moved as little-endian words");

struct Picture {
  std::span<std::uint8_t> bytes;
  std::int64_t rows;

  bool has_row(std::int64_t row) const { return row >= 0 && row < rows; }
  // A pixel row's 64 bytes, or nothing when the row lies outside.
  std::uint8_t* row(std::int64_t r) const {
    return has_row(r) ? &bytes[static_cast<std::size_t>(r * kRowBytes)] : nullptr;
  }
};

// A size's bitmap: 16 glyphs to a glyph row, fixed strides, so the row loops below are
// unrolled for the size they serve.
template <bool Large>
struct Bitmap {
  static constexpr std::int64_t kLine = Large ? 6 : 4, kPixelRow = Large ? 96 : 64, kGlyphRow = Large ? 1920 : 1024;
  std::span<const std::uint8_t> bytes;

  static std::int64_t start(std::uint32_t g, std::int64_t r) {
    return (g / 16) * kGlyphRow + r * kPixelRow + (g % 16) * kLine;
  }
  bool holds(std::int64_t offset, std::int64_t n) const {
    return offset >= 0 && n >= 0 && offset + n <= static_cast<std::int64_t>(bytes.size());
  }
  // Past the end the bitmap reads 0.
  std::uint8_t byte(std::int64_t offset) const {
    return offset >= 0 && offset < static_cast<std::int64_t>(bytes.size()) ? bytes[static_cast<std::size_t>(offset)]
                                                                            : std::uint8_t{0};
  }
};

template <bool Large>
class BandWriter {
  static constexpr Cell kCell = Large ? kLarge : kSmall;
  static constexpr std::int64_t kHeight = kCell.height;

 public:
  BandWriter(const KanjiFont& font, bool proportional, std::int32_t rows, std::span<std::uint8_t> picture)
      : trims_(Large ? font.large_trims : font.small_trims),
        proportional_(proportional),
        bitmap_{Large ? font.large_glyphs : font.small_glyphs},
        picture_{picture, static_cast<std::int64_t>(picture.size()) / kRowBytes},
        bands_(rows / kCell.height) {}

  std::int64_t bands() const { return bands_; }
  // The trim table entry, 0 past its end (as KanjiFont::trim).
  std::int32_t trim(std::uint32_t g) const { return g < trims_.size() ? trims_[g] : 0; }

  // Places glyph g, whose trim is t, as glyph k of band j, the band's earlier trims
  // summing to v.
  void place(std::uint32_t g, std::int32_t t, std::int64_t j, std::int64_t k, std::int64_t v) const {
    const std::int64_t top = band_top(j);
    if (proportional_) {
      if (!band_inside(top)) return;
      const std::int64_t pen = kCell.width * k - v;
      const std::int64_t n = (kCell.width - t + 1) / 2;
      copy_at_pen(top, pen, g, n);
      return;
    }
    const std::int64_t cell_bytes = kCell.width / 2;
    const std::int64_t first = cell_bytes * k;
    const std::int64_t shift = t / 4;
    for (std::int64_t r = 0; r < kHeight; ++r) {
      std::uint8_t* row = picture_.row(top - r);
      if (!row) continue;
      const std::int64_t src = Bitmap<Large>::start(g, r);
      for (std::int64_t b = 0; b < cell_bytes; ++b) {
        const std::int64_t at = first + b;
        if (at < 0 || at >= kRowBytes) continue;
        // A trim of 4 or more empties the cell's first bytes; a negative one takes the
        // glyph's row from further in.
        row[at] = shift > 0 && b < shift ? std::uint8_t{0} : bitmap_.byte(src + b - shift);
      }
    }
  }

  // Fills a proportional band's rows right of the pen with the space glyph's first byte.
  void fill_after(std::int64_t j, std::int64_t pen) const {
    if (!proportional_) return;
    const std::int64_t top = band_top(j);
    if (!band_inside(top)) return;
    const std::int64_t from = pen <= 0 ? 0 : (pen + 1) / 2;
    if (from >= kRowBytes) return;
    for (std::int64_t r = 0; r < kHeight; ++r)
      std::memset(picture_.row(top - r) + from, bitmap_.byte(Bitmap<Large>::start(0, r)),
                  static_cast<std::size_t>(kRowBytes - from));
  }

 private:
  std::int64_t band_top(std::int64_t j) const { return (Large ? 8 : 0) + (bands_ - j) * kHeight - 1; }
  bool band_inside(std::int64_t top) const { return picture_.has_row(top) && picture_.has_row(top - kHeight + 1); }

  // The first n bytes of each of glyph g's rows to the band whose top row is `top`, at
  // pixel `pen`; at an odd pixel shifted by a nibble, the byte that takes the last pixel
  // keeping nothing in its high nibble. The band lies inside the picture.
  void copy_at_pen(std::int64_t top, std::int64_t pen, std::uint32_t g, std::int64_t n) const {
    if (n <= 0) return;
    const std::int64_t at = pen >= 0 ? pen / 2 : (pen - 1) / 2;
    const bool odd = (pen & 1) != 0;
    // Only the bytes b with at + b inside the row are written: b from lo to hi - 1.
    const std::int64_t lo = std::max<std::int64_t>(0, -at);
    const std::int64_t hi = std::min<std::int64_t>(odd ? n + 1 : n, kRowBytes - at);
    if (lo >= hi) return;
    const std::int64_t first = Bitmap<Large>::start(g, 0), last = Bitmap<Large>::start(g, kHeight - 1);
    // The common case, a row of at most 7 bytes away from the row's end, goes as one
    // little-endian word: the glyph's bytes shifted by the nibble, merged over the row.
    const std::int64_t written = odd ? n + 1 : n;
    if (lo == 0 && hi == written && written <= 7 && at + 8 <= kRowBytes && bitmap_.holds(first, 8) &&
        bitmap_.holds(last, 8)) {
      if (odd) copy_words<true>(top, at, first, n);
      else copy_words<false>(top, at, first, n);
      return;
    }
    const bool whole = bitmap_.holds(first, n) && bitmap_.holds(last, n);
    for (std::int64_t r = 0; r < kHeight; ++r) {
      std::uint8_t* row = picture_.row(top - r);
      const std::int64_t src = first + r * Bitmap<Large>::kPixelRow;
      auto out = [&](std::int64_t b) -> std::uint8_t& { return row[static_cast<std::size_t>(at + b)]; };
      if (whole) {
        const std::uint8_t* in = bitmap_.bytes.data() + src;
        if (!odd) {
          std::memcpy(&out(lo), in + lo, static_cast<std::size_t>(hi - lo));
          continue;
        }
        if (lo == 0) out(0) = static_cast<std::uint8_t>((out(0) & 0x0F) | in[0] << 4);
        for (std::int64_t b = std::max<std::int64_t>(lo, 1), end = std::min(hi, n); b < end; ++b)
          out(b) = static_cast<std::uint8_t>(in[b - 1] >> 4 | in[b] << 4);
        if (hi == n + 1) out(n) = static_cast<std::uint8_t>(in[n - 1] >> 4);
        continue;
      }
      for (std::int64_t b = lo; b < hi; ++b) {
        if (!odd) {
          out(b) = bitmap_.byte(src + b);
          continue;
        }
        const auto low = static_cast<std::uint8_t>(b == 0 ? out(0) & 0x0F : bitmap_.byte(src + b - 1) >> 4);
        const auto high = static_cast<std::uint8_t>(b == n ? 0 : bitmap_.byte(src + b) << 4);
        out(b) = static_cast<std::uint8_t>(low | high);
      }
    }
  }

  // The word path of copy_at_pen: every row of the glyph read and merged as one 8-byte
  // word, n + odd bytes of it the glyph's (at most 7), the rest the row's own. The row
  // offsets step by fixed strides, so nothing is checked per row: the caller has checked
  // the band, the bitmap's first and last rows and the row's end.
  template <bool Odd>
  void copy_words(std::int64_t top, std::int64_t at, std::int64_t first, std::int64_t n) const {
    const std::uint64_t keep = ~std::uint64_t{0} << (8 * (Odd ? n + 1 : n));
    const std::uint64_t own = ~(~std::uint64_t{0} << (8 * n));
    const std::uint8_t* in = bitmap_.bytes.data() + first;
    std::uint8_t* const picture = picture_.bytes.data();
    std::int64_t out = top * kRowBytes + at;
    for (std::int64_t r = 0; r < kHeight; ++r, in += Bitmap<Large>::kPixelRow, out -= kRowBytes) {
      std::uint64_t glyph = 0, under = 0;
      std::memcpy(&glyph, in, 8);
      std::memcpy(&under, picture + out, 8);
      glyph &= own;
      if constexpr (Odd) glyph = glyph << 4 | (under & 0x0Fu);
      under = (under & keep) | (glyph & ~keep);
      std::memcpy(picture + out, &under, 8);
    }
  }

  std::span<const std::int16_t> trims_;
  bool proportional_;
  Bitmap<Large> bitmap_;
  Picture picture_;
  std::int64_t bands_;
};

// The walk over the text's glyphs, bands filling one after another.
template <bool Large>
std::uint64_t render_with(const KanjiFont& font, TextBytes expanded, bool proportional, std::int32_t rows,
                          std::span<std::uint8_t> picture) {
  constexpr Cell kCell = Large ? kLarge : kSmall;
  const BandWriter<Large> writer(font, proportional, rows, picture);
  if (writer.bands() <= 0) return 0;
  const auto p = nul_padded_copy(expanded);
  std::uint64_t count = 0;
  std::int64_t j = 0, k = 0, v = 0;
  for (std::size_t i = 0;;) {
    const Element e = element_at(p, i);
    if (e.kind == Kind::End) break;
    i = after(p, i, e);
    if (e.kind != Kind::Glyph) continue;
    const std::int32_t t = writer.trim(e.glyph);
    writer.place(e.glyph, t, j, k, v);
    v += t;
    ++k;
    ++count;
    if (k == kCell.per_band) {
      writer.fill_after(j, kCell.width * k - v);
      ++j;
      k = v = 0;
      if (j == writer.bands()) return count;
    }
  }
  if (k > 0) writer.fill_after(j, kCell.width * k - v);
  return count;
}

}  // namespace

std::uint64_t KanjiFont::render_glyphs(TextBytes expanded, std::uint8_t size_class, std::int32_t rows,
                                       std::span<std::uint8_t> picture) const {
  const bool proportional = is_proportional(size_class);
  return is_large(size_class) ? render_with<true>(*this, expanded, proportional, rows, picture)
                              : render_with<false>(*this, expanded, proportional, rows, picture);
}

}  // namespace tovel::desktop
