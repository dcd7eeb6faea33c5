#pragma once
// Trading: what a partner offers (a party member's or trader's sixteen entries in the
// save block, or a town player character's three offers), what the player's items are
// worth against it, and the deal that swaps them. Values wrap as the console's 32-bit
// arithmetic wrapped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct PersonalData;
struct FieldUiEvent;
using Bytes = std::vector<std::uint8_t>;

// Card flags of the partner.
inline constexpr std::uint32_t kPartyMemberFlag = 0x4, kTraderFlags = 0x2000018;

struct TradePartner {
  std::uint8_t kind = 2;  // 0 entries in the save block, 1 a town player character, 2 none
  std::int64_t where = 0;  // kind 0: the save offset of the 16 entries; kind 1: the town row
  Bytes name;
  std::int32_t index = 0;  // the selected view's index, handed back with kind 21
  std::uint32_t flags = 0;
  std::int16_t character = 0;
};

// The partner of a card's flags and character id on volume index `volume`.
TradePartner trade_partner_of(std::uint8_t volume, std::uint32_t flags, std::int16_t character);

// A word of an item: id bits 0 to 15, kind 16 to 22, count 24 to 31; bit 15 or 23 is none.
constexpr bool is_item(std::uint32_t word) { return (word & 0x808000u) == 0; }
constexpr bool is_offered(std::uint32_t word) { return is_item(word) && ((word >> 16) & 0x7F) != 15; }

struct OfferList {
  std::array<std::int16_t, 16> entries{};
  std::int32_t count = 0;
};
// The entries (kind 0) or offers (kind 1) the partner shows, the rest -1. Entries past the
// save block are no offers.
OfferList trade_offer_list(const SaveData& save, const PersonalData& personal, const TradePartner& partner);
// The item word of the list's entry e: an entry's four bytes, a town offer's given item,
// and no item (0xFFFFFFFF) for anything else.
std::uint32_t offer_word(const SaveData& save, const PersonalData& personal, const TradePartner& partner,
                         std::int32_t e);

// What the player composes: the asked item (kind << 16 | id) with its count and three
// given places (-1 empty).
struct TradeOffer {
  std::int32_t wanted = -1, wanted_count = 0;
  std::array<std::int32_t, 3> given{-1, -1, -1};
  std::array<std::int32_t, 3> given_counts{};
  std::int32_t offer_index = 0;
  std::int32_t offers_first = 0, inventory_row = 0, inventory_first = 0;
  // What the screens show: 0 a message, 1 the offers take input, 2 the inventory, 3 the
  // question and the deal.
  std::int16_t mode = 0;
  // Whether menus 48 and 49 have greeted the partner, and the row whose help is shown.
  std::array<bool, 2> greeted{};
  std::int32_t help_row = -1;
  bool operator==(const TradeOffer&) const = default;
};

// [the asked item's value, the three given items' values].
std::array<std::int32_t, 4> trade_values(const SaveData& save, const PersonalData& personal, std::uint32_t flags,
                                         std::int16_t character, const TradeOffer& offer);
// Of town row `row`'s offer k: the wanted places that are empty or matched, and the
// matched ones.
std::pair<std::int32_t, std::int32_t> tpc_offer_match(const PersonalData& personal, std::int32_t row,
                                                      std::int32_t k, const TradeOffer& offer);
// Whether the partner takes the offer: enough value, or every wanted place met.
bool trade_accepted(const SaveData& save, const PersonalData& personal, const TradePartner& partner,
                    const OfferList& offers, const TradeOffer& offer);

// The trade counter byte of a partner on volume index `volume`; none where the volume
// keeps none. The first volume counts every partner that is neither a member nor a
// trader at member 1's byte.
std::optional<std::size_t> trade_counter_offset(std::uint8_t volume, std::uint32_t flags, std::int16_t character);

enum class TradeOutcome : std::uint8_t { Done, TooMany, NoRoom };
// The deal on the player's inventory: refused (message 5) when the asked item would
// reach 100, refused (message 4) when it needs a free entry that no given item frees;
// otherwise the given items go, the asked one comes, the counter counts, the offer is
// used up and the events (sound 74, kind 21) are pushed.
TradeOutcome trade_execute(SaveData& save, const PersonalData& personal, const TradePartner& partner,
                           const OfferList& offers, const TradeOffer& offer, std::vector<FieldUiEvent>& events);

// The player's tradable entries: id not negative, kind 0 to 14, in inventory order.
std::vector<std::int32_t> tradable_entries(const SaveData& save);

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;

// Menu 48 lists the partner's offers; menu 49 is the offer screen where the player puts up
// to three items against the chosen offer.
std::optional<MenuStep> trade_offers_update(FieldUiState& state, FieldUiFrame& frame);
// Both menus' screen (the draw handler).
void trade_draw(FieldUiState& state, FieldUiFrame& frame);
// The partner of the frame's list window subject, by the card the talk named; kind 2 when
// there is none.
TradePartner trade_partner(const FieldUiState& state, const FieldUiFrame& frame);
// The item's name from the personal data's tables; empty for no item or a row past them.
Bytes trade_item_name(const PersonalData& personal, std::uint32_t word);
std::optional<MenuStep> trade_screen_update(FieldUiState& state, FieldUiFrame& frame);
void install_trade_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
