#pragma once
// A small in-code writer of ELF32 little-endian MIPS executables for tests: sections at
// addresses, symbols, REL relocations, PT_LOAD segments and a .reginfo gp, laid out
// the way the linker lays out the console's executables.
//
//   tovel::test::ElfBuilder elf;
//   auto main = elf.add_section("main", 0x00100000, code);
//   elf.add_symbol("start", 0x00100000, 8, main, tovel::elf::kSttFunc);
//   elf.add_segment({main});
//   auto bytes = elf.build();
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qrs_builder.h"  // test::words, little-endian words as bytes
#include "tovel/data/overlay.h"
#include "tovel/gen/elf.h"

namespace tovel::test {

class ElfBuilder {
 public:
  // A section with contents; returns its index (the null section is 0).
  std::uint16_t add_section(std::string name, std::uint32_t address, std::vector<std::uint8_t> bytes,
                            std::uint32_t flags = elf::kShfAlloc | elf::kShfExecinstr,
                            std::uint32_t type = elf::kShtProgbits);
  // An SHT_NOBITS section (bss) of `size` bytes.
  std::uint16_t add_bss(std::string name, std::uint32_t address, std::uint32_t size);
  // Returns the symbol's index; index 0 is the null symbol.
  std::uint32_t add_symbol(std::string name, std::uint32_t value, std::uint32_t size, std::uint16_t section,
                           std::uint8_t type, std::uint8_t bind = elf::kStbGlobal);
  // An entry of the REL section of `target` (".rel" + its name, made on first use).
  void add_relocation(std::uint16_t target, std::uint32_t place, std::uint8_t type, std::uint32_t symbol);
  // A PT_LOAD segment at the lowest address of these sections covering all of them.
  // Without any, build() makes one per allocated section.
  void add_segment(std::vector<std::uint16_t> sections);
  void set_gp(std::uint32_t gp) { gp_ = gp; }
  void set_entry(std::uint32_t entry) { entry_ = entry; }
  // No .symtab and .strtab (relocation sections are dropped too), as a stripped disc.
  void strip() { stripped_ = true; }

  std::vector<std::uint8_t> build() const;

 private:
  struct Sec {
    std::string name;
    std::uint32_t type, flags, address, size, link = 0, info = 0, entsize = 0, align = 4;
    std::vector<std::uint8_t> bytes;
  };
  struct Sym {
    std::string name;
    std::uint32_t value, size;
    std::uint16_t section;
    std::uint8_t info;
  };
  struct Rel {
    std::uint16_t target;
    std::uint32_t place, info;
  };
  std::vector<Sec> sections_;
  std::vector<Sym> symbols_;
  std::vector<Rel> relocations_;
  std::vector<std::vector<std::uint16_t>> segments_;
  std::optional<std::uint32_t> gp_;
  std::uint32_t entry_ = 0;
  bool stripped_ = false;
};

// The bytes of an overlay module file: the 64-byte header, then text and data.
std::vector<std::uint8_t> overlay_bytes(std::string_view name, std::uint32_t base,
                                        const std::vector<std::uint8_t>& text,
                                        const std::vector<std::uint8_t>& data, std::uint32_t bss_size,
                                        std::uint32_t ctor_start = 0, std::uint32_t ctor_end = 0);

}  // namespace tovel::test
