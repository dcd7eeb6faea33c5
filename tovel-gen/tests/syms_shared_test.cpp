// The naming passes' shared operations, on small programs and lists built here.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "code_words.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/syms_shared.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kSymsSharedBase = 0x00100000;

// A main executable of these bytes at kSymsSharedBase, with one sized global of `main` per value.
Program shared_program(std::vector<std::uint8_t> bytes, std::vector<std::uint32_t> globals = {}) {
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kSymsSharedBase, std::move(bytes));
  const auto other = elf.add_section("other", 0x00200000, std::vector<std::uint8_t>(16, 1));
  for (std::size_t k = 0; k < globals.size(); ++k)
    elf.add_symbol(fmt::format("g{}", k), globals[k], 4, main, elf::kSttObject);
  // Three symbols that must not count as globals of `main`: one of size 0, one in another section,
  // one of type FUNC. `unsized` and `code` sit at the lowest address of `main`, so a search that
  // let either in would answer kSymsSharedBase.
  elf.add_symbol("unsized", kSymsSharedBase, 0, main, elf::kSttObject);
  elf.add_symbol("elsewhere", 0x00200000, 4, other, elf::kSttObject);
  elf.add_symbol("code", kSymsSharedBase, 8, main, elf::kSttFunc);
  elf.add_segment({main});
  elf.add_segment({other});
  auto p = Program::load(elf.build());
  EXPECT_TRUE(p) << p.error();
  return std::move(*p);
}

xfer::ProgramCode code_of(std::vector<std::uint32_t> words) { return test::code_at(kSymsSharedBase, std::move(words)); }

TEST(SymsShared, StringIndexKeepsEveryRunAndEveryAddress) {
  // Takes a string_view of a stated length, so NUL bytes inside a literal are kept and the
  // literal's own closing NUL is left out. In the first case 7 bytes from 0x100 put `c` at 0x104
  // and leave `d` at 0x106 without an end.
  auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> blocks;
    syms::StringIndex want;
  } cases[] = {
      {"runs end at each NUL; empty runs and a tail without one add nothing",
       {{bytes(std::string_view("ab\0\0c\0d", 7)), 0x100}},
       {{"ab", {0x100}}, {"c", {0x104}}}},
      {"a NUL first adds nothing", {{bytes(std::string_view("\0x\0", 3)), 0x10}}, {{"x", {0x11}}}},
      {"overlapping blocks list one address twice",
       {{bytes(std::string_view("ab\0", 3)), 0x100}, {bytes(std::string_view("ab\0", 3)), 0x100}}},
      {"duplicates elsewhere keep the order added",
       {{bytes(std::string_view("ab\0ab\0", 6)), 0x200}, {bytes(std::string_view("ab\0", 3)), 0x100}}},
      {"the address wraps at 32 bits", {{bytes(std::string_view("\0q\0", 3)), 0xFFFFFFFF}}, {{"q", {0}}}},
  };
  // These two cases are picked by position, so a case added ahead of them shifts the indices. The
  // second list follows the order of the blocks, 0x200 and 0x203 before 0x100, not the order of
  // the addresses.
  cases[2].want = {{"ab", {0x100, 0x100}}};
  cases[3].want = {{"ab", {0x200, 0x203, 0x100}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    syms::StringIndex index;
    for (const auto& [b, base] : c.blocks) syms::string_index(b, base, index);
    EXPECT_EQ(index, c.want);
  }
}

TEST(SymsShared, PrintableCstrTakesTextsOfUpTo255Bytes) {
  // Zeros up to 512 bytes keep a window of 256 bytes mapped behind a short text at the start of
  // the section.
  auto padded = [](std::vector<std::uint8_t> head) {
    head.resize(512, 0);
    return head;
  };
  std::vector<std::uint8_t> all_set(512, 'x');
  // With the padding, the first zero is at offset 255, the last byte of a 256-byte window; one
  // more text byte would push it out.
  std::vector<std::uint8_t> longest(255, 0x81);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t at;
    std::optional<std::string> want;
  } cases[] = {
      {"a zero first byte", padded({0, 'A'}), kSymsSharedBase, std::nullopt},
      {"256 bytes without a zero", all_set, kSymsSharedBase, std::nullopt},
      {"a control byte", padded({'A', 1, 'B', 0}), kSymsSharedBase, std::nullopt},
      {"tab, line feed and carriage return pass", padded({'A', 9, 'B', 10, 13, 0}), kSymsSharedBase, "A\tB\n\r"},
      {"Shift-JIS and 0x7F pass", padded({0x82, 0xA0, 0x7F, 0}), kSymsSharedBase, "\x82\xA0\x7F"},
      {"255 bytes and the zero", padded(longest), kSymsSharedBase, std::string(255, '\x81')},
      {"fewer than 256 bytes mapped", padded({'A', 0}), kSymsSharedBase + 300, std::nullopt},
      {"nothing mapped", padded({'A', 0}), 0x00300000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(syms::printable_cstr(shared_program(c.bytes), c.at), c.want);
  }
}

TEST(SymsShared, GlobalIndexKeepsAKeysFirstPlaceAndItsLastValues) {
  const std::vector<syms::CarriedSymbol> list = {
      {"a", "main", "OBJECT", "data", 0x10, 4},   {"f", "main", "FUNC", "exact", 0x20, 8},
      {"b", "main", "OBJECT", "content", 0x30, 4}, {"a", "main", "OBJECT", "code", 0x40, 4},
      {"a", "gcmn", "OBJECT", "data", 0x50, 4},
  };
  // Keys pair the section with the name. The second {main, a} replaces 0x10 with 0x40 and `data`
  // with `code` but stays ahead of `b`; `a` of gcmn is a key of its own, and the FUNC entry gets
  // none.
  syms::GlobalIndex index = syms::global_index(list);
  std::vector<std::pair<syms::SectionName, std::uint32_t>> walked;
  index.address.walk([&](const syms::SectionName& k, std::uint32_t va) { walked.emplace_back(k, va); });
  const std::vector<std::pair<syms::SectionName, std::uint32_t>> want = {
      {{"main", "a"}, 0x40}, {{"main", "b"}, 0x30}, {{"gcmn", "a"}, 0x50}};
  EXPECT_EQ(walked, want);
  EXPECT_EQ(index.how.at({"main", "a"}), "code");
  EXPECT_FALSE(index.how.contains({"main", "f"}));
}

TEST(SymsShared, LowestGlobalIsOfSizedObjectsOfMainOnly) {
  // The higher global comes first, so taking the first match instead of the minimum would give
  // offset 0x20 below.
  const Program p = shared_program(std::vector<std::uint8_t>(64, 0), {kSymsSharedBase + 0x20, kSymsSharedBase + 0x10});
  EXPECT_EQ(syms::lowest_global(p, kSymsSharedBase + 0x30), kSymsSharedBase + 0x10);
  // Both sized globals lie above this address, so the address itself comes back: it is the upper
  // limit of the answer.
  EXPECT_EQ(syms::lowest_global(p, kSymsSharedBase + 0x08), kSymsSharedBase + 0x08);
  // With no sized object in `main` the limit comes back again, although `elsewhere` at 0x00200000
  // lies below it.
  EXPECT_EQ(syms::lowest_global(shared_program(std::vector<std::uint8_t>(64, 0)), 0x00500000), 0x00500000u);
}

TEST(SymsShared, ReadsBeforeWriteWalksTheRangeInOrder) {
  const std::uint32_t a0 = syms::register_bit(kA0), a1 = syms::register_bit(kA1);
  // The first word writes a0 without reading it, the second reads a0 and a1. For the mask a0 | a1,
  // a0 is settled at the first word and a1 is found read at the second, hence true; for a0 alone
  // nothing is left to find, hence false.
  const auto two = code_of({addiu(kA0, kZero, 1), addu(kV0, kA0, kA1)});
  struct Case {
    const char* name;
    xfer::ProgramCode code;
    std::uint32_t mask, address, length;
    // Empty when the range is not made of whole words inside the code. From kSymsSharedBase + 4, a
    // length of 8 ends at offset 12, while the two words end at offset 8.
    std::optional<bool> want;
  } cases[] = {
      {"a1 read before any write", two, a0 | a1, kSymsSharedBase, 8, true},
      {"a0 written first", two, a0, kSymsSharedBase, 8, false},
      {"a length of 3 bytes", two, a0, kSymsSharedBase, 3, std::nullopt},
      {"a range before the code", two, a0, kSymsSharedBase - 4, 8, std::nullopt},
      {"a range past the last word", two, a0, kSymsSharedBase + 4, 8, std::nullopt},
      {"reading and writing one register reads it", code_of({addiu(kA0, kA0, 1)}), a0, kSymsSharedBase, 4, true},
      {"jal writes ra", code_of({jal(kSymsSharedBase), addu(kV0, kRa, kZero)}), syms::register_bit(kRa), kSymsSharedBase, 8, false},
      {"a store reads both", code_of({sw(kA1, 0, kA0)}), a1, kSymsSharedBase, 4, true},
      {"lwl merges into its target", code_of({mem(34, kA1, 0, kSp)}), a1, kSymsSharedBase, 4, true},
      {"lw only writes its target", code_of({lw(kA1, 0, kSp)}), a1, kSymsSharedBase, 4, false},
      {"mtc1 reads rt", code_of({mtc1(kA0, 2)}), a0, kSymsSharedBase, 4, true},
      {"a shift reads rt only", code_of({sra(kV0, kA1, 2)}), a0 | a1, kSymsSharedBase, 4, true},
      {"mfhi writes rd", code_of({rtype(0, 0, kA0, 0, 16), addu(kV0, kA0, kZero)}), a0, kSymsSharedBase, 8, false},
      {"jr reads rs", code_of({jr(kA0)}), a0, kSymsSharedBase, 4, true},
      {"the zero register is never counted", code_of({addu(kV0, kZero, kZero)}), 1, kSymsSharedBase, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(syms::reads_before_write(c.code, c.mask, c.address, c.length), c.want);
  }
}

TEST(SymsShared, AWordOfVolumeOneThatCannotBeReadStops) {
  // EXPECT_DEATH runs the call in a child process and matches what it prints to stderr, so the
  // stop does not end the test run.
  EXPECT_DEATH(syms::volume1_word_failed("qrTable", "0x00500000 is not mapped"),
               "Saltwhirl's qrTable: 0x00500000 is not mapped");
}

}  // namespace
}  // namespace tovel
