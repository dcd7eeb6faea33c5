// Exact pairs, jump tables and pair votes over hand-assembled programs.
#include "tovel/gen/xfer_exact.h"

#include <gtest/gtest.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/xfer_votes.h"

namespace tovel {
namespace {

using namespace test::mips;
using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kXferExactSource = 0x00100000, kXferExactTarget = 0x00200000;
constexpr std::uint32_t kXferExactFrame = 0x27BDFFE0;  // addiu sp, sp, -32

struct ExactSym {
  std::string name;
  std::uint32_t address, size;
  std::uint8_t type = elf::kSttFunc;
};

// A program of one "main" section holding the words, with the symbols given (none, as a
// stripped disc, when the list is empty).
xfer::ProgramCode program(std::uint32_t start, const Words& words, const std::vector<ExactSym>& symbols = {}) {
  test::ElfBuilder elf;
  auto main = elf.add_section("main", start, code_bytes(words));
  elf.add_segment({main});
  elf.set_entry(start);
  for (const ExactSym& s : symbols) elf.add_symbol(s.name, s.address, s.size, main, s.type);
  if (symbols.empty()) elf.strip();
  auto p = Program::load(elf.build());
  EXPECT_TRUE(p) << p.error();
  auto code = xfer::read_program_code(std::make_shared<const Program>(std::move(*p)));
  EXPECT_TRUE(code) << code.error();
  return std::move(*code);
}

// A body of `n` words unlike any other `seed`'s, ending in jr ra and its delay slot.
Words body(std::uint32_t seed, std::size_t n) {
  Words w = {kXferExactFrame};
  while (w.size() + 2 < n) w.push_back(ori(kV0, kZero, (seed << 8) | static_cast<std::uint32_t>(w.size())));
  w.push_back(jr(kRa));
  w.push_back(nop());
  return w;
}

// Functions laid out one after another from `start`, behind a stub so that the first one
// is found after a return too; gives each function's address.
std::vector<std::uint32_t> lay_out(std::uint32_t start, const std::vector<Words>& functions, Words& out) {
  out = {jr(kRa), nop()};
  std::vector<std::uint32_t> at;
  for (const Words& f : functions) {
    at.push_back(start + 4 * static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), f.begin(), f.end());
  }
  return at;
}

TEST(XferExact, PairsOnlyCodeThatIsOneOfAKindOnBothSides) {
  const Words a = body(1, 8), b = body(2, 10), twin = [] {
    Words w = body(3, 8);
    w[1] = lw(kV0, 0x10, kGp);
    return w;
  }();
  Words twin2 = twin;
  twin2[1] = lw(kV0, 0x20, kGp);  // the same normal form: another gp offset
  const Words small = body(4, 5);
  Words prefix(a.begin(), a.begin() + 6);  // a's first six words, as its own function
  Words open = body(2, 10);                 // a function that runs on without a return
  open.resize(8);
  struct Case {
    const char* name;
    std::vector<Words> source;
    std::vector<Words> target;
    // (source function, target function) pairs expected
    std::vector<std::pair<std::size_t, std::size_t>> want;
  } cases[] = {
      {"unique code moved", {a, b}, {b, body(9, 7), a}, {{0, 2}, {1, 0}}},
      {"a 20-byte function is never paired", {small}, {small}, {}},
      {"two sources with one normal form", {twin, twin2}, {twin, body(9, 9), twin2}, {}},
      {"a target two sources could be", {a, prefix}, {a, prefix}, {}},
      {"the target may go on past the source", {open}, {[&] {
                                                          Words w = open;
                                                          Words more = body(8, 9);
                                                          w.insert(w.end(), more.begin() + 1, more.end());
                                                          return w;
                                                        }()},
       {{0, 0}}},
      {"the same code twice in the target", {a}, {a, a}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Words sw, tw;
    auto sa = lay_out(kXferExactSource, c.source, sw);
    auto ta = lay_out(kXferExactTarget, c.target, tw);
    std::vector<ExactSym> symbols;
    for (std::size_t k = 0; k < sa.size(); ++k)
      symbols.push_back({"f" + std::to_string(k), sa[k], 4 * static_cast<std::uint32_t>(c.source[k].size())});
    auto source = program(kXferExactSource, sw, symbols);
    auto target = program(kXferExactTarget, tw);
    std::vector<xfer::FunctionPair> want;
    for (auto [s, t] : c.want) {
      want.push_back({symbols[s].name, sa[s], symbols[s].size, 1, elf::kSttFunc, ta[t], symbols[s].size / 4});
    }
    EXPECT_EQ(xfer::exact_pairs(source, target), want);
  }
}

TEST(XferExact, AStartTooCloseToTheEndIsNeverMatched) {
  // The target's last function has five words left: it is not indexed.
  Words f = {kXferExactFrame, ori(kV0, kZero, 1), ori(kV0, kZero, 2), jr(kRa), nop(), ori(kV0, kZero, 3)};
  Words sw = {jr(kRa), nop()}, tw = {jr(kRa), nop()};
  sw.insert(sw.end(), f.begin(), f.end());
  sw.insert(sw.end(), {jr(kRa), nop()});
  tw.insert(tw.end(), f.begin(), f.begin() + 5);
  auto source = program(kXferExactSource, sw, {{"f", kXferExactSource + 8, 24}});
  auto target = program(kXferExactTarget, tw);
  EXPECT_TRUE(xfer::exact_pairs(source, target).empty());
}

// The switch tables: code at kXferExactSource, its table at kXferExactTable.
constexpr std::uint32_t kXferExactTable = kXferExactSource + 0x100;

std::vector<xfer::JumpTable> tables_of(Words code, const Words& table) {
  code.resize(0x100 / 4, 0);
  code.insert(code.end(), table.begin(), table.end());
  auto p = program(kXferExactSource, code, {{"sw", kXferExactSource, 32}});
  return xfer::jump_tables(*p.program, kXferExactSource, std::span(p.words).first(12));
}

TEST(XferVotes, ReadsSwitchTables) {
  using T = std::vector<xfer::JumpTable>;
  const Words table = {kXferExactSource + 24, kXferExactSource + 40, 0x9999, kXferExactSource + 28};
  auto head = [](std::int32_t bound) {
    Words w = {lui(kAt, hi(kXferExactTable)), addiu(kAt, kAt, lo(kXferExactTable))};
    if (bound >= 0) w.insert(w.begin(), sltiu(kT0, kA0, bound));
    w.insert(w.end(), {jr(kT1), nop()});
    return w;
  };
  struct Case {
    const char* name;
    Words code;
    T want;
  } cases[] = {
      {"bounded: a word outside is an empty entry", head(4), {{6, 10, std::nullopt, 7}}},
      {"unbounded: the first word outside ends it", head(-1), {{6, 10}}},
      {"a bound of 0 lists an empty table", head(0), {{}}},
      {"no addiu forms the table: none", {lui(kAt, hi(kXferExactTable)), lw(kAt, lo(kXferExactTable), kAt), jr(kT1), nop()}, {}},
      {"jr ra is no switch", {lui(kAt, hi(kXferExactTable)), addiu(kAt, kAt, lo(kXferExactTable)), jr(kRa), nop()}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tables_of(c.code, table), c.want);
  }
}

// Source and target: one switch function of 24 words, three callees of 16 bytes after it,
// then its table, an array and a global. Its cases (table order) are: lw/addu/jal X,
// lw/addu/jal Y, b/jal Z; the target lays the first two out the other way round, so only
// the tables pair their calls rightly. Without `target_table` the target forms its table
// with ori, which no switch reads.
struct SwitchPair {
  xfer::ProgramCode source, target;
  xfer::FunctionPair pair;
};

SwitchPair switch_pair(bool target_table = true) {
  auto build = [&](std::uint32_t at, bool source) {
    const std::uint32_t x = at + 96, y = at + 112, z = at + 128, table = at + 144, array = at + 160,
                        global = at + 192;
    const std::uint32_t first = source ? x : y, second = source ? y : x;
    const std::uint32_t form = source || target_table ? addiu(kAt, kAt, lo(table)) : ori(kAt, kAt, lo(table));
    Words w = {lui(kAt, hi(table)), form, jr(kT1), nop(),
               lw(kV0, 0, kA0), addu(kV0, kV0, kA1), jal(first), nop(),
               lw(kV0, 0, kA0), addu(kV0, kV0, kA1), jal(second), nop(),
               b(1), nop(), jal(z), nop(),
               jal(x + 8), nop(), lui(kAt, hi(array + 12)), lw(kT1, lo(array + 12), kAt),
               lui(kAt, hi(global)), lw(kT1, lo(global), kAt), jr(kRa), nop()};
    for (int k = 0; k < 3; ++k) w.insert(w.end(), {jr(kRa), nop(), nop(), nop()});
    Words cases = {at + 16, at + 32, at + 48};
    if (!source) std::swap(cases[0], cases[1]);
    w.insert(w.end(), cases.begin(), cases.end());
    w.resize(52, 0);
    std::vector<ExactSym> symbols;
    if (source) {
      symbols = {{"sw", at, 96},   {"X", x, 16},  {"Y", y, 16},
                 {"Z", z, 16},     {"arr", array, 32, elf::kSttObject},
                 {"g", global, 4, elf::kSttObject}};
    }
    return program(at, w, symbols);
  };
  SwitchPair p{build(kXferExactSource, true), build(kXferExactTarget, false), {}};
  p.pair = {"sw", kXferExactSource, 96, 1, elf::kSttFunc, kXferExactTarget, 24};
  return p;
}

std::vector<xfer::Unanimous> named(const xfer::VoteTable& t) { return xfer::unanimous(t); }

TEST(XferVotes, PairedInstructionsVoteForCalleesAndGlobals) {
  auto p = switch_pair();
  auto votes = xfer::pair_votes(p.source, p.target, std::span(&p.pair, 1));
  // X and Y come from the tables' cases, Z from the alignment (its case starts with a
  // branch), no vote from the jal 8 bytes into X; the array's vote names its start.
  // The alignment's pairs vote first, the cases' after them.
  EXPECT_EQ(named(votes.callees), (std::vector<xfer::Unanimous>{{"Z", kXferExactSource + 128, 16, kXferExactTarget + 128},
                                                              {"X", kXferExactSource + 96, 16, kXferExactTarget + 96},
                                                              {"Y", kXferExactSource + 112, 16, kXferExactTarget + 112}}));
  EXPECT_EQ(named(votes.globals), (std::vector<xfer::Unanimous>{{"arr", kXferExactSource + 160, 32, kXferExactTarget + 160},
                                                              {"g", kXferExactSource + 192, 4, kXferExactTarget + 192}}));
}

TEST(XferVotes, TablesOfDifferentCountsPairNoCase) {
  // One table against none: the alignment pairs the swapped cases by their place.
  auto p = switch_pair(false);
  auto votes = xfer::pair_votes(p.source, p.target, std::span(&p.pair, 1));
  auto callees = named(votes.callees);
  ASSERT_GE(callees.size(), 2u);
  EXPECT_EQ(callees[0], (xfer::Unanimous{"X", kXferExactSource + 96, 16, kXferExactTarget + 112}));
  EXPECT_EQ(callees[1], (xfer::Unanimous{"Y", kXferExactSource + 112, 16, kXferExactTarget + 96}));
}

TEST(XferVotes, PairsOutsideTheWordsAreSkipped) {
  auto p = switch_pair();
  xfer::FunctionPair pairs[] = {p.pair, p.pair};
  pairs[0].target_words = 1000;
  pairs[1].size = 0;
  auto votes = xfer::pair_votes(p.source, p.target, pairs);
  EXPECT_TRUE(votes.callees.empty());
  EXPECT_TRUE(votes.globals.empty());
}

TEST(XferVotes, OnlyOneCandidateIsUnanimous) {
  xfer::VoteTable t;
  ++t.get_or_insert_empty({"a", 1, 4})[10];
  ++t.get_or_insert_empty({"b", 2, 4})[20];
  ++t.get_or_insert_empty({"b", 2, 4})[20];
  ++t.get_or_insert_empty({"b", 2, 4})[21];
  ++t.get_or_insert_empty({"c", 3, 4})[30];
  EXPECT_EQ(xfer::unanimous(t), (std::vector<xfer::Unanimous>{{"a", 1, 4, 10}, {"c", 3, 4, 30}}));
}

}  // namespace
}  // namespace tovel
