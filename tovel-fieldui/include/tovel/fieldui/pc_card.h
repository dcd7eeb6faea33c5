#pragma once
// The small card many field menus show for a player character: party members from the
// save image, the towns' other characters from the volume's character table.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovel {
struct qrNpcTable;
}

namespace tovel::fieldui {

struct FieldUiFrame;

struct PcCard {
  std::vector<std::uint8_t> name;  // Shift-JIS
  std::uint32_t a = 0, b = 0, c = 0;
  std::uint16_t d = 0, e = 0, f = 0;
  bool operator==(const PcCard&) const = default;
};

// Member n's values from the save image (a negative n reads member 0); none for a member
// whose record lies past the image. The name is left to the caller.
std::optional<PcCard> pc_member_card(std::span<const std::uint8_t> save, std::int32_t member);
// The character table's row; none for a negative index or one past the table.
std::optional<PcCard> pc_table_card(std::span<const qrNpcTable> rows, std::int32_t index);

// What a menu's partner says of the character it shows: the kind (bit 0 a party member,
// 2 no card), the member number or table index, and the character it belongs to.
struct PcSource {
  std::int32_t kind = 2;
  std::int32_t index = 0;
  std::int32_t reference = 0;
  bool operator==(const PcSource&) const = default;
};
// The card of the character `reference`: none for kind 2 or a source of another
// character. A party member's comes from the frame's save image (member 0 named by the
// save's character name); a table character's from `rows` (the volume's character
// table), at the frame's substitute index when the frame's substitute names this
// character.
std::optional<PcCard> pc_card(const PcSource& source, const FieldUiFrame& frame, std::int32_t reference,
                              std::span<const qrNpcTable> rows);

}  // namespace tovel::fieldui
