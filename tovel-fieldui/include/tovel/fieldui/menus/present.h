#pragma once
// Giving items to a character of the party and the present menu (id 50) of the talk menus.
// Items a member receives land in its bag by the game's rules: a better piece of its own
// kind is put on at once, a stack never passes 99 and sells its excess, and a full bag
// sells its cheapest entry to make room. The present menu lets the player give from the
// bag to the character talked to, who answers by what the gift is worth to it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/fieldui.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuStep;
struct MenuHandlers;
struct PersonalData;
using Bytes = std::vector<std::uint8_t>;

// What the giving and the present menu read of the volume's tables, built once at set-up.
struct GiftTables {
  // The price of each equipment kind's default row (what a slot with nothing worn reads).
  std::array<std::int32_t, 10> default_prices{};
  // `present_help`, three lines an entry.
  std::vector<std::array<Bytes, 3>> help;
  std::vector<TradeRates> trade_rates, gift_rates;
  std::vector<GiftBands> bands;
  std::vector<std::int32_t> friendship_caps;
  // The console addresses of the two tables of thanks records, a word per character.
  std::uint32_t thanks_first = 0, thanks_later = 0;
};
GiftTables gift_tables(const FieldUi& fieldui, const Battle& battle, std::int32_t volume);

// The last member whose battle record the save image holds.
inline constexpr std::int32_t kLastRecordMember = 21;
// Money a member is credited and gift totals stop here.
inline constexpr std::int64_t kGiftCap = 9999999;

// What `give_item` did: 0 the items went into the bag (or nothing happened), 1 the piece
// was put on, 2 kind-12 items were handed to the host. A pending record asks the caller to
// put the rest (count - 1 of the new piece, the old piece) into the bag once it resumes.
struct GiveRecord {
  bool pending = false;
  std::int32_t member = 0;
  std::int32_t kind = -1, id = -1, count = 0;
  std::int32_t old_kind = -1, old_id = -1;
  std::int32_t outcome = 0;
  bool operator==(const GiveRecord&) const = default;
};

// The price giving and presents count an item at: kinds 0-9 from the equipment rows (id -1
// the kind's default row), kinds 10-15 from the item rows, 0 for anything else or past a
// table.
std::int64_t gift_price(const PersonalData& personal, std::int32_t kind, std::int32_t id);

std::uint32_t gift_total(const SaveData& save, std::int32_t member);
// Adds to member m's gift total, summed in 64 bits and stopped at 9999999.
void add_gift_total(SaveData& save, std::int32_t member, std::int64_t value);

// Gives `count` of (kind, id) to member m; `receiver` is the caller's number for the
// character in the events it pushes. With `pause`, a piece put on leaves the rest to the
// caller (pending).
GiveRecord give_item(FieldUiState& state, FieldUiFrame& frame, std::int32_t receiver, std::int32_t member,
                     std::int32_t kind, std::int32_t id, std::int32_t count, bool pause);
// Puts `count` of (kind, id) into member m's bag, selling what does not fit.
void receive_item(const FieldUiFrame& frame, std::int32_t member, std::int32_t kind, std::int32_t id,
                  std::int32_t count);

// The worth of a gift to character c and the four thresholds of its bands.
struct GiftWorth {
  std::int64_t worth = 0;
  std::array<std::int32_t, 4> bands{};
};
// The first volume's worth, with its fixed bands; the later volumes' worth against what
// the member already has, with the bands of the table.
GiftWorth trade_worth(const PersonalData& personal, std::int32_t character, std::int32_t kind, std::int32_t id);
GiftWorth gift_worth(const PersonalData& personal, const SaveData& save, std::int32_t character, std::int32_t kind,
                     std::int32_t id);
// 0 to 4 by the first threshold the worth stays below.
std::int32_t gift_reaction_code(const GiftWorth& w);
// Member c's friendship after a reaction, kept within 0 and the volume's cap.
void raise_friendship(const PersonalData& personal, SaveData& save, std::int32_t character, std::int32_t reaction);

std::optional<MenuStep> present_update(FieldUiState& state, FieldUiFrame& frame);
void present_draw(FieldUiState& state, FieldUiFrame& frame);
// The talk continuation (a record of tag 2) of the present menu.
std::optional<MenuStep> present_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
// The talk continuation a trade returns when a member's reaction opened its thanks talk:
// the talk is stepped to its answer, then the trade ends with the item's place.
MenuStep trade_thanks_step(std::int32_t place);
void install_present_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
