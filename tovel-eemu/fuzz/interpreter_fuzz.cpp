// Console code is outside input: any words, run from any registers, must end in a
// result or an emulator error, never in an access outside the machine's RAM.
//
// The input is eight argument words, then a program mapped at kCode and called there with
// a bounded budget. The seeds are small compiled routines (loops, calls, the FPU, the C
// library hooks), so mutations start from real instruction streams. Argument words with
// the top bit set point into the program instead, so loads and stores reach real bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tovel/eemu/machine.h"

namespace {

constexpr std::uint32_t kCode = 0x00100000;
constexpr std::uint32_t kMaxCode = 16 * 1024;
// Where the seeds' calls to the C library land (their link addresses).
constexpr std::uint32_t kHooks = 0x00180000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tovel::eemu::Machine m;
  static std::uint32_t last = 0;
  if (size < 36) return 0;
  std::uint32_t args[8] = {};
  std::memcpy(args, data, sizeof args);
  for (auto& a : args)
    if (a & 0x80000000u) a = kCode + (a & (kMaxCode - 1));
  const std::size_t n = size - 32 > kMaxCode ? kMaxCode : size - 32;
  // The previous program's tail must not run on as part of this one.
  if (last > n) (void)m.fill(kCode + static_cast<std::uint32_t>(n), last - static_cast<std::uint32_t>(n), 0);
  last = static_cast<std::uint32_t>(n);
  (void)m.write(kCode, {data + 32, n});
  static const bool hooked = [] {
    for (std::size_t i = 0; i < tovel::eemu::kAllHle.size(); ++i)
      m.hook(kHooks + 0x40 * static_cast<std::uint32_t>(i), tovel::eemu::kAllHle[i]);
    return true;
  }();
  (void)hooked;
  (void)m.call(kCode, args, 5000);
  return 0;
}
