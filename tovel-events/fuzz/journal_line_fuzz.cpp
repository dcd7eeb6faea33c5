// One journal line read as an entry: no crash, no hang on deep or long input, and every
// line that reads writes back to a line that reads as the same entry and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/events/event.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::events;
  const auto entry = read_entry(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!entry) return 0;
  const std::string written = write_entry(*entry);
  const auto back = read_entry(written);
  if (!back || *back != *entry || write_entry(*back) != written) std::abort();
  return 0;
}
