/*
 * Reads the machine code of the game's SetDoor routine and recovers the names it works with: the
 * door object, the gate object and a door animation for each of ten type codes. set_door does the
 * reading from the addresses the routine forms and from the jump table of its switch. It stops at
 * the first thing that lacks the expected shape, so a caller gets a complete Doors or an error.
 * push_doors then writes the names in a fixed order without counts or tags, so a reader of the
 * blob must know that order.
 */
#include "tovel/gen/placement/dungeon_doors.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/gen/placement/debug_form.h"

namespace tovel::dungeon {

namespace {

// How far a case's code reaches for its animation name, and where the switch's jump table
// address is built after the bound test.
constexpr std::size_t kCaseReach = 16, kTableReach = 7;

bool starts_name(std::string_view name, std::string_view prefix) { return name.size() >= 4 && name.starts_with(prefix); }

}  // namespace

// Drops exactly one trailing star, so OBJ_DOOR* becomes OBJ_DOOR. A text without the star is an
// error, because the result is meant as a prefix and a whole name would be misread as one.
Result<std::string> obj_search_name(std::string_view search, std::string_view label) {
  if (!search.empty() && search.back() == '*' && search.size() > 3 && search.starts_with("OBJ_"))
    return std::string(search.substr(0, search.size() - 1));
  return std::unexpected(fmt::format("{}: {} is not an OBJ_ prefix search", label, placement::debug_text(search)));
}

// Matches sltiu with the immediate 10 whatever its registers are, which is the bound test in front
// of a ten-way switch. An end past the routine is clamped.
std::vector<std::size_t> switch_sites(const std::vector<std::uint32_t>& words, std::size_t first, std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i < std::min(end, words.size()); ++i)
    if ((words[i] & 0xFC00FFFFu) == 0x2C00000Au) out.push_back(i);
  return out;
}

std::optional<std::uint32_t> first_built_in(const xfer::BuiltAddresses& built, std::size_t first, std::size_t end) {
  for (const xfer::BuiltAddress& b : built)
    if (b.index >= first && b.index < end) return b.address;
  return std::nullopt;
}

bool is_obj_name(const Program& program, std::uint32_t address) {
  return starts_name(read_name_or_empty(program, address), "OBJ_");
}

Result<Doors> set_door(const Program& program) {
  auto code = function_code(program, "SetDoor__7DUNGEONFii");
  if (!code) return std::unexpected(code.error());
  if (code->built.empty()) return std::unexpected("SetDoor forms no address");
  Doors out;

  // The first address formed is that of a pointer, so it takes one read to get the pointer and
  // another to get the text. The gate below is a string the code addresses directly.
  auto pointer = program.read_u32(code->built.begin()->address);
  if (!pointer) return std::unexpected(pointer.error());
  auto search = program.read_cstr(*pointer, 64);
  if (!search) return std::unexpected(search.error());
  auto door = obj_search_name(placement::latin1_to_string(*search), "SetDoor doorname");
  if (!door) return std::unexpected(door.error());
  out.door = std::move(*door);

  std::vector<std::uint32_t> gates;
  for (const xfer::BuiltAddress& b : code->built)
    if (is_obj_name(program, b.address)) gates.push_back(b.address);
  if (gates.size() != 1)
    return std::unexpected(fmt::format("SetDoor: {} OBJ_ searches besides doorname, expected 1", gates.size()));
  auto gate = obj_search_name(read_name_or_empty(program, gates[0]), "SetDoor gate");
  if (!gate) return std::unexpected(gate.error());
  out.gate = std::move(*gate);

  const auto sites = switch_sites(code->words, 0, code->words.size());
  if (sites.size() != 1)
    return std::unexpected(fmt::format("SetDoor: {} switches on the dungeon type, expected 1", sites.size()));
  // The range starts after the bound test and covers seven words, so an address formed before the
  // test is not taken for the table.
  auto table = first_built_in(code->built, sites[0] + 1, sites[0] + 1 + kTableReach);
  if (!table) return std::unexpected("SetDoor: a switch without its table");

  for (std::uint32_t t = 0; t < 10; ++t) {
    auto target = program.read_u32(*table + 4 * t);
    if (!target) return std::unexpected(target.error());
    // A target before the start wraps to an index past the routine, where nothing is built.
    const std::size_t k = (*target - code->start) >> 2;
    // With start 0x1000, a target of 0x1040 gives k = 16, and words 16 to 31 are tried until one
    // forms the address of an ANM_ name.
    std::optional<std::string> found;
    for (std::size_t i = k; i < std::min(k + kCaseReach, code->words.size()) && !found; ++i)
      if (auto built = code->built.at(i)) {
        std::string name = read_name_or_empty(program, *built);
        if (starts_name(name, "ANM_")) found = std::move(name);
      }
    if (!found) return std::unexpected(fmt::format("SetDoor: no door animation for type {}", t));
    out.animations[t] = std::move(*found);
  }
  return out;
}

void push_doors(const Doors& doors, placement::Blob& blob) {
  placement::push_bytes(blob, doors.door);
  placement::push_bytes(blob, doors.gate);
  for (const std::string& a : doors.animations) placement::push_bytes(blob, a);
}

}  // namespace tovel::dungeon
