// Random text through the developer file's reader: it must give ranges or a reason, never
// crash, and ranges it gives must come back the same through the writer's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovel/gen/carry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto map = tovel::carry::parse_analysis(text);
  if (!map) {
    if (map.error().empty()) std::abort();
    return 0;
  }
  auto again = tovel::carry::parse_analysis(tovel::carry::analysis_text(*map));
  if (!again || *again != *map) std::abort();
  return 0;
}
