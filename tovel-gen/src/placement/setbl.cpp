// The setbl table: the rows of setbl.cpp's effect set data, from spc0SeData through the
// end of inuSeData, and the two pointer tables into them as row numbers.
#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/placement/sound.h"
#include "tovel/gen/volume.h"

namespace tovel::sound {

namespace {

constexpr std::uint32_t kRow = 8;

struct Table {
  std::string_view name;
  area::SymbolAddress symbol;
};

// Where a pointer table ends: at the nearest known address above it, not at its recorded
// size, which a stripped volume may not know exactly.
Result<std::uint32_t> extent(const Table& table, const std::vector<std::uint32_t>& known, std::uint32_t end) {
  std::optional<std::uint32_t> above;
  for (std::uint32_t a : known)
    if (a > table.symbol.address && (!above || a < *above)) above = a;
  if (above) return *above;
  // With nothing above it, a table at or past the data's end has no length at all.
  if (table.symbol.address >= end) return std::unexpected(fmt::format("{} lies past setbl.cpp's data", table.name));
  return end;
}

Result<void> push_pointers(const Program& gcmn, const Table& table, std::uint32_t extent, std::uint32_t start,
                           std::uint32_t end, Blob& blob) {
  const std::uint32_t count = (extent - table.symbol.address) / 4;
  placement::push_u32(blob, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto pointer = gcmn.read_u32(table.symbol.address + 4 * i);
    if (!pointer) return std::unexpected(pointer.error());
    if (*pointer == 0) {
      le::put8(blob, 0);
      continue;
    }
    if (*pointer < start || *pointer >= end || (*pointer - start) % kRow != 0)
      return std::unexpected(fmt::format("{}[{}] = 0x{:08x} is not a row of setbl.cpp", table.name, i, *pointer));
    le::put8(blob, 1);
    le::put16(blob, static_cast<std::uint16_t>((*pointer - start) / kRow));
  }
  return {};
}

// Every word of the table, as places where some other part of the data begins.
Result<void> collect_words(const Program& gcmn, const area::SymbolAddress& table, std::vector<std::uint32_t>& known) {
  for (std::uint32_t i = 0; i < table.size / 4; ++i) {
    auto word = gcmn.read_u32(table.address + 4 * i);
    if (!word) return std::unexpected(word.error());
    known.push_back(*word);
  }
  return {};
}

}  // namespace

Result<Blob> setbl_blob(const Program& gcmn) {
  // 1. The start: spc0SeData, else the first row spcSeTbl points at.
  std::uint32_t start = 0;
  if (const Symbol* first = gcmn.symbol("spc0SeData")) {
    start = first->value;
  } else {
    auto table = area::symbol_address(gcmn, "spcSeTbl");
    if (!table) return std::unexpected(table.error());
    auto word = gcmn.read_u32(table->address);
    if (!word) return std::unexpected(word.error());
    start = *word;
  }
  // 2 and 3. The end, and whole rows between the two.
  auto last = area::symbol_address(gcmn, "inuSeData");
  if (!last) return std::unexpected(last.error());
  const std::uint32_t end = last->address + last->size;
  if (start % kRow != 0 || (end - start) % kRow != 0)
    return std::unexpected("setbl.cpp's data is not in 8-byte rows");

  // 4. The rows.
  Blob blob;
  placement::push_u32(blob, start);
  placement::push_u32(blob, (end - start) / kRow);
  if (end > start) {
    for (std::uint32_t at = start; at != end; at += kRow) {
      auto row = gcmn.read(at, kRow);
      if (!row) return std::unexpected(row.error());
      placement::push_u32(blob, le::u32(row->data()));
      le::put8(blob, (*row)[4]);
      le::put8(blob, (*row)[5]);
    }
  }

  // 5 and 6. The pointer tables and every address known to begin something.
  auto spc = area::symbol_address(gcmn, "spcSeTbl");
  if (!spc) return std::unexpected(spc.error());
  auto enemy = area::symbol_address(gcmn, "enemySeTbl");
  if (!enemy) return std::unexpected(enemy.error());
  std::vector<std::uint32_t> known{last->address, spc->address};
  if (auto ok = collect_words(gcmn, *spc, known); !ok) return std::unexpected(ok.error());
  known.push_back(enemy->address);
  if (auto ok = collect_words(gcmn, *enemy, known); !ok) return std::unexpected(ok.error());

  // 7 and 8. Each table up to its extent, pointers turned into row numbers.
  for (const Table& table : {Table{"spcSeTbl", *spc}, Table{"enemySeTbl", *enemy}}) {
    auto to = extent(table, known, end);
    if (!to) return std::unexpected(to.error());
    if (auto ok = push_pointers(gcmn, table, *to, start, end, blob); !ok) return std::unexpected(ok.error());
  }

  // 9. inuSeData's own row.
  le::put16(blob, static_cast<std::uint16_t>((last->address - start) / kRow));
  return blob;
}

placement::GeneratorResult generate_setbl(std::uint8_t volume) {
  auto gcmn = volume::program(volume, "gcmn");
  if (!gcmn) volume::unloaded(gcmn.error());
  auto blob = setbl_blob(**gcmn);
  if (!blob) return std::unexpected(blob.error());
  return std::move(*blob);
}

}  // namespace tovel::sound
