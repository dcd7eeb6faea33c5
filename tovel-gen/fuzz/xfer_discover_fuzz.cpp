// Random code sections straight into function discovery: a head of four bytes says how
// many of the words lie past the code (a module's data, where switch tables are read) and
// gives up to two data objects over the code; the rest are the words. No input may crash
// or hang it, whatever its tables point at (themselves, each other, past the section),
// and every start it gives lies in the code, ascending, the same on a second run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/gen/xfer_code.h"

namespace {

using namespace tovel;

constexpr std::uint32_t kStart = 0x00100000;
constexpr std::size_t kMaxWords = 8192;

std::uint32_t u32_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  xfer::ProgramCode code;
  code.start = kStart;
  for (std::size_t i = 4; i + 4 <= size && code.words.size() < kMaxWords; i += 4) code.words.push_back(u32_at(data + i));
  const std::size_t n = code.words.size();
  const std::size_t past = n == 0 ? 0 : data[0] % (n + 1);
  code.end = kStart + 4 * static_cast<std::uint32_t>(n);
  code.code_end = code.end - 4 * static_cast<std::uint32_t>(past);
  // Objects by word index and length, clipped to nothing when they fall outside.
  for (int k = 0; k < 2 && n > 0; ++k) {
    const std::uint32_t first = kStart + 4 * static_cast<std::uint32_t>(data[1 + k] % n);
    code.data.emplace_back(first, first + 4 * (1 + data[3] % 16u));
  }

  const auto starts = xfer::discover_functions(code);
  for (std::size_t k = 0; k < starts.size(); ++k)
    if (starts[k] < code.start || starts[k] >= code.code_end || (k > 0 && starts[k] <= starts[k - 1])) std::abort();
  if (xfer::discover_functions(code) != starts) std::abort();
  return 0;
}
