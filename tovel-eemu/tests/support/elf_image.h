#pragma once
// The checking programs' ELF files as the interpreter sees them: the PT_LOAD segments
// copied into RAM and the symbol table by name. Little-endian ELF32 and ELF64 only.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tovel/eemu/machine.h"

namespace tovel::eemu::testing {

struct ElfImage {
  struct Segment {
    std::uint32_t vaddr = 0;
    std::uint32_t memsz = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Segment> segments;
  std::map<std::string, std::uint32_t, std::less<>> symbols;

  std::optional<std::uint32_t> symbol(std::string_view name) const;
  // Copies the segments into RAM (zeroing what lies past their file bytes) and sets gp
  // from `_gp` when the program has one.
  void load_into(Machine& m) const;
};

std::expected<ElfImage, std::string> read_elf(const std::string& path);

// The checking program of that name in the build tree, or the empty string.
std::string program_path(std::string_view name);

}  // namespace tovel::eemu::testing
