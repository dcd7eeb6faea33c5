/*
 * Builds small fonts and table files in memory and puts them in place of a disc's in the
 * process-wide store. The font helpers start from an empty bitmap and write glyph rows through one
 * shared address calculation. The file builders chain TableFile's appending calls, whose order is
 * the file's layout. StoreFiles serves a map of such files for its lifetime, and its destructor
 * goes back to the disc reader rather than to an earlier StoreFiles, so two of them should not
 * overlap.
 */
#include "kanji_fixture.h"

#include <array>

namespace tovel::desktop::testing {
namespace {

// The bitmap is a sheet 16 cells wide, `line` bytes to a cell's pixel row, and `to` is included.
// Small glyph 18 at row 2 starts at 1 * 1024 + 2 * 64 + 2 * 4 = 1160.
void fill_cells(std::vector<std::uint8_t>& bitmap, std::size_t glyph_row, std::size_t pixel_row, std::size_t line,
                std::uint32_t g, std::uint32_t from, std::uint32_t to, const std::vector<std::uint8_t>& row) {
  for (std::uint32_t r = from; r <= to; ++r) {
    const std::size_t start = (g / 16) * glyph_row + r * pixel_row + (g % 16) * line;
    // Bytes beyond the cell's width are dropped so they can't spill into the next glyph, and a
    // short row leaves the rest untouched. A glyph past the sheet, such as small glyph 144, makes
    // at() throw.
    for (std::size_t b = 0; b < row.size() && b < line; ++b) bitmap.at(start + b) = row[b];
  }
}

}  // namespace

std::span<const Rgba> test_colours() {
  // Static because the returned span only points at the colours and must outlive this call.
  static const std::vector<Rgba> colours = [] {
    std::vector<Rgba> c;
    for (int i = 0; i < 24; ++i)
      c.push_back({std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), 0x80});
    return c;
  }();
  return colours;
}

KanjiFont blank_font() {
  KanjiFont f;
  // Nine rows of 16 glyphs, each row 16 pixel rows of 64 bytes; the large sheet has 20 pixel rows
  // of 96.
  f.small_glyphs.assign(9 * 1024, 0);
  f.large_glyphs.assign(9 * 1920, 0);
  f.palette = {0x00000000u, 0x80FFFFFFu};
  f.colours = test_colours();
  return f;
}

void fill_small(KanjiFont& font, std::uint32_t g, std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> row) {
  fill_cells(font.small_glyphs, 1024, 64, 4, g, from, to, row);
}

void fill_large(KanjiFont& font, std::uint32_t g, std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> row) {
  fill_cells(font.large_glyphs, 1920, 96, 6, g, from, to, row);
}

TableFile& TableFile::u8(std::uint8_t v) {
  out.push_back(v);
  return *this;
}
// The low byte goes first, and the wider writers build on this one: 0x1234 is stored as 34 12.
TableFile& TableFile::u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
TableFile& TableFile::u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
TableFile& TableFile::u64(std::uint64_t v) { return u32(std::uint32_t(v)).u32(std::uint32_t(v >> 32)); }
// A 32-bit length and then the characters, with no terminator, so an empty text is four zero
// bytes.
TableFile& TableFile::text(std::string_view t) {
  u32(std::uint32_t(t.size()));
  out.insert(out.end(), t.begin(), t.end());
  return *this;
}
TableFile& TableFile::bytes(const Bytes& b) {
  u32(std::uint32_t(b.size()));
  out.insert(out.end(), b.begin(), b.end());
  return *this;
}
// The count is in elements, not bytes: three values write 3 and then six bytes.
TableFile& TableFile::i16s(const std::vector<std::int16_t>& v) {
  u32(std::uint32_t(v.size()));
  for (auto x : v) u16(std::uint16_t(x));
  return *this;
}

Bytes fonts_file(const Bytes& ef8x16, const Bytes& past, const Bytes& ef12x20) {
  return TableFile().bytes(ef8x16).bytes(past).bytes(ef12x20).out;
}

Bytes kanji_file(const std::vector<std::int16_t>& s, const std::vector<std::int16_t>& s_past,
                 const std::vector<std::int16_t>& l, const std::vector<std::int16_t>& l_past,
                 const std::vector<Rgba>& colours) {
  TableFile f;
  f.i16s(s).i16s(s_past).i16s(l).i16s(l_past);
  f.u32(std::uint32_t(colours.size()));
  for (const auto& c : colours) f.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
  // The leading 3 is the count of the 64-bit values after it and has to change with them.
  f.u32(3).u64(0x44).u64(0x48).u64(0x4C);
  return f.out;
}

Bytes title_file(const std::vector<std::string_view>& mc_dir_names) {
  TableFile f;
  f.u32(0);                                    // time_idol_rank
  // Nothing in the file marks where a field begins, so these fillers keep the folder names at
  // their place.
  for (int i = 0; i < 14; ++i) f.text("word");  // yes .. vol
  f.u32(0);                                    // save_sys_msg
  f.u32(std::uint32_t(mc_dir_names.size()));
  for (auto n : mc_dir_names) f.text(n);
  return f.out;
}

std::map<std::pair<int, store::Group>, Bytes> card_title_groups() {
  return {{{0, store::Group::Title}, title_file({"/ABC", "/X", "/Y", "/Z"})},
          {{1, store::Group::Title}, title_file({"/p", "//ABC", "", ""})},
          {{2, store::Group::Title}, title_file({"", "", "ABC", ""})},
          {{3, store::Group::Title}, title_file({"", "", ""})}};
}

StoreFiles::StoreFiles(std::map<std::pair<int, store::Group>, Bytes> files) {
  // The tables that fixtures before this one read are not this one's.
  store::instance().forget_groups_for_tests();
  // The source shares the counter instead of capturing `this`, so it doesn't depend on this
  // object's address or lifetime.
  auto reads = reads_;
  store::instance().set_byte_source([files = std::move(files), reads](Volume v, store::Group g) -> store::GroupBytes {
    // Counted before the lookup, so a read that fails counts too.
    ++*reads;
    auto it = files.find({v.index(), g});
    if (it == files.end()) return std::unexpected(std::string("not in this test"));
    return it->second;
  });
  store::instance().set_disc(Volume::from_index(0), "/nonexistent/volume1.iso");
}

StoreFiles::~StoreFiles() {
  // Groups already read are dropped, or a later test could still get this one's.
  store::instance().forget_groups_for_tests();
  store::instance().set_disc(Volume::from_index(0), std::nullopt);
  store::instance().set_byte_source(
      [](Volume v, store::Group g) { return store::instance().read_from_disc_or_dev(v, g); });
}

// The tables of the current volume (0) and, past the small tables' ends, the font's
// volume (2); the palette of "CLT_xasc00".
std::map<std::pair<int, store::Group>, Bytes> font_groups() {
  // Each list gets its own fill value, so a single byte or entry tells which volume and list it
  // came from; colour 6 stands out from the rest.
  std::vector<Rgba> colours(24, Rgba{1, 2, 3, 4});
  colours[6] = {0x80, 0x80, 0x00, 0x80};
  std::map<std::pair<int, store::Group>, Bytes> files;
  files[{0, store::Group::Fonts}] = fonts_file(Bytes(7168, 0x11), Bytes(2048, 0x22), Bytes(1920, 0x33));
  files[{2, store::Group::Fonts}] = fonts_file(Bytes(7168, 0x44), Bytes(2048, 0x55), Bytes(1920, 0x66));
  files[{0, store::Group::Kanji}] = kanji_file(std::vector<std::int16_t>(128, 1), {2, 2, 2},
                                                        std::vector<std::int16_t>(128, 3), {4, 4, 4}, colours);
  files[{2, store::Group::Kanji}] = kanji_file(std::vector<std::int16_t>(128, 5), {6, 6, 6},
                                                        std::vector<std::int16_t>(128, 7), {8, 8, 8}, colours);
  return files;
}

}  // namespace tovel::desktop::testing
