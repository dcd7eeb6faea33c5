// Reads arbitrary bytes as a whole EVENTS.EVS. Whatever reads is printed, read again and
// printed again: the records must come back equal and the text the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/event/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto events = text::parse(file);
  if (!events) {
    if (events.error().message.empty()) std::abort();
    return 0;
  }
  const std::string printed = write_script_text("Fuzz", "SLPS-00000", *events);
  const auto again = text::parse(printed);
  if (!again || *again != *events) std::abort();
  if (write_script_text("Fuzz", "SLPS-00000", *again) != printed) std::abort();
  return 0;
}
