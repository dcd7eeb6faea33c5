// SYSTEM.CNF's boot serial rule over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "tovel/build/disc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tovel::disc::boot_serial(tovel::ByteView(data, size));
  return 0;
}
