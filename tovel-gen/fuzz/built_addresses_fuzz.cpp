// Random instruction words and global pointers through the built-address scan: no input
// may crash it, and every entry it reports lies inside the run, in ascending order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "tovel/gen/xfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A flag byte (bit 0: a gp is present), four bytes of gp, then the words.
  if (size < 5) return 0;
  std::optional<std::uint32_t> gp;
  if (data[0] & 1) gp = data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t(data[4]) << 24;
  std::vector<std::uint32_t> words((size - 5) / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint8_t* w = data + 5 + 4 * i;
    words[i] = w[0] | w[1] << 8 | w[2] << 16 | std::uint32_t(w[3]) << 24;
  }
  const auto built = tovel::xfer::built_addresses(words, gp);
  std::size_t last = 0;
  bool first = true;
  for (const auto& e : built) {
    if (e.index >= words.size() || (!first && e.index <= last)) std::abort();
    if (built.at(e.index) != e.address) std::abort();
    last = e.index;
    first = false;
  }
  return 0;
}
