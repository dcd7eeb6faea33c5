// The FPU and VU0 compute through ps2f: every result must be the ps2f function's, bit
// for bit, including the console's clamping, truncation and zero rules.
#include <gtest/gtest.h>

#include <vector>

#include "asm.h"
#include "tovel/data/ps2f.h"
#include "tovel/eemu/machine.h"

namespace tovel::eemu {
namespace {

using namespace asm_;
namespace f = tovel::ps2f;

// Operands that hit the console's rules: ordinary values, a zero-exponent pattern with a
// fraction, both zeros, the largest magnitude, exponent 255 and a truncating pair.
constexpr u32 kValues[] = {0x3F800000, 0xC0400000, 0x00000001, 0x80000000, 0x00000000, 0x7FFFFFFF,
                           0x7F800000, 0x3EAAAAAB, 0x4B800001, 0xFF7FFFFF, 0x3F7FFFFF};

// Where an instruction leaves its result: register f3, the accumulator or the condition flag.
enum class Out { Fd, Acc, Cond };
// One table row. want receives the accumulator and both operands as raw bits and returns the
// expected bits, and each row ignores those its instruction does not use.
struct FpuCase {
  const char* name;
  u32 funct;
  Out out;
  u32 (*want)(u32 acc, u32 a, u32 b);
};

// Runs one FPU instruction on chosen operands and returns the raw bits it produced. ACC is loaded
// by an adda.s of f2 and f31, the latter never loaded after the register reset in Machine::call.
// The result is read from the machine state after the call, so the routine needs no code to hand
// it back.
u32 run_fpu(Machine& m, u32 word, u32 a, u32 b, u32 acc, Out out) {
  // f0 = a, f1 = b, ACC = acc (+ 0), then the instruction with fd f3, fs f0, ft f1.
  place(m, kCode, {lwc1(0, 0, a0), lwc1(1, 4, a0), lwc1(2, 8, a0), cop1_s(31, 2, 0, 0x18), word, jr(ra), kNop});
  (void)m.write_u32(kData, a);
  (void)m.write_u32(kData + 4, b);
  (void)m.write_u32(kData + 8, acc);
  auto r = m.call(kCode, {kData}, 100);
  // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and so cannot stand in a
  // function that returns one.
  EXPECT_TRUE(r) << r.error().text();
  switch (out) {
    case Out::Fd: return m.state().fpr[3];
    case Out::Acc: return m.state().acc;
    case Out::Cond: return m.state().fcc ? 1 : 0;
  }
  return 0;
}

TEST(Cop1, EveryArithmeticResultIsPs2fs) {
  // The multiply-accumulate rows expect two separate ps2f steps, the product and then the sum, so
  // a fused operation that rounds once could fail them.
  const FpuCase kCases[] = {
      {"add.s", 0x00, Out::Fd, [](u32, u32 a, u32 b) { return f::add(a, b); }},
      {"sub.s", 0x01, Out::Fd, [](u32, u32 a, u32 b) { return f::sub(a, b); }},
      {"mul.s", 0x02, Out::Fd, [](u32, u32 a, u32 b) { return f::mul(a, b); }},
      {"div.s", 0x03, Out::Fd, [](u32, u32 a, u32 b) { return f::div(a, b); }},
      {"sqrt.s", 0x04, Out::Fd, [](u32, u32, u32 b) { return f::sqrt(b); }},
      {"abs.s", 0x05, Out::Fd, [](u32, u32 a, u32) { return f::abs(a); }},
      {"mov.s", 0x06, Out::Fd, [](u32, u32 a, u32) { return a; }},
      {"neg.s", 0x07, Out::Fd, [](u32, u32 a, u32) { return f::neg(a); }},
      {"rsqrt.s", 0x16, Out::Fd, [](u32, u32 a, u32 b) { return f::rsqrt(a, b); }},
      {"adda.s", 0x18, Out::Acc, [](u32, u32 a, u32 b) { return f::add(a, b); }},
      {"suba.s", 0x19, Out::Acc, [](u32, u32 a, u32 b) { return f::sub(a, b); }},
      {"mula.s", 0x1A, Out::Acc, [](u32, u32 a, u32 b) { return f::mul(a, b); }},
      {"madd.s", 0x1C, Out::Fd, [](u32 c, u32 a, u32 b) { return f::add(c, f::mul(a, b)); }},
      {"msub.s", 0x1D, Out::Fd, [](u32 c, u32 a, u32 b) { return f::sub(c, f::mul(a, b)); }},
      {"madda.s", 0x1E, Out::Acc, [](u32 c, u32 a, u32 b) { return f::add(c, f::mul(a, b)); }},
      {"msuba.s", 0x1F, Out::Acc, [](u32 c, u32 a, u32 b) { return f::sub(c, f::mul(a, b)); }},
      {"cvt.w.s", 0x24, Out::Fd, [](u32, u32 a, u32) { return static_cast<u32>(f::to_i32(a)); }},
      {"max.s", 0x28, Out::Fd, [](u32, u32 a, u32 b) { return f::lt(a, b) ? b : a; }},
      {"min.s", 0x29, Out::Fd, [](u32, u32 a, u32 b) { return f::lt(b, a) ? b : a; }},
      {"c.f.s", 0x30, Out::Cond, [](u32, u32, u32) { return 0u; }},
      {"c.eq.s", 0x32, Out::Cond, [](u32, u32 a, u32 b) { return u32{f::le(a, b) && f::le(b, a)}; }},
      {"c.lt.s", 0x34, Out::Cond, [](u32, u32 a, u32 b) { return u32{f::lt(a, b)}; }},
      {"c.le.s", 0x36, Out::Cond, [](u32, u32 a, u32 b) { return u32{f::le(a, b)}; }},
  };
  // One machine can serve every case, since each call resets the registers and run_fpu rewrites
  // both the code and its three operands.
  Machine m;
  for (const auto& c : kCases) {
    for (u32 a : kValues) {
      for (u32 b : kValues) {
        // The trace names the instruction and both operands, which the failure message of the
        // shared assertion below could not tell apart.
        SCOPED_TRACE(fmt::format("{} {:08x} {:08x}", c.name, a, b));
        const u32 acc = 0x40A00000;  // 5.0
        ASSERT_EQ(run_fpu(m, cop1_s(1, 0, 3, c.funct), a, b, acc, c.out), c.want(acc, a, b));
      }
    }
  }
}

TEST(Cop1, ConvertsWordsMovesAndBranchesOnTheCondition) {
  Machine m;
  // 16777217 is 2^24 + 1, the smallest positive integer a 24-bit significand cannot hold, so it
  // and 123456789 show how the conversion drops bits.
  const std::int32_t kWords[] = {0, 1, -1, 16777217, INT32_MIN, 123456789};
  for (std::int32_t i : kWords) {
    SCOPED_TRACE(i);
    // cvt.s.w f3, f0
    const u32 word = r_type(0x11, 0x14, 0, 0, 3, 0x20);
    // The integer reaches f0 through lwc1 as plain bits, with no conversion on the way, so the
    // cvt.s.w under test is the only one.
    EXPECT_EQ(run_fpu(m, word, static_cast<u32>(i), 0, 0, Out::Fd), f::from_i32(i));
  }
  // v0 = (a < b) ? 1 : 2 through c.lt.s and bc1t (its delay slot runs either way), then
  // the condition bit as CFC1 shows it, and the value through MFC1.
  place(m, kCode, {lwc1(0, 0, a0), lwc1(1, 4, a0), cop1_s(1, 0, 0, 0x34), addiu(v0, zero, 1),
                   r_type(0x11, 0x08, 1, 0, 0, 3) /*bc1t +3*/, addiu(t0, zero, 7), addiu(v0, zero, 2), kNop,
                   cfc1(t1, 31), mfc1(t2, 0), jr(ra), kNop});
  // The branch is word 4 and its offset 3 counts from word 5, so a taken branch lands on word 8,
  // the cfc1, with v0 still 1. Otherwise word 6 sets v0 to 2. The last row sets a zero-exponent
  // pattern against negative zero, which must not compare as less.
  struct Case {
    u32 a, b, v0;
  } const kBranch[] = {{0x3F800000, 0x40000000, 1}, {0x40000000, 0x3F800000, 2}, {0x00000001, 0x80000000, 2}};
  for (const auto& c : kBranch) {
    (void)m.write_u32(kData, c.a);
    (void)m.write_u32(kData + 4, c.b);
    auto r = m.call(kCode, {kData}, 100);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, c.v0);
    // t0 is set in the delay slot, so it must be 7 in the taken rows and the untaken ones alike.
    EXPECT_EQ(m.state().gpr[t0].lo, 7u);
    // The condition flag is bit 23 of FPU control register 31.
    EXPECT_EQ((m.state().gpr[t1].lo >> 23) & 1, c.v0 == 1 ? 1u : 0u);
    EXPECT_EQ(m.state().gpr[t2].lo, static_cast<u64>(static_cast<std::int64_t>(static_cast<std::int32_t>(c.a))));
  }
  // A double-precision operation is not an R5900 instruction.
  place(m, kCode, {r_type(0x11, 0x11, 1, 0, 3, 0)});
  // The bad word is the first instruction, so the error must carry kCode itself, and the routine
  // needs no return.
  EXPECT_EQ(m.call(kCode, {}, 10).error(), EeError::bad(kCode, r_type(0x11, 0x11, 1, 0, 3, 0)));
}

// VU0 macro instruction words.
constexpr u32 vu1(u32 dest, u32 ft, u32 fs, u32 fd, u32 funct) {
  return (0x12u << 26) | (1u << 25) | (dest << 21) | (ft << 16) | (fs << 11) | (fd << 6) | funct;
}
// Encodes the form whose opcode is split: the upper bits of op2 go where vu1 has fd, and the low
// two join 0x3C at the bottom. For 0x2E that is 0x0B in the fd place and 0x3E as the function
// code.
constexpr u32 vu2(u32 dest, u32 ft, u32 fs, u32 op2) {
  return (0x12u << 26) | (1u << 25) | (dest << 21) | (ft << 16) | (fs << 11) | ((op2 >> 2) << 6) | 0x3C | (op2 & 3);
}
// The component mask runs from x in the highest bit to w in the lowest.
constexpr u32 kXyzw = 15, kX = 8, kY = 4, kZ = 2, kW = 1;

// Components are held as raw bits, so the defaulted comparison tells apart patterns that float
// equality would merge, such as the two zeros. The four words fill 16 bytes in x, y, z, w order,
// as a quadword lies in RAM.
struct Vec4 {
  u32 x, y, z, w;
  bool operator==(const Vec4&) const = default;
};
// GoogleTest finds this by its name and argument type, and a failure then prints the components in
// hex.
void PrintTo(const Vec4& v, std::ostream* os) { *os << fmt::format("({:08x} {:08x} {:08x} {:08x})", v.x, v.y, v.z, v.w); }

TEST(Cop2, MacroInstructionsComputeThroughPs2f) {
  const Vec4 a{0x3F800000, 0x40000000, 0x40400000, 0x40800000};  // 1 2 3 4
  const Vec4 b{0x3EAAAAAB, 0xC0A00000, 0x7F7FFFFF, 0x00000001};  // 1/3 -5 max denormal
  const Vec4 old{0x11111111, 0x22222222, 0x33333333, 0x44444444};
  // Applies a ps2f function to matching components, which is the expected result of an unmasked
  // instruction.
  auto each = [](const Vec4& x, const Vec4& y, u32 (*op)(u32, u32)) {
    return Vec4{op(x.x, y.x), op(x.y, y.y), op(x.z, y.z), op(x.w, y.w)};
  };
  // In the vdiv and vsqrt rows the dest bits are component selectors instead of a mask. Bits 21-22
  // choose the component of fs and bits 23-24 that of ft, so 2 and 1 make vdiv compute a.z / b.y,
  // and 3 makes vsqrt take a.w. The vftoi4 row keeps four fraction bits, so 1.0 becomes 16.
  struct Case {
    const char* name;
    std::vector<u32> code;  // vf1 = a, vf2 = b, vf3 = old beforehand; vf3 is checked
    Vec4 want;
  } const kCases[] = {
      {"vadd", {vu1(kXyzw, 2, 1, 3, 0x28)}, each(a, b, f::add)},
      {"vsub.xz keeps y and w", {vu1(kX | kZ, 2, 1, 3, 0x2C)}, {f::sub(a.x, b.x), old.y, f::sub(a.z, b.z), old.w}},
      {"vmul", {vu1(kXyzw, 2, 1, 3, 0x2A)}, each(a, b, f::mul)},
      {"vmulbc.y broadcasts b.y", {vu1(kXyzw, 2, 1, 3, 0x19)},
       {f::mul(a.x, b.y), f::mul(a.y, b.y), f::mul(a.z, b.y), f::mul(a.w, b.y)}},
      {"vaddbc.w", {vu1(kXyzw, 2, 1, 3, 0x03)}, {f::add(a.x, b.w), f::add(a.y, b.w), f::add(a.z, b.w), f::add(a.w, b.w)}},
      {"vmax and vmini", {vu1(kXyzw, 2, 1, 3, 0x2B), vu1(kXyzw, 2, 3, 3, 0x2F)},
       each(each(a, b, [](u32 x, u32 y) { return f::lt(x, y) ? y : x; }), b,
            [](u32 x, u32 y) { return f::lt(y, x) ? y : x; })},
      {"vmula then vmadd", {vu2(kXyzw, 2, 1, 0x2A), vu1(kXyzw, 1, 2, 3, 0x29)},
       {f::add(f::mul(a.x, b.x), f::mul(b.x, a.x)), f::add(f::mul(a.y, b.y), f::mul(b.y, a.y)),
        f::add(f::mul(a.z, b.z), f::mul(b.z, a.z)), f::add(f::mul(a.w, b.w), f::mul(b.w, a.w))}},
      {"vopmula and vopmsub make a cross product", {vu2(kX | kY | kZ, 2, 1, 0x2E), vu1(kX | kY | kZ, 1, 2, 3, 0x2E)},
       {f::sub(f::mul(a.y, b.z), f::mul(b.y, a.z)), f::sub(f::mul(a.z, b.x), f::mul(b.z, a.x)),
        f::sub(f::mul(a.x, b.y), f::mul(b.x, a.y)), old.w}},
      {"vdiv then vmulq", {vu2(0, 2, 1, 0x38) | (1u << 23) | (2u << 21), vu1(kXyzw, 0, 1, 3, 0x1C)},
       {f::mul(a.x, f::div(a.z, b.y)), f::mul(a.y, f::div(a.z, b.y)), f::mul(a.z, f::div(a.z, b.y)),
        f::mul(a.w, f::div(a.z, b.y))}},
      {"vsqrt then vaddq", {vu2(0, 1, 0, 0x39) | (3u << 23), vu1(kXyzw, 0, 2, 3, 0x20)},
       {f::add(b.x, f::sqrt(a.w)), f::add(b.y, f::sqrt(a.w)), f::add(b.z, f::sqrt(a.w)), f::add(b.w, f::sqrt(a.w))}},
      {"vftoi4", {vu2(kXyzw, 3, 1, 0x15)}, {16, 32, 48, 64}},
      {"vitof0 of vftoi0", {vu2(kXyzw, 4, 2, 0x14), vu2(kXyzw, 3, 4, 0x10)},
       {0, 0xC0A00000, f::from_i32(INT32_MAX), 0}},
      {"vmr32", {vu2(kXyzw, 3, 1, 0x31)}, {a.y, a.z, a.w, a.x}},
      {"vmove.w", {vu2(kW, 3, 2, 0x30)}, {old.x, old.y, old.z, b.w}},
      {"vabs", {vu2(kXyzw, 3, 2, 0x1D)}, {b.x, 0x40A00000, b.z, b.w}},
      {"vf0 is 0 0 0 1 and stays so", {vu1(kXyzw, 0, 1, 0, 0x28), vu2(kXyzw, 3, 0, 0x30)}, {0, 0, 0, 0x3F800000}},
      {"qmtc2 and qmfc2", {r_type(0x12, 0x01, t0, 1, 0, 0), r_type(0x12, 0x05, t0, 3, 0, 0)}, a},
  };
  Machine m;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The three inputs lie in consecutive quadwords at a0 and the result goes to the fourth, so
    // the store does not overwrite an input. Loading vf3 with old first is what shows which
    // components a masked instruction left alone.
    std::vector<u32> code = {lqc2(1, 0, a0), lqc2(2, 16, a0), lqc2(3, 32, a0)};
    code.insert(code.end(), c.code.begin(), c.code.end());
    code.insert(code.end(), {sqc2(3, 48, a0), jr(ra), kNop});
    place(m, kCode, code);
    const Vec4 in[3] = {a, b, old};
    ASSERT_TRUE(m.write(kData, std::span(reinterpret_cast<const std::uint8_t*>(in), sizeof in)));
    auto r = m.call(kCode, {kData}, 100);
    ASSERT_TRUE(r) << r.error().text();
    Vec4 got;
    // The result is read back from RAM because call returns just one 32-bit word.
    std::memcpy(&got, m.ram().data() + kData + 48, 16);
    // A mismatch here does not end the test, so the remaining rows still run.
    EXPECT_EQ(got, c.want);
  }
}

TEST(Cop2, IntegerRegistersAndControlMoves) {
  Machine m;
  // viaddi vi1, vi0, -3; ctc2 t0 -> vi2; viadd vi3, vi1, vi2; cfc2 v0 <- vi3.
  place(m, kCode, {vu1(0, 1, 0, 0x1D, 0x32), r_type(0x12, 0x06, a0, 2, 0, 0), vu1(0, 2, 1, 3, 0x30),
                   r_type(0x12, 0x02, v0, 3, 0, 0), jr(ra), kNop});
  // The argument 10 arrives in a0 and is moved to vi2. The immediate 0x1D is a signed five-bit
  // field, 29 - 32 = -3, so vi3 is -3 + 10 = 7.
  auto r = m.call(kCode, {10}, 100);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, 7u);
}

}  // namespace
}  // namespace tovel::eemu
