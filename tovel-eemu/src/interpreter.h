#pragma once
// The interpreter's private view of a machine: the RAM as a raw block and the register
// file, with bounds-checked access that records the error instead of touching anything
// outside the 32 MiB.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "tovel/eemu/machine.h"

namespace tovel::eemu {

static_assert(std::endian::native == std::endian::little, "the RAM is read as host words");

inline std::uint64_t sx32(std::uint32_t v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}
inline std::uint64_t sx16(std::uint32_t v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(v)));
}

// The R5900's DIV results, including division by zero and the one overflowing case.
inline void divide(std::int32_t a, std::int32_t b, std::uint64_t& lo, std::uint64_t& hi) {
  if (b == 0) {
    lo = sx32(a < 0 ? 1u : 0xFFFFFFFFu);
    hi = sx32(static_cast<std::uint32_t>(a));
  } else if (a == INT32_MIN && b == -1) {
    lo = sx32(0x80000000u);
    hi = 0;
  } else {
    lo = sx32(static_cast<std::uint32_t>(a / b));
    hi = sx32(static_cast<std::uint32_t>(a % b));
  }
}
inline void divide_unsigned(std::uint32_t a, std::uint32_t b, std::uint64_t& lo, std::uint64_t& hi) {
  if (b == 0) {
    lo = sx32(0xFFFFFFFFu);
    hi = sx32(a);
  } else {
    lo = sx32(a / b);
    hi = sx32(a % b);
  }
}


class Interpreter {
 public:
  explicit Interpreter(Machine& m) : m_(m), ram_(m.ram_.get()), s_(*m.state_) {}

  // Runs from `start` until the return sentinel; the registers are set up by the caller.
  EeResult<std::uint32_t> run(std::uint32_t start, std::uint64_t budget);

  template <class T>
  bool load(std::uint32_t a, T& out) {
    if (a > Machine::kRamSize - sizeof(T) || (a & (sizeof(T) - 1)) != 0) {
      error_ = EeError::read(a, sizeof(T));
      return false;
    }
    std::memcpy(&out, ram_ + a, sizeof(T));
    return true;
  }
  template <class T>
  bool store(std::uint32_t a, T v) {
    if (a > Machine::kRamSize - sizeof(T) || (a & (sizeof(T) - 1)) != 0) {
      error_ = EeError::write(a, sizeof(T));
      return false;
    }
    std::memcpy(ram_ + a, &v, sizeof(T));
    return true;
  }
  // A load of T into a 64-bit register, sign- or zero-extended as T is signed or not.
  template <class T>
  bool load_extended(std::uint32_t a, std::uint64_t& reg) {
    std::make_unsigned_t<T> v;
    if (!load(a, v)) return false;
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    reg = static_cast<std::uint64_t>(static_cast<Wide>(static_cast<T>(v)));
    return true;
  }
  // LWL, LWR, LDL and LDR: the aligned word holding `a` merged into the register; a word
  // result is sign-extended.
  template <class T>
  bool load_unaligned(std::uint32_t a, std::uint64_t& reg, T (*merge)(T, T, std::uint32_t)) {
    T m;
    if (!load(a & ~static_cast<std::uint32_t>(sizeof(T) - 1), m)) return false;
    const T merged = merge(static_cast<T>(reg), m, a & (sizeof(T) - 1));
    reg = sizeof(T) == 8 ? static_cast<std::uint64_t>(merged) : sx32(static_cast<std::uint32_t>(merged));
    return true;
  }
  // A taken branch goes to the offset in `w`; a branch-likely that is not taken skips
  // its delay slot.
  static void branch_if(bool cond, bool likely, std::uint32_t w, std::uint32_t cur, std::uint32_t& pc,
                        std::uint32_t& npc) {
    if (cond) {
      npc = cur + 4 + static_cast<std::uint32_t>(sx16(w & 0xFFFF) << 2);
    } else if (likely) {
      pc = npc;
      npc += 4;
    }
  }

  bool load_quad(std::uint32_t a, Quad& q) {
    a &= ~15u;
    if (a > Machine::kRamSize - 16) {
      error_ = EeError::read(a, 16);
      return false;
    }
    std::memcpy(&q.lo, ram_ + a, 8);
    std::memcpy(&q.hi, ram_ + a + 8, 8);
    return true;
  }
  bool store_quad(std::uint32_t a, const Quad& q) {
    a &= ~15u;
    if (a > Machine::kRamSize - 16) {
      error_ = EeError::write(a, 16);
      return false;
    }
    std::memcpy(ram_ + a, &q.lo, 8);
    std::memcpy(ram_ + a + 8, &q.hi, 8);
    return true;
  }

  // The instruction units outside the main decoder. Each returns false with error_ set.
  bool exec_mmi(std::uint32_t w);
  bool exec_cop1(std::uint32_t w, std::uint32_t cur, std::uint32_t& pc, std::uint32_t& npc);
  bool exec_cop2(std::uint32_t w, std::uint32_t cur, std::uint32_t& pc, std::uint32_t& npc);
  // Serves a hooked library routine from a0-a2 into v0.
  bool exec_hle(Hle routine);

  void fail(EeError e) { error_ = e; }

  Machine& m_;
  std::uint8_t* ram_;
  EeState& s_;
  std::uint64_t pc_now_ = 0;  // the instruction being run, for Bad and VuBad
  std::optional<EeError> error_;
};

}  // namespace tovel::eemu
