// The R5900's own instructions, which no qemu model has: the three-operand multiplies,
// MADD, the pipeline-1 unit, 128-bit loads and stores and the MMI lanes, each checked
// against results worked out by hand from the instruction set's definition.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <fmt/core.h>

#include "asm.h"
#include "tovel/eemu/machine.h"

namespace tovel::eemu {
namespace {

using namespace asm_;

// One instruction with the registers it reads and the state it must leave. A Quad is written low
// doubleword first, so {1, 2} has 1 in bits 0 to 63 and 2 in bits 64 to 127.
struct LaneCase {
  const char* name;
  u32 op;  // rd t5, rs s0, rt s1
  Quad rs, rt, hi, lo;
  // HI and LO are checked in every case, so an instruction that shouldn't touch them repeats its
  // inputs here. The program loads nothing into t5, so a case without a destination expects a zero
  // rd.
  Quad want_rd, want_hi, want_lo;
  // Loaded into the shift-amount register before the instruction runs; it matters to QFSRV, whose
  // case sets it to 3.
  u32 sa_bytes = 0;
};

// rs, rt, HI and LO come from memory; the result rd, HI and LO go back to memory.
void run_lane_case(const LaneCase& c) {
  SCOPED_TRACE(c.name);
  // A new machine for each case, so that no register or memory content carries over from the case
  // before.
  Machine m;
  // a0 points at the data block: rs at 0, rt at 16, HI at 32, LO at 48, the results rd, HI and LO
  // at 64, 80 and 96, and the shift amount at 112. HI, LO and the shift amount must be set before
  // c.op, with t0 to t2 as scratch. The stores come after it and use t3 and t4, so t5 still holds
  // the result when it is saved. The final kNop fills the delay slot of jr.
  place(m, kCode,
        {lq(s0, 0, a0), lq(s1, 16, a0), lq(t0, 32, a0), mmi(t0, 0, 0, 0x29, 0x08) /*PMTHI*/, lq(t1, 48, a0),
         mmi(t1, 0, 0, 0x29, 0x09) /*PMTLO*/, lw(t2, 112, a0), i_type(0x01, t2, 0x18, 0) /*MTSAB*/, c.op,
         sq(t5, 64, a0), mmi(0, 0, t3, 0x09, 0x08) /*PMFHI*/, sq(t3, 80, a0), mmi(0, 0, t4, 0x09, 0x09),
         sq(t4, 96, a0), jr(ra), kNop});
  const Quad in[4] = {c.rs, c.rt, c.hi, c.lo};
  for (int i = 0; i < 4; ++i) {
    // A failed ASSERT returns from this helper only; the loop in the calling test goes on with the
    // next case.
    ASSERT_TRUE(m.write(kData + 16 * i, std::span(reinterpret_cast<const std::uint8_t*>(&in[i]), 16)));
  }
  ASSERT_TRUE(m.write_u32(kData + 112, c.sa_bytes));
  auto r = m.call(kCode, {kData}, 1000);
  ASSERT_TRUE(r) << r.error().text();
  auto quad_at = [&](u32 off) {
    Quad q;
    std::memcpy(&q, m.ram().data() + kData + off, 16);
    return q;
  };
  // Prints the upper doubleword first, so that a mismatch reads as one 128-bit number with lane 0
  // at the right.
  auto hex = [](const Quad& q) { return fmt::format("{:016x}_{:016x}", q.hi, q.lo); };
  EXPECT_EQ(hex(quad_at(64)), hex(c.want_rd)) << "rd";
  EXPECT_EQ(hex(quad_at(80)), hex(c.want_hi)) << "HI";
  EXPECT_EQ(hex(quad_at(96)), hex(c.want_lo)) << "LO";
}

// The low doubleword stands for HI or LO and the upper one for HI1 or LO1. Four different values
// show which half an instruction changed and which it must leave alone.
constexpr Quad kHi{0x1111, 0x2222}, kLo{0x3333, 0x4444};
constexpr u64 kOnes = ~0ull;

// Pipeline 0 instructions may change only the low doubleword of HI and LO, their pipeline 1 forms
// only the upper one. Each 32-bit half of a product, and each quotient and remainder, is
// sign-extended to 64 bits, even for the unsigned forms.
TEST(R5900, MultipliesDividesAndThePipelineOneUnit) {
  // MULT: -2 * 7 = -14, so LO ends in F2 and HI is all ones. MADD: HI:LO starts as 0x1FFFFFFFF,
  // and adding 15 gives 0x20000000E, so HI is 2 and LO 0xE. DIV1: 7 / -2 gives quotient -3 in LO1
  // and remainder 1 in HI1. Division by zero doesn't trap: the dividend goes to HI, and LO gets
  // all ones, or 1 when a signed dividend is negative, as with -5 here. The smallest word divided
  // by -1 gives itself with remainder 0.
  const LaneCase kCases[] = {
      {"MULT writes LO to rd", special(s0, s1, t5, 0x18), {kOnes - 1, 0}, {7, 0}, kHi, kLo,
       {0xFFFFFFFFFFFFFFF2, 0}, {kOnes, 0x2222}, {0xFFFFFFFFFFFFFFF2, 0x4444}},
      {"MULTU sign-extends both halves", special(s0, s1, t5, 0x19), {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, kHi, kLo,
       {1, 0}, {kOnes - 1, 0x2222}, {1, 0x4444}},
      {"MADD carries into HI", mmi(s0, s1, t5, 0x00), {3, 0}, {5, 0}, {1, 0x2222}, {0xFFFFFFFF, 0x4444},
       {0xE, 0}, {2, 0x2222}, {0xE, 0x4444}},
      {"MADDU", mmi(s0, s1, t5, 0x01), {0xFFFFFFFF, 0}, {2, 0}, {0, 0}, {0x80000000, 0},
       {0x7FFFFFFE, 0}, {2, 0}, {0x7FFFFFFE, 0}},
      {"MULT1 fills HI1 and LO1 only", mmi(s0, s1, t5, 0x18), {kOnes - 2, 0}, {0x40000000, 0}, kHi, kLo,
       {0x40000000, 0}, {0x1111, kOnes}, {0x3333, 0x40000000}},
      {"MULTU1", mmi(s0, s1, t5, 0x19), {0x80000000, 0}, {4, 0}, kHi, kLo, {0, 0}, {0x1111, 2}, {0x3333, 0}},
      {"MADD1", mmi(s0, s1, t5, 0x20), {kOnes, 0}, {4, 0}, {0x1111, 0}, {0x3333, 10}, {6, 0}, {0x1111, 0},
       {0x3333, 6}},
      {"MADDU1", mmi(s0, s1, t5, 0x21), {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0, 0}, {0, 0}, {1, 0},
       {0, kOnes - 1}, {0, 1}},
      {"DIV1", mmi(s0, s1, 0, 0x1A), {7, 0}, {kOnes - 1, 0}, kHi, kLo, {0, 0}, {0x1111, 1}, {0x3333, kOnes - 2}},
      {"DIVU1 by zero", mmi(s0, s1, 0, 0x1B), {5, 0}, {0, 0}, kHi, kLo, {0, 0}, {0x1111, 5}, {0x3333, kOnes}},
      {"DIV by zero", special(s0, s1, 0, 0x1A), {kOnes - 4, 0}, {0, 0}, kHi, kLo, {0, 0}, {kOnes - 4, 0x2222},
       {1, 0x4444}},
      {"DIV of the smallest word by -1", special(s0, s1, 0, 0x1A), {0xFFFFFFFF80000000, 0}, {kOnes, 0}, kHi, kLo,
       {0, 0}, {0, 0x2222}, {0xFFFFFFFF80000000, 0x4444}},
      {"DIVU by zero", special(s0, s1, 0, 0x1B), {0x80000000, 0}, {0, 0}, kHi, kLo, {0, 0},
       {0xFFFFFFFF80000000, 0x2222}, {kOnes, 0x4444}},
      {"MFHI1", mmi(0, 0, t5, 0x10), {}, {}, kHi, kLo, {0x2222, 0}, kHi, kLo},
      {"MFLO1", mmi(0, 0, t5, 0x12), {}, {}, kHi, kLo, {0x4444, 0}, kHi, kLo},
      {"MTHI1", mmi(s0, 0, 0, 0x11), {0x99, 0x77}, {}, kHi, kLo, {0, 0}, {0x1111, 0x99}, kLo},
      {"MTLO1", mmi(s0, 0, 0, 0x13), {0x99, 0x77}, {}, kHi, kLo, {0, 0}, kHi, {0x3333, 0x99}},
  };
  for (const auto& c : kCases) run_lane_case(c);
}

TEST(R5900, MmiLaneArithmeticAndCompares) {
  // Words from lane 0 up: a is -1, 1, the smallest and the largest, b is 1, 1, the smallest and 1.
  // Lanes 2 and 3 overflow in opposite directions: PADDW wraps them to 0 and 0x80000000, PADDSW
  // clamps them to 0x80000000 and 0x7FFFFFFF.
  const Quad words_a{0x00000001FFFFFFFF, 0x7FFFFFFF80000000}, words_b{0x0000000100000001, 0x0000000180000000};
  // Each byte holds its own index. Subtracting 1 from each turns byte 0 into FF while byte 1
  // becomes 00, which shows that no borrow crosses a lane.
  const Quad bytes{0x0706050403020100, 0x0F0E0D0C0B0A0908};
  // Words from lane 0 up: a is -1, 1, 0, 5 and b is 0, 0, -1, 5. Signed a > b holds in lanes 1 and
  // 2 only; an unsigned compare would pick lane 0 instead, and lane 3 covers equality.
  const Quad cmp_a{0x00000001FFFFFFFF, 0x0000000500000000}, cmp_b{0, 0x00000005FFFFFFFF};
  // PLZCW counts the leading bits equal to the sign bit, less one: 0x00000001 gives 30 (0x1E) and
  // all ones give 31 (0x1F). PADSBH subtracts in the low four halfwords (10 - 1 = 9) and adds in
  // the upper four (10 + 5 = 15). PABSW clamps the smallest word to 0x7FFFFFFF, since its
  // magnitude has no signed form. PSRLVW shifts words 0 and 2 only and widens each to a
  // doubleword. In PCEQH the upper lanes are zero on both sides and so compare equal.
  const LaneCase kCases[] = {
      {"PADDW wraps", mmi(s0, s1, t5, 0x08, 0x00), words_a, words_b, kHi, kLo,
       {0x0000000200000000, 0x8000000000000000}, kHi, kLo},
      {"PADDSW saturates", mmi(s0, s1, t5, 0x08, 0x10), words_a, words_b, kHi, kLo,
       {0x0000000200000000, 0x7FFFFFFF80000000}, kHi, kLo},
      {"PSUBW", mmi(s0, s1, t5, 0x08, 0x01), words_a, words_b, kHi, kLo,
       {0x00000000FFFFFFFE, 0x7FFFFFFE00000000}, kHi, kLo},
      {"PSUBB wraps", mmi(s0, s1, t5, 0x08, 0x09), bytes, {0x0101010101010101, 0x0101010101010101}, kHi, kLo,
       {0x06050403020100FF, 0x0E0D0C0B0A090807}, kHi, kLo},
      {"PADDUB saturates", mmi(s0, s1, t5, 0x28, 0x18), {0xF0F0F0F0F0F0F0F0, 0}, {0x0F0F0F0F01010101, 0}, kHi, kLo,
       {0xFFFFFFFFF1F1F1F1, 0}, kHi, kLo},
      {"PSUBUW clamps at zero", mmi(s0, s1, t5, 0x28, 0x11), {0x0000000500000001, 0}, {0x0000000300000002, 0}, kHi,
       kLo, {0x0000000200000000, 0}, kHi, kLo},
      {"PADDSH", mmi(s0, s1, t5, 0x08, 0x14), {0x7FFF800000010002, 0}, {0x0001FFFF00010002, 0}, kHi, kLo,
       {0x7FFF800000020004, 0}, kHi, kLo},
      {"PCGTW", mmi(s0, s1, t5, 0x08, 0x02), cmp_a, cmp_b, kHi, kLo, {0xFFFFFFFF00000000, 0x00000000FFFFFFFF}, kHi,
       kLo},
      {"PCEQH", mmi(s0, s1, t5, 0x28, 0x06), {0x0001000200030004, 0}, {0x0001FFFF00030000, 0}, kHi, kLo,
       {0xFFFF0000FFFF0000, kOnes}, kHi, kLo},
      {"PMAXH", mmi(s0, s1, t5, 0x08, 0x07), {0x80007FFF0001FFFF, 0}, {0x0000000000020000, 0}, kHi, kLo,
       {0x00007FFF00020000, 0}, kHi, kLo},
      {"PMINW", mmi(s0, s1, t5, 0x28, 0x03), cmp_a, cmp_b, kHi, kLo, {0x00000000FFFFFFFF, 0x00000005FFFFFFFF}, kHi,
       kLo},
      {"PABSW of the smallest word", mmi(0, s1, t5, 0x28, 0x01), {}, {0xFFFFFFFB80000000, 7}, kHi, kLo,
       {0x000000057FFFFFFF, 7}, kHi, kLo},
      {"PADSBH", mmi(s0, s1, t5, 0x28, 0x04), {0x000A000A000A000A, 0x000A000A000A000A},
       {0x0004000300020001, 0x0008000700060005}, kHi, kLo, {0x0006000700080009, 0x001200110010000F}, kHi, kLo},
      {"PLZCW", mmi(s0, 0, t5, 0x04), {0xFFFFFFFF00000001, 0}, {}, kHi, kLo, {0x0000001F0000001E, 0}, kHi, kLo},
      {"PSLLH", mmi(0, s1, t5, 0x34, 4), {}, {0x12348001FFFF0F0F, 0}, kHi, kLo, {0x23400010FFF0F0F0, 0}, kHi, kLo},
      {"PSRAW", mmi(0, s1, t5, 0x3F, 8), {}, {0x800000007FFFFF00, 0}, kHi, kLo, {0xFF800000007FFFFF, 0}, kHi, kLo},
      {"PSRLVW sign-extends its words", mmi(s0, s1, t5, 0x09, 0x03), {4, 0}, {0x80000000, 0xF0000000}, kHi, kLo,
       {0x0000000008000000, 0xFFFFFFFFF0000000}, kHi, kLo},
      {"PAND", mmi(s0, s1, t5, 0x09, 0x12), {0xFF00FF00, 0xF0F0}, {0x0FF00FF0, 0xFF00}, kHi, kLo,
       {0x0F000F00, 0xF000}, kHi, kLo},
      {"PNOR", mmi(s0, s1, t5, 0x29, 0x13), {0xFF00FF00, 0}, {0x00FF0000, kOnes}, kHi, kLo,
       {0xFFFFFFFF000000FF, 0}, kHi, kLo},
  };
  for (const auto& c : kCases) run_lane_case(c);
}

TEST(R5900, MmiLaneMovesPacksAndShifts) {
  // Each halfword holds its lane number, with 0x10 added in the second operand, so an expected
  // result spells out where each lane came from.
  const Quad halves{0x0003000200010000, 0x0007000600050004}, halves_b{0x0013001200110010, 0x0017001600150014};
  const Quad words{0x0000000100000000, 0x0000000300000002};
  // PCPYLD puts rt's low doubleword below rs's, while PCPYUD puts rs's upper doubleword below
  // rt's. QFSRV treats rs above rt as one 32-byte value and shifts it right: by three bytes, the
  // result starts at rt's byte 03 and ends with rs's bytes 10, 11 and 12. PEXT5 moves each 5-bit
  // field to the top of its byte, so a field of 1 becomes 08, and bit 15 becomes 80; PPAC5 is
  // tested with the same numbers the other way round.
  const LaneCase kCases[] = {
      {"PEXTLW", mmi(s0, s1, t5, 0x08, 0x12), {0xA1A1A1A1A0A0A0A0, 0}, {0xB1B1B1B1B0B0B0B0, 0}, kHi, kLo,
       {0xA0A0A0A0B0B0B0B0, 0xA1A1A1A1B1B1B1B1}, kHi, kLo},
      {"PEXTUB", mmi(s0, s1, t5, 0x28, 0x1A), {0, 0x1F1E1D1C1B1A1918}, {0, 0x2F2E2D2C2B2A2928}, kHi, kLo,
       {0x1B2B1A2A19291828, 0x1F2F1E2E1D2D1C2C}, kHi, kLo},
      {"PPACH", mmi(s0, s1, t5, 0x08, 0x17), halves, halves_b, kHi, kLo, {0x0016001400120010, 0x0006000400020000},
       kHi, kLo},
      {"PCPYLD", mmi(s0, s1, t5, 0x09, 0x0E), {1, 2}, {3, 4}, kHi, kLo, {3, 1}, kHi, kLo},
      {"PCPYUD", mmi(s0, s1, t5, 0x29, 0x0E), {1, 2}, {3, 4}, kHi, kLo, {2, 4}, kHi, kLo},
      {"PCPYH", mmi(0, s1, t5, 0x29, 0x1B), {}, {0x9999888877771234, 0x555544443333ABCD}, kHi, kLo,
       {0x1234123412341234, 0xABCDABCDABCDABCD}, kHi, kLo},
      {"PEXEW", mmi(0, s1, t5, 0x09, 0x1E), {}, words, kHi, kLo, {0x0000000100000002, 0x0000000300000000}, kHi, kLo},
      {"PROT3W", mmi(0, s1, t5, 0x09, 0x1F), {}, words, kHi, kLo, {0x0000000200000001, 0x0000000300000000}, kHi,
       kLo},
      {"PEXCW", mmi(0, s1, t5, 0x29, 0x1E), {}, words, kHi, kLo, {0x0000000200000000, 0x0000000300000001}, kHi,
       kLo},
      {"PREVH", mmi(0, s1, t5, 0x09, 0x1B), {}, halves, kHi, kLo, {0x0000000100020003, 0x0004000500060007}, kHi,
       kLo},
      {"PINTEH", mmi(s0, s1, t5, 0x29, 0x0A), halves, halves_b, kHi, kLo, {0x0002001200000010, 0x0006001600040014},
       kHi, kLo},
      {"PINTH", mmi(s0, s1, t5, 0x09, 0x0A), halves, halves_b, kHi, kLo, {0x0005001100040010, 0x0007001300060012},
       kHi, kLo},
      {"QFSRV by three bytes", mmi(s0, s1, t5, 0x28, 0x1B), {0x1716151413121110, 0x1F1E1D1C1B1A1918}, {0x0706050403020100, 0x0F0E0D0C0B0A0908},
       kHi, kLo, {0x0A09080706050403, 0x1211100F0E0D0C0B}, kHi, kLo, 3},
      {"PEXT5", mmi(0, s1, t5, 0x08, 0x1E), {}, {0x000004210000FFFF, 0}, kHi, kLo, {0x0008080880F8F8F8, 0}, kHi,
       kLo},
      {"PPAC5", mmi(0, s1, t5, 0x08, 0x1F), {}, {0x0008080880F8F8F8, 0}, kHi, kLo, {0x000004210000FFFF, 0}, kHi,
       kLo},
  };
  for (const auto& c : kCases) run_lane_case(c);
}

TEST(R5900, MmiMultipliesAndHiLoTransfers) {
  // The first hex digit of a word names its register, 1 for HI and 2 for LO, and the second its
  // lane, so the PMFHL results show which words were picked and in what order.
  const Quad hl_hi{0x1111111110101010, 0x1313131312121212}, hl_lo{0x2121212120202020, 0x2323232322222222};
  // Read as HI:LO word pairs, these are the 64-bit values -16 and 5. Both fit in 32 bits, so
  // PMFHL.SLW passes them through sign-extended, whereas the pair 0x1010101020202020 above clamps
  // to 0x7FFFFFFF.
  const Quad small_hi{0xFFFFFFFF, 0}, small_lo{0xFFFFFFF0, 5};
  // Halfwords from lane 0 up: a is 1 to 7 and then -1, b is seven tens and then -2. The products
  // are 10, 20, 30, 40, 50, 60, 70 and 2.
  const Quad mh_a{0x0004000300020001, 0xFFFF000700060005}, mh_b{0x000A000A000A000A, 0xFFFE000A000A000A};
  // PMULTH puts products 0, 1, 4 and 5 in LO, 2, 3, 6 and 7 in HI and the even ones in rd. PHMADH
  // adds neighbours: 30, 70, 110 and 72, with 30 and 110 in LO, 70 and 72 in HI and all four in
  // rd. PMADDUW: 0xFFFFFFFE00000001 plus the starting 0x100000002 gives 0xFFFFFFFF00000003.
  // PMTHL.LW replaces words 0 and 2 of HI and LO; the B and C digits left over show that words 1
  // and 3 are kept.
  const LaneCase kCases[] = {
      {"PMULTW", mmi(s0, s1, t5, 0x09, 0x0C), {0xFFFFFFFE, 0x10000}, {3, 0x10000}, kHi, kLo,
       {0xFFFFFFFFFFFFFFFA, 0x100000000}, {kOnes, 1}, {0xFFFFFFFFFFFFFFFA, 0}},
      {"PMADDUW", mmi(s0, s1, t5, 0x29, 0x00), {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {1, 0}, {2, 0},
       {0xFFFFFFFF00000003, 0}, {kOnes, 0}, {3, 0}},
      {"PMULTH", mmi(s0, s1, t5, 0x09, 0x1C), mh_a, mh_b, kHi, kLo, {0x0000001E0000000A, 0x0000004600000032},
       {0x000000280000001E, 0x0000000200000046}, {0x000000140000000A, 0x0000003C00000032}},
      {"PHMADH", mmi(s0, s1, t5, 0x09, 0x11), mh_a, mh_b, {0, 0}, {0, 0}, {0x000000460000001E, 0x000000480000006E},
       {70, 72}, {30, 110}},
      {"PMFHL.LW", mmi(0, 0, t5, 0x30, 0), {}, {}, hl_hi, hl_lo, {0x1010101020202020, 0x1212121222222222}, hl_hi,
       hl_lo},
      {"PMFHL.UW", mmi(0, 0, t5, 0x30, 1), {}, {}, hl_hi, hl_lo, {0x1111111121212121, 0x1313131323232323}, hl_hi,
       hl_lo},
      {"PMFHL.SLW saturates", mmi(0, 0, t5, 0x30, 2), {}, {}, hl_hi, hl_lo, {0x7FFFFFFF, 0x7FFFFFFF}, hl_hi, hl_lo},
      {"PMFHL.SLW", mmi(0, 0, t5, 0x30, 2), {}, {}, small_hi, small_lo, {0xFFFFFFFFFFFFFFF0, 5}, small_hi, small_lo},
      {"PMFHL.LH", mmi(0, 0, t5, 0x30, 3), {}, {}, hl_hi, hl_lo, {0x1111101021212020, 0x1313121223232222}, hl_hi,
       hl_lo},
      {"PMFHL.SH", mmi(0, 0, t5, 0x30, 4), {}, {}, small_hi, small_lo, {0x0000FFFF0000FFF0, 5}, small_hi, small_lo},
      {"PMTHL.LW", mmi(s0, 0, 0, 0x31, 0), {0x000000A1000000A0, 0x000000A3000000A2}, {},
       {0xBBBBBBBBBBBBBBBB, 0xBBBBBBBBBBBBBBBB}, {0xCCCCCCCCCCCCCCCC, 0xCCCCCCCCCCCCCCCC}, {0, 0},
       {0xBBBBBBBB000000A1, 0xBBBBBBBB000000A3}, {0xCCCCCCCC000000A0, 0xCCCCCCCC000000A2}},
  };
  for (const auto& c : kCases) run_lane_case(c);
}

TEST(R5900, ScalarInstructionsBeyondMipsThree) {
  struct Case {
    const char* name;
    std::vector<u32> code;  // v0 starts as 5, a0 = 0, a1 = 9
    // The low doubleword of v0 after the call. MTSAB xors the register's low bits with the
    // immediate, 9 ^ 3 = 10. MTSAH keeps three bits of the xor and doubles them into bytes: (9 ^
    // 1) & 7 is 0, so that case expects 0. The cases that do nothing expect the starting 5.
    u64 want;
  } const kCases[] = {
      {"MOVZ moves on zero", {special(a1, a0, v0, 0x0A)}, 9},
      {"MOVZ keeps otherwise", {special(a0, a1, v0, 0x0A)}, 5},
      {"MOVN moves on non-zero", {special(a1, a1, v0, 0x0B)}, 9},
      {"MOVN keeps on zero", {special(a1, a0, v0, 0x0B)}, 5},
      {"MTSA and MFSA", {special(a1, 0, 0, 0x29), special(0, 0, v0, 0x28)}, 9},
      {"MTSAB takes the byte count", {i_type(0x01, a1, 0x18, 3), special(0, 0, v0, 0x28)}, 9 ^ 3},
      {"MTSAH takes halfwords", {i_type(0x01, a1, 0x19, 1), special(0, 0, v0, 0x28)}, ((9 ^ 1) & 7) * 2},
      {"SYNC, PREF and CACHE do nothing", {special(0, 0, 0, 0x0F), i_type(0x33, a0, 0, 0), i_type(0x2F, a0, 0, 0)}, 5},
      {"EI and DI do nothing", {r_type(0x10, 0x10, 0, 0, 0, 0x38), r_type(0x10, 0x10, 0, 0, 0, 0x39)}, 5},
      {"MTC0 then MFC0", {r_type(0x10, 0x04, a1, 9, 0, 0), r_type(0x10, 0x00, v0, 9, 0, 0)}, 9},
  };
  // One machine serves all the cases, so other registers and SA carry over. Each program is
  // written over the last at kCode, so the machine must run the new code and not anything kept
  // from the old.
  Machine m;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // v0 is set inside the program, which gives the conditional moves a known old value to keep.
    std::vector<u32> code = {addiu(v0, zero, 5)};
    code.insert(code.end(), c.code.begin(), c.code.end());
    code.insert(code.end(), {jr(ra), kNop});
    place(m, kCode, code);
    // The two arguments arrive in a0 and a1.
    auto r = m.call(kCode, {0, 9}, 100);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(m.state().gpr[v0].lo, c.want);
  }
}

// Checks two rules at once: lq and sq clear the low four address bits instead of faulting, and a
// 32-bit operation rewrites only the low doubleword of a 128-bit register.
TEST(R5900, QuadwordLoadsIgnoreTheLowBitsAndOrdinaryOpsKeepTheUpperHalf) {
  Machine m;
  // lq from a0 + 7 (reads a0), addiu on the register, sq to a0 + 0x2F (writes a0 + 0x20).
  place(m, kCode, {lq(s0, 7, a0), addiu(s0, s0, 1), sq(s0, 0x2F, a0), sd(s0, 0x40, a0), jr(ra), kNop});
  const Quad q{0x0123456789ABCDEF, 0xFEDCBA9876543210};
  ASSERT_TRUE(m.write(kData, std::span(reinterpret_cast<const std::uint8_t*>(&q), 16)));
  ASSERT_TRUE(m.call(kCode, {kData}, 100));
  Quad out;
  // Read at 0x20, not at the 0x2F the program names; the result is here only if sq rounded its
  // address down.
  std::memcpy(&out, m.ram().data() + kData + 0x20, 16);
  // The low word 0x89ABCDEF plus 1 has bit 31 set, so the sign fills bits 32 to 63 and the old
  // 0x01234567 is lost.
  EXPECT_EQ(out.lo, 0xFFFFFFFF89ABCDF0ull);  // addiu works on the low word, sign-extended
  EXPECT_EQ(out.hi, q.hi);
  EXPECT_EQ(m.state().gpr[s0].hi, q.hi);
  // The upper word of what sd stored at 0x40: it must hold the sign bits, which shows that the
  // whole doubleword was written.
  EXPECT_EQ(*m.read_u32(kData + 0x44), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tovel::eemu
