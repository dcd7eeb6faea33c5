#pragma once
// The surest way to name a function of a stripped volume: a volume-1 function whose whole
// code, in normal form, occurs at exactly one discovered start and nowhere else is that
// function. These pairs anchor and seed the transfer's rounds.
//
//   for (const auto& pair : tovel::xfer::exact_pairs(*source, *target)) ...
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/gen/xfer_code.h"

namespace tovel::xfer {

// A function known in both volumes: volume 1's symbol and where it is in the other.
struct FunctionPair {
  std::string name;
  std::uint32_t address = 0;  // volume 1's
  std::uint32_t size = 0;     // volume 1's, in bytes
  std::uint16_t section = 0;
  std::uint8_t kind = 0;
  std::uint32_t target = 0;
  std::uint32_t target_words = 0;

  bool operator==(const FunctionPair&) const = default;
};

// The program's FUNC symbols of nonzero size, one per address (the first in address order
// wins), ascending; of an overlay module's program only the main executable's and that
// module's own, since the four modules' symbols lie over each other.
std::vector<const Symbol*> function_symbols(const Program& program);

// The pairs of one program, in ascending volume-1 address order.
std::vector<FunctionPair> exact_pairs(const ProgramCode& source, const ProgramCode& target);

}  // namespace tovel::xfer
