/*
 * Formats an EeError as one line of text chosen by its kind, showing only the fields that kind
 * uses, with numbers in decimal.
 */
#include "tovel/eemu/error.h"

#include <fmt/format.h>

namespace tovel::eemu {

std::string EeError::text() const {
  switch (kind) {
    // Doubled braces print as single ones: Bad { pc: 16, w: 13 }.
    case Kind::Bad: return fmt::format("Bad {{ pc: {}, w: {} }}", pc, w);
    case Kind::VuBad: return fmt::format("VuBad {{ pc: {}, w: {} }}", pc, w);
    case Kind::Read: return fmt::format("Read {{ addr: {}, n: {} }}", addr, n);
    case Kind::Write: return fmt::format("Write {{ addr: {}, n: {} }}", addr, n);
    case Kind::Limit: return fmt::format("Limit {{ limit: {}, pc: {} }}", limit, pc);
    case Kind::Hle: return hle == HleError::NoTerminator ? "Hle(NoTerminator)" : "Hle(Resize)";
    case Kind::Trap: return unit == EeUnit::Cop2 ? "Trap(Cop2)" : "Trap(Mmi)";
  }
  return "?";
}

}  // namespace tovel::eemu
