// The R5900's multimedia instructions: 128-bit lanes of bytes, halfwords and words, the
// three-operand MADD, the pipeline-1 multiply unit (HI1/LO1) and the HI/LO transfers.
// The few lane instructions no console routine here has needed are reported as a trap.
#include <algorithm>
#include <limits>

#include "interpreter.h"

namespace tovel::eemu {

namespace {

// One 128-bit register cut into 16 / sizeof(T) lanes, lane 0 being the lowest bits. That numbering
// relies on the little-endian host and on Quad holding lo before hi.
template <class T>
struct Lanes {
  static constexpr int kCount = 16 / sizeof(T);
  T v[kCount];
  T& operator[](int i) { return v[i]; }
  const T& operator[](int i) const { return v[i]; }
};

// The lanes are a copy, so changing them leaves the register alone until quad() builds a value
// that is stored back.
template <class T>
Lanes<T> lanes(const Quad& q) {
  Lanes<T> l;
  std::memcpy(l.v, &q, 16);
  return l;
}
template <class T>
Quad quad(const Lanes<T>& l) {
  Quad q;
  std::memcpy(&q, l.v, 16);
  return q;
}

// Calls f on each pair of equal-numbered lanes, x from a and y from b. Operations with a single
// source pass the same register twice and ignore y.
template <class T, class F>
Quad lanewise(const Quad& a, const Quad& b, F f) {
  const auto x = lanes<T>(a);
  const auto y = lanes<T>(b);
  Lanes<T> r;
  for (int i = 0; i < Lanes<T>::kCount; ++i) r[i] = f(x[i], y[i]);
  return quad(r);
}

// Lanes of a signed type S, added or subtracted in a wider type and saturated.
template <class S, class Wide, class F>
Quad saturating(const Quad& a, const Quad& b, F f) {
  return lanewise<S>(a, b, [&](S x, S y) {
    // Wide has to hold the exact sum or difference, or the clamp comes too late. With bytes, 127 +
    // 1 gives 128 in int32 and is clamped to 127, and -128 - 1 gives -129 and is clamped to -128.
    const Wide r = f(Wide{x}, Wide{y});
    return static_cast<S>(std::clamp<Wide>(r, std::numeric_limits<S>::min(), std::numeric_limits<S>::max()));
  });
}

template <class T>
T all_ones_if(bool c) {
  // For lanes narrower than int, ~T{0} is computed as an int, and the cast cuts it back to the
  // lane's width.
  return c ? static_cast<T>(~T{0}) : T{0};
}

// Interleaves one half of each source, with rt in the even result lanes and rs in the odd ones.
// For words, rs = {a0, a1, a2, a3} and rt = {b0, b1, b2, b3} give {b0, a0, b1, a1}, or {b2, a2,
// b3, a3} when upper is set.
template <class T>
Quad extend(const Quad& rs, const Quad& rt, bool upper) {
  const auto a = lanes<T>(rs);
  const auto b = lanes<T>(rt);
  constexpr int half = Lanes<T>::kCount / 2;
  const int base = upper ? half : 0;
  Lanes<T> r;
  for (int i = 0; i < half; ++i) {
    r[2 * i] = b[base + i];
    r[2 * i + 1] = a[base + i];
  }
  return quad(r);
}

// Keeps the even lanes, which are the low halves of the next wider lanes, with rt's in the lower
// half of the result and rs's in the upper. For words this gives {b0, b2, a0, a2}.
template <class T>
Quad pack_even(const Quad& rs, const Quad& rt) {
  const auto a = lanes<T>(rs);
  const auto b = lanes<T>(rt);
  constexpr int half = Lanes<T>::kCount / 2;
  Lanes<T> r;
  for (int i = 0; i < half; ++i) {
    r[i] = b[2 * i];
    r[half + i] = a[2 * i];
  }
  return quad(r);
}

// order[i] names the source lane that lands in result lane i. N has to equal the lane count of T,
// since any further lanes of r would stay unset.
template <class T, int N>
Quad permute(const Quad& q, const int (&order)[N]) {
  const auto a = lanes<T>(q);
  Lanes<T> r;
  for (int i = 0; i < N; ++i) r[i] = a[order[i]];
  return quad(r);
}

std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
std::int16_t sat16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

// Leading bits equal to the sign bit, less one.
std::uint32_t leading_sign_bits(std::uint32_t v) {
  // Inverting a negative value turns its sign run into zeros, so one count serves both signs. The
  // top bit of x is then clear and the count is at least 1, so taking one off cannot wrap: 1 gives
  // 30, while 0 and 0xFFFFFFFF both give 31.
  const std::uint32_t x = (v & 0x80000000u) ? ~v : v;
  return static_cast<std::uint32_t>(std::countl_zero(x)) - 1;
}

}  // namespace

bool Interpreter::exec_mmi(std::uint32_t w) {
  auto& g = s_.gpr;
  const std::uint32_t rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31, sa = (w >> 6) & 31;
  // The sources are copied before anything is written, because d refers straight into the register
  // file and rd may name the same register as rs or rt.
  const Quad a = g[rs];
  const Quad b = g[rt];
  Quad& d = g[rd];
  // For encodings that match no instruction here. The failing paths return before writing to a
  // register, so the state is as the previous instruction left it.
  auto bad = [&] {
    fail(EeError::bad(pc_now_, w));
    return false;
  };
  auto trap = [&] {
    fail(EeError::trap(EeUnit::Mmi));
    return false;
  };
  using i8 = std::int8_t;
  using u8 = std::uint8_t;
  using i16 = std::int16_t;
  using u16 = std::uint16_t;
  using i32 = std::int32_t;
  using u32 = std::uint32_t;

  // One 32x32 multiply-accumulate step of pipeline `pipe` (0 for HI/LO, 1 for HI1/LO1).
  auto mac = [&](int pipe, std::int64_t product, bool accumulate) {
    std::uint64_t& lo = pipe ? s_.lo.hi : s_.lo.lo;
    std::uint64_t& hi = pipe ? s_.hi.hi : s_.hi.lo;
    std::uint64_t acc = static_cast<std::uint64_t>(product);
    // The 64-bit accumulator is rebuilt from the low words of HI and LO. The cast drops LO's sign
    // extension, which would otherwise swamp the HI part. With HI = 0, LO = 0xFFFFFFFFFFFFFFFF and
    // a product of 1, the sum is 0x100000000, leaving LO = 0 and HI = 1.
    if (accumulate) acc += (hi << 32) | static_cast<u32>(lo);
    lo = sx32(static_cast<u32>(acc));
    hi = sx32(static_cast<u32>(acc >> 32));
    // The three-operand form also copies the new LO into rd. The upper 64 bits of rd keep their
    // value.
    if (rd != 0) d.lo = lo;
  };
  // Just the low 32 bits of each register take part. Widening one factor first makes this a 64-bit
  // multiply that cannot overflow.
  auto smul = [](std::uint64_t x, std::uint64_t y) {
    return std::int64_t{static_cast<i32>(x)} * static_cast<i32>(y);
  };
  auto umul = [](std::uint64_t x, std::uint64_t y) {
    // The product is formed unsigned and the cast merely carries its bits: 0xFFFFFFFF squared is
    // 0xFFFFFFFE00000001, which looks negative here but goes back to unsigned in mac and word_mul
    // before any arithmetic.
    return static_cast<std::int64_t>(std::uint64_t{static_cast<u32>(x)} * static_cast<u32>(y));
  };

  // The word-lane multiplies of words 0 and 2, into the two halves of HI/LO.
  auto word_mul = [&](bool is_signed, int accumulate) {  // accumulate: 0, +1, -1
    auto x = lanes<u32>(a), y = lanes<u32>(b);
    Quad out;
    for (int i = 0; i < 2; ++i) {
      // Words 1 and 3 of the sources are ignored. Word 0 works with the lower halves of HI and LO,
      // word 2 with the upper halves, the same storage mac reaches as pipelines 0 and 1.
      std::int64_t p = is_signed ? smul(x[2 * i], y[2 * i]) : umul(x[2 * i], y[2 * i]);
      std::uint64_t& lo = i ? s_.lo.hi : s_.lo.lo;
      std::uint64_t& hi = i ? s_.hi.hi : s_.hi.lo;
      const std::uint64_t prior = (hi << 32) | static_cast<u32>(lo);
      std::uint64_t acc = static_cast<std::uint64_t>(p);
      if (accumulate > 0) acc = prior + acc;
      // The subtraction is done on unsigned values, so going below zero wraps modulo 2^64 as a
      // two's complement accumulator does.
      if (accumulate < 0) acc = prior - acc;
      lo = sx32(static_cast<u32>(acc));
      hi = sx32(static_cast<u32>(acc >> 32));
      (i ? out.hi : out.lo) = acc;
    }
    // rd receives the two accumulators whole, whereas HI and LO each hold one sign-extended half
    // of them.
    d = out;
  };

  // The halfword multiplies: products 0..7 land in LO w0 w1, HI w0 w1, LO w2 w3, HI w2 w3.
  auto half_mul = [&](int accumulate) {
    auto x = lanes<i16>(a), y = lanes<i16>(b);
    auto lo = lanes<u32>(s_.lo), hi = lanes<u32>(s_.hi);
    static constexpr int kSlot[8] = {0, 1, 0, 1, 2, 3, 2, 3};
    Lanes<u32> out;
    for (int i = 0; i < 8; ++i) {
      const i32 p = i32{x[i]} * y[i];
      // Bit 1 of i selects LO or HI, and kSlot gives the word in it. Product 5 has i / 2 = 2,
      // which is even, so it goes to LO word 3, while product 6 goes to HI word 2.
      u32& slot = ((i / 2) % 2 == 0 ? lo : hi)[kSlot[i]];
      // The sums are kept in unsigned words, so an overflow wraps and is not saturated.
      if (accumulate > 0) slot += static_cast<u32>(p);
      else if (accumulate < 0) slot -= static_cast<u32>(p);
      else slot = static_cast<u32>(p);
      // rd shows the even products' slots alone: LO w0, HI w0, LO w2 and HI w2, in that order.
      if (i % 2 == 0) out[i / 2] = slot;
    }
    s_.lo = quad(lo);
    s_.hi = quad(hi);
    d = quad(out);
  };

  // The low six bits choose the instruction. Four of the values (0x08, 0x28, 0x09 and 0x29) open a
  // second table indexed by the sa field, and PMFHL uses that field to choose its format.
  switch (w & 63) {
    case 0x00: mac(0, smul(a.lo, b.lo), true); return true;   // MADD
    case 0x01: mac(0, umul(a.lo, b.lo), true); return true;   // MADDU
    case 0x04: {                                              // PLZCW
      // The two words of the lower doubleword are counted separately and each count fills its own
      // word. The upper doubleword of rd is left alone.
      d.lo = leading_sign_bits(static_cast<u32>(a.lo)) |
             (std::uint64_t{leading_sign_bits(static_cast<u32>(a.lo >> 32))} << 32);
      return true;
    }
    // HI1 and LO1 are the upper halves of the 128-bit HI and LO, so these moves see what the
    // parallel instructions left there and the other way round.
    case 0x10: d.lo = s_.hi.hi; return true;  // MFHI1
    case 0x11: s_.hi.hi = a.lo; return true;  // MTHI1
    case 0x12: d.lo = s_.lo.hi; return true;  // MFLO1
    case 0x13: s_.lo.hi = a.lo; return true;  // MTLO1
    case 0x18: mac(1, smul(a.lo, b.lo), false); return true;  // MULT1
    case 0x19: mac(1, umul(a.lo, b.lo), false); return true;  // MULTU1
    // The pipeline-1 divides put the quotient in LO1 and the remainder in HI1 and do not write rd.
    // 7 / -2 gives -3 with remainder 1.
    case 0x1A: divide(static_cast<i32>(a.lo), static_cast<i32>(b.lo), s_.lo.hi, s_.hi.hi); return true;
    case 0x1B: divide_unsigned(static_cast<u32>(a.lo), static_cast<u32>(b.lo), s_.lo.hi, s_.hi.hi); return true;
    case 0x20: mac(1, smul(a.lo, b.lo), true); return true;  // MADD1
    case 0x21: mac(1, umul(a.lo, b.lo), true); return true;  // MADDU1
    case 0x30: {  // PMFHL
      const auto lo = lanes<u32>(s_.lo), hi = lanes<u32>(s_.hi);
      switch (sa) {
        case 0: d = quad(Lanes<u32>{{lo[0], hi[0], lo[2], hi[2]}}); return true;
        case 1: d = quad(Lanes<u32>{{lo[1], hi[1], lo[3], hi[3]}}); return true;
        case 2: {
          auto join = [&](int i) {
            // Each HI:LO pair is read as one signed 64-bit number and saturated to 32 bits. HI = 0
            // with LO = 0x80000000 is 2147483648, one above the range, so the result is
            // 0x7FFFFFFF.
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(
                sat32(static_cast<std::int64_t>((std::uint64_t{hi[i]} << 32) | lo[i]))));
          };
          d = Quad{join(0), join(2)};
          return true;
        }
        case 3: {
          const auto l = lanes<u16>(s_.lo), h = lanes<u16>(s_.hi);
          // Even halfwords are the low halves of the words, so this truncates where the next
          // format saturates.
          d = quad(Lanes<u16>{{l[0], l[2], h[0], h[2], l[4], l[6], h[4], h[6]}});
          return true;
        }
        case 4: {
          // Each word is taken as signed and clamped: 0x00012345 becomes 0x7FFF, and 0xFFFF0000,
          // which is -65536, becomes 0x8000.
          auto s = [](u32 v) { return static_cast<u16>(sat16(static_cast<i32>(v))); };
          d = quad(Lanes<u16>{{s(lo[0]), s(lo[1]), s(hi[0]), s(hi[1]), s(lo[2]), s(lo[3]), s(hi[2]), s(hi[3])}});
          return true;
        }
        default: return bad();
      }
    }
    case 0x31: {  // PMTHL.LW
      if (sa != 0) return bad();
      // Words 1 and 3 of both registers must survive, hence the read, change and write back of the
      // whole value.
      auto lo = lanes<u32>(s_.lo), hi = lanes<u32>(s_.hi);
      const auto x = lanes<u32>(a);
      lo[0] = x[0];
      hi[0] = x[1];
      lo[2] = x[2];
      hi[2] = x[3];
      s_.lo = quad(lo);
      s_.hi = quad(hi);
      return true;
    }
    // Halfword shifts use four bits of the sa field, which keeps the count below the lane width.
    // The word shifts below can use all five.
    case 0x34: d = lanewise<u16>(b, b, [&](u16 x, u16) { return static_cast<u16>(x << (sa & 15)); }); return true;
    case 0x36: d = lanewise<u16>(b, b, [&](u16 x, u16) { return static_cast<u16>(x >> (sa & 15)); }); return true;
    // The signed lane type is what makes this shift copy the sign bit down: 0x8000 shifted by 4
    // gives 0xF800.
    case 0x37: d = lanewise<i16>(b, b, [&](i16 x, i16) { return static_cast<i16>(x >> (sa & 15)); }); return true;
    case 0x3C: d = lanewise<u32>(b, b, [&](u32 x, u32) { return x << sa; }); return true;
    case 0x3E: d = lanewise<u32>(b, b, [&](u32 x, u32) { return x >> sa; }); return true;
    case 0x3F: d = lanewise<i32>(b, b, [&](i32 x, i32) { return x >> sa; }); return true;
    case 0x08:  // MMI0
      switch (sa) {
        case 0x00: d = lanewise<u32>(a, b, [](u32 x, u32 y) { return x + y; }); return true;
        case 0x01: d = lanewise<u32>(a, b, [](u32 x, u32 y) { return x - y; }); return true;
        // The comparisons return a mask, not 0 or 1, which PAND and the other logical instructions
        // can use to select lanes.
        case 0x02: d = lanewise<i32>(a, b, [](i32 x, i32 y) { return all_ones_if<i32>(x > y); }); return true;
        case 0x03: d = lanewise<i32>(a, b, [](i32 x, i32 y) { return std::max(x, y); }); return true;
        case 0x04: d = lanewise<u16>(a, b, [](u16 x, u16 y) { return static_cast<u16>(x + y); }); return true;
        case 0x05: d = lanewise<u16>(a, b, [](u16 x, u16 y) { return static_cast<u16>(x - y); }); return true;
        case 0x06: d = lanewise<i16>(a, b, [](i16 x, i16 y) { return all_ones_if<i16>(x > y); }); return true;
        case 0x07: d = lanewise<i16>(a, b, [](i16 x, i16 y) { return std::max(x, y); }); return true;
        case 0x08: d = lanewise<u8>(a, b, [](u8 x, u8 y) { return static_cast<u8>(x + y); }); return true;
        case 0x09: d = lanewise<u8>(a, b, [](u8 x, u8 y) { return static_cast<u8>(x - y); }); return true;
        case 0x0A: d = lanewise<i8>(a, b, [](i8 x, i8 y) { return all_ones_if<i8>(x > y); }); return true;
        case 0x10: d = saturating<i32, std::int64_t>(a, b, [](auto x, auto y) { return x + y; }); return true;
        case 0x11: d = saturating<i32, std::int64_t>(a, b, [](auto x, auto y) { return x - y; }); return true;
        case 0x12: d = extend<u32>(a, b, false); return true;
        case 0x13: d = pack_even<u32>(a, b); return true;
        case 0x14: d = saturating<i16, i32>(a, b, [](auto x, auto y) { return x + y; }); return true;
        case 0x15: d = saturating<i16, i32>(a, b, [](auto x, auto y) { return x - y; }); return true;
        case 0x16: d = extend<u16>(a, b, false); return true;
        case 0x17: d = pack_even<u16>(a, b); return true;
        case 0x18: d = saturating<i8, i32>(a, b, [](auto x, auto y) { return x + y; }); return true;
        case 0x19: d = saturating<i8, i32>(a, b, [](auto x, auto y) { return x - y; }); return true;
        case 0x1A: d = extend<u8>(a, b, false); return true;
        case 0x1B: d = pack_even<u8>(a, b); return true;
        case 0x1E:  // PEXT5: 1-5-5-5 halfwords to 8-8-8-8 words
          // Each five-bit field moves to the top of its byte with the low three bits zero, and the
          // single bit goes to bit 31: 0x801F becomes 0x800000F8. The upper halfword of every
          // source word is ignored.
          d = lanewise<u32>(b, b, [](u32 x, u32) {
            return ((x & 0x1F) << 3) | (((x >> 5) & 0x1F) << 11) | (((x >> 10) & 0x1F) << 19) |
                   (((x >> 15) & 1) << 31);
          });
          return true;
        case 0x1F:  // PPAC5
          // The reverse of PEXT5. The low three bits of each colour byte and the low seven of the
          // top byte are dropped, so 0x800000F8 returns to 0x801F.
          d = lanewise<u32>(b, b, [](u32 x, u32) {
            return ((x >> 3) & 0x1F) | (((x >> 11) & 0x1F) << 5) | (((x >> 19) & 0x1F) << 10) |
                   (((x >> 31) & 1) << 15);
          });
          return true;
        default: return bad();
      }
    case 0x28:  // MMI1
      switch (sa) {
        case 0x01:
          // Negating INT32_MIN would overflow, so it is caught first and gives INT32_MAX.
          d = lanewise<i32>(b, b, [](i32 x, i32) { return x == INT32_MIN ? INT32_MAX : (x < 0 ? -x : x); });
          return true;
        case 0x02: d = lanewise<u32>(a, b, [](u32 x, u32 y) { return all_ones_if<u32>(x == y); }); return true;
        case 0x03: d = lanewise<i32>(a, b, [](i32 x, i32 y) { return std::min(x, y); }); return true;
        case 0x04: {  // PADSBH
          auto x = lanes<u16>(a), y = lanes<u16>(b);
          Lanes<u16> r;
          // The lower four lanes subtract and the upper four add, each wrapping at 16 bits.
          for (int i = 0; i < 8; ++i) r[i] = static_cast<u16>(i < 4 ? x[i] - y[i] : x[i] + y[i]);
          d = quad(r);
          return true;
        }
        case 0x05:
          d = lanewise<i16>(b, b, [](i16 x, i16) {
            return static_cast<i16>(x == INT16_MIN ? INT16_MAX : (x < 0 ? -x : x));
          });
          return true;
        case 0x06: d = lanewise<u16>(a, b, [](u16 x, u16 y) { return all_ones_if<u16>(x == y); }); return true;
        case 0x07: d = lanewise<i16>(a, b, [](i16 x, i16 y) { return std::min(x, y); }); return true;
        case 0x0A: d = lanewise<u8>(a, b, [](u8 x, u8 y) { return all_ones_if<u8>(x == y); }); return true;
        case 0x10:
          // An unsigned sum smaller than one of its operands has wrapped: 0xFFFFFFFF + 2 is 1, so
          // the lane saturates to all ones.
          d = lanewise<u32>(a, b, [](u32 x, u32 y) { return x + y < x ? ~0u : x + y; });
          return true;
        case 0x11: d = lanewise<u32>(a, b, [](u32 x, u32 y) { return x > y ? x - y : 0u; }); return true;
        case 0x12: d = extend<u32>(a, b, true); return true;
        case 0x14:
          // Both operands are widened to int, where the largest sum, 0x1FFFE, fits and the clamp
          // can see it.
          d = lanewise<u16>(a, b, [](u16 x, u16 y) { return static_cast<u16>(std::min(0xFFFF, int{x} + y)); });
          return true;
        case 0x15:
          d = lanewise<u16>(a, b, [](u16 x, u16 y) { return static_cast<u16>(std::max(0, int{x} - y)); });
          return true;
        case 0x16: d = extend<u16>(a, b, true); return true;
        case 0x18:
          d = lanewise<u8>(a, b, [](u8 x, u8 y) { return static_cast<u8>(std::min(0xFF, int{x} + y)); });
          return true;
        case 0x19:
          d = lanewise<u8>(a, b, [](u8 x, u8 y) { return static_cast<u8>(std::max(0, int{x} - y)); });
          return true;
        case 0x1A: d = extend<u8>(a, b, true); return true;
        case 0x1B: {  // QFSRV: (rs:rt) shifted right by SA bytes
          // The count comes from the SA register, not from the instruction's sa field. With 4, the
          // result is bytes 4 to 15 of rt followed by bytes 0 to 3 of rs. The largest start, 15,
          // still leaves 16 bytes to read within both, and naming one register twice gives a
          // rotate.
          const unsigned bytes = s_.sa & 15;
          std::uint8_t both[32];
          std::memcpy(both, &b, 16);
          std::memcpy(both + 16, &a, 16);
          std::memcpy(&d, both + bytes, 16);
          return true;
        }
        default: return bad();
      }
    case 0x09:  // MMI2
      switch (sa) {
        case 0x00: word_mul(true, 1); return true;   // PMADDW
        case 0x02:
        case 0x03: {  // PSLLVW, PSRLVW
          auto shift = [&](std::uint64_t x, std::uint64_t y) {
            // Shifts word 0 of each doubleword of rt by the low five bits of the matching
            // doubleword of rs. The result is sign-extended even for the logical shifts:
            // 0x40000000 << 1 becomes 0xFFFFFFFF80000000.
            const u32 v = static_cast<u32>(x), n = static_cast<u32>(y) & 31;
            return sx32(sa == 2 ? v << n : v >> n);
          };
          d = Quad{shift(b.lo, a.lo), shift(b.hi, a.hi)};
          return true;
        }
        case 0x04: word_mul(true, -1); return true;  // PMSUBW
        case 0x08: d = s_.hi; return true;           // PMFHI
        case 0x09: d = s_.lo; return true;           // PMFLO
        case 0x0A: {                                 // PINTH
          auto x = lanes<u16>(a), y = lanes<u16>(b);
          // Pairs the lower half of rt with the upper half of rs, unlike extend, which takes the
          // same half of both.
          d = quad(Lanes<u16>{{y[0], x[4], y[1], x[5], y[2], x[6], y[3], x[7]}});
          return true;
        }
        case 0x0C: word_mul(true, 0); return true;  // PMULTW
        case 0x0D: {                                // PDIVW
          auto x = lanes<u32>(a), y = lanes<u32>(b);
          // Words 0 and 2 are divided as two independent pairs, with quotients in LO and
          // remainders in HI. rd is not written, and divide() settles a zero divisor for each pair
          // alone.
          divide(static_cast<i32>(x[0]), static_cast<i32>(y[0]), s_.lo.lo, s_.hi.lo);
          divide(static_cast<i32>(x[2]), static_cast<i32>(y[2]), s_.lo.hi, s_.hi.hi);
          return true;
        }
        case 0x0E: d = Quad{b.lo, a.lo}; return true;  // PCPYLD
        case 0x10: half_mul(1); return true;           // PMADDH
        case 0x11: {                                   // PHMADH
          auto x = lanes<i16>(a), y = lanes<i16>(b);
          auto lo = lanes<u32>(s_.lo), hi = lanes<u32>(s_.hi);
          Lanes<u32> out;
          for (int i = 0; i < 4; ++i) {
            // Adding as unsigned matters at the extreme: two products of -32768 * -32768 are
            // 0x40000000 each and sum to 0x80000000, which a signed int cannot hold. Sums 0 to 3
            // go to LO w0, HI w0, LO w2 and HI w2.
            const u32 sum = static_cast<u32>(i32{x[2 * i + 1]} * y[2 * i + 1]) + static_cast<u32>(i32{x[2 * i]} * y[2 * i]);
            (i % 2 == 0 ? lo : hi)[(i / 2) * 2] = sum;
            out[i] = sum;
          }
          s_.lo = quad(lo);
          s_.hi = quad(hi);
          d = quad(out);
          return true;
        }
        case 0x12: d = Quad{a.lo & b.lo, a.hi & b.hi}; return true;  // PAND
        case 0x13: d = Quad{a.lo ^ b.lo, a.hi ^ b.hi}; return true;  // PXOR
        case 0x14: half_mul(-1); return true;                        // PMSUBH
        case 0x15: return trap();                                    // PHMSBH
        case 0x1A: d = permute<u16>(b, {2, 1, 0, 3, 6, 5, 4, 7}); return true;  // PEXEH
        case 0x1B: d = permute<u16>(b, {3, 2, 1, 0, 7, 6, 5, 4}); return true;  // PREVH
        case 0x1C: half_mul(0); return true;                                     // PMULTH
        case 0x1D: return trap();                                                // PDIVBW
        case 0x1E: d = permute<u32>(b, {2, 1, 0, 3}); return true;              // PEXEW
        // Rotates the three lower words by one place and keeps word 3, so {x, y, z, w} becomes {y,
        // z, x, w}.
        case 0x1F: d = permute<u32>(b, {1, 2, 0, 3}); return true;              // PROT3W
        default: return bad();
      }
    case 0x29:  // MMI3
      switch (sa) {
        case 0x00: word_mul(false, 1); return true;  // PMADDUW
        case 0x03: {                                 // PSRAVW
          auto shift = [](std::uint64_t x, std::uint64_t y) {
            // The cast to a signed word makes the shift copy the sign, and the mask keeps the
            // count below 32, where a C++ shift would be undefined.
            return sx32(static_cast<u32>(static_cast<i32>(x) >> (static_cast<u32>(y) & 31)));
          };
          d = Quad{shift(b.lo, a.lo), shift(b.hi, a.hi)};
          return true;
        }
        case 0x08: s_.hi = a; return true;  // PMTHI
        case 0x09: s_.lo = a; return true;  // PMTLO
        case 0x0A: {                        // PINTEH
          auto x = lanes<u16>(a), y = lanes<u16>(b);
          d = quad(Lanes<u16>{{y[0], x[0], y[2], x[2], y[4], x[4], y[6], x[6]}});
          return true;
        }
        case 0x0C: word_mul(false, 0); return true;  // PMULTUW
        case 0x0D: {                                 // PDIVUW
          auto x = lanes<u32>(a), y = lanes<u32>(b);
          // The operands are unsigned but the results are still sign-extended into the 64-bit
          // halves: 0xFFFFFFFF / 1 leaves LO with all 64 bits set.
          divide_unsigned(x[0], y[0], s_.lo.lo, s_.hi.lo);
          divide_unsigned(x[2], y[2], s_.lo.hi, s_.hi.hi);
          return true;
        }
        // Here rs supplies the lower half and rt the upper, the opposite of PCPYLD.
        case 0x0E: d = Quad{a.hi, b.hi}; return true;                    // PCPYUD
        case 0x12: d = Quad{a.lo | b.lo, a.hi | b.hi}; return true;      // POR
        case 0x13: d = Quad{~(a.lo | b.lo), ~(a.hi | b.hi)}; return true;  // PNOR
        case 0x1A: d = permute<u16>(b, {0, 2, 1, 3, 4, 6, 5, 7}); return true;  // PEXCH
        case 0x1B: {                                                            // PCPYH
          auto x = lanes<u16>(b);
          // Each doubleword is filled with its own lowest halfword.
          d = quad(Lanes<u16>{{x[0], x[0], x[0], x[0], x[4], x[4], x[4], x[4]}});
          return true;
        }
        case 0x1E: d = permute<u32>(b, {0, 2, 1, 3}); return true;  // PEXCW
        default: return bad();
      }
    default: return bad();
  }
}

}  // namespace tovel::eemu
