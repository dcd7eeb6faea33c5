// Reading an ELF32 little-endian MIPS executable into a program's core. Every offset,
// count and index in the file is checked before it is used: a corrupt or truncated file
// gives a message naming what and where.
#include <algorithm>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "program_core.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/volume.h"

namespace tovel {

namespace {

// True when [offset, offset + count) lies inside `length` bytes, without wrapping.
bool fits(std::size_t length, std::uint64_t offset, std::uint64_t count) {
  // The first test guards the subtraction: offset 120 in 100 bytes fails before 100 - 120 could
  // wrap to a huge number. An empty range at the very end, offset 100 and count 0, fits.
  return offset <= length && count <= length - offset;
}

std::unexpected<std::string> fail(std::string text) { return std::unexpected("ELF: " + std::move(text)); }

// The NUL-ended text at `offset` of a string table, or none when it runs out.
std::optional<std::string> table_text(ByteView table, std::uint32_t offset) {
  // An offset equal to the size is refused too, so the search below has at least one byte to look
  // at.
  if (offset >= table.size()) return std::nullopt;
  const auto* start = reinterpret_cast<const char*>(table.data() + offset);
  const void* nul = std::memchr(start, 0, table.size() - offset);
  if (!nul) return std::nullopt;
  return std::string(start, static_cast<const char*>(nul));
}

// The ELF header's table of `what` headers: its offset, entry size and count at these
// header offsets, checked to lie in the file with entries of at least `min_size` bytes.
struct HeaderTable {
  std::uint32_t offset;
  std::uint16_t entry_size, count;
};
// Reads the header fields without a size check of its own, so the caller must already know that
// the whole ELF header is present; parse_elf tests that before calling the readers.
ProgramResult<HeaderTable> header_table(ByteView f, std::string_view what, std::size_t at_offset,
                                        std::size_t at_size, std::size_t at_count, std::uint32_t min_size) {
  HeaderTable t{le::u32(f.data() + at_offset), le::u16(f.data() + at_size), le::u16(f.data() + at_count)};
  // An absent table returns before the other checks, so its offset and entry size may hold
  // anything.
  if (t.count == 0) return t;
  // Larger entries are accepted, because the callers step by the file's entry size and not by the
  // structure's.
  if (t.entry_size < min_size) return fail(fmt::format("{} header size {} is too small", what, t.entry_size));
  // The product is taken in 64 bits and then compared with the bytes left after the offset.
  if (!fits(f.size(), t.offset, std::uint64_t{t.entry_size} * t.count)) {
    return fail(fmt::format("{} header table at 0x{:x} runs past the end (0x{:x})", what, t.offset, f.size()));
  }
  return t;
}

// Works in two passes, because the names lie in a section that must itself be read first. Every
// header is kept, null ones included, so that an index from the file, such as a link or a symbol's
// section, indexes core.sections directly.
ProgramResult<void> read_sections(Program::Core& core) {
  ByteView f(core.file);
  const std::uint8_t* h = f.data();
  auto table = header_table(f, "section", 32, 46, 48, elf::kShdrSize);
  if (!table) return std::unexpected(table.error());
  const std::uint32_t shoff = table->offset;
  const std::uint16_t shentsize = table->entry_size, shnum = table->count;
  const std::uint16_t shstrndx = le::u16(h + 50);
  // A file without section headers is accepted. It must return before the name table index is
  // tested, since no index is below zero sections; the symbol and register readers then find
  // nothing to do.
  if (shnum == 0) return {};
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const std::uint8_t* s = h + shoff + std::size_t{i} * shentsize;
    Section sec;
    sec.type = le::u32(s + 4);
    sec.flags = le::u32(s + 8);
    sec.address = le::u32(s + 12);
    sec.offset = le::u32(s + 16);
    sec.size = le::u32(s + 20);
    sec.link = le::u32(s + 24);
    sec.info = le::u32(s + 28);
    sec.entsize = le::u32(s + 36);
    sec.name = std::to_string(le::u32(s));  // replaced by the text below
    // These two types have no bytes in the file, so their offset and size go unchecked and must
    // not be used to read from it.
    if (sec.type != elf::kShtNobits && sec.type != elf::kShtNull && !fits(f.size(), sec.offset, sec.size)) {
      return fail(fmt::format("section {} at 0x{:x} (0x{:x} bytes) runs past the end (0x{:x})", i, sec.offset,
                              sec.size, f.size()));
    }
    core.sections.push_back(std::move(sec));
  }
  if (shstrndx >= shnum) {
    return fail(fmt::format("section name table index {} out of range ({} sections)", shstrndx, shnum));
  }
  const Section& names = core.sections[shstrndx];
  // The range is tested again because a null section skipped the check in the loop above.
  if (names.type == elf::kShtNobits || !fits(f.size(), names.offset, names.size)) {
    return fail(fmt::format("section name table {} is not in the file", shstrndx));
  }
  ByteView name_table = f.subspan(names.offset, names.size);
  for (std::uint16_t i = 0; i < shnum; ++i) {
    std::uint32_t at = le::u32(h + shoff + std::size_t{i} * shentsize);
    auto text = table_text(name_table, at);
    if (!text) return fail(fmt::format("section {} name at 0x{:x} lies outside the name table", i, at));
    core.sections[i].name = std::move(*text);
  }
  return {};
}

// Keeps the loadable segments only, so a position in core.segments can differ from the program
// header number that the messages give.
ProgramResult<void> read_segments(Program::Core& core) {
  ByteView f(core.file);
  const std::uint8_t* h = f.data();
  auto table = header_table(f, "program", 28, 42, 44, elf::kPhdrSize);
  if (!table) return std::unexpected(table.error());
  const std::uint32_t phoff = table->offset;
  const std::uint16_t phentsize = table->entry_size, phnum = table->count;
  if (phnum == 0) return fail("no loadable segment");
  for (std::uint16_t i = 0; i < phnum; ++i) {
    const std::uint8_t* p = h + phoff + std::size_t{i} * phentsize;
    if (le::u32(p) != elf::kPtLoad) continue;
    Segment s;
    s.file_offset = le::u32(p + 4);
    s.vaddr = le::u32(p + 8);
    s.file_size = le::u32(p + 16);
    s.memory_size = le::u32(p + 20);
    s.flags = le::u32(p + 24);
    if (!fits(f.size(), s.file_offset, s.file_size)) {
      return fail(fmt::format("segment {} at 0x{:x} (0x{:x} bytes) runs past the end (0x{:x})", i, s.file_offset,
                              s.file_size, f.size()));
    }
    // Memory may exceed the file bytes, which leaves a tail with no contents in the file, but not
    // the reverse.
    if (s.file_size > s.memory_size) {
      return fail(fmt::format("segment {} holds 0x{:x} file bytes in 0x{:x} of memory", i, s.file_size,
                              s.memory_size));
    }
    // Summed in 64 bits, as 32 would wrap. Ending exactly at the top is allowed: 0xFFFFF000 plus
    // 0x1000 gives 0x100000000 and passes.
    if (std::uint64_t{s.vaddr} + s.memory_size > 0x100000000ull) {
      return fail(fmt::format("segment {} at 0x{:08x} runs past the address space", i, s.vaddr));
    }
    core.segments.push_back(s);
  }
  // Catches a table that has entries, none of them loadable.
  if (core.segments.empty()) return fail("no loadable segment");
  return {};
}

// Needs read_sections to have run. Uses the first symbol table it finds; a file with none succeeds
// and leaves the symbols empty.
ProgramResult<void> read_symbols(Program::Core& core) {
  ByteView f(core.file);
  auto it = std::find_if(core.sections.begin(), core.sections.end(),
                         [](const Section& s) { return s.type == elf::kShtSymtab; });
  if (it == core.sections.end()) return {};
  const Section& symtab = *it;
  // With whole symbols only, each entry read below stays inside the section, whose range
  // read_sections has checked.
  if (symtab.size % elf::kSymSize != 0) {
    return fail(fmt::format("symbol table {} of 0x{:x} bytes is not whole symbols", symtab.name, symtab.size));
  }
  // The type test does double duty: a string table is not one of the types exempt from the range
  // check in read_sections, so the subspan below stays inside the file.
  if (symtab.link >= core.sections.size() || core.sections[symtab.link].type != elf::kShtStrtab) {
    return fail(fmt::format("symbol table's string table index {} out of range or not a string table",
                            symtab.link));
  }
  const Section& strtab = core.sections[symtab.link];
  ByteView names = f.subspan(strtab.offset, strtab.size);
  std::size_t count = symtab.size / elf::kSymSize;
  core.symbols.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = f.data() + symtab.offset + i * elf::kSymSize;
    std::uint32_t name_at = le::u32(e);
    Symbol sym;
    auto name = table_text(names, name_at);
    if (!name) return fail(fmt::format("symbol {} name at 0x{:x} lies outside the string table", i, name_at));
    sym.name = std::move(*name);
    sym.value = le::u32(e + 4);
    sym.size = le::u32(e + 8);
    // The low four bits hold the type; the binding in the high four is dropped.
    sym.type = e[12] & 0xF;
    sym.section = le::u16(e + 14);
    // Indices from kShnLoreserve up are special markers, such as the one for absolute symbols, and
    // refer to no section header.
    if (sym.section < elf::kShnLoreserve && sym.section >= core.sections.size()) {
      return fail(fmt::format("symbol {} ({}) points outside the section table (section {} of {})", i, sym.name,
                              sym.section, core.sections.size()));
    }
    core.symbols.push_back(std::move(sym));
  }
  return {};
}

// The gp value is the last word of the 24-byte register record, after the general mask and four
// coprocessor masks: 4 + 4 * 4 = 20. Only the first section that is large enough is looked at, and
// a zero there leaves core.gp as it was.
void read_reginfo(Program::Core& core) {
  for (const auto& s : core.sections) {
    if (s.type == elf::kShtMipsReginfo && s.size >= 24) {
      std::uint32_t gp = le::u32(core.file.data() + s.offset + 20);
      if (gp != 0) core.gp = gp;
      return;
    }
  }
}

}  // namespace

ProgramResult<Program::Core> parse_elf(std::vector<std::uint8_t> bytes, bool with_symbols) {
  Program::Core core;
  // The bytes move into the core first, because the readers take them from core.file.
  core.file = std::move(bytes);
  const auto& f = core.file;
  // The size test comes first so that the comparison cannot read beyond a very short file.
  if (f.size() < 4 || std::memcmp(f.data(), "\x7f" "ELF", 4) != 0) return fail("not an ELF file");
  if (f.size() < elf::kEhdrSize) return fail(fmt::format("header runs past the end (0x{:x} bytes)", f.size()));
  if (f[4] != 1 || f[5] != 1) return fail("not a 32-bit little-endian file");
  if (std::uint16_t machine = le::u16(f.data() + 18); machine != elf::kMachineMips) {
    return fail(fmt::format("machine {} is not MIPS", machine));
  }
  core.entry = le::u32(f.data() + 24);
  // Sections must precede symbols and register info, which both search core.sections.
  if (auto r = read_sections(core); !r) return std::unexpected(r.error());
  if (auto r = read_segments(core); !r) return std::unexpected(r.error());
  if (with_symbols) {
    if (auto r = read_symbols(core); !r) return std::unexpected(r.error());
  }
  read_reginfo(core);
  return core;
}

// Each line holds a section label, a hexadecimal address, a decimal size, FUNC or OBJECT, and a
// name, separated by tabs; further fields are ignored. A line with main, 100000, 24, FUNC and foo
// gives foo at 0x100000 with size 24 in the main section. The first bad line ends the parse, and
// nothing read before it is returned.
ProgramResult<std::vector<Symbol>> parse_carried(const Program::Core& core, std::string_view text) {
  std::vector<Symbol> out;
  std::size_t line_no = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // With no newline left, the count is npos and the rest of the text is the line, so the last
    // line needs no ending.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank lines and # lines are skipped, so messages give the line's true
    // position in the text.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string_view> fields;
    // Empty fields are kept: two tabs in a row give an empty field between them, and later fields
    // hold their place.
    for (std::size_t at = 0;;) {
      std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    auto bad = [&](std::string_view what) {
      return std::unexpected(fmt::format("carried names line {}: {}", line_no, what));
    };
    if (fields.size() < 5) return bad("fewer than five tab-separated fields");
    Symbol sym;
    auto number = [](std::string_view s, int base, std::uint32_t& v) {
      // The whole field must be consumed. In base 16 \"0x10\" fails, as from_chars takes no prefix
      // and stops at the x; a value above 32 bits fails as well.
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
      return ec == std::errc{} && p == s.data() + s.size() && !s.empty();
    };
    if (!number(fields[1], 16, sym.value)) return bad(fmt::format("va {:?} is not hexadecimal", fields[1]));
    if (!number(fields[2], 10, sym.size)) return bad(fmt::format("size {:?} is not decimal", fields[2]));
    if (fields[3] == "FUNC") {
      sym.type = elf::kSttFunc;
    } else if (fields[3] == "OBJECT") {
      sym.type = elf::kSttObject;
    } else {
      return bad(fmt::format("type {:?} is neither FUNC nor OBJECT", fields[3]));
    }
    sym.name = std::string(fields[4]);
    std::string_view label = fields[0];
    if (label == "main") {
      sym.section = core.main_section;
    } else if (auto it = core.overlay_sections.find(label); it != core.overlay_sections.end()) {
      sym.section = it->second;
      sym.module = std::string(label);
    } else {
      // The module is recorded even without an overlay section, and the search by section name
      // below still runs for it.
      if (std::ranges::find(volume::kModules, label) != volume::kModules.end()) sym.module = std::string(label);
      // Another section of the file by its name; a module the stripped file has no
      // section for still gets its names, as absolute ones.
      sym.section = elf::kShnAbs;
      // Index 0 is the null section in ELF, so it is never a match. When names repeat, the first
      // section wins.
      for (std::size_t i = 1; i < core.sections.size(); ++i) {
        if (core.sections[i].name == label) {
          // The cast loses nothing, since the section count came from a 16-bit header field.
          sym.section = static_cast<std::uint16_t>(i);
          break;
        }
      }
    }
    out.push_back(std::move(sym));
  }
  return out;
}

}  // namespace tovel
