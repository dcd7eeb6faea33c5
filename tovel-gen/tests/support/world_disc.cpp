/*
 * Fills a volume's regions with five sets of tables and returns the symbols and the finder line
 * that lead to them. One WorldWriter carries the regions, the volume and the shift through its
 * steps. Blocks are allocated first, and their addresses then go into tables at fixed places, into
 * symbols or into the finder line. Text and row contents depend on the volume, so blocks of two
 * volumes can be told apart.
 */
#include "world_disc.h"

#include <fmt/format.h>

#include "iso_builder.h"
#include "tovel/gen/readers.h"

namespace tovel::test {

namespace {

// These are addresses before the shift: each use adds `s`, and the symbols must carry the same
// shifted address.
constexpr std::uint32_t kNaviMarkTable = 0x00619408;
constexpr std::uint32_t kNaviMapTownTable = 0x00619420;
constexpr std::uint32_t kNaviLines = 0x00619440;
constexpr std::uint32_t kTownLines[5] = {8, 10, 10, 18, 14};
constexpr std::uint32_t kQrsNames = 0x005ed900;
constexpr std::uint32_t kClipTable = 0x005edeb0;
constexpr std::uint32_t kLandmarkSize = 48, kIconPosSize = 36, kIconSize = 24;

struct WorldWriter {
  Region& gcmn;
  Region& main;
  Volume v;
  std::uint32_t s;
  WorldTables out;

  void symbol(std::string name, std::uint32_t address, std::uint32_t size, bool in_main = false) {
    out.symbols.push_back({std::move(name), address, size, in_main});
  }
  std::uint32_t text(std::string_view what, std::uint32_t k) { return gcmn.texts({fmt::format("{} {} v{}", what, k, v.index() + 1)}); }
  // n text pointers, `null_at` (when below n) NULL, and a NULL after them when `ended`.
  std::uint32_t texts(std::string_view what, std::uint32_t n, bool ended, std::uint32_t null_at = ~0u) {
    // Room for the closing NULL is allocated even when `ended` is false; that last word is then
    // left unwritten, so a reader has to know n.
    const std::uint32_t table = gcmn.alloc(4 * (n + 1));
    for (std::uint32_t k = 0; k < n; ++k) gcmn.put32(table + 4 * k, k == null_at ? 0 : text(what, k));
    if (ended) gcmn.put32(table + 4 * n, 0);
    return table;
  }
  std::uint32_t rows(std::uint32_t n, std::uint32_t size, std::uint32_t seed) {
    const std::uint32_t at = gcmn.alloc(n * size);
    // The volume is part of the seed: seed 70 stays 70 on volume 1 and becomes 101 on volume 2.
    gcmn.put(at, pattern_bytes(n * size, seed + 31 * v.index()));
    return at;
  }

  void navigation() {
    std::uint8_t half[2];
    for (std::uint32_t t = 0; t < 5; ++t) {
      le::store16(half, static_cast<std::uint16_t>(kNaviMarks[t]));
      gcmn.put(kNaviMarkTable + s + 2 * t, half);
      // A mark of 2 gives three rows, 144 bytes; 0 and -1 both give one. Without the test, -1
      // would come out as no rows at all.
      const std::uint32_t n = kNaviMarks[t] < 1 ? 1u : static_cast<std::uint32_t>(kNaviMarks[t]) + 1;
      gcmn.put32(kNaviMapTownTable + s + 4 * t, rows(n, kLandmarkSize, 70 + t));
      // A line holds its lengths: a at byte 2, b after 2a more bytes; line 1 is NULL.
      const std::uint32_t lines = gcmn.alloc(4 * kTownLines[t]);
      for (std::uint32_t i = 0; i < kTownLines[t]; ++i) {
        if (i == 1) {
          gcmn.put32(lines + 4 * i, 0);
          continue;
        }
        const std::uint8_t a = static_cast<std::uint8_t>(i % 3), b = static_cast<std::uint8_t>((i + t) % 4);
        Bytes line{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i), a};
        for (int k = 0; k < 2 * a; ++k) line.push_back(static_cast<std::uint8_t>(0x40 + k));
        line.push_back(b);
        for (int k = 0; k < b; ++k) line.push_back(static_cast<std::uint8_t>(0x80 + k));
        const std::uint32_t at = gcmn.alloc(static_cast<std::uint32_t>(line.size()));
        gcmn.put(at, line);
        gcmn.put32(lines + 4 * i, at);
      }
      gcmn.put32(kNaviLines + s + 4 * t, lines);
    }
    symbol("naviMapTownTable", kNaviMapTownTable + s, 20);
    symbol("naviMainLinesOfTownTable", kNaviLines + s, 20);
  }

  // The file names, and the clips by file type: seven for type 15, else three.
  void clips() {
    const std::uint32_t types = world_file_types(v);
    for (std::uint32_t j = 0; j < types; ++j) gcmn.put32(kQrsNames + s + 4 * j, text("qrs", j));
    gcmn.put32(kQrsNames + s + 4 * types, 0);
    for (std::uint32_t j = 0; j < types; ++j)
      gcmn.put32(kClipTable + s + 4 * j, texts(fmt::format("clip{}", j), j == 15 ? 7 : 3, false, j == 0 ? 2 : ~0u));
    symbol("rtpcAnmTbl", kClipTable + s, 4 * types);
  }

  // The tables only the walking PCs' code leads to, and the scan's answer naming them.
  void walking_pcs() {
    manifest::WalkingPcTables t;
    t.tvpc_weapons = texts("tvpc", world_tvpc_weapons(v), true);
    // On volume 1 only the first list is written; the other fields keep their defaults and still
    // go into the finder line.
    if (v.index() != 0) {
      t.sign_weapons = texts("sign", 8, false, 1);
      std::uint32_t lists[3];
      for (std::uint32_t k = 0; k < 3; ++k) lists[k] = rows(kSearchEntries, 4, 90 + k);
      t.search_marks = gcmn.alloc(4 * kSearchRows);
      // Row 2 is NULL and rows 0 and 3 share a list, so five rows lead to three distinct lists.
      const std::uint32_t pointers[kSearchRows] = {lists[0], lists[1], 0, lists[0], lists[2]};
      for (std::uint32_t k = 0; k < kSearchRows; ++k) gcmn.put32(t.search_marks + 4 * k, pointers[k]);
      t.search_rows = kSearchRows;
      t.search_dummies = texts("dummy", kSearchDummies, true);
      t.extra_rows = main.alloc(4 * std::size(kWalkExtraRows));
      for (std::size_t k = 0; k < std::size(kWalkExtraRows); ++k)
        main.put32(t.extra_rows + 4 * static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(kWalkExtraRows[k]));
      t.extra_count = static_cast<std::uint32_t>(std::size(kWalkExtraRows));
    }
    // The volume number is decimal, but all seven fields after it, the two counts included, are
    // hex without a prefix. Their order is that of the arguments.
    out.finders = fmt::format("{} {} {:x} {:x} {:x} {:x} {:x} {:x} {:x}\n", manifest::kWalkingPcSeam, v.index() + 1,
                              t.tvpc_weapons, t.sign_weapons, t.search_marks, t.search_rows, t.search_dummies,
                              t.extra_rows, t.extra_count);
  }

  // The town maps' signs under symbols out of name order, one named twice.
  void signs() {
    const std::uint32_t second = rows(kTownSigns[1], kIconPosSize, 120);
    const std::uint32_t first = rows(kTownSigns[0], kIconPosSize, 121);
    symbol("RT02ICONPOS", second, kTownSigns[1] * kIconPosSize);
    symbol("RT01ICONPOS", first, kTownSigns[0] * kIconPosSize);
    symbol("RT01ICONPOS", first, kTownSigns[0] * kIconPosSize);
  }

  // Per field type: NULL for type 0, a pointer inside another block (no symbol starts
  // there) for type 2, else a block of 1 to 3 rows under its own symbol.
  void icons() {
    static constexpr std::pair<const char*, std::uint32_t> kTables[] = {
        {"KeyIconTBL", 0x00658680}, {"SubIconTBL", 0x006586b0}, {"BaseIconTBL", 0x006586e0}, {"TreeIconTBL", 0x00658710}};
    for (auto [name, table] : kTables) {
      std::uint32_t inside = 0;
      for (std::uint32_t t = 0; t < 11; ++t) {
        std::uint32_t p = 0;
        if (t == 2) {
          p = inside;
        } else if (t != 0) {
          // Types 1, 3 and 4 get two, one and two rows. The seed leaves the table out, so the same
          // type has the same seed in all four tables.
          const std::uint32_t n = 1 + t % 3;
          p = rows(n, kIconSize, 140 + t);
          symbol(fmt::format("{}_{}", name, t), p, n * kIconSize);
          // Type 1 must come before type 2, which takes this pointer: 12 bytes in is the middle of
          // the first 24-byte row.
          if (t == 1) inside = p + 12;
        }
        gcmn.put32(table + s + 4 * t, p);
      }
      symbol(name, table + s, 44);
    }
  }
};

}  // namespace

WorldTables write_world_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift) {
  WorldWriter w{gcmn, main, v, shift, {}};
  w.navigation();
  w.clips();
  w.walking_pcs();
  w.signs();
  w.icons();
  // `out` is a member, so a plain return would copy it.
  return std::move(w.out);
}

}  // namespace tovel::test
