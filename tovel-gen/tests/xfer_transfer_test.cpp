// The transfer's order stage, extents and one program named by all three stages.
#include "tovel/gen/xfer_transfer.h"

#include <gtest/gtest.h>

#include <map>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/elf.h"

namespace tovel {
namespace {

using namespace test::mips;
using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kXferTransferSource = 0x00100000, kXferTransferTarget = 0x00200000;
constexpr std::uint32_t kXferTransferFrame = 0x27BDFFE0;  // addiu sp, sp, -32

xfer::ProgramCode bare(std::uint32_t start, Words words) {
  xfer::ProgramCode code;
  code.start = start;
  code.end = code.code_end = start + 4 * static_cast<std::uint32_t>(words.size());
  code.words = std::move(words);
  return code;
}

// 4-word functions, one per seed, all or nothing to each other.
Words short_function(std::uint32_t seed) { return {ori(kV0, kZero, seed), ori(kV1, kZero, seed), jr(kRa), nop()}; }

struct Gap {
  xfer::ProgramCode source, target;
  std::vector<xfer::SourceFunction> functions;
  std::vector<std::uint32_t> starts;
};

// `n` source functions; the target's `m` starts hold source k at target_of(k) and filler
// elsewhere.
Gap gap(std::size_t n, std::size_t m, std::function<std::optional<std::size_t>(std::size_t)> source_at) {
  Words sw, tw;
  Gap g;
  for (std::size_t k = 0; k < n; ++k) {
    g.functions.push_back({kXferTransferSource + 4 * static_cast<std::uint32_t>(sw.size()), 16});
    Words f = short_function(static_cast<std::uint32_t>(k));
    sw.insert(sw.end(), f.begin(), f.end());
  }
  for (std::size_t t = 0; t < m; ++t) {
    g.starts.push_back(kXferTransferTarget + 4 * static_cast<std::uint32_t>(tw.size()));
    auto k = source_at(t);
    Words f = short_function(k ? static_cast<std::uint32_t>(*k) : 0x7000 + static_cast<std::uint32_t>(t));
    tw.insert(tw.end(), f.begin(), f.end());
  }
  g.source = bare(kXferTransferSource, sw);
  g.target = bare(kXferTransferTarget, tw);
  return g;
}

std::vector<std::pair<std::size_t, std::size_t>> order(Gap& g) {
  xfer::SimilarityContext c{g.source, g.functions, g.target, g.starts, g.starts};
  return xfer::order_gap(c);
}

TEST(XferTransfer, AlignsAGapOnlyWhenItIsSmallEnough) {
  // 70 by 60 is 4200 pairs: left alone.
  auto big = gap(70, 60, [](std::size_t t) { return std::optional(t); });
  EXPECT_TRUE(order(big).empty());
  // 40 by 100, every source somewhere among filler, in order.
  auto wide = gap(40, 100, [](std::size_t t) { return t % 5 < 2 ? std::optional(t / 5 * 2 + t % 5) : std::nullopt; });
  auto pairs = order(wide);
  ASSERT_EQ(pairs.size(), 40u);
  for (const auto& [s, t] : pairs) EXPECT_EQ(t, s / 2 * 5 + s % 2) << s;
}

// Ten words of ten shapes; `changed` of the last ones take other shapes.
Words shaped(std::size_t changed) {
  Words w;
  const std::uint32_t ops[] = {9, 12, 13, 35, 43, 32, 40, 33, 41, 36};
  for (std::size_t k = 0; k < 10; ++k) w.push_back(itype(k + changed >= 10 ? 14 : ops[k], kSp, kV0, 4));
  return w;
}

TEST(XferTransfer, TakesTheDiagonalOfEqualGapsBelowTheAlignedScore) {
  Words sw, tw;
  Gap g;
  for (std::uint32_t k = 0; k < 3; ++k) {
    g.functions.push_back({kXferTransferSource + 40 * k, 40});
    g.starts.push_back(kXferTransferTarget + 40 * k);
    Words s = shaped(0), t = shaped(5);  // half the shapes: 0.5
    sw.insert(sw.end(), s.begin(), s.end());
    tw.insert(tw.end(), t.begin(), t.end());
  }
  g.source = bare(kXferTransferSource, sw);
  g.target = bare(kXferTransferTarget, tw);
  using P = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(order(g), (P{{0, 0}, {1, 1}, {2, 2}}));
  // One candidate more: no diagonal, and nothing reaches 0.65.
  tw.insert(tw.end(), {jr(kRa), nop()});
  g.target = bare(kXferTransferTarget, tw);
  g.starts.push_back(kXferTransferTarget + 120);
  EXPECT_TRUE(order(g).empty());
}

// Two neighbours that changed places: the order would keep them as they stand, each
// looks more like the other's place, and they go there. A candidate already named
// rivals nothing, and only what looks more like another candidate moves.
TEST(XferTransfer, SwappedNeighboursGoWhereTheyLookAlike) {
  Words sw, tw;
  Gap g;
  const Words a = shaped(0), b = shaped(3);  // 0.7 to each other
  for (const Words* w : {&a, &b}) {
    g.functions.push_back({kXferTransferSource + 4 * static_cast<std::uint32_t>(sw.size()), 40});
    sw.insert(sw.end(), w->begin(), w->end());
  }
  for (const Words* w : {&b, &a}) {
    g.starts.push_back(kXferTransferTarget + 4 * static_cast<std::uint32_t>(tw.size()));
    tw.insert(tw.end(), w->begin(), w->end());
  }
  g.source = bare(kXferTransferSource, sw);
  g.target = bare(kXferTransferTarget, tw);
  using P = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(order(g), (P{{0, 1}, {1, 0}}));
  xfer::SimilarityContext c{g.source, g.functions, g.target, g.starts, g.starts};
  EXPECT_EQ(xfer::order_gap(c, {true, false}), (P{{0, 1}}));
}

TEST(XferTransfer, AFunctionRunsToTheNextStartLessItsPadding) {
  auto code = bare(kXferTransferTarget, {addiu(kV0, kZero, 1), jr(kRa), nop(), nop(), kXferTransferFrame, nop(), 0, 0});
  std::vector<std::uint32_t> starts = {kXferTransferTarget, kXferTransferTarget + 16};
  EXPECT_EQ(xfer::function_extent(code, starts, kXferTransferTarget), 8u);
  EXPECT_EQ(xfer::function_extent(code, starts, kXferTransferTarget + 16), 4u);  // never below one word
  auto lines = xfer::function_lines(code, starts, "demo", {{kXferTransferTarget + 16, "f"}});
  EXPECT_EQ(lines, (std::vector<syms::CarriedSymbol>{{"f", "demo", "FUNC", "call", kXferTransferTarget + 16, 4}}));
}

// One program in both volumes: A and C unique (exact), B edited between them (order), D
// too short for exact but called by A (call), G read by A (a global). The target has a
// function more in front and B's constant changed.
struct TransferLayout {
  std::map<std::string, std::uint32_t> at;
  Words words;
};

TransferLayout lay_out(std::uint32_t start, bool twin) {
  auto functions = [&](const std::map<std::string, std::uint32_t>& at) {
    std::vector<std::pair<std::string, Words>> f;
    f.push_back({"stub", {jr(kRa), nop()}});
    if (twin) f.push_back({"new", {kXferTransferFrame, ori(kV0, kZero, 0xEEEE), ori(kV0, kZero, 0xEEEF), ori(kV0, kZero, 1),
                                   ori(kV0, kZero, 2), ori(kV0, kZero, 3), jr(kRa), nop()}});
    auto g = at.count("G") ? at.at("G") : 0, d = at.count("D") ? at.at("D") : 0;
    f.push_back({"A", {kXferTransferFrame, ori(kV0, kZero, 0xA1), ori(kV0, kZero, 0xA2), jal(d), nop(), lui(kAt, hi(g)),
                       lw(kV0, lo(g), kAt), ori(kV0, kZero, 0xA3), jr(kRa), nop()}});
    f.push_back({"B", {kXferTransferFrame, ori(kV0, kZero, twin ? 0xB9 : 0xB1), ori(kV0, kZero, 0xB2), ori(kV0, kZero, 0xB3),
                       ori(kV0, kZero, 0xB4), ori(kV0, kZero, 0xB5), jr(kRa), nop()}});
    f.push_back({"C", {kXferTransferFrame, ori(kV0, kZero, 0xC1), ori(kV0, kZero, 0xC2), ori(kV0, kZero, 0xC3),
                       ori(kV0, kZero, 0xC4), ori(kV0, kZero, 0xC5), ori(kV0, kZero, 0xC6), ori(kV0, kZero, 0xC7),
                       jr(kRa), nop()}});
    f.push_back({"D", {ori(kV0, kZero, 0xD1), ori(kV0, kZero, 0xD2), ori(kV0, kZero, 0xD3), jr(kRa), nop()}});
    f.push_back({"G", {0x12345678}});
    return f;
  };
  TransferLayout l;
  for (int pass = 0; pass < 2; ++pass) {
    l.words.clear();
    for (const auto& [name, words] : functions(l.at)) {
      l.at[name] = start + 4 * static_cast<std::uint32_t>(l.words.size());
      l.words.insert(l.words.end(), words.begin(), words.end());
    }
  }
  return l;
}

xfer::ProgramCode program(std::uint32_t start, bool twin, TransferLayout& l) {
  l = lay_out(start, twin);
  test::ElfBuilder elf;
  auto main = elf.add_section("main", start, code_bytes(l.words));
  elf.add_segment({main});
  elf.set_entry(start);
  if (!twin) {
    auto size = [&](const char* name, const char* next) { return l.at[next] - l.at[name]; };
    elf.add_symbol("A", l.at["A"], size("A", "B"), main, elf::kSttFunc);
    elf.add_symbol("B", l.at["B"], size("B", "C"), main, elf::kSttFunc);
    elf.add_symbol("C", l.at["C"], size("C", "D"), main, elf::kSttFunc);
    elf.add_symbol("D", l.at["D"], size("D", "G"), main, elf::kSttFunc);
    elf.add_symbol("G", l.at["G"], 4, main, elf::kSttObject);
  } else {
    elf.strip();
  }
  auto p = Program::load(elf.build());
  EXPECT_TRUE(p) << p.error();
  return *xfer::read_program_code(std::make_shared<const Program>(std::move(*p)));
}

TEST(XferTransfer, NamesAProgramByExactCodeCallsAndOrder) {
  TransferLayout sl, tl;
  auto source = program(kXferTransferSource, false, sl);
  auto target = program(kXferTransferTarget, true, tl);
  xfer::Transfer out;
  xfer::transfer_program(source, target, "main", out);
  EXPECT_EQ(out.entries, (std::vector<syms::CarriedSymbol>{
                             {"A", "main", "FUNC", "exact", tl.at["A"], 40},
                             {"B", "main", "FUNC", "order", tl.at["B"], 28},  // less the delay slot
                             {"C", "main", "FUNC", "exact", tl.at["C"], 40},
                             {"D", "main", "FUNC", "call", tl.at["D"], 16},
                             {"G", "main", "OBJECT", "data", tl.at["G"], 4},
                         }));
  EXPECT_EQ(out.rows, (std::vector<syms::SectionCounts>{{"main", 3, 2, 1, 1, 1}}));
}

}  // namespace
}  // namespace tovel
