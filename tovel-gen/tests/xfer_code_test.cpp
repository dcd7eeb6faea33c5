// Function discovery over hand-assembled code: each rule and edge case as one row.
#include "tovel/gen/xfer_code.h"

#include <gtest/gtest.h>

#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kXferCodeStart = 0x00100000;
constexpr std::uint32_t kFrame = 0x27BDFFE0;  // addiu sp, sp, -32

xfer::ProgramCode xfer_code_of(std::vector<std::uint32_t> words, std::uint32_t data_words = 0) {
  xfer::ProgramCode code;
  code.start = kXferCodeStart;
  code.code_end = kXferCodeStart + 4 * static_cast<std::uint32_t>(words.size() - data_words);
  code.end = kXferCodeStart + 4 * static_cast<std::uint32_t>(words.size());
  code.words = std::move(words);
  return code;
}

constexpr std::uint32_t at(std::uint32_t k) { return kXferCodeStart + 4 * k; }

TEST(XferDiscover, FindsTheStartsTheRulesGive) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> want;
    std::uint32_t data_words = 0;
  } cases[] = {
      {"no words", {}, {}},
      {"one word", {jr(kRa)}, {}},
      {"a call inside the code", {jal(at(2)), nop(), addiu(kV0, kZero, 1)}, {at(2)}},
      {"a call out of the code adds nothing", {jal(0x00200000), nop(), jal(at(4)), nop()}, {}},
      {"a call into the data after the code adds nothing", {jal(at(3)), nop(), nop(), 0x11111111}, {}, 1},
      {"jr ra, delay slot, then the next function", {jr(kRa), nop(), kFrame, nop()}, {at(2)}},
      {"jr ra, padding, then the next function", {jr(kRa), nop(), nop(), nop(), kFrame}, {at(4)}},
      {"j, delay slot, then a nonzero word: a switch's next case", {j(at(9)), nop(), addiu(kV0, kZero, 1)}, {}},
      {"j, delay slot, one nop, then a function", {j(at(9)), nop(), nop(), kFrame}, {at(3)}},
      {"jr ra as the last word", {nop(), nop(), jr(kRa)}, {}},
      {"jr ra as the last but one word", {nop(), jr(kRa), nop()}, {}},
      {"jr ra followed only by padding", {jr(kRa), nop(), nop(), nop()}, {}},
      {"a backward b, then a frame never called", {addiu(kV0, kV0, 1), b(-2), nop(), nop(), kFrame, jr(kRa), nop()},
       {at(4)}},
      {"the frame right after the delay slot", {addiu(kV0, kV0, 1), b(-2), nop(), kFrame, jr(kRa), nop()}, {at(3)}},
      {"a block after a return that branches back above it is no start",
       {kFrame, addiu(kV0, kV0, 1), jr(kRa), nop(), addiu(kV0, kV0, 2), b(-5), nop()}, {}},
      {"nor one a branch reaches: a second return", {bne(kA0, kZero, 3), nop(), jr(kRa), nop(), jr(kRa), nop()}, {}},
      {"unless a jal calls it", {jal(at(6)), nop(), kFrame, jr(kRa), nop(), nop(), addiu(kV0, kV0, 2), b(-7), nop()},
       {at(6)}},
      {"a forward b is no loop", {b(3), nop(), nop(), kFrame, jr(kRa), nop()}, {}},
      {"a backward b, then no frame", {addiu(kV0, kV0, 1), b(-2), nop(), addiu(kV0, kV0, 2), kFrame}, {}},
      {"a positive addiu on sp opens no frame", {addiu(kV0, kV0, 1), b(-2), nop(), addiu(kSp, kSp, 32)}, {}},
      {"some branch jumps to the frame",
       {addiu(kV0, kV0, 1), b(-2), nop(), kFrame, jr(kRa), nop(), bne(kA0, kZero, -4), nop()}, {}},
      {"its own branch jumps back above it",
       {addiu(kV0, kV0, 1), b(-2), nop(), kFrame, addiu(kV0, kV0, 1), bne(kA0, kZero, -7), nop(), jr(kRa), nop()},
       {}},
      {"its own branch back is past the next sure start",
       {jal(at(7)), nop(), addiu(kV0, kV0, 1), b(-2), nop(), kFrame, nop(), kFrame, bne(kA0, kZero, -9), nop()},
       {at(5), at(7)}},
      {"found by two rules, listed once", {jal(at(4)), nop(), b(-3), nop(), kFrame, jr(kRa), nop()}, {at(4)}},
      {"a REGIMM linking branch counts as a branch",
       {addiu(kV0, kV0, 1), b(-2), nop(), kFrame, jr(kRa), nop(), itype(1, kA0, 17, 0xFFFC), nop()}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xfer::discover_functions(xfer_code_of(c.words, c.data_words)), c.want);
  }
}

TEST(XferDiscover, ListsTheWordsAfterEveryPaddedB) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"forward and backward alike", {b(5), nop(), nop(), kFrame, b(-4), nop(), nop(), addiu(kV0, kV0, 1)},
       {at(3), at(7)}},
      {"no padding after the delay slot", {b(-1), nop(), addiu(kV0, kV0, 1)}, {}},
      {"only padding to the end", {b(-1), nop(), nop(), nop()}, {}},
      {"any word, no frame needed", {b(-1), nop(), nop(), 0x12345678}, {at(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xfer::starts_after_b(xfer_code_of(c.words)), c.want);
  }
}

TEST(XferDiscover, RunsOfWordsStayInsideTheirRange) {
  auto code = xfer_code_of({1, 2, 3, 4, 5}, 2);
  EXPECT_EQ(code.code().size(), 3u);
  EXPECT_TRUE(code.code_at(at(1), 2));
  EXPECT_FALSE(code.code_at(at(1), 3));
  EXPECT_TRUE(code.words_at(at(1), 4));
  EXPECT_FALSE(code.words_at(at(1), 5));
  EXPECT_FALSE(code.words_at(at(1) + 2, 1));
  EXPECT_FALSE(code.words_at(kXferCodeStart - 4, 1));
  EXPECT_EQ((*code.words_at(at(2), 2))[1], 4u);
}

}  // namespace
}  // namespace tovel
