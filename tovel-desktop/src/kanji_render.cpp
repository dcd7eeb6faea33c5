// Glyphs into the text picture: bands of glyph cells, the lowest screen row first, the
// proportional classes packed by their trims and the rest of a band filled with the
// space glyph's rows. Every write goes through one clipped store, so no font table and no
// picture height can put a byte outside the picture or past its pixel row.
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

struct Bitmap {
  std::span<const std::uint8_t> bytes;
  std::int64_t glyph_line, pixel_row, glyph_row;  // bytes

  std::int64_t start(std::uint32_t g, std::int64_t r) const {
    return (g / 16) * glyph_row + r * pixel_row + (g % 16) * glyph_line;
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

class BandWriter {
 public:
  BandWriter(const KanjiFont& font, std::uint8_t size_class, std::int32_t rows, std::span<std::uint8_t> picture)
      : font_(font),
        cell_(cell_of(size_class)),
        large_(is_large(size_class)),
        proportional_(is_proportional(size_class)),
        bitmap_(large_ ? Bitmap{font.large_glyphs, 6, 96, 1920} : Bitmap{font.small_glyphs, 4, 64, 1024}),
        picture_{picture, static_cast<std::int64_t>(picture.size()) / kRowBytes},
        bands_(rows / cell_.height),
        offset_(large_ ? 8 : 0) {}

  std::int64_t bands() const { return bands_; }

  // Places glyph g as glyph k of band j, the band's earlier trims summing to v.
  void place(std::uint32_t g, std::int64_t j, std::int64_t k, std::int64_t v) const {
    const std::int64_t top = band_top(j);
    const std::int32_t t = font_.trim(g, large_);
    if (proportional_) {
      if (!band_inside(top)) return;
      const std::int64_t pen = cell_.width * k - v;
      const std::int64_t n = (cell_.width - t + 1) / 2;
      copy_at_pen(top, pen, g, n);
      return;
    }
    const std::int64_t cell_bytes = cell_.width / 2;
    const std::int64_t first = cell_bytes * k;
    const std::int64_t shift = t / 4;
    for (std::int64_t r = 0; r < cell_.height; ++r) {
      std::uint8_t* row = picture_.row(top - r);
      if (!row) continue;
      const std::int64_t src = bitmap_.start(g, r);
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
    for (std::int64_t r = 0; r < cell_.height; ++r)
      if (std::uint8_t* row = picture_.row(top - r))
        std::memset(row + from, bitmap_.byte(bitmap_.start(0, r)), static_cast<std::size_t>(kRowBytes - from));
  }

 private:
  std::int64_t band_top(std::int64_t j) const { return offset_ + (bands_ - j) * cell_.height - 1; }
  bool band_inside(std::int64_t top) const { return picture_.has_row(top) && picture_.has_row(top - cell_.height + 1); }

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
    const std::int64_t first = bitmap_.start(g, 0), last = bitmap_.start(g, cell_.height - 1);
    const bool whole = bitmap_.holds(first, n) && bitmap_.holds(last, n);
    // The common case, a row of at most 7 bytes away from the row's end, goes as one
    // little-endian word: the glyph's bytes shifted by the nibble, merged over the row.
    const std::int64_t written = odd ? n + 1 : n;
    const bool by_word = lo == 0 && hi == written && written <= 7 && at + 8 <= kRowBytes &&
                         bitmap_.holds(first, 8) && bitmap_.holds(last, 8);
    // The row bytes past the written ones, and the glyph's own n bytes (shifts below 64).
    const std::uint64_t keep = by_word ? ~std::uint64_t{0} << (8 * written) : 0;
    const std::uint64_t own = by_word ? ~(~std::uint64_t{0} << (8 * n)) : 0;
    for (std::int64_t r = 0; r < cell_.height; ++r) {
      std::uint8_t* row = picture_.row(top - r);
      const std::int64_t src = first + r * bitmap_.pixel_row;
      auto out = [&](std::int64_t b) -> std::uint8_t& { return row[static_cast<std::size_t>(at + b)]; };
      if (by_word) {
        std::uint64_t glyph = 0, under = 0;
        std::memcpy(&glyph, bitmap_.bytes.data() + src, 8);
        std::memcpy(&under, &out(0), 8);
        glyph &= own;
        if (odd) glyph = glyph << 4 | (under & 0x0Fu);
        under = (under & keep) | (glyph & ~keep);
        std::memcpy(&out(0), &under, 8);
        continue;
      }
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

  const KanjiFont& font_;
  const Cell& cell_;
  bool large_, proportional_;
  Bitmap bitmap_;
  Picture picture_;
  std::int64_t bands_, offset_;
};

}  // namespace

std::uint64_t KanjiFont::render_glyphs(TextBytes expanded, std::uint8_t size_class, std::int32_t rows,
                                       std::span<std::uint8_t> picture) const {
  const BandWriter writer(*this, size_class, rows, picture);
  if (writer.bands() <= 0) return 0;
  const Cell& cell = cell_of(size_class);
  const bool large = is_large(size_class);
  const auto p = nul_padded_copy(expanded);
  std::uint64_t count = 0;
  std::int64_t j = 0, k = 0, v = 0;
  for (std::size_t i = 0;;) {
    const Element e = element_at(p, i);
    if (e.kind == Kind::End) break;
    i = after(p, i, e);
    if (e.kind != Kind::Glyph) continue;
    writer.place(e.glyph, j, k, v);
    v += trim(e.glyph, large);
    ++k;
    ++count;
    if (k == cell.per_band) {
      writer.fill_after(j, cell.width * k - v);
      ++j;
      k = v = 0;
      if (j == writer.bands()) return count;
    }
  }
  if (k > 0) writer.fill_after(j, cell.width * k - v);
  return count;
}

}  // namespace tovel::desktop
