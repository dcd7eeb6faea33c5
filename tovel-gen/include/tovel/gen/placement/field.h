#pragma once
// The field placement: the tables the console's world generator builds its random fields
// from (asset names, mesh names, object rows, backgrounds), the numbers it keeps in the
// code of WORLD::Generate, the names WORLD::Init and SetLake form in their code, and the
// ground mesh cells the two mesh routines produce when run in the EE emulator, all read
// from volume 1's program with the gcmn overlay and written as one blob.
//
//   auto blob = tovel::field::generate(program);   // or field::generate(volume) in a run
//   if (!blob) return std::unexpected(blob.error());   // "fieldqrs has 12 entries"
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/gen/placement/placement.h"
#include "tovel/gen/program.h"
#include "tovel/gen/xfer.h"

namespace tovel::field {

template <class T>
using Result = std::expected<T, std::string>;
using placement::Blob;

// Every per-field-type table of the generator has one entry per field type 0 to 10.
inline constexpr std::size_t kFieldTypes = 11;

// One console function's instruction words; index i stands for address + 4i.
struct FieldCode {
  std::vector<std::uint32_t> words;
  const Program* program = nullptr;
  xfer::BuiltAddresses built;
  std::uint32_t address = 0;
};

// The function's words (its symbol's size, rounded down to whole words) and the addresses
// they build; "no symbol {}" or the program's read error.
Result<FieldCode> code_of(const Program& program, std::string_view function);
// The same for words held by the caller (decoders under test, the fuzz target).
FieldCode code_from_words(std::vector<std::uint32_t> words, std::uint32_t address, std::optional<std::uint32_t> gp);
// The indices, ascending, of the words that are the jal of the callee.
std::vector<std::size_t> calls_to(const FieldCode& code, std::uint32_t callee);
Result<std::vector<std::size_t>> calls_to(const FieldCode& code, std::string_view callee);
// The only index of a list of one, else "{what}: found {n}, expected 1".
Result<std::size_t> one_call(std::span<const std::size_t> indices, std::string_view what);

// One optional name per word of the symbol (0: none).
Result<std::vector<std::optional<std::string>>> string_table(const Program& program, std::string_view symbol);
struct TablePair {
  std::uint32_t address = 0;
  std::int32_t count = 0;
};
// The 11 (address, count) entries of an 8-byte-entry table; "{}[{}]: {} rows" for a
// negative count.
Result<std::array<TablePair, kFieldTypes>> table_pairs(const Program& program, std::string_view symbol);
// 11 lists of names: per pair the count, then each pointed-at name; "{}: a NULL name".
Result<void> push_name_lists(const Program& program, std::string_view symbol, Blob& blob);
// The name at the pointer, or "{what}: a NULL name" for 0.
Result<std::string> name_at(const Program& program, std::uint32_t pointer, std::string_view what);
void push_optional_text(Blob& blob, const std::optional<std::string>& text);

// The initial draws of the field's random generator, [field type][min(weather, 9)].
extern const std::array<std::array<std::uint16_t, 10>, kFieldTypes> kInitDraws;

// ---- WORLD::Generate's constants ----

struct Branch {
  std::uint32_t index = 0;
  std::int32_t constant = 0;
  std::uint8_t kind = 0;  // 0 beq against a constant, 1 bne against one, 2 beqz
  std::uint32_t target = 0;
  bool operator==(const Branch&) const = default;
};
// The compare-with-constant branches of instructions [first, end).
std::vector<Branch> branches(const FieldCode& code, std::size_t first, std::size_t end);
// The s-register a0 is moved into within the first 16 words, else s0.
std::uint32_t this_register(const FieldCode& code);
// The float a lui (and ori) at j..j+2 builds and an mtc1 to $f{fp} at j+1..j+3 moves.
std::optional<std::uint32_t> float_at(const FieldCode& code, std::uint32_t fp, std::size_t j);

struct Constants {
  std::vector<std::int32_t> no_entrance;
  std::vector<std::int32_t> lake_fields;
  std::vector<std::int32_t> tree_rows;
  std::map<std::uint32_t, std::int32_t> counts;
  std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> divide;
  std::array<std::uint32_t, 3> percent{};
  std::array<std::pair<std::uint32_t, std::uint32_t>, 3> hills{};
  std::pair<std::uint32_t, std::uint32_t> large_hill{};
  std::pair<std::uint32_t, std::uint32_t> small_hill{};
  bool operator==(const Constants&) const = default;
};
// What the field builder was made for.
const Constants& expected_constants();
// "Constants { no_entrance: [..], ... }".
std::string debug(const Constants& constants);

// The callees WORLD::Generate's calls are recognised by.
struct GeneratorCallees {
  std::uint32_t set_dungeon_enter = 0, set_lake = 0, init_quad = 0, set_base_object = 0, set_tree_object = 0,
                make_hill = 0;
};
Result<Constants> world_constants(const Program& program);
Result<Constants> world_constants(const FieldCode& code, const GeneratorCallees& callees);
// "WORLD::Generate says {}, the generator expects {}" when the record differs.
Result<void> check_constants(const Constants& constants);
// Section 9 of the blob.
void push_constants(Blob& blob, const Constants& constants);

// ---- WORLD::Init's and SetLake's names ----

// (effect name, lake animation name).
Result<std::pair<std::string, std::string>> init_names(const Program& program);
// The aurora's six names.
Result<std::vector<std::string>> aurora(const Program& program);

// ---- the ground meshes, run in the emulator ----

struct Cell {
  std::uint8_t slot = 0;
  std::uint8_t row = 0;  // signed offsets from the centre cell, as their low bytes
  std::uint8_t column = 0;
  bool operator==(const Cell&) const = default;
};
// SetMESH2's index and point cells, then SetSmallMESH's.
using FieldMeshes = std::array<std::vector<Cell>, 4>;
inline constexpr std::uint64_t kMeshBudget = 10'000'000;
// The mesh sub-objects' words and the 256 index and 256 point sentinels.
void reset_mesh_sentinels(std::span<std::uint8_t> memory);
// (index cells, point cells) in slot order, offsets from the centre (row, column).
std::pair<std::vector<Cell>, std::vector<Cell>> mesh_cells(std::span<const std::uint8_t> memory,
                                                           std::uint32_t row, std::uint32_t column);
Result<FieldMeshes> meshes(const Program& program);

// ---- backgrounds ----

Result<void> push_background_row(const Program& program, std::uint32_t address, Blob& blob);
// Section 13: backqrs, backqrs2, BGTBL, BGTBL2, BgMatName, BgMatName2.
Result<void> push_backgrounds(const Program& program, Blob& blob);

// The whole blob from the program with the gcmn overlay.
Result<Blob> generate(const Program& program);
// The generator of a run: volume 1's program with gcmn from the cache.
placement::GeneratorResult generate(std::uint8_t volume);

}  // namespace tovel::field
