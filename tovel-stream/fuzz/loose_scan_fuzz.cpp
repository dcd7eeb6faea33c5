// The bytes of a whole loose archive through the scan and the grouping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/stream/load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto entries = tovel::stream::scan_loose_archive({data, size});
  if (!entries) return 0;
  for (const auto& e : *entries)
    if (e.offset < 0 || std::size_t(e.offset) >= size || e.size <= 0) std::abort();
  const auto streams = tovel::stream::group_loose_streams(*entries);
  std::size_t total = 0;
  for (const auto& s : streams) total += s.entries.size();
  if (total != entries->size()) std::abort();
  return 0;
}
