// The names WORLD::Init and SetLake form in their code (the effect, the lake's animation,
// the aurora's table) and the ground mesh cells of the two mesh routines, run in the EE
// emulator on a grid whose every value is its own cell number.
#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/placement/field.h"
#include "tovel/gen/sinit.h"

namespace tovel::field {

namespace {

constexpr std::uint32_t kInitNameLimit = 64;
// Offset in the WORLD object that receives the effect name's pointer; init_names finds the store
// by this number.
constexpr std::uint32_t kEffectStore = 0x6154;

// The bytes at an address when they read, else none (candidates are searched, not required).
std::optional<std::vector<std::uint8_t>> try_bytes(const Program& program, std::uint32_t address) {
  auto bytes = program.read_cstr(address, kInitNameLimit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool starts_with(const std::vector<std::uint8_t>& bytes, std::string_view prefix) {
  // The length test comes first so that std::equal does not run past the end of a short string.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Memory of the prepared image; every address lies far inside the emulator's 32 MiB.
void put32(std::span<std::uint8_t> memory, std::uint32_t address, std::uint32_t value) {
  for (std::uint32_t i = 0; i < 4; ++i) memory[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t get32(std::span<const std::uint8_t> memory, std::uint32_t address) { return le::u32(&memory[address]); }

// The cell grid takes 80 * 80 * 4 = 0x6400 bytes and so ends at 0x010B542C, four bytes before the
// coordinate grid; the two fills do not overlap.
constexpr std::uint32_t kCellGrid = 0x010AF02C, kCoordGrid = 0x010B5430, kMeshObject = 0x01100000;
constexpr std::uint32_t kField = 0x01000000, kModel = 0x01100100, kIndexSlots = 0x01101004,
                        kPointSlots = 0x01102000;
constexpr std::uint32_t kGrid = 80, kSlots = 256;

// The difference wraps into a byte: value 18 with centre 20 gives 0xFE, which is -2 when read as
// signed.
std::uint8_t offset_byte(std::uint32_t value, std::uint32_t centre) { return static_cast<std::uint8_t>(value - centre); }

}  // namespace

Result<std::pair<std::string, std::string>> init_names(const Program& program) {
  auto init = code_of(program, "Init__5WORLDFv");
  if (!init) return std::unexpected(init.error());
  const std::uint32_t object = this_register(*init);
  std::optional<std::size_t> store;
  for (std::size_t i = 0; i < init->words.size() && !store; ++i) {
    const std::uint32_t w = init->words[i];
    if (mips::opcode(w) == 0x2B && mips::rs(w) == object && mips::imm(w) == kEffectStore) store = i;
  }
  if (!store) return std::unexpected("WORLD::Init stores no effqrs");
  std::optional<std::uint32_t> address;
  // There is no break, so the last listed address built before the store wins; that is taken as
  // the value being stored.
  for (const xfer::BuiltAddress& b : init->built)
    if (b.index < *store) address = b.address;
  if (!address) return std::unexpected("no address before effqrs");
  auto effect = name_at(program, *address, "effqrs");
  if (!effect) return std::unexpected(effect.error());

  auto lake = code_of(program, "SetLake__5WORLDFP13FOBJECT_TABLE");
  if (!lake) return std::unexpected(lake.error());
  std::vector<std::vector<std::uint8_t>> names;
  // Tries each address SetLake builds as a string; those that do not read or lack the prefix are
  // passed over, as they may be any other data.
  for (const xfer::BuiltAddress& b : lake->built)
    if (auto bytes = try_bytes(program, b.address); bytes && starts_with(*bytes, "ANM_"))
      names.push_back(std::move(*bytes));
  // Sorting brings repeats together for unique, so one name built in several places still counts
  // as one.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.size() != 1) return std::unexpected(fmt::format("SetLake's animations: found {}, expected 1", names.size()));
  return std::pair{std::move(*effect), placement::latin1_to_string(names[0])};
}

Result<std::vector<std::string>> aurora(const Program& program) {
  auto init = code_of(program, "Init__5WORLDFv");
  if (!init) return std::unexpected(init.error());
  // Treats each built address as a possible table of string pointers. A candidate is accepted when
  // its first entry names a string that starts with CMP_ and contains aur; an unreadable or zero
  // entry just moves the search on.
  for (const xfer::BuiltAddress& b : init->built) {
    auto pointer = program.read_u32(b.address);
    if (!pointer || *pointer == 0) continue;
    auto first = try_bytes(program, *pointer);
    if (!first || !starts_with(*first, "CMP_")) continue;
    const std::string text = placement::latin1_to_string(*first);
    if (text.find("aur") == std::string::npos) continue;
    std::vector<std::string> names;
    // Once the first name has matched, the table is taken as found, and a NULL or unreadable entry
    // among the six is an error instead of a reason to search further.
    for (std::uint32_t j = 0; j < 6; ++j) {
      auto at = program.read_u32(b.address + 4 * j);
      if (!at) return std::unexpected(at.error());
      auto name = name_at(program, *at, "the aurora");
      if (!name) return std::unexpected(name.error());
      names.push_back(std::move(*name));
    }
    return names;
  }
  return std::unexpected("WORLD::Init names no aurora");
}

// Links the model to its slot arrays and marks the slots as unwritten, so it has to run before
// each routine. 0x45800000 is the float 4096.0. The marks cannot be mistaken for results: 0x7777
// is 30583, above the last cell number 6399, and the byte 0x77 is 119, above the last row or
// column 79.
void reset_mesh_sentinels(std::span<std::uint8_t> memory) {
  put32(memory, 0x01100108, 0x01100200);
  put32(memory, 0x0110010C, 0x45800000);
  put32(memory, 0x01100210, 0x01101000);
  put32(memory, 0x01100218, 0x01102000);
  for (std::uint32_t k = 0; k < kSlots; ++k) {
    memory[kIndexSlots + 6 * k] = 0x77;
    memory[kIndexSlots + 6 * k + 1] = 0x77;
    put32(memory, kPointSlots + 4 * k, 0x77777777);
  }
}

// Reads back the slots a routine wrote, skipping those that still hold the mark. An index slot
// holds row * 80 + column: with centre 20, 1622 splits into row 20 and column 22, giving offsets 0
// and 2. A point slot holds the row in its low byte and the column in the next.
std::pair<std::vector<Cell>, std::vector<Cell>> mesh_cells(std::span<const std::uint8_t> memory, std::uint32_t row,
                                                           std::uint32_t column) {
  std::pair<std::vector<Cell>, std::vector<Cell>> out;
  for (std::uint32_t k = 0; k < kSlots; ++k) {
    const std::uint32_t h = le::u16(&memory[kIndexSlots + 6 * k]);
    if (h != 0x7777)
      out.first.push_back({static_cast<std::uint8_t>(k), offset_byte(h / kGrid, row), offset_byte(h % kGrid, column)});
  }
  for (std::uint32_t k = 0; k < kSlots; ++k) {
    const std::uint32_t w = get32(memory, kPointSlots + 4 * k);
    if (w != 0x77777777u)
      out.second.push_back({static_cast<std::uint8_t>(k), offset_byte(w & 0xFF, row), offset_byte((w >> 8) & 0xFF, column)});
  }
  return out;
}

Result<FieldMeshes> meshes(const Program& program) {
  auto machine = sinit::machine(program, 0);
  if (!machine) return std::unexpected(machine.error());
  const std::span<std::uint8_t> memory = machine->ram();
  // Makes the copied value reveal its source: cell 1622 holds 1622.0 in the cell grid and 20.0 and
  // 22.0 in the first two words of its 16-byte coordinate entry.
  for (std::uint32_t e = 0; e < kGrid * kGrid; ++e) {
    put32(memory, kCellGrid + 4 * e, std::bit_cast<std::uint32_t>(static_cast<float>(e)));
    put32(memory, kCoordGrid + 16 * e, std::bit_cast<std::uint32_t>(static_cast<float>(e / kGrid)));
    put32(memory, kCoordGrid + 16 * e + 4, std::bit_cast<std::uint32_t>(static_cast<float>(e % kGrid)));
  }
  reset_mesh_sentinels(memory);
  put32(memory, kMeshObject, kField);
  put32(memory, kMeshObject + 0x4C, kModel);

  FieldMeshes out;
  // Calls one routine within the budget and files its index cells at list and its point cells at
  // list + 1, so the two runs fill entries 0 to 3.
  const auto run = [&](std::string_view routine, std::string_view label, std::initializer_list<std::uint32_t> args,
                       std::uint32_t centre, std::size_t list) -> Result<void> {
    const Symbol* s = program.symbol(routine);
    if (!s) return std::unexpected(fmt::format("no symbol {}", routine));
    if (auto called = machine->call(s->value, args, kMeshBudget); !called)
      return std::unexpected(fmt::format("{}: {}", label, called.error().text()));
    auto [index, point] = mesh_cells(memory, centre, centre);
    out[list] = std::move(index);
    out[list + 1] = std::move(point);
    return {};
  };
  if (auto r = run("SetMESH2__10FIELD_MESHFiiii", "SetMESH2", {kMeshObject, 10, 10, 2, 2}, 20, 0); !r)
    return std::unexpected(r.error());
  // Clears the first run's results; otherwise slots the second routine leaves alone would be
  // reported as its cells.
  reset_mesh_sentinels(memory);
  if (auto r = run("SetSmallMESH__5FIELDFiiP7qrModel", "SetSmallMESH", {kField, 21, 21, kModel}, 21, 2); !r)
    return std::unexpected(r.error());
  return out;
}

}  // namespace tovel::field
