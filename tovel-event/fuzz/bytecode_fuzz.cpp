// Reads arbitrary bytes as one event's 16-bit words and decodes them for each executable
// volume code: an event whose length lies inside the words, or an error whose index does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/event/official/bytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event::official;
  std::vector<std::uint16_t> words(size / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (std::uint8_t code = 0; code < 4; ++code) {
    const auto got = decode_event(code, words);
    if (got) {
      if (got->length == 0 || got->length > words.size() || words[got->length - 1] != 0xFFFF) std::abort();
      if (got->blocks.size() > 62) std::abort();
    } else if (got.error().index > words.size() || got.error().message.empty()) {
      std::abort();
    }
  }
  return 0;
}
