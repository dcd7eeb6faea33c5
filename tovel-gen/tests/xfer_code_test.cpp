// Function discovery over hand-assembled code: each rule and edge case as one row.
#include "tovel/gen/xfer_code.h"

#include <gtest/gtest.h>

#include <span>

#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;

// Builds small MIPS programs word by word and checks which addresses xfer::discover_functions
// reports as function starts, then tests xfer::starts_after_b and the range checks of ProgramCode.
// xfer_code_of lays a row's words out from one fixed address, and at(k) names word k both in jump
// targets and in expected results. Branch offsets count from the delay slot, so b(-2) at word 1
// lands on word 0. switch_function and handler_dispatch assemble the longer programs, whose jump
// tables follow the code as data. Results are compared as whole vectors, so expected starts must
// be ascending and free of duplicates.
constexpr std::uint32_t kXferCodeStart = 0x00100000;
constexpr std::uint32_t kFrame = 0x27BDFFE0;  // addiu sp, sp, -32

// data_words counts back from the end of words and must not exceed their number, since the
// subtraction below is unsigned.
xfer::ProgramCode xfer_code_of(std::vector<std::uint32_t> words, std::uint32_t data_words = 0,
                               std::vector<std::pair<std::uint32_t, std::uint32_t>> objects = {}) {
  xfer::ProgramCode code;
  code.data = std::move(objects);
  code.start = kXferCodeStart;
  code.code_end = kXferCodeStart + 4 * static_cast<std::uint32_t>(words.size() - data_words);
  code.end = kXferCodeStart + 4 * static_cast<std::uint32_t>(words.size());
  // Moved last, because both ends above are computed from words.size().
  code.words = std::move(words);
  return code;
}

constexpr std::uint32_t at(std::uint32_t k) { return kXferCodeStart + 4 * k; }

// Words, the starts the discovery gives, how many words at the end are data past the
// code, and the data objects the program names over the code.
struct DiscoverCase {
  const char* name;
  std::vector<std::uint32_t> words;
  std::vector<std::uint32_t> want;
  // With the default 0 the code runs to the last word.
  std::uint32_t data_words = 0;
  // Each pair is a range of addresses: {at(6), at(7)} covers word 6 alone.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> objects = {};
};

// The trace names the failing row, and EXPECT lets the rows after it still run.
void expect_discovered(std::span<const DiscoverCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xfer::discover_functions(xfer_code_of(c.words, c.data_words, c.objects)), c.want);
  }
}

// The address the code begins at is not itself reported: a lone jr ra gives an empty list. After
// jr ra and its delay slot the next nonzero word can be a start at once, while after j at least
// one nop of padding must follow the slot. After a backward b padding is optional, but the word
// must lower sp.
TEST(XferDiscover, FindsTheStartsTheRulesGive) {
  // Two rows worth tracing. In the one with a second return, the bne at word 0 lands on word 4, so
  // the block after the first return is still the same function. In the one past the next sure
  // start, the bne at word 8 lands on word 0, but the jal has made word 7 a start, so the branch
  // belongs to that function and word 5 stays.
  const DiscoverCase cases[] = {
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
  expect_discovered(cases);
}

// Four words of `guard` that bound or mask the index in a0 (indices 0-3), the jump
// through the table (jr v1 at 8), three case blocks at 10, 13 and 16, each but the first
// after a return, and the next function at 19; then the three entries, as data past the
// code.
std::vector<std::uint32_t> switch_function(std::vector<std::uint32_t> guard, std::vector<std::uint32_t> entries) {
  // The guard must be exactly four words, because the table address and every index given for the
  // cases count from it.
  std::vector<std::uint32_t> w = std::move(guard);
  const std::uint32_t table = at(22);
  // jr v1 is not a return, so the case at 10 right after it appears in no expected list, unlike 13
  // and 16, which follow a jr ra.
  for (std::uint32_t word : {lui(kV1, hi(table)), addiu(kV1, kV1, lo(table)), addu(kV1, kV1, kA0), lw(kV1, 0, kV1),
                             jr(kV1), nop()})
    w.push_back(word);
  for (std::int32_t c = 1; c <= 3; ++c)
    for (std::uint32_t word : {addiu(kV0, kZero, c), jr(kRa), nop()}) w.push_back(word);
  // This function follows a return just as the cases at 13 and 16 do, so recognising the switch
  // must remove those two and leave 19.
  for (std::uint32_t word : {kFrame, jr(kRa), nop()}) w.push_back(word);
  for (std::uint32_t e : entries) w.push_back(at(e));
  return w;
}

// Three handlers (at 0, 3, 6) and a dispatcher after them (at 9) that tail-calls one
// through a table (lw t9; jr t9), or the dispatcher first (at 0, the handlers at 6, 9,
// 12); a last function at 15 returns, and the table follows as data.
std::vector<std::uint32_t> handler_dispatch(bool dispatcher_first) {
  std::vector<std::uint32_t> handlers, dispatch;
  for (std::int32_t h = 1; h <= 3; ++h)
    for (std::uint32_t word : {addiu(kV0, kA0, h), jr(kRa), nop()}) handlers.push_back(word);
  // The dispatcher takes six words and the handlers nine, so in either order the last function
  // lands at 15 and the table at 18, the address loaded here.
  for (std::uint32_t word : {lui(kV1, hi(at(18))), addiu(kV1, kV1, lo(at(18))), addu(kV1, kV1, kA0), lw(kT9, 0, kV1),
                             jr(kT9), nop()})
    dispatch.push_back(word);
  std::vector<std::uint32_t> w = dispatcher_first ? dispatch : handlers;
  for (std::uint32_t word : dispatcher_first ? handlers : dispatch) w.push_back(word);
  for (std::uint32_t word : {addiu(kV0, kZero, 0), jr(kRa), nop()}) w.push_back(word);
  // With the dispatcher first the table holds at(6), at(9) and at(12).
  const std::uint32_t first = dispatcher_first ? 6 : 0;
  for (std::uint32_t h = 0; h < 3; ++h) w.push_back(at(first + 3 * h));
  return w;
}

// Takes its operands in assembly order, destination first, while rtype wants rs, rt, rd.
constexpr std::uint32_t sltu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return rtype(rs, rt, rd, 0, 0x2B); }

// Which starts after a return stay: a switch's cases go, a tail call's handlers stay,
// and a word of data that decodes as a branch reaches nothing.
TEST(XferDiscover, KeepsTheStartsOnlyCodeAndSwitchesReach) {
  // In the two bounded rows the beq lands on word 11, past the jr at 8: 1 + 1 + 9 and 2 + 1 + 8. A
  // table entry creates no start by itself: with the dispatcher first, word 6 is in the table but
  // follows jr t9, so it is not listed. In the last two rows b(-4) at word 6 lands on word 3. As
  // code it removes 3, which it reaches, and 6, which branches back above itself; as data it
  // removes neither.
  const DiscoverCase cases[] = {
      {"a switch bounded by an sltiu, its branch around the jump",
       switch_function({sltiu(kV1, kA0, 3), beq(kV1, kZero, 9), nop(), nop()}, {10, 13, 16}), {at(19)}, 3},
      {"a switch bounded by an sltu against a constant",
       switch_function({addiu(kT0, kZero, 3), sltu(kV1, kA0, kT0), beq(kV1, kZero, 8), nop()}, {10, 13, 16}), {at(19)},
       3},
      {"a switch whose masked entries lie in its own function",
       switch_function({andi(kA0, kA0, 2), nop(), nop(), nop()}, {10, 13, 16}), {at(19)}, 3},
      {"a branch that lands before the jump bounds nothing, but the entries lie inside",
       switch_function({sltiu(kV1, kA0, 3), beq(kV1, kZero, 1), nop(), nop()}, {10, 13, 16}), {at(19)}, 3},
      {"an unbounded jump whose entries reach past the next start is no switch",
       switch_function({nop(), nop(), nop(), nop()}, {10, 13, 19}), {at(13), at(16), at(19)}, 3},
      {"a tail call through a table of handlers before it", handler_dispatch(false), {at(3), at(6), at(9)}, 3},
      {"a tail call through a table of handlers after it", handler_dispatch(true), {at(9), at(12), at(15)}, 3},
      {"a word after a called function that decodes as a branch back across it",
       {jal(at(7)), nop(), jr(kRa), nop(), addiu(kV0, kA0, 2), jr(kRa), nop(), addiu(kV0, kA0, 3), jr(kRa), nop(),
        b(-7)},
       {at(4), at(7), at(10)}},
      {"a branch forward across a called function",
       {bne(kA0, kZero, 10), nop(), jr(kRa), nop(), jal(at(6)), nop(), addiu(kV0, kA0, 3), jr(kRa), nop(), nop(),
        nop(), addiu(kV0, kA0, 4), jr(kRa), nop()},
       {at(4), at(6), at(11)}},
      {"a word of a data object that decodes as a branch",
       {addiu(kV0, kA0, 1), jr(kRa), nop(), addiu(kV0, kA0, 2), jr(kRa), nop(), b(-4), jr(kRa), nop()},
       {at(3), at(6)},
       0,
       {{at(6), at(7)}}},
      {"the same word as code erases both",
       {addiu(kV0, kA0, 1), jr(kRa), nop(), addiu(kV0, kA0, 2), jr(kRa), nop(), b(-4), jr(kRa), nop()}, {}},
  };
  expect_discovered(cases);
}

// Looser than discovery: the b may go forward and the word found need not open a frame, but a nop
// must follow the delay slot. In the first row the b at 0 has its slot at 1 and padding at 2, so
// word 3 is listed.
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
  // Three words of code and two of data, so code_end is at(3) and end is at(5).
  auto code = xfer_code_of({1, 2, 3, 4, 5}, 2);
  EXPECT_EQ(code.code().size(), 3u);
  EXPECT_TRUE(code.code_at(at(1), 2));
  // Three words from word 1 would take in word 3, which is data; words_at accepts that run because
  // its limit is end.
  EXPECT_FALSE(code.code_at(at(1), 3));
  EXPECT_TRUE(code.words_at(at(1), 4));
  EXPECT_FALSE(code.words_at(at(1), 5));
  // Two bytes past word 1 is inside the range but is not the address of a word.
  EXPECT_FALSE(code.words_at(at(1) + 2, 1));
  EXPECT_FALSE(code.words_at(kXferCodeStart - 4, 1));
  // The run begins at word 2, so its element 1 is word 3, which holds 4.
  EXPECT_EQ((*code.words_at(at(2), 2))[1], 4u);
}

}  // namespace
}  // namespace tovel
