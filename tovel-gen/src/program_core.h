#pragma once
// What a Program shares between its copies: the ELF's bytes and what loading made of
// them. Private to the program model.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovel/gen/program.h"

namespace tovel {

struct Program::Core {
  std::vector<std::uint8_t> file;
  std::uint32_t entry = 0;
  std::vector<Segment> segments;  // PT_LOAD, file order
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::vector<std::uint32_t> by_address;  // indices into symbols
  std::vector<std::size_t> functions;     // positions in by_address
  std::unordered_map<std::string_view, std::uint32_t> by_name;  // views into symbols
  std::unordered_map<std::string, std::uint32_t> by_module_name;  // module, NUL, name
  std::uint16_t main_section = 0;
  std::map<std::string, std::uint16_t, std::less<>> overlay_sections;
  OverlaySpace overlay_space;
  MainSegment main_segment;
  std::optional<std::uint32_t> gp;
  // Lowest and one past the highest address of the main executable's segments.
  std::uint64_t mapped_low = 0, mapped_high = 0;

  // Builds the address-ordered lists, the name index, gp and the derived ranges once
  // the sections and symbols are in place.
  void index();
};

struct Program::Lazy {
  std::once_flag once;
  std::vector<Relocation> relocations;
};

// ELF parsing: fills sections, segments and (unless `with_symbols` is false) symbols.
ProgramResult<Program::Core> parse_elf(std::vector<std::uint8_t> bytes, bool with_symbols);
// Reads a carried list's lines as symbols of `core`.
ProgramResult<std::vector<Symbol>> parse_carried(const Program::Core& core, std::string_view text);

}  // namespace tovel
