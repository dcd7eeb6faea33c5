// The C library routines served by the emulator: the console's own copies would run
// thousands of instructions per call, and their results are fixed by the C standard.
// Every byte they touch is checked against the RAM first.
#include <algorithm>

#include "interpreter.h"

namespace tovel::eemu {

namespace {

constexpr std::uint32_t kRam = Machine::kRamSize;

}  // namespace

std::string_view hle_name(Hle routine) {
  switch (routine) {
    case Hle::Strcmp: return "strcmp";
    case Hle::Strncmp: return "strncmp";
    case Hle::Strlen: return "strlen";
    case Hle::Strcpy: return "strcpy";
    case Hle::Strcat: return "strcat";
    case Hle::Memcpy: return "memcpy";
    case Hle::Memmove: return "memmove";
    case Hle::Memset: return "memset";
    case Hle::Memcmp: return "memcmp";
  }
  return "?";
}

bool Interpreter::exec_hle(Hle routine) {
  auto& g = s_.gpr;
  const auto a0 = static_cast<std::uint32_t>(g[4].lo);
  const auto a1 = static_cast<std::uint32_t>(g[5].lo);
  const auto a2 = static_cast<std::uint32_t>(g[6].lo);
  auto ret = [&](std::uint32_t v) {
    g[2].lo = sx32(v);
    return true;
  };
  // The length of the string at `a` (up to `max` bytes when given); none when the
  // string runs past the RAM, with the error set.
  auto length = [&](std::uint32_t a, std::optional<std::uint32_t> max) -> std::optional<std::uint32_t> {
    if (a >= kRam) {
      fail(EeError::read(a, 1));
      return std::nullopt;
    }
    const std::uint32_t room = kRam - a;
    const std::uint32_t span = max ? std::min(*max, room) : room;
    const auto* p = ram_ + a;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p, 0, span));
    if (nul) return static_cast<std::uint32_t>(nul - p);
    if (max && *max <= room) return *max;
    fail(EeError::hle_error(HleError::NoTerminator));
    return std::nullopt;
  };
  // Whether [a, a + n) lies in the RAM; else the error `outside` gives.
  auto in_ram = [&](std::uint32_t a, std::uint32_t n, EeError (*outside)(std::uint32_t, std::uint32_t)) {
    if (n == 0 || (a < kRam && n <= kRam - a)) return true;
    fail(outside(a, n));
    return false;
  };
  auto readable = [&](std::uint32_t a, std::uint32_t n) { return in_ram(a, n, EeError::read); };
  auto writable = [&](std::uint32_t a, std::uint32_t n) { return in_ram(a, n, EeError::write); };
  // strcmp and strncmp compare as unsigned bytes up to the first difference or NUL.
  auto compare = [&](std::optional<std::uint32_t> max) {
    std::uint32_t i = 0;
    for (;; ++i) {
      if (max && i == *max) return ret(0);
      if (a0 + i >= kRam || a1 + i >= kRam || a0 + i < a0 || a1 + i < a1) {
        if (a0 >= kRam) fail(EeError::read(a0, 1));
        else if (a1 >= kRam) fail(EeError::read(a1, 1));
        else fail(EeError::hle_error(HleError::NoTerminator));
        return false;
      }
      const std::uint8_t x = ram_[a0 + i], y = ram_[a1 + i];
      if (x != y) return ret(static_cast<std::uint32_t>(int{x} - int{y}));
      if (x == 0) return ret(0);
    }
  };

  switch (routine) {
    case Hle::Strcmp: return compare(std::nullopt);
    case Hle::Strncmp: return compare(a2);
    case Hle::Strlen: {
      const auto n = length(a0, std::nullopt);
      return n && ret(*n);
    }
    case Hle::Strcpy: {
      const auto n = length(a1, std::nullopt);
      if (!n || !writable(a0, *n + 1)) return false;
      std::memmove(ram_ + a0, ram_ + a1, *n + 1);
      return ret(a0);
    }
    case Hle::Strcat: {
      const auto end = length(a0, std::nullopt);
      if (!end) return false;
      const auto n = length(a1, std::nullopt);
      if (!n || !writable(a0 + *end, *n + 1)) return false;
      std::memmove(ram_ + a0 + *end, ram_ + a1, *n + 1);
      return ret(a0);
    }
    case Hle::Memcpy:
    case Hle::Memmove:
      if (!readable(a1, a2) || !writable(a0, a2)) return false;
      if (a2 != 0) std::memmove(ram_ + a0, ram_ + a1, a2);
      return ret(a0);
    case Hle::Memset:
      if (!writable(a0, a2)) return false;
      if (a2 != 0) std::memset(ram_ + a0, static_cast<int>(a1 & 0xFF), a2);
      return ret(a0);
    case Hle::Memcmp: {
      if (!readable(a0, a2) || !readable(a1, a2)) return false;
      for (std::uint32_t i = 0; i < a2; ++i) {
        const std::uint8_t x = ram_[a0 + i], y = ram_[a1 + i];
        if (x != y) return ret(static_cast<std::uint32_t>(int{x} - int{y}));
      }
      return ret(0);
    }
  }
  return false;
}

}  // namespace tovel::eemu
