// Console code is outside input: any words, run from any registers, must end in a
// result or an emulator error, never in an access outside the machine's RAM.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tovel/eemu/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tovel::eemu::Machine m;
  constexpr std::uint32_t kCode = 0x00100000;
  if (size < 8) return 0;
  std::uint32_t args[8] = {};
  std::memcpy(args, data, size < 32 ? size : 32);
  const std::size_t n = size > 4096 ? 4096 : size;
  (void)m.write(kCode, {data, n});
  // Some arguments point at the end of the RAM and at the hooks.
  m.hook(kCode + 0x40, tovel::eemu::Hle::Strcpy);
  m.hook(kCode + 0x80, tovel::eemu::Hle::Memmove);
  (void)m.call(kCode, args, 2000);
  return 0;
}
