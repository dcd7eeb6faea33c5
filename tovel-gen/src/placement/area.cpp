/*
 * Packs a volume's area tables into one blob. `generate` finds each table by symbol, reads its
 * rows from the program image and appends them as little fields in a fixed order, which is the
 * whole format: nothing in the blob labels a section. Lists of varying length are preceded by
 * their count, while the dungeon rows have a fixed number and carry none. Event areas come from
 * two places, the game's table and the addresses built inside a function, and both go through
 * `push_event_area`. The first error ends the run and the partly filled blob is dropped.
 */
#include "tovel/gen/placement/area.h"

#include <array>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/volume.h"

namespace tovel::area {

namespace {

using placement::Blob;
using placement::push_u32;

// Row sizes are in bytes and the rows are handled as 32-bit words: 48 bytes are 12 words, 84 bytes
// are 21.
constexpr std::uint32_t kKeywordRow = 48;
constexpr std::uint32_t kEventAreaRow = 84;
constexpr std::uint32_t kDungeonRows = 11;
constexpr std::uint32_t kDungeonRow = 8;
constexpr std::uint32_t kNameLimit = 64;
// MIPS register numbers, compared with the `rs` and `rt` fields of an instruction.
constexpr std::uint32_t kV0 = 2, kV1 = 3;

// `i` counts words, not bytes, and is not checked: the caller has to keep it below `bytes.size() /
// 4`.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t i) { return le::u32(bytes.data() + 4 * i); }

// One row of a word_ list, kept with the list's letter (0 to 2) and digit (1 to 4).
struct KeywordRow {
  std::vector<std::uint8_t> bytes;
  std::uint32_t letter;
  std::uint8_t digit;
};

// Goes through the digits outside and the letters inside, so the lists come out as `word_a1`,
// `word_b1`, `word_c1`, `word_a2` and so on to `word_c4`. That order is also the order of the
// records in the blob. One missing list fails the whole read.
std::expected<std::vector<KeywordRow>, std::string> keyword_rows(const Program& program) {
  std::vector<KeywordRow> rows;
  for (std::uint8_t digit = 1; digit <= 4; ++digit) {
    for (std::uint32_t letter = 0; letter < 3; ++letter) {
      auto list = symbol_address(program, fmt::format("word_{}{}", static_cast<char>('a' + letter), digit));
      if (!list) return std::unexpected(list.error());
      // The row count comes from the symbol's size, rounded down: a list of 100 bytes gives 2 rows
      // and its last 4 bytes are left out.
      for (std::uint32_t i = 0; i < list->size / kKeywordRow; ++i) {
        auto row = program.read(list->address + i * kKeywordRow, kKeywordRow);
        if (!row) return std::unexpected(row.error());
        rows.push_back({std::move(*row), letter, digit});
      }
    }
  }
  return rows;
}

std::expected<std::uint32_t, std::string> read_global(const Program& program, std::string_view name) {
  auto s = symbol_address(program, name);
  if (!s) return std::unexpected(s.error());
  return program.read_u32(s->address);
}

}  // namespace

std::expected<SymbolAddress, std::string> symbol_address(const Program& program, std::string_view name) {
  const Symbol* s = program.symbol(name);
  if (!s) return std::unexpected(fmt::format("no symbol {}", name));
  return SymbolAddress{s->value, s->size};
}

// Has three outcomes: an error when the text can't be read, `nullopt` for a null pointer, and a
// string, which may be empty. Callers decide whether null and empty differ.
std::expected<std::optional<std::string>, std::string> read_name(const Program& program, std::uint32_t address) {
  if (address == 0) return std::nullopt;
  auto bytes = program.read_cstr(address, kNameLimit);
  if (!bytes) return std::unexpected(bytes.error());
  return placement::latin1_to_string(*bytes);
}

// Writes word 0, then words 1 to 3 as names in place of their pointers, then words 4 to 20 as they
// are. An error can leave part of a row in `blob`, so the caller has to discard it.
std::expected<void, std::string> push_event_area(const Program& program, std::uint32_t address, Blob& blob) {
  auto row = program.read(address, kEventAreaRow);
  if (!row) return std::unexpected(row.error());
  push_u32(blob, word(*row, 0));
  for (std::size_t i = 1; i <= 3; ++i) {
    auto name = read_name(program, word(*row, i));
    if (!name) return std::unexpected(name.error());
    // The flag byte keeps a null name apart from an empty one. For a null name it is 0 and no
    // string follows.
    le::put8(blob, *name ? 1 : 0);
    if (*name) placement::push_bytes(blob, **name);
  }
  for (std::size_t i = 4; i < kEventAreaRow / 4; ++i) push_u32(blob, word(*row, i));
  return {};
}

// Reads the instructions straight through without following branches, and returns the addresses in
// code order with repeats kept. `upper` remembers the last `lui` of each register, with 0 standing
// for none seen.
std::expected<std::vector<std::uint32_t>, std::string> event_area_targets(const Program& program) {
  auto function = symbol_address(program, "qrGetEventAreaInfo__Fi");
  if (!function) return std::unexpected(function.error());
  auto code = program.read(function->address, function->size & ~3u);
  if (!code) return std::unexpected(code.error());

  // The function is a switch over the area number whose cases load a case number into v1
  // and the row's address into v0: each `li v1` arms the next address-forming addiu to v0.
  std::array<std::uint32_t, 32> upper{};
  bool armed = false;
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < code->size() / 4; ++i) {
    const std::uint32_t w = word(*code, i);
    if (mips::opcode(w) == mips::kOpLui) {
      upper[mips::rt(w)] = mips::imm(w) << 16;
    } else if (mips::opcode(w) == mips::kOpAddiu && mips::rs(w) == 0 && mips::rt(w) == kV1) {
      armed = true;
    } else if (mips::opcode(w) == mips::kOpAddiu && mips::rt(w) == kV0 && armed && upper[mips::rs(w)] != 0) {
      // The low half is signed, so it can lower the address: `lui` 0x0031 with an `addiu` of
      // 0x8000 gives 0x00310000 - 0x8000 = 0x00308000. Adding it unsigned would land 64 KiB too
      // high.
      out.push_back(upper[mips::rs(w)] + static_cast<std::uint32_t>(mips::simm(w)));
      // Disarming takes one address per `li v1`; further additions into v0 are ignored until the
      // next case number is loaded.
      armed = false;
    }
  }
  return out;
}

placement::GeneratorResult generate(std::uint8_t volume) {
  auto handle = volume::program(volume);
  // The next line dereferences `handle`, so this relies on `unloaded` not returning.
  if (!handle) volume::unloaded(handle.error());
  const Program& program = **handle;

  // 1. Every keyword list is found and read before anything is written.
  auto keywords = keyword_rows(program);
  if (!keywords) return std::unexpected(keywords.error());

  // 2. The keyword records, each name read just before its record.
  Blob blob;
  push_u32(blob, static_cast<std::uint32_t>(keywords->size()));
  for (const KeywordRow& row : *keywords) {
    auto name = read_name(program, word(row.bytes, 0));
    if (!name) return std::unexpected(name.error());
    // Word 0 is the name's pointer and is replaced by the text, so the loop below starts at word
    // 1. A null name is written as an empty string here, without the flag that event areas have.
    placement::push_bytes(blob, name->value_or(""));
    push_u32(blob, row.letter);
    le::put8(blob, row.digit);
    for (std::size_t i = 1; i < kKeywordRow / 4; ++i) push_u32(blob, word(row.bytes, i));
  }

  // 3. dungeonData: the port's type holds eleven rows; any tail past them is padding.
  auto dungeon = symbol_address(program, "dungeonData");
  if (!dungeon) return std::unexpected(dungeon.error());
  // The division rounds down, so sizes from 88 to 95 bytes pass and just the first 88 are read.
  if (dungeon->size / kDungeonRow != kDungeonRows)
    return std::unexpected(fmt::format("dungeonData has {} rows, the port's type 11", dungeon->size / kDungeonRow));
  auto dungeon_bytes = program.read(dungeon->address, kDungeonRows * kDungeonRow);
  if (!dungeon_bytes) return std::unexpected(dungeon_bytes.error());
  for (std::size_t i = 0; i < kDungeonRows * kDungeonRow / 4; ++i) push_u32(blob, word(*dungeon_bytes, i));

  // 4. The listed event areas.
  auto count = read_global(program, "eventAreaInfoNum");
  if (!count) return std::unexpected(count.error());
  auto events = symbol_address(program, "eventAreaInfo");
  if (!events) return std::unexpected(events.error());
  push_u32(blob, *count);
  // The game's own counter sets the number of rows here, not the size of the `eventAreaInfo`
  // symbol.
  for (std::uint32_t i = 0; i < *count; ++i)
    if (auto pushed = push_event_area(program, events->address + i * kEventAreaRow, blob); !pushed)
      return std::unexpected(pushed.error());

  // 5. The event areas only the code names.
  auto targets = event_area_targets(program);
  if (!targets) return std::unexpected(targets.error());
  push_u32(blob, static_cast<std::uint32_t>(targets->size()));
  for (std::uint32_t address : *targets)
    if (auto pushed = push_event_area(program, address, blob); !pushed) return std::unexpected(pushed.error());

  // 6. The volume's number.
  auto number = read_global(program, "volumeNum");
  if (!number) return std::unexpected(number.error());
  push_u32(blob, *number);
  return blob;
}

}  // namespace tovel::area
