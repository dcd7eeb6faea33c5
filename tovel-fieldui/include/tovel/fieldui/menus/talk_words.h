#pragma once
// What the talk-type menus remember between talks: which of the partner's records comes
// next (for a trading town character, the list it has on offer, -1 none), whether the
// offer is kept for the trade menus, how often a walking trader has been talked to, and
// how far the flag race has gone.
#include <cstdint>
#include <vector>

namespace tovel::fieldui {

struct TalkWords {
  std::int16_t index = 0;
  bool keep_offer = false;
  std::int16_t count = 0;
  std::int16_t race_step = 0;
  bool operator==(const TalkWords&) const = default;
};

}  // namespace tovel::fieldui

namespace tovel::fieldui {

// The buy menu's refusal: 2 not enough money, 3 no room in the bag, 4 already 99 held.
struct ShopWords {
  std::int32_t refusal = 0;
  bool operator==(const ShopWords&) const = default;
};

// What the buy list drew last frame: the codes of the rows shown with their joined names
// and price texts, kept so a frame that shows the same rows builds neither again, and a
// buffer the frame's other numbers are written into before they are pushed.
struct ShopDrawCache {
  std::vector<std::uint32_t> codes;
  std::vector<std::uint8_t> names;
  std::vector<std::vector<std::uint8_t>> prices;
  std::vector<std::uint8_t> scratch;
};

}  // namespace tovel::fieldui
