/*
 * Extracts the EditDungeon table from the program and flattens it, with the room and second-record
 * arrays its rows point at, into a blob. The table's address comes from its symbol and its length
 * from the loop bound in the DUNGEON constructor. edit_dungeons gathers the rows and collects the
 * runs they refer to, and push_edit_dungeons reads the records of those runs from the program.
 * Runs are written before rows, because a row names its runs by number.
 */
#include "tovel/gen/placement/dungeon_edit.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/bytes.h"

namespace tovel::dungeon {

namespace {

// Sizes in bytes: a row is 6 words, a room record 19 and a second record 8. The word indices used
// below depend on these.
constexpr std::uint32_t kRowSize = 24, kRoomRecord = 76, kSecondRecord = 32;
// How far past the reference the constructor's loop compares its counter with the bound.
constexpr std::size_t kBoundReach = 32;

}  // namespace

Result<std::uint32_t> edit_dungeon_address(const Program& program) {
  const Symbol* edit = program.symbol("EditDungeon");
  if (!edit) return std::unexpected("no symbol EditDungeon");
  return edit->value;
}

Result<std::uint32_t> edit_dungeon_count(const Program& program) {
  auto code = function_code(program, "__ct__7DUNGEONFi");
  if (!code) return std::unexpected(code.error());
  auto address = edit_dungeon_address(program);
  if (!address) return std::unexpected(address.error());
  // Starting at the word that forms the table's address keeps a comparison earlier in the
  // constructor from being taken for this loop's bound.
  const auto m = std::ranges::find_if(code->built, [&](const xfer::BuiltAddress& b) { return b.address == *address; });
  if (m == code->built.end()) return std::unexpected("no EditDungeon address");
  const std::size_t end = std::min(code->words.size(), std::size_t{m->index} + kBoundReach);
  // The first sltiu in reach supplies the bound as its immediate: 0x2C43000C gives 12 rows.
  for (std::size_t i = m->index; i < end; ++i)
    if ((code->words[i] & 0xFC000000u) == 0x2C000000u) return code->words[i] & 0xFFFF;
  return std::unexpected("DUNGEON::DUNGEON: no EditDungeon bound");
}

Result<EditDungeons> edit_dungeons(const Program& program) {
  auto address = edit_dungeon_address(program);
  if (!address) return std::unexpected(address.error());
  auto count = edit_dungeon_count(program);
  if (!count) return std::unexpected(count.error());
  EditDungeons out;
  for (std::uint32_t r = 0; r < *count; ++r) {
    auto row = program.read(*address + kRowSize * r, kRowSize);
    if (!row) return std::unexpected(row.error());
    // Words 2 and 3 are the start and length of the room run, words 4 and 5 those of the second
    // run. The row keeps what intern_run returns for each, while the runs themselves collect in
    // out.
    const auto word = [&](std::size_t k) { return le::u32(row->data() + 4 * k); };
    out.rows.push_back({word(0), word(1), name_at(program, word(2), "rooms"),
                        intern_run(out.room_runs, word(2), word(3)), intern_run(out.second_runs, word(4), word(5))});
  }
  return out;
}

// Records are read only here, so a bad address or value can surface after part of the output is
// written. Bytes pushed before an error stay in the blob.
Result<void> push_edit_dungeons(const Program& program, const EditDungeons& edits, placement::Blob& blob) {
  placement::push_u32(blob, static_cast<std::uint32_t>(edits.room_runs.size()));
  for (const auto& [start, n] : edits.room_runs) {
    placement::push_u32(blob, n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t at = start + kRoomRecord * k;
      auto record = program.read(at, kRoomRecord);
      if (!record) return std::unexpected(record.error());
      const auto word = [&](std::size_t i) { return le::u32(record->data() + 4 * i); };
      const std::string label = fmt::format("the room at 0x{:08x}", at);
      for (std::size_t i = 0; i < 5; ++i) placement::push_u32(blob, word(i));
      // The test is unsigned, so a negative size is refused along with 3 and above. The message
      // shows the value as signed, so 0xFFFFFFFF reads as -1.
      if (word(5) >= 3)
        return std::unexpected(fmt::format("{}: room size {}", label, static_cast<std::int32_t>(word(5))));
      blob.push_back(static_cast<std::uint8_t>(word(5)));
      for (std::size_t i = 6; i < 9; ++i) placement::push_u32(blob, word(i));
      // Word 9 shrinks to a byte just as word 5 does, so a room takes 17 words and 2 bytes in the
      // blob. A reader cannot step through it in units of 76 bytes.
      auto mask = exit_mask(word(9), label);
      if (!mask) return std::unexpected(mask.error());
      blob.push_back(*mask);
      for (std::size_t i = 10; i < 19; ++i) placement::push_u32(blob, word(i));
    }
  }
  placement::push_u32(blob, static_cast<std::uint32_t>(edits.second_runs.size()));
  for (const auto& [start, n] : edits.second_runs) {
    placement::push_u32(blob, n);
    // Second records are copied word for word, with no field checked or narrowed.
    for (std::uint32_t k = 0; k < n; ++k)
      for (std::uint32_t i = 0; i < kSecondRecord / 4; ++i) {
        auto word = program.read_u32(start + kSecondRecord * k + 4 * i);
        if (!word) return std::unexpected(word.error());
        placement::push_u32(blob, *word);
      }
  }
  placement::push_u32(blob, static_cast<std::uint32_t>(edits.rows.size()));
  for (const EditRow& row : edits.rows) {
    placement::push_u32(blob, row.key1);
    placement::push_u32(blob, row.key2);
    placement::push_bytes(blob, row.name);
    placement::push_u32(blob, static_cast<std::uint32_t>(row.room_run));
    placement::push_u32(blob, static_cast<std::uint32_t>(row.second_run));
  }
  return {};
}

}  // namespace tovel::dungeon
