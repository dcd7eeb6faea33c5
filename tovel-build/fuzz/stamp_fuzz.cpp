// Parses arbitrary text as stamp.txt, the data line's partial form included; what reads
// is written and read again to the same stamp.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/build/stamp.h"
#include "tovel/data/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto stamp = tovel::stamp::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (stamp && tovel::stamp::parse(tovel::stamp::write(*stamp)) != stamp) tovel::fatal("a stamp reads back otherwise");
  return 0;
}
