#pragma once
// Talking with a character: menu 21 (the partner's greeting, then its action list), 23 (a
// talk without a list) and 47 (the Talk action: a line chosen by the partner's kind, or a
// trading town character's offer). The talk counters in the save block go with them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/fieldui/pc_card.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;
struct ItemRecord;
struct TalkTexts;
using Bytes = std::vector<std::uint8_t>;

// The card of the frame's partner (the list window's subject), as the talk named it;
// none without a subject or when the named character is another.
std::optional<PcCard> talk_partner_card(const FieldUiState& state, const FieldUiFrame& frame);

// Counts a talk with the character on volume index `volume`: its own counter byte only
// while negative, the first volume's shared byte (26730) for a character without one
// whatever its value; a result above 99 is stored as 99. Later volumes count nothing for
// a character without a counter.
void raise_talk_counter(SaveData& save, std::uint8_t volume, std::uint32_t flags, std::int16_t character);

// A trading town character's offered list: from `start` the lists are tried in the order
// start + 1, start + 2, start (mod 3; 0, 1, 2 for -1); the first whose offer byte is set,
// else -1.
std::int16_t next_offer(const SaveData& save, std::int16_t character, std::int16_t start);
// Entry `k` of an offer list as text: the count, the count mark and the item's name
// (nothing for no item or one past the table).
Bytes offer_entry_text(std::span<const std::uint32_t, 4> list, std::size_t k, std::span<const std::uint8_t> mark,
                       std::span<const std::vector<ItemRecord>> items);
// Says a trading town character's offer, or its three no-offer lines.
void tpc_offer_talk(FieldUiState& state, FieldUiFrame& frame, const PcCard& card);

std::optional<MenuStep> talk_menu_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> talk_plain_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> talk_update(FieldUiState& state, FieldUiFrame& frame);
void install_talk_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
