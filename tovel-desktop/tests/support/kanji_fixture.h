#pragma once
// Fonts and table groups for the text tests: small synthetic fonts whose glyphs a person
// can follow by hand, and the Fonts, Kanji and Title group files handed to the process's
// store in place of a disc's.
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/store.h"
#include "tovel/desktop/kanji.h"

namespace tovel::desktop::testing {

using Bytes = std::vector<std::uint8_t>;

// A game text from a literal (may hold any byte).
inline Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// "Coryl" and "Player".
inline const PlayerNames kNames{text("Coryl"), text("Player")};

// A small font: empty bitmaps of full size (seven glyph rows and the two past them),
// no trims, the 24 sprite colours (entry i = (i, 2i, 3i, 0x80)).
KanjiFont blank_font();
// Sets every byte of small glyph g's pixel row r (rows from `from` to `to`).
void fill_small(KanjiFont& font, std::uint32_t g, std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> row);
void fill_large(KanjiFont& font, std::uint32_t g, std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> row);
// The 24 colours blank_font uses, kept for the process.
std::span<const Rgba> test_colours();

// Table files as the store reads them.
struct TableFile {
  Bytes out;
  TableFile& u8(std::uint8_t v);
  TableFile& u16(std::uint16_t v);
  TableFile& u32(std::uint32_t v);
  TableFile& u64(std::uint64_t v);
  TableFile& text(std::string_view t);
  TableFile& bytes(const Bytes& b);  // a list of u8
  TableFile& i16s(const std::vector<std::int16_t>& v);
};
Bytes fonts_file(const Bytes& ef8x16, const Bytes& past, const Bytes& ef12x20);
Bytes kanji_file(const std::vector<std::int16_t>& s, const std::vector<std::int16_t>& s_past,
                 const std::vector<std::int16_t>& l, const std::vector<std::int16_t>& l_past,
                 const std::vector<Rgba>& colours);
Bytes title_file(const std::vector<std::string_view>& mc_dir_names);
// The four volumes' Title groups of the card tests (the store keeps a group it read for
// the process, so every test that reads them reads these): volume 1 names "/ABC", volume
// 2 "//ABC", volume 3 "ABC" and volume 4 no folder of its own.
std::map<std::pair<int, store::Group>, Bytes> card_title_groups();

// The tables of the current volume (0) and, past the small tables' ends, the font's
// volume (2); the palette of "CLT_xasc00".
std::map<std::pair<int, store::Group>, Bytes> font_groups();

// Hands the files to the process's store, by (volume index, group); every read is counted
// in `reads`. Volume 0 is registered, so it is the current volume.
class StoreFiles {
 public:
  explicit StoreFiles(std::map<std::pair<int, store::Group>, Bytes> files);
  ~StoreFiles();
  int reads() const { return *reads_; }

 private:
  std::shared_ptr<int> reads_ = std::make_shared<int>(0);
};

}  // namespace tovel::desktop::testing
