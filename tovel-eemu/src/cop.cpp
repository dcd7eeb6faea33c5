// The two coprocessors the console's routines use: the FPU (COP1) and VU0 in macro mode
// (COP2). Every float result comes from ps2f, so that a routine run here computes what
// the console computed, bit for bit. The status and flag registers are not modelled.
#include "interpreter.h"
#include "tovel/data/ps2f.h"

namespace tovel::eemu {

namespace {

namespace f = tovel::ps2f;

// The result is one of the two operands, bit for bit; when neither is less than the other, fmax
// and fmin both give the first.
std::uint32_t fmax(std::uint32_t a, std::uint32_t b) { return f::lt(a, b) ? b : a; }
std::uint32_t fmin(std::uint32_t a, std::uint32_t b) { return f::lt(b, a) ? b : a; }
// Compares order keys, not bits, so two different patterns that share a key count as equal.
bool feq(std::uint32_t a, std::uint32_t b) { return f::order_key(a) == f::order_key(b); }
// acc + a * b and acc - a * b as the console's multiply-add forms them: the product
// first, then the sum, each truncated.
std::uint32_t fmadd(std::uint32_t acc, std::uint32_t a, std::uint32_t b) { return f::add(acc, f::mul(a, b)); }
std::uint32_t fmsub(std::uint32_t acc, std::uint32_t a, std::uint32_t b) { return f::sub(acc, f::mul(a, b)); }

// One VU register taken apart into its four words. vec and quad copy raw bytes, so on a
// little-endian host the low word of Quad::lo is x and the high word of Quad::hi is w.
struct Vec {
  std::uint32_t v[4];  // x y z w
};
Vec vec(const Quad& q) {
  Vec r;
  std::memcpy(r.v, &q, 16);
  return r;
}
Quad quad(const Vec& v) {
  Quad q;
  std::memcpy(&q, v.v, 16);
  return q;
}
// Writes the fields of `dest` (x is bit 3, w bit 0) of `value` into `target`.
void masked(Quad& target, const Vec& value, std::uint32_t dest) {
  Vec t = vec(target);
  // dest 0xA (binary 1010) replaces x and z and leaves the target's y and w as they were.
  for (int i = 0; i < 4; ++i)
    if (dest & (8u >> i)) t.v[i] = value.v[i];
  target = quad(t);
}
Vec splat(std::uint32_t x) { return Vec{{x, x, x, x}}; }

constexpr std::uint32_t kVuI = 21;
constexpr std::uint32_t kVuQ = 22;

}  // namespace

// Runs one COP1 word. The result is false only after fail() has been given the error; pc and npc
// are handed on to branch_if and not touched otherwise.
bool Interpreter::exec_cop1(std::uint32_t w, std::uint32_t cur, std::uint32_t& pc, std::uint32_t& npc) {
  const std::uint32_t fmt = (w >> 21) & 31, ft = (w >> 16) & 31, fs = (w >> 11) & 31, fd = (w >> 6) & 31;
  auto& r = s_.fpr;
  auto bad = [&] {
    fail(EeError::bad(cur, w));
    return false;
  };
  switch (fmt) {
    case 0x00: s_.gpr[ft].lo = sx32(r[fs]); return true;  // MFC1
    case 0x02:                                            // CFC1
      if (fs == 0) s_.gpr[ft].lo = 0x2E00;
      else if (fs == 31) s_.gpr[ft].lo = sx32((s_.fcr31 & ~0x00800000u) | (s_.fcc ? 0x00800000u : 0));
      else s_.gpr[ft].lo = 0;
      return true;
    case 0x04: r[fs] = static_cast<std::uint32_t>(s_.gpr[ft].lo); return true;  // MTC1
    case 0x06:                                                                 // CTC1
      if (fs == 31) {
        s_.fcr31 = static_cast<std::uint32_t>(s_.gpr[ft].lo);
        // The reverse of CFC1: `fcc` has to follow bit 23 here, or a later BC1T would test the old
        // condition.
        s_.fcc = (s_.fcr31 & 0x00800000u) != 0;
      }
      return true;
    case 0x08: {  // BC1F, BC1T, BC1FL, BC1TL
      if (ft > 3) return bad();
      // Bit 0 of ft picks the condition to branch on and bit 1 the likely form: ft = 3 is BC1TL,
      // taken when `fcc` is set.
      branch_if((ft & 1) ? s_.fcc : !s_.fcc, (ft & 2) != 0, w, cur, pc, npc);
      return true;
    }
    case 0x10: {  // S
      const std::uint32_t a = r[fs], b = r[ft];
      switch (w & 63) {
        case 0x00: r[fd] = f::add(a, b); return true;
        case 0x01: r[fd] = f::sub(a, b); return true;
        case 0x02: r[fd] = f::mul(a, b); return true;
        case 0x03: r[fd] = f::div(a, b); return true;
        // The square root's operand is in the ft field, unlike abs, mov and neg, which read fs.
        case 0x04: r[fd] = f::sqrt(b); return true;
        case 0x05: r[fd] = f::abs(a); return true;
        case 0x06: r[fd] = a; return true;
        case 0x07: r[fd] = f::neg(a); return true;
        case 0x16: r[fd] = f::rsqrt(a, b); return true;
        case 0x18: s_.acc = f::add(a, b); return true;
        case 0x19: s_.acc = f::sub(a, b); return true;
        case 0x1A: s_.acc = f::mul(a, b); return true;
        // MADD and MSUB read the accumulator without changing it; the forms at 0x1E and 0x1F write
        // it back. A dot product chains them: MULA 1*2 leaves 2, MADDA 3*4 leaves 14, MADD 5*6
        // puts 44 into fd.
        case 0x1C: r[fd] = fmadd(s_.acc, a, b); return true;
        case 0x1D: r[fd] = fmsub(s_.acc, a, b); return true;
        case 0x1E: s_.acc = fmadd(s_.acc, a, b); return true;
        case 0x1F: s_.acc = fmsub(s_.acc, a, b); return true;
        case 0x24: r[fd] = static_cast<std::uint32_t>(f::to_i32(a)); return true;
        case 0x28: r[fd] = fmax(a, b); return true;
        case 0x29: r[fd] = fmin(a, b); return true;
        case 0x30: s_.fcc = false; return true;
        case 0x32: s_.fcc = feq(a, b); return true;
        case 0x34: s_.fcc = f::lt(a, b); return true;
        case 0x36: s_.fcc = f::le(a, b); return true;
        default: return bad();
      }
    }
    case 0x14:  // W
      if ((w & 63) != 0x20) return bad();
      // The FPU register holds an integer's bits here, not a float: the word 3 becomes 0x40400000.
      r[fd] = f::from_i32(static_cast<std::int32_t>(r[fs]));
      return true;
    default: return bad();
  }
}

// Runs one COP2 word. The top bit of rs splits the set: clear means moves and branches, set means
// a macro instruction whose other four rs bits are the `dest` mask. vu_bad reports words not
// recognised, trap those that are known but need a part of VU0 that is not modelled.
bool Interpreter::exec_cop2(std::uint32_t w, std::uint32_t cur, std::uint32_t& pc, std::uint32_t& npc) {
  const std::uint32_t rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
  auto& vf = s_.vf;
  auto& vi = s_.vi;
  auto vu_bad = [&] {
    fail(EeError::vu_bad(cur, w));
    return false;
  };
  auto trap = [&] {
    fail(EeError::trap(EeUnit::Cop2));
    return false;
  };
  if (rs < 0x10) {
    switch (rs) {
      case 0x01: s_.gpr[rt] = vf[rd]; return true;  // QMFC2
      case 0x02: s_.gpr[rt].lo = sx32(vi[rd]); return true;  // CFC2
      case 0x05:                                             // QMTC2
        // Register 0 is constant in both files, so writes to vf[0] and vi[0] are dropped, here and
        // in the macro forms below.
        if (rd != 0) vf[rd] = s_.gpr[rt];
        return true;
      case 0x06:  // CTC2
        // The integer registers below 16 are 16 bits wide, the control registers above them 32:
        // moving 0x12345 into vi[3] stores 0x2345.
        if (rd != 0) vi[rd] = static_cast<std::uint32_t>(s_.gpr[rt].lo) & (rd < 16 ? 0xFFFFu : 0xFFFFFFFFu);
        return true;
      case 0x08: {  // BC2F, BC2T, BC2FL, BC2TL: VU0 is never busy here
        if (rt > 3) return vu_bad();
        // With the busy condition fixed at false, BC2F (rt 0) is always taken and BC2T (rt 1)
        // never.
        branch_if((rt & 1) == 0, (rt & 2) != 0, w, cur, pc, npc);
        return true;
      }
      default: return vu_bad();
    }
  }

  // Macro instructions.
  const std::uint32_t dest = (w >> 21) & 15;
  const std::uint32_t ft = rt, fs = rd, fd = (w >> 6) & 31;
  // The sources and the accumulator are copied before anything is written, so an instruction whose
  // destination is also a source still reads the old value in every component.
  const Vec s = vec(vf[fs]);
  const Vec t = vec(vf[ft]);
  const Vec acc = vec(s_.vacc);
  // The register is a parameter because the SPECIAL2 forms keep part of their opcode in the fd
  // field and write to ft instead.
  auto write_fd = [&](std::uint32_t reg, const Vec& v) {
    if (reg != 0) masked(vf[reg], v, dest);
  };
  // The second operand of a broadcast (bc), Q, I or whole-vector form.
  auto operand = [&](std::uint32_t kind) -> Vec {
    switch (kind) {
      // The low two bits of the word name the component of ft to spread, which is why broadcast
      // opcodes come in fours: funct 0x02 adds ft's z to each component of fs.
      case 0: return splat(t.v[w & 3]);
      case 1: return splat(vi[kVuQ]);
      case 2: return splat(vi[kVuI]);
      default: return t;
    }
  };
  enum Op { Add, Sub, Madd, Msub, Max, Mini, Mul };
  // Works out all four components; `dest` is applied only when the result is stored.
  auto arith = [&](Op op, const Vec& b) {
    Vec r;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t x = s.v[i], y = b.v[i];
      switch (op) {
        case Add: r.v[i] = f::add(x, y); break;
        case Sub: r.v[i] = f::sub(x, y); break;
        case Madd: r.v[i] = fmadd(acc.v[i], x, y); break;
        case Msub: r.v[i] = fmsub(acc.v[i], x, y); break;
        case Max: r.v[i] = fmax(x, y); break;
        case Mini: r.v[i] = fmin(x, y); break;
        case Mul: r.v[i] = f::mul(x, y); break;
      }
    }
    return r;
  };
  auto to_fd = [&](Op op, std::uint32_t kind) {
    write_fd(fd, arith(op, operand(kind)));
    return true;
  };
  // The accumulator has no constant register to protect, so this stores through masked() directly.
  auto to_acc = [&](Op op, std::uint32_t kind) {
    masked(s_.vacc, arith(op, operand(kind)), dest);
    return true;
  };

  const std::uint32_t funct = w & 63;
  if (funct < 0x3C) {  // SPECIAL1
    switch (funct) {
      case 0x00: case 0x01: case 0x02: case 0x03: return to_fd(Add, 0);
      case 0x04: case 0x05: case 0x06: case 0x07: return to_fd(Sub, 0);
      case 0x08: case 0x09: case 0x0A: case 0x0B: return to_fd(Madd, 0);
      case 0x0C: case 0x0D: case 0x0E: case 0x0F: return to_fd(Msub, 0);
      case 0x10: case 0x11: case 0x12: case 0x13: return to_fd(Max, 0);
      case 0x14: case 0x15: case 0x16: case 0x17: return to_fd(Mini, 0);
      case 0x18: case 0x19: case 0x1A: case 0x1B: return to_fd(Mul, 0);
      case 0x1C: return to_fd(Mul, 1);
      case 0x1D: return to_fd(Max, 2);
      case 0x1E: return to_fd(Mul, 2);
      case 0x1F: return to_fd(Mini, 2);
      case 0x20: return to_fd(Add, 1);
      case 0x21: return to_fd(Madd, 1);
      case 0x22: return to_fd(Add, 2);
      case 0x23: return to_fd(Madd, 2);
      case 0x24: return to_fd(Sub, 1);
      case 0x25: return to_fd(Msub, 1);
      case 0x26: return to_fd(Sub, 2);
      case 0x27: return to_fd(Msub, 2);
      case 0x28: return to_fd(Add, 3);
      case 0x29: return to_fd(Madd, 3);
      case 0x2A: return to_fd(Mul, 3);
      case 0x2B: return to_fd(Max, 3);
      case 0x2C: return to_fd(Sub, 3);
      case 0x2D: return to_fd(Msub, 3);
      case 0x2E: {  // VOPMSUB: the cross product's second half
        // Completes a cross product when fs and ft are swapped against VOPMULA. For (1,0,0) x
        // (0,1,0), VOPMULA leaves (0,0,1) in the accumulator; this then subtracts products that
        // are all 0 and gives (0,0,1).
        const Vec r{{fmsub(acc.v[0], s.v[1], t.v[2]), fmsub(acc.v[1], s.v[2], t.v[0]),
                     fmsub(acc.v[2], s.v[0], t.v[1]), 0}};
        // The mask keeps w out whatever the word says, since the 0 in the fourth place is only
        // filler.
        if (fd != 0) masked(vf[fd], r, dest & 0xE);
        return true;
      }
      case 0x2F: return to_fd(Mini, 3);
      case 0x30: case 0x31: case 0x34: case 0x35: {  // VIADD VISUB VIAND VIOR
        const std::uint32_t it = ft, is = fs, id = fd;
        const std::uint32_t x = vi[is] & 0xFFFF, y = vi[it] & 0xFFFF;
        std::uint32_t r = 0;
        if (funct == 0x30) r = x + y;
        if (funct == 0x31) r = x - y;
        if (funct == 0x34) r = x & y;
        if (funct == 0x35) r = x | y;
        // Results wrap at 16 bits, so 0 - 1 stores 0xFFFF.
        if (id != 0 && id < 16) vi[id] = r & 0xFFFF;
        return true;
      }
      case 0x32: {  // VIADDI
        const std::uint32_t imm5 = (w >> 6) & 31;
        // The immediate is signed, from -16 to 15: 0x1F widens to 0xFFFFFFFF, so adding it to 5
        // gives 4 after the 16-bit mask.
        const std::uint32_t imm = (imm5 & 0x10) ? (imm5 | 0xFFFFFFE0u) : imm5;
        if (ft != 0 && ft < 16) vi[ft] = (vi[fs] + imm) & 0xFFFF;
        return true;
      }
      case 0x38: case 0x39: return trap();  // VCALLMS, VCALLMSR: microprograms are not run
      default: return vu_bad();
    }
  }

  // SPECIAL2
  const std::uint32_t op2 = (((w >> 6) & 31) << 2) | (w & 3);
  // The opcode is the fd field with the word's low two bits below it: a field of 0x0E and low bits
  // 1 give 0x39, VSQRT.
  switch (op2) {
    case 0x00: case 0x01: case 0x02: case 0x03: return to_acc(Add, 0);
    case 0x04: case 0x05: case 0x06: case 0x07: return to_acc(Sub, 0);
    case 0x08: case 0x09: case 0x0A: case 0x0B: return to_acc(Madd, 0);
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: return to_acc(Msub, 0);
    case 0x10: case 0x11: case 0x12: case 0x13: {  // VITOF0/4/12/15
      // 1, 1/16, 1/4096 and 1/32768 as float bits, for 0, 4, 12 and 15 fraction bits: VITOF4 turns
      // the integer 24 into 1.5.
      static constexpr std::uint32_t kScale[4] = {0x3F800000u, 0x3D800000u, 0x39800000u, 0x38000000u};
      Vec r;
      for (int i = 0; i < 4; ++i) r.v[i] = f::mul(f::from_i32(static_cast<std::int32_t>(s.v[i])), kScale[op2 & 3]);
      write_fd(ft, r);
      return true;
    }
    case 0x14: case 0x15: case 0x16: case 0x17: {  // VFTOI0/4/12/15
      static constexpr std::uint32_t kScale[4] = {0x3F800000u, 0x41800000u, 0x45800000u, 0x47000000u};
      Vec r;
      // Scaling comes before the conversion so that the fraction bits survive it: VFTOI4 turns 1.5
      // into 24.
      for (int i = 0; i < 4; ++i) r.v[i] = static_cast<std::uint32_t>(f::to_i32(f::mul(s.v[i], kScale[op2 & 3])));
      write_fd(ft, r);
      return true;
    }
    case 0x18: case 0x19: case 0x1A: case 0x1B: return to_acc(Mul, 0);
    case 0x1C: return to_acc(Mul, 1);
    case 0x1D: {  // VABS
      Vec r;
      for (int i = 0; i < 4; ++i) r.v[i] = f::abs(s.v[i]);
      write_fd(ft, r);
      return true;
    }
    case 0x1E: return to_acc(Mul, 2);
    case 0x1F: return trap();  // VCLIPw: the clip flags are not modelled
    case 0x20: return to_acc(Add, 1);
    case 0x21: return to_acc(Madd, 1);
    case 0x22: return to_acc(Add, 2);
    case 0x23: return to_acc(Madd, 2);
    case 0x24: return to_acc(Sub, 1);
    case 0x25: return to_acc(Msub, 1);
    case 0x26: return to_acc(Sub, 2);
    case 0x27: return to_acc(Msub, 2);
    case 0x28: return to_acc(Add, 3);
    case 0x29: return to_acc(Madd, 3);
    case 0x2A: return to_acc(Mul, 3);
    case 0x2C: return to_acc(Sub, 3);
    case 0x2D: return to_acc(Msub, 3);
    case 0x2E: {  // VOPMULA: the cross product's first half
      const Vec r{{f::mul(s.v[1], t.v[2]), f::mul(s.v[2], t.v[0]), f::mul(s.v[0], t.v[1]), 0}};
      masked(s_.vacc, r, dest & 0xE);
      return true;
    }
    case 0x2F: return true;  // VNOP
    case 0x30: write_fd(ft, s); return true;  // VMOVE
    // Rotates the components by one: x takes y, y takes z, z takes w and w takes the old x.
    case 0x31: write_fd(ft, Vec{{s.v[1], s.v[2], s.v[3], s.v[0]}}); return true;  // VMR32
    case 0x38: case 0x39: case 0x3A: {  // VDIV, VSQRT, VRSQRT into Q
      // These forms give a single number, so the bits that hold `dest` elsewhere select one
      // component of each source, 0 for x up to 3 for w.
      const std::uint32_t fsf = (w >> 21) & 3, ftf = (w >> 23) & 3;
      const std::uint32_t x = s.v[fsf], y = t.v[ftf];
      if (op2 == 0x38) vi[kVuQ] = f::div(x, y);
      if (op2 == 0x39) vi[kVuQ] = f::sqrt(y);
      if (op2 == 0x3A) vi[kVuQ] = f::rsqrt(x, y);
      return true;
    }
    case 0x3B: return true;  // VWAITQ: Q is ready at once
    case 0x3C: {             // VMTIR
      const std::uint32_t fsf = (w >> 21) & 3;
      // Takes the low half of the raw bits with no float conversion: 1.0 (0x3F800000) gives 0.
      if (ft != 0) vi[ft] = s.v[fsf] & 0xFFFF;
      return true;
    }
    case 0x3D: {  // VMFIR
      // Each selected component gets the sign-extended integer, not a float: 0xFFFF arrives as
      // 0xFFFFFFFF, which VITOF0 can then convert to -1.0.
      const auto v = static_cast<std::uint32_t>(sx16(vi[fs] & 0xFFFF));
      write_fd(ft, splat(v));
      return true;
    }
    case 0x34: case 0x35: case 0x36: case 0x37:  // VLQI VSQI VLQD VSQD: VU0 memory
    case 0x3E: case 0x3F:                        // VILWR VISWR
    case 0x40: case 0x41: case 0x42: case 0x43:  // VRNEXT VRGET VRINIT VRXOR
      return trap();
    default: return vu_bad();
  }
}

}  // namespace tovel::eemu
