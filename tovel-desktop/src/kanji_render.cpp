// Glyphs into the text picture: bands of glyph cells, the lowest screen row first, the
// proportional classes packed by their trims and the rest of a band filled with the
// space glyph's rows. Every write goes through one clipped store, so no font table and no
// picture height can put a byte outside the picture or past its pixel row.
#include "kanji_text.h"
#include "tovel/desktop/kanji.h"

namespace tovel::desktop {
namespace {

using namespace kanji_text;

constexpr std::int64_t kRowBytes = 64;

struct Picture {
  std::span<std::uint8_t> bytes;
  std::int64_t rows;

  bool has_row(std::int64_t row) const { return row >= 0 && row < rows; }
  // A byte of a row, or nothing when it lies outside.
  std::uint8_t* at(std::int64_t row, std::int64_t byte) const {
    if (!has_row(row) || byte < 0 || byte >= kRowBytes) return nullptr;
    return &bytes[static_cast<std::size_t>(row * kRowBytes + byte)];
  }
  void put(std::int64_t row, std::int64_t byte, std::uint8_t value) const {
    if (auto* p = at(row, byte)) *p = value;
  }
};

struct Bitmap {
  std::span<const std::uint8_t> bytes;
  std::int64_t glyph_line, pixel_row, glyph_row;  // bytes

  std::int64_t start(std::uint32_t g, std::int64_t r) const {
    return (g / 16) * glyph_row + r * pixel_row + (g % 16) * glyph_line;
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
      for (std::int64_t r = 0; r < cell_.height; ++r) copy_at_pen(top - r, pen, bitmap_.start(g, r), n);
      return;
    }
    const std::int64_t cell_bytes = cell_.width / 2;
    const std::int64_t first = cell_bytes * k;
    const std::int64_t shift = t / 4;
    for (std::int64_t r = 0; r < cell_.height; ++r) {
      const std::int64_t row = top - r, src = bitmap_.start(g, r);
      if (shift > 0) {
        for (std::int64_t b = 0; b < shift && b < cell_bytes; ++b) picture_.put(row, first + b, 0);
        for (std::int64_t b = shift; b < cell_bytes; ++b) picture_.put(row, first + b, bitmap_.byte(src + b - shift));
      } else {
        for (std::int64_t b = 0; b < cell_bytes; ++b) picture_.put(row, first + b, bitmap_.byte(src + b - shift));
      }
    }
  }

  // Fills a proportional band's rows right of the pen with the space glyph's first byte.
  void fill_after(std::int64_t j, std::int64_t pen) const {
    if (!proportional_) return;
    const std::int64_t top = band_top(j);
    if (!band_inside(top)) return;
    const std::int64_t from = pen <= 0 ? 0 : (pen + 1) / 2;
    for (std::int64_t r = 0; r < cell_.height; ++r) {
      const std::uint8_t space = bitmap_.byte(bitmap_.start(0, r));
      for (std::int64_t b = from; b < kRowBytes; ++b) picture_.put(top - r, b, space);
    }
  }

 private:
  std::int64_t band_top(std::int64_t j) const { return offset_ + (bands_ - j) * cell_.height - 1; }
  bool band_inside(std::int64_t top) const { return picture_.has_row(top) && picture_.has_row(top - cell_.height + 1); }

  // n glyph bytes to the row at pixel `pen`; at an odd pixel shifted by a nibble, the
  // byte that takes the last pixel keeping nothing in its high nibble.
  void copy_at_pen(std::int64_t row, std::int64_t pen, std::int64_t src, std::int64_t n) const {
    if (n <= 0) return;
    const std::int64_t at = pen >= 0 ? pen / 2 : (pen - 1) / 2;
    if ((pen & 1) == 0) {
      for (std::int64_t b = 0; b < n; ++b) picture_.put(row, at + b, bitmap_.byte(src + b));
      return;
    }
    if (auto* first = picture_.at(row, at)) *first = static_cast<std::uint8_t>((*first & 0x0F) | bitmap_.byte(src) << 4);
    for (std::int64_t b = 1; b < n; ++b)
      picture_.put(row, at + b,
                   static_cast<std::uint8_t>(bitmap_.byte(src + b - 1) >> 4 | bitmap_.byte(src + b) << 4));
    picture_.put(row, at + n, static_cast<std::uint8_t>(bitmap_.byte(src + n - 1) >> 4));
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
