#pragma once
// What the party, chat and orders menus keep between frames: the party menus' saved
// cursor, chosen slot and join variant; the chat menu's layout and the two members'
// remembered orders; the orders menus' order record.
#include <array>
#include <cstdint>

namespace tovel::fieldui {

struct PartyMenuWords {
  std::int16_t saved_cursor = 0;
  std::int16_t selected = 0;       // the party slot the remove menu chose
  std::int32_t join_variant = 0;   // -1: the member came without being asked
  bool operator==(const PartyMenuWords&) const = default;
};

// A party member's order as the chat menu remembered it: -1 not remembered, else the
// marker the member menu left, and the order words copied when the menu opened.
struct RememberedOrder {
  std::int16_t marker = -1;
  std::int32_t order = 0;
  bool operator==(const RememberedOrder&) const = default;
};

struct ChatMenuWords {
  std::int16_t sub_mode = 0;  // 1 the town layout, 2 the field layout
  std::uint32_t disabled_rows = 0;
  std::int16_t content_alpha = 0;
  bool from_field_menu = false;
  std::array<RememberedOrder, 2> remembered{};
  bool operator==(const ChatMenuWords&) const = default;
};

// The orders menus' record: word 0 the ordered member (0 or 1), 1 the order, 2 the
// order's skill (-1 none), 3 the member the equipment menu opens for, 4 and 5 the last
// refusal of the equipment row for the card from slot 1 and from slot 2.
using OrderRecord = std::array<std::int16_t, 18>;

}  // namespace tovel::fieldui
