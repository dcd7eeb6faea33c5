// Reads arbitrary bytes as SYSTEM.CNF, lossily as the loader does, and finds its boot file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tovel/data/utf8.h"
#include "tovel/event/load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = tovel::lossy_utf8(std::span(data, size));
  const auto name = tovel::event::boot_file_name(text);
  if (name) {
    if (name->size() > text.size() || name->find_first_of("\\:;\n") != std::string::npos) std::abort();
  } else if (name.error() != "SYSTEM.CNF has no BOOT2") {
    std::abort();
  }
  return 0;
}
