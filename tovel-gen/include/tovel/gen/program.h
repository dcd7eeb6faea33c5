#pragma once
// One of a volume's executables as the generators see it: the main ELF (32-bit
// little-endian MIPS) with its segments, sections, symbols and relocations, and, for an
// overlay module's program, that module loaded into the overlay space. Every read of
// console memory by address goes through `Program::read` and its two short forms.
//
//   auto program = tovel::Program::load(std::move(elf_bytes));
//   if (!program) return std::unexpected(program.error());
//   auto word = program->read_u32(0x00100008);
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/overlay.h"

namespace tovel {

template <class T>
using ProgramResult = std::expected<T, std::string>;

// An ELF symbol, or a carried name of a stripped volume.
struct Symbol {
  std::string name;
  std::uint32_t value = 0;
  std::uint32_t size = 0;
  std::uint16_t section = 0;
  // 1 OBJECT, 2 FUNC (elf::kSttObject, elf::kSttFunc); other ELF kinds keep their number.
  std::uint8_t type = 0;
  // The overlay module the symbol belongs to ("gcmn"), empty for the main executable's.
  // A carried line keeps its module even when the stripped file has no section for it,
  // so that the names of overlays that lie over each other never mix.
  std::string module;

  bool operator==(const Symbol&) const = default;
};

// A symbol found for an address, and how far into it the address lies.
struct SymbolHit {
  const Symbol* symbol = nullptr;
  std::uint32_t offset = 0;
};

// A PT_LOAD program header. Reads map [vaddr, vaddr + memory_size); the bytes past the
// file size read as zero.
struct Segment {
  std::uint32_t vaddr = 0;
  std::uint32_t file_offset = 0;
  std::uint32_t file_size = 0;
  std::uint32_t memory_size = 0;
  std::uint32_t flags = 0;
};

struct Section {
  std::string name;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  std::uint32_t address = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  std::uint32_t entsize = 0;
};

// The loadable segment that holds the section "main": its code words are the file
// contents [vaddr, vaddr + file_size).
struct MainSegment {
  std::uint32_t vaddr = 0;
  std::uint32_t file_size = 0;
  std::uint32_t memory_size = 0;
};

// Where overlay modules load: [start, end); both 0 for an executable without overlays.
struct OverlaySpace {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool contains(std::uint32_t address) const { return address >= start && address < end; }
};

// A start address and a byte count, for the loaded ranges a reader checks against.
struct LoadedRange {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};

// One relocation of "main" or the loaded module's section, with the address it forms.
struct Relocation {
  std::uint32_t place = 0;   // address of the relocated word
  std::uint8_t type = 0;
  std::uint32_t symbol = 0;  // index into Program::symbols (may lie outside it)
  bool resolved = false;     // whether `target` could be formed
  std::uint32_t target = 0;
};

// One raw entry of an SHT_REL section.
struct SectionRelocation {
  std::uint32_t address = 0;
  std::uint8_t type = 0;
  std::uint32_t symbol = 0;

  bool operator==(const SectionRelocation&) const = default;
};

class Program {
 public:
  // An executable with its own ELF symbols. Corrupt input fails with a text that names
  // what is wrong and where ("ELF: section header table at 0x... runs past the end").
  static ProgramResult<Program> load(std::vector<std::uint8_t> elf);
  // A stripped executable whose symbols are the carried list's lines (empty lines and
  // "#" comments skipped; "section\tva\tsize\ttype\tname\thow" otherwise).
  static ProgramResult<Program> load(std::vector<std::uint8_t> elf, std::string_view carried_names);

  // The same executable with an overlay module (gcmn, demo, desktop or toppage) loaded
  // into its overlay space. The ELF itself is shared, not copied.
  Program with_overlay(std::string module, OverlayModule overlay) const;

  // The ELF as loaded, and its layout.
  ByteView file() const;
  std::uint32_t entry() const;
  std::span<const Segment> segments() const;
  std::span<const Section> sections() const;
  std::optional<std::uint16_t> section_index(std::string_view name) const;
  // A section's contents in the file (empty for SHT_NOBITS); none for a bad index.
  std::optional<ByteView> section_bytes(std::uint16_t index) const;
  std::optional<ByteView> section_bytes(std::string_view name) const;
  // A segment's file bytes (its first file_size bytes of memory).
  ByteView segment_bytes(const Segment& segment) const;
  // "main", "<module>.prg", "ABS" (0xFFF1), "COMMON" (0xFFF2), "UND" (0), and an index
  // beyond the section table in decimal.
  std::string section_label(std::uint16_t index) const;
  // The section named "main" (else the one holding the entry point, else 0).
  std::uint16_t main_section() const;
  // Module name ("gcmn") to the index of its "<module>.prg" section.
  const std::map<std::string, std::uint16_t, std::less<>>& overlay_sections() const;
  std::optional<std::uint16_t> overlay_section(std::string_view module) const;

  // Symbols in file order (for an ELF, index 0 is the null symbol, as relocations count).
  std::span<const Symbol> symbols() const;
  // The first symbol of that exact name.
  const Symbol* symbol(std::string_view name) const;
  // The first symbol of that name in that module ("" for the main executable's): a
  // file-local name can be in more than one overlay.
  const Symbol* symbol(std::string_view name, std::string_view module) const;
  // The symbol whose [value, value + size) holds the address (nearest first, among at
  // most 200 at or below it), else one whose value is the address, else the nearest below
  // when the address lies at most `slack` bytes past its value.
  std::optional<SymbolHit> symbol_at(std::uint32_t address, std::uint32_t slack = 0) const;
  // Symbols in ascending address order (file order among equals), as indices into
  // symbols(). The null, section and file symbols and undefined ones are left out.
  std::span<const std::uint32_t> by_address() const;
  const Symbol& symbol_by_position(std::size_t position) const;
  // Positions in by_address(). first_above passes over the symbols of other overlays:
  // the overlays lie over each other, and a module's program sees only its own.
  std::optional<std::size_t> last_at_or_below(std::uint32_t address) const;
  std::optional<std::size_t> first_above(std::uint32_t address) const;
  // Whether the symbol is the main executable's or of the loaded module (every symbol, for
  // the main executable's program).
  bool sees(const Symbol& s) const { return !module_ || s.module.empty() || s.module == *module_; }
  // FUNC symbols of nonzero size, one per address (the first in address order wins),
  // ascending, as positions in by_address().
  std::span<const std::size_t> function_symbols() const;

  // The relocations of "main" and of the loaded module's section, in section order and
  // then table order; built on first use.
  const std::vector<Relocation>& relocations() const;
  // Every SHT_REL entry whose target section has that name; empty when none has it.
  std::vector<SectionRelocation> section_relocations(std::string_view section) const;

  MainSegment main_segment() const;
  // The main executable's loaded range: the main segment's address and memory size.
  LoadedRange main_range() const;
  // The module loaded into this program, or none for the main executable's program.
  const OverlayModule* overlay() const;
  const std::optional<std::string>& module() const;
  // The loaded overlay's [base, end), or none.
  std::optional<LoadedRange> overlay_range() const;
  OverlaySpace overlay_space() const;
  // The .reginfo gp when it is not 0, else the value of `_gp`, else none.
  std::optional<std::uint32_t> gp() const;

  // Exactly `length` bytes at a console address, or "0x{:08x} is not mapped",
  // "0x{:08x}, is overlay space; choose one with --overlay" or
  // "0x{:08x} is not in a loaded segment".
  ProgramResult<std::vector<std::uint8_t>> read(std::uint32_t address, std::uint32_t length) const;
  // The same into a caller's buffer of out.size() bytes.
  ProgramResult<void> read_into(std::uint32_t address, std::span<std::uint8_t> out) const;
  ProgramResult<std::uint32_t> read_u32(std::uint32_t address) const;
  // `limit` bytes cut at the first NUL (all of them when there is none).
  ProgramResult<std::vector<std::uint8_t>> read_cstr(std::uint32_t address, std::uint32_t limit) const;

  struct Core;
  struct Lazy;

 private:
  Program() = default;
  // Copies `size` bytes at `address` into `out`, or only checks that they read when
  // `out` is null (so that a huge length fails before anything is allocated).
  ProgramResult<void> copy_out(std::uint32_t address, std::uint64_t size, std::uint8_t* out) const;
  std::shared_ptr<const Core> core_;
  std::shared_ptr<const OverlayModule> overlay_;
  std::optional<std::string> module_;
  std::shared_ptr<Lazy> lazy_;
};

}  // namespace tovel
