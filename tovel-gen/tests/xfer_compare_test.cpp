// Normal forms, shape tokens, matching blocks (held against Python's difflib), similarity
// and alignment.
#include "tovel/gen/xfer_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "code_words.h"
#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;
using Words = std::vector<std::uint32_t>;

// Checks how MIPS code from two volumes is compared, from single words up to whole functions.
// xfer::normalise blanks address fields so that moved code compares equal, and xfer::shape_tokens
// reduces each nonzero word to its operation so that a change of registers does not count.
// matching_blocks finds the common runs of two sequences, similarity scores a pair of functions,
// and align pairs their word indices. Hand-made cases pin the rules, and random pairs hold the
// blocks against Python, with files in the test's temporary directory carrying the data both ways.
constexpr std::uint32_t kT2 = 10, kT3 = 11;
// Has the same field layout as addu and or, but must not pass an address flag on, so the function
// code has to decide.
constexpr std::uint32_t subu(std::uint32_t d, std::uint32_t s, std::uint32_t t) { return rtype(s, t, d, 0, 0x23); }
constexpr std::uint32_t or_(std::uint32_t d, std::uint32_t s, std::uint32_t t) { return rtype(s, t, d, 0, 0x25); }
// Blanks the immediate and keeps the opcode and both registers: lw t1, 8(t0) becomes lw t1, 0(t0).
constexpr std::uint32_t cleared(std::uint32_t w) { return w & 0xFFFF0000u; }

// lui flags the register it writes, and a load, store or addiu based on a flagged register loses
// its immediate. The flag follows the order of the words: in lui t0; lw t0, 0(t0); lw t1, 4(t0)
// the first load is blanked, but it replaces the address in t0, so the second keeps its 4. gp
// counts as an address without any lui. The result has as many words as the input, so index k
// still names instruction k.
TEST(XferCompare, NormalisesAddressFields) {
  struct Case {
    const char* name;
    Words words;
    Words want;
  } cases[] = {
      {"a lui's register completes addresses in loads and addiu",
       {lui(kT0, 0x46), lw(kT1, 8, kT0), addiu(kT2, kT0, 4)},
       {cleared(lui(kT0, 0x46)), cleared(lw(kT1, 8, kT0)), cleared(addiu(kT2, kT0, 4))}},
      {"a register no lui loaded keeps its offsets", {lw(kT1, 8, kT3), addiu(kT2, kT3, 4)},
       {lw(kT1, 8, kT3), addiu(kT2, kT3, 4)}},
      {"the flag passes through addu", {lui(kT0, 0x46), addu(kT1, kT0, kA0), lw(kT2, 4, kT1)},
       {cleared(lui(kT0, 0x46)), addu(kT1, kT0, kA0), cleared(lw(kT2, 4, kT1))}},
      {"and through or", {lui(kT0, 0x46), or_(kT1, kA0, kT0), sw(kT2, 4, kT1)},
       {cleared(lui(kT0, 0x46)), or_(kT1, kA0, kT0), cleared(sw(kT2, 4, kT1))}},
      {"but not through subu", {lui(kT0, 0x46), subu(kT1, kT0, kA0), lw(kT2, 4, kT1)},
       {cleared(lui(kT0, 0x46)), subu(kT1, kT0, kA0), lw(kT2, 4, kT1)}},
      {"every gp form, whatever the flags", {lw(kA0, 8, kGp), sw(kA0, -4, kGp), addiu(kA1, kGp, 12), lwc1(2, 4, kGp)},
       {cleared(lw(kA0, 8, kGp)), cleared(sw(kA0, -4, kGp)), cleared(addiu(kA1, kGp, 12)), cleared(lwc1(2, 4, kGp))}},
      {"calls and jumps keep only their opcode", {jal(0x00123450), j(0x00200000)}, {jal(0), j(0)}},
      {"a load through the register replaces what it held", {lui(kT0, 0x46), lw(kT0, 0, kT0), lw(kT1, 4, kT0)},
       {cleared(lui(kT0, 0x46)), cleared(lw(kT0, 0, kT0)), lw(kT1, 4, kT0)}},
      {"an addiu through a flagged register keeps the flag",
       {lui(kT0, 0x46), addiu(kT0, kT0, 4), lw(kT1, 0, kT0)},
       {cleared(lui(kT0, 0x46)), cleared(addiu(kT0, kT0, 4)), cleared(lw(kT1, 0, kT0))}},
      {"an addiu through an unflagged register clears it", {lui(kT0, 0x46), addiu(kT0, kA0, 4), lw(kT1, 0, kT0)},
       {cleared(lui(kT0, 0x46)), addiu(kT0, kA0, 4), lw(kT1, 0, kT0)}},
      {"andi clears", {lui(kT0, 0x46), andi(kT0, kT0, 0xFF), lw(kT1, 0, kT0)},
       {cleared(lui(kT0, 0x46)), andi(kT0, kT0, 0xFF), lw(kT1, 0, kT0)}},
      {"jalr changes nothing", {lui(kT0, 0x46), jalr(kRa, kT0), lw(kT1, 0, kT0)},
       {cleared(lui(kT0, 0x46)), jalr(kRa, kT0), cleared(lw(kT1, 0, kT0))}},
      {"other SPECIAL words clear rd", {lui(kT0, 0x46), sra(kT0, kT0, 2), lw(kT1, 0, kT0)},
       {cleared(lui(kT0, 0x46)), sra(kT0, kT0, 2), lw(kT1, 0, kT0)}},
      {"a store through an unflagged base stays", {sw(kT0, 8, kA0), sb(kT0, 1, kSp)}, {sw(kT0, 8, kA0), sb(kT0, 1, kSp)}},
      {"nops stay in place", {nop(), lui(kT0, 1), nop(), lw(kT1, 4, kT0)},
       {nop(), cleared(lui(kT0, 1)), nop(), cleared(lw(kT1, 4, kT0))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xfer::normalise(c.words), c.want);
  }
}

// SPECIAL words give their bare function code, REGIMM words 0x100 plus rt, and the plain opcodes
// below 0x200 plus the opcode, so lw, opcode 0x23, gives 0x223. The offsets keep these groups from
// colliding.
TEST(XferCompare, ShapeTokensKeepTheOperationAlone) {
  // The COP1 tokens equal 0x1100 | format << 6 | function. Format 16 adds 0x400; format 20 adds
  // 0x500, whose 0x100 is already set, so both give 0x1500. Format 17 gives 0x1540.
  constexpr std::uint32_t kAddS = (17u << 26) | (16u << 21) | (2u << 16) | (4u << 11) | (6u << 6);
  constexpr std::uint32_t kAddW = (17u << 26) | (20u << 21) | (2u << 16) | (4u << 11) | (6u << 6);
  constexpr std::uint32_t kAddD = (17u << 26) | (17u << 21) | (2u << 16) | (4u << 11) | (6u << 6);
  // The registers 4, 5 and 2 lie above bit 9 and so drop out of the token. The function field
  // alone would not do, since MMI words select the operation in the field above it too.
  constexpr std::uint32_t kMmi = (28u << 26) | (4u << 21) | (5u << 16) | (2u << 11) | 0x1A9;
  struct Case {
    const char* name;
    Words words;
    Words want;
  } cases[] = {
      {"nops are dropped", {nop(), nop(), nop()}, {}},
      {"SPECIAL by its function", {addu(kV0, kA0, kA1), jr(kRa)}, {0x21, 0x08}},
      {"REGIMM by its rt", {itype(1, kA0, 1, 4), itype(1, kA0, 17, 4)}, {0x101, 0x111}},
      {"COP1 by function and four format bits", {kAddS, kAddW, kAddD, mtc1(kA0, 2)}, {0x1500, 0x1500, 0x1540, 0x1100}},
      {"MMI by its low ten bits", {kMmi}, {0x1C00 | 0x1A9}},
      {"other opcodes alone", {lw(kV0, 4, kSp), lui(kAt, 9), jal(0x00100000)}, {0x223, 0x20F, 0x203}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xfer::shape_tokens(c.words), c.want);
  }
  // Registers and immediates do not count.
  EXPECT_EQ(xfer::shape_tokens(Words{lw(kV0, 4, kSp), addiu(kA0, kA1, 9), addu(kV0, kA0, kA1)}),
            xfer::shape_tokens(Words{lw(kT0, 40, kA2), addiu(kT1, kT2, -3), addu(kT3, kT0, kV1)}));
}

// Taking Words by reference lets the cases below pass braced lists.
std::vector<xfer::MatchingBlock> blocks(const Words& a, const Words& b) { return xfer::matching_blocks(a, b); }

TEST(XferCompare, MatchingBlocksOfSmallCases) {
  using B = std::vector<xfer::MatchingBlock>;
  // The list ends with a block of size 0 placed at the lengths of both inputs, so even two empty
  // inputs give one block.
  EXPECT_EQ(blocks({}, {}), (B{{0, 0, 0}}));
  EXPECT_EQ(blocks({5, 5}, {5, 5}), (B{{0, 0, 2}, {2, 2, 0}}));
  EXPECT_EQ(blocks({1, 2, 3}, {}), (B{{3, 0, 0}}));
  // The earliest of the longest runs in a, then in b.
  EXPECT_EQ(blocks({7, 1, 2, 9, 1, 2}, {1, 2, 8, 1, 2}), (B{{1, 0, 2}, {4, 3, 2}, {6, 5, 0}}));
}

// The same pairs through Python's difflib, the rule the blocks follow.
std::string python_blocks(const std::vector<std::pair<Words, Words>>& pairs) {
  auto dir = std::filesystem::path(TOVEL_TEST_TMP) / "xfer_compare";
  std::filesystem::create_directories(dir);
  {
    // The inner scope closes this stream, so the pairs are on disk before Python opens the file.
    std::ofstream in(dir / "pairs.txt");
    // An empty list leaves its side of the bar blank, and split() reads that back as an empty
    // list.
    for (const auto& [a, b] : pairs) in << fmt::format("{}|{}\n", fmt::join(a, " "), fmt::join(b, " "));
  }
  // The temporary stream closes at the end of this statement, before the script is run.
  // autojunk=False matters for the long pairs: difflib otherwise ignores very frequent values once
  // b has 200 elements, and its blocks would differ.
  std::ofstream(dir / "blocks.py") << R"(import difflib, sys
for line in open(sys.argv[1]):
    a, b = (list(map(int, part.split())) for part in line.rstrip("\n").split("|"))
    m = difflib.SequenceMatcher(None, a, b, autojunk=False).get_matching_blocks()
    print(" ".join("%d,%d,%d" % tuple(x) for x in m))
)";
  std::string command = fmt::format("python3 {} {} > {}", (dir / "blocks.py").string(), (dir / "pairs.txt").string(),
                                    (dir / "out.txt").string());
  // An empty string stands for a failed run, since a good one prints a line for each pair.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream out(dir / "out.txt");
  std::stringstream s;
  s << out.rdbuf();
  return s.str();
}

TEST(XferCompare, MatchingBlocksAgreeWithDifflib) {
  if (std::system("python3 -c 'import difflib' >/dev/null 2>&1") != 0) {
    // A missing python3 skips the test on a developer's machine but fails it where CI is "true",
    // so the comparison cannot drop out there unnoticed.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "needs python3";
    GTEST_SKIP() << "needs python3 for difflib";
  }
  // The fixed seed and the plain use of rng() % n repeat the same pairs on every run, so a
  // reported pair number can be looked up again.
  std::mt19937 rng(33);
  std::vector<std::pair<Words, Words>> pairs;
  for (int k = 0; k < 3000; ++k) {
    // Short and long, few values (many repeats) and many; b often an edit of a.
    const std::size_t la = k % 10 == 0 ? rng() % 600 : rng() % 40;
    // Gives 1 to 3 distinct values for every third pair and 1 to 50 for the others; the added 1
    // keeps the modulus below from being zero.
    const std::uint32_t values = 1 + rng() % (k % 3 == 0 ? 3 : 50);
    Words a(la), b;
    for (auto& x : a) x = rng() % values;
    // About half the pairs make b from a, dropping one word in eight and adding a random word
    // after one in eight of those kept. The rest draw b independently, so they match only by
    // chance.
    if (rng() % 2) {
      for (std::uint32_t x : a) {
        if (rng() % 8 == 0) continue;
        b.push_back(x);
        if (rng() % 8 == 0) b.push_back(rng() % values);
      }
    } else {
      b.resize(k % 10 == 0 ? rng() % 600 : rng() % 40);
      for (auto& x : b) x = rng() % values;
    }
    pairs.emplace_back(std::move(a), std::move(b));
  }
  std::string want = python_blocks(pairs);
  ASSERT_FALSE(want.empty()) << "python3 gave nothing";
  std::string got;
  for (const auto& [a, b] : pairs) {
    std::vector<std::string> parts;
    // Must print exactly as the script does, commas inside a block and spaces between blocks,
    // because the lines are compared as text.
    for (const auto& m : xfer::matching_blocks(a, b)) parts.push_back(fmt::format("{},{},{}", m.i, m.j, m.size));
    got += fmt::format("{}\n", fmt::join(parts, " "));
  }
  std::istringstream w(want), g(got);
  std::string wl, gl;
  // Going line by line stops at the first pair that differs and names it, instead of printing two
  // very long strings.
  for (std::size_t line = 0; std::getline(w, wl); ++line) {
    ASSERT_TRUE(std::getline(g, gl));
    ASSERT_EQ(gl, wl) << "pair " << line;
  }
}

// The bases lie far enough apart that no address of one volume's code falls inside the other's.
constexpr std::uint32_t kSource = 0x00100000, kXferCompareTarget = 0x00200000;

using test::code_at;

TEST(XferCompare, SimilarityOfAShortFunctionIsAllOrNothing) {
  // The source: one 4-word function. The target: the same code with another address, an
  // edited copy, and the same code cut short by the next start.
  Words f = {lui(kV0, 0x46), lw(kV0, 8, kV0), jr(kRa), nop()};
  Words edited = {lui(kV0, 0x47), lw(kV0, 8, kV0), jr(kRa), addiu(kV0, kV0, 1)};
  auto source = code_at(kSource, f);
  Words target_words = {lui(kV0, 0x52), lw(kV0, 8, kV0), jr(kRa), nop()};
  target_words.insert(target_words.end(), edited.begin(), edited.end());
  target_words.insert(target_words.end(), f.begin(), f.begin() + 2);
  target_words.insert(target_words.end(), {jr(kRa), nop()});
  auto target = code_at(kXferCompareTarget, target_words);
  // Target functions carry no sizes; each runs to the next start. The last start, at +40, is there
  // to cut the third function short.
  std::vector<std::uint32_t> starts = {kXferCompareTarget, kXferCompareTarget + 16, kXferCompareTarget + 32, kXferCompareTarget + 40};
  xfer::SimilarityContext c{source, {{kSource, 16}}, target, starts, starts};
  // Only the lui's address differs, and the normal form blanks it.
  EXPECT_EQ(xfer::similarity(c, 0, 0), 1.0);
  // Three of the four words agree in normal form, yet the one changed word brings the score to
  // zero, with no partial credit.
  EXPECT_EQ(xfer::similarity(c, 0, 1), 0.0);
  EXPECT_EQ(xfer::similarity(c, 0, 2), 0.0);  // two words only before the next start
  // Each pair asked for leaves one entry, those that scored zero included.
  EXPECT_EQ(c.memo.size(), 3u);
}

TEST(XferCompare, SimilarityOfLongerFunctionsCountsSharedShapes) {
  // Ten words of ten shapes; the target's copy has another one in the middle.
  Words f;
  for (std::uint32_t op : {9, 12, 13, 35, 43, 32, 40, 33, 41, 36}) f.push_back(itype(op, kSp, kV0, 4 * op));
  Words g = f;
  // Opcode 14 is not among the ten above, so this word can match nothing in f.
  g[4] = itype(14, kSp, kV0, 1);
  auto source = code_at(kSource, f);
  Words tw = g;
  tw.insert(tw.end(), f.begin(), f.end());
  auto target = code_at(kXferCompareTarget, tw);
  std::vector<std::uint32_t> starts = {kXferCompareTarget, kXferCompareTarget + 40};
  xfer::SimilarityContext c{source, {{kSource, 40}, {kSource + 400, 40}}, target, starts, starts};
  // Nine shapes are shared, in runs of four and five, so the score is 2 * 9 over the 10 + 10
  // words.
  EXPECT_DOUBLE_EQ(xfer::similarity(c, 0, 0), 18.0 / 20.0);
  EXPECT_EQ(xfer::similarity(c, 0, 1), 1.0);
  // The entry begins 400 bytes into a source that is 40 bytes long, and it scores zero rather than
  // reading past the end.
  EXPECT_EQ(xfer::similarity(c, 1, 0), 0.0);  // its words lie outside the source code
}

TEST(XferCompare, AlignsCorrespondingInstructions) {
  // 20 words that differ between the volumes only in the addresses they use.
  Words a, b;
  for (std::uint32_t k = 0; k < 10; ++k) {
    a.push_back(lui(kT0, 0x40 + k)), a.push_back(lw(kT1, static_cast<std::int32_t>(4 * k), kT0));
    b.push_back(lui(kT0, 0x50 + k)), b.push_back(lw(kT1, static_cast<std::int32_t>(8 * k), kT0));
  }
  // The jal brings each side to 21 words; its target differs too, and the normal form keeps only
  // the opcode.
  a.push_back(jal(0x00100000)), b.push_back(jal(0x00200000));
  std::vector<std::pair<std::size_t, std::size_t>> identity;
  for (std::size_t k = 0; k < a.size(); ++k) identity.emplace_back(k, k);
  EXPECT_EQ(xfer::align(a, b), identity);

  // Unrelated functions of fewer than nine words pair nothing.
  EXPECT_TRUE(xfer::align(Words{addiu(kV0, kZero, 1), jr(kRa), nop()},
                          Words{lw(kV0, 0, kA0), sw(kV0, 4, kA0), jr(kRa), nop()})
                  .empty());

  // One word inserted into the target after word 9: the runs on either side pair.
  Words c = a;
  // Index 10 falls between a lui and lw pair and the next, and the new word writes v0, so no
  // address flag on t0 is disturbed.
  c.insert(c.begin() + 10, addu(kV0, kA0, kA1));
  auto pairs = xfer::align(a, c);
  // All of a must pair; only the inserted word is left without a partner.
  ASSERT_EQ(pairs.size(), a.size());
  for (const auto& [i, j] : pairs) EXPECT_EQ(j, i < 10 ? i : i + 1) << i;
}

TEST(XferCompare, AlignmentFallsBackOnShapesForRewrittenCode) {
  // Every register differs, so no normal-form run is long; the shapes still pair, but
  // never over the zero words, which have no token.
  Words a, b;
  // No lui precedes these words, so their immediates stay in the normal form and differ as the
  // registers do, while all of them share one shape token.
  for (std::uint32_t k = 0; k < 12; ++k) {
    a.push_back(addiu(kA0, kA1, static_cast<std::int32_t>(k)));
    b.push_back(addiu(kT0, kT1, static_cast<std::int32_t>(k + 1)));
  }
  // The nop has no token, so token 6 of b is word 7. The pairs must be given in word positions,
  // which makes the partner of word 6 in a word 7 and not the nop.
  b.insert(b.begin() + 6, nop());
  auto pairs = xfer::align(a, b);
  ASSERT_EQ(pairs.size(), 12u);
  for (const auto& [i, j] : pairs) EXPECT_EQ(j, i < 6 ? i : i + 1) << i;
}

}  // namespace
}  // namespace tovel
