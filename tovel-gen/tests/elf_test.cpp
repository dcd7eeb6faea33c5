// Corrupt and truncated executables: each gives a message naming what and where, and
// no prefix of a good file crashes the loader.
#include <gtest/gtest.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"

namespace tovel {
namespace {

std::vector<std::uint8_t> good_elf() {
  test::ElfBuilder elf;
  auto main = elf.add_section("main", 0x00100000, test::words({0x03E00008, 0}));
  auto data = elf.add_section("data", 0x00100100, test::words({1, 2, 3}), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  auto f = elf.add_symbol("f", 0x00100000, 8, main, elf::kSttFunc);
  elf.add_symbol("g", 0x00100100, 12, data, elf::kSttObject);
  elf.add_relocation(main, 0x00100000, elf::kRMips26, f);
  elf.set_gp(0x00108000);
  return elf.build();
}

const Section& named(const Program& p, std::string_view name) {
  return p.sections()[*p.section_index(name)];
}

TEST(Elf, CorruptFilesNameWhatAndWhere) {
  const auto good = good_elf();
  auto parsed = Program::load(good);
  ASSERT_TRUE(parsed) << parsed.error();
  const Program& p = *parsed;
  const std::uint32_t shoff = le::u32(good.data() + 32);
  const Section& symtab = named(p, ".symtab");
  const Section& main = named(p, "main");
  const std::uint32_t sym1 = symtab.offset + elf::kSymSize;  // "f"
  const std::uint32_t main_header = shoff + elf::kShdrSize * *p.section_index("main");
  const std::uint32_t symtab_header = shoff + elf::kShdrSize * *p.section_index(".symtab");

  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string error;
  } cases[] = {
      {"not an ELF", [](auto& b) { b[1] = 'X'; }, "ELF: not an ELF file"},
      {"truncated header", [](auto& b) { b.resize(40); }, "ELF: header runs past the end (0x28 bytes)"},
      {"64-bit", [](auto& b) { b[4] = 2; }, "ELF: not a 32-bit little-endian file"},
      {"big-endian", [](auto& b) { b[5] = 2; }, "ELF: not a 32-bit little-endian file"},
      {"another machine", [](auto& b) { le::store16(b.data() + 18, 3); }, "ELF: machine 3 is not MIPS"},
      {"section table past the end",
       [&](auto& b) { le::store32(b.data() + 32, static_cast<std::uint32_t>(b.size()) - 8); },
       fmt::format("ELF: section header table at 0x{:x} runs past the end (0x{:x})", good.size() - 8, good.size())},
      {"section table cut short", [&](auto& b) { b.resize(b.size() - 1); },
       fmt::format("ELF: section header table at 0x{:x} runs past the end (0x{:x})", shoff, good.size() - 1)},
      {"name table index out of range", [](auto& b) { le::store16(b.data() + 50, 99); },
       fmt::format("ELF: section name table index 99 out of range ({} sections)", p.sections().size())},
      {"section name outside the name table", [&](auto& b) { le::store32(b.data() + main_header, 0xFFFF); },
       fmt::format("ELF: section {} name at 0xffff lies outside the name table", *p.section_index("main"))},
      {"section data past the end", [&](auto& b) { le::store32(b.data() + main_header + 16, 0xFFFFFFF0); },
       fmt::format("ELF: section {} at 0xfffffff0 (0x{:x} bytes) runs past the end (0x{:x})",
                   *p.section_index("main"), main.size, good.size())},
      {"program headers past the end", [](auto& b) { le::store32(b.data() + 28, 0x7FFFFFF0); },
       fmt::format("ELF: program header table at 0x7ffffff0 runs past the end (0x{:x})", good.size())},
      {"no program headers", [](auto& b) { le::store16(b.data() + 44, 0); }, "ELF: no loadable segment"},
      {"segment past the end", [](auto& b) { le::store32(b.data() + elf::kEhdrSize + 16, 0x01000000); },
       fmt::format("ELF: segment 0 at 0x{:x} (0x1000000 bytes) runs past the end (0x{:x})", main.offset,
                   good.size())},
      {"segment past the address space",
       [](auto& b) {
         le::store32(b.data() + elf::kEhdrSize + 8, 0xFFFFFFF0);
         le::store32(b.data() + elf::kEhdrSize + 20, 0x100);
       },
       "ELF: segment 0 at 0xfffffff0 runs past the address space"},
      {"string table index out of range", [&](auto& b) { le::store32(b.data() + symtab_header + 24, 77); },
       "ELF: symbol table's string table index 77 out of range or not a string table"},
      {"symbol table of part symbols", [&](auto& b) { le::store32(b.data() + symtab_header + 20, symtab.size - 3); },
       fmt::format("ELF: symbol table .symtab of 0x{:x} bytes is not whole symbols", symtab.size - 3)},
      {"symbol name outside the string table", [&](auto& b) { le::store32(b.data() + sym1, 0x4000); },
       "ELF: symbol 1 name at 0x4000 lies outside the string table"},
      {"symbol pointing outside the section table", [&](auto& b) { le::store16(b.data() + sym1 + 14, 500); },
       fmt::format("ELF: symbol 1 (f) points outside the section table (section 500 of {})", p.sections().size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes);
    auto r = Program::load(std::move(bytes));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(Elf, NoPrefixOfAGoodFileCrashes) {
  const auto good = good_elf();
  for (std::size_t n = 0; n < good.size(); ++n) {
    auto r = Program::load(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
    EXPECT_FALSE(r) << n;
  }
}

// Inputs the fuzzer found, each run through every query its target makes.
TEST(Elf, FuzzFindingsEndInAResult) {
  const auto good = good_elf();
  auto parsed = Program::load(good);
  ASSERT_TRUE(parsed) << parsed.error();
  const std::uint32_t main_header = le::u32(good.data() + 32) + elf::kShdrSize * *parsed->section_index("main");
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      // A section of type NULL has no bytes in the file, whatever its size says; its
      // relocations must not read them.
      {"relocated section of type NULL larger than the file",
       [&](auto& b) {
         le::store32(b.data() + main_header + 4, elf::kShtNull);
         le::store32(b.data() + main_header + 16, static_cast<std::uint32_t>(b.size()) - 2);
         le::store32(b.data() + main_header + 20, 0x400000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes);
    auto p = Program::load(bytes);
    if (!p) continue;
    for (const auto& r : p->relocations()) EXPECT_FALSE(r.resolved) << r.place;
    for (const auto& s : p->sections()) (void)p->section_relocations(s.name);
    for (const auto& s : p->symbols()) {
      (void)p->symbol_at(s.value, 16);
      (void)p->read(s.value, s.size);
    }
  }
}

}  // namespace
}  // namespace tovel
