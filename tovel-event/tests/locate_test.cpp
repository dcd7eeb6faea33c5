// The event tables found by the shape of the interpreter's code, over synthetic
// interpreters that bend one feature at a time.
#include "tovel/event/official/locate.h"

#include <gtest/gtest.h>

#include "elf_builder.h"
#include "interpreter_fixture.h"
#include "mips_assembler.h"
#include "mips_encoder.h"

namespace tovel::event::official {
namespace {

using tovel::test::FramePrologue;
using tovel::test::InterpreterOptions;

EventTables expected_tables(const tovel::test::InterpreterAddresses& x) {
  // Filled by position, so this order must follow the fields of EventTables; two swapped addresses
  // would still compile.
  return {x.execute, x.jump_table, x.cases, x.check_open, x.event_table, x.messages_first, x.messages_second, x.variant};
}

std::expected<EventTables, std::string> locate_in(const tovel::test::InterpreterFixture& fixture) {
  const auto elf = BootElf::parse(fixture.elf);
  // The prefix keeps a broken fixture apart from a failure of locate_event_tables, whose texts the
  // tests compare exactly.
  if (!elf) return std::unexpected("the fixture is no ELF: " + elf.error());
  return locate_event_tables(*elf);
}

TEST(Locate, FindsTheTablesOfEachInterpreter) {
  // Each row bends the synthetic interpreter in a way the search must accept. The fixture reports
  // where it put everything, so the expected addresses follow the layout and are not written out
  // here.
  struct Case {
    const char* name;
    InterpreterOptions options;
  } cases[] = {
      {"168 cases", {.cases = 168}},
      {"169 cases", {.cases = 169}},
      {"170 cases returning", {.cases = 170, .case_169_returns = true}},
      {"170 cases", {.cases = 170}},
      {"three nops before the bound", {.execute_nops = 3}},
      {"one nop", {.execute_nops = 1}},
      {"frame right below the dispatch", {.prologue = FramePrologue::JustBelow}},
      {"positive frame passed over", {.prologue = FramePrologue::PositiveFirst}},
      {"call below 256", {.code_base = 0, .filler_words = 0, .callers_first = true}},
      {"two calls of one table", {.callers = {{}, {}}}},
      {"a call without the divide", {.callers = {{}, {.table = 0x00345678, .divide = false}}}},
      {"message case last", {.message_case_last = true}},
      {"interpreter at the start", {.filler_words = 0, .prologue = FramePrologue::JustBelow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fixture = tovel::test::interpreter_fixture(c.options);
    const auto tables = locate_in(fixture);
    ASSERT_TRUE(tables) << tables.error();
    EXPECT_EQ(*tables, expected_tables(fixture.expected));
  }
}

TEST(Locate, EachFailureHasItsText) {
  // The bounds show two steps. 159 and 201 are not taken for Execute at all, while 160 and 200 are
  // found as candidates and then refused because no volume has that many cases. The first row also
  // shows the order of the search: with both dispatches gone, CheckOpen is the one reported.
  struct Case {
    const char* name;
    InterpreterOptions options;
    std::string error;
  } cases[] = {
      {"no dispatch", {.execute_dispatches = 0, .check_open_dispatches = 0}, "0 candidates for CheckOpen"},
      {"two CheckOpen dispatches", {.check_open_dispatches = 2}, "2 candidates for CheckOpen"},
      {"a fourth nop", {.execute_nops = 4}, "0 candidates for Execute"},
      {"bound 159", {.cases = 159}, "0 candidates for Execute"},
      {"bound 201", {.cases = 201}, "0 candidates for Execute"},
      {"two Execute dispatches", {.execute_dispatches = 2}, "2 candidates for Execute"},
      {"no frame", {.prologue = FramePrologue::None}, "no CheckOpen prologue"},
      {"no frame from address 0", {.code_base = 0, .prologue = FramePrologue::None}, "no CheckOpen prologue"},
      {"no table load", {.jump_table_load = false}, "no jump table after Execute's bound"},
      {"bound 160", {.cases = 160}, "Execute has 160 cases, which no volume has"},
      {"bound 200", {.cases = 200}, "Execute has 200 cases, which no volume has"},
      {"two tables", {.callers = {{}, {.table = 0x00345678}}}, "2 candidates for eventTbl"},
      {"no divide", {.callers = {{.divide = false}}}, "0 candidates for eventTbl"},
      {"no caller", {.callers = {}}, "0 candidates for eventTbl"},
      {"one message table", {.message_tables = 1}, "the message case builds fewer than two tables"},
      {"no message table", {.message_tables = 0}, "the message case builds fewer than two tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = locate_in(tovel::test::interpreter_fixture(c.options));
    ASSERT_FALSE(tables);
    EXPECT_EQ(tables.error(), c.error);
  }
}

TEST(Locate, DispatchesAreFoundWhereverTheyStand) {
  const auto fixture = tovel::test::interpreter_fixture({.execute_nops = 2});
  const auto elf = BootElf::parse(fixture.elf);
  ASSERT_TRUE(elf);
  const auto found = dispatch_candidates(elf->code_words());
  // One dispatch is CheckOpen's, with 41 cases, and the other is Execute's; they come in the order
  // of the code.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].cases, 41u);
  EXPECT_EQ(found[1], (DispatchCandidate{fixture.expected.execute, 168}));
  // Ten words or fewer hold no dispatch; eleven hold the one at their start.
  const auto code = elf->code_words();
  // Becomes the index of the first dispatch. The loop needs no end check, as the address came from
  // these same words.
  std::size_t at = 0;
  while (code[at].address != found[0].address) ++at;
  EXPECT_TRUE(dispatch_candidates(std::span(code).subspan(at, 10)).empty());
  EXPECT_EQ(dispatch_candidates(std::span(code).subspan(at, 11)).size(), 1u);

  // The addresses built after Execute's bound: the jump table's first.
  const auto loads = address_loads(*elf, fixture.expected.execute, fixture.expected.execute + 64);
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.front().value, fixture.expected.jump_table);
  EXPECT_TRUE(address_loads(*elf, fixture.expected.execute, fixture.expected.execute).empty());
  EXPECT_TRUE(address_loads(*elf, 0x0FFFFFF0, 0x10000010).empty());
}

TEST(Locate, AddressScansPassZeroMemoryAtOnce) {
  // Code, a gigabyte of memory without file bytes, and more code right after it: the
  // registers known before the zeros still build addresses after them.
  using namespace tovel::test::mips;
  tovel::test::ElfBuilder builder;
  // kZeros is 1 GiB, or 268,435,456 words, so a scan that read them one by one would take
  // noticeably long.
  constexpr std::uint32_t kBase = 0x00100000, kZeros = 0x40000000;
  // lui puts 0x00300000 in a0, and addiu adds 16 to make 0x00300010 at kBase + 4. The two
  // instructions take 8 bytes, which is why the zeros start at kBase + 8.
  const auto first = builder.add_section(".text", kBase, code_bytes({lui(kA0, 0x0030), addiu(kA1, kA0, 16)}));
  const auto bss = builder.add_bss(".bss", kBase + 8, kZeros);
  // Uses the a0 set before the zeros: 0x00300000 + 32 = 0x00300020, built at kBase + 8 + kZeros.
  const auto second = builder.add_section(".text2", kBase + 8 + kZeros, code_bytes({addiu(kA2, kA0, 32), nop()}));
  builder.add_segment({first, bss});
  builder.add_segment({second});
  const auto elf = BootElf::parse(builder.build());
  ASSERT_TRUE(elf) << elf.error();
  // zero_run answers the bytes left to the end of the zeros, and 0 for an address that has file
  // bytes or lies outside the segments.
  EXPECT_EQ(elf->zero_run(kBase + 8), kZeros);
  EXPECT_EQ(elf->zero_run(kBase + 4), 0u);
  EXPECT_EQ(elf->zero_run(kBase + 8 + kZeros), 0u);
  EXPECT_EQ(elf->zero_run(0x10), 0u);
  const auto loads = address_loads(*elf, kBase, 0xFFFFFFFF);
  EXPECT_EQ(loads, (std::vector<AddressLoad>{{kBase + 4, 0x00300010}, {kBase + 8 + kZeros, 0x00300020}}));
  // A scan that starts inside the zeros, or one word before their end.
  EXPECT_EQ(address_loads(*elf, kBase + 12, 0xFFFFFFFF), std::vector<AddressLoad>{});
  // Starts on the last zero word and ends just behind the second section's two instructions.
  EXPECT_EQ(address_loads(*elf, kBase + 4 + kZeros, kBase + 16 + kZeros), std::vector<AddressLoad>{});
}

// Compares the fixture's own encoding with an assembler fed the same listing, so that a wrong
// encoding cannot make the locate tests agree with themselves.
TEST(Locate, FixtureCodeIsWhatTheAssemblerMakes) {
  TOVEL_NEED_ASSEMBLER();
  const auto fixture = tovel::test::interpreter_fixture({.cases = 170, .execute_nops = 2});
  std::string error;
  const auto words = tovel::test::assemble(fixture.listing, error);
  // The assembler may give more words than the fixture but not fewer; the extra ones must be zero,
  // as the last loop checks.
  ASSERT_GE(words.size(), fixture.code.size()) << error;
  for (std::size_t i = 0; i < fixture.code.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(words[i], fixture.code[i]);
  }
  for (std::size_t i = fixture.code.size(); i < words.size(); ++i) EXPECT_EQ(words[i], 0u);
}

}  // namespace
}  // namespace tovel::event::official
