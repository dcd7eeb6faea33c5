#pragma once
// What the Item List keeps between frames: the pieces new in the bag and new in storage at
// this visit, how many entries are registered of how many, the reward loop's count, the
// group chosen and the page count of its page list.
#include <cstdint>

namespace tovel::fieldui {

struct RegistryWords {
  std::uint32_t new_in_bag = 0, new_in_storage = 0;
  std::int32_t registered = 0, total = 0, loop = 0;
  std::int16_t group = 0, pages = 0;
  bool operator==(const RegistryWords&) const = default;
};

}  // namespace tovel::fieldui
