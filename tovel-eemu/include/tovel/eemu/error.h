#pragma once
// What can stop an emulated console routine: an instruction the interpreter cannot run,
// a memory access outside the console's RAM, a used-up instruction budget, a failing
// library hook or a unit the interpreter does not model. Callers put the text form into
// their own messages, so the text is part of the build's output.
#include <cstdint>
#include <expected>
#include <string>

#include <fmt/core.h>

namespace tovel::eemu {

enum class HleError : std::uint8_t {
  NoTerminator,  // a string hook ran to the end of RAM without a NUL
  Resize,        // reserved: no hook resizes anything
};

enum class EeUnit : std::uint8_t { Cop2, Mmi };

struct EeError {
  enum class Kind : std::uint8_t { Bad, VuBad, Read, Write, Limit, Hle, Trap };

  Kind kind = Kind::Bad;
  std::uint64_t pc = 0;     // Bad, VuBad, Limit
  std::uint32_t w = 0;      // Bad, VuBad: the instruction word
  std::uint32_t addr = 0;   // Read, Write
  std::uint32_t n = 0;      // Read, Write: bytes accessed
  std::uint64_t limit = 0;  // Limit
  HleError hle = HleError::NoTerminator;
  EeUnit unit = EeUnit::Mmi;

  static EeError bad(std::uint64_t pc, std::uint32_t w) { return {.kind = Kind::Bad, .pc = pc, .w = w}; }
  static EeError vu_bad(std::uint64_t pc, std::uint32_t w) { return {.kind = Kind::VuBad, .pc = pc, .w = w}; }
  static EeError read(std::uint32_t addr, std::uint32_t n) { return {.kind = Kind::Read, .addr = addr, .n = n}; }
  static EeError write(std::uint32_t addr, std::uint32_t n) { return {.kind = Kind::Write, .addr = addr, .n = n}; }
  static EeError limit_at(std::uint64_t limit, std::uint64_t pc) {
    return {.kind = Kind::Limit, .pc = pc, .limit = limit};
  }
  static EeError hle_error(HleError e) { return {.kind = Kind::Hle, .hle = e}; }
  static EeError trap(EeUnit u) { return {.kind = Kind::Trap, .unit = u}; }

  // One line: "Limit { limit: 10000, pc: 4194304 }", "Read { addr: 33554432, n: 4 }",
  // "Hle(NoTerminator)", "Trap(Mmi)"; numbers in decimal.
  std::string text() const;

  bool operator==(const EeError&) const = default;
};

template <class T>
using EeResult = std::expected<T, EeError>;

}  // namespace tovel::eemu

template <>
struct fmt::formatter<tovel::eemu::EeError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tovel::eemu::EeError& e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", e.text());
  }
};
