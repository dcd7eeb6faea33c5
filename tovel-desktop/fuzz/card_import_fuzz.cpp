// Card-image bytes through the card reader and the import's walk over the save folders
// it finds: no crash, no sanitizer report, no endless walk, and every entry handed on
// is one plain path component, so nothing is ever written outside the card folder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovel/desktop/card.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::desktop;
  static const std::array<std::string, 4> names{"BASAVE-0001", "BASAVE-0002", "BASAVE-0003", "BASAVE-0004"};
  auto folders = card::card_image_folders(std::vector<std::uint8_t>(data, data + size), names);
  if (!folders) return 0;
  for (const card::CardFolder& f : *folders) {
    if (!card::plain_entry_name(f.name)) std::abort();
    for (const auto& [name, bytes] : f.files)
      if (!card::plain_entry_name(name)) std::abort();
  }
  return 0;
}
