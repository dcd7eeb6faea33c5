// The game font's tables and the text walks that need no picture: loading, the console's
// glyph, expansion, measurement and the number formatter.
#include <algorithm>

#include <fmt/format.h>

#include "kanji_text.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/kanji.h"

namespace tovel::desktop {

using namespace kanji_text;

namespace {

// The store's text for a Fonts or Kanji group it cannot give, through its checked loader,
// which keeps what it reads: a disc whose port data lacks the font is the load's error,
// not a stop, so the console can keep its own font.
template <class Group>
std::optional<std::string> unreadable(store::Group g, Volume own) {
  // The current group is tried before the volume's own, and the first error ends the check.
  // Nullopt means both could be read, which load_tables relies on: it takes them as plain
  // references with no error path.
  auto& s = store::instance();
  if (auto current = s.current_checked<Group>(g, &Group::read); !current) return current.error();
  if (auto mine = s.group_checked<Group>(own, g, &Group::read); !mine) return mine.error();
  return std::nullopt;
}

// The index is checked before it is used, so an unknown volume comes back as text just as an
// unreadable group does.
std::optional<std::string> unreadable_tables(std::uint8_t volume) {
  const auto own = Volume::try_index(volume);
  if (!own) return fmt::format("the font's volume {}", volume);
  if (auto missing = unreadable<Fonts>(store::Group::Fonts, *own)) return missing;
  return unreadable<Kanji>(store::Group::Kanji, *own);
}

}  // namespace

// The text ends at its first NUL or at its last byte, then three zeros follow: "AB" gives five
// bytes, an empty text three. The walks read p[i] and p[i + 1] without a bounds check and rely on
// this padding.
std::vector<std::uint8_t> nul_padded_copy(TextBytes text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(end - text.begin()) + 3);
  out.insert(out.end(), text.begin(), end);
  out.insert(out.end(), 3, 0);
  return out;
}

// Null names give an empty text, which width_of uses to go no deeper than one level of names.
TextBytes inserted_name(const PlayerNames* names, std::uint8_t letter) {
  if (!names) return {};
  if (letter == '0') return names->character_name;
  if (letter == '1') return names->user_name;
  return {};
}

// With 42 in five digits, pad 2 gives 00042, pad 1 three spaces and 42, other pads 42 alone.
// Places above the digit count are dropped, so 1234 in two digits gives 34, and zero digits give
// an empty result.
std::vector<std::uint8_t> format_number(std::int32_t value, std::uint32_t digits, std::uint32_t pad) {
  constexpr int kPlaces = 16;
  // The console's digit rule, remainder and quotient toward zero: a negative value gives
  // negative digits, written as the bytes below '0'. In 64 bits no value overflows.
  std::array<std::int64_t, kPlaces> digit{};
  std::int64_t v = value;
  for (int place = kPlaces - 1; place >= 0; --place) {
    digit[static_cast<std::size_t>(place)] = v % 10;
    v /= 10;
  }
  std::vector<std::uint8_t> out;
  // Counts above 16 are taken as 16, which keeps the first place of the loop below from going
  // under 0.
  const int shown = static_cast<int>(std::min<std::uint32_t>(digits, kPlaces));
  bool written = false;
  for (int place = kPlaces - shown; place < kPlaces; ++place) {
    const std::int64_t d = digit[static_cast<std::size_t>(place)];
    if (d != 0 || written || pad == 2) {
      out.push_back(static_cast<std::uint8_t>('0' + d));
      written = true;
    } else if (place == kPlaces - 1) {
      // The last place is tested before the space padding, so a value of 0 still shows one 0 and
      // not a blank.
      out.push_back('0');
    } else if (pad == 1) {
      out.push_back(' ');
    }
  }
  return out;
}

// Each step of n doubles the picture, up to n = 3: 1024 bytes and 16 rows grow to 8192 bytes and
// 128 rows. Bytes and rows must grow together, as a pixel row is 64 bytes.
TextStyle TextStyle::make(std::uint32_t n, std::uint64_t max_quads) {
  const std::uint32_t k = std::min<std::uint32_t>(n, 3);
  TextStyle s;
  s.glyph_buffer.assign(std::size_t{1024} << k, 0);
  s.text_rows = std::uint64_t{16} << k;
  s.max_quads = max_quads;
  return s;
}

DataResult<KanjiFont> KanjiFont::load(std::uint8_t volume, const Archive& archive) {
  auto bytes = archive.read("xasc00");
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());
  // The file's picture "TEX_xasc00" is not used: the glyphs come from the Fonts group.
  const auto id = qrs::object_index(*index, "CLT_xasc00");
  // An unknown name and a name without a palette both end up as end(), so the one test below
  // covers them.
  const auto found = id ? set->palettes.find(*id) : set->palettes.end();
  if (found == set->palettes.end()) return std::unexpected(DataError::not_found("CLT_xasc00"));
  std::vector<std::uint32_t> palette;
  palette.reserve(found->second.entries.size());
  for (const auto& e : found->second.entries)
    palette.push_back(std::uint32_t{e[0]} | std::uint32_t{e[1]} << 8 | std::uint32_t{e[2]} << 16 |
                      std::uint32_t{e[3]} << 24);
  // This has to come before load_tables, which cannot return an error.
  if (auto missing = unreadable_tables(volume)) return std::unexpected(DataError::not_found(*missing));
  return load_tables(volume, std::move(palette));
}

// The _past tables are appended, so glyph numbers beyond the first table run on into them; another
// order would pair glyphs with the wrong bitmap or trim. The small tables take their tail from the
// given volume, the large trims from the current one.
KanjiFont KanjiFont::load_tables(std::uint8_t volume, std::vector<std::uint32_t> palette) {
  const Volume own = Volume::from_index(volume);
  const Fonts& fonts = store::fonts_current();
  const Kanji& kanji = store::kanji_current();
  const Fonts& own_fonts = store::fonts(own);
  const Kanji& own_kanji = store::kanji(own);
  KanjiFont f;
  f.small_glyphs = fonts.ef8x16;
  f.small_glyphs.insert(f.small_glyphs.end(), own_fonts.ef8x16_past.begin(), own_fonts.ef8x16_past.end());
  f.large_glyphs = fonts.ef12x20;
  f.small_trims = kanji.english_font_ofs_s;
  f.small_trims.insert(f.small_trims.end(), own_kanji.english_font_ofs_s_past.begin(),
                       own_kanji.english_font_ofs_s_past.end());
  f.large_trims = kanji.english_font_ofs_l;
  f.large_trims.insert(f.large_trims.end(), kanji.english_font_ofs_l_past.begin(), kanji.english_font_ofs_l_past.end());
  f.palette = std::move(palette);
  f.colours = kanji.sprite_color_table;
  return f;
}

// A glyph past the table keeps its full cell.
std::int16_t KanjiFont::trim(std::uint32_t glyph, bool large) const {
  const auto& table = large ? large_trims : small_trims;
  return glyph < table.size() ? table[glyph] : std::int16_t{0};
}

// Classes 0 and 2 are proportional: an 8-pixel cell with a trim of 3 advances 5, and a negative
// trim advances more than the cell. Other classes ignore the trim.
std::int32_t KanjiFont::advance(std::uint32_t glyph, std::uint8_t size_class) const {
  const Cell& cell = cell_of(size_class);
  if (!is_proportional(size_class)) return cell.width;
  return cell.width - trim(glyph, is_large(size_class));
}

std::optional<KanjiFont::Glyph> KanjiFont::glyph(std::uint8_t c) const {
  if (c < 0x20 || c >= 0x80) return std::nullopt;
  const std::uint32_t g = c - 32u;
  Glyph out;
  for (std::uint32_t r = 0; r < 16; ++r) {
    // Glyph rows hold 16 glyphs of 4 bytes a pixel row. 'A' is glyph 33, so its first row starts
    // at 2 * 1024 + 1 * 4 = 2052 and its second at 2116.
    const std::size_t start = (g / 16) * 1024 + r * 64 + (g % 16) * 4;
    for (std::uint32_t b = 0; b < 4; ++b) {
      const std::uint8_t byte = start + b < small_glyphs.size() ? small_glyphs[start + b] : 0;
      // Two pixels share a byte, the left one in the low nibble.
      out.pixels[r * 8 + 2 * b] = byte & 0xF;
      out.pixels[r * 8 + 2 * b + 1] = byte >> 4;
    }
  }
  out.trim = trim(g, false);
  return out;
}

std::vector<std::uint8_t> KanjiFont::expand(TextBytes text, const PlayerNames& names) const {
  const auto p = nul_padded_copy(text);
  std::vector<std::uint8_t> out;
  out.reserve(p.size());
  for (std::size_t i = 0; p[i] != 0;) {
    const std::uint8_t b = p[i], next = p[i + 1];
    if (b == '#' || b == '%') {
      // A lone "#" or "%" at the end stays, without the NUL after it.
      if (next == 0) {
        out.push_back(b);
        break;
      }
      if (b == '#' && (next == '0' || next == '1')) {
        const TextBytes name = inserted_name(&names, next);
        // The name goes in as it stands and the walk moves on in the source text, so a "#0" inside
        // a name is not expanded again.
        out.insert(out.end(), name.begin(), name.end());
      } else {
        // Both bytes are copied together, so in "%#0" the "#" belongs to the "%" and starts no
        // name.
        out.push_back(b);
        out.push_back(next);
      }
      i += 2;
    } else if (is_lead(b)) {
      if (auto letter = symbol_letter(b, next)) {
        out.push_back('%');
        out.push_back(*letter);
        i += 2;
      } else {
        // Only the lead byte is replaced; the byte after it is walked as a character of its own.
        out.push_back('_');
        i += 1;
      }
    } else {
      out.push_back(b);
      i += 1;
    }
  }
  return out;
}

std::uint32_t KanjiFont::line_width(TextBytes text, std::uint8_t size_class, const PlayerNames& names) const {
  return width_of(text, size_class, &names);
}

std::uint32_t KanjiFont::width_of(TextBytes text, std::uint8_t size_class, const PlayerNames* names) const {
  const auto p = nul_padded_copy(text);
  std::uint32_t w = 0;
  for (std::size_t i = 0;;) {
    const Element e = element_at(p, i);
    if (e.kind == Kind::End) return w;
    switch (e.kind) {
      case Kind::Escape:
        // The nested call gets no names, so a name that contains "#0" adds nothing for it and the
        // recursion ends there.
        if (e.letter == '0' || e.letter == '1') w += width_of(inserted_name(names, e.letter), size_class, nullptr);
        break;
      case Kind::Skip:
        // A "%" that draws nothing still takes a fixed-pitch cell.
        if (!is_proportional(size_class)) w += static_cast<std::uint32_t>(cell_of(size_class).width);
        break;
      case Kind::Glyph: w += static_cast<std::uint32_t>(advance(e.glyph, size_class)); break;
      case Kind::End: break;
    }
    i = after(p, i, e);
  }
}

// Lines break by glyph count, 16 or 10 to a line, not by width. Only the first line starts at x.
// In class 1, 20 glyphs from x = 0 make lines of 128 and 32 pixels: two lines, width 128 if
// line_width allows it. The buffer is overwritten with the rendered glyphs.
TextSize KanjiFont::measure(TextBytes expanded, std::int32_t x, std::uint32_t line_width,
                             std::span<std::uint8_t> glyph_buffer, std::uint8_t size_class) const {
  const auto rows = static_cast<std::int32_t>(std::min<std::size_t>(glyph_buffer.size() / 64, 1u << 20));
  render_glyphs(expanded, size_class, rows, glyph_buffer);
  const Cell& cell = cell_of(size_class);
  const auto p = nul_padded_copy(expanded);
  TextSize size;
  std::int64_t pen = x, in_line = 0;
  const auto end_line = [&] {
    size.width = std::max(size.width, static_cast<std::uint32_t>(std::clamp<std::int64_t>(pen, 0, line_width)));
  };
  for (std::size_t i = 0;;) {
    const Element e = element_at(p, i);
    if (e.kind == Kind::End) break;
    i = after(p, i, e);
    // The same elements the renderer places: escapes and "%" escapes that draw nothing
    // take no cell of the picture.
    if (e.kind != Kind::Glyph) continue;
    if (in_line == 0) ++size.lines;
    pen += advance(e.glyph, size_class);
    if (++in_line == cell.per_band) {
      end_line();
      pen = in_line = 0;
    }
  }
  // A line that was just filled has already been counted and left in_line at 0; this takes the
  // partial last one.
  if (in_line > 0) end_line();
  return size;
}

}  // namespace tovel::desktop
