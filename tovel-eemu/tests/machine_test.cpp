// The machine's contract with its callers: the call set-up, the return, the budget, the
// error values and their text, memory confinement and the library hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asm.h"
#include "tovel/eemu/machine.h"

namespace tovel::eemu {
namespace {

using namespace asm_;
// Instructions allowed to a call in the tests where running out is not the point.
constexpr u64 kBudget = 100000;

TEST(EeError, TextFormsNameTheVariantAndItsFieldsInDecimal) {
  struct Case {
    EeError e;
    const char* text;
  } const kCases[] = {
      {EeError::bad(4194304, 0xFFFFFFFF), "Bad { pc: 4194304, w: 4294967295 }"},
      {EeError::vu_bad(16, 0x4A000000), "VuBad { pc: 16, w: 1241513984 }"},
      {EeError::read(0x02000000, 4), "Read { addr: 33554432, n: 4 }"},
      {EeError::write(7, 16), "Write { addr: 7, n: 16 }"},
      {EeError::limit_at(10000, 1048580), "Limit { limit: 10000, pc: 1048580 }"},
      {EeError::hle_error(HleError::NoTerminator), "Hle(NoTerminator)"},
      {EeError::hle_error(HleError::Resize), "Hle(Resize)"},
      {EeError::trap(EeUnit::Mmi), "Trap(Mmi)"},
      {EeError::trap(EeUnit::Cop2), "Trap(Cop2)"},
  };
  // The member function and the fmt formatter must give the same text, so a change to one needs
  // the other.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.e.text(), c.text);
    EXPECT_EQ(fmt::format("{}", c.e), c.text);
  }
}

TEST(Machine, CallSetsUpArgumentsStackReturnAndGp) {
  Machine m;
  m.set_gp(0x00456780);
  // v0 = a0 + a1 + a2 + a3 + t0 + t1 + t2 + t3, then the other registers are kept.
  place(m, kCode, {special(a0, a1, v0, 0x21), special(v0, a2, v0, 0x21), special(v0, a3, v0, 0x21),
                   special(v0, t0, v0, 0x21), special(v0, t1, v0, 0x21), special(v0, t2, v0, 0x21),
                   special(v0, t3, v0, 0x21), jr(ra), kNop});
  // Eight arguments fill a0 to a3 and then t0 to t3. The first seven add up to 28, or 0x1C, and
  // the last supplies the top bit.
  auto r = m.call(kCode, {1, 2, 3, 4, 5, 6, 7, 0x80000000u}, kBudget);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, 0x8000001Cu);
  // Seven additions, the jr and its delay slot.
  EXPECT_EQ(m.executed(), 9u);
  const auto& s = m.state();
  // The stack starts 0x1000 bytes below the end of the RAM at 0x02000000. The return address below
  // is 0xFFFFFFF0 sign-extended, outside the RAM, so no loaded code can occupy it.
  EXPECT_EQ(s.gpr[sp].lo, 0x01FFF000u);
  EXPECT_EQ(s.gpr[gp].lo, 0x00456780u);
  EXPECT_EQ(s.gpr[ra].lo, 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(s.gpr[t3].lo, 0xFFFFFFFF80000000ull);  // arguments are sign-extended words

  // A second call starts from cleared registers: the earlier v0 is gone.
  place(m, kCode, {jr(ra), kNop});
  // The new words replace code that has just run at the same address, so the call must execute
  // what is there now. They never write v0, which makes the 0 the cleared value.
  r = m.call(kCode, {}, kBudget);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);
}

TEST(Machine, MemoryPersistsBetweenCallsAndIsReadDirectly) {
  Machine m;
  // *(u32*)a0 += a1
  place(m, kCode, {lw(t0, 0, a0), special(t0, a1, t0, 0x21), sw(t0, 0, a0), jr(ra), kNop});
  ASSERT_TRUE(m.write_u32(0x00200000, 40));
  ASSERT_TRUE(m.call(kCode, {0x00200000, 2}, kBudget));
  ASSERT_TRUE(m.call(kCode, {0x00200000, 3}, kBudget));
  EXPECT_EQ(*m.read_u32(0x00200000), 45u);
  // 40 + 2 + 3 fits in one byte, and little-endian order puts that byte at the word's own address.
  EXPECT_EQ(m.ram()[0x00200000], 45);
}

// Each row runs in a new machine and must match the whole error, fields included. For the quad
// store, sq drops the low four address bits, so 0x02000008 is reported as 0x02000000. A misaligned
// word inside the RAM gives the same Read error as one outside it.
TEST(Machine, StopsWithTheErrorOfEachFault) {
  struct Case {
    const char* name;
    std::vector<u32> code;
    std::vector<u32> args;
    // Limit reports the instruction that would have run next. The two-word loop executes its
    // branch on odd counts, so 1001 stops at the delay slot, kCode + 4; three steps of the
    // four-word program stop at kCode + 12.
    u64 budget;
    EeError want;
  } const kCases[] = {
      {"load past RAM", {lw(v0, 0, a0), jr(ra), kNop}, {0x01FFFFFE}, kBudget, EeError::read(0x01FFFFFE, 4)},
      {"store past RAM", {sw(a0, 0, a0), jr(ra), kNop}, {0x02000000}, kBudget, EeError::write(0x02000000, 4)},
      {"store high", {sw(a0, 0, a0), jr(ra), kNop}, {0x80001000}, kBudget, EeError::write(0x80001000, 4)},
      {"quad store past RAM", {sq(a0, 0, a0), jr(ra), kNop}, {0x02000008}, kBudget, EeError::write(0x02000000, 16)},
      {"misaligned word", {lw(v0, 2, a0), jr(ra), kNop}, {0x1000}, kBudget, EeError::read(0x1002, 4)},
      {"jump outside RAM", {jr(a0), kNop}, {0x40000000}, kBudget, EeError::read(0x40000000, 4)},
      {"unknown word", {0xEC000000u}, {}, kBudget, EeError::bad(kCode, 0xEC000000u)},
      {"64-bit multiply (not an R5900 instruction)", {special(a0, a1, 0, 0x1C)}, {}, kBudget,
       EeError::bad(kCode, special(a0, a1, 0, 0x1C))},
      {"syscall", {special(0, 0, 0, 0x0C)}, {}, kBudget, EeError::bad(kCode, 0x0C)},
      {"divide-by-zero trap", {special(a1, zero, 0, 0x34, 7)}, {}, kBudget, EeError::bad(kCode, special(a1, zero, 0, 0x34, 7))},
      {"MMI not executed", {mmi(a0, a1, v0, 0x09, 0x1D)}, {}, kBudget, EeError::trap(EeUnit::Mmi)},
      {"VU0 microprogram", {r_type(0x12, 0x10, 0, 0, 0, 0x38)}, {}, kBudget, EeError::trap(EeUnit::Cop2)},
      {"undecodable VU0 word", {r_type(0x12, 0x10, 0, 0, 0, 0x33)}, {}, kBudget, EeError::vu_bad(kCode, r_type(0x12, 0x10, 0, 0, 0, 0x33))},
      {"budget", {beq(0, 0, -1), kNop}, {}, 1001, EeError::limit_at(1001, kCode + 4)},
      {"budget ends in a delay slot", {kNop, kNop, jr(ra), kNop}, {}, 3, EeError::limit_at(3, kCode + 12)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Machine m;
    place(m, kCode, c.code);
    auto r = m.call(kCode, c.args, c.budget);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.want) << r.error().text();
  }
}

// The counterpart of the budget of 3 above: the limit is inclusive, and the delay slot of the
// returning jump must fit within it.
TEST(Machine, RunsExactlyTheBudget) {
  Machine m;
  place(m, kCode, {kNop, kNop, jr(ra), kNop});
  auto r = m.call(kCode, {}, 4);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(m.executed(), 4u);
}

TEST(Machine, HostAccessorsStayInsideTheRam) {
  Machine m;
  EXPECT_EQ(m.read_u32(0x01FFFFFD).error(), EeError::read(0x01FFFFFD, 4));
  // The end of this range wraps to 3 in 32 bits, so a bounds check that added address and size in
  // that width would accept it.
  EXPECT_EQ(m.write_u32(0xFFFFFFFF, 1).error(), EeError::write(0xFFFFFFFF, 4));
  const std::uint8_t two[2] = {1, 2};
  EXPECT_EQ(m.write(0x01FFFFFF, two).error(), EeError::write(0x01FFFFFF, 2));
  // The last two bytes of RAM: a range may end exactly at the limit, while one byte more is
  // refused.
  EXPECT_TRUE(m.write(0x01FFFFFE, two));
  EXPECT_EQ(m.read(0x01FFFFFE, 3).error(), EeError::read(0x01FFFFFE, 3));
  EXPECT_EQ(m.fill(0x02000000, 1, 0).error(), EeError::write(0x02000000, 1));
  // An empty range is accepted even at the first address past the RAM, where a single byte fails.
  EXPECT_TRUE(m.fill(0x02000000, 0, 0));
}

// Any words at all, from any arguments, end in a value or an error; under the
// sanitizers this also shows that nothing reaches outside the RAM.
TEST(Machine, ArbitraryCodeEndsInAResultOrAnError) {
  // One machine serves all the programs, so RAM written by one is still there for the next. The
  // fixed seed repeats the whole sequence, and a failure may need the earlier programs to
  // reproduce.
  Machine m;
  // Both hooks lie within the 256 bytes of generated code, at words 16 and 32, where short
  // branches can reach them.
  m.hook(kCode + 0x40, Hle::Strcpy);
  m.hook(kCode + 0x80, Hle::Memmove);
  std::mt19937 rng(20261216);
  // Addresses around the end of RAM, values at the sign and wrap borders, and a hooked address.
  // The draw below uses rng() % 8, so it must change with the number of entries.
  const u32 kEdges[] = {0, 1, 0x01FFFFFC, 0x01FFFFFF, 0x02000000, 0xFFFFFFF0, 0x80000000, kCode + 0x40};
  for (int program = 0; program < 3000; ++program) {
    std::vector<u32> code(64);
    for (auto& w : code) w = rng();
    // Mostly opcodes that run (loads, stores, ALU, branches, MMI, COP1, COP2), so that
    // runs get past their first word.
    static constexpr u32 kOps[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0F, 0x11, 0x12, 0x14, 0x1A,
                                   0x1B, 0x1C, 0x1E, 0x1F, 0x20, 0x22, 0x23, 0x26, 0x2A, 0x2B, 0x2C, 0x2D,
                                   0x2E, 0x31, 0x36, 0x37, 0x39, 0x3E, 0x3F};
    // About three words in four get a listed opcode in their top six bits and keep 26 random bits;
    // the others stay fully random.
    for (auto& w : code)
      if (rng() % 4 != 0) w = (w & 0x03FFFFFF) | (kOps[rng() % std::size(kOps)] << 26);
    place(m, kCode, code);
    std::vector<u32> args(8);
    for (auto& a : args) a = rng() % 3 ? kEdges[rng() % 8] : rng();
    auto r = m.call(kCode, args, 500);
    EXPECT_LE(m.executed(), 500u);
    if (!r && r.error().kind == EeError::Kind::Limit) {
      EXPECT_EQ(r.error().limit, 500u);
    }
  }
}

}  // namespace
}  // namespace tovel::eemu
